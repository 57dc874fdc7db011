/*
 * Checks the readers for variable-length integers, in which the top bit of each unit says another
 * follows and the lowest bits come first. Hand-written bytes pin down value and length, then
 * values encoded by the test writers are read back. The last test separates overlong runs,
 * reported as damaged, from runs cut short by the end of the data.
 */
#include "korvidan/io/dwg/dwg_stream_readers/modular_chars.h"

#include <vector>

#include <gtest/gtest.h>

#include "testing/bit_writer.h"

namespace korvidan {
namespace modular_chars_test {

TEST(ModularChars, ValuesAndLengths) {
  // Words are little-endian: 0x8005 gives 5 and continues, then 0x0001 adds 1 << 15.
  const std::vector<uint8_t> ms = {0x05, 0x80, 0x01, 0x00};
  const ModularRead size = read_modular_short(ms, 0);
  EXPECT_EQ(size.value, 5u + (1u << 15));
  EXPECT_EQ(size.length, 4u);

  const std::vector<uint8_t> mc = {0x85, 0x01};
  const ModularRead bits = read_modular_char(mc, 0);
  EXPECT_EQ(bits.value, 133u);
  EXPECT_EQ(bits.length, 2u);

  const ModularRead offset_past_end = read_modular_char(mc, 5);
  EXPECT_EQ(offset_past_end.value, 0u);
  EXPECT_EQ(offset_past_end.length, 0u);
}

TEST(ModularChars, RoundTripLargestValues) {
  // 127 and 128 straddle the step from one byte to two; the largest value fills nine 7-bit groups.
  for (const uint64_t v : {0ull, 127ull, 128ull, (1ull << 63) - 1}) {
    std::vector<uint8_t> bytes;
    orvane::testing::append_modular_char(bytes, v);
    EXPECT_EQ(read_modular_char(bytes, 0).value, v);
    EXPECT_FALSE(read_modular_char(bytes, 0).damaged);
  }
  // The final byte gives one bit to the sign, leaving six for magnitude, so 63 fits in one byte
  // but -64 needs two.
  for (const int64_t v : {0ll, -1ll, 63ll, -64ll, (1ll << 61), -(1ll << 61)}) {
    std::vector<uint8_t> bytes;
    orvane::testing::append_signed_modular_char(bytes, v);
    EXPECT_EQ(read_signed_modular_char(bytes, 0).value, v);
  }
  for (const uint64_t v : {0ull, 0x7FFFull, 0x8000ull, (1ull << 60) - 1}) {
    std::vector<uint8_t> bytes;
    orvane::testing::append_modular_short(bytes, v);
    EXPECT_EQ(read_modular_short(bytes, 0).value, v);
  }
}

TEST(ModularChars, RunsLongerThanAnyValueAreDamage) {
  // Nine bytes hold 63 value bits; a tenth unit would shift past 64 bits.
  const std::vector<uint8_t> ten(10, 0x81);
  EXPECT_TRUE(read_modular_char(ten, 0).damaged);
  EXPECT_TRUE(read_signed_modular_char(ten, 0).damaged);
  // Four words already carry 60 bits, so the fifth is damage even though it ends the run.
  const std::vector<uint8_t> five_words = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00};
  EXPECT_TRUE(read_modular_short(five_words, 0).damaged);
  // Cut by the end of the data instead: the value ends with what is there.
  const std::vector<uint8_t> nine(9, 0x81);
  EXPECT_FALSE(read_modular_char(nine, 0).damaged);
  EXPECT_EQ(read_modular_char(nine, 0).length, 9u);
  // 0xC1 still has its continuation bit set, so its low seven bits, 0x41, all count towards the
  // magnitude, giving -8325.
  const std::vector<uint8_t> signed_cut = {0x85, 0xC1};
  const SignedModularRead s = read_signed_modular_char(signed_cut, 0);
  EXPECT_EQ(s.value, -(5 + (0x41 << 7))) << "the sign comes from bit 6 of the last byte read";
  const std::vector<uint8_t> odd = {0x01, 0x80, 0x02};
  EXPECT_EQ(read_modular_short(odd, 0).value, 1u) << "a word is only taken whole";
}

}  // namespace
}  // namespace korvidan
