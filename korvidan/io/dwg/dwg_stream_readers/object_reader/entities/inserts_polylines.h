#pragma once

// Readers of block references and polylines: INSERT and MINSERT, the four old-style POLYLINE kinds
// and their VERTEX and face records, and LWPOLYLINE with its vertices held in the record. Each
// takes a record positioned after the entity's common data; a record that ends early reads as
// zeros. The attribute handles of an insert are left to the caller; the vertex handles of a polyline
// are read by read_polyline_links.

#include <array>
#include <cstdint>
#include <vector>

#include "korvidan/entities/polylines.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

struct InsertData {
  Vector3 insertion_point;
  Vector3 scale;  // x, y and z factors
  double rotation = 0.0;
  Vector3 extrusion;
  bool has_attributes = false;
  Handle block_handle = 0;  // the BLOCK_HEADER record; 0 when absent
};

struct MInsertData : InsertData {
  int32_t owned_attribute_count = 0;  // R2004+, stored only with attributes; 0 otherwise
  uint16_t column_count = 0;
  uint16_t row_count = 0;
  double column_spacing = 0.0;
  double row_spacing = 0.0;
};

// VERTEX_2D. `handle` is left 0 for the caller to fill with the record's own handle.
struct Vertex2dData {
  Handle handle = 0;
  uint8_t flags = 0;
  Vector3 point;
  double start_width = 0.0;
  double end_width = 0.0;
  double bulge = 0.0;
  int32_t vertex_id = 0;  // R2010+; 0 before
  double tangent_direction = 0.0;
};

// VERTEX_3D, VERTEX_MESH and VERTEX_PFACE, told apart by their type code.
struct Vertex3dData {
  Handle handle = 0;
  uint8_t flags = 0;
  Vector3 point;
};

// VERTEX_PFACE_FACE: one-based vertex indices, a negative one marking a hidden edge.
struct PfaceFaceData {
  Handle handle = 0;
  std::array<int16_t, 4> indices{};
};

struct Polyline2dData {
  uint16_t flags = 0;
  uint16_t curve_type = 0;
  double start_width = 0.0;
  double end_width = 0.0;
  double thickness = 0.0;
  double elevation = 0.0;
  Vector3 extrusion;
  int32_t owned_object_count = 0;  // R2004+; 0 before
};

struct Polyline3dData {
  uint8_t curve_type_flags = 0;
  uint8_t closed_flags = 0;
  int32_t owned_object_count = 0;
};

struct PolygonMeshData {
  uint16_t flags = 0;
  uint16_t curve_type = 0;
  uint16_t m_vertex_count = 0;
  uint16_t n_vertex_count = 0;
  uint16_t m_density = 0;
  uint16_t n_density = 0;
  int32_t owned_object_count = 0;
};

struct PolyfaceMeshData {
  uint16_t vertex_count = 0;
  uint16_t face_count = 0;
  int32_t owned_object_count = 0;
};

// The records that follow an old-style polyline, as its handle stream names them after its own
// fields: before R2004 the first and the last vertex of its chain of entities, from R2004 each of its
// vertex and face records in order; then its SEQEND.
struct PolylineLinks {
  Handle first_vertex = 0;  // R13 to R2000
  Handle last_vertex = 0;
  std::vector<Handle> owned;  // R2004+, null handles left out
  Handle seqend = 0;
};

// LWPOLYLINE flag bits: which optional fields the record stores.
inline constexpr uint16_t kLwPolylineHasNormal = 0x1;
inline constexpr uint16_t kLwPolylineHasThickness = 0x2;
inline constexpr uint16_t kLwPolylineHasConstantWidth = 0x4;
inline constexpr uint16_t kLwPolylineHasElevation = 0x8;
inline constexpr uint16_t kLwPolylineHasBulges = 0x10;
inline constexpr uint16_t kLwPolylineHasWidths = 0x20;
inline constexpr uint16_t kLwPolylineHasVertexIds = 0x400;

struct LwPolylineData {
  // The entity's own vertices: the conversion takes the list over as it is.
  std::vector<LwPolylineVertex> vertices;
  uint16_t flags = 0;  // as read
  double constant_width = 0.0;
  double elevation = 0.0;
  double thickness = 0.0;
  Vector3 normal{0, 0, 1};
};

// R2000 and later store a scale code before the scale; R13/R14 three BD. The block handle comes
// from the handle stream; the attribute count and handles are not read.
InsertData read_insert(ObjectRecordReader& record, DwgFormatClass format_class);
// The array follows the insert part; from R2004 a MINSERT with attributes stores their count
// between the has-attributes bit and the column count, as an INSERT does.
MInsertData read_minsert(ObjectRecordReader& record, DwgFormatClass format_class);
// A negative start width stands for equal start and end widths of its magnitude.
Vertex2dData read_vertex_2d(ObjectRecordReader& record, DwgFormatClass format_class);
Vertex3dData read_vertex_3d(ObjectRecordReader& record);
PfaceFaceData read_pface_face(ObjectRecordReader& record);
Polyline2dData read_polyline_2d(ObjectRecordReader& record, DwgFormatClass format_class);
Polyline3dData read_polyline_3d(ObjectRecordReader& record, DwgFormatClass format_class);
PolyfaceMeshData read_polyface_mesh(ObjectRecordReader& record, DwgFormatClass format_class);
PolygonMeshData read_polygon_mesh(ObjectRecordReader& record, DwgFormatClass format_class);
// The handles after a POLYLINE's fields; `owned_object_count` is the count its data gave (R2004+).
// The list stops where the handle stream ends, whatever the count claims.
PolylineLinks read_polyline_links(ObjectRecordReader& record, DwgFormatClass format_class,
                                  int32_t owned_object_count);
// The vertex list stops where the data ends, whatever the point count claims. From
// R2000 the points after the first are DD pairs, unless `all_raw` (embedded entities) makes every
// point two RD. Surplus bulges and widths beyond the points are not read; surplus vertex ids are
// read and dropped.
LwPolylineData read_lwpolyline(ObjectRecordReader& record, DwgFormatClass format_class, bool all_raw);

}  // namespace korvidan::object_reader
