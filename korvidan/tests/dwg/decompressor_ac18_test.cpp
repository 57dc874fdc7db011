#include "korvidan/io/dwg/decompressor_ac18.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/dwg_container_writer.h"

namespace korvidan {
namespace decompressor_ac18_test {

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (const int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

std::vector<uint8_t> text(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

struct Ac18Case {
  std::vector<uint8_t> input;
  uint64_t expected_size;
  std::vector<uint8_t> want;
  const char* why;
};

TEST(DecompressAc18, DecodesOpcodes) {
  // "abcd", then 100 bytes that repeat the last three: 33 times "bcd" and a "b".
  std::string repeated = "abcd";
  for (int i = 0; i < 33; ++i) repeated += "bcd";
  repeated += "b";
  const Ac18Case cases[] = {
      {bytes({0x01, 'a', 'b', 'c', 'd', 0x20, 67, 0x08, 0x00, 0x11}), 1000, text(repeated),
       "a long match from 3 back repeats its three bytes to its length"},
      {bytes({0x02, 'a', 'b', 'c', 'd', 'e', 0x11}), 100, text("abcde"),
       "literal run of op + 3, then the end"},
      {bytes({0x01, 'a', 'b', 'c', 'd', 0x40, 0x00}), 100, text("abcdddd"),
       "short match of 3 from 1 back repeats"},
      {bytes({0x01, 'a', 'b', 'c', 'd', 0x40, 0x08}), 100, text("abcdabc"), "short match from 3 back"},
      {bytes({0x01, 'a', 'b', 'c', 'd', 0x21, 0x07, 0x00, 'x', 'y', 'z'}), 100, text("abcdcdcxyz"),
       "match with two literal bytes after it"},
      {bytes({0x40, 0x00}), 100, bytes({0, 0, 0}), "a match before any output gives zeros"},
      {bytes({0x01, 'a', 'b', 'c', 'd', 0x40, 0xFF}), 100, text("abcdabc"),
       "a distance beyond the output copies from its first byte"},
      {bytes({0x01, 'a', 'b', 'c', 'd', 0x21}), 100, text("abcd"),
       "a match without its operands ends the output"},
      {bytes({0x02, 'a', 'b', 'c', 'd', 'e', 0x11, 0x01, 'x', 'y', 'z', 'w'}), 100, text("abcde"),
       "bytes after the end opcode are ignored"},
      {bytes({0x02, 'a', 'b', 'c', 'd', 'e'}), 3, text("abc"), "the output stops at the expected size"},
      {bytes({0x02, 'a', 'b'}), 100, text("ab"), "a literal cut by the end of the input"},
      {bytes({0x02, 'a', 'b', 'c', 'd', 'e'}), 0, {}, "size 0 reads nothing"},
      {{}, 100, {}, "empty input"},
  };
  for (const Ac18Case& c : cases) EXPECT_EQ(decompress_ac18(c.input, c.expected_size), c.want) << c.why;
}

// Data that repeats itself after a head that does not, with a tail, as the test writer's streams of
// repeats encode it: long matches at the period's distance between literal runs; and as its
// compressed streams encode it, with matches of every length and literal stretches of 1 to 3 bytes
// between them.
TEST(DecompressAc18, RepeatStreamsOfTheTestWriterRoundTrip) {
  for (const std::size_t period : {1u, 39u, 5000u}) {
    std::vector<uint8_t> data(100000);
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<uint8_t>(i < 50 ? 200 - i : (i % period) * 7);
    data.back() = 0xEE;
    EXPECT_EQ(decompress_ac18(orvane::testing::ac18_repeat_stream(data, period), data.size()), data)
        << period;
    const std::vector<uint8_t> stream = orvane::testing::ac18_compressed_stream(data);
    EXPECT_EQ(decompress_ac18(stream, data.size()), data) << period;
    EXPECT_LT(stream.size(), data.size() / 20) << period;
  }
  // Records of a few bytes that differ in one byte: short matches with 1 to 3 literals after each.
  std::vector<uint8_t> records;
  for (int i = 0; i < 3000; ++i) {
    const uint8_t varied[] = {1,
                              2,
                              3,
                              4,
                              5,
                              6,
                              static_cast<uint8_t>(i),
                              static_cast<uint8_t>(i >> 4),
                              static_cast<uint8_t>(i * 31)};
    records.insert(records.end(), varied, varied + 6 + i % 4);
  }
  for (const std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{7}, records.size()}) {
    const std::vector<uint8_t> data(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(decompress_ac18(orvane::testing::ac18_compressed_stream(data), std::max<std::size_t>(n, 1)),
              data)
        << n;
  }
}

TEST(DecompressAc18, LongLiteralRunUsesLengthExtension) {
  // 0x00 then the extension 0x00 0x01: 18 + 255 + 1 = 274 literal bytes.
  std::vector<uint8_t> input = bytes({0x00, 0x00, 0x01});
  std::vector<uint8_t> want;
  for (int i = 0; i < 274; ++i) want.push_back(static_cast<uint8_t>(i * 7));
  input.insert(input.end(), want.begin(), want.end());
  input.push_back(0x11);
  EXPECT_EQ(decompress_ac18(input, 1000), want);
}

TEST(DecompressAc18, FarMatchReachesBeyond16K) {
  // 0x4000 literal bytes, then a far match (op 0x12: length 4, distance 0x4000 + 0).
  std::vector<uint8_t> data(0x4000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 5);
  std::vector<uint8_t> input = bytes({0x00});
  // Literal run length 18 + E = 0x4000 with E = 255 * 64 + 46.
  for (int i = 0; i < 64; ++i) input.push_back(0x00);
  input.push_back(0x4000 - 18 - 255 * 64);
  input.insert(input.end(), data.begin(), data.end());
  input.insert(input.end(), {0x12, 0x00, 0x00, 0x11});
  std::vector<uint8_t> want = data;
  want.insert(want.end(), data.begin(), data.begin() + 4);
  EXPECT_EQ(decompress_ac18(input, 1 << 20), want);
}

TEST(DecompressAc18, HugeExpectedSizeAllocatesOnlyWhatTheInputCanProduce) {
  // A few bytes cannot produce more than 255 bytes each; asking for 1 TB must not reserve it.
  const std::vector<uint8_t> input = bytes({0x20, 0x00, 0x00, 0xFF, 0x04, 0x00});
  const std::vector<uint8_t> out = decompress_ac18(input, uint64_t{1} << 40);
  EXPECT_EQ(out.size(), 33u + 3 * 255);  // three extension bytes of 255 each
  EXPECT_LE(out.capacity(), ac18_expansion_bound(input.size()));
}

// Decoded straight into a page's place in its section, a stream gives the bytes it gives in a
// buffer of its own, whatever the place held: a match before any output writes zeros there.
TEST(DecompressAc18, DecodedInPlaceItOverwritesWhatItsPlaceHeld) {
  const std::vector<uint8_t> stream = {0x40, 0x00, 0x01, 'a', 'b', 'c', 'd', 0x11};
  const std::vector<uint8_t> alone = decompress_ac18(stream, 7);
  ASSERT_EQ(alone, (std::vector<uint8_t>{0, 0, 0, 'a', 'b', 'c', 'd'}));
  std::vector<uint8_t> place(7, 0xEE);
  EXPECT_EQ(decompress_ac18_into(stream, place), 7u);
  EXPECT_EQ(place, alone);
}

}  // namespace
}  // namespace korvidan
