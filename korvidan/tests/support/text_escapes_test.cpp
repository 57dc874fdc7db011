/*
 * Checks the decoding of \U+XXXX and \M+nXXXX escapes, where the digit n picks a code page and the
 * four after it give two bytes. One form of decode_text_escapes returns whether it decoded
 * anything and fills a separate output; the other rewrites its argument. Text that stands for no
 * character has to survive unchanged.
 */
#include "korvidan/support/text_escapes.h"

#include <string>

#include <gtest/gtest.h>

namespace korvidan {
namespace text_escapes_test {

TEST(TextEscapes, EscapesStandForTheirCharacters) {
  struct Case {
    std::string text;
    std::string want;
    const char* why;
  };
  // An escape takes exactly four digits, so in \U+00D820 the final 20 is ordinary text.
  const Case cases[] = {
      {"\\U+56fe\\U+5c42", "图层", "two characters, lower-case digits"},
      {"\\U+4E2D\\U+6587 \\U+00D820", "中文 Ø20", "upper-case digits, text after an escape"},
      {"a\\U+D83D\\U+DE00b", "a\U0001F600b", "a character beyond the BMP as its two surrogates"},
      {"\\M+18140", "\u3000", "Shift_JIS 81 40"},
      {"\\M+2A4A4", "中", "Big5 A4 A4"},
      {"\\M+3B0A1", "가", "Wansung B0 A1"},
      {"\\M+48861", "가", "Johab 88 61"},
      {"\\M+5D6D0", "中", "GBK D6 D0"},
      {"\\\\\\U+0041", "\\\\A", "an escaped backslash, then an escape"},
      {"\\P\\U+00e9\\~", "\\Pé\\~", "an MTEXT value keeps its format codes"},
  };
  for (const Case& c : cases) {
    // The marker shows that success replaces the old contents instead of appending to them.
    std::string out = "untouched";
    EXPECT_TRUE(decode_text_escapes(c.text, out)) << c.why;
    EXPECT_EQ(out, c.want) << c.why;
    std::string in_place = c.text;
    decode_text_escapes(in_place);
    EXPECT_EQ(in_place, c.want) << c.why;
  }
}

TEST(TextEscapes, WhatStandsForNoCharacterIsKept) {
  struct Case {
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {"plain", "no backslash"},
      {"C:\\Users\\U+", "a path, and an escape cut short at the end"},
      {"\\U+12", "fewer than four digits"},
      {"\\U+12G4", "a digit that is not hexadecimal"},
      {"\\u+0041", "a lower-case u is no escape"},
      {"\\U+0000", "U+0000 is no character of a text"},
      {"\\U+D83D", "a lone first surrogate"},
      {"\\U+DE00\\U+D83D", "surrogates in the wrong order"},
      {"\\\\U+0041", "the backslash is escaped: \"U+0041\" is text"},
      {"\\M+6A4A4", "no code page 6"},
      {"\\M+24141", "a lead byte below 0x80"},
      {"\\M+3FFFF", "a pair its code page does not map"},
      {"\\M+1814", "a code cut short"},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    EXPECT_FALSE(decode_text_escapes(c.text, out)) << c.why;
    // When nothing is decoded the output is not written at all, so a caller must go on using its
    // own input.
    EXPECT_EQ(out, "untouched") << c.why;
  }
  std::string mixed = "\\U+12 \\U+0041";
  decode_text_escapes(mixed);
  EXPECT_EQ(mixed, "\\U+12 A") << "a kept escape leaves those after it to be decoded";
}

}  // namespace text_escapes_test
}  // namespace korvidan
