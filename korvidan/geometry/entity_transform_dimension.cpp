// Transformation of dimensions and of the extended entities that store geometry. A dimension inside
// a turned, scaled or mirrored block reference must land where the block's other entities land, so
// its points, normal, angles and sizes all follow the matrix; moving it by the image of the origin
// alone would leave it unturned and unscaled.
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/transform_rules.h"

namespace korvidan {

namespace {

// An angle measured from another direction of the same plane (the text rotation away from its
// default orientation, the oblique angle of the extension lines): it keeps its size and turns the
// other way when the matrix reflects.
double relative_angle(double a, bool mirrored) {
  return mirrored ? -a : a;
}

// The points of a box given by two opposite corners, as a box again: the one around the eight
// mapped corners, so that it stays ordered and holds the mapped box whatever the matrix turns.
void map_extents(const Matrix4& m, Vector3& lo, Vector3& hi) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  Vector3 new_lo{inf, inf, inf};
  Vector3 new_hi{-inf, -inf, -inf};
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    const Vector3 p = m.transform_point(corner);
    new_lo = {nan_min(new_lo.x, p.x), nan_min(new_lo.y, p.y), nan_min(new_lo.z, p.z)};
    new_hi = {nan_max(new_hi.x, p.x), nan_max(new_hi.y, p.y), nan_max(new_hi.z, p.z)};
  }
  lo = new_lo;
  hi = new_hi;
}

// The fields of the kind records beyond their world points, which for_each_kind_point maps.
void map_kind_fields(DimensionRecord& record, const Matrix4& m, const OcsPointMap& plane, bool mirrored) {
  std::visit(
      [&](auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, LinearDimension>) {
          k.rotation = plane.angle(k.rotation);  // the direction of the dimension line
          k.extension_line_rotation = relative_angle(k.extension_line_rotation, mirrored);
        } else if constexpr (std::is_same_v<K, AlignedDimension>) {
          k.extension_line_rotation = relative_angle(k.extension_line_rotation, mirrored);
        } else if constexpr (std::is_same_v<K, RadiusDimension> || std::is_same_v<K, DiameterDimension>) {
          k.leader_length *= length_scale(m);
        } else if constexpr (std::is_same_v<K, Angular2LineDimension>) {
          k.arc_point = plane(k.arc_point);  // the one kind point kept in object coordinates
        } else if constexpr (std::is_same_v<K, ArcDimension>) {
          // The measured arc about its centre; a reflection reverses it, so the ends change places
          // to keep it counter-clockwise, as an ARC does.
          const double start = plane.angle(k.start_angle);
          const double end = plane.angle(k.end_angle);
          k.start_angle = mirrored ? end : start;
          k.end_angle = mirrored ? start : end;
        }
        // LargeRadialDimension: its leader_length holds the jog angle, an angle between two of its
        // own segments, which keeps its value.
      },
      record);
}

}  // namespace

void apply_matrix(Dimension& r, const Matrix4& m) {
  DimensionBase& b = r.base();
  const OcsPointMap plane(m, b.normal);
  const bool mirrored = reflects(m);

  map_point(m, b.definition_point);
  for_each_kind_point(r, [&](Vector3& p) { map_point(m, p); });
  b.text_midpoint = plane(b.text_midpoint);

  // The dimension's block is placed at the clone insertion point with the insert rotation and
  // scales, in the dimension's plane: it follows the matrix as an INSERT's placement does.
  const InsertPlacement placed = transform_block_placement(
      m, b.normal, plane.new_normal(), {b.clone_insertion_point, b.insert_rotation, b.insert_scale});
  b.clone_insertion_point = placed.point;
  b.insert_rotation = placed.rotation;
  b.insert_scale = placed.scale;

  b.text_rotation = relative_angle(b.text_rotation, mirrored);
  // The horizontal direction is the negated angle of the horizontal axis in the dimension's plane.
  b.horizontal_direction = -plane.angle(-b.horizontal_direction);
  map_kind_fields(r.record, m, plane, mirrored);
  b.normal = plane.new_normal();
  // The measurement is the value the dimension shows; the block's scale does not change the text.
}

void apply_matrix(ExtendedEntity& r, const Matrix4& m) {
  // By kind, the geometry each stores. Angles that the readers keep in the file's own unit (the
  // arc-aligned and remote texts) cannot be turned and keep their values; the coordination
  // model's matrix and the point-cloud groups' clip data stay as they are, as under translation.
  const double s = length_scale(m);
  auto* section = std::get_if<SectionObjectData>(&r.data);
  auto* arc_text = std::get_if<ArcAlignedTextData>(&r.data);
  auto* rtext = std::get_if<RTextData>(&r.data);
  auto* marker = std::get_if<GeoPositionMarkerData>(&r.data);
  auto* cloud = std::get_if<PointCloudData>(&r.data);
  auto* cloud_ex = std::get_if<PointCloudExData>(&r.data);
  if (r.kind == ExtendedEntityKind::SectionObject && section) {
    for (Vector3& p : section->vertices) map_point(m, p);
    for (Vector3& p : section->back_line_vertices) map_point(m, p);
    map_unit(m, section->vertical_direction);
    section->top_height *= s;
    section->bottom_height *= s;
  } else if (r.kind == ExtendedEntityKind::ArcAlignedText && arc_text) {
    map_point(m, arc_text->center);
    map_normal(m, arc_text->normal);
    arc_text->radius *= s;
    arc_text->text_height *= s;
    arc_text->character_spacing *= s;
    arc_text->offset_from_arc *= s;
    arc_text->right_offset *= s;
    arc_text->left_offset *= s;
  } else if (r.kind == ExtendedEntityKind::RText && rtext) {
    map_point(m, rtext->insertion_point);
    map_normal(m, rtext->normal);
    rtext->height *= s;
  } else if (r.kind == ExtendedEntityKind::GeoPositionMarker && marker) {
    map_point(m, marker->position);
    if (marker->notes) apply_matrix(*marker->notes, m);
  } else if (r.kind == ExtendedEntityKind::PointCloud && cloud) {
    map_point(m, cloud->points[0]);
    map_extents(m, cloud->points[1], cloud->points[2]);
    map_point(m, cloud->points[3]);
    map_unit(m, cloud->x_axis);
    map_unit(m, cloud->y_axis);
    map_unit(m, cloud->z_axis);
  } else if (r.kind == ExtendedEntityKind::PointCloudEx && cloud_ex) {
    map_point(m, cloud_ex->points[0]);
    map_extents(m, cloud_ex->points[1], cloud_ex->points[2]);
    map_unit(m, cloud_ex->x_axis);
    map_unit(m, cloud_ex->y_axis);
    map_unit(m, cloud_ex->z_axis);
  }
}

}  // namespace korvidan
