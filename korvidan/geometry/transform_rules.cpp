#include "korvidan/geometry/transform_rules.h"

namespace korvidan {

namespace {

Matrix3 transposed(const Matrix3& a) {
  Matrix3 t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t(r, c) = a(c, r);
  return t;
}

}  // namespace

OcsFramePair ocs_after_transform(Vector3 old_normal, Vector3 new_normal) {
  return {ocs_to_wcs_matrix(old_normal), transposed(ocs_to_wcs_matrix(new_normal))};
}

OcsPointMap::OcsPointMap(const Matrix4& m, Vector3 normal)
    : m_(m),
      new_normal_(transform_unit_direction(m, normal)),
      frames_(ocs_after_transform(normal, new_normal_)) {}

double transform_text_angle(const Matrix4& m, double angle) {
  const Vector3 v = m.transform_direction({std::cos(angle), std::sin(angle), 0.0});
  if (v.x != 0.0 || v.y != 0.0) return std::atan2(v.y, v.x);
  return angle;
}

}  // namespace korvidan
