#include "korvidan/entities/curves.h"

#include <algorithm>
#include <cmath>

namespace korvidan {

Ray::Ray(Vector3 base, Vector3 dir) : base_point(base), direction(dir) {
  // The components are scaled by the largest magnitude before the length is taken, so that neither
  // 1e200 (whose square overflows) nor 1e-200 (whose square underflows) loses the direction. An
  // infinite component alone gives the direction; a zero or undefined direction has none left and
  // becomes the X axis.
  if (std::isnan(dir.x) || std::isnan(dir.y) || std::isnan(dir.z)) {
    direction = {1, 0, 0};
    return;
  }
  double scale = std::max({std::fabs(dir.x), std::fabs(dir.y), std::fabs(dir.z)});
  if (std::isinf(scale)) {
    const auto axis = [](double c) { return std::isinf(c) ? std::copysign(1.0, c) : 0.0; };
    dir = {axis(dir.x), axis(dir.y), axis(dir.z)};
    scale = 1.0;
  }
  if (scale == 0.0) {
    direction = {1, 0, 0};
    return;
  }
  const Vector3 scaled{dir.x / scale, dir.y / scale, dir.z / scale};
  // Divide each component (rather than multiply by a reciprocal) so that a direction such as
  // (0, 3, 4) becomes exactly (0, 0.6, 0.8).
  const double len = std::sqrt(scaled.x * scaled.x + scaled.y * scaled.y + scaled.z * scaled.z);
  direction = {scaled.x / len, scaled.y / len, scaled.z / len};
}

}  // namespace korvidan
