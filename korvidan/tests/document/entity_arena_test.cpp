#include "korvidan/document/entity_arena.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace entity_arena_test {

// Every block is aligned as asked and lies apart from every other, also across slab ends, for
// blocks larger than any slab and in slabs of the largest size; writing each block whole shows an
// overrun to the sanitizers.
TEST(EntityArena, GivesAlignedDisjointBlocksAcrossSlabs) {
  struct Ask {
    std::size_t bytes;
    std::size_t alignment;
  };
  const Ask asks[] = {{1, 1}, {3, 2}, {24, 8}, {5, 16}, {7, 4}, {16, 16}, {300, 8}};
  const Ask large[] = {{40000, 16}, {2 * 1024 * 1024 + 3, 8}};  // beyond the first and the largest slab

  EntityArena arena;
  std::vector<std::pair<std::byte*, std::size_t>> given;
  std::size_t total = 0;
  const auto take = [&](const Ask& ask) {
    auto* block = static_cast<std::byte*>(arena.allocate(ask.bytes, ask.alignment));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % ask.alignment, 0u) << ask.bytes << " bytes";
    std::memset(block, 0xab, ask.bytes);
    given.emplace_back(block, ask.bytes);
    total += ask.bytes;
  };
  for (int round = 0; round < 300; ++round) {
    for (const Ask& ask : asks) take(ask);
    if (round == 10 || round == 200) {
      for (const Ask& ask : large) take(ask);
    }
  }
  for (int i = 0; i < 2048; ++i) take({4096, 16});  // 8 MiB: slabs of the largest size

  std::sort(given.begin(), given.end());
  for (std::size_t i = 1; i < given.size(); ++i) {
    ASSERT_LE(given[i - 1].first + given[i - 1].second, given[i].first) << "blocks overlap";
  }
  EXPECT_GE(arena.reserved_bytes(), total);
}

}  // namespace entity_arena_test
}  // namespace korvidan
