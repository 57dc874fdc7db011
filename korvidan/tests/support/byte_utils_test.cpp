/*
 * Checks the byte helpers: texts stored behind a four-byte length, the UTF-8 check those texts
 * must pass, and the joining of binary chunks into one byte string. The text reader moves the
 * caller's position, so the tests check it after failures as well as after successes.
 */
#include "korvidan/support/byte_utils.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/support/binary_chunks.h"

namespace korvidan {
namespace byte_utils_test {

TEST(ByteUtils, ReadsLengthPrefixedTexts) {
  // The bytes are a little-endian count of 2 with its text, a count of 0, and one stray byte. The
  // position goes from 0 to 4 + 2 = 6 and then to 10.
  const std::vector<uint8_t> bytes = {2, 0, 0, 0, 'o', 'k', 0, 0, 0, 0, 9};
  uint64_t pos = 0;
  EXPECT_EQ(read_len_prefixed_string(bytes, pos), "ok");
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(read_len_prefixed_string(bytes, pos), "") << "a zero count is an empty text";
  EXPECT_EQ(pos, 10u);
  EXPECT_EQ(read_len_prefixed_string(bytes, pos), std::nullopt) << "one byte left cannot hold a count";
  EXPECT_EQ(pos, 10u);
}

// The position after a failure tells how far the reader came: 0 if the count could not be read, 4
// if the text is cut short, and 4 plus the length if the text was read but is not valid UTF-8.
struct BadText {
  std::vector<uint8_t> bytes;
  uint64_t pos_after;
  const char* why;
};

TEST(ByteUtils, RejectsShortAndInvalidTexts) {
  const BadText cases[] = {
      {{}, 0, "no count"},
      {{1, 0, 0}, 0, "a count of three bytes"},
      {{3, 0, 0, 0, 'a', 'b'}, 4, "the text is cut short; the count was read"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 4, "a count far past the end"},
      {{1, 0, 0, 0, 0xC3}, 5, "a cut UTF-8 sequence"},
      {{2, 0, 0, 0, 0xC0, 0x80}, 6, "an overlong UTF-8 form"},
  };
  for (const BadText& c : cases) {
    uint64_t pos = 0;
    EXPECT_EQ(read_len_prefixed_string(c.bytes, pos), std::nullopt) << c.why;
    EXPECT_EQ(pos, c.pos_after) << c.why;
  }
}

TEST(ByteUtils, Utf8Validation) {
  const auto valid = [](std::vector<uint8_t> b) { return is_valid_utf8(b); };
  // One sequence each of one, two, three and four bytes.
  EXPECT_TRUE(valid({'a', 0xC3, 0xA4, 0xE5, 0x9B, 0xBE, 0xF0, 0x90, 0x90, 0x80}));
  EXPECT_FALSE(valid({0xED, 0xA0, 0x80})) << "surrogate";
  EXPECT_FALSE(valid({0xF4, 0x90, 0x80, 0x80})) << "past U+10FFFF";
  EXPECT_FALSE(valid({0xE0, 0x80, 0x80})) << "overlong";
  EXPECT_FALSE(valid({0x80})) << "lone continuation byte";
}

// The last two arguments count bits, so byte 3 of the joined string is offset 24.
BinaryChunk chunk(std::vector<uint8_t> bytes, uint32_t index, uint32_t bit_offset, uint32_t bit_count) {
  BinaryChunk c;
  c.bytes = std::move(bytes);
  c.index = index;
  c.bit_offset = bit_offset;
  c.bit_count = bit_count;
  return c;
}

TEST(ByteUtils, SortPayloadEntriesJoinsChunksByIndexAndPosition) {
  struct Case {
    std::vector<BinaryChunk> chunks;
    uint32_t bit_count;
    std::vector<uint8_t> want;
    const char* why;
  };
  // The result has the total bit count divided by 8, rounded up, as its length. Nine bits copy two
  // bytes, and a total of 12 keeps the upper four bits of the second byte, so 0xFF becomes 0xF0.
  // In the overwriting case index 1 is listed first, so only sorting by index lets its 5 win over
  // the 6.
  const Case cases[] = {
      {{chunk({3, 4}, 1, 16, 16), chunk({1, 2}, 0, 0, 16)},
       32,
       {1, 2, 3, 4},
       "placed by offset, in index order"},
      {{chunk({1}, 0, 0, 8), chunk({9}, 1, 24, 8)}, 32, {1, 0, 0, 9}, "uncovered bytes stay 0"},
      {{chunk({1, 2, 3}, 0, 0, 9)}, 24, {1, 2, 0}, "a chunk copies only its own bits, rounded up"},
      {{chunk({1, 2, 3, 4}, 0, 0, 32)}, 16, {1, 2}, "nothing past the end of the string"},
      {{chunk({0xFF, 0xFF}, 0, 0, 16)}, 12, {0xFF, 0xF0}, "bits past the total are cleared"},
      {{chunk({5}, 1, 0, 8), chunk({6}, 0, 0, 8)}, 8, {5}, "a later index overwrites an earlier one"},
      {{chunk({7}, 0, 64, 8)}, 16, {0, 0}, "a chunk starting past the end is dropped"},
      {{}, 16, {0, 0}, "no chunks give zero bytes"},
      {{chunk({7}, 0, 0, 8)}, 0, {}, "no bits give an empty string"},
  };
  for (const Case& c : cases) {
    BinaryChunks chunks;
    chunks.chunks = c.chunks;
    chunks.bit_count = c.bit_count;
    EXPECT_EQ(sort_payload_entries(chunks), c.want) << c.why;
  }
}

}  // namespace
}  // namespace korvidan
