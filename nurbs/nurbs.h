#pragma once

// Non-uniform rational B-spline curves for the preview: construction with repair of knot and
// weight counts, point and derivative evaluation, and sampling into a polyline by an angular
// tolerance (each knot span split until its tangent turns by no more than the tolerance).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "korvidan/geometry/vector.h"

namespace orvane::nurbs {

using korvidan::Vector3;

// Once a sampled curve holds this many points, each further knot span adds only its end point.
inline constexpr std::size_t kMaxSampledPoints = 65536;

// The highest degree a curve may have. Every point evaluation costs the square of the degree, and a
// span may take 65,536 points of 19 evaluations each: a degree in the thousands, which a damaged file
// can give, would keep the build busy for hours. Drawings use far lower degrees.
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
  // accepted piece. A tolerance that is not finite and above 0 counts as pi/24; above pi/2 as pi/2.
  // Once the output holds `most_points` (a caller's share of its budget), no piece is split further:
  // each piece still pending and each further span adds only its end point.
  std::vector<Vector3> sample(double tolerance, std::size_t most_points = SIZE_MAX) const;
  // The curve cut into `pieces` pieces of equal parameter length per knot span (the spans sample
  // walks), from the domain's start to its end: the fewest points that sample gives, for pieces 4.
  std::vector<Vector3> sample_spans(std::size_t pieces) const;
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

  NurbsCurve() = default;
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
