// The curve through a spline's fit points, against curves worked out by hand.
#include "nurbs/fit_points.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::nurbs {
namespace fit_points_test {

std::optional<NurbsCurve> through(const std::vector<Vector3>& points, std::size_t degree = 3,
                                  Vector3 start = {}, Vector3 end = {}) {
  FitPoints fit;
  fit.points = points;
  fit.degree = degree;
  fit.start_tangent = start;
  fit.end_tangent = end;
  return interpolate_fit_points(fit);
}

void expect_point(Vector3 got, double x, double y, const char* why) {
  EXPECT_NEAR(got.x, x, 1e-12) << why;
  EXPECT_NEAR(got.y, y, 1e-12) << why;
}

// Through (0, 0), (1, 1), (2, 0), parameters by chord length (h = sqrt 2 a step). A cubic without
// end tangents does not bend at its ends: x, linear data, stays linear, x = u / h; y is the natural
// cubic through 0, 1, 0, which is y = 3u / 2h - u^3 / 2h^3 on the first step, 11/16 at u = h / 2.
// A quadratic through the same points is one Bezier piece whose middle control point is (1, 2): at a
// quarter of the way, (0.375 (1, 2) + 0.0625 (2, 0)) = (0.5, 0.75).
TEST(FitPoints, CurvesThroughThreePoints) {
  const double h = std::sqrt(2.0);
  const std::optional<NurbsCurve> cubic = through({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  ASSERT_TRUE(cubic.has_value());
  EXPECT_EQ(cubic->degree(), 3u);
  expect_point(cubic->point_at(0), 0, 0, "starts at the first point");
  expect_point(cubic->point_at(h), 1, 1, "passes through the second at its chord parameter");
  expect_point(cubic->point_at(2 * h), 2, 0, "ends at the last");
  expect_point(cubic->point_at(h / 2), 0.5, 11.0 / 16, "the natural cubic");
  expect_point(cubic->point_at(1.5 * h), 1.5, 11.0 / 16, "and its mirror image");

  const std::optional<NurbsCurve> quadratic = through({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 2);
  ASSERT_TRUE(quadratic.has_value());
  EXPECT_EQ(quadratic->degree(), 2u);
  expect_point(quadratic->point_at(0.25 * 2 * h), 0.5, 0.75, "the quadratic");

  const std::optional<NurbsCurve> polyline = through({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 1);
  ASSERT_TRUE(polyline.has_value());
  expect_point(polyline->point_at(h / 2), 0.5, 0.5, "degree 1: straight between the points");

  const std::optional<NurbsCurve> two = through({{0, 0, 0}, {4, 0, 0}}, 5);
  ASSERT_TRUE(two.has_value()) << "a degree the points cannot carry is lowered";
  expect_point(two->point_at(1), 1, 0, "two points without tangents: the line");
}

// With both tangents set, a cubic through two points is the Hermite curve: from (0, 0) up, to (1, 0)
// down, its middle is (Q0 + Q1) / 2 + (D0 - D1) L / 8 = (0.5, 0.25) with L = 1. A tangent's length
// does not count, only its direction; a tangent that is zero or not finite is not set.
TEST(FitPoints, StoredTangents) {
  const std::optional<NurbsCurve> hermite = through({{0, 0, 0}, {1, 0, 0}}, 3, {0, 7, 0}, {0, -0.5, 0});
  ASSERT_TRUE(hermite.has_value());
  expect_point(hermite->point_at(0.5), 0.5, 0.25, "Hermite middle");
  const Vector3 d = hermite->derivative_at(0);
  EXPECT_NEAR(d.x / std::hypot(d.x, d.y), 0.0, 1e-3) << "leaves along the start tangent";

  const double nan = std::nan("");
  const std::optional<NurbsCurve> unset = through({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 3, {nan, 1, 0}, {});
  ASSERT_TRUE(unset.has_value());
  expect_point(unset->point_at(std::sqrt(2.0) / 2), 0.5, 11.0 / 16, "a NaN tangent is no tangent");

  // Degree 2 with a start tangent: the quadratic leaves (0, 0) along +y and still passes through
  // every point.
  const std::optional<NurbsCurve> quadratic =
      through({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, 2, {0, 1, 0}, {});
  ASSERT_TRUE(quadratic.has_value());
  const Vector3 q = quadratic->derivative_at(0);
  EXPECT_NEAR(q.x / std::hypot(q.x, q.y), 0.0, 1e-3);
  expect_point(quadratic->point_at(std::sqrt(2.0)), 1, 1, "through the second point");
  expect_point(quadratic->point_at(2 * std::sqrt(2.0)), 2, 0, "and the third");
}

TEST(FitPoints, WhatCannotBeInterpolated) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<Vector3> points;
    std::size_t degree;
    const char* why;
  } cases[] = {
      {{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, 3, "one distinct point"},
      {{{1, 1, 0}}, 3, "a single point"},
      {{{0, 0, 0}, {std::nan(""), 1, 0}, {2, 0, 0}}, 3, "a NaN point"},
      {{{0, 0, 0}, {1e308, 0, 0}, {-1e308, 0, 0}}, 3, "chord lengths that overflow"},
      {{{0, 0, 0}, {inf, 0, 0}}, 3, "an infinite point"},
      {{{0, 0, 0}, {1, 0, 0}}, 0, "degree 0"},
      {{{0, 0, 0}, {1, 0, 0}}, kMaxDegree + 1, "a degree above the highest"},
  };
  for (const Case& c : cases) EXPECT_FALSE(through(c.points, c.degree).has_value()) << c.why;

  // A point repeated right after itself is passed over.
  const std::optional<NurbsCurve> repeated = through({{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}});
  ASSERT_TRUE(repeated.has_value());
  expect_point(repeated->point_at(std::sqrt(2.0) / 2), 0.5, 11.0 / 16, "the repeat is passed over");
}

}  // namespace fit_points_test
}  // namespace orvane::nurbs
