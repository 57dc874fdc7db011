#pragma once

// Readers of the simple geometric entities: POINT, LINE, CIRCLE, ARC, ELLIPSE, RAY and XLINE,
// SOLID and TRACE, 3DFACE and SHAPE. Each takes a record positioned after the entity's common data
// and returns exactly the fields it read; a record that ends early reads as zeros (DD fields as
// their defaults). Nothing is checked or normalised.

#include <array>
#include <cstdint>

#include "korvidan/support/dwg_version.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

struct PointData {
  Vector3 position;
  double thickness = 0.0;
  Vector3 extrusion;
  double x_axis_angle = 0.0;
};

struct LineData {
  Vector3 start;
  Vector3 end;
  double thickness = 0.0;
  Vector3 extrusion;
};

struct CircleData {
  Vector3 center;
  double radius = 0.0;
  double thickness = 0.0;
  Vector3 extrusion;
};

struct ArcData {
  Vector3 center;
  double radius = 0.0;
  double thickness = 0.0;
  Vector3 extrusion;
  double start_angle = 0.0;  // radians, as stored
  double end_angle = 0.0;
};

struct EllipseData {
  Vector3 center;
  Vector3 major_axis;
  Vector3 extrusion;
  double axis_ratio = 0.0;  // minor over major
  double start_parameter = 0.0;
  double end_parameter = 0.0;
};

// RAY and XLINE; the direction as stored, not normalised.
struct RayData {
  Vector3 base_point;
  Vector3 direction;
};

// SOLID and TRACE.
struct SolidData {
  double thickness = 0.0;
  double elevation = 0.0;
  std::array<Vector2, 4> corners{};  // in reading order
  Vector3 extrusion;
};

struct Face3dData {
  std::array<Vector3, 4> corners{};
  uint16_t invisible_edges = 0;  // the flags as read
};

struct ShapeData {
  Vector3 insertion_point;
  double scale = 0.0;
  double rotation = 0.0;  // radians
  double width_factor = 0.0;
  double oblique_angle = 0.0;
  double thickness = 0.0;
  uint16_t shape_number = 0;
  Vector3 extrusion;
  Handle style_handle = 0;  // the STYLE record naming the shape file; 0 when absent
};

PointData read_point(ObjectRecordReader& record);
// The coordinate layout follows `format_class` (R2000 and later: a z-is-zero bit, RD and DD pairs;
// R13/R14: two 3BD); the thickness follows the stream's version.
LineData read_line(ObjectRecordReader& record, DwgFormatClass format_class);
CircleData read_circle(ObjectRecordReader& record);
ArcData read_arc(ObjectRecordReader& record);
EllipseData read_ellipse(ObjectRecordReader& record);
RayData read_ray(ObjectRecordReader& record);
SolidData read_solid(ObjectRecordReader& record);
// R2000 and later: flag bits say whether the edge flags and the first corner's Z are stored; the
// other corners are DD coordinates defaulting to the corner before.
Face3dData read_face3d(ObjectRecordReader& record, DwgFormatClass format_class);
// Reads the style handle itself, from the handle stream.
ShapeData read_shape(ObjectRecordReader& record);

}  // namespace korvidan::object_reader
