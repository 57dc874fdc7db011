#pragma once

// The SPLINE reader, also used for the spline part of HELIX and for splines embedded in other
// records. A record that ends early reads as zeros; a negative count reads as 0 and the lists stop
// where the data ends.

#include <cstdint>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

struct SplineData {
  std::vector<double> knots;
  std::vector<Vector3> control_points;
  std::vector<double> weights;  // one per control point when the weighted bit was set, else none
  std::vector<Vector3> fit_points;
  double knot_tolerance = 0.0;
  double control_tolerance = 0.0;
  double fit_tolerance = 0.0;
  Vector3 begin_tangent;
  Vector3 end_tangent;
  int32_t scenario = 0;  // 1 control points, anything else fit points
  int32_t degree = 0;
  bool rational = false;
  bool closed = false;
  bool periodic = false;
  uint32_t knot_parameter = 0;  // R2013+; 0 before
  uint32_t spline_flags = 0;    // R2013+; 0 before
};

// From R2013 the scenario is derived from the spline flags (bit 0x8 with a knot parameter other
// than 15 gives the fit form) instead of the stored value; a fit-form spline is closed by flag bit
// 0x4, so never before R2013.
SplineData read_spline(ObjectRecordReader& record, DwgVersion version);

}  // namespace korvidan::object_reader
