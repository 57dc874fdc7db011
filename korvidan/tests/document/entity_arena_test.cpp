#include "korvidan/document/entity_arena.h"

#include "korvidan/document/document.h"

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

// A boxed record (here a spline) lies beside its entity in the arena; an entity copied or moved out
// of the shared record owns its own, and stays whole after the record and the arena are gone (the
// sanitizers see any read of freed memory).
TEST(EntityArena, BoxedRecordsJoinTheirEntityAndNeverOutliveTheArena) {
  Spline spline;
  spline.fit_points = {{0, 0, 0}, {1, 2, 0}, {3, 1, 0}};
  spline.degree = 2;
  auto arena = std::make_shared<EntityArena>();
  SharedEntity shared = make_shared_entity(Entity(spline), arena);
  SharedEntity other = make_shared_entity(Entity(spline), arena);
  const auto* slot = std::get_if<Box<Spline>>(&static_cast<const EntityVariant&>(*shared));
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(slot->borrows_memory());
  EXPECT_EQ((*slot)->fit_points.size(), 3u);

  const Entity copied = *other;
  Entity moved = std::move(make_entity_mut(shared));
  shared.reset();
  other.reset();
  arena.reset();  // the last holder of the arena's slabs

  for (const Entity* e : {&copied, static_cast<const Entity*>(&moved)}) {
    const auto* kept = std::get_if<Box<Spline>>(&static_cast<const EntityVariant&>(*e));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->borrows_memory());
    ASSERT_EQ((*kept)->fit_points.size(), 3u);
    EXPECT_EQ((*kept)->fit_points[1].y, 2);
    EXPECT_EQ((*kept)->degree, 2);
  }
}

}  // namespace entity_arena_test
}  // namespace korvidan
