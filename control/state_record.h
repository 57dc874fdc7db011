#pragma once

// The control's own persisted state record, little-endian without padding: the signature "ORN1",
// "ORN2" or "ORN3", the background colour and the extent (all kinds), the progress delay ("ORN2"
// on) and the always-use-parser flag ("ORN3"). The control reads every kind and writes "ORN3".

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane::control {

// What the first four bytes of a state stream say it holds.
enum class StateStreamKind : uint8_t { Unknown, Tpf0, Orn1, Orn2, Orn3 };

StateStreamKind ClassifyStateSignature(const uint8_t (&signature)[4]);

// The bytes after the signature: 12 for "ORN1", 16 for "ORN2", 20 for "ORN3" (0 for the others).
size_t StateRecordBodySize(StateStreamKind kind);

inline constexpr size_t kStateRecordSize = 24;  // an "ORN3" record with its signature

struct StateRecord {
  uint32_t background_color = 0;
  int32_t extent_width = 5000;  // HIMETRIC
  int32_t extent_height = 3500;
  int32_t progress_delay_seconds = 5;
  bool always_use_parser_process = false;
};

// The progress delay is kept within 0..3600 seconds wherever it is set.
int32_t ClampProgressDelaySeconds(int32_t seconds);

// The record a body of `kind` describes. The colour and extent come from the body; a kind without
// the delay gives 5, one without the flag gives false; the delay is clamped.
StateRecord DecodeStateRecordBody(StateStreamKind kind, const uint8_t* body);

// The "ORN3" record, signature included; the flag is written as 0 or 1.
std::array<uint8_t, kStateRecordSize> EncodeStateRecord(const StateRecord& record);

}  // namespace orvane::control
