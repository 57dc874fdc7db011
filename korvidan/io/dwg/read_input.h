#pragma once

// What one DWG read passes from step to step: the input with the file's bytes and read position,
// and the reporting operations every step uses (capped notes, section diagnostics).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "korvidan/document/diagnostics.h"
#include "korvidan/support/byte_cursor.h"

namespace korvidan {

// Called with the progress of a read in thousandths (0 to 1000).
using ProgressCallback = std::function<void(uint16_t)>;

// Called as a timed step of a read ends, with the step's name and its wall-clock time. A caller that
// wants to see where a read spends its time installs one (the benchmarks do); without one a read
// takes no time stamps. The steps: "file-header", "classes", "header", "handles", "objects-section",
// then the build's "context", "catalogue", "tables", "records", "records-merge", "post",
// "ownership", "handle-seed", "annotative", "extended-data", "acis-order", "repair", then
// "data-store", "preview-and-summary", "round-trip". "records-merge" is the share of "records" that
// merged converted records into the document, beside the conversion of later ones. A step that a
// read does not reach is not reported.
using PhaseTimer = std::function<void(std::string_view phase, std::chrono::nanoseconds elapsed)>;

// Consecutive steps timed for a PhaseTimer; does nothing without one.
class PhaseClock {
 public:
  explicit PhaseClock(const PhaseTimer* timer);
  // Reports the time since the clock was made or last lapped (or restarted) under `phase`.
  void lap(std::string_view phase);
  // Starts the next step now, leaving the time since the last lap unreported.
  void restart();

 private:
  const PhaseTimer* timer_;
  std::chrono::steady_clock::time_point since_;
};

// One step timed over several stretches and reported once, as their sum; does nothing without a
// timer.
class PhaseTimes {
 public:
  explicit PhaseTimes(const PhaseTimer* timer) : timer_(timer) {}
  void start();
  void stop();
  void report(std::string_view phase) const;

 private:
  const PhaseTimer* timer_;
  std::chrono::steady_clock::time_point since_;
  std::chrono::nanoseconds total_{0};
};

// What the container decoding of one read may produce, all of it together: every buffer that
// extracting the read's sections and system pages fills (a section's bytes, whether copied,
// decompressed or decoded, and each page's decoded or decompressed bytes that are not written
// straight into their section) takes its size from one allowance of kDecodedBytesPerFileByte
// bytes per byte of the file plus kDecodedBytesBase. The file's maps may announce sections of any
// size that a few bytes of compressed data expand to (R2007 pages up to 16,384 bytes a byte), and
// every byte decoded costs again in the records read from it; the allowance holds all of that to
// the file's size. No drawing comes near it: the corpus drawings take at most 5.6 % of theirs (the
// small R2007 drawings, 3.6 bytes a byte of the file: their pages are copied out, de-interleaved
// and decompressed), the large R2000 drawing 1.6 %. The constant serves the maps and sections of
// the smallest files.
inline constexpr uint64_t kDecodedBytesPerFileByte = 64;
inline constexpr uint64_t kDecodedBytesBase = uint64_t{64} << 10;

// The allowance of a read of a file of `file_size` bytes (saturating).
uint64_t decoded_bytes_allowance(uint64_t file_size);

// The input of one read. The caller owns it and keeps `data` alive for the read; the read moves
// `position` and collects its notes and diagnostics here. A step that reads outside `data` fails
// with end_of_data_error() and leaves `position` at the end of the data.
struct DwgReadInput {
  std::span<const uint8_t> data;
  uint64_t position = 0;
  ReaderNotes notes;
  // Damage the read survives: sections that cannot be read, pages skipped, check values that do
  // not match. Every entry has its warning note beside it in `notes`.
  Diagnostics diagnostics;
  std::optional<std::string> source_path;
  std::shared_ptr<const ProgressCallback> progress;  // shared with the object reading
  std::shared_ptr<const PhaseTimer> phase_timer;      // shared with the object reading
  bool fail_safe = false;
  // What the read's container decoding has taken of its allowance so far.
  uint64_t decoded_bytes = 0;
};

// What is left of the read's allowance of decoded bytes.
uint64_t decoded_bytes_left(const DwgReadInput& input);

// Takes `bytes` of the allowance: true when that many are left; false, taking nothing, otherwise.
[[nodiscard]] bool take_decoded_bytes(DwgReadInput& input, uint64_t bytes);

// Takes as much of `bytes` as is left of the allowance and returns it.
uint64_t take_decoded_bytes_up_to(DwgReadInput& input, uint64_t bytes);

// A cursor over the input's data at its position; hand the position back with `input.position =
// cursor.pos` when the step ends (also on failure).
inline ByteCursor input_cursor(const DwgReadInput& input) {
  return ByteCursor{input.data, input.position};
}

// Note levels of a read: informational, failure.
inline constexpr uint8_t kNoteLevelInfo = kNoteInfo;
inline constexpr uint8_t kNoteLevelFailure = kNoteWarning;

// Pushes every note of `source` into `target` in order (capped like any push), then adds the
// source's counts of dropped notes to the target's, saturating. `source` is left empty.
void merge_reader_notes(ReaderNotes& target, ReaderNotes&& source);

// A level-3 note with the message, and a diagnostic with the code, stage and message (cut at
// 2000 characters) and, when given, the section name.
void push_section_diagnostic(ReaderNotes& notes, Diagnostics& diagnostics, std::string_view code,
                             uint8_t stage, std::optional<std::string_view> section, std::string message);

// The worker count of the pool that serves this thread's reads, at least 1; page batches are
// sized by it.
uint64_t reader_thread_count();

}  // namespace korvidan
