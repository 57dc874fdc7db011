/*
 * Feeds short byte strings to DxfCodeReader::text and checks the pairs, error texts and locations
 * that come back. The table tests go through read_all, which builds a reader, sets an encoding if
 * one is given and copies pairs until the end or the first error; the tests of state between calls
 * drive a reader of their own. Call order matters there: location() describes the pair read last,
 * peek_code() leaves its pair in place, push_back() holds one pair and rewind() clears the
 * position.
 */
#include "korvidan/io/dxf/reader/text_reader.h"

#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "testing/dxf_builder.h"

namespace korvidan {
namespace text_reader_test {

using orvane::testing::to_bytes;
using namespace std::string_literals;

// Owns its text: the reader in read_all is gone when the pairs are returned, so a borrowed value
// would dangle.
struct ReadPair {
  int32_t code;
  std::string value;
};

// Every pair of the text until the end or the first error; the error text is returned too.
std::vector<ReadPair> read_all(const std::vector<uint8_t>& bytes, std::string* error = nullptr,
                               std::optional<TextEncoding> encoding = std::nullopt) {
  DxfCodeReader reader = DxfCodeReader::text(bytes);
  if (encoding) reader.set_encoding(*encoding);
  std::vector<ReadPair> pairs;
  for (;;) {
    // Three outcomes: an error, an empty optional at the end of the text, or a pair. Pairs read
    // before an error are still returned.
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) {
      if (error) *error = next.error().to_string();
      break;
    }
    // A normal end leaves *error untouched, so a caller that passes an empty string can tell the
    // end from a failure.
    if (!*next) break;
    pairs.push_back({(*next)->code, std::string((*next)->value)});
  }
  return pairs;
}

TEST(DxfTextReaderTest, LinesAndTerminators) {
  struct Case {
    std::string input;
    std::vector<std::pair<int32_t, std::string>> want;
    const char* why;
  };
  // The caret rows fix the order of replacement. In "^ M" the caret-space pair becomes a caret
  // after the other escapes are done, so the resulting "^M" is not turned into a CR. In "^^ " the
  // first caret stays and the last two characters become one caret.
  const Case cases[] = {
      {"", {}, "an empty file has no pair and no error"},
      {"  0\r\nSECTION\r\n", {{0, "SECTION"}}, "blanks before the code and CR LF line ends"},
      {"0\nEOF", {{0, "EOF"}}, "no final line feed"},
      {"0\nEOF\r", {{0, "EOF"}}, "a final lone CR is a terminator"},
      {"+10\n1.5\n", {{10, "1.5"}}, "a plus sign on the code"},
      {"-00000000005\nx\n", {{-5, "x"}}, "one sign before a long run of leading zeros"},
      {"1\n\n2\nx\n", {{1, ""}, {2, "x"}}, "an empty value line is an empty value"},
      {"1\na\rb\n", {{1, "a\rb"}}, "a CR inside a line is kept"},
      {"1\nA^JB\n", {{1, "A\nB"}}, "caret J is a line feed"},
      {"1\n^M^I\n", {{1, "\r\t"}}, "caret M and caret I"},
      {"1\n^^ \n", {{1, "^^"}}, "caret caret space gives two carets"},
      {"1\n^ M\n", {{1, "^M"}}, "caret space is replaced last"},
      {"1\n^X^\n", {{1, "^X^"}}, "other caret sequences stay"},
      {"1\nabcdefghijklmnopq^Jr\n", {{1, "abcdefghijklmnopq\nr"}}, "escapes in long texts"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::vector<ReadPair> got = read_all(to_bytes(c.input), &error);
    EXPECT_EQ(error, "") << c.why;
    // Must stop the test on a mismatch, because the loop below indexes both vectors by the size of
    // got.
    ASSERT_EQ(got.size(), c.want.size()) << c.why;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].code, c.want[i].first) << c.why;
      EXPECT_EQ(got[i].value, c.want[i].second) << c.why;
    }
  }
}

TEST(DxfTextReaderTest, MalformedCodesNameTheirLine) {
  struct Case {
    std::string input;
    std::string error;
  };
  const Case cases[] = {
      {"0\rSECTION\r\n", "Parse error: Invalid DXF code at line 1: '0\rSECTION'"},
      {"1e1\nx\n", "Parse error: Invalid DXF code at line 1: '1e1'"},
      {"\nx\n", "Parse error: Invalid DXF code at line 1: ''"},
      {"0\nA\n99999999999\nx\n", "Parse error: Invalid DXF code at line 3: '99999999999'"},
      {"+-00000000005\nx\n", "Parse error: Invalid DXF code at line 1: '+-00000000005'"},  // two signs, long
      {"--00000000005\nx\n", "Parse error: Invalid DXF code at line 1: '--00000000005'"},
      {"+-5\nx\n", "Parse error: Invalid DXF code at line 1: '+-5'"},  // two signs, short
      {"0\nA\n\xff\nx\n", "Parse error: Invalid UTF-8 in code at line 3"},
      {"1\na\n2\nb\n3\nc\n0\n", "Parse error: Unexpected EOF after code 0 at line 7"},
  };
  for (const Case& c : cases) {
    std::string error;
    read_all(to_bytes(c.input), &error);
    EXPECT_EQ(error, c.error);
  }
}

TEST(DxfTextReaderTest, ReaderGoesOnAfterABadCode) {
  DxfCodeReader reader = DxfCodeReader::text(to_bytes("x\n1\nA\n"));
  EXPECT_FALSE(reader.next_pair().has_value());
  // The value line after the bad code line is read as the next code line.
  Result<std::optional<CodePair>> next = reader.next_pair();
  // The failed call consumed only "x". Had it skipped a value line too, "A" would now be taken as
  // a code and this read would fail.
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ((*next)->code, 1);
  EXPECT_EQ((*next)->value, "A");
}

TEST(DxfTextReaderTest, ValueDecoding) {
  // A default TextEncoding reads byte 80 as the euro sign in the table below, while nullopt means
  // set_encoding is not called at all.
  const TextEncoding windows_1252{};
  struct Case {
    std::string value;
    std::optional<TextEncoding> encoding;
    std::string want;
    const char* why;
  };
  // Literals are split after an escape such as \xE9 because a following B would be read as another
  // hex digit. The s suffix keeps the zero bytes of the UTF-16 rows, which a plain C string would
  // cut off.
  const Case cases[] = {
      {"A\xE9"
       "B",
       std::nullopt,
       "A\xC3\xA9"
       "B",
       "without a code page bytes are ISO 8859-1"},
      {"A\x80"
       "B",
       windows_1252,
       "A\xE2\x82\xAC"
       "B",
       "with a code page its reading"},
      {"A\xC3\xA9", windows_1252, "A\xC3\xA9", "valid UTF-8 is kept whatever the encoding"},
      {"\xEF\xBB\xBF"
       "AB",
       std::nullopt,
       "\xEF\xBB\xBF"
       "AB",
       "a UTF-8 mark on valid UTF-8 stays"},
      {"\xEF\xBB\xBF"
       "A\xE9",
       windows_1252, "A\xEF\xBF\xBD", "a mark selects UTF-8 for the rest"},
      {"\xFF\xFE"
       "A\0\xE9\0"s,
       windows_1252, "A\xC3\xA9", "little-endian UTF-16 after its mark"},
      {"\xFE\xFF\0A\xD8\0"s, windows_1252, "A\xEF\xBF\xBD", "big-endian UTF-16 with a lone surrogate"},
      {"\xE9^J", std::nullopt, "\xC3\xA9\n", "escapes apply after decoding"},
  };
  for (const Case& c : cases) {
    // Lines are split on the byte 0A before decoding, so a UTF-16 value in the table must not
    // contain that byte.
    const std::vector<ReadPair> got = read_all(to_bytes("1\n" + c.value + "\n"), nullptr, c.encoding);
    ASSERT_EQ(got.size(), 1u) << c.why;
    EXPECT_EQ(got[0].value, c.want) << c.why;
  }
}

TEST(DxfTextReaderTest, LocationFollowsRecords) {
  DxfCodeReader reader =
      DxfCodeReader::text(to_bytes("0\nDIMSTYLE\n105\n1F\n5\n20\n0\nLINE\n5\n2A\n5\nzz\n"));
  // An ASSERT in a lambda returns from the lambda only; after a failed step the test goes on with
  // the checks below.
  auto step = [&] { ASSERT_TRUE(reader.next_pair().has_value()); };
  step();
  EXPECT_EQ(reader.location().record_type, "DIMSTYLE");
  EXPECT_EQ(reader.location().line, 1u);
  EXPECT_EQ(reader.location().byte_offset, 0u);
  step();
  // A DIMSTYLE has its handle in group 105, so the 5 that follows must not replace 1F with 20.
  EXPECT_EQ(reader.location().handle, 0x1Fu);
  step();
  EXPECT_EQ(reader.location().handle, 0x1Fu) << "group 5 of a DIMSTYLE is a block name";
  step();
  EXPECT_EQ(reader.location().record_type, "LINE");
  // A new group 0 clears the handle of the record before it; LINE has none until its own group 5
  // is read.
  EXPECT_FALSE(reader.location().handle.has_value());
  EXPECT_EQ(reader.location().line, 7u);
  // The offset is that of the code line: 11 bytes for the first pair, 7 for 105 and 1F, 5 for 5
  // and 20, together 23.
  EXPECT_EQ(reader.location().byte_offset, 23u);
  step();
  EXPECT_EQ(reader.location().handle, 0x2Au);
  step();
  EXPECT_EQ(reader.location().handle, 0x2Au) << "a later 5 is data of the record, not its handle";
}

TEST(DxfTextReaderTest, PeekAndPushBack) {
  DxfCodeReader reader = DxfCodeReader::text(to_bytes("1\nA\n2\nB\n"));
  EXPECT_EQ(*reader.peek_code(), 1);
  EXPECT_EQ(*reader.peek_code(), 1);
  Result<std::optional<CodePair>> first = reader.next_pair();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->value, "A");
  Result<std::optional<CodePair>> second = reader.next_pair();
  ASSERT_TRUE(second && *second);
  reader.push_back(**first);
  reader.push_back(**second);  // one slot: the first is gone
  EXPECT_EQ((*reader.next_pair())->value, "B");
  // The pushed back pair is delivered once, then reading resumes where it had stopped, here at the
  // end.
  EXPECT_FALSE(*reader.next_pair());
  EXPECT_FALSE(*reader.peek_code());
}

TEST(DxfTextReaderTest, RewindForgetsPositionButKeepsEncoding) {
  DxfCodeReader reader = DxfCodeReader::text(to_bytes("0\nA\n1\n\xE9\n"));
  reader.set_encoding(TextEncoding{});
  ASSERT_TRUE(reader.next_pair());
  // Leaves a peeked pair pending, which rewind has to drop: the next read must give "A" from the
  // start, not the second pair.
  ASSERT_TRUE(reader.peek_code());
  ASSERT_TRUE(reader.rewind());
  EXPECT_FALSE(reader.location().line.has_value());
  EXPECT_EQ((*reader.next_pair())->value, "A");
  EXPECT_EQ(reader.location().line, 1u);
  EXPECT_EQ((*reader.next_pair())->value, "\xC3\xA9");
}

TEST(DxfTextReaderTest, PairTextsSurviveLaterReads) {
  // Decoded and escaped texts live in the reader's store, so earlier pairs stay readable.
  DxfCodeReader reader = DxfCodeReader::text(to_bytes("1\nA^JB\n1\n\xE9\n1\nC^ID\n"));
  // Holds the pairs themselves rather than copies of their texts, and compares them only after the
  // reader has reached the end.
  std::vector<CodePair> pairs;
  while (true) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    ASSERT_TRUE(next);
    if (!*next) break;
    pairs.push_back(**next);
  }
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].value, "A\nB");
  EXPECT_EQ(pairs[1].value, "\xC3\xA9");
  EXPECT_EQ(pairs[2].value, "C\tD");
}

TEST(DxfTextReaderTest, NumbersIgnoreTheProcessLocale) {
  // Hosts may run with a locale whose decimal separator is a comma; parsing must not follow it.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string that previous points to.
  const std::string saved = previous ? previous : "C";
  const char* comma_locale = nullptr;
  // Locale names differ between platforms. A name that is not installed makes setlocale return
  // null and leaves the locale as it was, so skipping below needs no restore.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_ALL, name)) {
      comma_locale = name;
      break;
    }
  }
  if (!comma_locale) GTEST_SKIP() << "no locale with a decimal comma is installed";
  DxfCodeReader reader = DxfCodeReader::text(to_bytes("40\n1.5\n40\n1,5\n"));
  const CodePair dot = **reader.next_pair();
  const CodePair comma = **reader.next_pair();
  // The locale belongs to the whole process; without this, tests that run later would inherit the
  // decimal comma.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(dot.real_value(), 1.5);
  // "1,5" is refused as a whole: neither 1.5 nor the leading 1 is returned.
  EXPECT_FALSE(comma.real_value().has_value());
}

}  // namespace
}  // namespace korvidan
