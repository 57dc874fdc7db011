#include "korvidan/io/dwg/reed_solomon.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/corpus.h"
#include "testing/dwg_container_writer.h"

namespace korvidan {
namespace reed_solomon_test {

std::vector<uint8_t> numbered(std::size_t n) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 101 + i / 256);
  return v;
}

TEST(ReedSolomon, HeaderBlockTakesByteJPlus3TOfTheFirst717) {
  const std::vector<uint8_t> data = numbered(717);
  std::vector<uint8_t> block = orvane::testing::rs_interleave(data, 3, 239);
  block.resize(1024, 0x77);
  std::vector<uint8_t> decoded(717);
  const ReedSolomonCheck check = reed_solomon_decode(block, decoded, 3, 239);
  EXPECT_EQ(check.codewords_checked, 3u);
  EXPECT_TRUE(check.clean());
  for (std::size_t j = 0; j < 3; ++j) {
    for (std::size_t t = 0; t < 239; ++t) ASSERT_EQ(decoded[239 * j + t], block[j + 3 * t]);
  }
  EXPECT_EQ(decoded, data);
  // Bytes 765 and later belong to no codeword and never reach the result.
  for (std::size_t i = 765; i < block.size(); ++i) block[i] ^= 0xFF;
  std::vector<uint8_t> again(717);
  EXPECT_TRUE(reed_solomon_decode(block, again, 3, 239).clean());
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

// A codeword's syndromes find the damage: up to 8 bytes of a system codeword (k = 239) and 2 of a
// data codeword (k = 251), in its data or its parity, are corrected; more is counted and the bytes
// go on as read. (Three or more damaged bytes of a data codeword may also lie within two bytes of
// another codeword, the code's distance being 5, so that case has no fixed outcome here.)
TEST(ReedSolomon, DamageWithinTheCodeIsCorrectedAndMoreIsCounted) {
  struct Case {
    uint64_t k;
    std::vector<std::vector<unsigned>> damaged;  // per codeword, the byte positions hit (t)
    uint64_t corrected_codewords;
    uint64_t corrected_bytes;
    uint64_t uncorrectable;
    const char* why;
  };
  const Case cases[] = {
      {251, {{}, {10}, {}}, 1, 1, 0, "one data byte of the second of three data codewords"},
      {251, {{0, 253}, {}, {250, 251}}, 2, 4, 0, "two bytes, data and parity, in two codewords"},
      {239, {{3, 50, 100, 150, 200, 238, 239, 254}, {}, {}}, 1, 8, 0, "eight bytes of a system codeword"},
      {239, {{}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, 0, 0, 1, "nine bytes of a system codeword"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const uint64_t n = c.damaged.size();
    const std::vector<uint8_t> data = numbered(n * c.k);
    std::vector<uint8_t> raw = orvane::testing::rs_interleave(data, n, c.k);
    std::vector<uint8_t> as_read_data = data;
    for (uint64_t j = 0; j < n; ++j) {
      for (const unsigned t : c.damaged[j]) {
        raw[j + t * n] ^= static_cast<uint8_t>(0x5A + t);
        if (t < c.k) as_read_data[j * c.k + t] ^= static_cast<uint8_t>(0x5A + t);
      }
    }
    ReedSolomonCheck check;
    const Result<std::vector<uint8_t>> page =
        reed_solomon_decode_pages(raw, n * c.k, n, c.k, n * c.k, n * c.k, nullptr, &check);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(check.codewords_checked, n);
    EXPECT_EQ(check.codewords_corrected, c.corrected_codewords);
    EXPECT_EQ(check.bytes_corrected, c.corrected_bytes);
    EXPECT_EQ(check.codewords_uncorrectable, c.uncorrectable);
    EXPECT_EQ(*page, c.uncorrectable == 0 ? data : as_read_data);
  }
}

// The codes are those of the drawings: every header block of the R2007 drawings of the corpus is
// three clean codewords, and the writer gives their data the parity the files carry.
TEST(ReedSolomon, CorpusHeaderBlocksAreCodewordsOfTheCode) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dwg", ".dwg");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  int checked = 0;
  for (const std::filesystem::path& path : files) {
    const std::optional<std::vector<unsigned char>> file = orvane::testing::read_file(path);
    if (!file || file->size() < 0x480 || std::string(file->begin(), file->begin() + 6) != "AC1021") continue;
    SCOPED_TRACE(path.filename().string());
    const std::span<const uint8_t> block = std::span<const uint8_t>(*file).subspan(0x80, 1024);
    std::vector<uint8_t> decoded(717);
    const ReedSolomonCheck check = reed_solomon_decode(block, decoded, 3, 239);
    EXPECT_EQ(check.codewords_checked, 3u);
    EXPECT_TRUE(check.clean());
    EXPECT_EQ(orvane::testing::rs_interleave(decoded, 3, 239),
              std::vector<uint8_t>(block.begin(), block.begin() + 765));
    ++checked;
  }
  EXPECT_GE(checked, 10);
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

  // Straight into its place: a page that fills it exactly; one whose stream writes 10 bytes past it
  // cannot be decoded there (the decoder with its own buffer takes such a page and cuts it).
  std::vector<uint8_t> place(3000);
  uint64_t expanded = 0;
  Result<bool> in_place =
      reed_solomon_decode_page_into(raw, padded, codewords, 251, stream.size(), place, &expanded);
  ASSERT_TRUE(in_place.has_value());
  EXPECT_TRUE(*in_place);
  EXPECT_EQ(place, data);
  EXPECT_EQ(expanded, 3000u);
  std::vector<uint8_t> short_place(2990);
  in_place = reed_solomon_decode_page_into(raw, padded, codewords, 251, stream.size(), short_place);
  ASSERT_TRUE(in_place.has_value());
  EXPECT_FALSE(*in_place);
  page = reed_solomon_decode_pages(raw, padded, codewords, 251, stream.size(), 2990);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, std::vector<uint8_t>(data.begin(), data.begin() + 2990));
}

}  // namespace
}  // namespace korvidan
