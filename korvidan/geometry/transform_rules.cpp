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

double normal_stretch(const Matrix4& m, Vector3 old_normal, Vector3 new_normal) {
  const Vector3 image = m.transform_direction(normalized_or_same(drawn_normal(old_normal)));
  return dot(image, normalized_or_same(drawn_normal(new_normal)));
}

bool conformal_pair(Vector3 u, Vector3 v) {
  const double su = length(u);
  const double sv = length(v);
  return std::fabs(su - sv) <= kConformalTolerance * std::max(su, sv) &&
         std::fabs(dot(u, v)) <= kConformalTolerance * su * sv;
}

bool conformal_on_plane(const Matrix4& m, Vector3 normal) {
  const Matrix3 frame = drawn_frame(normal);
  return conformal_pair(m.transform_direction(frame.column(0)), m.transform_direction(frame.column(1)));
}

OcsFramePair ocs_after_transform(Vector3 old_normal, Vector3 new_normal) {
  return {ocs_to_wcs_matrix(old_normal), transposed(ocs_to_wcs_matrix(new_normal))};
}

OcsPointMap::OcsPointMap(const Matrix4& m, Vector3 stored_normal) : m_(m) {
  const Vector3 normal = drawn_normal(stored_normal);
  const Matrix3 old_frame = ocs_to_wcs_matrix(normal);
  u_ = m.transform_direction(old_frame.column(0));
  v_ = m.transform_direction(old_frame.column(1));
  const Vector3 area = cofactor_transform(m, old_frame.column(2));
  new_normal_ = plane_normal_from(m, normal, area);
  const double area_scale = length(area);
  length_scale_ = area_scale > 0.0 ? std::sqrt(area_scale) : korvidan::length_scale(m);
  normal_stretch_ = korvidan::normal_stretch(m, normal, new_normal_);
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

FrameImage transform_frame(const Matrix4& m, Vector3 x_axis, Vector3 normal) {
  const Vector3 n = normalized_or_same(drawn_normal(normal));
  // The frame's axes lie in its plane: an x axis that a file gives leaning out of the plane counts by
  // its part in the plane (the plane's own x axis when it has none), so that a map that moves
  // nothing changes nothing. The x axis itself follows the map as it is stored.
  Vector3 x = normalized_or_same(x_axis - n * dot(x_axis, n));
  if (!(length_squared(x) > 0.0)) x = ocs_to_wcs_matrix(n).column(0);
  const Vector3 x2 = m.transform_direction(x);
  const Vector3 up2 = m.transform_direction(cross(n, x));
  FrameImage out;
  out.x_axis = normalized_or_same(m.transform_direction(x_axis));
  out.x_stretch = length(x2);
  out.up_stretch = length(up2);
  const Vector3 n2 = normalized_or_same(cross(x2, up2));
  // A frame flattened to a line has no plane: the plane-normal rule stands in.
  out.normal = length_squared(n2) > 0.0 ? n2 : transform_plane_normal(m, n);
  out.normal_stretch = dot(m.transform_direction(n), out.normal);
  return out;
}

namespace {

// The plane of an MTEXT shows its x axis at the stored angle when its normal has a part along z.
constexpr double kSeenOnEdge = 1e-12;

bool is_world_plane(Vector3 n) {
  return n.x == 0.0 && n.y == 0.0 && n.z == 1.0;
}

}  // namespace

Vector3 mtext_x_axis(Vector3 normal, double rotation) {
  const double c = std::cos(rotation);
  const double s = std::sin(rotation);
  if (is_world_plane(normal)) return {c, s, 0};
  const Vector3 n = normalized_or_same(drawn_normal(normal));
  if (std::fabs(n.z) > kSeenOnEdge) {
    return normalized_or_same(Vector3{c, s, -(n.x * c + n.y * s) / n.z});
  }
  const Matrix3 frame = ocs_to_wcs_matrix(n);
  return frame.column(0) * c + frame.column(1) * s;
}

double mtext_rotation(Vector3 normal, Vector3 x_axis, double previous) {
  if (!(length_squared(x_axis) > 0.0)) return previous;
  const Vector3 n = normalized_or_same(drawn_normal(normal));
  if (is_world_plane(normal) || std::fabs(n.z) > kSeenOnEdge) return std::atan2(x_axis.y, x_axis.x);
  const Matrix3 frame = ocs_to_wcs_matrix(n);
  return std::atan2(dot(x_axis, frame.column(1)), dot(x_axis, frame.column(0)));
}

double mtext_rotation_of_plane_angle(Vector3 normal, double angle) {
  if (is_world_plane(normal) || !std::isfinite(angle)) return angle;
  const Matrix3 frame = drawn_frame(normal);
  if (frame.column(2) == Vector3{0, 0, 1}) return angle;
  return mtext_rotation(normal, std::cos(angle) * frame.column(0) + std::sin(angle) * frame.column(1), angle);
}

double mtext_rotation_of(Vector3 normal, std::optional<Vector3> x_axis, double plane_angle) {
  if (x_axis) {
    // The direction's angle as mtext_rotation reads it; none when both its parts are 0 (a NaN part
    // counts as one that is not).
    double along_x = x_axis->x;
    double along_y = x_axis->y;
    const Vector3 n = normalized_or_same(drawn_normal(normal));
    if (!is_world_plane(normal) && !(std::fabs(n.z) > kSeenOnEdge)) {
      const Matrix3 frame = ocs_to_wcs_matrix(n);
      along_x = dot(*x_axis, frame.column(0));
      along_y = dot(*x_axis, frame.column(1));
    }
    if (!(along_x == 0.0 && along_y == 0.0)) return std::atan2(along_y, along_x);
  }
  return mtext_rotation_of_plane_angle(normal, plane_angle);
}

double plane_angle(const Matrix4& m, Vector3 old_normal, Vector3 new_normal, double angle) {
  const Matrix3 before = drawn_frame(old_normal);
  const Matrix3 after = drawn_frame(new_normal);
  const Vector3 image =
      m.transform_direction(std::cos(angle) * before.column(0) + std::sin(angle) * before.column(1));
  const double x = dot(image, after.column(0));
  const double y = dot(image, after.column(1));
  if (x != 0.0 || y != 0.0) return std::atan2(y, x);
  return angle;
}

void compose_placement(const Matrix4& m, std::array<double, 16>& rows) {
  Matrix4 placement;
  placement.m = rows;
  rows = matrix4_multiply(m, placement).m;
}

InsertPlacement transform_block_placement(const Matrix4& m, Vector3 old_normal, Vector3 new_normal,
                                         const InsertPlacement& placement) {
  const Matrix3 old_frame = drawn_frame(old_normal);
  const Matrix3 new_frame = drawn_frame(new_normal);
  const Vector3 ax = old_frame.column(0), ay = old_frame.column(1), z = old_frame.column(2);
  const Vector3 ax2 = new_frame.column(0), ay2 = new_frame.column(1), z2 = new_frame.column(2);

  InsertPlacement out;
  out.point = new_frame.to_object(m.transform_point(old_frame.to_world(placement.point)));

  // The block's axes in world coordinates; the new rotation is the angle of the mapped X axis in
  // the new plane, and each scale is the image of its scaled axis measured along the new axis. The
  // X axis thus lands where the map puts it; the others do where their images stay at right angles
  // to it and to each other, which is all a rotation and three scales can hold.
  const double c = std::cos(placement.rotation), s = std::sin(placement.rotation);
  const Vector3 x_axis = c * ax + s * ay;
  const Vector3 y_axis = -s * ax + c * ay;
  const Vector3 v = m.transform_direction(x_axis);
  out.rotation = std::atan2(dot(v, ay2), dot(v, ax2));
  const double c2 = std::cos(out.rotation), s2 = std::sin(out.rotation);
  const Vector3 x2 = c2 * ax2 + s2 * ay2;
  const Vector3 y2 = -s2 * ax2 + c2 * ay2;
  out.scale = {dot(m.transform_direction(placement.scale.x * x_axis), x2),
               dot(m.transform_direction(placement.scale.y * y_axis), y2),
               dot(m.transform_direction(placement.scale.z * z), z2)};
  return out;
}

}  // namespace korvidan
