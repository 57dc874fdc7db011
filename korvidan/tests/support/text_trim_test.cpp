/*
 * Checks that trim_whitespace strips Unicode white space, not just ASCII, from both ends of UTF-8
 * text.
 */
#include "korvidan/support/text_trim.h"

#include <string_view>

#include <gtest/gtest.h>

namespace korvidan {
namespace text_trim_test {

TEST(TextTrim, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string_view text;
    std::string_view want;
    const char* why;
  };
  // White space may be several bytes long: the ideographic space E3 80 80 has to go as a whole,
  // while E2 80 8B shares two bytes with the em space and stays.
  const Case cases[] = {
      {"  abc \t\r\n", "abc", "ASCII white space"},
      {"a b", "a b", "inner white space stays"},
      {"\xC2\xA0x\xE3\x80\x80", "x", "no-break space and ideographic space"},
      {"\xE2\x80\x83y\xC2\x85", "y", "em space and next-line"},
      {"\xE2\x80\x8Bz", "\xE2\x80\x8Bz", "zero-width space is not white space"},
      {" \t ", "", "only white space"},
      {"", "", "empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_whitespace(c.text), c.want) << c.why;
}

}  // namespace
}  // namespace korvidan
