/*
 * Checks the limits on reader messages: the length of one message and the number of entries in
 * each list. Text that is too long is cut and marked with a suffix. The lists overflow
 * differently: Diagnostics gives its last place to one notice, while ReaderNotes keeps its first
 * 1000 entries and counts the rest.
 */
#include "korvidan/document/diagnostics.h"

#include <string>

#include <gtest/gtest.h>

namespace korvidan {
namespace diagnostics_test {

// The three escaped bytes are one UTF-8 character, the ellipsis.
const std::string kSuffix = "\xE2\x80\xA6 [message truncated]";

std::string repeat(const std::string& unit, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += unit;
  return s;
}

struct TruncateCase {
  std::string text;
  std::string want;
  const char* why;
};

TEST(TruncateMessage, CountsCharactersNotBytes) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes, one character
  const TruncateCase cases[] = {
      {repeat("a", 2000), repeat("a", 2000), "exactly 2000 characters are kept"},
      {repeat("a", 2001), repeat("a", 2000) + kSuffix, "2001 characters are cut to 2000 plus the suffix"},
      {repeat(euro, 2000), repeat(euro, 2000), "2000 multi-byte characters are kept"},
      {repeat(euro, 2001), repeat(euro, 2000) + kSuffix, "the cut falls between characters"},
      {"", "", "empty text"},
  };
  for (const auto& c : cases) EXPECT_EQ(truncate_message(c.text), c.want) << c.why;
  // Three bytes of ellipsis plus 20 of ASCII text.
  EXPECT_EQ(kSuffix.size(), 23u);
}

TEST(Diagnostics, KeepsFirst999ThenOneNotice) {
  Diagnostics list;
  // Messages "0" to "998" fill 999 places, the push of "999" produces the notice, and the last
  // five leave no trace.
  for (int i = 0; i < 1005; ++i) list.push(make_diagnostic("record-read-failed", DiagnosticCategory::Data, std::to_string(i)));
  ASSERT_EQ(list.size(), 1000u);
  EXPECT_EQ(list.entries[998].message, "998");
  const Diagnostic& notice = list.entries[999];
  EXPECT_EQ(notice.code, "diagnostic-limit-reached");
  EXPECT_EQ(notice.message, "Additional reader diagnostics were omitted after the safety limit");
  EXPECT_EQ(notice.category, DiagnosticCategory::Data);
  // The notice concerns the list itself, so it points to no place in the drawing.
  EXPECT_FALSE(notice.offset || notice.line || notice.handle || notice.section || notice.offset_kind ||
               notice.record_type);
}

TEST(Diagnostics, MakeDiagnosticCutsAndLeavesLocationsAbsent) {
  const Diagnostic d = make_diagnostic("stream-ended-early", DiagnosticCategory::Section, repeat("b", 2500));
  EXPECT_EQ(d.message, repeat("b", 2000) + kSuffix);
  EXPECT_EQ(d.category, DiagnosticCategory::Section);
  EXPECT_FALSE(d.offset.has_value());
}

TEST(ReaderNotes, CountsWhatOverflows) {
  ReaderNotes notes;
  for (int i = 0; i < 1005; ++i) push_reader_note(notes, kNoteWarning, "w");
  EXPECT_EQ(notes.entries.size(), 1000u);
  EXPECT_EQ(notes.omitted, 5u);
  EXPECT_EQ(notes.omitted_warnings, 5u);
  // Info notes raise only the total, from 5 to 8.
  for (int i = 0; i < 3; ++i) push_reader_note(notes, kNoteInfo, "i");
  EXPECT_EQ(notes.omitted, 8u);
  EXPECT_EQ(notes.omitted_warnings, 5u);
}

TEST(ReaderNotes, CountersSaturate) {
  ReaderNotes notes;
  // A full list sends the next push to the counters, where adding one to UINT64_MAX would wrap to
  // 0.
  notes.entries.resize(ReaderNotes::kMaxEntries);
  notes.omitted = UINT64_MAX;
  notes.omitted_warnings = UINT64_MAX;
  push_reader_note(notes, kNoteWarning, "w");
  EXPECT_EQ(notes.omitted, UINT64_MAX);
  EXPECT_EQ(notes.omitted_warnings, UINT64_MAX);
}

}  // namespace
}  // namespace korvidan
