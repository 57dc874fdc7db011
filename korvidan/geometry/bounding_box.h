#pragma once

// Axis-aligned bounding boxes (`BoundingBox`) and the NaN-aware minimum and maximum they are built
// with, so that one NaN coordinate does not swallow a whole box.

#include <cmath>
#include <limits>

#include "korvidan/geometry/vector.h"

namespace korvidan {

// NaN-aware minimum: when exactly one argument is NaN the other is the result; both NaN give NaN.
constexpr double nan_min(double a, double b) {
  if (a != a) return b;
  if (b != b) return a;
  return b < a ? b : a;
}

// NaN-aware maximum, the twin of nan_min.
constexpr double nan_max(double a, double b) {
  if (a != a) return b;
  if (b != b) return a;
  return b > a ? b : a;
}

constexpr Vector3 nan_min(Vector3 a, Vector3 b) {
  return {nan_min(a.x, b.x), nan_min(a.y, b.y), nan_min(a.z, b.z)};
}
constexpr Vector3 nan_max(Vector3 a, Vector3 b) {
  return {nan_max(a.x, b.x), nan_max(a.y, b.y), nan_max(a.z, b.z)};
}

// Smallest and largest x, y and z of a set of points.
struct BoundingBox {
  Vector3 min;
  Vector3 max;

  // The box of one point.
  static constexpr BoundingBox of_point(Vector3 p) { return {p, p}; }

  // The fold start for boxes that begin "from infinity": a set of all-NaN points keeps it.
  static constexpr BoundingBox inverted() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {{inf, inf, inf}, {-inf, -inf, -inf}};
  }

  // Widens the box to hold p, coordinate by coordinate, with the NaN-aware rule.
  constexpr void add(Vector3 p) {
    min = nan_min(min, p);
    max = nan_max(max, p);
  }

  // Widens the box to hold another one. An inverted box (see is_inverted) holds nothing and
  // changes nothing.
  constexpr void add(const BoundingBox& other) {
    if (other.is_inverted()) return;
    min = nan_min(min, other.min);
    max = nan_max(max, other.max);
  }

  // Whether some minimum lies above its maximum: the box of no point, such as the fold start of
  // inverted() or a start box that no point widened. NaN coordinates do not count.
  constexpr bool is_inverted() const { return min.x > max.x || min.y > max.y || min.z > max.z; }

  friend constexpr bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

}  // namespace korvidan
