#include "preview/curve_tally.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace orvane::preview {
namespace {

constexpr double kPi = std::numbers::pi;

// Pieces of an arc cut by size, each case worked by hand from r (1 - cos(step / 2)) = tolerance.
TEST(CurveTally, ArcPiecesBySize) {
  struct Case {
    double tolerance;
    double radius;
    double sweep;
    uint64_t fixed;
    uint64_t pieces;
    const char* why;
  };
  const Case cases[] = {
      {0.02, 1, 2 * kPi, 96, 16, "step 4 asin(0.1) = 0.4007: 15.7 steps a turn"},
      {0.02, 1, kPi / 2, 96, 4, "a quarter turn: 3.9 steps, and at least 4"},
      {0.02, -1, -kPi / 2, 96, 4, "a negative radius and sweep count by their size"},
      {0.02, 100, 2 * kPi, 96, 96, "157 steps a turn, held to the fixed count"},
      {0.02, 0.01, 2 * kPi, 96, 8, "a circle within the tolerance: its least, 8"},
      {0.02, 0.01, 1.5 * kPi, 96, 6, "three quarters of a turn: at least 6"},
      {0.02, NAN, 2 * kPi, 96, 96, "no radius: the fixed count"},
      {0.02, 1, INFINITY, 96, 96, "no sweep: the fixed count"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(arc_pieces_by_size(c.tolerance, c.radius, c.sweep, c.fixed), c.pieces) << c.why;
  }
}

// A spline's pieces a span: the chord error of 4 pieces falls with the square of the pieces.
TEST(CurveTally, SplineSpanPieces) {
  EXPECT_EQ(spline_span_pieces(1, 0.5), 4u) << "four pieces are close enough";
  EXPECT_EQ(spline_span_pieces(1, 4), 8u) << "8 pieces: 4 (4 / 8)^2 = 1";
  EXPECT_EQ(spline_span_pieces(1, 4.5), 9u) << "8 pieces stray by 1.125, 9 by 0.89";
  EXPECT_EQ(spline_span_pieces(1, 64), 32u) << "the most a span takes";
  EXPECT_EQ(spline_span_pieces(1, 65), 0u) << "more: sampled by its turning";
  EXPECT_EQ(spline_span_pieces(1, INFINITY), 0u) << "an unknown error: sampled by its turning";
  EXPECT_EQ(spline_span_pieces(1, NAN), 0u);
}

// The tally counts at least what the curves make: sizes are rounded up to their class, and a block
// placed with a stretch counts its curves as large as they are drawn.
TEST(CurveTally, CountsNoFewerSegmentsThanTheCurvesMake) {
  CurveTally block;
  block.add_arc(0.5, 2 * kPi, 48);
  block.add_arc(0.7, kPi, 24);
  CurveTally scene;
  scene.add_scaled(block, 6, 100);  // radii 3 and 4.2
  scene.add_arc(3.1, 2 * kPi, 96, 10);
  scene.add_arc(2, 3 * kPi, 192, 5);  // angles never brought within a turn: a turn and a half
  scene.add_spline(4, 3);             // 8 pieces in each of 3 spans at tolerance 1
  // The spline's pieces a span at each tolerance: 4 sqrt(4 / tolerance) rounded up, when at most 32;
  // sampled by its turning otherwise, counted at 32.
  const struct {
    double tolerance;
    uint64_t spline_pieces;
  } cases[] = {{0.001, 32}, {0.01, 32}, {0.0257, 32}, {0.1, 26}, {1.0, 8}};
  for (const auto& [tolerance, spline_pieces] : cases) {
    const uint64_t exact =
        100 * (arc_pieces_by_size(tolerance, 3, 2 * kPi, 48) + arc_pieces_by_size(tolerance, 4.2, kPi, 24)) +
        10 * arc_pieces_by_size(tolerance, 3.1, 2 * kPi, 96) +
        5 * arc_pieces_by_size(tolerance, 2, 3 * kPi, 192) + 3 * spline_pieces;
    const uint64_t counted = scene.segments_at(tolerance);
    EXPECT_GE(counted, exact) << tolerance;
    // A 64th of an octave on a radius adds at most a piece to each curve.
    EXPECT_LE(counted, exact + 215) << tolerance;
  }
}

// The finest tolerance found keeps the count within the target, and one a 32nd of an octave finer
// does not.
TEST(CurveTally, FinestToleranceFillsTheTarget) {
  CurveTally tally;
  tally.add_arc(0.5, 2 * kPi, 48, 2000);
  tally.add_arc(20, 2 * kPi, 96);
  const uint64_t straight = 500;
  const uint64_t target = 2000 * 38 + 96 + straight;
  const double found = tally.finest_tolerance(straight, target, 1.0);
  // 38 pieces a small circle: 0.5 (1 - cos(pi / 38)) = 0.0017082 at the finest.
  const double finest = 0.5 * (1 - std::cos(kPi / 38));
  EXPECT_GE(found, finest * (1 - 1e-12));
  EXPECT_LT(found, finest * std::exp2(1.0 / 64) * (1 + 1e-12));
  EXPECT_LE(straight + tally.segments_at(found), target);
  EXPECT_GT(straight + tally.segments_at(found * std::exp2(-1.0 / 32)), target);

  EXPECT_EQ(tally.finest_tolerance(straight, 100, 1.0), 1.0) << "nothing fits: the coarsest";
  EXPECT_EQ(tally.finest_tolerance(straight, UINT64_MAX, 1.0), std::ldexp(1.0, -40))
      << "everything fits: the finest tried";
  EXPECT_EQ(CurveTally().finest_tolerance(0, 10, INFINITY), INFINITY);
}

}  // namespace
}  // namespace orvane::preview
