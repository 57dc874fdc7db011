#pragma once

// What one DWG read passes from step to step: the input with the file's bytes and read position,
// and the reporting operations every step uses (capped notes, section diagnostics).

#include <atomic>
#include <chrono>
#include <cstddef>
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

// What one read may hold, all of it together, in one currency: bytes of memory. Every section and
// system page the container decodes (and every buffer a page is decoded through), every entry of the
// handle map, every record kept, every element of every list a record reader keeps, every text and
// every run of bytes a record copies out of its section, and every value of decoded extended data
// takes its bytes from the read's one allowance where it is made. A file's maps may announce sections
// that a few bytes of compressed data expand to (AC18 up to 256 bytes a byte, AC21 far more), and a
// list element of a few bits may take a hundred bytes, so only what the read holds bounds what it
// costs, never the size of the file: a file whose pages compress well is honest, and is read whole
// as long as what it holds fits the machine. A read that reaches its allowance is cut there (said
// once, as "allowance-cut") and decodes nothing after that: a record whose list element, text or
// run of bytes the allowance cannot take ends its read at that point (ObjectRecordReader::end_at_cut),
// so nothing after the cut is read, and the records after it are not read either.
//
// The allowance is what the process may hold, and this is the one place where the pointer size
// matters. The 64-bit parser service (and every 64-bit build) may hold half of the machine's
// physical memory, and never less than 1 GiB: the other half is left to what the allowance does not
// meter (the scene built from the document, which its own budget holds to at most 1 GiB, the
// snapshot written from it, the allocator's own overhead) and to the rest of the machine, so that a
// read the allowance lets through does not page the machine out, and every drawing whose document
// fits in it is read whole. A 32-bit process (the control's direct load) has 64 MiB, a small part of
// its address space; a direct load that its read's allowance cuts is loaded again through the parser
// service. Calibrated in bench/: the large R2000 drawing of the corpus (13 MB) holds about 115 MiB;
// the worst inputs of a few kilobytes that reach the allowance (dwg_sections_bench.cpp) cost per
// byte held at most about one and a half times what that drawing costs on the pool's threads.
inline constexpr uint64_t kReadAllowanceLeastBytes = uint64_t{1} << 30;
inline constexpr uint64_t kDirectLoadReadAllowanceBytes = uint64_t{64} << 20;

// The allowance of a read in a process of `pointer_bytes`-byte pointers on a machine of
// `physical_memory` bytes (none: unknown): 64 MiB for 4-byte pointers; otherwise half the physical
// memory, at least kReadAllowanceLeastBytes.
uint64_t read_allowance_for(std::optional<uint64_t> physical_memory, std::size_t pointer_bytes);

// The allowance of a read in this process, from the machine's physical memory (asked once).
uint64_t process_read_allowance();

// What a text holds beside the string itself: its own allocation, none while it is short enough to
// lie inside the string.
uint64_t text_heap_bytes(const std::string& text);

// The allowance of one read, shared by every step and by the jobs of the pool, which take from it
// through ledgers (AllowanceLedger). Once a take fails the allowance is cut: every later take fails
// too, so that what a read keeps ends at one place.
class ReadAllowance {
 public:
  explicit ReadAllowance(uint64_t limit) : limit_(limit) {}
  ReadAllowance(const ReadAllowance&) = delete;
  ReadAllowance& operator=(const ReadAllowance&) = delete;

  uint64_t limit() const { return limit_; }
  // What has been taken and not given back.
  uint64_t charged() const { return charged_.load(std::memory_order_relaxed); }
  uint64_t left() const;
  // Whether a take has failed.
  bool cut() const { return cut_.load(std::memory_order_relaxed); }

  // Takes `bytes`: true when that many are left (a take of 0 always succeeds); otherwise takes
  // nothing, cuts the allowance and returns false.
  [[nodiscard]] bool take(uint64_t bytes);
  // Takes as much of `bytes` as is left and returns it; less than `bytes` cuts the allowance.
  uint64_t take_up_to(uint64_t bytes);
  // Takes `wanted` bytes, or what is left when that is less but at least `needed`, and returns it;
  // 0, taking nothing and cutting the allowance, when fewer than `needed` are left.
  uint64_t take_block(uint64_t needed, uint64_t wanted);
  // Gives back bytes that were taken and are not held: what a ledger holds unspent when it ends, or
  // what copies took that are gone.
  void give_back(uint64_t bytes);

  // Where the allowance stands, and a return there: a step that ran jobs in parallel and must read
  // their work again one after another, so that a cut falls where a read on one thread puts it.
  struct Mark {
    uint64_t charged = 0;
    bool cut = false;
  };
  Mark mark() const { return {charged(), cut()}; }
  void rewind(Mark mark);

  // True once: for the step that reports the cut. A read says it was cut once, whatever it lost.
  bool claim_cut_report() { return !reported_.exchange(true); }
  bool cut_reported() const { return reported_.load(std::memory_order_relaxed); }

 private:
  uint64_t limit_;
  std::atomic<uint64_t> charged_{0};
  std::atomic<bool> cut_{false};
  std::atomic<bool> reported_{false};
};

// What an element a record keeps (a list element, a text, a run of bytes) costs the read, in copies
// of its bytes: the record's copy and the document's, which the conversion makes (a hatch's
// boundary edges become the entity's) and which both exist while the record is converted; or,
// where the document takes the record's list over, the room that a list grown element by element
// holds beyond its elements, up to as much again. A conversion that makes a larger copy (indices
// widened) takes the difference where it makes it.
inline constexpr uint64_t kKeptElementCopies = 2;

// What one job (or one step on the reading thread) takes from a read's allowance: it takes blocks
// and spends them element by element, so that a list element costs a comparison and a subtraction,
// and gives back what it holds unspent when it ends. Without an allowance every charge succeeds.
class AllowanceLedger {
 public:
  explicit AllowanceLedger(ReadAllowance* allowance)
      : allowance_(allowance), held_(allowance == nullptr ? UINT64_MAX : 0) {}
  ~AllowanceLedger() { settle(); }
  AllowanceLedger(const AllowanceLedger&) = delete;
  AllowanceLedger& operator=(const AllowanceLedger&) = delete;

  // Spends `bytes`: true when the allowance holds them; false, spending nothing, once it does not
  // (and from then on).
  bool charge(uint64_t bytes) {
    if (bytes <= held_) {
      held_ -= bytes;
      return true;
    }
    return refill(bytes);
  }
  // Spends what an element of `bytes` that a record keeps costs (kKeptElementCopies copies). False,
  // spending nothing, once the allowance cannot take them (and from then on).
  bool keep_element(uint64_t bytes) {
    return charge(bytes > UINT64_MAX / kKeptElementCopies ? UINT64_MAX : kKeptElementCopies * bytes);
  }
  // Whether a charge of this ledger has failed.
  bool cut() const { return cut_; }
  // What the ledger could still spend: what it holds and what is left of the allowance.
  uint64_t available() const;
  // Gives back what the ledger holds unspent.
  void settle();

 private:
  bool refill(uint64_t bytes);

  ReadAllowance* allowance_;
  uint64_t held_;
  bool cut_ = false;
};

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
  // The read's allowance, fixed whatever the file's size: what the process may hold
  // (process_read_allowance); the fuzz targets and the tests lower it.
  uint64_t allowance_fixed = process_read_allowance();
  // The read's allowance, shared with the object reading; made by read_allowance on first use.
  std::shared_ptr<ReadAllowance> allowance;
};

// How a note of a cut read ends: ": the read has reached its allowance of {limit} bytes for a file of
// {file_size} bytes; what follows is not read".
std::string allowance_cut_reason(uint64_t limit, uint64_t file_size);

// The allowance of the input's read: made on first use, of the input's allowance_fixed.
ReadAllowance& read_allowance(DwgReadInput& input);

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
