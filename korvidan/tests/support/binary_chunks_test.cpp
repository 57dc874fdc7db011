/*
 * Checks how a byte string is cut into chunks of at most 127 bytes, and how the valid bits are
 * shared out among them from the front. A table gives the chunks expected for each input, and the
 * loop then follows the bytes through the chunks to show that joining them restores the input.
 */
#include "korvidan/support/binary_chunks.h"

#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace binary_chunks_test {

// Neighbouring bytes differ, so a chunk cut at the wrong place fails the comparison. The values
// wrap to 0 after 255.
std::vector<uint8_t> counting_bytes(std::size_t n) {
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

// The size counts bytes, while the offset and the count are in bits.
struct ChunkWant {
  std::size_t size;
  uint32_t bit_offset;
  uint32_t bit_count;
};

TEST(SplitBinaryChunks, CutsInto127ByteChunksWithRunningBitOffsets) {
  struct Case {
    std::size_t bytes;
    uint32_t bit_count;
    std::vector<ChunkWant> want;
    const char* why;
  };
  // A full chunk holds 127·8 = 1016 bits. With 300 bytes and 2000 bits the second chunk gets 2000
  // - 1016 = 984, and the third keeps its 46 bytes but has no valid bits. In the last row 5 bytes
  // limit the chunk to 40 bits.
  const Case cases[] = {
      {0, 0, {}, "no bytes give no chunks"},
      {0, 800, {}, "a bit count without bytes gives no chunks either"},
      {127, 1016, {{127, 0, 1016}}, "exactly one full chunk"},
      {128, 1024, {{127, 0, 1016}, {1, 1016, 8}}, "one byte more opens a second chunk"},
      {300, 2000, {{127, 0, 1016}, {127, 1016, 984}, {46, 2000, 0}}, "bits run out in the second chunk"},
      {10, 3, {{10, 0, 3}}, "a bit count below the bytes"},
      {130, 0, {{127, 0, 0}, {3, 0, 0}}, "a zero bit count leaves every chunk without valid bits"},
      {5, 4294967295u, {{5, 0, 40}}, "a bit count above the bytes is limited by them"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = counting_bytes(c.bytes);
    const BinaryChunks result = split_binary_chunks(bytes, c.bit_count, true);
    // The total stays as the caller gave it, even where the chunks hold fewer bits.
    EXPECT_EQ(result.bit_count, c.bit_count) << c.why;
    EXPECT_TRUE(result.bit_count_given) << c.why;
    // This must stop the test, since the loop below indexes the result by the expected count.
    ASSERT_EQ(result.chunks.size(), c.want.size()) << c.why;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      const BinaryChunk& chunk = result.chunks[i];
      EXPECT_EQ(chunk.index, i) << c.why;
      EXPECT_EQ(chunk.bytes.size(), c.want[i].size) << c.why << ", chunk " << i;
      EXPECT_EQ(chunk.bit_offset, c.want[i].bit_offset) << c.why << ", chunk " << i;
      EXPECT_EQ(chunk.bit_count, c.want[i].bit_count) << c.why << ", chunk " << i;
      // The chunks hold the input bytes in order, none lost or repeated.
      EXPECT_TRUE(std::equal(chunk.bytes.begin(), chunk.bytes.end(),
                             bytes.begin() + static_cast<std::ptrdiff_t>(pos)))
          << c.why << ", chunk " << i;
      pos += chunk.bytes.size();
    }
    EXPECT_EQ(pos, c.bytes) << c.why;
  }
}

TEST(SplitBinaryChunks, KeepsTheGivenFlag) {
  const std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_FALSE(split_binary_chunks(bytes, 24, false).bit_count_given);
  EXPECT_TRUE(split_binary_chunks(bytes, 24, true).bit_count_given);
}

}  // namespace
}  // namespace korvidan
