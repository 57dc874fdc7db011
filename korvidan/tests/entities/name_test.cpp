#include "korvidan/entities/name.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace name_test {

TEST(Name, ComparesAndConvertsAsItsText) {
  const Name walls("Walls");
  EXPECT_EQ(walls, "Walls");
  EXPECT_EQ(walls, std::string("Walls"));
  EXPECT_NE(walls, "WALLS");
  EXPECT_EQ(std::string_view(walls), "Walls");
  EXPECT_STREQ(walls.c_str(), "Walls");
  EXPECT_TRUE(Name().empty());
  EXPECT_EQ(Name(""), Name());
  Name moved = walls;
  const Name taken = std::move(moved);
  EXPECT_EQ(taken, walls);
  EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move): a moved-from name is empty
}

// One shared text per distinct name, also when several threads ask at once (the DWG builder's
// jobs); the names outlive the pool.
TEST(NamePool, HandsOutOneSharedTextPerName) {
  std::vector<std::vector<Name>> per_thread(4);
  {
    NamePool pool;
    std::vector<std::thread> threads;
    for (std::vector<Name>& names : per_thread) {
      threads.emplace_back([&pool, &names] {
        for (int i = 0; i < 200; ++i) names.push_back(pool.intern("Layer-" + std::to_string(i % 50)));
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(pool.size(), 50u);
  }
  for (const std::vector<Name>& names : per_thread) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(names[i], "Layer-" + std::to_string(i % 50));
      EXPECT_EQ(names[i].data(), per_thread[0][i].data()) << "the same text, not a copy of it";
    }
  }
}

}  // namespace name_test
}  // namespace korvidan
