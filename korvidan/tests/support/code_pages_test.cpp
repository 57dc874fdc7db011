#include "korvidan/support/code_pages.h"

#include <cstdint>
#include <string_view>
#include <vector>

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
      {11, EncodingKind::Ibm437, "DOS437"},
      {12, EncodingKind::Ibm850, "DOS850"},
      {14, EncodingKind::Ibm855, "DOS855"},
      {15, EncodingKind::Ibm857, "DOS857"},
      {16, EncodingKind::Ibm860, "DOS860"},
      {17, EncodingKind::Ibm861, "DOS861"},
      {18, EncodingKind::Ibm863, "DOS863"},
      {19, EncodingKind::Ibm864, "DOS864"},
      {20, EncodingKind::Ibm865, "DOS865"},
      {21, EncodingKind::Ibm869, "DOS869"},
      {27, EncodingKind::Ibm866, "DOS866"},
      {23, EncodingKind::Windows1252, "MAC-ROMAN"},
      {22, EncodingKind::ShiftJis, "ANSI_932"},
      {24, EncodingKind::Big5, "BIG5"},
      {26, EncodingKind::EucKr, "JOHAB"},
      {10, EncodingKind::Windows1254, "ISO8859-9"},
      {3, EncodingKind::Iso8859_2, "ISO8859-2"},
      {13, EncodingKind::Ibm852, "DOS852"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoding_for_code_page_number(c.number).kind(), c.want) << c.number;
    EXPECT_EQ(dwg_code_page_name(c.number), c.name) << c.number;
  }
}

// Texts of drawings saved under a DOS code page read as they were written. The bytes are those of
// the pages' published charts.
TEST(CodePages, DosPagesDecodeTheirOwnBytes) {
  struct Case {
    uint16_t number;
    std::vector<uint8_t> bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {11,
       {'C', 'a', 'f', 0x82, ' ', 0x81, 'b', 'e', 'r', ' ', 'G', 'r', 0x94, 0xE1, 'e'},
       "Café über Größe"},
      {12, {0x9D, 'r', 'e'}, "Øre"},
      {13, {0x9D, 0xA2, 'd', 0xAB}, "Łódź"},
      {14, {0xEA, 0xE9}, "Жж"},
      {15, {0x98, 0x9F}, "İş"},
      {16, {0x87, 0x84, 'o'}, "ção"},
      {17, {0x8D, 0xA2}, "Þó"},
      {18, {0x80}, "Ç"},
      {19, {'5', '%'}, "5%"},  // the lower half stays ASCII, so "%%" codes of texts survive
      {20, {0x9D, 0x9B}, "Øø"},
      {21, {0xD5, 0xFA}, "Ωω"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoding_for_code_page_number(c.number).decode(c.bytes), c.text)
        << dwg_code_page_name(c.number);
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
      {"DOS850", EncodingKind::Ibm850, "a DOS page has a table of its own"},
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
