/*
 * Checks how apply_matrix changes a hatch in place: its boundary edges, pattern lines, seed
 * points, elevation and normal. Arc tests wrap one edge in a new hatch, map it and read the same
 * edge back, because an edge that starts circular may come out as an elliptic one. Expected values
 * are worked out by hand in the hatch's plane. Angles are compared as stored, not modulo a full
 * turn, so the range they are brought into is part of what is checked.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/entity_matrices.h"
#include "korvidan/tests/geometry/geometry_test_support.h"

namespace korvidan {
namespace hatch_transform_test {

using testing::near;

constexpr double kPi = std::numbers::pi;

HatchCircularArcEdge circular(double start, double end, bool ccw = true) {
  HatchCircularArcEdge arc;
  arc.center = {1, 1};
  arc.radius = 2;
  arc.start_angle = start;
  arc.end_angle = end;
  arc.counterclockwise = ccw;
  return arc;
}

// The edge becomes the only one of a single boundary path, which is the position first_edge reads.
Hatch hatch_with(HatchEdge edge) {
  Hatch h;
  h.boundary_paths.emplace_back().edges.push_back(std::move(edge));
  return h;
}

const HatchEdge& first_edge(const Hatch& h) {
  return h.boundary_paths[0].edges[0];
}

// One map and the edge it must give. For a circular result only major_axis.x is read, as the
// radius, and ratio is not looked at.
struct ArcCase {
  Matrix4 m;
  HatchCircularArcEdge arc;
  bool stays_circular;
  Vector2 major_axis;  // or (radius, 0) for a circular result
  double ratio;
  double start;
  double end;
  bool ccw;
  const char* why;
};

TEST(HatchTransform, CircularArcs) {
  // Along y, the circle's point (2 cos t, 2 sin t) becomes (2 cos t, 4 sin t). On the major axis
  // (0, 4) and the minor axis (-2, 0) its parameter is t - pi/2, so 0.5 gives about -1.071, stored
  // a full turn up as 5.212. The mirror sends angle t to pi - t, so 0 to pi/2 runs from pi back to
  // pi/2; a clockwise arc stores its angles negated, which makes them pi and 1.5 pi.
  const ArcCase cases[] = {
      {Matrix4::scaling({2, 1, 1}),
       circular(0.5, 1.5),
       false,
       {4, 0},
       0.5,
       0.5,
       1.5,
       true,
       "stretched along x"},
      {Matrix4::scaling({1, 2, 1}),
       circular(0.5, 1.5),
       false,
       {0, 4},
       0.5,
       0.5 - kPi / 2 + 2 * kPi,
       1.5 - kPi / 2 + 2 * kPi,
       true,
       "stretched along y: the axes change roles, a quarter turn"},
      {rotation_matrix({0, 0, 1}, 0.25),
       circular(0.5, 1.5),
       true,
       {2, 0},
       1,
       0.75,
       1.75,
       true,
       "turned in its plane"},
      {Matrix4::scaling({-1, 1, 1}),
       circular(0, kPi / 2),
       true,
       {2, 0},
       1,
       kPi,
       1.5 * kPi,
       false,
       "a mirror turns the arc clockwise"},
      {Matrix4::scaling({3, 3, 3}), circular(0.5, 1.5), true, {6, 0}, 1, 0.5, 1.5, true, "uniform scale"},
  };
  for (const ArcCase& c : cases) {
    Hatch h = hatch_with(c.arc);
    apply_matrix(h, c.m);
    if (c.stays_circular) {
      const auto* arc = std::get_if<HatchCircularArcEdge>(&first_edge(h));
      // A result of the other kind leaves a null pointer here; the assertion ends the test before
      // it is read.
      ASSERT_NE(arc, nullptr) << c.why;
      EXPECT_NEAR(arc->radius, c.major_axis.x, 1e-12) << c.why;
      EXPECT_NEAR(arc->start_angle, c.start, 1e-12) << c.why;
      EXPECT_NEAR(arc->end_angle, c.end, 1e-12) << c.why;
      EXPECT_EQ(arc->counterclockwise, c.ccw) << c.why;
    } else {
      const auto* ellipse = std::get_if<HatchEllipticArcEdge>(&first_edge(h));
      ASSERT_NE(ellipse, nullptr) << c.why;
      EXPECT_TRUE(near(ellipse->major_axis, c.major_axis)) << c.why;
      EXPECT_NEAR(ellipse->minor_ratio, c.ratio, 1e-12) << c.why;
      EXPECT_NEAR(ellipse->start_angle, c.start, 1e-12) << c.why;
      EXPECT_NEAR(ellipse->end_angle, c.end, 1e-12) << c.why;
      EXPECT_EQ(ellipse->counterclockwise, c.ccw) << c.why;
      // The centre moves as a point of the plane z = 0: under the stretch along x, (1, 1) goes to
      // (2, 1).
      const Vector3 centre = c.m.transform_point({1, 1, 0});
      EXPECT_TRUE(near(ellipse->center, {centre.x, centre.y})) << c.why;
    }
  }
}

TEST(HatchTransform, EllipticArcs) {
  HatchEllipticArcEdge e;
  e.center = {0, 0};
  e.major_axis = {2, 0};
  e.minor_ratio = 0.5;
  e.start_angle = 0.25;
  e.end_angle = 1.25;
  Hatch stretched = hatch_with(e);
  apply_matrix(stretched, Matrix4::scaling({1, 4, 1}));  // the minor axis (0, 1) becomes (0, 4)
  const auto& s = std::get<HatchEllipticArcEdge>(first_edge(stretched));
  EXPECT_TRUE(near(s.major_axis, {0, 4}));
  // The old major axis, still 2 long, is now the minor one: 2 / 4 = 0.5, the same ratio as before
  // by a different route.
  EXPECT_NEAR(s.minor_ratio, 0.5, 1e-12);
  EXPECT_NEAR(s.start_angle, 0.25 - kPi / 2 + 2 * kPi, 1e-12);
  // Both angles shift by the same amount, so the sweep of 1.25 - 0.25 = 1 survives the exchange of
  // axes.
  EXPECT_NEAR(s.end_angle, s.start_angle + 1.0, 1e-12);

  Hatch mirrored = hatch_with(e);
  apply_matrix(mirrored, Matrix4::scaling({-1, 1, 1}));
  const auto& m = std::get<HatchEllipticArcEdge>(first_edge(mirrored));
  // The points (2 cos t, sin t) become (-2 cos t, sin t): on the axes (-2, 0) and (0, -1) that is
  // the parameter -t, which the clockwise sense stores negated, as t again.
  EXPECT_FALSE(m.counterclockwise);
  EXPECT_NEAR(m.start_angle, 0.25, 1e-12);
  EXPECT_NEAR(m.end_angle, 1.25, 1e-12);
  EXPECT_TRUE(near(m.major_axis, {-2, 0}));
}

TEST(HatchTransform, PolylinesPatternsAndElevation) {
  HatchPolylineEdge poly;
  poly.vertices = {{1, 0, 0.4}, {2, 0, 0}};
  Hatch h = hatch_with(poly);
  h.elevation = 2;
  h.pattern_scale = 1.5;
  h.pattern_angle = 0.3;
  HatchPatternLine& line = h.pattern_lines.emplace_back();
  line.angle = 0.3;
  line.offset = {0, 1};
  line.dash_lengths = {1, -0.5};
  h.seed_points = {{1, 1}};

  // Each map works on its own copy, since apply_matrix overwrites the hatch it is given.
  Hatch scaled = h;
  apply_matrix(scaled, Matrix4::scaling({3, 3, 3}));
  EXPECT_DOUBLE_EQ(scaled.pattern_scale, 4.5);
  EXPECT_NEAR(scaled.pattern_angle, 0.3, 1e-12);
  EXPECT_TRUE(near(scaled.pattern_lines[0].offset, {0, 3}));
  // Dash lengths scale with their sign kept, so -0.5 becomes -1.5.
  EXPECT_EQ(scaled.pattern_lines[0].dash_lengths, (std::vector<double>{3, -1.5}));
  EXPECT_TRUE(near(scaled.seed_points[0], {3, 3}));

  // Dashes on 45-degree lines under the stretch (2, 1, 1): a unit along the line becomes
  // sqrt(2^2 / 2 + 1 / 2) = sqrt(2.5) long, not 2.
  Hatch stretched = h;
  stretched.pattern_lines[0].angle = std::numbers::pi / 4;
  apply_matrix(stretched, Matrix4::scaling({2, 1, 1}));
  EXPECT_NEAR(stretched.pattern_lines[0].dash_lengths[0], std::sqrt(2.5), 1e-12);
  EXPECT_NEAR(stretched.pattern_lines[0].dash_lengths[1], -0.5 * std::sqrt(2.5), 1e-12);

  Hatch mirrored = h;
  apply_matrix(mirrored, Matrix4::scaling({-1, 1, 1}));
  // A mirror within the plane reverses the sense of the bulge and keeps its size, while the normal
  // stays (0, 0, 1).
  EXPECT_EQ(std::get<HatchPolylineEdge>(first_edge(mirrored)).vertices[0].bulge, -0.4);
  EXPECT_TRUE(near(mirrored.normal, {0, 0, 1}));

  Hatch raised = h;
  apply_matrix(raised, Matrix4::translation({0, 0, 5}));
  // A move along the normal goes into the elevation, 2 + 5 = 7, and leaves the plane coordinates
  // of the vertices alone.
  EXPECT_EQ(raised.elevation, 7);
  EXPECT_TRUE(near(Vector2{std::get<HatchPolylineEdge>(first_edge(raised)).vertices[1].x,
                           std::get<HatchPolylineEdge>(first_edge(raised)).vertices[1].y},
                   {2, 0}));
}

}  // namespace
}  // namespace korvidan
