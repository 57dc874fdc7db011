// SPLINE, HELIX and MESH records. Their repeated groups are collected in file order; the count
// groups of the format are never used as sizes, so no count from the file reserves memory.
#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"

namespace korvidan {

using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

namespace {

// A list of points each opened by its X group: the Y and Z groups go to the open point, and the
// next X closes it (kept when it has X and Y).
struct OpenPointList {
  // Refers to a list owned by the record being read, which must therefore outlive this collector.
  std::vector<Vector3>& points;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> z;

  explicit OpenPointList(std::vector<Vector3>& list) : points(list) {}

  // Stores the open point if it is complete, with 0 for a missing Z, and clears all three parts
  // either way, so nothing of a dropped point leaks into the next one. Closing with no point open
  // does nothing.
  void close() {
    if (x && y) points.push_back(Vector3{*x, *y, z.value_or(0.0)});
    x.reset();
    y.reset();
    z.reset();
  }
  // `axis` 0, 1 or 2 for the X, Y or Z group.
  void take(int axis, const CodePair& pair) {
    // The old point is closed before the new X is parsed. An unreadable X therefore still starts a
    // new point, which is later dropped for want of an X instead of lending its Y and Z to the
    // point before.
    if (axis == 0) close();
    const std::optional<double> value = pair.real_value();
    if (!value) return;
    (axis == 0 ? x : axis == 1 ? y : z) = *value;
  }
};

// The groups of a SPLINE (and of the spline part of a HELIX) that the spline keeps.
struct SplineGroups {
  Spline& spline;
  OpenPointList control;
  OpenPointList fit;
  PointAccumulator start_tangent;
  PointAccumulator end_tangent;
  PointAccumulator normal;

  explicit SplineGroups(Spline& record)
      : spline(record), control(record.control_points), fit(record.fit_points) {}

  bool take(const CodePair& pair) {
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        // The integer division turns codes 10, 20 and 30 into axes 0, 1 and 2; the fit points
        // below work alike, since 21 / 10 - 1 is 1.
        control.take(pair.code / 10 - 1, pair);
        return true;
      case 11:
      case 21:
      case 31:
        fit.take(pair.code / 10 - 1, pair);
        return true;
      case 12:
      case 22:
      case 32:
        pair.point_component(start_tangent);
        return true;
      case 13:
      case 23:
      case 33:
        pair.point_component(end_tangent);
        return true;
      case 40:
        if (const std::optional<double> v = pair.real_value()) spline.knots.push_back(*v);
        return true;
      case 41:
        if (const std::optional<double> v = pair.real_value()) spline.weights.push_back(*v);
        return true;
      case 42:
        set_real(pair, spline.knot_tolerance);
        return true;
      case 43:
        set_real(pair, spline.control_point_tolerance);
        return true;
      case 44:
        set_real(pair, spline.fit_tolerance);
        return true;
      case 70:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          // Each bit sets its own field: a stored 11 is 8 + 2 + 1, so the spline is closed,
          // periodic and planar, but neither rational nor linear.
          spline.closed = (*v & 1) != 0;
          spline.periodic = (*v & 2) != 0;
          spline.rational = (*v & 4) != 0;
          spline.planar = (*v & 8) != 0;
          spline.linear = (*v & 16) != 0;
        }
        return true;
      case 71:
        if (const std::optional<int16_t> v = pair.int16_value()) spline.degree = *v;
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        return false;
    }
  }

  // Must run once the last group is read: a point is stored only when the next X arrives, so
  // without these two calls the last control point and the last fit point would be lost. The
  // tangents and the normal reach the spline only here as well.
  void finish() {
    control.close();
    fit.close();
    take_point(start_tangent, spline.start_tangent);
    take_point(end_tangent, spline.end_tangent);
    take_point(normal, spline.normal);
  }
};

}  // namespace

Result<Spline> read_spline(DxfCodeReader& reader) {
  Spline spline;
  SplineGroups groups{spline};
  Result<void> read = read_entity_groups(reader, spline.common, [&](const CodePair& pair) {
    // The spline's groups go first, and the style code sees only what they refuse.
    return groups.take(pair) || take_style_group(reader, pair, spline.common);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  groups.finish();
  return spline;
}

// Reads two sets of values that share group codes. Code 40, for example, is a knot in the spline
// part and the radius once the AcDbHelix marker has been seen, so the current marker decides where
// a pair goes.
Result<Helix> read_helix(DxfCodeReader& reader) {
  Helix helix;
  SplineGroups groups{helix.spline};
  PointAccumulator axis_base;
  PointAccumulator start;
  PointAccumulator axis_vector;
  bool helix_mode = false;
  Result<void> read = read_entity_groups(reader, helix.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 100:
        // Set anew at each marker, so another marker after AcDbHelix switches the shared codes
        // back to the spline.
        helix_mode = pair.value == "AcDbHelix";
        return false;  // the common code ignores subclass markers
      case 280:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          const uint8_t low = static_cast<uint8_t>(*v);
          // The value is cut to its low byte first and anything but 1 or 2 becomes 0: 3 gives 0,
          // while 258 (hexadecimal 102) gives 2.
          helix.constraint = low == 1 || low == 2 ? low : 0;
        }
        return true;
      case 290:
        if (const std::optional<bool> v = pair.boolean_value()) helix.right_handed = *v;
        return true;
      default:
        break;
    }
    // Codes that this switch does not list, such as 210 or 43, fall through to the spline's groups
    // even in helix mode.
    if (helix_mode) {
      switch (pair.code) {
        case 10:
        case 20:
        case 30:
          pair.point_component(axis_base);
          return true;
        case 11:
        case 21:
        case 31:
          pair.point_component(start);
          return true;
        case 12:
        case 22:
        case 32:
          pair.point_component(axis_vector);
          return true;
        case 40:
          set_real(pair, helix.radius);
          return true;
        case 41:
          set_real(pair, helix.turns);
          return true;
        case 42:
          set_real(pair, helix.turn_height);
          return true;
        case 90:
          if (const std::optional<int32_t> v = pair.int32_value())
            helix.major_release = static_cast<uint32_t>(*v);
          return true;
        case 91:
          if (const std::optional<int32_t> v = pair.int32_value()) {
            helix.maintenance_release = static_cast<uint32_t>(*v);
          }
          return true;
        default:
          break;
      }
    }
    return groups.take(pair) || take_style_group(reader, pair, helix.common);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  groups.finish();
  take_point(axis_base, helix.axis_base_point);
  take_point(start, helix.start_point);
  take_point(axis_vector, helix.axis_vector);
  return helix;
}

// Works as a small state machine: groups 92 to 95 open the vertex, face, edge and crease lists,
// and the open list decides what the following 10, 90 and 140 groups mean. Values that do not suit
// the open list are taken and ignored.
Result<Mesh> read_mesh(DxfCodeReader& reader) {
  // The order of the enumerators matters, because the section is computed from the group code: 92
  // - 91 is Vertices, 95 - 91 is Creases.
  enum class MeshSection : uint8_t { None, Vertices, Faces, Edges, Creases };
  Mesh mesh;
  MeshSection section = MeshSection::None;
  PointAccumulator vertex;
  MeshFace face;
  std::optional<int64_t> face_size;  // the index count of the open face
  std::optional<int64_t> edge_start;
  std::vector<double> creases;
  Result<void> read = read_entity_groups(reader, mesh.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 71:
        if (const std::optional<int16_t> v = pair.int16_value()) mesh.version = static_cast<uint16_t>(*v);
        return true;
      case 72:
        if (const std::optional<int16_t> v = pair.int16_value()) mesh.blend_crease = *v != 0;
        return true;
      case 91:
        // Only a 91 ahead of the first list is the subdivision level; later ones are swallowed so
        // that they cannot overwrite it.
        if (section == MeshSection::None) {
          if (const std::optional<int32_t> v = pair.int32_value()) mesh.subdivision_level = *v;
        }
        return true;
      case 92:
      case 93:
      case 94:
      case 95:
        // The count only has to be readable and is not kept; with an unreadable one the previous
        // section stays open.
        if (pair.int32_value()) section = static_cast<MeshSection>(pair.code - 91);
        return true;
      case 10:
      case 20:
      case 30:
        if (section != MeshSection::Vertices) return true;
        pair.point_component(vertex);
        // The Z group completes a vertex, so it has to follow the X and Y. The accumulator is then
        // emptied for the next vertex.
        if (pair.code == 30 && vertex.has_xy()) {
          mesh.vertices.push_back(Vector3{*vertex.x, *vertex.y, vertex.z.value_or(0.0)});
          vertex = PointAccumulator{};
        }
        return true;
      case 90: {
        const std::optional<int32_t> v = pair.int32_value();
        if (!v) return true;
        if (section == MeshSection::Faces) {
          // The face list is flat, each face being its index count followed by that many indices:
          // 3, 0, 1, 2, 4, 0, 2, 3, 5 gives a triangle and a quadrilateral.
          if (!face_size) {
            face_size = *v;
            face.clear();
          } else {
            face.push_back(static_cast<uint64_t>(static_cast<int64_t>(*v)));
          }
          // Tested after the count as well as after each index, so a count of 0 or less stores an
          // empty face at once and the next value is read as a new count.
          if (face_size && static_cast<int64_t>(face.size()) >= *face_size) {
            mesh.faces.push_back(std::move(face));
            // Gives the moved-from face a known empty state before it is used again.
            face = MeshFace{};
            face_size.reset();
          }
        } else if (section == MeshSection::Edges) {
          // Values pair up in turn: 0, 1, 1, 2 gives the edges 0-1 and 1-2. A start left without
          // its end is dropped when the record finishes.
          if (!edge_start) {
            edge_start = *v;
          } else {
            mesh.edges.push_back(MeshEdge{std::nullopt, static_cast<uint64_t>(*edge_start),
                                          static_cast<uint64_t>(static_cast<int64_t>(*v))});
            edge_start.reset();
          }
        }
        return true;
      }
      case 140:
        if (section == MeshSection::Creases) {
          if (const std::optional<double> v = pair.real_value()) creases.push_back(*v);
        }
        return true;
      default:
        return take_style_group(reader, pair, mesh.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // Creases are matched to edges by position, which is why they are gathered aside until both
  // lists are complete. Surplus creases are ignored, and an edge with no crease or a crease of 0.0
  // stays as it was built.
  for (std::size_t i = 0; i < creases.size() && i < mesh.edges.size(); ++i) {
    if (creases[i] != 0.0) mesh.edges[i].crease = creases[i];
  }
  return mesh;
}

}  // namespace korvidan
