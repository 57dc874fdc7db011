#pragma once

// Matrices: the 4x4 transform `Matrix4` (row-major, points as column vectors) and the 3x3
// `Matrix3` of an object coordinate system, with their products, normal mapping and the
// arbitrary-axis rule.

#include <array>

#include "korvidan/geometry/vector.h"

namespace korvidan {

// Sixteen doubles, row-major: element [r][c] is at index 4r + c. Points are column vectors
// multiplied from the right, so the translation is column 3 and row 3 is the projective row.
struct Matrix4 {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  constexpr double operator()(int r, int c) const { return m[static_cast<std::size_t>(4 * r + c)]; }
  constexpr double& operator()(int r, int c) { return m[static_cast<std::size_t>(4 * r + c)]; }

  static constexpr Matrix4 identity() { return {}; }
  static constexpr Matrix4 translation(Vector3 t) {
    Matrix4 r;
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
  }
  static constexpr Matrix4 scaling(Vector3 s) {
    Matrix4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    return r;
  }

  // Maps a point, dividing by w = row 3 · (x, y, z, 1); a |w| below 1e-10 counts as 1, and a NaN w
  // makes every coordinate NaN.
  Vector3 transform_point(Vector3 p) const;

  // Maps a direction through the upper-left 3x3 part only: no translation, division or
  // normalisation.
  constexpr Vector3 transform_direction(Vector3 v) const {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
  }

  // Determinant of the upper-left 3x3 part; negative for a reflection.
  double determinant3() const;

  friend constexpr bool operator==(const Matrix4&, const Matrix4&) = default;
};

// Whether all sixteen values are finite numbers: a map that the entity operations accept.
bool all_finite(const Matrix4& m);

// Nine doubles, row-major. From ocs_to_wcs_matrix its columns are the object X axis, the object Y
// axis and the unit normal in world coordinates.
struct Matrix3 {
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

  constexpr double operator()(int r, int c) const { return m[static_cast<std::size_t>(3 * r + c)]; }
  constexpr double& operator()(int r, int c) { return m[static_cast<std::size_t>(3 * r + c)]; }

  constexpr Vector3 column(int c) const { return {(*this)(0, c), (*this)(1, c), (*this)(2, c)}; }

  // Object point to world point: x·X + y·Y + z·N.
  constexpr Vector3 to_world(Vector3 p) const {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
            m[6] * p.x + m[7] * p.y + m[8] * p.z};
  }
  // World point to object point: the transpose.
  constexpr Vector3 to_object(Vector3 p) const {
    return {m[0] * p.x + m[3] * p.y + m[6] * p.z, m[1] * p.x + m[4] * p.y + m[7] * p.z,
            m[2] * p.x + m[5] * p.y + m[8] * p.z};
  }

  // The same nine values in the upper-left part of a Matrix4 with no translation.
  constexpr Matrix4 to_matrix4() const {
    Matrix4 r;
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) r(row, col) = (*this)(row, col);
    return r;
  }

  friend constexpr bool operator==(const Matrix3&, const Matrix3&) = default;
};

// The product a · b; in a chain A·B·C the right-most factor acts on a point first. Each element is
// summed left to right from index 0.
Matrix4 matrix4_multiply(const Matrix4& a, const Matrix4& b);

// The cofactor matrix of the upper-left 3x3 part times v: det times the inverse transpose, defined
// for a singular part too. For v = a x b it is (M a) x (M b), the normal of the image of the plane
// that a and b span, as long as they are not flattened to a line.
Vector3 cofactor_transform(const Matrix4& m, Vector3 v);

// Maps a normal by the inverse transpose of the upper-left 3x3 part and normalises it. A singular
// part (|det| < 1e-10) or a result shorter than 1e-10 gives the normal back as it was given.
Vector3 transform_normal(const Matrix4& m, Vector3 n);

// The arbitrary-axis rule: the object coordinate system of an extrusion normal. A zero normal gives
// the all-zero matrix.
Matrix3 ocs_to_wcs_matrix(Vector3 normal);

// The normal of the plane a planar entity is drawn in: the stored normal when it has a direction
// (a finite length above 1e-12), otherwise (0, 0, 1). Files leave zero normals where they mean the
// world's plane, and the preview draws them there; the entity operations take them the same way,
// so that what they do to such an entity is what the preview shows of it.
Vector3 drawn_normal(Vector3 normal);

// The arbitrary-axis frame of drawn_normal(normal): never all zero.
Matrix3 drawn_frame(Vector3 normal);

}  // namespace korvidan
