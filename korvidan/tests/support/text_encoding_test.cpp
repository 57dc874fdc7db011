#include "korvidan/support/text_encoding.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace text_encoding_test {

std::string decode(EncodingKind kind, std::vector<uint8_t> bytes) {
  return TextEncoding(kind).decode(bytes);
}

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(TextEncoding, SingleByteCodePages) {
  struct Case {
    EncodingKind kind;
    std::vector<uint8_t> bytes;
    std::string want;
    const char* why;
  };
  const Case cases[] = {
      {EncodingKind::Windows1252, {'A', 0x80, 0xE9}, "A\xE2\x82\xAC\xC3\xA9", "euro sign and e acute"},
      {EncodingKind::Windows1252, {0x81}, "\xC2\x81", "an undefined windows byte passes as a C1 control"},
      {EncodingKind::Windows1253, {0xAA}, kReplacement, "a byte the code page leaves unmapped"},
      {EncodingKind::Windows1251, {0xC0, 0xFF}, "\xD0\x90\xD1\x8F", "Cyrillic A and ya"},
      {EncodingKind::Windows874, {0xA1}, "\xE0\xB8\x81", "Thai ko kai"},
      {EncodingKind::Iso8859_2, {0xA1}, "\xC4\x84", "A ogonek"},
      {EncodingKind::Iso8859_15, {0xA4}, "\xE2\x82\xAC", "the euro sign of Latin-9"},
      {EncodingKind::Ibm866, {0x80}, "\xD0\x90", "DOS Cyrillic A"},
      {EncodingKind::Koi8R, {0xC1}, "\xD0\xB0", "KOI8 a"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.kind, c.bytes), c.want) << c.why;
}

TEST(TextEncoding, DoubleByteCodePages) {
  struct Case {
    EncodingKind kind;
    std::vector<uint8_t> bytes;
    std::string want;
    const char* why;
  };
  const Case cases[] = {
      {EncodingKind::Gbk,
       {0xD6, 0xD0, 'x'},
       "\xE4\xB8\xAD"
       "x",
       "zhong"},
      {EncodingKind::Gbk, {0x80}, "\xE2\x82\xAC", "0x80 is the euro sign"},
      {EncodingKind::Gbk, {0x81, 0x30, 0x81, 0x30}, "\xC2\x80", "the first four-byte sequence"},
      {EncodingKind::Gbk,
       {0x95, 0x32, 0x82, 0x36},
       "\xF0\xA0\x80\x80",
       "a four-byte sequence beyond the BMP"},
      {EncodingKind::Gbk, {0x81, 0x30, 'a'}, kReplacement + "0a", "a four-byte sequence cut short"},
      {EncodingKind::Gbk, {0xFF}, kReplacement, "not a lead byte"},
      {EncodingKind::Big5, {0xA4, 0xA4}, "\xE4\xB8\xAD", "zhong"},
      {EncodingKind::Big5, {0x88, 0x62}, "\xC3\x8A\xCC\x84", "a pair that stands for two characters"},
      {EncodingKind::Big5, {0x87, 0x45}, "\xF0\xA7\x89\xA7", "a character beyond the BMP"},
      {EncodingKind::EucKr, {0xB0, 0xA1}, "\xEA\xB0\x80", "ga"},
      {EncodingKind::ShiftJis, {0x82, 0xA0}, "\xE3\x81\x82", "hiragana a"},
      {EncodingKind::ShiftJis, {0xB1}, "\xEF\xBD\xB1", "half-width katakana a"},
      {EncodingKind::ShiftJis, {0x81, 0x20}, kReplacement + " ", "an ASCII trail byte is read again"},
      {EncodingKind::ShiftJis, {0x82}, kReplacement, "a lead byte at the end"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.kind, c.bytes), c.want) << c.why;
}

TEST(TextEncoding, NamesAndDefault) {
  EXPECT_EQ(TextEncoding().name(), "windows-1252");
  EXPECT_EQ(TextEncoding(EncodingKind::ShiftJis).name(), "Shift_JIS");
  EXPECT_EQ(TextEncoding(EncodingKind::Koi8U).name(), "KOI8-U");
}

TEST(TextEncoding, Utf8Lossy) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string want;
    const char* why;
  };
  const Case cases[] = {
      {{'a', 0xC3, 0xA9}, "a\xC3\xA9", "well formed"},
      {{0xE2, 0x82}, kReplacement, "a sequence cut by the end"},
      {{0xC0, 0x80}, kReplacement + kReplacement, "an overlong lead and a lone continuation"},
      {{0xED, 0xA0, 0x80}, kReplacement + kReplacement + kReplacement, "an encoded surrogate"},
      {{0xF4, 0x90, 0x80, 0x80}, kReplacement + kReplacement + kReplacement + kReplacement, "above U+10FFFF"},
      {{0xE2, 0x28, 0xA1}, kReplacement + "(" + kReplacement, "a broken sequence followed by ASCII"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.want) << c.why;
}

TEST(TextEncoding, Utf16) {
  EXPECT_EQ(utf16le_to_utf8(std::vector<uint8_t>{0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), "A\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16le_to_utf8(std::vector<uint8_t>{0x3D, 0xD8, 0x41, 0x00}), kReplacement + "A")
      << "a lone high surrogate";
  EXPECT_EQ(utf16le_to_utf8(std::vector<uint8_t>{0x00, 0xDE}), kReplacement) << "a lone low surrogate";
  EXPECT_EQ(utf16le_to_utf8(std::vector<uint8_t>{0x41, 0x00, 0x42}), "A") << "an odd last byte is ignored";
  EXPECT_EQ(utf16be_to_utf8(std::vector<uint8_t>{0x04, 0x16}), "\xD0\x96");
}

}  // namespace
}  // namespace korvidan
