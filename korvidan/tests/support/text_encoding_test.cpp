/*
 * Checks TextEncoding in both directions, code page bytes to UTF-8 and UTF-8 back to bytes,
 * together with the free UTF-8 and UTF-16 converters. Tables pin known results, and a sweep over
 * the listed encodings feeds decoded text back into encode, so that the two directions are held
 * against each other. The marks for failure differ by direction: decoding a code page writes
 * U+FFFD, while encoding into one writes a question mark. The tests share only constants and small
 * helpers, so they do not depend on their order.
 */
#include "korvidan/support/text_encoding.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace text_encoding_test {

// Builds its own TextEncoding on each call, so no object is carried from one table row to the
// next.
std::string decode(EncodingKind kind, std::vector<uint8_t> bytes) {
  return TextEncoding(kind).decode(bytes);
}

// U+FFFD as its three UTF-8 bytes. It is a std::string and not a char pointer because the tables
// join it to literals with +.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(TextEncoding, SingleByteCodePages) {
  struct Case {
    EncodingKind kind;
    std::vector<uint8_t> bytes;
    std::string want;
    const char* why;
  };
  // Expected texts are UTF-8 bytes: 0xE9 in windows-1252 is U+00E9, hence C3 A9. The 0x81 and 0xAA
  // rows keep two kinds of gap apart: one byte passes through as U+0081, the other becomes U+FFFD.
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
      {EncodingKind::MacRoman, {0x8E, 0xA5}, "\xC3\xA9\xE2\x80\xA2", "Mac Roman e acute and bullet"},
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
  // After a broken sequence only the lead byte is given up, and what follows is read afresh. In
  // GBK 81 30 'a' the 0x81 becomes U+FFFD and 0x30 comes back as the digit 0. The four-byte row 95
  // 32 82 36 counts from 90 30 81 30, which is U+10000: 5 * 12600 + 2 * 1260 + 1 * 10 + 6 = 65536,
  // giving U+20000.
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
      {EncodingKind::Johab, {0x88, 0x61}, "\xEA\xB0\x80", "ga, by its letters"},
      {EncodingKind::Johab, {0xD9, 0x31}, "\xE3\x80\x80", "the first symbol pair: KS X 1001's first"},
      {EncodingKind::Johab, {0x83, 0x61}, kReplacement + "a", "below the lead bytes"},
      {EncodingKind::Utf8,
       {0xC3, 0xA9, 0xE9, 'x'},
       "\xC3\xA9" + kReplacement + "x",
       "UTF-8 and a stray byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.kind, c.bytes), c.want) << c.why;
}

TEST(TextEncoding, NamesAndDefault) {
  // An encoding made without a kind is windows-1252. Names are compared exactly, so the mixed case
  // of Shift_JIS counts.
  EXPECT_EQ(TextEncoding().name(), "windows-1252");
  EXPECT_EQ(TextEncoding(EncodingKind::ShiftJis).name(), "Shift_JIS");
  EXPECT_EQ(TextEncoding(EncodingKind::Koi8U).name(), "KOI8-U");
  EXPECT_EQ(TextEncoding(EncodingKind::Ibm437).name(), "IBM437");
  EXPECT_EQ(TextEncoding(EncodingKind::Utf8).name(), "UTF-8");
}

TEST(TextEncoding, Utf8Lossy) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string want;
    const char* why;
  };
  // The number of U+FFFD marks is part of the contract. E2 82 is a valid beginning, so the cut
  // sequence gives one mark in all. A0 may not follow ED, nor 90 follow F4, so there the sequence
  // fails at its lead and each byte gets its own mark.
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
  // The units are 0xD83D and 0xDE00, low byte first: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  EXPECT_EQ(utf16le_to_utf8(std::vector<uint8_t>{0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), "A\xF0\x9F\x98\x80");
  // Only the surrogate is replaced; the unit after it was looked at as a possible partner and must
  // still come out as A.
  EXPECT_EQ(utf16le_to_utf8(std::vector<uint8_t>{0x3D, 0xD8, 0x41, 0x00}), kReplacement + "A")
      << "a lone high surrogate";
  EXPECT_EQ(utf16le_to_utf8(std::vector<uint8_t>{0x00, 0xDE}), kReplacement) << "a lone low surrogate";
  EXPECT_EQ(utf16le_to_utf8(std::vector<uint8_t>{0x41, 0x00, 0x42}), "A") << "an odd last byte is ignored";
  // The same pair of bytes read low byte first would be U+1604, so this row fails if the byte
  // order is mixed up.
  EXPECT_EQ(utf16be_to_utf8(std::vector<uint8_t>{0x04, 0x16}), "\xD0\x96");
}

// The round trip below covers just the kinds listed here, so a new EncodingKind has to be added by
// hand. A new multi-byte kind also needs a place in the condition that guards the pair sweep.
constexpr EncodingKind kAllEncodings[] = {
    EncodingKind::Windows874,  EncodingKind::Windows1250, EncodingKind::Windows1251,
    EncodingKind::Windows1252, EncodingKind::Windows1253, EncodingKind::Windows1254,
    EncodingKind::Windows1255, EncodingKind::Windows1256, EncodingKind::Windows1257,
    EncodingKind::Windows1258, EncodingKind::Iso8859_2,   EncodingKind::Iso8859_3,
    EncodingKind::Iso8859_4,   EncodingKind::Iso8859_5,   EncodingKind::Iso8859_6,
    EncodingKind::Iso8859_7,   EncodingKind::Iso8859_8,   EncodingKind::Iso8859_10,
    EncodingKind::Iso8859_13,  EncodingKind::Iso8859_14,  EncodingKind::Iso8859_15,
    EncodingKind::Gbk,         EncodingKind::Big5,        EncodingKind::EucKr,
    EncodingKind::ShiftJis,    EncodingKind::Ibm866,      EncodingKind::Koi8R,
    EncodingKind::Koi8U,       EncodingKind::Ibm437,      EncodingKind::Ibm850,
    EncodingKind::Ibm852,      EncodingKind::Ibm855,      EncodingKind::Ibm857,
    EncodingKind::Ibm860,      EncodingKind::Ibm861,      EncodingKind::Ibm863,
    EncodingKind::Ibm864,      EncodingKind::Ibm865,      EncodingKind::Ibm869,
    EncodingKind::MacRoman,    EncodingKind::Johab,       EncodingKind::Utf8,
};

// A genuine U+FFFD in the text would count as a failure too. The sweep feeds at most two bytes at
// a time and UTF-8 needs three for that character, so no valid UTF-8 input is lost to this.
bool decodes_cleanly(const std::string& text) {
  return text.find(kReplacement) == std::string::npos;
}

// Every byte, and for the double-byte encodings every lead and trail pair, that decodes without
// U+FFFD encodes back: single bytes to themselves, pairs to a sequence of the same text (two pairs
// of a table can stand for one character; the encoder writes the first).
TEST(TextEncoding, EncodeRoundTripsEveryCleanSequence) {
  for (const EncodingKind kind : kAllEncodings) {
    const TextEncoding encoding(kind);
    // The counter is an int because a uint8_t would wrap before reaching 256 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
      const std::vector<uint8_t> bytes{static_cast<uint8_t>(b)};
      const std::string text = encoding.decode(bytes);
      // A lead byte standing alone, such as 0x82 in Shift_JIS, decodes to U+FFFD and drops out
      // here; its pairs are tried further down.
      if (!decodes_cleanly(text)) continue;
      EXPECT_EQ(encoding.encode(text), bytes) << encoding.name() << " byte " << b;
    }
    if (kind != EncodingKind::Gbk && kind != EncodingKind::Big5 && kind != EncodingKind::EucKr &&
        kind != EncodingKind::ShiftJis && kind != EncodingKind::Johab && kind != EncodingKind::Utf8) {
      continue;
    }
    int first_sequences = 0;
    // Trail bytes start at 0x40, which leaves out the digits 0x30 to 0x39 that come second in
    // GBK's four-byte sequences, and Johab pairs such as D9 31. Those are covered by the tables.
    for (int lead = 0x81; lead < 0x100; ++lead) {
      for (int trail = 0x40; trail < 0x100; ++trail) {
        const std::vector<uint8_t> bytes{static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
        const std::string text = encoding.decode(bytes);
        // The size counts UTF-8 bytes. Two is the least that a character beyond ASCII takes, so
        // two-byte UTF-8 sequences such as C2 80 stay in the sweep.
        if (!decodes_cleanly(text) || text.size() < 2) continue;
        const std::vector<uint8_t> encoded = encoding.encode(text);
        // Text is compared and not bytes, because a second pair for the same character encodes to
        // the first one. ASSERT ends the whole test at the first mismatch, where EXPECT could
        // report up to 127 * 192 pairs for one encoding.
        ASSERT_EQ(encoding.decode(encoded), text) << encoding.name() << " " << lead << " " << trail;
        if (encoded == bytes) ++first_sequences;
      }
    }
    // Guards against an empty pass: if every pair were skipped above, or none came back as itself,
    // the loop alone would not notice.
    EXPECT_GT(first_sequences, 0) << encoding.name();
  }
}

TEST(TextEncoding, EncodeKnownTextsAndUnwritableCharacters) {
  struct Case {
    EncodingKind kind;
    std::string text;
    std::vector<uint8_t> want;
    const char* why;
  };
  // One question mark stands for a whole character or a whole cut sequence: the three bytes of
  // U+65E5 give a single mark, and so do F0 9F 98 before b. Those last literals are split because
  // b is a hexadecimal digit and would otherwise be read into the escape before it. The Johab pair
  // D0 65 packs three five-bit letter codes below its top bit: 20, 3 and 5.
  const Case cases[] = {
      {EncodingKind::Windows1252, "A\xE2\x82\xAC\xC3\xA9", {'A', 0x80, 0xE9}, "euro sign and e acute"},
      {EncodingKind::Windows1252, "\xD0\x90x", {'?', 'x'}, "Cyrillic A is not in windows-1252"},
      {EncodingKind::Windows1251, "\xD0\x90\xE6\x97\xA5", {0xC0, '?'}, "a CJK character in a Cyrillic page"},
      {EncodingKind::ShiftJis, "\xE6\x97\xA5\xE6\x9C\xAC", {0x93, 0xFA, 0x96, 0x7B}, "two kanji"},
      {EncodingKind::ShiftJis, "\xEF\xBD\xB1", {0xB1}, "half-width katakana is one byte"},
      {EncodingKind::Gbk, "\xE4\xB8\xAD", {0xD6, 0xD0}, "a GBK pair"},
      {EncodingKind::Gbk, "\xE2\x82\xAC", {0x80}, "the euro sign of code page 936"},
      {EncodingKind::Gbk, "\xC2\x80", {0x81, 0x30, 0x81, 0x30}, "a character only four bytes hold"},
      {EncodingKind::Gbk, "\xF0\x9F\x98\x80", {0x94, 0x39, 0xFC, 0x36}, "a character beyond the BMP"},
      {EncodingKind::EucKr, "\xED\x95\x9C", {0xC7, 0xD1}, "a Hangul syllable"},
      {EncodingKind::Big5, "\xE4\xB8\xAD", {0xA4, 0xA4}, "a Big5 pair"},
      {EncodingKind::Big5, "\xC3\x8A\xCC\x84", {0x88, 0x62}, "one pair that decodes to two characters"},
      {EncodingKind::ShiftJis, "\xF0\x9F\x98\x80", {'?'}, "nothing holds an emoji"},
      {EncodingKind::Johab, "\xED\x95\x9C", {0xD0, 0x65}, "a Hangul syllable by its letters"},
      {EncodingKind::MacRoman, "\xC3\xA9", {0x8E}, "e acute"},
      {EncodingKind::Utf8,
       "\xF0\x9F\x98\x80\xEF\xBF\xBD",
       {0xF0, 0x9F, 0x98, 0x80, 0xEF, 0xBF, 0xBD},
       "UTF-8 holds every character, U+FFFD too"},
      {EncodingKind::Utf8,
       std::string("a\xF0\x9F\x98"
                   "b",
                   5),
       {'a', '?', 'b'},
       "a sequence cut short"},
      {EncodingKind::Windows1252,
       std::string("a\xFF"
                   "b",
                   3),
       {'a', '?', 'b'},
       "ill-formed UTF-8"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextEncoding(c.kind).encode(c.text), c.want) << c.why;
}

TEST(TextEncoding, Utf8ToUtf16le) {
  // Each unit is written low byte first and the output starts directly with A, with no byte order
  // mark in front.
  EXPECT_EQ(utf8_to_utf16le("A\xC3\xA9\xF0\x9F\x98\x80"),
            (std::vector<uint8_t>{'A', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}));
  // Ill-formed input becomes U+FFFD here, stored as FD FF, and not the question mark that encode
  // writes.
  EXPECT_EQ(utf8_to_utf16le(std::string("\xFF", 1)), (std::vector<uint8_t>{0xFD, 0xFF}));
}

}  // namespace text_encoding_test
}  // namespace korvidan
