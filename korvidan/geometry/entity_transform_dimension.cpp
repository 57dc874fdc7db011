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
void map_kind_fields(DimensionRecord& record, const OcsPointMap& plane, bool mirrored) {
  std::visit(
      [&](auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, LinearDimension>) {
          k.rotation = plane.angle(k.rotation);  // the direction of the dimension line
          k.extension_line_rotation = relative_angle(k.extension_line_rotation, mirrored);
        } else if constexpr (std::is_same_v<K, AlignedDimension>) {
          k.extension_line_rotation = relative_angle(k.extension_line_rotation, mirrored);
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

  // The leader of a radius or diameter dimension runs along its chord, from the centre to the chord
  // point: its length follows the stretch of that direction, taken before the points move.
  std::visit(
      [&](auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, RadiusDimension> || std::is_same_v<K, DiameterDimension>) {
          k.leader_length *= stretch_along(m, k.chord_point - k.center, plane.length_scale());
        }
      },
      r.record);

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
  map_kind_fields(r.record, plane, mirrored);
  b.normal = plane.new_normal();
  // The measurement is the value the dimension shows; the block's scale does not change the text.
}

void apply_matrix(ExtendedEntity& r, const Matrix4& m) {
  // By the data it holds, the geometry of each kind. The angles of an arc-aligned text are kept in
  // the unit of the file that gave them (degrees from DXF, radians from DWG): no map can turn them.
  // A point cloud's clip data lies in the cloud's own axes, which the map moves.
  std::visit(
      [&](auto& data) {
        using D = std::remove_cvref_t<decltype(data)>;
        if constexpr (std::is_same_v<D, SectionObjectData>) {
          for (Vector3& p : data.vertices) map_point(m, p);
          for (Vector3& p : data.back_line_vertices) map_point(m, p);
          // The heights run along the vertical direction: they follow its stretch.
          const double along = stretch_along(m, data.vertical_direction, space_scale(m));
          data.top_height *= along;
          data.bottom_height *= along;
          map_unit(m, data.vertical_direction);
        } else if constexpr (std::is_same_v<D, ArcAlignedTextData>) {
          const double s = OcsPointMap(m, data.normal).length_scale();
          map_point(m, data.center);
          map_normal(m, data.normal);
          data.radius *= s;
          data.text_height *= s;
          data.character_spacing *= s;
          data.offset_from_arc *= s;
          data.right_offset *= s;
          data.left_offset *= s;
        } else if constexpr (std::is_same_v<D, RTextData>) {
          const OcsPointMap plane(m, data.normal);
          map_point(m, data.insertion_point);
          data.rotation = plane.angle(data.rotation);
          data.height *= plane.length_scale();
          data.normal = plane.new_normal();
        } else if constexpr (std::is_same_v<D, GeoPositionMarkerData>) {
          map_point(m, data.position);
          if (data.notes) {
            apply_matrix(*data.notes, m);
            map_extended_data(data.notes->common, m);
          }
        } else if constexpr (std::is_same_v<D, CoordinationModelData>) {
          compose_placement(m, data.transform);
        } else if constexpr (std::is_same_v<D, PointCloudData>) {
          map_point(m, data.points[0]);
          map_extents(m, data.points[1], data.points[2]);
          map_point(m, data.points[3]);
          map_unit(m, data.x_axis);
          map_unit(m, data.y_axis);
          map_unit(m, data.z_axis);
        } else if constexpr (std::is_same_v<D, PointCloudExData>) {
          map_point(m, data.points[0]);
          map_extents(m, data.points[1], data.points[2]);
          map_unit(m, data.x_axis);
          map_unit(m, data.y_axis);
          map_unit(m, data.z_axis);
        } else if constexpr (std::is_same_v<D, AngularConstraintParameterData>) {
          map_point(m, data.first_point);
          map_point(m, data.second_point);
          for (Vector3& p : data.points) map_point(m, p);
        }
        // The other kinds hold no geometry the library knows: records of other applications and
        // proxies kept as read, handles, numbers and formats.
      },
      r.data);
}

}  // namespace korvidan
