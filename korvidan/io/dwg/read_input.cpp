/*
 * Times the steps of a read, meters the memory it holds and collects its notes and diagnostics.
 * Memory is charged in two layers: a ledger spends from a block it holds and goes to the shared
 * ReadAllowance when that block runs short. The allowance counts with atomics because several
 * ledgers may take from it at once, and a failed take sets a cut that later takes see. The merge
 * and push functions gather what the steps report into one set of notes and diagnostics.
 */
#include "korvidan/io/dwg/read_input.h"

#include <algorithm>
#include <limits>

#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/physical_memory.h"
#include "korvidan/support/saturating.h"
#include "korvidan/support/work_pool.h"

namespace korvidan {

namespace {

uint64_t saturating_note_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

using Clock = std::chrono::steady_clock;

}  // namespace

// An empty std::function counts as no timer, since calling it would throw; lap and restart then
// need to test just the pointer.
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

// Each stop needs its own start before it: a second stop would add the same stretch again.
void PhaseTimes::stop() {
  if (timer_ != nullptr && *timer_) total_ += Clock::now() - since_;
}

void PhaseTimes::report(std::string_view phase) const {
  if (timer_ != nullptr && *timer_) (*timer_)(phase, total_);
}

uint64_t read_allowance_for(std::optional<uint64_t> physical_memory, std::size_t pointer_bytes) {
  if (pointer_bytes < 8) return kDirectLoadReadAllowanceBytes;
  // 16 GiB of memory gives 8 GiB. Unknown memory counts as 0 and so gives the least allowance.
  return std::max(kReadAllowanceLeastBytes, physical_memory.value_or(0) / 2);
}

uint64_t process_read_allowance() {
  static const uint64_t allowance = read_allowance_for(physical_memory_bytes(), sizeof(void*));
  return allowance;
}

uint64_t text_heap_bytes(const std::string& text) {
  // A short text lies inside the string object, so its data pointer falls within the object's own
  // bytes. Otherwise the capacity and the terminating null are counted.
  const auto* inside = reinterpret_cast<const char*>(&text);
  const bool in_place = text.data() >= inside && text.data() < inside + sizeof(text);
  return in_place ? 0 : uint64_t{text.capacity()} + 1;
}

uint64_t ReadAllowance::left() const {
  const uint64_t taken = charged();
  return limit_ - std::min(limit_, taken);
}

bool ReadAllowance::take(uint64_t bytes) {
  if (bytes == 0) return true;
  // Needing and wanting the same amount makes the take all or nothing.
  return take_block(bytes, bytes) == bytes;
}

uint64_t ReadAllowance::take_up_to(uint64_t bytes) {
  if (bytes == 0) return 0;
  uint64_t taken = charged_.load(std::memory_order_relaxed);
  uint64_t got = 0;
  do {
    // A failed exchange reloads taken, so the share is worked out again from the current count.
    // Relaxed order is enough because the counter guards no other data.
    got = cut() ? 0 : std::min(bytes, limit_ - std::min(limit_, taken));
  } while (got != 0 && !charged_.compare_exchange_weak(taken, taken + got, std::memory_order_relaxed));
  if (got < bytes) cut_.store(true, std::memory_order_relaxed);
  return got;
}

// With a limit of 100 and 90 taken, needed 5 and wanted 20 gives 10, while needed 11 gives 0 and
// cuts.
uint64_t ReadAllowance::take_block(uint64_t needed, uint64_t wanted) {
  wanted = std::max(wanted, needed);
  uint64_t taken = charged_.load(std::memory_order_relaxed);
  uint64_t got = 0;
  do {
    const uint64_t left = limit_ - std::min(limit_, taken);
    if (cut() || left < needed) {
      cut_.store(true, std::memory_order_relaxed);
      return 0;
    }
    got = std::min(wanted, left);
  } while (!charged_.compare_exchange_weak(taken, taken + got, std::memory_order_relaxed));
  return got;
}

// A cut stays in force however much is given back; rewind is what can lift it.
void ReadAllowance::give_back(uint64_t bytes) {
  charged_.fetch_sub(std::min(bytes, charged()), std::memory_order_relaxed);
}

// Overwrites both values with two separate stores, so no job may be charging meanwhile, and
// ledgers filled since the mark must have settled before.
void ReadAllowance::rewind(Mark mark) {
  charged_.store(mark.charged, std::memory_order_relaxed);
  cut_.store(mark.cut, std::memory_order_relaxed);
}

namespace {

// A ledger takes its bytes from the allowance this many at a time (or what is left, near the end),
// so that the shared counter is touched once for thousands of list elements.
constexpr uint64_t kLedgerBlockBytes = uint64_t{256} << 10;

}  // namespace

uint64_t AllowanceLedger::available() const {
  if (allowance_ == nullptr) return UINT64_MAX;
  return cut_ || allowance_->cut() ? 0 : saturating_add(held_, allowance_->left());
}

void AllowanceLedger::settle() {
  if (allowance_ == nullptr || held_ == 0) return;
  allowance_->give_back(held_);
  held_ = 0;
}

bool AllowanceLedger::refill(uint64_t bytes) {
  if (allowance_ == nullptr) return true;
  if (cut_) return false;
  // Reached from charge only when bytes exceeds held_, so this cannot wrap. Holding 10 and
  // charging 30 needs 20; a full block of 262144 then leaves 262124 held.
  const uint64_t needed = bytes - held_;
  const uint64_t got = allowance_->take_block(needed, std::max(needed, kLedgerBlockBytes));
  if (got == 0) {
    // Spent: what the ledger still holds goes back, so that no later charge succeeds either.
    settle();
    cut_ = true;
    return false;
  }
  held_ = held_ + got - bytes;
  return true;
}

std::string allowance_cut_reason(uint64_t limit, uint64_t file_size) {
  return ": the read has reached its allowance of " + decimal(limit) + " bytes for a file of " +
         decimal(file_size) + " bytes; what follows is not read";
}

// Nothing guards the first call, so two threads must not make it at once on the same input.
ReadAllowance& read_allowance(DwgReadInput& input) {
  if (!input.allowance) {
    input.allowance = std::make_shared<ReadAllowance>(input.allowance_fixed);
  }
  return *input.allowance;
}

void merge_reader_notes(ReaderNotes& target, ReaderNotes&& source) {
  for (ReaderNote& note : source.entries) push_reader_note(target, note.kind, std::move(note.text));
  target.omitted = saturating_note_add(target.omitted, source.omitted);
  target.omitted_warnings = saturating_note_add(target.omitted_warnings, source.omitted_warnings);
  // The texts have been moved out, and the cleared counts cannot be added a second time.
  source = ReaderNotes{};
}

void push_section_diagnostic(ReaderNotes& notes, Diagnostics& diagnostics, std::string_view code,
                             uint8_t stage, std::optional<std::string_view> section, std::string message) {
  // The note comes first, while message still has its text (it is moved into the diagnostic
  // below), and is pushed even when the diagnostics list is full.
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
