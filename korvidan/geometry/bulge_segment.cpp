/*
 * Validates arcs given by chord and bulge, then evaluates them straight from those values.
 */
#include "korvidan/geometry/bulge_segment.h"

#include <cmath>

namespace korvidan {

std::optional<BulgeSegment> BulgeSegment::new_segment(Vector2 start, Vector2 end, double bulge) {
  if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y) ||
      !std::isfinite(bulge)) {
    return std::nullopt;
  }
  if (start.x == end.x && start.y == end.y) return std::nullopt;
  // point_at() divides by the bulge, so a straight segment cannot be represented here.
  if (bulge == 0.0) return std::nullopt;  // -0.0 included
  return BulgeSegment{start, end, bulge};
}

double BulgeSegment::sweep_angle() const {
  return 4.0 * std::atan(bulge);
}

Vector2 BulgeSegment::point_at(double t) const {
  // Returning the stored ends avoids the rounding of the sines below.
  if (t == 0.0) return start;
  if (t == 1.0) return end;
  // The arc point in terms of the chord: needs neither the centre nor the radius.
  const double b = bulge;
  const double theta = 4.0 * std::atan(b) * t;
  const double s1 = std::sin(theta / 2.0);
  const double s2 = std::sin(theta);
  // u runs along the chord and v along its left normal. From (0, 0) to (2, 0) with bulge 1 and t
  // 0.5, u is 0.5 and v is -0.5, giving (1, -1).
  const double u = s1 * s1 + 0.25 * (s2 / b - b * s2);
  const double v = 0.5 * (s1 * s1 / b - b * s1 * s1 - s2);
  const Vector2 d = end - start;
  return {start.x + u * d.x + v * -d.y, start.y + u * d.y + v * d.x};
}

}  // namespace korvidan
