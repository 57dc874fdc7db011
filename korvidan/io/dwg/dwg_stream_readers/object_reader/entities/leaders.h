#pragma once

// Readers of the annotations that point at something: LEADER, TOLERANCE, MULTILEADER (whose
// geometry is its annotation context) and the MLEADERSTYLE object. A record that ends early reads
// as zeros; lists stop where the data ends, whatever their counts claim.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mleader_context.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

struct LeaderData {
  std::vector<Vector3> points;
  int16_t annotation_type = 0;
  int16_t path_type = 0;
  Vector3 origin;
  Vector3 extrusion;
  Vector3 x_direction;
  Vector3 block_insertion_offset;
  Vector3 end_point_projection;  // (0, 0, 0) in R13
  double dimension_gap = 0.0;    // R13/R14 only
  double box_height = 0.0;       // R13 to R2007
  double box_width = 0.0;
  double arrowhead_size = 0.0;  // R13/R14 only
  bool hook_line_on_x_direction = false;
  bool arrowhead_on = false;
  bool leading_bit = false;    // the record's first bit, as read
  int16_t arrowhead_type = 0;  // R13/R14 only
  int16_t extra_short = 0;
  int16_t by_block_color = 0;  // R13/R14 only
  bool first_extra_bits[2] = {false, false};
  bool second_extra_bits[2] = {false, false};
  Handle annotation_handle = 0;
  Handle dimension_style_handle = 0;
};

struct ToleranceData {
  std::string text;
  Vector3 insertion_point;
  Vector3 x_direction;
  Vector3 extrusion;
  Handle dimension_style_handle = 0;
  double text_height = 0.18;    // stored by R13/R14 records only
  double dimension_gap = 0.09;  // likewise
  int16_t leading_short = 0;    // likewise
};

struct MLeaderArrowhead {
  bool is_default = false;
  std::optional<Handle> arrowhead_handle;
  int32_t index = 0;  // the position in the list
};

struct MLeaderBlockLabel {
  std::optional<Handle> attribute_definition_handle;
  std::string label_text;
  double width = 0.0;
  int16_t ui_index = 0;
};

struct MultiLeaderData {
  MLeaderContextData context;
  int16_t version = 2;  // R2010+; 2 when not stored
  Handle leader_style_handle = 0;
  Handle leader_linetype_handle = 0;
  Handle arrowhead_handle = 0;
  Handle text_style_handle = 0;
  Handle block_content_handle = 0;
  int32_t property_override_flags = 0;
  int16_t leader_line_type = 0;
  EntityColor leader_line_color;
  int32_t leader_line_weight = 0;  // as read
  bool landing_enabled = false;
  bool dogleg_enabled = false;
  double landing_distance = 0.0;
  double arrowhead_size = 0.0;
  int16_t content_type = 0;
  int16_t text_left_attachment = 0;
  int16_t text_right_attachment = 0;
  int16_t text_angle_type = 0;
  int16_t text_alignment = 0;
  EntityColor text_color;
  bool text_frame_enabled = false;
  EntityColor block_color;
  Vector3 block_scale;
  double block_rotation = 0.0;
  int16_t block_connection_type = 0;
  bool annotation_scale_enabled = false;
  std::vector<MLeaderArrowhead> arrowheads;  // before R2010
  std::vector<MLeaderBlockLabel> block_labels;
  bool text_direction_negative = false;
  int16_t ipe_alignment = 0;
  int16_t justification = 0;
  double scale_factor = 0.0;
  int32_t attachment_direction = 0;  // R2010+
  int16_t bottom_attachment = 9;     // R2010+; 9 when not stored
  int16_t top_attachment = 9;
  bool extend_leader_to_text = false;  // R2013+
};

struct MLeaderStyleData {
  std::string description;
  std::string default_text;
  int16_t content_type = 0;
  int16_t draw_multileader_order = 0;
  int16_t draw_leader_order = 0;
  int32_t maximum_leader_points = 0;
  double first_segment_angle = 0.0;
  double second_segment_angle = 0.0;
  int16_t leader_type = 0;
  EntityColor leader_line_color;
  Handle leader_linetype_handle = 0;
  int32_t leader_line_weight = 0;
  bool landing_enabled = false;
  bool dogleg_enabled = false;
  double landing_gap = 0.0;
  double dogleg_length = 0.0;
  Handle arrowhead_handle = 0;
  double arrowhead_size = 0.0;
  Handle text_style_handle = 0;
  int16_t left_attachment = 0;
  int16_t right_attachment = 0;
  int16_t text_angle_type = 0;
  int16_t text_alignment = 0;
  EntityColor text_color;
  double text_height = 0.0;
  bool text_frame_enabled = false;
  bool always_align_text_left = false;
  double align_space = 0.0;
  Handle block_handle = 0;
  EntityColor block_color;
  Vector3 block_scale;
  bool block_scale_enabled = false;
  double block_rotation = 0.0;
  bool block_rotation_enabled = false;
  int16_t block_connection_type = 0;
  double scale_factor = 0.0;
  bool annotative = false;
  bool property_changed = false;
  double break_size = 0.0;
  int16_t attachment_direction = 0;  // R2010+; 0 when not stored, unlike MULTILEADER
  int16_t bottom_attachment = 0;
  int16_t top_attachment = 0;
  bool trailing_flag = false;  // R2013+
};

LeaderData read_leader(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version);
ToleranceData read_tolerance(ObjectRecordReader& record, DwgFormatClass format_class);
// Files before R2010 store no settings per leader line: the entity's line type, colour, linetype,
// line weight, arrowhead and arrowhead size are copied into every line of its context.
MultiLeaderData read_multileader(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version);
MLeaderStyleData read_mleader_style(ObjectRecordReader& record, DwgFormatClass format_class,
                                    DwgVersion version);

}  // namespace korvidan::object_reader
