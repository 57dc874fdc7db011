/*
 * Tests the support around a DWG read: bounded notes, section diagnostics, the thread count and
 * the memory allowance. Notes collect in a list that a merge fills to 1000 entries, counting what
 * it drops, and a section diagnostic puts one text into both that list and the diagnostics. The
 * thread count depends on the work pool current in the scope, while the allowance follows from its
 * two arguments alone.
 */
#include "korvidan/io/dwg/read_input.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "korvidan/support/work_pool.h"

namespace korvidan {
namespace read_input_test {

TEST(ReadInput, MergingNotesKeepsTheCapAndAddsTheDroppedCounts) {
  ReaderNotes target;
  for (int i = 0; i < 995; ++i) push_reader_note(target, kNoteLevelInfo, "t");
  ReaderNotes source;
  // Five places are left under the cap, so notes 0 to 4 go in and 5 to 9 are dropped. The even
  // numbers are the failures, which adds two to the dropped warnings.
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

  // The sum sticks at the maximum; plain unsigned addition of 3 would wrap round to 2.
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
  // The pool is declared before the scope that makes it current, so it is destroyed only after
  // that scope has ended.
  WorkPool three(3);
  const ScopedWorkPool use(three);
  EXPECT_EQ(reader_thread_count(), 3u);
}

// The allowance is what the process may hold, never a ratio of the file: half the machine's memory in
// a 64-bit process, at least 1 GiB (also when the machine does not say), and 64 MiB in a 32-bit one.
TEST(ReadInput, TheAllowanceIsWhatTheProcessMayHold) {
  struct Case {
    std::optional<uint64_t> memory;
    std::size_t pointer_bytes;
    uint64_t want;
  };
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  // Half of a 1 GiB machine would be 512 MiB, so the floor lifts it to 1 GiB. With 4-byte pointers
  // the memory size makes no difference.
  const Case cases[] = {
      {24 * kGiB, 8, 12 * kGiB},       {kGiB, 8, kGiB},          {std::nullopt, 8, kGiB},
      {UINT64_MAX, 8, UINT64_MAX / 2}, {24 * kGiB, 4, 64 << 20}, {std::nullopt, 4, 64 << 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_allowance_for(c.memory, c.pointer_bytes), c.want)
        << c.memory.value_or(0) << " bytes, " << c.pointer_bytes << "-byte pointers";
  }
}

}  // namespace read_input_test
}  // namespace korvidan
