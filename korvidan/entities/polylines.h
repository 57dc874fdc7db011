#pragma once

// Entity records of polylines: LWPOLYLINE, the four POLYLINE kinds (2D, 3D, polygon mesh,
// polyface mesh), the plain point-list polyline, and the vertex and face records they hold.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/name.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

struct LwPolylineVertex {
  Vector2 location;    // OCS x and y
  double bulge = 0.0;  // tan(included angle / 4) of the segment starting here; negative: clockwise
  double start_width = 0.0;
  double end_width = 0.0;
  int32_t id = 0;
};

// LWPOLYLINE; vertices lie in the OCS of `normal` at height `elevation`.
struct LwPolyline {
  EntityCommon common;
  std::vector<LwPolylineVertex> vertices;
  double constant_width = 0.0;  // width of segments whose own widths are both 0
  double elevation = 0.0;
  double thickness = 0.0;
  Vector3 normal{0, 0, 1};
  bool closed = false;
  bool plinegen = false;  // the linetype pattern runs on across the vertices
};

struct Polyline2DVertex {
  Vector3 location;          // OCS
  double start_width = 0.0;  // the effective width: the vertex's own, else the polyline's
  double end_width = 0.0;
  double bulge = 0.0;
  double tangent_direction = 0.0;  // curve-fit tangent, radians
  int32_t id = 0;
  uint8_t flags = 0;
};

// POLYLINE that is neither 3D, mesh nor polyface.
struct Polyline2D {
  EntityCommon common;
  std::vector<Polyline2DVertex> vertices;
  double default_start_width = 0.0;  // 0 when any vertex has a width of its own
  double default_end_width = 0.0;
  double thickness = 0.0;
  double elevation = 0.0;
  Vector3 normal{0, 0, 1};
  uint16_t flags = 0;      // bit value 1: closed
  uint8_t curve_type = 0;  // 5 quadratic B-spline, 6 cubic B-spline, 8 Bezier, else 0
};

// A vertex of a 3D polyline; unlike the other polyline vertices it keeps its own layer.
struct Polyline3DVertex {
  Name layer = "0";
  Handle handle = 0;
  Vector3 location;  // world
  uint16_t flags = 0;
};

// POLYLINE with flag bit value 8.
struct Polyline3D {
  EntityCommon common;
  std::vector<Polyline3DVertex> vertices;
  double default_start_width = 0.0;
  double default_end_width = 0.0;
  double elevation = 0.0;
  Vector3 normal{0, 0, 1};
  bool closed = false;
  bool spline_fit = false;
  bool is_3d = true;
  bool is_mesh = false;
  bool closed_n = false;
  bool is_polyface = false;
  bool plinegen = false;
  uint8_t curve_type = 0;
};

struct PolygonMeshVertex {
  EntityCommon common;
  Vector3 location;  // world
  uint16_t flags = 0;
};

// POLYLINE with flag bit value 16: an M by N grid of vertices, row by row.
struct PolygonMesh {
  EntityCommon common;
  std::vector<PolygonMeshVertex> vertices;
  double elevation = 0.0;
  Vector3 normal{0, 0, 1};
  uint16_t surface_type = 0;  // 5, 6 or 8, else 0
  uint16_t flags = 16;        // the POLYLINE flags without bit values 8 and 64
  uint16_t m_count = 0;
  uint16_t n_count = 0;
  uint16_t m_density = 0;
  uint16_t n_density = 0;
};

// A polyface vertex: common data followed by the fields of a 2D polyline vertex.
struct PolyfaceVertex {
  EntityCommon common;
  Vector3 location;  // world
  double start_width = 0.0;
  double end_width = 0.0;
  double bulge = 0.0;
  double tangent_direction = 0.0;
  int32_t id = 0;
  uint8_t flags = 0;  // the VERTEX flags without bit value 4
};

struct PolyfaceFace {
  EntityCommon common;
  EntityColor color;
  uint8_t flags = 0;  // the VERTEX flags without bit values 4 and 64
  // One-based vertex numbers; a negative index names vertex |i| (its edge is hidden); 0 marks an
  // absent corner, so a triangle has 0 in the fourth place.
  std::array<int16_t, 4> vertex_indices{0, 0, 0, 0};
};

// POLYLINE with flag bit value 64: vertices and the faces that index them.
struct PolyfaceMesh {
  EntityCommon common;
  std::vector<PolyfaceVertex> vertices;
  std::vector<PolyfaceFace> faces;
  double elevation = 0.0;
  Vector3 normal{0, 0, 1};
  Handle seqend_handle = 0;  // the SEQEND record after the vertices and faces; 0 none
  uint16_t flags = 64;
};

// One point of the plain polyline with the value the operations carry along unchanged.
struct PolylinePoint {
  Vector3 location;
  double value = 0.0;
};

// The plain point-list polyline. No reader creates it; it exists for library users.
struct Polyline {
  EntityCommon common;
  std::vector<PolylinePoint> vertices;
};

}  // namespace korvidan
