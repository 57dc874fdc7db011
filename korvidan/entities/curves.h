#pragma once

// Entity records of points and curves: POINT, LINE, CIRCLE, ARC, ELLIPSE, RAY and XLINE, SPLINE
// and HELIX. Default member initialisers are the records' defaults; the default constructor is the
// record's constructor without arguments.

#include <cstdint>
#include <numbers>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// POINT.
struct Point {
  EntityCommon common;
  Vector3 location;  // world coordinates
  double thickness = 0.0;
  Vector3 normal{0, 0, 1};
  double x_axis_angle = 0.0;  // radians: the angle of the UCS X axis when the point was drawn
};

// LINE (and 3DLINE).
struct Line {
  EntityCommon common;
  Vector3 start;  // world coordinates
  Vector3 end;
  double thickness = 0.0;
  Vector3 normal{0, 0, 1};
};

// CIRCLE; the centre lies in the object coordinate system of `normal`.
struct Circle {
  EntityCommon common;
  Vector3 center;
  double radius = 1.0;
  double thickness = 0.0;
  Vector3 normal{0, 0, 1};
};

// ARC: counter-clockwise from `start_angle` to `end_angle` (radians) about the OCS centre.
struct Arc {
  EntityCommon common;
  Vector3 center;
  double radius = 1.0;
  double start_angle = 0.0;
  double end_angle = std::numbers::pi / 2;
  double thickness = 0.0;
  Vector3 normal{0, 0, 1};
};

// ELLIPSE in world coordinates; parameters 0 to 2 pi make the full ellipse.
struct Ellipse {
  EntityCommon common;
  Vector3 center;
  Vector3 major_axis{1, 0, 0};  // end of the major axis relative to the centre
  double ratio = 0.5;           // minor over major axis length
  double start_parameter = 0.0;
  double end_parameter = 2 * std::numbers::pi;
  Vector3 normal{0, 0, 1};
};

// RAY and XLINE share this record; the entity kind tells which.
struct Ray {
  EntityCommon common;
  Vector3 base_point;
  Vector3 direction;

  // Keeps the base point and stores the direction divided by its length, however large or small
  // its components; a direction with no length (zero, or NaN in a component) becomes (1, 0, 0).
  Ray(Vector3 base_point, Vector3 direction);
};

// SPLINE in world coordinates.
struct Spline {
  EntityCommon common;
  std::vector<double> knots;
  std::vector<Vector3> control_points;
  std::vector<double> weights;  // present for rational splines
  std::vector<Vector3> fit_points;
  Vector3 normal{0, 0, 1};
  double knot_tolerance = 0.0;
  double control_point_tolerance = 0.0;
  double fit_tolerance = 0.0;
  Vector3 start_tangent;
  Vector3 end_tangent;
  int32_t degree = 3;
  uint32_t knot_parameter = 0;  // DWG R2013+: the knot parameterisation (15 custom); 0 from DXF
  uint32_t spline_flags = 0;    // DWG R2013+: the flags word as read; 0 from DXF
  bool closed = false;
  bool periodic = false;
  bool rational = false;
  bool planar = false;
  bool linear = false;
  bool frame_flag = false;  // DWG: bit value 2 of spline_flags
};

// HELIX: the curve as a complete spline with common data of its own, then the helix parameters.
struct Helix {
  EntityCommon common;
  Spline spline;
  Vector3 axis_base_point;
  Vector3 start_point;
  Vector3 axis_vector{0, 0, 1};
  double radius = 1.0;
  double turns = 3.0;
  double turn_height = 1.0;
  uint32_t major_release = 29;
  uint32_t maintenance_release = 0;
  bool right_handed = true;
  uint8_t constraint = 0;  // 0 turn height, 1 turns, 2 height
};

}  // namespace korvidan
