#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/bit_writer.h"

namespace korvidan {
namespace handle_reader_test {

using orvane::testing::append_modular_char;
using orvane::testing::append_signed_modular_char;

// One block of (handle delta, offset delta) pairs with its big-endian size and a CRC.
std::vector<uint8_t> block(const std::vector<std::pair<uint64_t, int64_t>>& entries, uint16_t crc = 0xBEEF) {
  std::vector<uint8_t> body;
  for (const auto& [handle, offset] : entries) {
    append_modular_char(body, handle);
    append_signed_modular_char(body, offset);
  }
  const auto size = static_cast<uint16_t>(body.size() + 2);
  std::vector<uint8_t> out(2 + body.size());
  out[0] = static_cast<uint8_t>(size >> 8);
  out[1] = static_cast<uint8_t>(size);
  std::copy(body.begin(), body.end(), out.begin() + 2);
  out.push_back(static_cast<uint8_t>(crc >> 8));
  out.push_back(static_cast<uint8_t>(crc));
  return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<uint8_t> kEnd = {0x00, 0x02, 0x00, 0x00};  // a block of size 2 ends the list

TEST(ObjectMap, DeltasAccumulateWithinABlockAndRestartInTheNext) {
  const ObjectMap map =
      read_object_map(concat({block({{1, 10}, {1, 20}, {2, -5}}), block({{5, 100}}), kEnd}));
  const ObjectMap want = {{1, 10}, {2, 30}, {4, 25}, {5, 100}};
  EXPECT_EQ(map, want);
}

TEST(ObjectMap, EdgeCases) {
  struct Case {
    std::vector<uint8_t> bytes;
    ObjectMap want;
    const char* why;
  };
  std::vector<uint8_t> bad_crc = block({{7, 70}}, 0x0000);
  std::vector<uint8_t> size_2049 = block({{7, 70}});
  size_2049[0] = 0x08;
  size_2049[1] = 0x01;
  // 1023 entries (+1, +1) fill a block of exactly 2048 bytes with its size field.
  std::vector<uint8_t> big = {0x08, 0x00};
  big.resize(2048, 0x01);
  const Case cases[] = {
      {{}, {}, "empty section"},
      {{0x00}, {}, "a single byte"},
      {kEnd, {}, "a first block of size 2"},
      {concat({block({{5, 100}}), block({{5, 200}})}), {{5, 200}}, "a repeated handle keeps its last offset"},
      {concat({block({{9, 90}}), block({{5, 50}, {4, 10}}), block({{5, 200}})}), {{5, 200}, {9, 60}},
       "blocks out of handle order: the map is in order, the last entry of a handle holds"},
      {concat({bad_crc, kEnd}), {{7, 70}}, "a damaged CRC changes nothing"},
      {concat({size_2049, kEnd}), {}, "a block of 2049 bytes ends the map before it"},
      {{0x00, 0x05, 0x03, 0x41}, {{3, -1}}, "0x41 alone is -1; data ends inside the block"},
      {{0x00, 0x05, 0x03, 0x01}, {{3, 1}}, "0x01 is +1"},
      {{0x00, 0x06, 0x03, 0x80, 0x01}, {{3, 128}}, "0x80 0x01 is +128"},
      {{0x00, 0x05, 0x83}, {{3, 0}}, "a handle cut by the end of the data; no offset byte left"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_object_map(c.bytes), c.want) << c.why;
  const ObjectMap read_big = read_object_map(big);
  EXPECT_EQ(read_big.size(), 1023u) << "a block of 2048 bytes is read";
  EXPECT_EQ(read_big.at(1023), 1023);
}

TEST(ObjectMap, LooksUpEveryHandleOfAMapReadOutOfOrder) {
  const ObjectMap map = read_object_map(concat({block({{9, 90}, {3, 30}}), block({{2, 20}, {5, 50}}), kEnd}));
  ASSERT_EQ(map.size(), 4u);
  EXPECT_EQ(map.highest(), 12u);
  for (const auto& [handle, offset] : std::vector<std::pair<Handle, int64_t>>{{2, 20}, {7, 70}, {9, 90}, {12, 120}})
    EXPECT_EQ(map.at(handle), offset) << handle;
  for (const Handle absent : {Handle{0}, Handle{3}, Handle{13}}) EXPECT_FALSE(map.contains(absent)) << absent;
  EXPECT_THROW((void)map.at(3), std::out_of_range);
}

TEST(ObjectMap, OverlongModularCharEndsTheMap) {
  // Ten continuation bytes cannot be a handle delta: the map keeps what came before it.
  std::vector<uint8_t> body;
  append_modular_char(body, 1);
  append_signed_modular_char(body, 5);
  body.insert(body.end(), 10, 0xFF);
  body.push_back(0x01);
  body.push_back(0x01);
  const auto size = static_cast<uint8_t>(body.size() + 2);
  std::vector<uint8_t> bytes = {0x00, size};
  bytes.insert(bytes.end(), body.begin(), body.end());
  const ObjectMap want = {{1, 5}};
  EXPECT_EQ(read_object_map(bytes), want);
}

}  // namespace
}  // namespace korvidan
