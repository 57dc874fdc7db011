#pragma once

// The de Boor triangle of a B-spline curve in homogeneous coordinates.

#include <cstddef>
#include <span>

namespace orvane::nurbs {

// A control point times its weight, with the weight: (x w, y w, z w, w). No default values: the
// evaluation keeps a buffer of them on the stack for every point and fills only those it uses.
struct HomogeneousPoint {
  double x;
  double y;
  double z;
  double w;
};

// The knot span of t for n control points of the degree: the last s in [degree, n - 1] with
// knots[s] <= t (by bisection), n - 1 from the domain's end knots[n] on.
std::size_t knot_span(std::span<const double> knots, std::size_t degree, std::size_t n, double t);

// The curve point at parameter t of the span s (knots[s] <= t < knots[s + 1]) from the degree + 1
// homogeneous points of control points s - degree .. s, which are overwritten. A knot difference
// below 1e-15 in magnitude blends with 0 instead of dividing by it.
HomogeneousPoint de_boor(std::size_t degree, std::span<const double> knots, std::size_t span, double t,
                         std::span<HomogeneousPoint> points);

}  // namespace orvane::nurbs
