#include "korvidan/io/dwg/reed_solomon.h"

#include <vector>

#include <gtest/gtest.h>

#include "testing/dwg_container_writer.h"

namespace korvidan {
namespace reed_solomon_test {

std::vector<uint8_t> numbered(std::size_t n) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 101 + i / 256);
  return v;
}

TEST(ReedSolomon, HeaderBlockTakesByteJPlus3TOfTheFirst717) {
  std::vector<uint8_t> block = numbered(1024);
  std::vector<uint8_t> decoded(717);
  reed_solomon_decode(block, decoded, 3, 239);
  for (std::size_t j = 0; j < 3; ++j) {
    for (std::size_t t = 0; t < 239; ++t) ASSERT_EQ(decoded[239 * j + t], block[j + 3 * t]);
  }
  // Bytes 717 and later (parity and the unused tail) never reach the result.
  for (std::size_t i = 717; i < block.size(); ++i) block[i] ^= 0xFF;
  std::vector<uint8_t> again(717);
  reed_solomon_decode(block, again, 3, 239);
  EXPECT_EQ(again, decoded);
}

TEST(ReedSolomon, LastCodewordGivesOnlyTheRemainder) {
  const std::vector<uint8_t> data = numbered(200);
  const std::vector<uint8_t> raw = orvane::testing::rs_interleave(data, 1, 239);
  const Result<std::vector<uint8_t>> page = reed_solomon_decode_pages(raw, 200, 1, 239, 200, 200);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, data);
}

TEST(ReedSolomon, EqualSizesAreStoredAndCutToTheSmallerLength) {
  const std::vector<uint8_t> data = numbered(500);
  const std::vector<uint8_t> raw = orvane::testing::rs_interleave(data, 2, 251);
  Result<std::vector<uint8_t>> page = reed_solomon_decode_pages(raw, 496, 2, 251, 500, 500);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, std::vector<uint8_t>(data.begin(), data.begin() + 496)) << "cut to the padded length";
  page = reed_solomon_decode_pages(raw, 502, 2, 251, 300, 300);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, std::vector<uint8_t>(data.begin(), data.begin() + 300)) << "cut to the stored size";
}

TEST(ReedSolomon, CompressedPageWithNothingToDecodeGivesZeros) {
  const std::vector<uint8_t> raw(255, 0x5A);
  for (const uint64_t compressed : {0u, 1u}) {
    const Result<std::vector<uint8_t>> page = reed_solomon_decode_pages(raw, 8, 1, 251, compressed, 100);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, std::vector<uint8_t>(100, 0)) << "compressed size " << compressed;
  }
}

TEST(ReedSolomon, ParityIsIgnoredAndDataDamagePassesThrough) {
  const std::vector<uint8_t> data = numbered(251);
  std::vector<uint8_t> raw = orvane::testing::rs_interleave(data, 1, 251);
  raw[252] ^= 0xFF;  // parity
  Result<std::vector<uint8_t>> page = reed_solomon_decode_pages(raw, 251, 1, 251, 251, 251);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, data);
  raw[10] ^= 0xFF;  // data
  page = reed_solomon_decode_pages(raw, 251, 1, 251, 251, 251);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ((*page)[10], data[10] ^ 0xFF);
}

TEST(ReedSolomon, CompressedPageRoundTripsAndDamageIsReported) {
  const std::vector<uint8_t> data = numbered(3000);
  const std::vector<uint8_t> stream = orvane::testing::ac21_literal_stream(data);
  const uint64_t padded = (stream.size() + 7) & ~uint64_t{7};
  const uint64_t codewords = (padded + 250) / 251;
  const std::vector<uint8_t> raw = orvane::testing::rs_interleave(stream, codewords, 251);
  Result<std::vector<uint8_t>> page =
      reed_solomon_decode_pages(raw, padded, codewords, 251, stream.size(), 3000);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, data);
  // The same stream announced as producing far less than it writes runs past its buffer.
  page = reed_solomon_decode_pages(raw, padded, codewords, 251, stream.size(), 100);
  ASSERT_FALSE(page.has_value());
  EXPECT_EQ(page.error().to_string(), "Decompression error: compressed data runs past its buffers");
}

}  // namespace
}  // namespace korvidan
