#include "korvidan/io/dwg/decompressor_ac21.h"

#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/support/internal_failure.h"
#include "testing/dwg_container_writer.h"

namespace korvidan {
namespace decompressor_ac21_test {

std::vector<uint8_t> iota_bytes(std::size_t n, uint8_t first = 0) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

// Decodes a whole stream into a zero-filled destination of `size` bytes.
std::vector<uint8_t> decode(const std::vector<uint8_t>& stream, std::size_t size,
                            Ac21Status want = Ac21Status::Complete) {
  std::vector<uint8_t> out(size, 0);
  EXPECT_EQ(decompress_ac21(stream, 0, static_cast<uint32_t>(stream.size()), out), want);
  return out;
}

TEST(DecompressAc21, ShortStreamsLeaveTheDestinationAlone) {
  const std::vector<uint8_t> stream = {0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  for (const uint32_t length : {0u, 1u}) {
    std::vector<uint8_t> out(40, 0xAA);
    EXPECT_EQ(decompress_ac21(stream, 0, length, out), Ac21Status::Complete);
    EXPECT_EQ(out, std::vector<uint8_t>(40, 0xAA)) << "length " << length;
  }
}

TEST(DecompressAc21, LiteralRunsAreCopiedInTheFormatsOrder) {
  // Opcode 0x00: eight bytes in their source order.
  std::vector<uint8_t> want = iota_bytes(8, 1);
  std::vector<uint8_t> out = decode({0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 40);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));

  // 0x0F 0x00: 23 bytes, destination i taken from source 22, 21, 20, 16-19, 8-15, 0-7.
  std::vector<uint8_t> stream = {0x0F, 0x00};
  const std::vector<uint8_t> source = iota_bytes(23);
  stream.insert(stream.end(), source.begin(), source.end());
  out = decode(stream, 40);
  const std::vector<uint8_t> order23 = {22, 21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12,
                                        13, 14, 15, 0,  1,  2,  3,  4, 5, 6,  7};
  EXPECT_TRUE(std::equal(order23.begin(), order23.end(), out.begin()));

  // 0x2X with a fourth byte whose low bits are 3: a first run of 3 bytes, copied 2, 1, 0.
  out = decode({0x24, 0xEE, 0xEE, 0xF3, 'a', 'b', 'c'}, 40);
  EXPECT_EQ(out[0], 'c');
  EXPECT_EQ(out[1], 'b');
  EXPECT_EQ(out[2], 'a');
}

TEST(DecompressAc21, LongLiteralRunUsesGroupsOf32AndATablePiece) {
  // 0x0F 0xFF then the word 0x0001: 23 + 255 + 1 = 279 bytes, eight groups of 32 and 23 more.
  std::vector<uint8_t> data(279);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<uint8_t> stream = {0x0F, 0xFF, 0x01, 0x00};
  stream.insert(stream.end(), data.begin(), data.end());
  const std::vector<uint8_t> out = decode(stream, 300);
  for (std::size_t g = 0; g < 8 * 32; g += 32) {
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(out[g + i], data[g + 24 + i]);
      EXPECT_EQ(out[g + 24 + i], data[g + i]);
    }
  }
  EXPECT_EQ(out[256], data[256 + 22]);  // the piece of 23 starts with its last source byte
}

TEST(DecompressAc21, PieceOrdersMatchTheFormatsTable) {
  struct Row {
    unsigned n;
    std::vector<uint8_t> order;
  };
  const Row rows[] = {
      {6, {5, 1, 2, 3, 4, 0}},
      {17, {9, 10, 11, 12, 13, 14, 15, 16, 8, 0, 1, 2, 3, 4, 5, 6, 7}},
      {31, {30, 26, 27, 28, 29, 18, 19, 20, 21, 22, 23, 24, 25, 10, 11, 12,
            13, 14, 15, 16, 17, 2,  3,  4,  5,  6,  7,  8,  9,  1,  0}},
  };
  const std::vector<uint8_t> source = iota_bytes(32);
  for (const Row& row : rows) {
    std::vector<uint8_t> out(32, 0xFF);
    copy_n_reordered(source, 0, out, 0, row.n);
    EXPECT_TRUE(std::equal(row.order.begin(), row.order.end(), out.begin())) << "n = " << row.n;
  }
  std::vector<uint8_t> out(64);
  EXPECT_THROW(copy_n_reordered(iota_bytes(64), 0, out, 0, 32), InternalFailure);
}

TEST(DecompressAc21, BackReferences) {
  // One literal byte, then opcode 0x50 (length 5, distance 1, no literals after it): six equal bytes.
  std::vector<uint8_t> out = decode({0x20, 0, 0, 1, 'x', 0x50, 0x00}, 40);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 7),
            std::vector<uint8_t>({'x', 'x', 'x', 'x', 'x', 'x', 0}));

  // A distance beyond the output writes nothing but leaves its length as a gap: opcode 0x30 with
  // b1 = 0xF9 (distance 0x1F1) and the next byte's low bits 1 announcing one literal byte.
  out = decode({0x20, 0, 0, 1, 'x', 0x30, 0xF9, 'y'}, 40);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), std::vector<uint8_t>({'x', 0, 0, 0, 'y', 0}));
}

TEST(DecompressAc21, ShortDestinationGoesThroughScratch) {
  // 24 literal bytes into a 16-byte destination: the bytes that fall past 16 do not fail.
  std::vector<uint8_t> stream = {0x10};
  const std::vector<uint8_t> data = iota_bytes(24, 1);
  stream.insert(stream.end(), data.begin(), data.end());
  std::vector<uint8_t> out(16, 0xAA);
  EXPECT_EQ(decompress_ac21(stream, 0, static_cast<uint32_t>(stream.size()), out), Ac21Status::Complete);
  EXPECT_NE(out, std::vector<uint8_t>(16, 0xAA));
}

TEST(DecompressAc21, StreamsThatLeaveTheirBuffersAreDamaged) {
  std::vector<uint8_t> literal39 = {0x0F, 0x10};
  literal39.resize(2 + 39, 7);
  struct Case {
    std::vector<uint8_t> stream;
    std::size_t destination;
    Ac21Status want;
    const char* why;
  };
  const Case cases[] = {
      {literal39, 64, Ac21Status::Complete, "39 literal bytes fit in 64"},
      {literal39, 32, Ac21Status::Damaged, "39 literal bytes do not fit in 32"},
      {{0x0F, 0x40, 1, 2, 3}, 200, Ac21Status::Damaged, "a literal run longer than the source"},
      {{0x20, 0, 0, 1, 'x', 0x50}, 40, Ac21Status::Damaged, "an instruction without its operand byte"},
      {{0x20, 0, 0, 1, 'x', 0x0F, 0x00, 0x80}, 64, Ac21Status::Complete, "a back-reference of 50 that fits"},
      {{0x20, 0, 0, 1, 'x', 0x0F, 0x00, 0x80},
       32,
       Ac21Status::Damaged,
       "a back-reference of 50 past 32 bytes"},
      {{0x0F, 0xFF, 0xFF}, 40, Ac21Status::Damaged, "a length word cut by the end of the source"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(c.destination, 0);
    EXPECT_EQ(decompress_ac21(c.stream, 0, static_cast<uint32_t>(c.stream.size()), out), c.want) << c.why;
  }
  std::vector<uint8_t> out(40);
  EXPECT_EQ(decompress_ac21(iota_bytes(4), 9, 20, out), Ac21Status::Damaged) << "a start outside the source";
}

TEST(DecompressAc21, LiteralStreamsOfTheTestWriterRoundTrip) {
  for (const std::size_t n : {1u, 7u, 8u, 22u, 23u, 277u, 278u, 70000u}) {
    std::vector<uint8_t> data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 31 + n);
    const std::vector<uint8_t> stream = orvane::testing::ac21_literal_stream(data);
    std::vector<uint8_t> out = decode(stream, n + 64);
    out.resize(n);
    EXPECT_EQ(out, data) << n << " bytes";
  }
}

// Long back-references at a short distance repeat the pattern before them to their full length,
// as the test writer's streams of repeats use them (several references of the long form).
TEST(DecompressAc21, RepeatStreamsOfTheTestWriterRoundTrip) {
  for (const std::size_t period : {9u, 300u, 2050u}) {
    const std::vector<uint8_t> pattern = iota_bytes(period, 3);
    const std::size_t size = period + 200000;
    std::vector<uint8_t> want(size);
    for (std::size_t i = 0; i < size; ++i) want[i] = pattern[i % period];
    EXPECT_EQ(decode(orvane::testing::ac21_repeat_stream(pattern, size), size), want) << period;
  }
}

// The test writer's compressed streams (back-references of both lengths and literal stretches of
// every size between them) decode to their data: records that differ in one counter, a run of one
// byte of 200,000, and bytes that do not repeat, one after the other.
TEST(DecompressAc21, CompressedStreamsOfTheTestWriterRoundTrip) {
  std::vector<uint8_t> data;
  for (uint32_t record = 0; record < 500; ++record) {
    const std::vector<uint8_t> head = iota_bytes(48, 7);
    data.insert(data.end(), head.begin(), head.end());
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(record >> (8 * i)));
  }
  data.insert(data.end(), 200000, 0x5A);
  uint32_t x = 1;
  for (int i = 0; i < 1000; ++i) {
    x = x * 1103515245u + 12345u;
    data.push_back(static_cast<uint8_t>(x >> 16));
  }
  for (const std::size_t n : {data.size(), std::size_t{3}, std::size_t{30}, std::size_t{26000}}) {
    const std::vector<uint8_t> part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<uint8_t> stream = orvane::testing::ac21_compressed_stream(part);
    EXPECT_EQ(decode(stream, n), part) << n << " bytes";
    if (n == data.size()) {
      EXPECT_LT(stream.size(), n / 20) << "the repeats take a few bytes each";
    }
  }
}

}  // namespace
}  // namespace korvidan
