#include "control/view/viewport_index.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "preview/scene.h"

namespace orvane::control {
namespace viewport_index_test {

std::vector<uint32_t> BruteForce(const ItemBox& q, const std::vector<ItemBox>& boxes) {
  std::vector<uint32_t> out;
  if (!ViewportIndex::IsFiniteBox(q)) return out;
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    const ItemBox& b = boxes[i];
    if (!ViewportIndex::IsFiniteBox(b) ||
        (b.max_x >= q.min_x && q.max_x >= b.min_x && b.max_y >= q.min_y && q.max_y >= b.min_y)) {
      out.push_back(i);
    }
  }
  return out;
}

TEST(ViewportIndex, QueriesEqualBruteForceOnRandomScenes) {
  std::mt19937_64 random(11);
  for (int scene = 0; scene < 42; ++scene) {
    const uint32_t n = 1 + static_cast<uint32_t>(random() % (scene < 10 ? 100 : 5000));
    const double extent = std::ldexp(1.0, static_cast<int>(random() % 60) - 20);
    std::uniform_real_distribution<double> position(-extent, extent);
    // From scene 30 on the items mostly come in chains, as the pieces of a drawing's curves do: each
    // piece starts where the one before ended, so consecutive items share a cell for a few steps and
    // then cross into the next, or, in fine steps, stay in one cell for hundreds of items; the long
    // and the invalid items fall between pieces of one chain.
    const bool chained = scene >= 30;
    const double flat = scene % 3 == 0 ? 1e-6 : 1;  // some flat drawings
    std::uniform_real_distribution<double> step(-extent * 0.03, extent * 0.03);
    double pen_x = 0, pen_y = 0, pace = 1;
    std::vector<ItemBox> boxes;
    for (uint32_t i = 0; i < n; ++i) {
      const double x = position(random);
      const double y = position(random) * flat;
      const double size = (random() % 50 == 0) ? extent : extent * 1e-3 * (random() % 10);
      ItemBox box{x, y, x + size, y + size * 0.5};
      if (chained && size < extent && random() % 100 != 0) {
        const double to_x = pen_x + step(random) * pace, to_y = pen_y + step(random) * pace * flat;
        box = {std::min(pen_x, to_x), std::min(pen_y, to_y), std::max(pen_x, to_x), std::max(pen_y, to_y)};
        pen_x = to_x;
        pen_y = to_y;
      } else if (size < extent) {  // a new chain starts here
        pen_x = x;
        pen_y = y;
        pace = random() % 2 == 0 ? 1 : 0.01;
      }
      if (random() % 97 == 0) box.max_x = NAN;                  // invalid: not finite
      if (random() % 89 == 0) std::swap(box.min_y, box.max_y);  // invalid when the size is not 0
      boxes.push_back(box);
    }
    // Built over the bounds, and over a frame that holds only part of the items (those outside it
    // crowd its border cells): the answers must not depend on it.
    const double f = extent * 0.3;
    const ItemBox frame{position(random) * 0.5 - f, position(random) * 0.5 - f, position(random) * 0.5 + f,
                        position(random) * 0.5 + f};
    for (const ItemBox* grid : {static_cast<const ItemBox*>(nullptr), &frame}) {
      ViewportIndex index;
      index.Build(n, boxes, grid);
      for (int query = 0; query < 40; ++query) {
        const double x = position(random) * 1.2;
        const double y = position(random) * 1.2;
        const double w = extent * std::ldexp(1.0, -static_cast<int>(random() % 12));
        const ItemBox q = query == 0 ? ItemBox{-4 * extent, -4 * extent, 4 * extent, 4 * extent}
                                     : ItemBox{x, y, x + w, y + w};
        std::vector<uint32_t> got;
        ViewportQueryStats stats;
        index.Query(q, boxes, got, &stats);
        ASSERT_EQ(got, BruteForce(q, boxes))
            << "scene " << scene << " query " << query << " framed " << !!grid;
        if (query == 0) {
          EXPECT_TRUE(stats.full_view);
        }
        std::vector<uint32_t> again;
        index.Query(q, boxes, again);
        ASSERT_EQ(again, got) << "the same query twice";
        std::vector<ItemRun> runs;
        index.QueryRuns(q, boxes, runs);
        std::vector<uint32_t> expanded;
        for (size_t r = 0; r < runs.size(); ++r) {
          ASSERT_LT(runs[r].first, runs[r].end);
          if (r > 0) {
            ASSERT_LT(runs[r - 1].end, runs[r].first) << "runs are ascending and apart";
          }
          for (uint32_t i = runs[r].first; i < runs[r].end; ++i) expanded.push_back(i);
        }
        ASSERT_EQ(expanded, got) << "runs hold the same items";
      }
    }
  }
}

// A cell keeps runs of consecutive items; a run ends where the next item sits in another cell or is
// an overflow or invalid item. One row of 20 cells, each 19.95 wide: bounds x 1 .. 400, y 0 .. 1.
TEST(ViewportIndex, RunsEndWhereTheNextItemIsNotInTheCell) {
  const std::vector<ItemBox> boxes = {
      {1, 0, 2, 1},     // 0: cell 0
      {3, 0, 4, 1},     // 1: cell 0
      {41, 0, 42, 1},   // 2: cell 2, between items of cell 0
      {5, 0, 6, 1},     // 3: cell 0
      {NAN, 0, 1, 1},   // 4: invalid
      {7, 0, 8, 1},     // 5: cell 0
      {60, 0, 400, 1},  // 6: overflow, over 18 cells
      {9, 0, 10, 1},    // 7: cell 0
  };
  ViewportIndex index;
  index.Build(static_cast<uint32_t>(boxes.size()), boxes);
  ASSERT_EQ(index.columns(), 20u);
  ASSERT_EQ(index.overflow(), std::vector<uint32_t>{6});
  struct Case {
    ItemBox q;
    std::vector<uint32_t> want;
    const char* why;
  };
  const Case cases[] = {
      {{0, 0, 15, 1}, {0, 1, 3, 4, 5, 7}, "all of cell 0 untested, not what lies between its runs"},
      {{40, 0, 43, 1}, {2, 4}, "item 2 sits in cell 2, not in a run of cell 0"},
      {{5, 0, 6, 1}, {3, 4}, "part of cell 0: its items tested one by one"},
      {{100, 0, 101, 1}, {4, 6}, "the overflow item alone"},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    index.Query(c.q, boxes, got);
    EXPECT_EQ(got, c.want) << c.why;
  }
  // The five items of cell 0 are visited once each: none of the others rides along in its runs.
  ViewportQueryStats stats;
  std::vector<uint32_t> got;
  index.Query({5, 0, 6, 1}, boxes, got, &stats);
  EXPECT_EQ(stats.entries, 5u);
  EXPECT_EQ(stats.tested, 7u) << "five of cell 0, the overflow item and the invalid one";
  EXPECT_EQ(stats.overflow, 1u);
}

TEST(ViewportIndex, GridIsSizedFromCountAndAspect) {
  struct Case {
    uint32_t n;
    ItemBox bounds;
    uint32_t columns, rows;
    const char* why;
  };
  const Case cases[] = {
      {64, {0, 0, 10, 20}, 1, 1, "a tall drawing of 64 items is one cell"},
      {64, {0, 0, 50, 10}, 3, 1, "a wide one gets ceil(sqrt(5)) columns in one row"},
      {100, {0, 5, 1000, 5}, 512, 1, "a horizontal line reaches 512 columns"},
      {6400, {0, 0, 100, 30}, 19, 6, "100 cells: ceil(sqrt(100 x 100 / 30)) columns"},
  };
  for (const Case& c : cases) {
    std::vector<ItemBox> boxes(c.n, ItemBox{c.bounds.min_x, c.bounds.min_y, c.bounds.min_x, c.bounds.min_y});
    boxes.back() = ItemBox{c.bounds.max_x, c.bounds.max_y, c.bounds.max_x, c.bounds.max_y};
    ViewportIndex index;
    index.Build(c.n, boxes);
    EXPECT_EQ(index.columns(), c.columns) << c.why;
    EXPECT_EQ(index.rows(), c.rows) << c.why;
  }
}

TEST(ViewportIndex, EdgesInvalidItemsAndQueryBoxes) {
  const std::vector<ItemBox> boxes = {
      {0, 0, 1, 1}, {5, 5, 6, 6}, {NAN, 0, 1, 1}, {0, 0, 100, 100}, {9, 9, 10, 10}};
  ViewportIndex index;
  index.Build(static_cast<uint32_t>(boxes.size()), boxes);
  EXPECT_EQ(index.invalid(), std::vector<uint32_t>{2});
  std::vector<uint32_t> got;
  index.Query({6, 6, 7, 7}, boxes, got);
  EXPECT_EQ(got, (std::vector<uint32_t>{1, 2, 3})) << "touching at an edge counts; invalid items come along";
  index.Query({NAN, 0, 1, 1}, boxes, got);
  EXPECT_TRUE(got.empty());
  index.Query({200, 200, 300, 300}, boxes, got);
  EXPECT_EQ(got, std::vector<uint32_t>{2}) << "outside the bounds only the invalid list";
  index.Build(7, boxes);  // two items past the end of the list count as invalid
  EXPECT_EQ(index.invalid(), (std::vector<uint32_t>{2, 5, 6}));

  EXPECT_EQ(ViewportIndex::CellOf(NAN, 0, 10, 8), 0u);
  EXPECT_EQ(ViewportIndex::CellOf(10, 0, 10, 8), 7u);
  EXPECT_EQ(ViewportIndex::CellOf(1e308, -1e308, 1.5e308, 4), 3u) << "an overflowing span";
  EXPECT_EQ(ViewportIndex::CellOf(0, -1e308, 1e308, 4), 2u);
}

TEST(ViewportIndex, SceneBoxesFollowTheItems) {
  CadTqDocument scene;
  scene.layers.push_back({});
  scene.segments.push_back({0, 0, 10, 5, kSceneWhite, 0, 25, 2.0});
  scene.segments.push_back({NAN, 0, 10, 5});
  scene.fill_points = {{1, 1}, {3, 1}, {NAN, NAN}, {2, -4}, {INFINITY, 0}};
  scene.fills.push_back({0, 5, kSceneWhite, 0, 0});
  scene.fills.push_back({2, 1, kSceneWhite, 0, 0});  // a separator alone: no box
  scene.text_chars = {'A', 'B'};
  scene.texts.push_back({100, 200, 2.0, 0.0, 0, 2, kSceneWhite, 0});
  SceneIndex index;
  index.Build(&scene);
  EXPECT_EQ(index.segment_boxes()[0].min_x, -1.0) << "half the width on every side";
  EXPECT_EQ(index.segment_boxes()[0].max_y, 6.0);
  EXPECT_TRUE(std::isnan(index.segment_boxes()[1].min_x));
  EXPECT_EQ(index.fill_boxes[0].min_y, -4.0);
  EXPECT_EQ(index.fill_boxes[0].max_x, 3.0);
  EXPECT_FALSE(ViewportIndex::IsFiniteBox(index.fill_boxes[1]));
  // ((0 + 1) x (0 + 4) + (0 + 1) x (3 x 2 + 4) x 1) x 2 = 28
  EXPECT_EQ(index.text_boxes[0].min_x, 72.0);
  EXPECT_EQ(index.text_boxes[0].max_y, 228.0);
  std::vector<uint32_t> got;
  index.segments.Query({1000, 1000, 1001, 1001}, index.segment_boxes(), got);
  EXPECT_EQ(got, std::vector<uint32_t>{1}) << "a segment with a NaN end comes with every query";
  index.Build(nullptr);
  EXPECT_EQ(index.segments.item_count(), 0u);
}

// A closed drawing leaves nothing behind: the lists of a big scene run to hundreds of megabytes.
TEST(ViewportIndex, ClearingGivesTheStorageBack) {
  CadTqDocument scene;
  scene.layers.push_back({});
  for (int i = 0; i < 5000; ++i) {
    const double x = i % 100, y = i / 100;
    scene.segments.push_back({x, y, x + 0.5, y + 0.5, kSceneWhite, 0, 0, 0.0});
  }
  scene.segments.push_back({NAN, 0, 1, 1, kSceneWhite, 0, 0, 0.0});   // on the invalid list
  scene.segments.push_back({0, 0, 100, 50, kSceneWhite, 0, 0, 0.0});  // on the overflow list
  SceneIndex index;
  index.Build(&scene);
  EXPECT_GE(index.HeldBytes(), scene.segments.size() / 8) << "a query's mark per segment at least";
  index.Clear();
  EXPECT_EQ(index.HeldBytes(), 0u);
}

}  // namespace viewport_index_test
}  // namespace orvane::control
