/*
 * Checks the parser's command line from outside and from inside. The table and the owner-pid test
 * run the real executable and judge it by its exit code and the files it leaves, while the last
 * test calls ParseOwnerPid directly for its range and digit rules.
 */
#include "parser/command_line.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parser/tests/parser_test_support.h"

namespace orvane::parser {
namespace command_line_test {

using testing::ReadWholeFile;
using testing::RunParser;
using testing::SamplePicture;
using testing::ScratchDir;

struct ExitCase {
  std::vector<std::wstring> args;
  // In these cases 0 is success, 10 missing or invalid arguments, 12 a job refused for its owner
  // process id, 20 an input that cannot be parsed and 30 a snapshot that cannot be written.
  DWORD want;
  const char* progress;  // the progress file afterwards; null: none written
  bool snapshot;         // whether a snapshot was written
  const char* why;
};

TEST(ParserCommandLine, ExitCodes) {
  ScratchDir dir;
  const std::wstring in = SamplePicture();
  const std::wstring snap = dir.Path(L"s.cadtq");
  const std::wstring prog = dir.Path(L"p.txt");
  const std::wstring missing = dir.Path(L"missing.png");
  const std::wstring nowhere = dir.Path(L"no_such_folder\\s.cadtq");
  const std::wstring unsupported = dir.Path(L"drawing.xyz");
  // What the library says of the two inputs it cannot read follows "Parse failed: " in the done line.
  const std::string missing_done = testing::ParseFailedProgress(missing);
  const std::string unsupported_done = testing::ParseFailedProgress(unsupported);
  // Two rows point into missing_done and unsupported_done, so those strings must outlive the
  // table. Arguments are read strictly in pairs: in the row with "word" they are (--input,
  // --snapshot), (the snapshot path, word) and (--progress, the progress path). The snapshot path
  // thus stays empty and the job ends with 10, yet it can still report.
  const ExitCase cases[] = {
      {{}, 10, nullptr, false, "no argument: the job runs with empty paths"},
      {{L"--input", in, L"--snapshot", snap, L"--progress", prog}, 0, "100\nComplete\ndone 0\n", true, "a job"},
      {{L"--INPUT", in, L"--Snapshot", snap, L"--PROGRESS", prog}, 0, "100\nComplete\ndone 0\n", true,
       "option names ignore case"},
      {{L"/RegServer", L"extra"}, 10, nullptr, false, "a switch with a second argument is an unknown pair"},
      {{L"--input", in, L"--snapshot", snap, L"--progress"}, 0, nullptr, true, "a trailing name without a value"},
      {{L"--input", missing, L"--input", in, L"--snapshot", snap, L"--progress", prog}, 0, "100\nComplete\ndone 0\n",
       true, "the last --input wins"},
      {{L"--input", L"--snapshot", snap, L"word", L"--progress", prog}, 10, "0\nInvalid parser arguments\ndone 10\n",
       false, "a value that looks like a name is a value"},
      {{L"--colour", L"red", L"--input", in, L"--snapshot", snap}, 0, nullptr, true, "an unknown pair is skipped"},
      {{L"--input", missing, L"--snapshot", snap, L"--progress", prog}, 20, missing_done.c_str(), false,
       "an input that cannot be read"},
      {{L"--input", unsupported, L"--snapshot", snap, L"--progress", prog}, 20, unsupported_done.c_str(), false,
       "an unsupported extension"},
      {{L"--input", in, L"--snapshot", nowhere, L"--progress", prog}, 30, "0\nSnapshot failed\ndone 30\n", false,
       "a snapshot that cannot be written"},
      {{L"--input", in, L"--snapshot", snap, L"--progress", prog, L"--owner-pid", L"0000001"}, 12,
       "0\nModel sessions require a legacy parser\ndone 12\n", false, "an owner process id is refused by the job"},
  };
  for (const ExitCase& c : cases) {
    // Every row shares these two paths, so a file left by the row before would pass for this row's
    // output. Deleting one that does not exist fails harmlessly.
    DeleteFileW(snap.c_str());
    DeleteFileW(prog.c_str());
    EXPECT_EQ(RunParser(c.args), c.want) << c.why;
    const std::optional<std::string> progress = ReadWholeFile(prog);
    if (c.progress == nullptr) {
      EXPECT_FALSE(progress.has_value()) << c.why;
    } else {
      EXPECT_EQ(progress.value_or("(none)"), c.progress) << c.why;
    }
    EXPECT_EQ(GetFileAttributesW(snap.c_str()) != INVALID_FILE_ATTRIBUTES, c.snapshot) << c.why;
  }
}

TEST(ParserCommandLine, ARejectedOwnerPidEndsAtOnce) {
  ScratchDir dir;
  const std::wstring prog = dir.Path(L"p.txt");
  // Each value is refused while the command line is read, so the exit code is 10 and the valid job
  // options after it have no effect. The missing progress file tells this from a job that itself
  // ends with 10, and from a well-formed id such as 0000001, which reaches the job and gives 12.
  for (const wchar_t* pid : {L"0", L"-5", L"12a", L"", L"2147483648", L" 7"}) {
    EXPECT_EQ(RunParser({L"--owner-pid", pid, L"--input", SamplePicture(), L"--snapshot", dir.Path(L"s.cadtq"),
                         L"--progress", prog}),
              10u);
    EXPECT_FALSE(ReadWholeFile(prog).has_value()) << "no job, no progress file";
  }
}

TEST(ParseOwnerPid, DecimalDigitsOnlyWithinRange) {
  // Leading zeros are allowed, and 2147483647, the largest signed 32-bit value, is the last one
  // accepted. The long row of nines would not fit 64 bits either, so it must be refused and not
  // wrap into range. Signs, zero and empty text give no value.
  EXPECT_EQ(ParseOwnerPid(L"0000001"), 1);
  EXPECT_EQ(ParseOwnerPid(L"2147483647"), 2147483647);
  EXPECT_EQ(ParseOwnerPid(L"2147483648"), std::nullopt);
  EXPECT_EQ(ParseOwnerPid(L"99999999999999999999999"), std::nullopt);
  EXPECT_EQ(ParseOwnerPid(L"+5"), std::nullopt);
  EXPECT_EQ(ParseOwnerPid(L"0"), std::nullopt);
  EXPECT_EQ(ParseOwnerPid(L""), std::nullopt);
}

}  // namespace
}  // namespace orvane::parser
