// POINT, LINE, RAY and XLINE, CIRCLE, ARC and ELLIPSE records. Each point has its own collector fed
// only with its own coordinate groups; values of the wrong kind leave the field as it was, and no
// geometry is checked (a zero radius or a reversed arc is stored as read).
#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"

namespace korvidan {

using entity_groups::DeferredStyle;
using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

// Builds simple curve and point entities from their group codes. Each reader hands
// read_entity_groups a callback that routes a group by its code: scalars go straight into the
// entity, point components into a collector, and the remaining codes to the shared style handling,
// whose answer the callback passes on. The collected points are stored only after the loop has
// succeeded; on an error the half-filled entity is dropped and the error returned. The ray reader
// differs in that it gathers the common data and style apart and constructs its entity last.
Result<Point> read_point(DxfCodeReader& reader) {
  Point point;
  PointAccumulator location;
  PointAccumulator normal;
  Result<void> read = read_entity_groups(reader, point.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        pair.point_component(location);
        return true;
      case 39:
        set_real(pair, point.thickness);
        return true;
      case 50:  // degrees in the file, radians in the record (as a DWG gives it)
        set_radians(pair, point.x_axis_angle);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        return take_style_group(reader, pair, point.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(location, point.location);
  take_point(normal, point.normal);
  return point;
}

// The two ends differ only in the last digit of their codes: 10, 20, 30 feed the start and 11, 21,
// 31 the end. With a collector for each, the groups of the two points may be interleaved without
// mixing.
Result<Line> read_line(DxfCodeReader& reader) {
  Line line;
  PointAccumulator start;
  PointAccumulator end;
  PointAccumulator normal;
  Result<void> read = read_entity_groups(reader, line.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        pair.point_component(start);
        return true;
      case 11:
      case 21:
      case 31:
        pair.point_component(end);
        return true;
      case 39:
        set_real(pair, line.thickness);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        return take_style_group(reader, pair, line.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(start, line.start);
  take_point(end, line.end);
  take_point(normal, line.normal);
  return line;
}

// RAY and XLINE share this reader and both come back as a Ray. The result does not say which
// record it was, so the caller has to keep that from the record's name. There are no cases for a
// thickness (39) or a normal (210); such groups go to the style handling.
Result<Ray> read_ray_or_xline(DxfCodeReader& reader) {
  EntityCommon common;
  // The style groups are held here during the loop and reach `common` only through apply, once the
  // groups have been read without error.
  DeferredStyle style;
  PointAccumulator base;
  PointAccumulator direction;
  Result<void> read = read_entity_groups(reader, common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        pair.point_component(base);
        return true;
      case 11:
      case 21:
      case 31:
        pair.point_component(direction);
        return true;
      default:
        // The line weight is taken as for every other curve, so a RAY keeps its 370.
        return style.take(reader, pair);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // This must come before `common` is moved into the ray below, or the ray would lack the style.
  style.apply(common);
  Vector3 base_point;
  // Starts as the x axis instead of a zero vector, so the ray has a usable direction to fall back
  // on when the record sets none.
  Vector3 unit{1, 0, 0};
  take_point(base, base_point);
  take_point(direction, unit);
  // The length of the direction read is not kept: (3, 4, 0) becomes (0.6, 0.8, 0).
  Ray ray(base_point, unit);  // normalises the direction unless its length is zero or undefined
  ray.common = std::move(common);
  return ray;
}

// Group 40 is the radius here, while read_ellipse takes the same code as its axis ratio, so the
// cases cannot be shared between the readers as they stand.
Result<Circle> read_circle(DxfCodeReader& reader) {
  Circle circle;
  PointAccumulator center;
  PointAccumulator normal;
  Result<void> read = read_entity_groups(reader, circle.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        pair.point_component(center);
        return true;
      case 39:
        set_real(pair, circle.thickness);
        return true;
      case 40:
        set_real(pair, circle.radius);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        return take_style_group(reader, pair, circle.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(center, circle.center);
  take_point(normal, circle.normal);
  return circle;
}

// An arc is read like a circle with two angles added. They are converted one by one and neither
// swapped nor brought into a range: 270 and 90 degrees are stored as about 4.712 and 1.571, so the
// end may be smaller than the start.
Result<Arc> read_arc(DxfCodeReader& reader) {
  Arc arc;
  PointAccumulator center;
  PointAccumulator normal;
  Result<void> read = read_entity_groups(reader, arc.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        pair.point_component(center);
        return true;
      case 39:
        set_real(pair, arc.thickness);
        return true;
      case 40:
        set_real(pair, arc.radius);
        return true;
      case 50:
        // Like group 50 of a POINT, the angle is in degrees in the file; 90 becomes about 1.571.
        set_radians(pair, arc.start_angle);
        return true;
      case 51:
        set_radians(pair, arc.end_angle);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        return take_style_group(reader, pair, arc.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(center, arc.center);
  take_point(normal, arc.normal);
  return arc;
}

// The extent of an ellipse is given by parameters in groups 41 and 42, not by the angles 50 and 51
// of an arc. They are stored without conversion; passing them through set_radians would scale them
// down by about 57.
Result<Ellipse> read_ellipse(DxfCodeReader& reader) {
  Ellipse ellipse;
  PointAccumulator center;
  PointAccumulator major_axis;
  PointAccumulator normal;
  Result<void> read = read_entity_groups(reader, ellipse.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        pair.point_component(center);
        return true;
      case 11:
      case 21:
      case 31:
        // The axis is a vector from the center, and is stored as read without adding the center to
        // it.
        pair.point_component(major_axis);
        return true;
      case 40:
        // The ratio is that of the minor to the major axis: a major axis of (4, 0, 0) with 0.5
        // means a minor half-length of 2.
        set_real(pair, ellipse.ratio);
        return true;
      case 41:
        set_real(pair, ellipse.start_parameter);  // radians in the file
        return true;
      case 42:
        set_real(pair, ellipse.end_parameter);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        return take_style_group(reader, pair, ellipse.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // The center, axis and normal are filled only now, since their components arrive as separate
  // groups and are complete only when the record has ended.
  take_point(center, ellipse.center);
  take_point(major_axis, ellipse.major_axis);
  take_point(normal, ellipse.normal);
  return ellipse;
}

}  // namespace korvidan
