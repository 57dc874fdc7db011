#pragma once

// Non-uniform rational B-spline curves for the preview: construction with repair of knot and
// weight counts, point and derivative evaluation, and sampling into a polyline by an angular
// tolerance (each knot span split until its tangent turns by no more than the tolerance).
//
// A point is evaluated from the Bezier form of its knot span, which costs about (degree + 1)^2 to
// make and then degree + 1 per point; the sampling keeps the forms of the last few spans it met, so
// that a point of a degree-p curve costs O(p). The work a sampling does, in those units of curve
// arithmetic, comes out of the caller's WorkBudget when one is given (WorkBudget::take_units).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "nurbs/work_budget.h"

namespace orvane::nurbs {

using korvidan::Vector3;
struct HomogeneousPoint;

// The highest degree a curve may have. The Bezier form of every span sampled costs the square of the
// degree, and a degree in the thousands, which a damaged file can give, would keep the build busy
// for hours. Drawings use far lower degrees.
inline constexpr std::size_t kMaxDegree = 31;

class NurbsCurve {
 public:
  // A curve of the degree over the control points, or none: for degree 0, a degree above kMaxDegree
  // or not below the number of control points, or knots (as used) that are not finite or decrease.
  // Knots of a count other than control points + degree + 1 are replaced by clamped uniform ones;
  // weights of another count than the control points, or none, by 1.0 each. A weight of 0 is
  // accepted.
  static std::optional<NurbsCurve> create(std::size_t degree, std::vector<Vector3> control_points,
                                          std::vector<double> knots,
                                          std::optional<std::vector<double>> weights);

  // The point at t, t clamped to the domain [knots[degree], knots[control points]].
  Vector3 point_at(double t) const;
  // The first derivative as a central difference over a ten-thousandth of the domain; zero for an
  // empty domain.
  Vector3 derivative_at(double t) const;
  // The curve from the domain's start to its end: the start point, then the end point of every
  // accepted piece, a point equal to the one before it left out. A span of no length (an empty
  // domain) and a span whose control points coincide are one point: they are not split. A
  // tolerance that is not finite and above 0 counts as pi/24; above pi/2 as pi/2. No count of points
  // bounds a sampling but the caller's: once `most_points` points were taken (what the caller's
  // output can still hold, which then holds no more; the points left out for equalling the one before
  // count too), no piece is split further: each piece still pending and each further span adds only
  // its end point. Once `work` is overdrawn, the sampling stops where it is.
  std::vector<Vector3> sample(double tolerance, std::size_t most_points = SIZE_MAX,
                              WorkBudget* work = nullptr) const;
  // The curve cut into `pieces` pieces of equal parameter length per knot span (the spans sample
  // walks), from the domain's start to its end: the fewest points that sample gives, for pieces 4.
  // Once `work` is overdrawn, it stops where it is.
  std::vector<Vector3> sample_spans(std::size_t pieces, WorkBudget* work = nullptr) const;
  // The knot spans that sample_spans cuts.
  std::size_t span_count() const;
  // How far the curve may stray from the line through the points of sample_spans(pieces): a span
  // piece of parameter length h lies within h^2 / 8 times the largest second derivative of its
  // chord, and the second derivative within the hull of its control points. Infinite for a rational
  // curve (weights that differ), whose derivatives have no such hull.
  double span_chord_error(std::size_t pieces) const;

  // The curve of the same degree, knots and weights over the control points mapped by `map`: under an
  // affine map, the image of this curve, the point of each parameter mapped.
  template <class Map>
  NurbsCurve mapped(Map&& map) const {
    NurbsCurve image = *this;
    for (Vector3& p : image.control_points_) p = map(p);
    return image;
  }

  std::size_t degree() const { return degree_; }
  const std::vector<double>& knots() const { return knots_; }
  const std::vector<Vector3>& control_points() const { return control_points_; }
  const std::vector<double>& weights() const { return weights_; }

 private:
  // The derivatives taken at the nine sample parameters of one piece, for its halves: a parameter
  // that a half meets again with the same bits takes the derivative already known.
  struct KnownDerivatives {
    std::array<double, 9> at;
    std::array<Vector3, 9> derivative;
  };
  struct Sampling;
  class SpanForms;

  NurbsCurve() = default;
  // Control point i times its weight, with the weight.
  HomogeneousPoint homogeneous(std::size_t i) const;
  // point_at and derivative_at with the Bezier forms of the spans met so far.
  Vector3 point_in(SpanForms& forms, double t) const;
  Vector3 derivative_in(SpanForms& forms, double t) const;
  // Whether the control points of the span whose parameters start at t all coincide.
  bool collapsed_span(double t) const;
  void subdivide_span(Sampling& sampling, double u0, double u1, int depth,
                      const KnownDerivatives* parent) const;

  // The domain's start, every knot inside it that differs from the one before, and its end.
  std::vector<double> breakpoints() const;

  std::size_t degree_ = 1;
  std::vector<double> knots_;
  std::vector<Vector3> control_points_;
  std::vector<double> weights_;
};

// p + 1 zeros, then i / (n - p) for i = 1 .. n - p - 1, then p + 1 ones.
std::vector<double> clamped_uniform_knots(std::size_t degree, std::size_t control_points);

}  // namespace orvane::nurbs
