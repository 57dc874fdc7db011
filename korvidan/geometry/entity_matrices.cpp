/*
 * Builds the rotation, scaling and reflection matrices that entity transforms apply to column
 * vectors, with any translation in the fourth column. Both reflections reduce their input to a
 * plane n·p + d = 0 and share one helper.
 */
#include "korvidan/geometry/entity_matrices.h"

#include <cmath>

namespace korvidan {

namespace {

// The Householder reflection I - 2 n nᵀ with the translation column -2 d n.
Matrix4 reflection(Vector3 n, double d) {
  Matrix4 r;
  const double v[3] = {n.x, n.y, n.z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r(i, j) = (i == j ? 1.0 : 0.0) - 2.0 * v[i] * v[j];
    r(i, 3) = -2.0 * v[i] * d;
  }
  return r;
}

}  // namespace

Matrix4 rotation_matrix(Vector3 axis, double angle) {
  const Vector3 n = normalized_or_same(axis);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double t = 1.0 - c;
  Matrix4 r;
  r(0, 0) = c + t * n.x * n.x;
  r(0, 1) = t * n.x * n.y - s * n.z;
  r(0, 2) = t * n.x * n.z + s * n.y;
  r(1, 0) = t * n.x * n.y + s * n.z;
  r(1, 1) = c + t * n.y * n.y;
  r(1, 2) = t * n.y * n.z - s * n.x;
  r(2, 0) = t * n.x * n.z - s * n.y;
  r(2, 1) = t * n.y * n.z + s * n.x;
  r(2, 2) = c + t * n.z * n.z;
  return r;
}

Matrix4 scale_about_matrix(Vector3 factors, Vector3 base) {
  const Matrix4 to_base = Matrix4::translation(base);
  const Matrix4 scale = Matrix4::scaling(factors);
  const Matrix4 from_base = Matrix4::translation(-base);
  // The rightmost matrix acts first: with factor 2 and base x = 1, x = 3 becomes 2, then 4, then
  // 5.
  return matrix4_multiply(matrix4_multiply(to_base, scale), from_base);
}

Matrix4 reflection_about_plane(Vector3 point, Vector3 normal) {
  const Vector3 n = normalized_or_same(normal);
  return reflection(n, -dot(n, point));
}

Matrix4 reflection_about_line(Vector3 first, Vector3 second) {
  const Vector3 u = normalized_or_same(second - first);
  // The mirror plane holds the line and runs parallel to Z, so z never changes.
  Vector3 n{-u.y, u.x, 0.0};
  const double s = n.x * n.x + n.y * n.y;
  // A line sloping in Z leaves n shorter than 1, which would distort the reflection; one parallel
  // to Z leaves n zero, giving the identity.
  if (s > 0.0) n = n * (1.0 / std::sqrt(s));
  return reflection(n, -dot(n, first));
}

}  // namespace korvidan
