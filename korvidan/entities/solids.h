#pragma once

// Entity records of planar and mesh shapes: SOLID (and TRACE), 3DFACE, MESH and MLINE.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// SOLID and TRACE; the corners lie in the OCS of `normal`. A record without a fourth corner holds
// the third corner twice.
struct Solid {
  EntityCommon common;
  Vector3 first_corner;
  Vector3 second_corner;
  Vector3 third_corner;
  Vector3 fourth_corner;
  Vector3 normal{0, 0, 1};
  double thickness = 0.0;
  bool is_trace = false;  // the record came from a DWG TRACE record

  Solid(Vector3 first, Vector3 second, Vector3 third, Vector3 fourth);
};

// 3DFACE in world coordinates.
struct Face3D {
  EntityCommon common;
  Vector3 first_corner;
  Vector3 second_corner;
  Vector3 third_corner;
  Vector3 fourth_corner;
  uint8_t invisible_edges = 0;  // bit values 1, 2, 4, 8: first to fourth edge hidden

  Face3D(Vector3 first, Vector3 second, Vector3 third, Vector3 fourth);
};

// A MESH face: the indices of its vertices.
using MeshFace = std::vector<uint64_t>;

struct MeshEdge {
  std::optional<double> crease;
  uint64_t first_vertex = 0;
  uint64_t second_vertex = 0;
};

// MESH (subdivision mesh).
struct Mesh {
  EntityCommon common;
  std::vector<Vector3> vertices;
  std::vector<MeshFace> faces;
  std::vector<MeshEdge> edges;
  int32_t subdivision_level = 0;
  uint16_t version = 2;
  bool blend_crease = true;
};

struct MLineElementParams {
  std::vector<double> params;
  std::vector<double> fill_params;
};

struct MLineVertex {
  Vector3 position;
  Vector3 direction;
  Vector3 miter;
  std::vector<MLineElementParams> element_params;  // one per style element
};

// MLINE.
struct MLine {
  EntityCommon common;
  std::optional<Handle> style_handle;
  std::string style_name = "Standard";
  std::vector<MLineVertex> vertices;
  Vector3 normal{0, 0, 1};
  double scale = 1.0;
  Vector3 start_point;
  uint64_t style_element_count = 2;
  uint16_t justification = 1;  // 0 top, 1 zero, 2 bottom
  uint16_t flags = 1;
};

}  // namespace korvidan
