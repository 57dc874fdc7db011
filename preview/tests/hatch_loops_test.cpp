// Hatch boundary loops: edge pieces, the joining of pieces into chains and loops, and the endpoint
// index that replaces the plain scan for large paths.
#include "preview/hatch_loops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "preview/chain_endpoint_index.h"

namespace orvane::preview {
namespace hatch_loops_test {

using korvidan::HatchBoundaryPath;
using korvidan::HatchEdge;
using korvidan::Vector2;

constexpr double kPi = std::numbers::pi;

HatchEdge arc(double start, double end, bool ccw = true, double radius = 1) {
  return korvidan::HatchCircularArcEdge{{0, 0}, radius, start, end, ccw};
}
HatchEdge segment(Vector2 a, Vector2 b) {
  return korvidan::HatchLineEdge{a, b};
}

HatchBoundaryPath path_of(std::vector<HatchEdge> edges, uint32_t flags = 0) {
  HatchBoundaryPath p;
  p.edges = std::move(edges);
  p.flags = flags;
  return p;
}

// The four edges of a square with its lower left corner at (x, y).
std::vector<HatchEdge> square(double x, double y, double side = 1) {
  return {segment({x, y}, {x + side, y}), segment({x + side, y + side}, {x + side, y}),
          segment({x + side, y + side}, {x, y + side}), segment({x, y}, {x, y + side})};
}

// A cubic spline edge of four control points at (5, 5).
HatchEdge collapsed_spline() {
  korvidan::HatchSplineEdge edge;
  edge.degree = 3;
  edge.control_points.assign(4, {5, 5, 1});
  edge.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  return edge;
}

TEST(HatchLoops, EdgePieces) {
  const double inf = std::numeric_limits<double>::infinity();
  korvidan::HatchPolylineEdge half;
  half.vertices = {{0, 0, 1}, {2, 0, 0}};
  korvidan::HatchSplineEdge too_few;
  too_few.degree = 3;
  too_few.control_points = {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}};
  too_few.fit_points = {{0, 0}, {5, 5}};
  const korvidan::HatchEdge collapsed = collapsed_spline();
  struct Case {
    HatchEdge edge;
    size_t points;
    const char* why;
  } cases[] = {
      {arc(0, 2 * kPi), 65, "a full circle: 64 pieces"},
      {arc(0, kPi / 2), 17, "a quarter: 16 pieces"},
      {arc(0, 0.1), 9, "at least 8 pieces"},
      {arc(0, 20), 129, "at most 128 pieces"},
      {arc(1, 1), 9, "equal angles: 9 equal points"},
      {arc(0, -inf), 0, "a sweep of minus infinity: an empty piece, not an endless loop"},
      {arc(std::nan(""), 1), 0, "a NaN sweep: likewise"},
      {korvidan::HatchEdge(half), 33, "a bulge of 1: a half circle of 32 pieces"},
      {korvidan::HatchEdge(too_few), 2, "a degree not below the control points: the fit points"},
      {collapsed, 1, "a cubic spline whose four control points coincide: one point"},
  };
  for (const Case& c : cases) EXPECT_EQ(tessellate_hatch_edge(c.edge).size(), c.points) << c.why;
  // A finite sweep, however negative, is brought into [0, 2 pi) in one step.
  const size_t huge = tessellate_hatch_edge(arc(0, -1e300)).size();
  EXPECT_GE(huge, 9u);
  EXPECT_LE(huge, 65u);
  EXPECT_EQ(tessellate_hatch_edge(arc(0, -kPi / 2)).size(), 49u)
      << "above -2 pi: the sweep plus 2 pi, 3 pi / 2";

  // A clockwise arc from 0 to pi/2 runs over the quarter below the x axis, from 3pi/2 on.
  const std::vector<Vector2> cw = tessellate_hatch_edge(arc(0, kPi / 2, false));
  EXPECT_NEAR(cw.front().x, 0, 1e-12);
  EXPECT_NEAR(cw.front().y, -1, 1e-12);
  EXPECT_NEAR(cw.back().x, 1, 1e-12);
  const std::vector<Vector2> bulge = tessellate_hatch_edge(korvidan::HatchEdge(half));
  EXPECT_NEAR(bulge[16].x, 1, 1e-12);
  EXPECT_NEAR(bulge[16].y, -1, 1e-12) << "a positive bulge bends to the right of its direction";

  // A rational spline edge with a weight of 0 uses 1 there: the same as weights of 1.
  korvidan::HatchSplineEdge rational;
  rational.degree = 2;
  rational.rational = true;
  rational.control_points = {{0, 0, 1}, {1, 1, 0}, {2, 0, 1}};
  korvidan::HatchSplineEdge plain = rational;
  plain.rational = false;
  EXPECT_EQ(tessellate_hatch_edge(rational), tessellate_hatch_edge(plain));
}

// Three segments of a triangle with a gap of `g` at every corner.
HatchBoundaryPath gapped_triangle(double g) {
  return path_of({segment({0, 0}, {1, 0}), segment({1, g}, {0, 1}), segment({0, 1 + g}, {0, g})});
}

TEST(HatchLoops, JoiningPiecesIntoLoops) {
  korvidan::HatchPolylineEdge quad;
  quad.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  quad.closed = true;
  korvidan::HatchPolylineEdge dot;
  dot.vertices = {{3, 3, 0}};
  dot.closed = true;
  std::vector<HatchEdge> three;
  for (double x : {0.0, 5.0, 10.0}) {
    for (const HatchEdge& e : square(x, 0)) three.push_back(e);
  }
  std::vector<HatchEdge> two;
  for (double x : {0.0, 5.0}) {
    for (const HatchEdge& e : square(x, 0)) two.push_back(e);
  }
  struct Case {
    std::vector<HatchBoundaryPath> paths;
    std::vector<size_t> loops;  // points per loop
    const char* why;
  } cases[] = {
      {{path_of({arc(0, 2 * kPi)})}, {65}, "a full circle closes itself: nothing is appended"},
      {{path_of({korvidan::HatchEdge(quad)})}, {5}, "a closed polyline ends on its first vertex"},
      {{path_of({korvidan::HatchEdge(dot)})}, {}, "one vertex gives fewer than 3 points"},
      {{path_of(square(0, 0))}, {5}, "four lines in any order and direction make one loop"},
      {{path_of(three)}, {5, 5, 5}, "three separate squares: three loops"},
      {{path_of(two)}, {11}, "two squares: one loop across the gap, through the single-loop pass"},
      {{path_of(square(0, 0), 8), path_of(square(0, 0), 32)}, {}, "text-box and bit-32 paths are skipped"},
      {{gapped_triangle(0.0316)}, {7}, "ends 0.0316 apart join into one chain, then one loop"},
      {{gapped_triangle(0.0317)}, {}, "0.0317 apart: three chains of two points, each dropped"},
      {{path_of(std::vector<HatchEdge>(400, collapsed_spline()))},
       {},
       "400 spline edges that are one point each: one point in all, no loop"},
  };
  for (const Case& c : cases) {
    const std::vector<HatchLoop> loops = hatch_boundary_loops(c.paths);
    ASSERT_EQ(loops.size(), c.loops.size()) << c.why;
    for (size_t i = 0; i < loops.size(); ++i) EXPECT_EQ(loops[i].size(), c.loops[i]) << c.why;
  }
}

// The plain scan of the joining pass, for comparing the index with.
NearestEndpoint plain_scan(const std::vector<std::vector<Vector2>>& pieces, const std::vector<uint64_t>& live,
                           Vector2 first, Vector2 last) {
  NearestEndpoint best;
  for (uint64_t pos = 0; pos < live.size(); ++pos) {
    const std::vector<Vector2>& p = pieces[live[pos]];
    const struct {
      Vector2 q, e;
      uint8_t reverse, side;
    } c[4] = {
        {last, p.front(), 0, 0}, {last, p.back(), 1, 0}, {first, p.back(), 0, 1}, {first, p.front(), 1, 1}};
    for (const auto& k : c) {
      const double d2 = (k.q.x - k.e.x) * (k.q.x - k.e.x) + (k.q.y - k.e.y) * (k.q.y - k.e.y);
      if (best.reverse == 2 || d2 < best.squared_distance) best = {d2, pos, k.reverse, k.side};
    }
  }
  return best;
}

TEST(ChainEndpointIndex, AgreesWithThePlainScanTiesIncluded) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    // Coordinates on a coarse grid, so that equal distances and equal points are common.
    std::uniform_int_distribution<int> coordinate(0, 6);
    const size_t count = 128 + seed * 37;
    std::vector<std::vector<Vector2>> pieces(count);
    for (auto& p : pieces) {
      p = {{1.0 * coordinate(random), 1.0 * coordinate(random)},
           {1.0 * coordinate(random), 1.0 * coordinate(random)}};
    }
    std::optional<ChainEndpointIndex> index = build_endpoint_index(pieces, count);
    ASSERT_TRUE(index.has_value());
    std::vector<uint64_t> live = index->live;
    // Join the pieces one by one as the joining pass does, checking every search.
    while (!live.empty()) {
      const Vector2 first{1.0 * coordinate(random), 1.0 * coordinate(random)};
      const Vector2 last{1.0 * coordinate(random), 1.0 * coordinate(random)};
      NearestEndpoint found;
      nearest_endpoint(*index, index->root, last, 0, found);
      nearest_endpoint(*index, index->root, first, 1, found);
      const NearestEndpoint want = plain_scan(pieces, live, first, last);
      ASSERT_EQ(found.owner, want.owner) << "seed " << seed;
      ASSERT_EQ(found.reverse, want.reverse) << "seed " << seed;
      ASSERT_EQ(found.side, want.side) << "seed " << seed;
      ASSERT_EQ(found.squared_distance, want.squared_distance);
      const uint64_t position = found.owner;
      const uint64_t piece = live[position];
      live[position] = live.back();
      live.pop_back();
      set_endpoint_owner(*index, piece, kNoEndpoint);
      if (position < live.size()) set_endpoint_owner(*index, live[position], position);
    }
    NearestEndpoint none;
    nearest_endpoint(*index, index->root, {0, 0}, 0, none);
    EXPECT_EQ(none.reverse, 2) << "every piece joined: no candidate";
  }
  std::vector<std::vector<Vector2>> few(127, {{0, 0}, {1, 1}});
  EXPECT_FALSE(build_endpoint_index(few, few.size()).has_value()) << "fewer than 128 pieces";
  few.resize(200, {{0, 0}, {1, 1}});
  few[150].back().x = std::nan("");
  EXPECT_FALSE(build_endpoint_index(few, few.size()).has_value()) << "a NaN end point";
}

TEST(HatchLoops, IndexedAndPlainJoiningGiveTheSameLoops) {
  // 127 and 128 pieces of one polygon, shuffled: the second goes through the index.
  for (const size_t n : {127u, 128u}) {
    std::vector<HatchEdge> edges;
    for (size_t i = 0; i < n; ++i) {
      const double a = 2 * kPi * static_cast<double>(i) / static_cast<double>(n);
      const double b = 2 * kPi * static_cast<double>(i + 1) / static_cast<double>(n);
      edges.push_back(segment({std::cos(a), std::sin(a)}, {std::cos(b), std::sin(b)}));
    }
    std::shuffle(edges.begin(), edges.end(), std::mt19937(7));
    const std::vector<HatchLoop> loops = hatch_boundary_loops(std::vector<HatchBoundaryPath>{path_of(edges)});
    ASSERT_EQ(loops.size(), 1u) << n;
    EXPECT_EQ(loops[0].size(), n + 1) << n;
  }
}

// Every edge, point, search and loop point of a path is taken from the work budget: unbounded, it says
// what the path cost; given less, the loops stop where it ran out.
TEST(HatchLoops, TheWorkOfThePathsIsTakenFromTheBudget) {
  std::vector<HatchEdge> edges;
  for (size_t i = 0; i < 200; ++i) {
    const double a = 2 * kPi * static_cast<double>(i) / 200;
    const double b = 2 * kPi * static_cast<double>(i + 1) / 200;
    edges.push_back(segment({std::cos(a), std::sin(a)}, {std::cos(b), std::sin(b)}));
  }
  std::shuffle(edges.begin(), edges.end(), std::mt19937(3));
  const std::vector<HatchBoundaryPath> paths = {path_of(edges), path_of(square(5, 5))};
  nurbs::WorkBudget whole;
  ASSERT_EQ(hatch_boundary_loops(paths, nullptr, &whole).size(), 2u);
  EXPECT_FALSE(whole.spent());
  nurbs::WorkBudget part{whole.taken / 2};
  EXPECT_TRUE(hatch_boundary_loops(paths, nullptr, &part).empty()) << "the first path is not finished";
  EXPECT_TRUE(part.spent());
}

}  // namespace hatch_loops_test
}  // namespace orvane::preview
