#include "korvidan/entities/curves.h"

#include <cmath>

namespace korvidan {

Ray::Ray(Vector3 base, Vector3 dir) : base_point(base), direction(dir) {
  // Divide each component (rather than multiply by a reciprocal) so that a direction such as
  // (0, 3, 4) becomes exactly (0, 0.6, 0.8).
  const double s = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
  if (s > 0.0) {
    const double len = std::sqrt(s);
    direction = {dir.x / len, dir.y / len, dir.z / len};
  }
}

}  // namespace korvidan
