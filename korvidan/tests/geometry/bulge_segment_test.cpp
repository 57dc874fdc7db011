/*
 * Checks arcs given by two end points and a bulge, which is the tangent of a quarter of the sweep
 * angle. new_segment returns nothing for input that describes no arc, so callers have to test the
 * result before using sweep_angle or point_at.
 */
#include "korvidan/geometry/bulge_segment.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

namespace korvidan {
namespace bulge_segment_test {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct RefusedCase {
  Vector2 start, end;
  double bulge;
  const char* why;
};

TEST(BulgeSegment, RefusesUnusableSegments) {
  const RefusedCase cases[] = {
      {{0, 0}, {0, 0}, 1.0, "equal ends"},
      {{0, 0}, {-0.0, 0}, 1.0, "-0 equals 0"},
      {{0, 0}, {1, 0}, 0.0, "no bulge"},
      {{0, 0}, {1, 0}, -0.0, "negative zero bulge"},
      {{0, 0}, {kInf, 0}, 1.0, "infinite coordinate"},
      {{0, 0}, {1, 0}, kNaN, "NaN bulge"},
  };
  for (const RefusedCase& c : cases)
    EXPECT_FALSE(BulgeSegment::new_segment(c.start, c.end, c.bulge)) << c.why;
}

TEST(BulgeSegment, HalfCirclesTurnBySign) {
  // A bulge of 1 gives 4 * atan(1) = pi. Going counterclockwise from (0, 0) to (2, 0) passes below
  // the chord, hence a midpoint of (1, -1).
  const auto ccw = BulgeSegment::new_segment({0, 0}, {2, 0}, 1.0);
  ASSERT_TRUE(ccw);
  EXPECT_DOUBLE_EQ(ccw->sweep_angle(), std::numbers::pi);
  const Vector2 mid = ccw->point_at(0.5);
  EXPECT_NEAR(mid.x, 1.0, 1e-15);
  EXPECT_NEAR(mid.y, -1.0, 1e-15);
  const auto cw = BulgeSegment::new_segment({0, 0}, {2, 0}, -1.0);
  ASSERT_TRUE(cw);
  EXPECT_DOUBLE_EQ(cw->sweep_angle(), -std::numbers::pi);
  const Vector2 other = cw->point_at(0.5);
  EXPECT_NEAR(other.x, 1.0, 1e-15);
  EXPECT_NEAR(other.y, 1.0, 1e-15);
}

TEST(BulgeSegment, EndsAreExactAndPointsLieOnTheCircle) {
  const Vector2 start{0.1, 0.7};
  const Vector2 end{3.3, -1.9};
  const auto s = BulgeSegment::new_segment(start, end, 0.37);
  ASSERT_TRUE(s);
  // Compared exactly: computing the ends through sine and cosine would leave rounding errors and
  // small gaps between neighbouring segments.
  EXPECT_EQ(s->point_at(0.0), start);
  EXPECT_EQ(s->point_at(1.0), end);
  // Every point keeps the same distance from the centre of the arc through the three points.
  const Vector2 a = s->point_at(0.25), b = s->point_at(0.5), c = s->point_at(0.75);
  // Circumcentre of start, b and end. The divisor is zero only for points in one line, which the
  // nonzero bulge rules out.
  const double d = 2 * (start.x * (b.y - end.y) + b.x * (end.y - start.y) + end.x * (start.y - b.y));
  const double ss = start.x * start.x + start.y * start.y, bb = b.x * b.x + b.y * b.y,
               ee = end.x * end.x + end.y * end.y;
  const Vector2 centre{(ss * (b.y - end.y) + bb * (end.y - start.y) + ee * (start.y - b.y)) / d,
                       (ss * (end.x - b.x) + bb * (start.x - end.x) + ee * (b.x - start.x)) / d};
  const double r = std::hypot(start.x - centre.x, start.y - centre.y);
  // start, b and end define the circle, so only a and c can show a point that lies off it.
  EXPECT_NEAR(std::hypot(a.x - centre.x, a.y - centre.y), r, 1e-12);
  EXPECT_NEAR(std::hypot(c.x - centre.x, c.y - centre.y), r, 1e-12);
}

}  // namespace
}  // namespace korvidan
