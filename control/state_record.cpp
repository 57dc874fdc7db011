/*
 * Converts the control's state record between its stored bytes and StateRecord. The kind from
 * ClassifyStateSignature selects both the length from StateRecordBodySize and the fields
 * DecodeStateRecordBody reads, so the caller must supply a body of at least that length.
 * EncodeStateRecord writes one kind for all records.
 */
#include "control/state_record.h"

#include <algorithm>
#include <cstring>

#include "control/little_endian.h"

namespace orvane::control {

StateStreamKind ClassifyStateSignature(const uint8_t (&signature)[4]) {
  if (std::memcmp(signature, "TPF0", 4) == 0) return StateStreamKind::Tpf0;
  if (std::memcmp(signature, "ORN1", 4) == 0) return StateStreamKind::Orn1;
  if (std::memcmp(signature, "ORN2", 4) == 0) return StateStreamKind::Orn2;
  if (std::memcmp(signature, "ORN3", 4) == 0) return StateStreamKind::Orn3;
  return StateStreamKind::Unknown;
}

size_t StateRecordBodySize(StateStreamKind kind) {
  switch (kind) {
    case StateStreamKind::Orn1:
      return 12;
    case StateStreamKind::Orn2:
      return 16;
    case StateStreamKind::Orn3:
      return 20;
    default:
      return 0;
  }
}

int32_t ClampProgressDelaySeconds(int32_t seconds) {
  return std::clamp<int32_t>(seconds, 0, 3600);
}

StateRecord DecodeStateRecordBody(StateStreamKind kind, const uint8_t* body) {
  StateRecord record;
  record.background_color = load_u32(body);
  record.extent_width = static_cast<int32_t>(load_u32(body + 4));
  record.extent_height = static_cast<int32_t>(load_u32(body + 8));
  // Each newer kind appends four bytes, so these offsets lie past the end of an older body: an
  // "ORN1" body stops at 12. Fields skipped here keep the defaults of StateRecord.
  if (kind == StateStreamKind::Orn2 || kind == StateStreamKind::Orn3) {
    record.progress_delay_seconds = ClampProgressDelaySeconds(static_cast<int32_t>(load_u32(body + 12)));
  }
  if (kind == StateStreamKind::Orn3) record.always_use_parser_process = load_u32(body + 16) != 0;
  return record;
}

std::array<uint8_t, kStateRecordSize> EncodeStateRecord(const StateRecord& record) {
  std::array<uint8_t, kStateRecordSize> bytes{};
  // Offsets here are four higher than in DecodeStateRecordBody, whose body starts after the
  // signature.
  std::memcpy(bytes.data(), "ORN3", 4);
  store_u32(bytes.data() + 4, record.background_color);
  store_u32(bytes.data() + 8, static_cast<uint32_t>(record.extent_width));
  store_u32(bytes.data() + 12, static_cast<uint32_t>(record.extent_height));
  store_u32(bytes.data() + 16, static_cast<uint32_t>(record.progress_delay_seconds));
  store_u32(bytes.data() + 20, record.always_use_parser_process ? 1u : 0u);
  return bytes;
}

}  // namespace orvane::control
