#include "korvidan/io/dwg/read_input.h"

#include <algorithm>
#include <limits>

#include "korvidan/support/saturating.h"
#include "korvidan/support/work_pool.h"

namespace korvidan {

namespace {

uint64_t saturating_note_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

using Clock = std::chrono::steady_clock;

}  // namespace

PhaseClock::PhaseClock(const PhaseTimer* timer)
    : timer_(timer != nullptr && *timer ? timer : nullptr),
      since_(timer_ != nullptr ? Clock::now() : Clock::time_point{}) {}

void PhaseClock::lap(std::string_view phase) {
  if (timer_ == nullptr) return;
  const Clock::time_point now = Clock::now();
  (*timer_)(phase, now - since_);
  since_ = Clock::now();  // the timer's own time counts for no step
}

void PhaseClock::restart() {
  if (timer_ != nullptr) since_ = Clock::now();
}

void PhaseTimes::start() {
  if (timer_ != nullptr && *timer_) since_ = Clock::now();
}

void PhaseTimes::stop() {
  if (timer_ != nullptr && *timer_) total_ += Clock::now() - since_;
}

void PhaseTimes::report(std::string_view phase) const {
  if (timer_ != nullptr && *timer_) (*timer_)(phase, total_);
}

uint64_t decoded_bytes_allowance(uint64_t file_size) {
  return saturating_add(saturating_mul(file_size, kDecodedBytesPerFileByte), kDecodedBytesBase);
}

uint64_t decoded_bytes_left(const DwgReadInput& input) {
  const uint64_t allowance = decoded_bytes_allowance(input.data.size());
  return allowance - std::min(allowance, input.decoded_bytes);
}

bool take_decoded_bytes(DwgReadInput& input, uint64_t bytes) {
  if (bytes > decoded_bytes_left(input)) return false;
  input.decoded_bytes += bytes;
  return true;
}

uint64_t take_decoded_bytes_up_to(DwgReadInput& input, uint64_t bytes) {
  const uint64_t taken = std::min(bytes, decoded_bytes_left(input));
  input.decoded_bytes += taken;
  return taken;
}

void merge_reader_notes(ReaderNotes& target, ReaderNotes&& source) {
  for (ReaderNote& note : source.entries) push_reader_note(target, note.kind, std::move(note.text));
  target.omitted = saturating_note_add(target.omitted, source.omitted);
  target.omitted_warnings = saturating_note_add(target.omitted_warnings, source.omitted_warnings);
  source = ReaderNotes{};
}

void push_section_diagnostic(ReaderNotes& notes, Diagnostics& diagnostics, std::string_view code,
                             uint8_t stage, std::optional<std::string_view> section, std::string message) {
  push_reader_note(notes, kNoteLevelFailure, message);
  // A full list keeps no more: the diagnostic is not made, nor its section name copied.
  if (diagnostics.size() >= Diagnostics::kMaxEntries) return;
  Diagnostic diagnostic =
      make_diagnostic(std::string(code), static_cast<DiagnosticCategory>(stage), std::move(message));
  if (section) diagnostic.section = std::string(*section);
  diagnostics.push(std::move(diagnostic));
}

uint64_t reader_thread_count() {
  const std::size_t n = current_work_pool().thread_count();
  return n == 0 ? 1 : n;
}

}  // namespace korvidan
