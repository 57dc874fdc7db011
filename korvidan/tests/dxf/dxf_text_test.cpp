#include "korvidan/io/dxf/reader/dxf_text.h"

#include <charconv>
#include <string>

#include <gtest/gtest.h>

namespace korvidan {
namespace dxf_text_test {

TEST(DxfTextTest, DecimalsMatchTheGeneralParser) {
  // Short decimals take a fast path; its results must be the correctly rounded ones.
  const char* texts[] = {"0.1",
                         "0.3",
                         "123.456",
                         "0.30000000000000004",
                         "1.0000000000000002",
                         "9007199254740993",
                         "9007199254740992.5",
                         "0.0000000000000000000001",
                         "0.00000000000000000000001",
                         "1.",
                         ".5",
                         "00012.5000",
                         "2.2250738585072014",
                         // Runs of eight digits and more, as coordinates are written.
                         "12345678.87654321",
                         "1234567.12345678",
                         "99999999",
                         "00000000.00000001",
                         "8161.35550597578",
                         "3763.0325823086664",
                         "1234567890123456789",
                         "12345678901234567890.5",
                         "12345678e2"};
  for (const char* t : texts) {
    const std::string_view text(t);
    double want = 0;
    std::from_chars(text.data(), text.data() + text.size(), want);
    EXPECT_EQ(parse_decimal_double(text), want) << t;
  }
  EXPECT_FALSE(parse_decimal_double(".").has_value());
  EXPECT_FALSE(parse_decimal_double("1.2.3").has_value());
  EXPECT_FALSE(parse_decimal_double("- 1").has_value());
  EXPECT_FALSE(parse_decimal_double("12345678.1234567x").has_value());
  EXPECT_FALSE(parse_decimal_double("1234567/12345678").has_value());
}

TEST(DxfTextTest, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_value_text(" \t x y \r\n"), "x y");
  EXPECT_EQ(trim_value_text("\xE2\x80\x83"
                            "a"
                            "\xC2\x85"),
            "a");  // em space, next line
  EXPECT_EQ(trim_value_text("\xEF\xBB\xBF"
                            "a"),
            "\xEF\xBB\xBF"
            "a");                                        // a byte-order mark is no space
  EXPECT_EQ(trim_value_text("a\xE2\x80"), "a\xE2\x80");  // a cut sequence stays
  EXPECT_EQ(trim_value_text("   "), "");
}

}  // namespace
}  // namespace korvidan
