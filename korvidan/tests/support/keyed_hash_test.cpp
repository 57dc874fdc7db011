#include "korvidan/support/keyed_hash.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/support/error.h"
#include "korvidan/support/siphash.h"

namespace korvidan {
namespace keyed_hash_test {

std::size_t siphash_under_process_key(std::span<const uint8_t> bytes) {
  const ProcessHashKey& key = process_hash_key();
  return static_cast<std::size_t>(siphash13(key.key0, key.key1, bytes));
}

TEST(KeyedHash, TheHashOfEightBytesIsSipHash) {
  // SipHash-1-3 with both keys 0 over the bytes 0, 1, ..., 7.
  EXPECT_EQ(siphash13_u64(0, 0, 0x0706050403020100ull), 0xead411e67ebe2eeaull);
}

// An integer hashes as SipHash-1-3 of its value's 8 little-endian bytes, whatever its type; the hash
// of the bytes comes from the byte-wise SipHash, which is checked against published values.
TEST(KeyedHash, IntegersHashTheBytesOfTheirValue) {
  const struct {
    uint64_t value;
    std::size_t hash;
    const char* why;
  } cases[] = {
      {0, KeyedHash{}(Handle{0}), "zero"},
      {0x1F, KeyedHash{}(uint16_t{0x1F}), "a handle given as a 16-bit number"},
      {0x8000000000000001ull, KeyedHash{}(Handle{0x8000000000000001ull}), "both end bits"},
      {UINT64_MAX, KeyedHash{}(int16_t{-1}), "a negative class number: its value, sign extended"},
      {500, KeyedHash{}(int32_t{500}), "a group code"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(c.value >> (8 * i)));
    EXPECT_EQ(c.hash, siphash_under_process_key(bytes)) << c.why;
  }
}

TEST(KeyedHash, TextsHashTheirBytesInEveryForm) {
  const std::string text = "AcDbSortentsTable, longer than one SipHash block";
  const std::size_t want =
      siphash_under_process_key(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(KeyedHash{}(text), want);
  EXPECT_EQ(KeyedHash{}(std::string_view(text)), want);
  EXPECT_EQ(KeyedHash{}(text.c_str()), want);
}

}  // namespace keyed_hash_test
}  // namespace korvidan
