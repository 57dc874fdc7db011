#include "korvidan/document/handle_index.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/support/keyed_hash.h"

namespace korvidan {
namespace handle_index_test {

// The index holds what a map given the same additions holds: each handle once, with the position
// given last, found by find, at and contains and met once by iteration, in the order the handles
// were first added; handles never added are not found, also those beside the added ones.
void expect_same_as_map(const std::vector<Handle>& added, const std::string& label) {
  HandleIndex index;
  KeyedHashMap<Handle, std::size_t> model;
  for (std::size_t i = 0; i < added.size(); ++i) {
    index.insert_or_assign(added[i], i);
    model.insert_or_assign(added[i], i);
  }
  ASSERT_EQ(index.size(), model.size()) << label;
  EXPECT_EQ(index.empty(), model.empty()) << label;
  for (const auto& [h, position] : model) {
    const auto it = index.find(h);
    ASSERT_NE(it, index.end()) << label << ": handle " << h;
    EXPECT_EQ(it->first, h) << label;
    EXPECT_EQ(it->second, position) << label << ": handle " << h;
    EXPECT_EQ(index.at(h), position) << label;
  }
  std::vector<Handle> first_added;
  KeyedHashMap<Handle, std::size_t> seen;
  for (const Handle h : added) {
    if (seen.emplace(h, 0).second) first_added.push_back(h);
  }
  std::vector<Handle> met;
  for (const auto& [h, position] : index) {
    met.push_back(h);
    EXPECT_EQ(position, model.at(h)) << label << ": handle " << h;
  }
  EXPECT_EQ(met, first_added) << label;
  for (const Handle h : added) {
    for (const Handle near : {h - 1, h + 1, h + 0x10000, h ^ (Handle{1} << 40)}) {
      EXPECT_EQ(index.contains(near), model.contains(near)) << label << ": handle " << near;
      EXPECT_EQ(index.find(near) == index.end(), !model.contains(near)) << label;
    }
  }
}

std::vector<Handle> run(Handle first, std::size_t count, Handle step) {
  std::vector<Handle> handles;
  for (std::size_t i = 0; i < count; ++i) handles.push_back(first + i * step);
  return handles;
}

TEST(HandleIndex, HoldsWhatAMapHolds) {
  std::mt19937_64 random(7);
  std::vector<Handle> scattered;
  for (int i = 0; i < 5000; ++i) scattered.push_back(random());
  std::vector<Handle> repeated = run(0x200, 3000, 1);
  for (int i = 0; i < 3000; i += 3) repeated.push_back(0x200 + i);  // given a later position
  std::vector<Handle> with_zero = run(0, 40, 1);                    // 0 is a handle like any other
  with_zero.push_back(0);
  std::vector<Handle> runs = run(0x30, 2000, 1);  // separate runs, the second added first
  const std::vector<Handle> later_run = run(0x10000, 2000, 1);
  runs.insert(runs.begin(), later_run.begin(), later_run.end());

  const struct {
    const char* label;
    std::vector<Handle> added;
  } cases[] = {
      {"empty", {}},
      {"one", {0x1F}},
      {"consecutive", run(0x100, 20000, 1)},
      {"descending", run(0x4E20, 20000, Handle(-1))},
      {"strided by powers of two", run(0x40, 20000, 0x1000)},
      {"largest handles", run(~Handle{0} - 5000, 5000, 1)},
      {"scattered", scattered},
      {"repeated", repeated},
      {"with zero", with_zero},
      {"runs", runs},
  };
  for (const auto& c : cases) expect_same_as_map(c.added, c.label);
}

// Handles made to share one bucket of 2^15 (the high half repeats the low half, so the two cancel
// in the fold) are held and found like any others.
TEST(HandleIndex, HandlesThatCrowdOneHomeAreHeld) {
  std::vector<Handle> crowded;
  for (Handle a = 1; a <= 20000; ++a) crowded.push_back((a << 15) | a);
  expect_same_as_map(crowded, "crowded");

  HandleIndex reserved;
  reserved.reserve(crowded.size());  // the buckets have their final number from the start
  for (std::size_t i = 0; i < crowded.size(); ++i) reserved.insert_or_assign(crowded[i], i);
  ASSERT_EQ(reserved.size(), crowded.size());
  for (std::size_t i = 0; i < crowded.size(); ++i) EXPECT_EQ(reserved.at(crowded[i]), i);
  EXPECT_FALSE(reserved.contains((Handle{20001} << 15) | 20001));
}

// Handles x * (2^b + 1) with x below 2^b fold into bucket 0 once the index has 2^b buckets: the
// high half repeats the low half. However the buckets come to that number (grown entry by entry,
// so that the crowding appears only when the last entry doubles them, or reserved up front), no
// chain grows long, so a lookup never walks more than a few entries; a chain of all the handles
// would make reading them quadratic.
TEST(HandleIndex, ChainsStayShortWhenHandlesFoldIntoOneBucket) {
  const struct {
    int bits;
    std::size_t count;
    bool reserved;
    const char* label;
  } cases[] = {
      {17, 65537, false, "65,537 handles: the 65,537th doubles the buckets to 2^17"},
      {16, 40000, true, "40,000 handles into 2^16 buckets reserved up front"},
      {12, 2049, false, "2,049 handles: the 2,049th doubles the buckets to 2^12"},
  };
  for (const auto& c : cases) {
    std::vector<Handle> added;
    for (Handle x = 1; x <= c.count; ++x) added.push_back(x * ((Handle{1} << c.bits) + 1));
    HandleIndex index;
    if (c.reserved) index.reserve(c.count);
    for (std::size_t i = 0; i < added.size(); ++i) index.insert_or_assign(added[i], i);
    EXPECT_LE(index.longest_chain(), 64u) << c.label;
    expect_same_as_map(added, c.label);
  }
}

TEST(HandleIndex, AtOfAnAbsentHandleThrows) {
  HandleIndex index;
  EXPECT_THROW(static_cast<void>(index.at(5)), std::out_of_range);
  index.insert_or_assign(5, 1);
  EXPECT_THROW(static_cast<void>(index.at(6)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(index.at(0)), std::out_of_range);
}

// A copy is an index of its own.
TEST(HandleIndex, CopiesAreIndependent) {
  HandleIndex index;
  for (Handle h = 1; h <= 100; ++h) index.insert_or_assign(h, h);
  HandleIndex copy = index;
  copy.insert_or_assign(7, 700);
  copy.insert_or_assign(1000, 1);
  EXPECT_EQ(index.at(7), 7u);
  EXPECT_FALSE(index.contains(1000));
  EXPECT_EQ(copy.at(7), 700u);
  EXPECT_EQ(copy.size(), 101u);
  std::size_t met = 0;
  for (const auto& entry : copy) met += entry.first != 0 ? 1 : 0;
  EXPECT_EQ(met, 101u);
}

}  // namespace handle_index_test
}  // namespace korvidan
