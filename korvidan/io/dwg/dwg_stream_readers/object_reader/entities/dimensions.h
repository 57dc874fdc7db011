#pragma once

// Readers of the nine dimension kinds: the seven fixed DIMENSION types and the class entities
// ARC_DIMENSION and LARGE_RADIAL_DIMENSION. Every kind begins with the common dimension block
// (whose two handles, the dimension style and the picture's block, are the only handles read) and
// then stores its own points, named here by their DXF groups.

#include <cstdint>
#include <string>

#include "korvidan/support/dwg_version.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

struct DimensionCommonData {
  uint8_t version = 0;  // R2010+; 0 before
  Vector3 extrusion;
  Vector2 text_midpoint;
  double elevation = 0.0;  // the z of the text midpoint
  uint8_t flags = 0;
  std::string user_text;
  double text_rotation = 0.0;
  double horizontal_direction = 0.0;
  Vector3 insertion_scale;
  double insertion_rotation = 0.0;
  int16_t attachment_point = 0;      // 0 before R2000
  int16_t line_spacing_style = 1;    // 1 before R2000
  double line_spacing_factor = 1.0;  // 1.0 before R2000
  double actual_measurement = 0.0;
  bool extra_flag = false;  // R2007+
  bool first_arrow_flipped = false;
  bool second_arrow_flipped = false;
  Vector2 point_12;
  Handle dimension_style_handle = 0;
  Handle block_handle = 0;  // the anonymous block holding the dimension's picture
};

struct DimensionOrdinateData {
  DimensionCommonData common;
  Vector3 point_10;
  Vector3 point_13;
  Vector3 point_14;
  bool x_type = false;  // the type byte is exactly 1
};

struct DimensionLinearData {
  DimensionCommonData common;
  Vector3 point_13;
  Vector3 point_14;
  Vector3 point_10;
  double extension_line_rotation = 0.0;
  double dimension_rotation = 0.0;
};

struct DimensionAlignedData {
  DimensionCommonData common;
  Vector3 point_13;
  Vector3 point_14;
  Vector3 point_10;
  double extension_line_rotation = 0.0;
};

struct DimensionAngular3PointData {
  DimensionCommonData common;
  Vector3 point_10;
  Vector3 point_13;
  Vector3 point_14;
  Vector3 point_15;
};

struct DimensionAngular2LineData {
  DimensionCommonData common;
  Vector2 point_16;
  Vector3 point_13;
  Vector3 point_14;
  Vector3 point_15;
  Vector3 point_10;
};

// DIMENSION_RADIUS and DIMENSION_DIAMETER, told apart by their type code.
struct DimensionRadialData {
  DimensionCommonData common;
  Vector3 point_10;
  Vector3 point_15;
  double leader_length = 0.0;
};

struct ArcDimensionData {
  DimensionCommonData common;
  Vector3 point_10;
  Vector3 point_13;
  Vector3 point_14;
  Vector3 point_15;
  bool partial = false;              // DXF 70
  double arc_start_parameter = 0.0;  // DXF 40
  double arc_end_parameter = 0.0;    // DXF 41
  bool has_leader = false;           // DXF 71
  Vector3 point_16;
  Vector3 point_17;
};

struct LargeRadialDimensionData {
  DimensionCommonData common;
  Vector3 point_10;
  Vector3 point_15;
  double jog_angle = 0.0;  // DXF 40
  Vector3 point_14;        // the jog point
  Vector3 point_13;        // the override centre
};

// The common block: a version byte from R2010, the attachment and line-spacing fields and the
// measurement from R2000, three flag bits from R2007; fields not stored keep the defaults above.
DimensionCommonData read_dimension_common(ObjectRecordReader& record, DwgFormatClass format_class);
DimensionOrdinateData read_dimension_ordinate(ObjectRecordReader& record, DwgFormatClass format_class);
DimensionLinearData read_dimension_linear(ObjectRecordReader& record, DwgFormatClass format_class);
DimensionAlignedData read_dimension_aligned(ObjectRecordReader& record, DwgFormatClass format_class);
DimensionAngular3PointData read_dimension_angular_3point(ObjectRecordReader& record,
                                                         DwgFormatClass format_class);
DimensionAngular2LineData read_dimension_angular_2line(ObjectRecordReader& record,
                                                       DwgFormatClass format_class);
DimensionRadialData read_dimension_radial(ObjectRecordReader& record, DwgFormatClass format_class);
ArcDimensionData read_arc_dimension(ObjectRecordReader& record, DwgFormatClass format_class);
LargeRadialDimensionData read_large_radial_dimension(ObjectRecordReader& record, DwgFormatClass format_class);

}  // namespace korvidan::object_reader
