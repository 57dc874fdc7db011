/*
 * Checks how binary DXF bytes turn into code pairs, and where reading them stops or fails. Most
 * tests put hand-written group bytes behind a generated sentinel, open them as a DxfCodeReader and
 * call next_pair until it gives an empty optional, which is the normal end, or an error. Values
 * are compared both as text and by their parsed kind, since the binary form has to look to its
 * users just like the text form. One test therefore steps a text reader and a binary reader
 * through the same groups side by side.
 */
#include "korvidan/io/dxf/reader/binary_reader.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "testing/dxf_builder.h"

namespace korvidan {
namespace binary_reader_test {

using orvane::testing::DxfBuilder;

// A builder without groups yields the 22-byte sentinel alone, so the tail starts exactly at the
// first group code.
std::vector<uint8_t> sentinel_then(std::vector<uint8_t> tail) {
  std::vector<uint8_t> bytes = DxfBuilder().binary();
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

std::vector<uint8_t> with_text(std::vector<uint8_t> bytes, std::string_view text, bool nul = true) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  if (nul) bytes.push_back(0);
  return bytes;
}

TEST(DxfBinaryReaderTest, TwoByteAndOneByteCodes) {
  {
    // The width of the codes is not passed to open, so the bytes have to tell it. Here the code 0
    // is followed by a second zero byte; in the block below it is followed directly by the S of
    // the text.
    const std::vector<uint8_t> bytes = with_text(sentinel_then({0x00, 0x00}), "SECTION");
    Result<DxfCodeReader> reader = DxfCodeReader::open(bytes);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->is_binary());
    // The first star unwraps the Result and the second the optional, so this needs both a
    // successful read and a pair that is present.
    const CodePair pair = **reader->next_pair();
    EXPECT_EQ(pair.code, 0);
    EXPECT_EQ(pair.value, "SECTION");
  }
  {
    std::vector<uint8_t> bytes = with_text(sentinel_then({0x00}), "SECTION");
    // The code after the escape is two bytes, low byte first: 0xE8 + 0x03 * 256 = 232 + 768 =
    // 1000.
    bytes.insert(bytes.end(), {0xFF, 0xE8, 0x03});  // escape, then code 1000
    bytes = with_text(bytes, "x");
    bytes.push_back(0x0A);  // code 10
    // 1.0 has the bits 0x3FF0000000000000, stored here with the lowest byte first.
    const std::vector<uint8_t> one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    bytes.insert(bytes.end(), one.begin(), one.end());
    Result<DxfBinaryReader> raw = DxfBinaryReader::open(bytes);
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->one_byte_codes());
    Result<DxfCodeReader> reader = DxfCodeReader::open(bytes);
    ASSERT_TRUE(reader);
    EXPECT_EQ((*reader->next_pair())->value, "SECTION");
    const CodePair xdata = **reader->next_pair();
    EXPECT_EQ(xdata.code, 1000);
    EXPECT_EQ(xdata.value, "x");
    const CodePair x = **reader->next_pair();
    EXPECT_EQ(x.code, 10);
    EXPECT_EQ(x.value, "1.0");
    EXPECT_EQ(x.real_value(), 1.0);
    // A successful Result holding an empty optional is the end of the data, not a failure.
    EXPECT_FALSE(*reader->next_pair());
  }
}

TEST(DxfBinaryReaderTest, ValuesAsTextAndTyped) {
  struct Case {
    int32_t code;
    // The bytes as they stand in the file, including the length byte of a chunk or the closing
    // zero of a string.
    std::vector<uint8_t> value;
    std::string text;
    ParsedKind kind;
    const char* why;
  };
  // Shifting out the lowest byte first gives the file's byte order on any host, whatever its own
  // order is.
  auto dbl = [](double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    std::vector<uint8_t> out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return out;
  };
  // The real values sit on both sides of the switch in notation: 1e-5 is still written plainly,
  // 1e-6 is not. In the first 310 row the byte 3 is the length, followed by the three data bytes.
  // The expected text with U+FFFD is split into two literals because the B would otherwise be read
  // as part of the hexadecimal escape.
  const Case cases[] = {
      {70, {0xFF, 0xFF}, "-1", ParsedKind::Integer, "int16 -1"},
      {280, {0x05, 0x00}, "5", ParsedKind::Integer, "byte codes take two bytes"},
      {90, {0x00, 0x00, 0x00, 0x80}, "-2147483648", ParsedKind::Integer, "int32"},
      {160, {1, 0, 0, 0, 0, 0, 0, 0}, "1", ParsedKind::Integer, "int64"},
      {290, {0x02}, "1", ParsedKind::Boolean, "any non-zero byte is true"},
      {290, {0x00}, "0", ParsedKind::Boolean, "zero is false"},
      {40, dbl(1.0), "1.0", ParsedKind::Real, "whole numbers end in .0"},
      {40, dbl(1e16), "1e16", ParsedKind::Real, "large numbers in exponent form"},
      {40, dbl(0.0001), "0.0001", ParsedKind::Real, "small numbers plainly"},
      {40, dbl(1e-5), "0.00001", ParsedKind::Real, "down to five places"},
      {40, dbl(1e-6), "1e-6", ParsedKind::Real, "then exponent form"},
      {40, dbl(100.0), "100.0", ParsedKind::Real, "zeros up to the point"},
      {40, dbl(12.34), "12.34", ParsedKind::Real, "digits around the point"},
      {40, dbl(-0.0), "-0.0", ParsedKind::Real, "negative zero"},
      {40, dbl(1.2345678901234568e20), "1.2345678901234568e20", ParsedKind::Real, "long exponent form"},
      {40, dbl(1.5e-7), "1.5e-7", ParsedKind::Real, "negative exponent"},
      {40, dbl(std::numeric_limits<double>::infinity()), "inf", ParsedKind::Real, "infinity"},
      {310, {0x03, 0x0A, 0xFF, 0x00}, "0AFF00", ParsedKind::Text, "chunks become upper-case hexadecimal"},
      {310, {0x00}, "", ParsedKind::Text, "an empty chunk"},
      {1,
       {'A', 0xFF, 'B', 0},
       "A\xEF\xBF\xBD"
       "B",
       ParsedKind::Text,
       "malformed UTF-8 becomes U+FFFD"},
      {5, {'1', 'A', 0}, "1A", ParsedKind::Text, "handles are text"},
      {85, {'z', 0}, "z", ParsedKind::Text, "codes of no kind are strings"},
  };
  for (const Case& c : cases) {
    // The code is written in two bytes, low byte first, so 310 (0x0136) becomes 0x36 0x01. The row
    // for 290 starts with 0x22 0x01 and must still be read as 290, so a non-zero second byte alone
    // does not mean one-byte codes.
    std::vector<uint8_t> bytes =
        sentinel_then({static_cast<uint8_t>(c.code & 0xFF), static_cast<uint8_t>(c.code >> 8)});
    bytes.insert(bytes.end(), c.value.begin(), c.value.end());
    Result<DxfCodeReader> reader = DxfCodeReader::binary(bytes);
    ASSERT_TRUE(reader) << c.why;
    Result<std::optional<CodePair>> pair = reader->next_pair();
    ASSERT_TRUE(pair && *pair) << c.why;
    EXPECT_EQ((*pair)->code, c.code) << c.why;
    EXPECT_EQ((*pair)->value, c.text) << c.why;
    EXPECT_EQ((*pair)->parsed_kind, c.kind) << c.why;
    // The value must use up the row; another pair here would mean that its length was misjudged.
    EXPECT_FALSE(*reader->next_pair()) << c.why;
  }
}

TEST(DxfBinaryReaderTest, EndsOfTheFile) {
  struct Case {
    std::vector<uint8_t> tail;
    // The pairs read completely before the end or the error.
    int pairs;
    bool io_error;
    const char* why;
  };
  // A cut inside a value of known length is an error: the double has two of its eight bytes, the
  // int16 one of two, and the chunk announces five bytes but holds one. A single byte left where a
  // two-byte code should start is a normal end, and a string without its closing zero still counts
  // as a pair.
  const Case cases[] = {
      {{0x28, 0x00, 0x00, 0x00}, 0, true, "the end inside a double"},
      {{0x46, 0x00, 0x01}, 0, true, "the end inside an int16"},
      {{0x36, 0x01, 0x05, 0x01}, 0, true, "the end inside a chunk"},
      {{0x01, 0x00, 'A', 0, 0x01}, 1, false, "after the first byte of a two-byte code"},
      {{0x01, 0x00, 'A', 0}, 1, false, "right after a complete group"},
      {{0x01, 0x00, 'A', 'B'}, 1, false, "inside a string the string ends"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = sentinel_then(c.tail);
    Result<DxfCodeReader> reader = DxfCodeReader::binary(bytes);
    ASSERT_TRUE(reader) << c.why;
    int pairs = 0;
    bool io_error = false;
    for (;;) {
      Result<std::optional<CodePair>> next = reader->next_pair();
      if (!next) {
        // Only an Io error sets the flag, so a failure of another kind does not satisfy the rows
        // that expect one.
        io_error = next.error().kind == ErrorKind::Io;
        break;
      }
      if (!*next) break;
      ++pairs;
    }
    EXPECT_EQ(pairs, c.pairs) << c.why;
    EXPECT_EQ(io_error, c.io_error) << c.why;
  }
}

TEST(DxfBinaryReaderTest, EscapeByteAtTheEndIsAnError) {
  // The single zero before the text puts the reader into one-byte codes, where 0xFF is the escape.
  // The two bytes of the real code are then missing, which is an error, unlike the lone first byte
  // of a two-byte code above.
  std::vector<uint8_t> bytes = with_text(sentinel_then({0x00}), "SECTION");
  bytes.push_back(0xFF);
  Result<DxfCodeReader> reader = DxfCodeReader::binary(bytes);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->next_pair());
  Result<std::optional<CodePair>> next = reader->next_pair();
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().kind, ErrorKind::Io);
}

TEST(DxfBinaryReaderTest, Sentinel) {
  std::vector<uint8_t> bad = DxfBuilder().binary();
  // Byte 20 lies behind the 18 bytes of the signature but inside the sentinel, so the data still
  // counts as binary and is rejected rather than read as text.
  bad[20] = 'x';
  bad.insert(bad.end(), {0, 0});
  Result<DxfCodeReader> reader = DxfCodeReader::open(bad);
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().to_string(), "Parse error: Invalid binary DXF sentinel");

  const std::vector<uint8_t> whole = DxfBuilder().binary();
  // Twenty bytes hold the whole signature but lack the last two of the sentinel.
  const std::vector<uint8_t> short_file(whole.begin(), whole.begin() + 20);
  ASSERT_FALSE(DxfCodeReader::open(short_file));
  EXPECT_EQ(DxfCodeReader::open(short_file).error().to_string(), "Parse error: Invalid binary DXF sentinel");

  // With a complete sentinel and nothing after it, open itself already fails, and with Io instead
  // of a parse error.
  const std::vector<uint8_t> no_groups = DxfBuilder().binary();
  ASSERT_FALSE(DxfCodeReader::open(no_groups));
  EXPECT_EQ(DxfCodeReader::open(no_groups).error().kind, ErrorKind::Io);

  // Fewer than 18 bytes of the signature: a text file.
  Result<DxfCodeReader> text = DxfCodeReader::open(orvane::testing::to_bytes("AutoCAD Binary"));
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->is_binary());
}

TEST(DxfBinaryReaderTest, SameGroupsAsTheTextForm) {
  DxfBuilder b;
  b.section("HEADER").variable("$ACADVER", 1, "AC1015").add(9, "$EXTMIN").add_point(10, 1.5, -2, 1e20);
  b.add(70, "-3").add(290, "1").add(1071, "70000").add(310, "0AFF").add(1005, "2F").add(999, "comment");
  b.end_section().eof();
  // Codes such as 1071 do not fit into one byte, so the one-byte round also covers escaped codes
  // among plain ones.
  for (bool one_byte : {false, true}) {
    const std::vector<uint8_t> text_bytes = b.text_bytes("\r\n");
    const std::vector<uint8_t> binary_bytes = b.binary(one_byte);
    DxfCodeReader text = DxfCodeReader::text(text_bytes);
    Result<DxfCodeReader> binary = DxfCodeReader::open(binary_bytes);
    ASSERT_TRUE(binary);
    for (;;) {
      const std::optional<CodePair> t = *text.next_pair();
      const std::optional<CodePair> u = *binary->next_pair();
      // Checked before the loop ends, so that neither form may stop earlier than the other.
      ASSERT_EQ(t.has_value(), u.has_value());
      if (!t) break;
      EXPECT_EQ(t->code, u->code);
      EXPECT_EQ(t->value, u->value);
      EXPECT_EQ(t->parsed_kind, u->parsed_kind);
      EXPECT_EQ(t->integer, u->integer);
      // Compared exactly: the real read from text must be the same double as the one stored in
      // binary.
      EXPECT_EQ(t->real, u->real);
      EXPECT_EQ(t->boolean, u->boolean);
      EXPECT_EQ(text.location().record_type, binary->location().record_type);
      EXPECT_FALSE(binary->location().line.has_value());
    }
  }
}

TEST(DxfBinaryReaderTest, RewindChecksTheSentinelAgain) {
  const std::vector<uint8_t> bytes = DxfBuilder().add(1, "A").add(2, "B").binary();
  Result<DxfCodeReader> reader = DxfCodeReader::open(bytes);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->next_pair());
  ASSERT_TRUE(reader->next_pair());
  ASSERT_TRUE(reader->rewind());
  EXPECT_EQ((*reader->next_pair())->value, "A");
  // The offset is where the last pair began, directly behind the 22-byte sentinel. The reader
  // itself already stands at 26, after two bytes of code, the A and its zero.
  EXPECT_EQ(reader->location().byte_offset, 22u);
}

}  // namespace
}  // namespace korvidan
