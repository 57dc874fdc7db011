#pragma once

// The list elements of decoded DWG entity records (LWPOLYLINE vertices, MLINE vertices, HATCH
// boundary paths and pattern lines) in a plain decoded form, before they are converted into the
// document's records (conversions.h). They live in a namespace of their own: the record readers
// (namespace object_reader) have types of the same names with other members, and one name must
// name one type wherever both sets of headers meet.

#include <cstdint>
#include <variant>
#include <vector>

#include "korvidan/entities/hatch.h"
#include "korvidan/geometry/vector.h"

namespace korvidan::decoded_elements {

struct LwPolylineVertex {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;
  double start_width = 0.0;  // 0 when not stored
  double end_width = 0.0;
  int32_t vertex_id = 0;  // 0 when not stored
};

// The parameters of one style line at one MLINE vertex.
struct MLineSegmentParams {
  std::vector<double> segment_params;
  std::vector<double> area_fill_params;
};

struct MLineVertex {
  std::vector<MLineSegmentParams> line_params;  // one per style line
  Vector3 point;
  Vector3 vertex_direction;
  Vector3 miter_direction;
};

// An edge of an edge path; the four kinds carry the values of the document's edges of that kind.
using HatchEdge = std::variant<HatchLineEdge, HatchCircularArcEdge, HatchEllipticArcEdge, HatchSplineEdge>;

struct HatchBoundaryPath {
  std::vector<HatchEdge> edges;
  std::vector<HatchPolylineVertex> polyline_vertices;  // a polyline path's (x, y, bulge) triples
  uint32_t flags = 0;                                  // the path flags as read
  uint32_t boundary_object_count = 0;
  bool closed = false;  // always false for an edge path
};

struct HatchPatternLine {
  std::vector<double> dash_lengths;
  double angle = 0.0;
  double base_x = 0.0;
  double base_y = 0.0;
  double offset_x = 0.0;
  double offset_y = 0.0;
};

}  // namespace korvidan::decoded_elements
