// LWPOLYLINE records, and POLYLINE records with their VERTEX records and SEQEND, which become a 2D
// or 3D polyline, a polygon mesh or a polyface mesh.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

Result<LwPolyline> read_lwpolyline(DxfCodeReader& reader) {
  // The vertex count (90) comes before the vertices: the list is made that size at once instead of
  // growing through copies. The count is not trusted: the room taken from it is bounded, and a list
  // left with unused room (a count larger than the record) gives it back.
  constexpr int32_t kMostVerticesReserved = 256;
  std::size_t reserved = 0;
  LwPolyline polyline;
  PointAccumulator normal;
  double pending_x = 0.0;  // a vertex is made when its 20 follows
  bool has_pending_x = false;
  // Widths, bulge and identifier belong to the vertex read last; before the first they are lost.
  const auto last = [&]() -> LwPolylineVertex* {
    return polyline.vertices.empty() ? nullptr : &polyline.vertices.back();
  };
  Result<void> read = read_entity_groups(reader, polyline.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
        if (pair.parsed_kind == ParsedKind::Real) {
          pending_x = pair.real;
          has_pending_x = true;
        }
        return true;
      case 20:
        if (has_pending_x && pair.parsed_kind == ParsedKind::Real) {
          polyline.vertices.push_back(LwPolylineVertex{Vector2{pending_x, pair.real}});
        }
        has_pending_x = false;
        return true;
      case 40:
        if (LwPolylineVertex* v = last()) set_real(pair, v->start_width);
        return true;
      case 41:
        if (LwPolylineVertex* v = last()) set_real(pair, v->end_width);
        return true;
      case 42:
        if (LwPolylineVertex* v = last()) set_real(pair, v->bulge);
        return true;
      case 91:
        if (LwPolylineVertex* v = last()) {
          if (const std::optional<int32_t> id = pair.int32_value()) v->id = *id;
        }
        return true;
      case 38:
        set_real(pair, polyline.elevation);
        return true;
      case 39:
        set_real(pair, polyline.thickness);
        return true;
      case 43:
        set_real(pair, polyline.constant_width);
        return true;
      case 70:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          polyline.closed = (*v & 1) != 0;
          polyline.plinegen = (*v & 128) != 0;
        }
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      case 90:
        if (const std::optional<int32_t> count = pair.int32_value();
            count && *count > 0 && polyline.vertices.empty() && reserved == 0) {
          reserved = static_cast<std::size_t>(std::min(*count, kMostVerticesReserved));
          polyline.vertices.reserve(reserved);
        }
        return true;
      default:
        return take_style_group(reader, pair, polyline.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  if (polyline.vertices.size() < reserved) polyline.vertices.shrink_to_fit();
  take_point(normal, polyline.normal);
  return polyline;
}

namespace {

// POLYLINE flags.
constexpr int kClosed = 1;
constexpr int kSplineFit = 4;
constexpr int k3dPolyline = 8;
constexpr int kPolygonMesh = 16;
constexpr int kClosedN = 32;
constexpr int kPolyfaceMesh = 64;
constexpr int kContinuousLinetype = 128;

// VERTEX flags that say what a vertex is.
constexpr int kVertexExtraFit = 4;
constexpr int kVertexMesh = 64;   // alone: a polygon mesh vertex
constexpr int kVertexFace = 128;  // alone: a polyface face; with 64: a polyface vertex

// One VERTEX as read, with the common data of its own record (handle, owner, layer, colour...).
struct VertexAsRead {
  EntityCommon common;
  Vector3 position;
  double start_width = 0.0;
  double end_width = 0.0;
  double bulge = 0.0;
  double tangent_direction = 0.0;  // radians
  int32_t id = 0;
  int16_t flags = 0;
  bool has_start_width = false;
  bool has_end_width = false;
  std::array<int16_t, 4> face_indices{0, 0, 0, 0};
  std::optional<EntityColor> face_color;
};

struct PolylineHeader {
  EntityCommon common;
  double elevation = 0.0;
  double thickness = 0.0;
  double start_width = 0.0;
  double end_width = 0.0;
  int16_t flags = 0;
  int16_t m_count = 0;
  int16_t n_count = 0;
  int16_t m_density = 0;
  int16_t n_density = 0;
  int16_t curve_type = 0;
  PointAccumulator normal;
  Handle seqend = 0;
};

void set_int16(const CodePair& pair, int16_t& field) {
  if (const std::optional<int16_t> v = pair.int16_value()) field = *v;
}

// The groups of one VERTEX up to the next group 0 (given back). The groups every entity shares go to
// its common data, as the vertex, face and mesh records of a DWG keep theirs; a face's colour is
// also the colour of the face.
Result<VertexAsRead> read_vertex(DxfCodeReader& reader) {
  VertexAsRead vertex;
  Result<void> groups = read_entity_groups(reader, vertex.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
        set_real(pair, vertex.position.x);
        return true;
      case 20:
        set_real(pair, vertex.position.y);
        return true;
      case 30:
        set_real(pair, vertex.position.z);
        return true;
      case 40:
        if (pair.parsed_kind == ParsedKind::Real) {
          vertex.start_width = pair.real;
          vertex.has_start_width = true;
        }
        return true;
      case 41:
        if (pair.parsed_kind == ParsedKind::Real) {
          vertex.end_width = pair.real;
          vertex.has_end_width = true;
        }
        return true;
      case 42:
        set_real(pair, vertex.bulge);
        return true;
      case 50:  // degrees in the file, radians in the record (as a DWG gives it)
        set_radians(pair, vertex.tangent_direction);
        return true;
      case 91:
        if (const std::optional<int32_t> id = pair.int32_value()) vertex.id = *id;
        return true;
      case 62:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          vertex.face_color = EntityColor::from_aci(*v);
          vertex.common.color = *vertex.face_color;
        }
        return true;
      case 420:
        if (const std::optional<int32_t> v = pair.int32_value()) {
          vertex.face_color = true_color_of(*v);
          vertex.common.color = *vertex.face_color;
        }
        return true;
      case 70:
        set_int16(pair, vertex.flags);
        return true;
      case 71:
      case 72:
      case 73:
      case 74:
        set_int16(pair, vertex.face_indices[static_cast<std::size_t>(pair.code - 71)]);
        return true;
      default:
        return take_style_group(reader, pair, vertex.common);
    }
  });
  if (!groups) return std::unexpected(std::move(groups.error()));
  return vertex;
}

uint8_t low_byte(int16_t flags) {
  return static_cast<uint8_t>(static_cast<uint16_t>(flags) & 0xFF);
}

// The start of a note about one POLYLINE: "POLYLINE 2F: ", naming the polyline by its handle.
std::string polyline_note(const EntityCommon& common) {
  std::string note = "POLYLINE ";
  note += common.handle != 0 ? format_handle_hex(common.handle) : std::string("without handle");
  note += ": ";
  return note;
}

// The VERTEX records of one POLYLINE in file order, each known as a vertex or a face record.
struct CollectedVertices {
  std::vector<VertexAsRead> records;
  bool any_polyface_record = false;  // a polyface vertex (64 with 128) or a face (128 alone)
  std::size_t faces = 0;
};

bool is_face(const VertexAsRead& vertex) {
  return (vertex.flags & (kVertexMesh | kVertexFace)) == kVertexFace;
}

void file_vertex(VertexAsRead&& vertex, CollectedVertices& collected) {
  if ((vertex.flags & kVertexFace) != 0) collected.any_polyface_record = true;
  if (is_face(vertex)) ++collected.faces;
  collected.records.push_back(std::move(vertex));
}

// 64 and 128 together make a polyface vertex, 128 alone a face. Every record that is no face carries
// a location and is a vertex of the polyface: a vertex whose flags lack the polyface values (64 alone
// is a polygon mesh vertex) keeps its place, so the faces' vertex numbers still count it.
void polyface_records(std::vector<VertexAsRead>&& records, PolyfaceMesh& mesh) {
  for (VertexAsRead& record : records) {
    if (is_face(record)) {
      PolyfaceFace f;
      f.common = std::move(record.common);
      if (record.face_color) f.color = *record.face_color;
      f.flags = static_cast<uint8_t>(low_byte(record.flags) & ~(kVertexExtraFit | kVertexMesh));
      f.vertex_indices = record.face_indices;
      mesh.faces.push_back(std::move(f));
    } else {
      PolyfaceVertex v;
      v.common = std::move(record.common);
      v.location = record.position;
      v.flags = static_cast<uint8_t>(low_byte(record.flags) & ~kVertexExtraFit);
      mesh.vertices.push_back(std::move(v));
    }
  }
}

// The vertices of a polyline of another kind: every record but the faces, in file order, the vertices
// of a polyface among them (a mesh or a 3D polyline keeps every point the file gives it). Faces cannot
// belong to such a polyline; they are dropped, and one note per polyline says how many.
std::vector<VertexAsRead> vertex_records(std::vector<VertexAsRead>&& records, std::size_t faces,
                                         const EntityCommon& common, std::string_view kind,
                                         ReaderNotes& notes) {
  if (faces == 0) return std::move(records);
  std::vector<VertexAsRead> vertices;
  vertices.reserve(records.size() - faces);
  for (VertexAsRead& record : records) {
    if (!is_face(record)) vertices.push_back(std::move(record));
  }
  std::string note = polyline_note(common);
  note += std::to_string(faces);
  note += faces == 1 ? " face record" : " face records";
  note += " dropped; a ";
  note += kind;
  note += " has no faces";
  push_reader_note(notes, kNoteWarning, std::move(note));
  return vertices;
}

// The curve type of group 75: quadratic (5), cubic (6) and Bezier (8) are kept, anything else is none.
uint16_t curve_type_of(int16_t code) {
  return code == 5 || code == 6 || code == 8 ? static_cast<uint16_t>(code) : uint16_t{0};
}

// One polygon mesh vertex per plain vertex, with the common data of its VERTEX record (handle,
// layer...), as a polyface vertex keeps it.
std::vector<PolygonMeshVertex> build_polyline_records(std::vector<VertexAsRead>&& plain) {
  std::vector<PolygonMeshVertex> vertices;
  vertices.reserve(plain.size());
  for (VertexAsRead& v : plain) {
    PolygonMeshVertex vertex;
    vertex.common = std::move(v.common);
    vertex.location = v.position;
    vertex.flags = static_cast<uint16_t>(v.flags);
    vertices.push_back(std::move(vertex));
  }
  return vertices;
}

// One 3D polyline vertex per plain vertex, with the VERTEX's layer and handle.
std::vector<Polyline3DVertex> convert_vertex_records(std::vector<VertexAsRead>&& plain) {
  std::vector<Polyline3DVertex> vertices;
  vertices.reserve(plain.size());
  for (VertexAsRead& v : plain) {
    vertices.push_back(Polyline3DVertex{std::move(v.common.layer), v.common.handle, v.position,
                                        static_cast<uint16_t>(v.flags)});
  }
  return vertices;
}

// One 2D polyline vertex per plain vertex. A vertex without widths of its own takes the polyline's;
// `any_own_width` tells whether some vertex had one.
std::vector<Polyline2DVertex> collect_polyline_vertices(const std::vector<VertexAsRead>& plain,
                                                        double start_width, double end_width,
                                                        bool& any_own_width) {
  std::vector<Polyline2DVertex> vertices;
  vertices.reserve(plain.size());
  any_own_width = false;
  for (const VertexAsRead& v : plain) {
    Polyline2DVertex vertex;
    vertex.location = v.position;
    vertex.start_width = v.has_start_width ? v.start_width : start_width;
    vertex.end_width = v.has_end_width ? v.end_width : end_width;
    vertex.bulge = v.bulge;
    vertex.tangent_direction = v.tangent_direction;
    vertex.id = v.id;
    vertex.flags = low_byte(v.flags);
    any_own_width = any_own_width || v.has_start_width || v.has_end_width;
    vertices.push_back(vertex);
  }
  return vertices;
}

Entity assemble(PolylineHeader&& header, CollectedVertices&& collected, ReaderNotes& notes) {
  Vector3 normal{0, 0, 1};
  take_point(header.normal, normal);
  const int flags = header.flags;
  const uint16_t curve_type = curve_type_of(header.curve_type);

  // The polyline's own flags choose the kind; vertices of a polyface make one only when the flags
  // name no other kind.
  const bool polyface = (flags & kPolyfaceMesh) != 0 ||
                        ((flags & (kPolygonMesh | k3dPolyline)) == 0 && collected.any_polyface_record);
  if (polyface) {
    PolyfaceMesh mesh;
    mesh.common = std::move(header.common);
    polyface_records(std::move(collected.records), mesh);
    mesh.elevation = header.elevation;
    mesh.flags = low_byte(header.flags);
    mesh.seqend_handle = header.seqend;
    return Entity(std::move(mesh));
  }
  if ((flags & kPolygonMesh) != 0) {
    PolygonMesh mesh;
    std::vector<VertexAsRead> plain =
        vertex_records(std::move(collected.records), collected.faces, header.common, "polygon mesh", notes);
    mesh.common = std::move(header.common);
    mesh.vertices = build_polyline_records(std::move(plain));
    mesh.elevation = header.elevation;
    mesh.normal = normal;
    mesh.surface_type = curve_type;
    mesh.flags = static_cast<uint16_t>(low_byte(header.flags) & ~(k3dPolyline | kPolyfaceMesh));
    mesh.m_count = static_cast<uint16_t>(header.m_count);
    mesh.n_count = static_cast<uint16_t>(header.n_count);
    mesh.m_density = static_cast<uint16_t>(header.m_density);
    mesh.n_density = static_cast<uint16_t>(header.n_density);
    return Entity(std::move(mesh));
  }
  if ((flags & k3dPolyline) != 0) {
    Polyline3D polyline;
    std::vector<VertexAsRead> plain =
        vertex_records(std::move(collected.records), collected.faces, header.common, "3D polyline", notes);
    polyline.common = std::move(header.common);
    polyline.vertices = convert_vertex_records(std::move(plain));
    polyline.closed = (flags & kClosed) != 0;
    polyline.spline_fit = (flags & kSplineFit) != 0;
    polyline.closed_n = (flags & kClosedN) != 0;
    polyline.plinegen = (flags & kContinuousLinetype) != 0;
    polyline.curve_type = static_cast<uint8_t>(curve_type);
    polyline.default_start_width = header.start_width;
    polyline.default_end_width = header.end_width;
    polyline.elevation = header.elevation;
    polyline.normal = normal;
    return Entity(std::move(polyline));
  }
  Polyline2D polyline;
  polyline.common = std::move(header.common);
  bool any_own_width = false;
  // Without the polyface, mesh and 3D flags no record was a face: a face makes the polyline a polyface.
  polyline.vertices =
      collect_polyline_vertices(collected.records, header.start_width, header.end_width, any_own_width);
  // The defaults apply to the vertices that had none; when any vertex gave its own, the widths
  // live in the vertices alone.
  polyline.default_start_width = any_own_width ? 0.0 : header.start_width;
  polyline.default_end_width = any_own_width ? 0.0 : header.end_width;
  polyline.flags = static_cast<uint16_t>(header.flags);
  polyline.curve_type = static_cast<uint8_t>(curve_type);
  polyline.thickness = header.thickness;
  polyline.elevation = header.elevation;
  polyline.normal = normal;
  return Entity(std::move(polyline));
}

}  // namespace

Result<Entity> read_polyline(DxfCodeReader& reader, ReaderNotes& notes) {
  PolylineHeader header;
  CollectedVertices collected;
  for (;;) {
    Result<void> groups = read_entity_groups(reader, header.common, [&](const CodePair& pair) {
      switch (pair.code) {
        case 30:
          set_real(pair, header.elevation);
          return true;
        case 39:
          set_real(pair, header.thickness);
          return true;
        case 40:
          set_real(pair, header.start_width);
          return true;
        case 41:
          set_real(pair, header.end_width);
          return true;
        case 70:
          set_int16(pair, header.flags);
          return true;
        case 71:
          set_int16(pair, header.m_count);
          return true;
        case 72:
          set_int16(pair, header.n_count);
          return true;
        case 73:
          set_int16(pair, header.m_density);
          return true;
        case 74:
          set_int16(pair, header.n_density);
          return true;
        case 75:
          set_int16(pair, header.curve_type);
          return true;
        case 10:
        case 20:
        case 66:
          return true;  // the dummy point and the vertices-follow flag say nothing of their own
        case 210:
        case 220:
        case 230:
          pair.point_component(header.normal);
          return true;
        default:
          return take_style_group(reader, pair, header.common);
      }
    });
    if (!groups) return std::unexpected(std::move(groups.error()));

    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& name = **next;  // a group 0: the loop above stops only there
    if (name.value == "VERTEX") {
      Result<VertexAsRead> vertex = read_vertex(reader);
      if (vertex) {
        file_vertex(std::move(*vertex), collected);
        continue;
      }
      // A damaged VERTEX costs only itself: the polyline goes on with the next record.
      if (vertex.error().kind == ErrorKind::Io) return std::unexpected(std::move(vertex.error()));
      std::string note = polyline_note(header.common);
      note += "VERTEX skipped: ";
      note += vertex.error().to_string();
      push_reader_note(notes, kNoteWarning, std::move(note));
      if (Result<void> skipped = skip_to_next_record(reader); !skipped) {
        return std::unexpected(std::move(skipped.error()));
      }
      continue;
    }
    if (name.value == "SEQEND") {
      // Only its handle is kept (a polyface mesh names its SEQEND).
      Result<Handle> seqend = read_seqend_handle(reader);
      if (!seqend) return std::unexpected(std::move(seqend.error()));
      header.seqend = *seqend;
      break;
    }
    reader.push_back(name);  // the next record: a POLYLINE without SEQEND ends here
    break;
  }
  return assemble(std::move(header), std::move(collected), notes);
}

}  // namespace korvidan
