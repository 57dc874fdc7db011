#pragma once

// Entity records of texts: TEXT, MTEXT, ATTRIB, ATTDEF, SHAPE and TOLERANCE.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/entities/box.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// TEXT; points lie in the OCS of `normal`, angles are radians.
struct Text {
  EntityCommon common;
  std::optional<Vector3> alignment_point;  // absent unless the file gives it
  std::string value;
  Name style_name = "Standard";
  Vector3 insertion_point;
  double height = 1.0;
  double rotation = 0.0;
  double width_factor = 1.0;
  double oblique_angle = 0.0;
  Vector3 normal{0, 0, 1};
  double thickness = 0.0;
  uint16_t generation_flags = 0;
  uint8_t vertical_alignment = 0;    // 0 baseline, 1 bottom, 2 middle, 3 top
  uint8_t horizontal_alignment = 0;  // 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
};

// MTEXT, also the multi-line part of attributes. Points are world coordinates.
struct MText {
  EntityCommon common;
  std::optional<double> rect_height;        // reference rectangle height, kept when non-zero
  std::optional<Vector3> x_axis_direction;  // as a DWG record gives it; absent from DXF
  std::string contents;                     // the formatted text, chunks joined in file order
  std::string style_name = "Standard";
  std::vector<double> column_heights;
  double column_width = 0.0;
  double column_gutter = 0.0;
  int32_t column_count = 0;
  uint16_t column_type = 0;  // 0 none, 1 static, 2 dynamic
  bool column_flow_reversed = false;
  bool column_auto_height = false;
  Vector3 insertion_point;
  double height = 1.0;
  double rect_width = 10.0;
  double rotation = 0.0;
  double line_spacing_factor = 1.0;
  Vector3 normal{0, 0, 1};
  double background_scale = 1.5;
  double horizontal_width = 0.0;  // actual width of the text
  double vertical_height = 0.0;   // actual height of the text
  EntityColor background_color;
  uint32_t background_flags = 0;
  uint32_t background_transparency = 0;
  uint16_t line_spacing_style = 1;  // 2 exactly, otherwise 1 at least
  bool annotative = false;
  uint8_t drawing_direction = 1;  // 1, 3 or 5
  uint8_t attachment_point = 1;   // 1 top left .. 9 bottom right
};

// ATTRIB; also held by INSERT records. Points lie in the OCS of `normal`.
struct Attribute {
  EntityCommon common;
  std::string tag;
  std::string value;
  std::string style_name = "Standard";
  Vector3 insertion_point;
  Vector3 alignment_point;
  double height = 2.5;
  double rotation = 0.0;
  double width_factor = 1.0;
  double oblique_angle = 0.0;
  Vector3 normal{0, 0, 1};
  Box<MText> mtext;        // the multi-line text of a multi-line attribute (DWG R2018+); empty: absent
  bool invisible = false;  // attribute flag bit value 1; reported together with common.invisible
  bool constant = false;
  bool verify = false;
  bool preset = false;
  bool flag_16 = false;
  bool flag_128 = false;  // the flags value was 128 or more
  uint16_t generation_flags = 0;
  uint16_t field_length = 0;
  bool is_multiline = false;
  bool lock_position = false;
  uint16_t line_count = 1;  // attribute_line_count() of the value
  uint8_t vertical_alignment = 0;
  uint8_t multiline_type = 0;  // 2 multi-line, 4 constant multi-line, else 0
  uint8_t horizontal_alignment = 0;

  Attribute(std::string tag, std::string value);
};

// ATTDEF: the fields of an attribute with the prompt between tag and value (the default value).
struct AttributeDefinition {
  EntityCommon common;
  std::string tag;
  std::string prompt;
  std::string value;
  std::string style_name = "Standard";
  Vector3 insertion_point;
  Vector3 alignment_point;
  double height = 2.5;
  double rotation = 0.0;
  double width_factor = 1.0;
  double oblique_angle = 0.0;
  Vector3 normal{0, 0, 1};
  Box<MText> mtext;
  bool invisible = false;
  bool constant = false;
  bool verify = false;
  bool preset = false;
  bool flag_16 = false;
  bool flag_128 = false;
  uint16_t generation_flags = 0;
  uint16_t field_length = 0;
  bool is_multiline = false;
  bool lock_position = false;
  uint16_t line_count = 1;  // attribute_line_count() of the value
  uint8_t vertical_alignment = 0;
  uint8_t multiline_type = 0;
  uint8_t horizontal_alignment = 0;

  AttributeDefinition(std::string tag, std::string prompt, std::string value);
};

// The paragraphs of an attribute's value: one more than its "\\P" markers (at most 65535).
uint16_t attribute_line_count(std::string_view value);

// SHAPE; the insertion point lies in the OCS of `normal`.
struct Shape {
  EntityCommon common;
  std::optional<Handle> style_handle;  // DWG: the shape file's text style record
  std::string name;
  Vector3 insertion_point;
  double size = 1.0;
  double rotation = 0.0;
  double width_factor = 1.0;
  double oblique_angle = 0.0;
  Vector3 normal{0, 0, 1};
  double thickness = 0.0;
  int32_t shape_number = 0;  // DWG; 0 from DXF
};

// TOLERANCE (feature control frame).
struct Tolerance {
  EntityCommon common;
  std::optional<Handle> dimension_style_handle;
  std::string text;  // with its control codes
  std::string dimension_style_name = "Standard";
  Vector3 insertion_point;
  Vector3 direction{1, 0, 0};  // X axis in world coordinates
  Vector3 normal{0, 0, 1};
  double text_height = 0.18;    // from R13 and R14 DWG records, the default otherwise
  double dimension_gap = 0.09;  // likewise
};

}  // namespace korvidan
