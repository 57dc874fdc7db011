#include "korvidan/support/code_pages.h"

#include <gtest/gtest.h>

namespace korvidan {
namespace code_pages_test {

TEST(CodePages, NumbersGiveTheirEncodings) {
  struct Case {
    uint16_t number;
    EncodingKind want;
    std::string_view name;
  };
  const Case cases[] = {
      {30, EncodingKind::Windows1252, "ANSI_1252"},
      {31, EncodingKind::Gbk, "GB2312"},
      {39, EncodingKind::Gbk, "GB2312"},
      {44, EncodingKind::Windows1258, "ANSI_1258"},
      {0, EncodingKind::Windows1252, "ANSI_1252"},
      {45, EncodingKind::Windows1252, "ANSI_1252"},
      {65535, EncodingKind::Windows1252, "ANSI_1252"},
      {1, EncodingKind::Windows1252, "ASCII"},
      {43, EncodingKind::Windows1252, "UTF-8"},
      {11, EncodingKind::Ibm866, "DOS437"},
      {19, EncodingKind::Windows1252, "DOS864"},
      {23, EncodingKind::Windows1252, "MAC-ROMAN"},
      {22, EncodingKind::ShiftJis, "ANSI_932"},
      {24, EncodingKind::Big5, "BIG5"},
      {26, EncodingKind::EucKr, "JOHAB"},
      {10, EncodingKind::Windows1254, "ISO8859-9"},
      {3, EncodingKind::Iso8859_2, "ISO8859-2"},
      {13, EncodingKind::Windows1250, "DOS852"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoding_for_code_page_number(c.number).kind(), c.want) << c.number;
    EXPECT_EQ(dwg_code_page_name(c.number), c.name) << c.number;
  }
}

TEST(CodePages, Names) {
  struct Case {
    std::string_view name;
    std::optional<EncodingKind> want;
    const char* why;
  };
  const Case cases[] = {
      {"UTF-8", std::nullopt, "texts without a code page"},
      {"ASCII", std::nullopt, ""},
      {"Utf8", std::nullopt, "any letter case"},
      {"UNICODE", std::nullopt, ""},
      {"", EncodingKind::Windows1252, "empty"},
      {"iso_8859-15", EncodingKind::Iso8859_15, ""},
      {"ISO8859-15", EncodingKind::Iso8859_15, ""},
      {"Iso8859-15", EncodingKind::Iso8859_15, "mixed case"},
      {" ANSI_1252", EncodingKind::Windows1252, "a leading blank makes an unknown name"},
      {"ANSI_1251x", EncodingKind::Windows1252, "no prefix match"},
      {"ANSI_1251", EncodingKind::Windows1251, ""},
      {"KOI8-U", EncodingKind::Koi8U, ""},
      {"ISO8859-9", EncodingKind::Windows1254, ""},
      {"ISO8859-11", EncodingKind::Windows1252, "not in the list"},
      {"ansi_950", EncodingKind::Big5, ""},
      {"dos866", EncodingKind::Ibm866, ""},
  };
  for (const Case& c : cases) {
    const std::optional<TextEncoding> got = encoding_for_code_page_name(c.name);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name << " " << c.why;
    if (got) {
      EXPECT_EQ(got->kind(), *c.want) << c.name << " " << c.why;
    }
  }
}

}  // namespace
}  // namespace korvidan
