#pragma once

// The polynomial of one knot span of a B-spline curve in homogeneous coordinates: evaluated by the
// de Boor triangle, or turned into Bezier form once and then evaluated in time linear in the degree.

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

// The Bezier form of span s, which must be at least 1e-15 long: the degree + 1 homogeneous points
// of control points s - degree .. s become the span's Bezier points, each already multiplied by its
// binomial coefficient (the form bernstein_sum takes). The span's start is inserted as a knot until
// it is the end of p knots, then its end likewise; every blend is convex, so the form is as exact
// as the triangle. `scratch` holds degree + 1 points. Costs about (degree + 1)^2 blends, once for
// all the points of the span.
void bezier_form(std::size_t degree, std::span<const double> knots, std::size_t span,
                 std::span<HomogeneousPoint> points, std::span<HomogeneousPoint> scratch);

// The point at u in [0, 1] of the Bezier form: the sum of the scaled points times u^i (1 - u)^(p - i),
// by Horner's rule in u / (1 - u) (or (1 - u) / u above one half), in time linear in the degree.
// The ends are exact: u = 0 gives the first point, u = 1 the last.
HomogeneousPoint bernstein_sum(std::span<const HomogeneousPoint> scaled, double u);

}  // namespace orvane::nurbs
