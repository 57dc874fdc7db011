/*
 * Checks a map that iterates in insertion order and also finds entries by key and by position.
 * After inserts, replacements and removals the tests compare these views with each other, since a
 * change to the order must reach the key lookup too.
 */
#include "korvidan/support/ordered_map.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace ordered_map_test {

using Map = OrderedMap<std::string, int>;

std::vector<std::string> keys_of(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

TEST(OrderedMap, KeepsInsertionOrderAndFindsByKeyAndPosition) {
  Map map;
  EXPECT_TRUE(map.try_insert("c", 3));
  EXPECT_TRUE(map.try_insert("a", 1));
  EXPECT_TRUE(map.try_insert("b", 2));
  EXPECT_FALSE(map.try_insert("a", 10)) << "a present key is not replaced";
  EXPECT_EQ(keys_of(map), (std::vector<std::string>{"c", "a", "b"}));
  ASSERT_NE(map.find(std::string("a")), nullptr);
  // Still 1, so the refused insert of 10 left the stored value alone.
  EXPECT_EQ(*map.find(std::string("a")), 1);
  EXPECT_EQ(map.position_of(std::string("b")), 2u);
  EXPECT_EQ(map.value_at(0), 3);
  EXPECT_EQ(map.find(std::string("z")), nullptr);
}

TEST(OrderedMap, ReplaceKeepsThePositionAndReturnsTheOldValue) {
  Map map;
  map.try_insert("x", 1);
  map.try_insert("y", 2);
  EXPECT_EQ(map.insert_or_replace("x", 5), 1);
  // A new key has no old value to return and goes to the end.
  EXPECT_EQ(map.insert_or_replace("z", 7), std::nullopt);
  EXPECT_EQ(keys_of(map), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(map.value_at(0), 5);
}

TEST(OrderedMap, RemoveMovesLaterEntriesUpAndKeepsTheIndexRight) {
  Map map;
  for (int i = 0; i < 5; ++i) map.try_insert(std::to_string(i), i);
  EXPECT_EQ(map.remove(std::string("1")), 1);
  EXPECT_EQ(map.remove(std::string("1")), std::nullopt);
  EXPECT_EQ(keys_of(map), (std::vector<std::string>{"0", "2", "3", "4"}));
  // Each later key has to be found at its new place: had "2" kept its old position 2, it would now
  // give the value of "3".
  for (int i : {0, 2, 3, 4}) {
    ASSERT_NE(map.find(std::to_string(i)), nullptr) << i;
    EXPECT_EQ(*map.find(std::to_string(i)), i);
  }
  EXPECT_EQ(map.position_of(std::string("4")), 3u);
  map.clear();
  EXPECT_TRUE(map.empty());
  // Clearing must empty the key lookup as well as the entries.
  EXPECT_FALSE(map.contains(std::string("0")));
}

}  // namespace
}  // namespace korvidan
