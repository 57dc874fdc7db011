#pragma once
// A circular arc between two plane points given by its bulge, as polyline and hatch-boundary
// vertices store it: the tangent of a quarter of the included angle, positive counter-clockwise.

#include <optional>

#include "korvidan/geometry/vector.h"

namespace korvidan {

struct BulgeSegment {
  Vector2 start;
  Vector2 end;
  double bulge = 0.0;

  // A segment only for finite ends and bulge, distinct ends and a bulge other than zero.
  static std::optional<BulgeSegment> new_segment(Vector2 start, Vector2 end, double bulge);

  // The signed included angle, 4 atan(bulge), in (-2 pi, 2 pi).
  double sweep_angle() const;

  // The point reached after fraction t of the sweep: exactly `start` at 0 and `end` at 1, so
  // consecutive segments join without a gap; t outside [0, 1] runs on along the same circle.
  Vector2 point_at(double t) const;
};

}  // namespace korvidan
