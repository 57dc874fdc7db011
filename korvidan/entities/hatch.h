#pragma once

// HATCH (and MPOLYGON): boundary paths made of edges, pattern lines, seed points and gradient
// colours. Boundary points lie in the OCS of `normal` at height `elevation`.

#include <cstdint>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

struct HatchLineEdge {
  Vector2 start;
  Vector2 end;
};

struct HatchCircularArcEdge {
  Vector2 center;
  double radius = 0.0;
  double start_angle = 0.0;  // radians
  double end_angle = 0.0;
  bool counterclockwise = true;
};

struct HatchEllipticArcEdge {
  Vector2 center;
  Vector2 major_axis{1, 0};  // end of the major axis relative to the centre
  double minor_ratio = 1.0;
  double start_angle = 0.0;  // parameter angles, radians
  double end_angle = 2 * std::numbers::pi;
  bool counterclockwise = true;
};

// A control point of a spline edge with its weight.
struct HatchControlPoint {
  double x = 0.0;
  double y = 0.0;
  double weight = 1.0;
};

struct HatchSplineEdge {
  std::vector<double> knots;
  std::vector<HatchControlPoint> control_points;
  std::vector<Vector2> fit_points;
  Vector2 start_tangent;
  Vector2 end_tangent;
  uint32_t degree = 3;
  bool rational = false;
  bool periodic = false;
};

// A vertex of a polyline path with the bulge of the segment that starts there.
struct HatchPolylineVertex {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;
};

struct HatchPolylineEdge {
  std::vector<HatchPolylineVertex> vertices;
  bool closed = false;
};

// The edge kinds. DXF 72 numbers the kinds of an edge path's edges 1 to 4 (line to spline); a
// polyline path gives a Polyline edge.
enum class HatchEdgeKind : uint8_t {
  Line = 0,
  CircularArc = 1,
  EllipticArc = 2,
  Spline = 3,
  Polyline = 4,
};

// One edge of a boundary path; the alternative's index is its HatchEdgeKind.
using HatchEdge = std::variant<HatchLineEdge, HatchCircularArcEdge, HatchEllipticArcEdge, HatchSplineEdge,
                               HatchPolylineEdge>;

constexpr HatchEdgeKind hatch_edge_kind(const HatchEdge& edge) {
  return static_cast<HatchEdgeKind>(edge.index());
}

// One boundary loop; a polyline path (flags bit value 2) holds a single polyline edge.
struct HatchBoundaryPath {
  std::vector<HatchEdge> edges;
  std::vector<Handle> source_handles;  // the boundary objects
  uint32_t flags = 0;
};

struct HatchPatternLine {
  std::vector<double> dash_lengths;
  double angle = 0.0;  // radians
  Vector2 base_point;
  Vector2 offset;  // between parallel lines
};

struct HatchGradientColor {
  double value = 0.0;
  EntityColor color;
};

struct Hatch {
  EntityCommon common;
  std::string pattern_name = "SOLID";
  std::string spare_text;
  std::vector<HatchPatternLine> pattern_lines;
  std::vector<HatchBoundaryPath> boundary_paths;
  std::vector<Vector2> seed_points;
  std::vector<HatchGradientColor> gradient_colors;
  std::string gradient_name;
  double gradient_angle = 0.0;  // stored as read
  double gradient_shift = 0.0;
  double gradient_tint = 0.0;
  int32_t gradient_reserved = 0;
  bool is_gradient = false;
  bool single_color_gradient = false;
  double elevation = 0.0;
  Vector3 normal{0, 0, 1};
  double pattern_angle = 0.0;  // radians
  double pattern_scale = 1.0;
  double pixel_size = 0.0;
  Vector2 x_direction{1, 0};          // MPOLYGON
  EntityColor fill_color;             // MPOLYGON
  int32_t degenerate_path_count = 0;  // MPOLYGON
  bool is_mpolygon = false;
  bool solid_fill = true;
  bool associative = false;
  bool pattern_double = false;
  uint8_t pattern_type = 1;  // 0 user-defined, 1 predefined, 2 custom
  uint8_t hatch_style = 0;   // 0 normal (odd parity), 1 outermost, 2 ignore
};

}  // namespace korvidan
