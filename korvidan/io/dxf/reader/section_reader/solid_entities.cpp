// SOLID and TRACE, 3DFACE and SHAPE records. A three-sided SOLID or 3DFACE repeats its third corner
// as the fourth; corners whose X or Y is missing stay at the origin.
#include <array>

#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"

namespace korvidan {

using entity_groups::DeferredStyle;
using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

namespace {

// The four corner collectors of SOLID and 3DFACE (codes 10 to 13 and their Y and Z).
struct FourCornerGroups {
  std::array<PointAccumulator, 4> corners;

  // Claims a pair only when it belongs to a corner, so the callers can offer each pair here first
  // and handle the refused ones themselves.
  bool take(const CodePair& pair) {
    const int32_t code = pair.code;
    // The tens of the code choose the axis and the rest the corner: code 23 has base 20 and index
    // 3, the Y of the fourth corner.
    const int32_t axis_base = code >= 30 ? 30 : code >= 20 ? 20 : 10;
    const int32_t index = code - axis_base;
    // Rejects what the split above lets through: code 14 gives index 4, code 5 gives index -5, and
    // 39 lies past 33, so it stays free for the thickness.
    if (code < 10 || code > 33 || index < 0 || index > 3) return false;
    pair.point_component(corners[static_cast<std::size_t>(index)]);
    return true;
  }

  std::array<Vector3, 4> finish() const {
    std::array<Vector3, 4> points{};
    for (std::size_t i = 0; i < 3; ++i) take_point(corners[i], points[i]);
    // The fourth corner starts as a copy of the third, so it keeps that value when the record
    // gives no complete fourth point. This must come after the loop has settled the third corner
    // and before the fourth is taken.
    points[3] = points[2];
    take_point(corners[3], points[3]);
    return points;
  }
};

}  // namespace

// Collects everything in locals while the groups are read, because a Solid is built from its four
// corners and these are complete only at the end of the record.
Result<Solid> read_solid(DxfCodeReader& reader) {
  EntityCommon common;
  DeferredStyle style;
  FourCornerGroups corners;
  PointAccumulator normal;
  double thickness = 0.0;
  Result<void> read = read_entity_groups(reader, common, [&](const CodePair& pair) {
    if (corners.take(pair)) return true;
    switch (pair.code) {
      case 39:
        set_real(pair, thickness);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        return style.take(reader, pair);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // The style has to be applied before common is moved into the solid below; afterwards it would
  // change only the moved-from local.
  style.apply(common);
  const std::array<Vector3, 4> points = corners.finish();
  Solid solid(points[0], points[1], points[2], points[3]);
  solid.common = std::move(common);
  solid.thickness = thickness;
  take_point(normal, solid.normal);
  return solid;
}

Result<Face3D> read_face3d(DxfCodeReader& reader) {
  EntityCommon common;
  DeferredStyle style;
  FourCornerGroups corners;
  int16_t edge_flags = 0;
  Result<void> read = read_entity_groups(reader, common, [&](const CodePair& pair) {
    if (corners.take(pair)) return true;
    if (pair.code == 70) {
      // A value that does not parse leaves the flags as they were, but the group still counts as
      // taken.
      if (const std::optional<int16_t> v = pair.int16_value()) edge_flags = *v;
      return true;
    }
    return style.take(reader, pair);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  style.apply(common);
  const std::array<Vector3, 4> points = corners.finish();
  Face3D face(points[0], points[1], points[2], points[3]);
  face.common = std::move(common);
  // Only the low four bits are kept: a stored 21 (binary 10101) gives 5.
  face.invisible_edges = static_cast<uint8_t>(edge_flags & 15);
  return face;
}

// Unlike the two readers above, this one fills the record in place, common data included, since a
// Shape can exist before its values are known. Only the two points wait in accumulators, as each
// arrives in up to three groups.
Result<Shape> read_shape(DxfCodeReader& reader) {
  Shape shape;
  PointAccumulator insertion;
  PointAccumulator normal;
  Result<void> read = read_entity_groups(reader, shape.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 2:
        shape.name = std::string(pair.value);
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(insertion);
        return true;
      case 39:
        set_real(pair, shape.thickness);
        return true;
      case 40:
        set_real(pair, shape.size);
        return true;
      case 41:
        set_real(pair, shape.width_factor);
        return true;
      case 50:
        set_radians(pair, shape.rotation);
        return true;
      case 51:
        set_radians(pair, shape.oblique_angle);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        // The line weight (370) is taken as by every other reader here, so a SHAPE follows it.
        return take_style_group(reader, pair, shape.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(insertion, shape.insertion_point);
  take_point(normal, shape.normal);
  return shape;
}

}  // namespace korvidan
