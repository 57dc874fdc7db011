/*
 * Checks the arithmetic behind painting with plain numbers, so no window or device context is
 * needed: segment clipping, pen widths, colour mapping, rounding and ring clipping. Most tests
 * walk a table whose last field is printed on failure to name the case. Clipped rings are not
 * compared point by point, because a correct clip may start at any corner; two helpers judge them
 * by the box they must fit and by how often they wind around a probe point.
 */
#include "control/view/paint_math.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::control {
namespace paint_math_test {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  // Red sits in the low byte, so Rgb(9, 8, 7) is 0x070809. Nothing is masked, and each channel
  // must stay within 0 to 255.
  return r | (g << 8) | (b << 16);
}

TEST(PaintClip, ClipSegmentTable) {
  const PaintClip clip{{0, 0, 100, 50}};  // widened by 0.5 for a 1-pixel pen: x -0.5..99.5, y -0.5..49.5
  // The four wanted coordinates count only when kept is true; rejected rows fill them with zeros.
  struct Case {
    double x1, y1, x2, y2;
    int32_t pen;
    bool kept;
    double wx1, wy1, wx2, wy2;
    const char* why;
  };
  // The two-sided diagonal lies on x + y = 50, so it meets y = 49.5 at x = 0.5 and y = -0.5 at x =
  // 50.5. In the overflow rows, 1.7e308 minus -1e308 exceeds the largest double, so the plain
  // difference of the ends would be infinite.
  const Case cases[] = {
      {10, 10, 20, 20, 1, true, 10, 10, 20, 20, "inside: unchanged"},
      {-50, 25, 150, 25, 1, true, -0.5, 25, 99.5, 25, "horizontal through the box"},
      {150, 25, -50, 25, 1, true, 99.5, 25, -0.5, 25, "direction kept"},
      {40, -100, 40, 100, 1, true, 40, -0.5, 40, 49.5, "vertical: y is the main axis"},
      {-50, 25, 150, 25, 9, true, -4.5, 25, 103.5, 25, "a wide pen widens the box"},
      {200, 0, 300, 10, 1, false, 0, 0, 0, 0, "entirely outside"},
      {-10, 60, 60, -10, 1, true, 0.5, 49.5, 50.5, -0.5, "a diagonal cut on two sides"},
      {-1e308, 25, 1.7e308, 25, 1, true, -0.5, 25, 99.5, 25, "the difference overflows"},
      {-1e308, -1e308, 1.7e308, 1.7e308, 1, true, -0.5, -0.5, 49.5, 49.5, "overflowing diagonal"},
      {-9.66e306, 0, 1.797e308, 0, 0, true, -0.5, 0, 99.5, 0,
       "the difference overflows: the clipped ends land on the edges, not a rounding past them"},
      {0, 1.797e308, 0, -9.66e306, 1, true, 0, 49.5, 0, -0.5, "the same upright and reversed"},
      {500, 500, 500, 500, 1, false, 0, 0, 0, 0, "a point outside"},
      {NAN, 0, 10, 10, 1, false, 0, 0, 0, 0, "not finite"},
  };
  for (const Case& c : cases) {
    // ClipSegment moves the ends in place, so it works on copies of the table row.
    double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    ASSERT_EQ(clip.ClipSegment(x1, y1, x2, y2, c.pen), c.kept) << c.why;
    if (!c.kept) continue;
    // Every coordinate lies within half the pen (at least half a pixel) of the box.
    const double d = std::max(c.pen, 1) * 0.5;
    // 99 and 49 are the last pixel column and row. This range check has no tolerance, unlike the
    // ones below, so an end that rounding puts just past the edge fails.
    for (const double x : {x1, x2}) EXPECT_TRUE(x >= -d && x <= 99 + d) << c.why << ": x " << x;
    for (const double y : {y1, y2}) EXPECT_TRUE(y >= -d && y <= 49 + d) << c.why << ": y " << y;
    EXPECT_NEAR(x1, c.wx1, 1e-9) << c.why;
    EXPECT_NEAR(y1, c.wy1, 1e-9) << c.why;
    EXPECT_NEAR(x2, c.wx2, 1e-9) << c.why;
    EXPECT_NEAR(y2, c.wy2, 1e-9) << c.why;
  }
}

TEST(PaintMath, PenWidths) {
  struct Case {
    bool show;
    double width;
    int32_t lineweight;
    double scale;
    int32_t want;
    const char* why;
  };
  // Weights are in hundredths of a millimetre and are used when width is 0. Otherwise width times
  // scale decides: 0.4 * 10 gives 4 pixels whatever the weight. The result stays within 1 and 256,
  // even when the product overflows as in 1e300 * 1e300.
  const Case cases[] = {
      {false, 5, 200, 10, 1, "line weights off"},
      {true, 0, 25, 1, 2, "0.25 mm belongs to its own row"},
      {true, 0, 30, 1, 3, "0.30 mm"},
      {true, 0, 15, 1, 1, "0.15 mm"},
      {true, 0, 200, 1, 12, "2.00 mm: there is no 11"},
      {true, 0, 211, 1, 13, "above 2 mm"},
      {true, 0, 0, 1, 1, "no weight"},
      {true, 0, -3, 1, 1, "by layer or block"},
      {true, 0.4, 25, 10, 4, "a width at the scale wins over the weight"},
      {true, 1e9, 25, 1, 256, "capped"},
      {true, 1e300, 0, 1e300, 256, "not finite"},
      {true, 0.01, 0, 1, 1, "at least one pixel"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SegmentPenWidth(c.show, c.width, c.lineweight, c.scale), c.want) << c.why;
}

TEST(PaintMath, DisplayColours) {
  struct Case {
    uint32_t color;
    // In order: colours on, draw mode, foreground, background.
    DisplayColorSettings settings;
    uint32_t want;
    const char* why;
  };
  const uint32_t white = Rgb(255, 255, 255);
  // Pure red 255 becomes grey 76, a weight of about 0.3. The near-white test follows the choice of
  // foreground: with colours off, a white foreground on a light background still ends up as 20,
  // 20, 20.
  const Case cases[] = {
      {white, {true, kDrawModeNormal, 0, white}, Rgb(20, 20, 20), "white on white turns dark"},
      {white, {true, kDrawModeNormal, 0, 0}, white, "white on black stays"},
      {Rgb(235, 255, 255), {true, kDrawModeNormal, 0, white}, Rgb(235, 255, 255), "235 is not near-white"},
      {Rgb(255, 0, 0), {true, kDrawModeGray, 0, 0}, Rgb(76, 76, 76), "grey mode weighs the channels"},
      {Rgb(1, 2, 3), {false, kDrawModeNormal, Rgb(9, 8, 7), 0}, Rgb(9, 8, 7), "colours off: the foreground"},
      {Rgb(1, 2, 3), {true, kDrawModeBlack, Rgb(9, 8, 7), 0}, Rgb(9, 8, 7), "black mode: the foreground"},
      {Rgb(1, 2, 3),
       {false, kDrawModeNormal, white, Rgb(250, 250, 250)},
       Rgb(20, 20, 20),
       "a near-white foreground on a light background"},
      {Rgb(1, 2, 3), {true, 7, 0, 0}, Rgb(1, 2, 3), "an unknown mode draws as normal"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapDisplayColor(c.color, c.settings), c.want) << c.why;
  // One step of red separates the two answers: the channels add up to 559 here and 558 below.
  EXPECT_TRUE(IsLightBackground(Rgb(187, 186, 186)));
  EXPECT_FALSE(IsLightBackground(Rgb(186, 186, 186)));
}

TEST(PaintMath, RoundingNeverLeavesThe32BitRange) {
  // Converting an out-of-range double or a NaN to int is undefined in C++, so each needs a chosen
  // result: NaN gives 0 and the rest stop at the nearest limit. Halves round away from zero.
  EXPECT_EQ(SaturatingRound(NAN), 0);
  EXPECT_EQ(SaturatingRound(2.5), 3);
  EXPECT_EQ(SaturatingRound(-2.5), -3);
  EXPECT_EQ(SaturatingRound(1e300), INT_MAX);
  EXPECT_EQ(SaturatingRound(-INFINITY), INT_MIN);
  EXPECT_EQ(SaturatingRound(2147483647.4), INT_MAX);
}

// The winding number of a ring about a point that lies on none of its edges.
int WindingNumber(const std::vector<ViewPoint>& ring, ViewPoint p) {
  int winding = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const ViewPoint& a = ring[i];
    // The modulo joins the last point to the first, so rings are stored without repeating their
    // start.
    const ViewPoint& b = ring[(i + 1) % ring.size()];
    const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    // The height test includes one end and leaves out the other, so a corner level with p is
    // counted once and a horizontal edge not at all. With y pointing down, a ring running
    // clockwise on screen gives +1.
    if (a.y <= p.y && b.y > p.y && side > 0) ++winding;
    if (a.y > p.y && b.y <= p.y && side < 0) --winding;
  }
  return winding;
}

bool InBox(const std::vector<ViewPoint>& ring, const ClipBox& box) {
  for (const ViewPoint& p : ring) {
    // Written as a negated conjunction so that a NaN coordinate counts as outside. An empty ring
    // passes, which the case entirely outside the reach relies on.
    if (!(p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom)) return false;
  }
  return true;
}

// A ring is clipped in doubles before it is rounded, so an edge whose end lies far outside the reach
// still passes where it belongs: cutting each coordinate on its own would bend it.
TEST(PaintMath, RingsAreClippedWithoutBendingTheirEdges) {
  const ClipBox reach = PolygonReach(320, 200);
  std::vector<ViewPoint> scratch;
  // An edge through the window centre (160, 100) with slope 1/2 whose far end lies beyond the reach
  // on x only; the third corner lies below the edge.
  std::vector<ViewPoint> triangle = {{160 - 2e7, 100 - 1e7}, {160 + 8e7, 100 + 4e7}, {160 - 2e7, 100 + 4e7}};
  ClipRing(triangle, reach, scratch);
  ASSERT_GE(triangle.size(), 3u);
  EXPECT_TRUE(InBox(triangle, reach));
  // At dx = 150 the edge passes through (310, 175), so the probes sit at y 175.25 and 174.75. An
  // edge bent by even a quarter of a pixel within the window would flip one of them.
  for (const double dx : {-150.0, 0.0, 150.0}) {
    EXPECT_EQ(WindingNumber(triangle, {160 + dx, 100 + dx / 2 + 0.25}), 1) << dx << ": below the edge";
    EXPECT_EQ(WindingNumber(triangle, {160 + dx, 100 + dx / 2 - 0.25}), 0) << dx << ": above the edge";
  }

  const struct {
    std::vector<ViewPoint> ring;
    size_t points;
    int winding_at_centre;
    const char* why;
  } cases[] = {
      {{{-1e12, -1e12}, {1e12, -1e12}, {1e12, 1e12}, {-1e12, 1e12}}, 4, 1, "a ring around the reach"},
      {{{-1e308, -1e308}, {1.7e308, -1e308}, {1.7e308, 1.7e308}, {-1e308, 1.7e308}},
       4,
       1,
       "coordinates whose differences overflow"},
      {{{-1e12, 1e12}, {1e12, 1e12}, {1e12, -1e12}, {-1e12, -1e12}}, 4, -1, "the other way round"},
      {{{1e9, 0}, {2e9, 0}, {2e9, 1e9}}, 0, 0, "entirely outside"},
      {{{10, 10}, {300, 10}, {300, 190}}, 3, 1, "inside: unchanged"},
  };
  for (const auto& c : cases) {
    // ClipRing replaces the points in place, while the table row is const.
    std::vector<ViewPoint> ring = c.ring;
    ClipRing(ring, reach, scratch);
    EXPECT_EQ(ring.size(), c.points) << c.why;
    EXPECT_TRUE(InBox(ring, reach)) << c.why;
    if (!ring.empty()) {
      // The half-pixel offset keeps the probe off every edge, as WindingNumber requires. In the
      // last row the slanted edge is at about y = 103.4 for x = 160.5, so the probe is just
      // inside. The sign also shows that clipping kept the ring's direction.
      EXPECT_EQ(WindingNumber(ring, {160.5, 100.5}), c.winding_at_centre) << c.why;
    }
  }
}

}  // namespace paint_math_test
}  // namespace orvane::control
