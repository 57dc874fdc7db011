#include "korvidan/support/hex_values.h"

#include <gtest/gtest.h>

namespace korvidan {
namespace {

struct HexCase {
  const char* text;
  Handle want;
  const char* why;
};

TEST(HexValues, ParseHandleHex) {
  const HexCase cases[] = {
      {"1F", 0x1F, "upper-case digits"},
      {"+a0", 0xA0, "one leading plus and lower-case digits"},
      {" \t2B\r\n", 0x2B, "ASCII white space is trimmed"},
      {"\xE3\x80\x80"
       "7\xC2\xA0",
       7, "ideographic and no-break spaces are trimmed"},
      {"ZZ", 0, "a character that is not a digit"},
      {"", 0, "empty"},
      {"+", 0, "a lone plus"},
      {"-", 0, "a lone minus"},
      {"-1F", 0, "a minus is not accepted"},
      {"++1", 0, "only one plus is skipped"},
      {"1 2", 0, "inner white space"},
      {"FFFFFFFFFFFFFFFF", ~Handle{0}, "the largest value"},
      {"00000000000000000000FFFFFFFFFFFFFFFF", ~Handle{0}, "leading zeros do not count towards the limit"},
      {"10000000000000000", 0, "one past the largest value"},
  };
  for (const HexCase& c : cases) EXPECT_EQ(parse_handle_hex(c.text), c.want) << c.why;
}

TEST(HexValues, StrictDigitsDoNotTrim) {
  EXPECT_EQ(parse_hex_digits("+1f"), Handle{0x1F});
  EXPECT_FALSE(parse_hex_digits(" 1f").has_value());
  EXPECT_FALSE(parse_hex_digits("1G").has_value());
}

TEST(HexValues, FormatIsUpperCaseWithoutLeadingZeros) {
  EXPECT_EQ(format_handle_hex(0), "0");
  EXPECT_EQ(format_handle_hex(0x100), "100");
  EXPECT_EQ(format_handle_hex(0xABCDEF), "ABCDEF");
  EXPECT_EQ(format_handle_hex(~Handle{0}), "FFFFFFFFFFFFFFFF");
}

}  // namespace
}  // namespace korvidan
