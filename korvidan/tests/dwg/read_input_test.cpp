#include "korvidan/io/dwg/read_input.h"

#include <string>

#include <gtest/gtest.h>

#include "korvidan/support/work_pool.h"

namespace korvidan {
namespace read_input_test {

TEST(ReadInput, MergingNotesKeepsTheCapAndAddsTheDroppedCounts) {
  ReaderNotes target;
  for (int i = 0; i < 995; ++i) push_reader_note(target, kNoteLevelInfo, "t");
  ReaderNotes source;
  for (int i = 0; i < 10; ++i)
    push_reader_note(source, i % 2 == 0 ? kNoteLevelFailure : kNoteLevelInfo, std::to_string(i));
  source.omitted = 7;
  source.omitted_warnings = 2;
  merge_reader_notes(target, std::move(source));
  ASSERT_EQ(target.entries.size(), 1000u);
  EXPECT_EQ(target.entries[995].text, "0");
  EXPECT_EQ(target.entries[999].text, "4");
  EXPECT_EQ(target.omitted, 5u + 7u);
  EXPECT_EQ(target.omitted_warnings, 2u + 2u) << "notes 6 and 8 were failures";
  EXPECT_TRUE(source.entries.empty());

  ReaderNotes saturated;
  saturated.omitted = UINT64_MAX;
  ReaderNotes more;
  more.omitted = 3;
  merge_reader_notes(saturated, std::move(more));
  EXPECT_EQ(saturated.omitted, UINT64_MAX);
}

TEST(ReadInput, SectionDiagnosticPushesANoteAndADiagnostic) {
  ReaderNotes notes;
  Diagnostics diagnostics;
  const std::string long_message(2100, 'x');
  push_section_diagnostic(notes, diagnostics, "header-extract-failed", 2, "AcDb:Header", long_message);
  push_section_diagnostic(notes, diagnostics, "file-header-read-failed", 0, std::nullopt, "short");
  ASSERT_EQ(notes.entries.size(), 2u);
  EXPECT_EQ(notes.entries[0].kind, kNoteLevelFailure);
  EXPECT_TRUE(notes.entries[0].text.ends_with("\xE2\x80\xA6 [message truncated]"));
  ASSERT_EQ(diagnostics.size(), 2u);
  EXPECT_EQ(diagnostics.entries[0].code, "header-extract-failed");
  EXPECT_EQ(diagnostics.entries[0].category, DiagnosticCategory::Header);
  EXPECT_EQ(diagnostics.entries[0].section, "AcDb:Header");
  EXPECT_EQ(diagnostics.entries[0].message, notes.entries[0].text);
  EXPECT_EQ(diagnostics.entries[1].category, DiagnosticCategory::FileHeader);
  EXPECT_FALSE(diagnostics.entries[1].section.has_value());
  EXPECT_EQ(notes.entries[1].text, "short");
}

TEST(ReadInput, ThreadCountFollowsTheCurrentPool) {
  EXPECT_GE(reader_thread_count(), 1u);
  WorkPool three(3);
  const ScopedWorkPool use(three);
  EXPECT_EQ(reader_thread_count(), 3u);
}

}  // namespace
}  // namespace korvidan
