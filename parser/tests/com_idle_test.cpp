#include <gtest/gtest.h>

#include "parser/tests/parser_test_support.h"

namespace orvane::parser {
namespace com_idle_test {

using testing::RunParser;
using testing::SamplePicture;
using testing::ScratchDir;

// A server that nobody activates ends after its first idle slice (a minute) with exit code 0. The
// switch wins wherever it stands: the job options before it are ignored and no snapshot appears.
TEST(ParserComServer, UnusedServerEndsAfterItsIdleSlice) {
  ScratchDir dir;
  const std::wstring snapshot = dir.Path(L"s.cadtq");
  EXPECT_EQ(RunParser({L"--input", SamplePicture(), L"--snapshot", snapshot, L"-Embedding"}, 150000), 0u);
  EXPECT_EQ(GetFileAttributesW(snapshot.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace orvane::parser
