/*
 * Maps points and normals through row-major matrices and builds the axes of object coordinate
 * systems. Normals go through cofactor_transform, which never divides and so also takes singular
 * maps; transform_normal adds the division by determinant3 and the normalising. ocs_to_wcs_matrix
 * builds a frame from two cross products, and drawn_frame runs drawn_normal before it so that a
 * zero or non-finite normal still yields axes.
 */
#include "korvidan/geometry/matrix.h"

#include <cmath>

namespace korvidan {

namespace {
constexpr double kZeroTolerance = 1e-10;
constexpr double kArbitraryAxisLimit = 1.0 / 64.0;
constexpr double kLeastNormalLength = 1e-12;
}  // namespace

Vector3 Matrix4::transform_point(Vector3 p) const {
  double w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
  if (std::fabs(w) < kZeroTolerance) w = 1.0;  // NaN fails the test and stays NaN
  return {(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) / w, (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) / w,
          (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]) / w};
}

bool all_finite(const Matrix4& m) {
  for (const double v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

double Matrix4::determinant3() const {
  const auto& a = m;
  return a[0] * (a[5] * a[10] - a[6] * a[9]) - a[1] * (a[4] * a[10] - a[6] * a[8]) +
         a[2] * (a[4] * a[9] - a[5] * a[8]);
}

Matrix4 matrix4_multiply(const Matrix4& a, const Matrix4& b) {
  // A separate result keeps both inputs intact while the sums still read them.
  Matrix4 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = a(r, 0) * b(0, c);
      sum += a(r, 1) * b(1, c);
      sum += a(r, 2) * b(2, c);
      sum += a(r, 3) * b(3, c);
      out(r, c) = sum;
    }
  }
  return out;
}

Vector3 cofactor_transform(const Matrix4& m, Vector3 v) {
  const double c00 = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
  const double c01 = -(m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0));
  const double c02 = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
  const double c10 = -(m(0, 1) * m(2, 2) - m(0, 2) * m(2, 1));
  const double c11 = m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0);
  const double c12 = -(m(0, 0) * m(2, 1) - m(0, 1) * m(2, 0));
  const double c20 = m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1);
  const double c21 = -(m(0, 0) * m(1, 2) - m(0, 2) * m(1, 0));
  const double c22 = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
  return {c00 * v.x + c01 * v.y + c02 * v.z, c10 * v.x + c11 * v.y + c12 * v.z,
          c20 * v.x + c21 * v.y + c22 * v.z};
}

Vector3 transform_normal(const Matrix4& m, Vector3 n) {
  // The sign counts as well as the size: dividing by a negative det turns the cofactor image
  // round, which normalising alone would not do.
  const double det = m.determinant3();
  // A uniform scale of 1e-4 has det 1e-12, so it already counts as singular here.
  if (std::fabs(det) < kZeroTolerance) return n;
  // Cofactors / det is the inverse transpose.
  const Vector3 mapped = cofactor_transform(m, n) * (1.0 / det);
  const double len = length(mapped);
  if (len < kZeroTolerance) return n;
  return mapped * (1.0 / len);
}

Matrix3 ocs_to_wcs_matrix(Vector3 normal) {
  const Vector3 n = normalized_or_same(normal);
  // The world axis must not be nearly parallel to n, or the cross product loses its direction. For
  // n = (0, 0, -1) world Y is taken, giving ax = (-1, 0, 0) and ay = (0, 1, 0).
  const Vector3 world_axis = (std::fabs(n.x) < kArbitraryAxisLimit && std::fabs(n.y) < kArbitraryAxisLimit)
                                 ? Vector3{0, 1, 0}
                                 : Vector3{0, 0, 1};
  const Vector3 ax = normalized_or_same(cross(world_axis, n));
  const Vector3 ay = normalized_or_same(cross(n, ax));
  Matrix3 r;
  r.m = {ax.x, ay.x, n.x, ax.y, ay.y, n.y, ax.z, ay.z, n.z};
  return r;
}

Vector3 drawn_normal(Vector3 normal) {
  const double len = length(normal);
  // An accepted normal keeps its length; ocs_to_wcs_matrix normalises it.
  return std::isfinite(len) && len > kLeastNormalLength ? normal : Vector3{0, 0, 1};
}

Matrix3 drawn_frame(Vector3 normal) {
  return ocs_to_wcs_matrix(drawn_normal(normal));
}

}  // namespace korvidan
