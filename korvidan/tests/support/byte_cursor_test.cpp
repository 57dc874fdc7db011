/*
 * Checks the two ways of reading little-endian values: the cursor moves through a buffer and
 * reports a short read as an error result, while the fixed loads take an offset and throw.
 */
#include "korvidan/support/byte_cursor.h"

#include <vector>

#include <gtest/gtest.h>

#include "korvidan/support/internal_failure.h"

namespace korvidan {
namespace byte_cursor_test {

TEST(ByteCursor, ReadsLittleEndianAndFailsAtTheEnd) {
  // The reads take 2 + 2 + 4 = 8 of the 9 bytes, so one is left when the next read wants four.
  const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA};
  ByteCursor c{bytes};
  EXPECT_EQ(c.read_u16().value(), 0x0201);
  EXPECT_EQ(c.read_u16().value(), 0x0403);
  EXPECT_EQ(c.read_i32().value(), -1);
  EXPECT_EQ(c.remaining(), 1u);
  const Result<uint32_t> past = c.read_u32();
  ASSERT_FALSE(past.has_value());
  EXPECT_EQ(past.error().to_string(),
            "IO error: failed to fill whole buffer (4 bytes wanted at offset 8 of 9)");
  EXPECT_EQ(c.pos, bytes.size()) << "a failed read leaves the position at the end";

  ByteCursor s{bytes};
  // The target of a seek is absolute: going from 2 to 10 wants 8 bytes.
  s.pos = 2;
  const Result<void> seek = s.seek(10);
  ASSERT_FALSE(seek.has_value());
  EXPECT_EQ(seek.error().to_string(),
            "IO error: failed to fill whole buffer (8 bytes wanted at offset 2 of 9)");
  EXPECT_EQ(s.pos, bytes.size());
  // The position is 9 here, and 9 + UINT64_MAX would wrap to 8, which looks like it is inside the
  // buffer.
  EXPECT_FALSE(s.take(UINT64_MAX).has_value()) << "a huge length cannot wrap the bounds check";
  EXPECT_TRUE(s.seek(8).has_value());
  EXPECT_EQ(s.take(1).value()[0], 0xAA);
}

TEST(ByteCursor, FixedLoadsOutsideTheirBufferAreInternalFailures) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4};
  EXPECT_EQ(load_le32(bytes, 0), 0x04030201u);
  // A load at offset 1 needs bytes 1 to 4, but the last index is 3.
  EXPECT_THROW(load_le32(bytes, 1), InternalFailure);
  EXPECT_THROW(load_le64(bytes, UINT64_MAX), InternalFailure);
}

}  // namespace
}  // namespace korvidan
