#pragma once

// The HATCH and MPOLYGON reader with its boundary paths, pattern lines, gradient colours and seed
// points. Every list, nested ones included, stops where the data ends, whatever its count
// claims, so a small damaged record cannot ask for more storage than its bits hold.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "korvidan/entities/hatch.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// The edge kinds of an edge path, by their type byte 1 to 4; the records are those the document
// keeps (a spline edge's weights are 1.0 unless it is rational).
using HatchEdge = std::variant<korvidan::HatchLineEdge, korvidan::HatchCircularArcEdge,
                               korvidan::HatchEllipticArcEdge, korvidan::HatchSplineEdge>;
using korvidan::HatchGradientColor;
using korvidan::HatchPatternLine;

// One boundary path: edges (flags bit 0x2 clear) or polyline vertices (bit 0x2 set).
struct HatchBoundaryPath {
  std::vector<HatchEdge> edges;
  std::vector<korvidan::HatchPolylineVertex> polyline_vertices;  // bulge 0.0 unless stored
  uint32_t path_flags = 0;                                       // as read
  uint32_t boundary_object_count = 0;                            // negative as 0; the handles follow later
  bool closed = false;                                           // always false for an edge path
};

struct HatchData {
  std::vector<HatchGradientColor> gradient_colors;
  std::string gradient_name;
  std::string pattern_name;
  std::vector<HatchBoundaryPath> boundary_paths;
  std::vector<HatchPatternLine> pattern_lines;
  std::vector<Vector2> seed_points;
  double gradient_angle = 0.0;
  double gradient_shift = 0.0;
  double gradient_tint = 0.0;
  double elevation = 0.0;
  Vector3 extrusion;
  double pattern_angle = 0.0;
  double pattern_scale = 1.0;  // 1.0 for a solid fill
  double pixel_size = 0.0;
  Vector2 mpolygon_x_direction{1, 0};  // (1, 0) for HATCH
  EntityColor mpolygon_fill_color;     // ByLayer for HATCH
  int32_t gradient_reserved = 0;
  int32_t mpolygon_trailing_count = 0;  // as read, not clamped
  int16_t mpolygon_leading_value = 0;
  int16_t style = 0;
  int16_t pattern_type = 0;
  bool is_mpolygon = false;
  bool is_gradient = false;
  bool single_color_gradient = false;
  bool solid_fill = false;
  bool associative = false;
  bool double_pattern = false;
};

// Gradient data from R2004; the pixel size only for a HATCH with a path whose flags have bit 0x4;
// seed points only for HATCH, fill colour, x direction and trailing count only for MPOLYGON.
HatchData read_hatch(ObjectRecordReader& record, DwgFormatClass format_class, bool is_mpolygon);
// Exactly one path. A spline edge stores fit points and tangents from R2010; an unknown edge type
// byte counts as an edge but adds none.
HatchBoundaryPath read_hatch_boundary_paths(ObjectRecordReader& record, DwgFormatClass format_class);

}  // namespace korvidan::object_reader
