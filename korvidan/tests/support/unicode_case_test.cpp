/*
 * Checks upper-casing of UTF-8 text, in the form that returns a new string and the form that
 * appends to one, and the ASCII test beside them. Letters may grow into several, and malformed
 * bytes are kept as they are.
 */
#include "korvidan/support/unicode_case.h"

#include <string>

#include <gtest/gtest.h>

namespace korvidan {
namespace unicode_case_test {

struct UpperCase {
  std::string text;
  std::string want;
  const char* why;
};

// Code must not assume that the length is kept: U+0390 goes from two bytes to six. Where a literal
// is split before e or b, that letter would otherwise be read as part of the hexadecimal escape.
const UpperCase kUpperCases[] = {
    {"walls", "WALLS", "ASCII letters"},
    {"a-1_z.~", "A-1_Z.~", "ASCII non-letters unchanged"},
    {"", "", "empty"},
    {"\xC3\xA4rger", "\xC3\x84RGER", "a-umlaut, two-byte letter"},
    {"stra\xC3\x9F"
     "e",
     "STRASSE", "sharp s lengthens to SS"},
    {"\xEF\xAC\x81"
     "x",
     "FIX", "the fi ligature becomes two letters"},
    {"\xC5\x89", "\xCA\xBCN", "n preceded by apostrophe becomes two code points"},
    {"\xCE\x90", "\xCE\x99\xCC\x88\xCC\x81", "iota with dialytika and tonos becomes three"},
    {"\xD0\xB6\xD0\xB8\xD0\xBB", "\xD0\x96\xD0\x98\xD0\x9B", "Cyrillic"},
    {"\xE5\x9B\xBE\xE5\xB1\x82", "\xE5\x9B\xBE\xE5\xB1\x82", "CJK has no case"},
    {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", "Deseret, four-byte letter"},
    {"\xC2\xB5", "\xCE\x9C", "micro sign upper-cases to Greek capital mu"},
    {"a\xFF"
     "b",
     "A\xFF"
     "B",
     "a byte that is not UTF-8 is kept"},
    {"\xC3", "\xC3", "a cut sequence is kept"},
    {"\xED\xA0\x80", "\xED\xA0\x80", "an encoded surrogate is not a character"},
    {"\xC0\xA1", "\xC0\xA1", "an overlong form is not a character"},
};

TEST(UnicodeCase, UpperCasesEveryCase) {
  for (const UpperCase& c : kUpperCases) {
    EXPECT_EQ(unicode_upper(c.text), c.want) << c.why;
  }
}

TEST(UnicodeCase, AppendKeepsWhatIsThere) {
  // The prefix is lower case on purpose: it shows that only the appended part is changed.
  std::string out = "key:";
  append_unicode_upper(out, "ab");
  EXPECT_EQ(out, "key:AB");
}

TEST(UnicodeCase, AsciiDetection) {
  EXPECT_TRUE(is_ascii("Model_Space 0"));
  EXPECT_TRUE(is_ascii(""));
  EXPECT_FALSE(is_ascii("caf\xC3\xA9"));
}

}  // namespace
}  // namespace korvidan
