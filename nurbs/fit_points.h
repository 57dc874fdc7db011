#pragma once

// The curve through a spline's fit points, for splines that a drawing stores by their fit points
// alone: the B-spline of the spline's degree that passes through every fit point, at parameters
// spaced by the chord lengths between them (or by their square roots, or evenly), with the stored
// start and end tangents where they are set. A cubic, the usual case, has its knots at those
// parameters and, at an end without a tangent, no bending (a zero second derivative); that is the
// curve whose control points a drawing keeps when it stores both forms. Other degrees take knots
// averaged from the parameters, the end tangents where set.

#include <cstddef>
#include <optional>
#include <span>

#include "nurbs/nurbs.h"
#include "nurbs/work_budget.h"

namespace orvane::nurbs {

enum class FitParameterisation { ChordLength, SquareRootChordLength, Uniform };

struct FitPoints {
  std::span<const Vector3> points;
  std::size_t degree = 3;  // 1 .. kMaxDegree; lowered when the points are too few for it
  Vector3 start_tangent;   // a direction; set when finite and not (near) zero
  Vector3 end_tangent;
  FitParameterisation parameterisation = FitParameterisation::ChordLength;
};

// The interpolating curve, or none: for fewer than two distinct points (a point equal to the one
// before it is passed over), a coordinate or a parameter that is not finite, a degree outside
// 1 .. kMaxDegree, or a system of equations that has no usable solution. The arithmetic of the
// solve (the basis functions of each row, the elimination and the substitution over the band) is
// taken from `work` when one is given, before it is done: none when the budget does not hold it.
std::optional<NurbsCurve> interpolate_fit_points(const FitPoints& fit, WorkBudget* work = nullptr);

}  // namespace orvane::nurbs
