#include "korvidan/support/byte_utils.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace {

TEST(ByteUtils, ReadsLengthPrefixedTexts) {
  const std::vector<uint8_t> bytes = {2, 0, 0, 0, 'o', 'k', 0, 0, 0, 0, 9};
  uint64_t pos = 0;
  EXPECT_EQ(read_len_prefixed_string(bytes, pos), "ok");
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(read_len_prefixed_string(bytes, pos), "") << "a zero count is an empty text";
  EXPECT_EQ(pos, 10u);
  EXPECT_EQ(read_len_prefixed_string(bytes, pos), std::nullopt) << "one byte left cannot hold a count";
  EXPECT_EQ(pos, 10u);
}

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
  EXPECT_TRUE(valid({'a', 0xC3, 0xA4, 0xE5, 0x9B, 0xBE, 0xF0, 0x90, 0x90, 0x80}));
  EXPECT_FALSE(valid({0xED, 0xA0, 0x80})) << "surrogate";
  EXPECT_FALSE(valid({0xF4, 0x90, 0x80, 0x80})) << "past U+10FFFF";
  EXPECT_FALSE(valid({0xE0, 0x80, 0x80})) << "overlong";
  EXPECT_FALSE(valid({0x80})) << "lone continuation byte";
}

}  // namespace
}  // namespace korvidan
