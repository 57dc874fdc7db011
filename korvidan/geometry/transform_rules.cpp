#include "korvidan/geometry/transform_rules.h"

#include <algorithm>
#include <cmath>

namespace korvidan {

namespace {

Matrix3 transposed(const Matrix3& a) {
  Matrix3 t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t(r, c) = a(c, r);
  return t;
}

// The plane-normal rule, given the cofactor image of the unit normal (det3 times the inverse
// transpose of it).
Vector3 plane_normal_from(const Matrix4& m, Vector3 normal, Vector3 area) {
  if (!(length_squared(area) > 0.0)) return transform_unit_direction(m, normal);
  return normalized_or_same(m.determinant3() < 0.0 ? -area : area);
}

constexpr double kConformalTolerance = 1e-10;

}  // namespace

Vector3 transform_plane_normal(const Matrix4& m, Vector3 normal) {
  return plane_normal_from(m, normal, cofactor_transform(m, normalized_or_same(normal)));
}

bool conformal_pair(Vector3 u, Vector3 v) {
  const double su = length(u);
  const double sv = length(v);
  return std::fabs(su - sv) <= kConformalTolerance * std::max(su, sv) &&
         std::fabs(dot(u, v)) <= kConformalTolerance * su * sv;
}

bool conformal_on_plane(const Matrix4& m, Vector3 normal) {
  const Matrix3 frame = ocs_to_wcs_matrix(normal);
  return conformal_pair(m.transform_direction(frame.column(0)), m.transform_direction(frame.column(1)));
}

OcsFramePair ocs_after_transform(Vector3 old_normal, Vector3 new_normal) {
  return {ocs_to_wcs_matrix(old_normal), transposed(ocs_to_wcs_matrix(new_normal))};
}

OcsPointMap::OcsPointMap(const Matrix4& m, Vector3 normal) : m_(m) {
  const Matrix3 old_frame = ocs_to_wcs_matrix(normal);
  u_ = m.transform_direction(old_frame.column(0));
  v_ = m.transform_direction(old_frame.column(1));
  const Vector3 area = cofactor_transform(m, old_frame.column(2));
  new_normal_ = plane_normal_from(m, normal, area);
  const double area_scale = length(area);
  length_scale_ = area_scale > 0.0 ? std::sqrt(area_scale) : korvidan::length_scale(m);
  frames_ = ocs_after_transform(normal, new_normal_);
}

double OcsPointMap::angle(double a) const {
  const Vector3 in_plane = frames_.world_to_new.to_world(std::cos(a) * u_ + std::sin(a) * v_);
  if (in_plane.x != 0.0 || in_plane.y != 0.0) return std::atan2(in_plane.y, in_plane.x);
  return a;
}

Vector2 OcsPointMap::plane_direction(Vector2 d) const {
  const Vector3 in_plane = frames_.world_to_new.to_world(d.x * u_ + d.y * v_);
  return {in_plane.x, in_plane.y};
}

BlockPlacement transform_block_placement(const Matrix4& m, Vector3 old_normal, Vector3 new_normal,
                                         const BlockPlacement& placement) {
  const Matrix3 old_frame = ocs_to_wcs_matrix(old_normal);
  const Matrix3 new_frame = ocs_to_wcs_matrix(new_normal);
  const Vector3 ax = old_frame.column(0), ay = old_frame.column(1), z = old_frame.column(2);
  const Vector3 ax2 = new_frame.column(0), ay2 = new_frame.column(1), z2 = new_frame.column(2);

  BlockPlacement out;
  out.point = new_frame.to_object(m.transform_point(old_frame.to_world(placement.point)));

  // The block's axes in world coordinates; the new rotation is the angle of the mapped X axis in
  // the new plane, and the scales are the mapped diagonal measured along the new axes.
  const double c = std::cos(placement.rotation), s = std::sin(placement.rotation);
  const Vector3 x_axis = c * ax + s * ay;
  const Vector3 y_axis = -s * ax + c * ay;
  const Vector3 v = m.transform_direction(x_axis);
  out.rotation = std::atan2(dot(v, ay2), dot(v, ax2));
  const Vector3 diagonal =
      m.transform_direction(placement.scale.x * x_axis + placement.scale.y * y_axis + placement.scale.z * z);
  const double c2 = std::cos(out.rotation), s2 = std::sin(out.rotation);
  const Vector3 x2 = c2 * ax2 + s2 * ay2;
  const Vector3 y2 = -s2 * ax2 + c2 * ay2;
  out.scale = {dot(diagonal, x2), dot(diagonal, y2), dot(diagonal, z2)};
  return out;
}

}  // namespace korvidan
