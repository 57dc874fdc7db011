#include "korvidan/io/dxf/reader/dxf_text.h"

#include <charconv>
#include <string>
#include <vector>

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

// The chunks of a text cut into several groups were decoded one by one; an escape that a cut split
// is decoded once its halves meet, and nothing else changes.
TEST(DxfTextTest, AppendedChunksJoinTheEscapesTheirCutsSplit) {
  struct Case {
    std::vector<std::string> chunks;
    std::string want;
    const char* why;
  };
  const Case cases[] = {
      {{"a\\U+4e", "2d\xE6\x96\x87"}, "a\xE4\xB8\xAD\xE6\x96\x87", "cut inside the digits"},
      {{"a\\", "U+4e2d"}, "a\xE4\xB8\xAD", "cut after the backslash"},
      {{"\\U+D83D\\U+D", "E00"}, "\xF0\x9F\x98\x80", "cut inside the second half of a surrogate pair"},
      {{"\\M+3B0", "A1"}, "\xEA\xB0\x80", "a double-byte escape"},
      {{"\\U+4", "e", "2d"}, "\xE4\xB8\xAD", "three chunks"},
      {{"a\\\\", "U+4e2d"}, "a\\\\U+4e2d", "an escaped backslash before the cut"},
      {{"\\U+00", "zz"}, "\\U+00zz", "no escape once joined"},
      {{"x\\P", "\\U+00"}, "x\\P\\U+00", "a format code before the cut; an escape cut at the end stays"},
  };
  for (const Case& c : cases) {
    std::string text;
    for (const std::string& chunk : c.chunks) append_text_chunk(text, chunk, true);
    EXPECT_EQ(text, c.want) << c.why;
    std::string plain;
    for (const std::string& chunk : c.chunks) append_text_chunk(plain, chunk, false);
    std::string joined;
    for (const std::string& chunk : c.chunks) joined += chunk;
    EXPECT_EQ(plain, joined) << c.why << ": a newer drawing joins its chunks as written";
  }
}

}  // namespace
}  // namespace korvidan
