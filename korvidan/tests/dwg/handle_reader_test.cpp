#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"

#include <algorithm>
#include <optional>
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

// Where the map stops early with entries left unread, `cut` holds the offset it stopped at and
// the bytes not read (for a block the data cuts short, the bytes it lacks).
struct Cut {
  uint64_t offset;
  uint64_t bytes_not_read;
};

TEST(ObjectMap, EdgeCases) {
  struct Case {
    std::vector<uint8_t> bytes;
    ObjectMap want;
    std::optional<Cut> cut;
    const char* why;
  };
  std::vector<uint8_t> bad_crc = block({{7, 70}}, 0x0000);
  std::vector<uint8_t> size_2049 = block({{7, 70}});
  size_2049[0] = 0x08;
  size_2049[1] = 0x01;
  std::vector<uint8_t> size_0900 = block({{2, 20}});
  size_0900[0] = 0x09;
  size_0900[1] = 0x00;
  // 1023 entries (+1, +1) fill a block of exactly 2048 bytes with its size field.
  std::vector<uint8_t> big = {0x08, 0x00};
  big.resize(2048, 0x01);
  const Case cases[] = {
      {{}, {}, {}, "empty section"},
      {{0x00}, {}, {}, "a single byte"},
      {kEnd, {}, {}, "a first block of size 2"},
      {concat({kEnd, block({{5, 100}})}),
       {},
       Cut{4, 7},
       "a block after the closing block is not read: a cut"},
      {concat({block({{1, 10}}), kEnd, {0x00, 0x00, 0x00}}), {{1, 10}}, {}, "zeros after the closing block"},
      {concat({block({{5, 100}}), block({{5, 200}})}),
       {{5, 200}},
       {},
       "a repeated handle keeps its last offset"},
      {concat({block({{9, 90}}), block({{5, 50}, {4, 10}}), block({{5, 200}})}),
       {{5, 200}, {9, 60}},
       {},
       "blocks out of handle order: the map is in order, the last entry of a handle holds"},
      {concat({bad_crc, kEnd}), {{7, 70}}, {}, "a damaged CRC changes nothing"},
      {concat({size_2049, kEnd}), {}, Cut{0, 11}, "a block of 2049 bytes ends the map before it"},
      // 6 bytes for the first block with its CRC, then 6 + 6 + 4 bytes from the damaged size on.
      {concat({block({{1, 10}}), size_0900, block({{3, 30}}), kEnd}),
       {{1, 10}},
       Cut{6, 16},
       "a later block of size 0x0900 ends the map, and its entries and those after it are not read"},
      {{0x00, 0x05, 0x03, 0x41}, {{3, -1}}, Cut{0, 1}, "0x41 alone is -1; data ends inside the block"},
      {{0x00, 0x04, 0x03, 0x01, 0x00, 0x00}, {{3, 1}}, {}, "0x01 is +1"},
      {{0x00, 0x06, 0x03, 0x80, 0x01}, {{3, 128}}, Cut{0, 1}, "0x80 0x01 is +128; the block lacks a byte"},
      {{0x00, 0x05, 0x83}, {{3, 0}}, Cut{0, 2}, "a handle cut by the end of the data; no offset byte left"},
      {concat({block({{1, 10}}), {0x00, 0x09, 0x01, 0x01, 0x01}}),
       {{1, 1}, {2, 1}},
       Cut{6, 4},
       "an entry cut by the end of the data in a later block"},
  };
  for (const Case& c : cases) {
    std::optional<ObjectMapCut> cut;
    EXPECT_EQ(read_object_map(c.bytes, &cut), c.want) << c.why;
    EXPECT_EQ(cut.has_value(), c.cut.has_value()) << c.why;
    if (cut && c.cut) {
      EXPECT_EQ(cut->offset, c.cut->offset) << c.why;
      EXPECT_EQ(cut->bytes_not_read, c.cut->bytes_not_read) << c.why;
    }
  }
  const ObjectMap read_big = read_object_map(big);
  EXPECT_EQ(read_big.size(), 1023u) << "a block of 2048 bytes is read";
  EXPECT_EQ(read_big.at(1023), 1023);
}

// A list of the same handles over and over keeps one entry per handle, the last offset of each,
// whatever order the handles come in.
TEST(ObjectMap, RepeatedBlocksCollapseToTheirDistinctHandles) {
  std::vector<uint8_t> bytes;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::pair<uint64_t, int64_t>> entries;
    for (int k = 0; k < 40; ++k) entries.emplace_back(round % 2 == 0 ? 1 : 3, round % 2 == 0 ? 1 : 3);
    bytes = concat({bytes, block(entries)});
    // Handles below every one read so far, new in odd rounds: 1000 + 2k.
    bytes = concat({bytes, block({{1001 + 2 * (round % 50), static_cast<int64_t>(round)}})});
  }
  bytes = concat({bytes, kEnd});
  const ObjectMap map = read_object_map(bytes);
  // Even rounds list 1..40, odd rounds 3, 6, .., 120 (deltas of 3 from 0); round 299 is the last odd
  // one and round 298 the last even one. The single-entry blocks list 1001, 1003, .., 1099.
  std::vector<std::pair<Handle, int64_t>> want;
  for (Handle h = 1; h <= 120; ++h) {
    if (h % 3 == 0)
      want.emplace_back(h, static_cast<int64_t>(h));
    else if (h <= 40)
      want.emplace_back(h, static_cast<int64_t>(h));
  }
  for (int k = 0; k < 50; ++k) want.emplace_back(1001 + 2 * k, 250 + k);
  EXPECT_EQ(map, ObjectMap(want.begin(), want.end()));
  EXPECT_EQ(map.size(), want.size());

  // 3,000 handles in descending order, then the same handles again with new offsets: each handle
  // once, at its second offset.
  std::vector<uint8_t> descending;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 3000; ++i)
      for (const uint8_t b : block({{static_cast<uint64_t>(5000 - i), 10000 * pass + i}}))
        descending.push_back(b);
  }
  const ObjectMap again = read_object_map(concat({descending, kEnd}));
  ASSERT_EQ(again.size(), 3000u);
  for (int i = 0; i < 3000; i += 7) EXPECT_EQ(again.at(static_cast<Handle>(5000 - i)), 10000 + i) << i;
  EXPECT_EQ(again.entries().front().first, 2001u);
  EXPECT_EQ(again.highest(), 5000u);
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
