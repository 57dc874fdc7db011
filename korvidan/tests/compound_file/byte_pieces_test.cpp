/*
 * Checks that a buffer is cut into indexed pieces and that joining them gives it back, even when
 * the pieces arrive out of order.
 */
#include "korvidan/compound_file/byte_pieces.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace byte_pieces_test {

TEST(BytePieces, SplitAndJoin) {
  std::vector<uint8_t> bytes(9000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
  const std::vector<BytePiece> pieces = split_into_pieces(bytes);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].bytes.size(), 4096u);
  // 9000 = 2 x 4096 + 808, so the last piece is short.
  EXPECT_EQ(pieces[2].bytes.size(), 808u);
  EXPECT_EQ(pieces[2].index, 2u);
  EXPECT_EQ(join_chunks(pieces), bytes);
  EXPECT_TRUE(split_into_pieces({}).empty());
  EXPECT_EQ(split_into_pieces(bytes, 0).size(), bytes.size()) << "a piece size of 0 counts as 1";

  // Pieces are joined by index; equal indexes keep their order.
  const std::vector<BytePiece> shuffled = {{{3}, 2}, {{1}, 0}, {{2}, 1}, {{4}, 2}};
  // The two pieces of index 2 hold 3 and 4, listed in that order.
  EXPECT_EQ(join_chunks(shuffled), (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace byte_pieces_test
}  // namespace korvidan
