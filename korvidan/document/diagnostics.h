#pragma once

// What a read survived: `Diagnostics`, the capped list of problems with their location (offset,
// line, handle, section) for programs, and `ReaderNotes`, the capped log of lines for people.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/support/error.h"

namespace korvidan {

// The stage of a read that a surviving problem belongs to.
enum class DiagnosticCategory : uint8_t {
  FileHeader = 0,
  Classes = 1,
  Header = 2,
  Handles = 3,
  Objects = 4,
  Data = 5,
  Section = 6,
};

// One problem that a reader survived. Producers fill in the location fields they know.
struct Diagnostic {
  std::optional<uint64_t> offset;          // byte offset; offset_kind says what it counts
  std::optional<uint64_t> line;            // line in a text DXF file
  std::optional<Handle> handle;            // the record concerned
  std::string code;                        // machine-readable, e.g. "record-read-failed"
  std::string message;                     // at most 2000 characters plus the truncation suffix
  std::optional<std::string> section;      // e.g. "AcDb:AcDbObjects"
  std::optional<std::string> offset_kind;  // "file-byte" or "object-section-byte"
  std::optional<std::string> record_type;  // DXF type name of the record being read
  DiagnosticCategory category = DiagnosticCategory::Data;
};

// The read's list of surviving problems: at most 999 as pushed plus one limit notice.
struct Diagnostics {
  static constexpr std::size_t kMaxEntries = 1000;

  std::vector<Diagnostic> entries;

  // Appends the diagnostic while fewer than 999 are held; the 1000th offered is replaced by the
  // "diagnostic-limit-reached" notice and every later one is dropped.
  void push(Diagnostic diagnostic);

  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
  auto begin() const { return entries.begin(); }
  auto end() const { return entries.end(); }
};

// One line of a read's log, for people. Kinds: 0 unsupported record kept as unknown,
// 2 information, 3 warning (1 is not produced).
struct ReaderNote {
  std::string text;
  uint8_t kind = 2;
};

inline constexpr uint8_t kNoteUnsupported = 0;
inline constexpr uint8_t kNoteInfo = 2;
inline constexpr uint8_t kNoteWarning = 3;

// The running log of a read: at most 1000 notes, then saturating counts of what was dropped.
struct ReaderNotes {
  static constexpr std::size_t kMaxEntries = 1000;

  std::vector<ReaderNote> entries;
  uint64_t omitted = 0;
  uint64_t omitted_warnings = 0;
};

// Keeps a text of at most 2000 characters (Unicode scalar values) as it is; a longer text becomes
// its first 2000 characters followed by "… [message truncated]". Never cuts inside a UTF-8 sequence.
std::string truncate_message(std::string text);

// A diagnostic with the given code and category, the message cut by truncate_message, and every
// location field absent.
Diagnostic make_diagnostic(std::string code, DiagnosticCategory category, std::string message);

// Appends the note (cut by truncate_message) while fewer than 1000 are held; otherwise counts it.
void push_reader_note(ReaderNotes& notes, uint8_t kind, std::string text);

}  // namespace korvidan
