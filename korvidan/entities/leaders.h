#pragma once

// Entity records of leaders: LEADER and MULTILEADER with its annotation context, leader roots and
// leader lines.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// LEADER; vertices in world coordinates.
struct Leader {
  EntityCommon common;
  std::string dimension_style_name = "Standard";
  std::vector<Vector3> vertices;
  double text_height = 2.5;
  double text_width = 0.0;
  Handle annotation_handle = 0;  // 0: none
  Vector3 normal{0, 0, 1};
  Vector3 horizontal_direction{1, 0, 0};
  Vector3 block_offset;       // from the block reference's insertion point
  Vector3 annotation_offset;  // of the last vertex from the annotation placement point
  Vector3 origin;             // DWG
  bool arrowhead = true;
  bool spline_path = false;
  bool hookline_on_x = false;
  bool hookline = false;
  uint8_t creation_type = 0;  // annotation type 0..3
};

// A break of a leader root or line: its start and end point.
struct MultiLeaderBreak {
  Vector3 start;
  Vector3 end;

  friend bool operator==(const MultiLeaderBreak&, const MultiLeaderBreak&) = default;
};

// The breaks of a leader line that share one index.
struct MultiLeaderBreakGroup {
  int32_t index = 0;
  std::vector<MultiLeaderBreak> breaks;

  friend bool operator==(const MultiLeaderBreakGroup&, const MultiLeaderBreakGroup&) = default;
};

struct MultiLeaderLine {
  std::vector<Vector3> vertices;
  std::vector<MultiLeaderBreak> breaks;  // those of the first break group
  int32_t break_index = 0;               // the first break group's index
  int32_t line_index = 0;
  // The line's own overrides and all its break groups, as DXF gives them.
  std::vector<MultiLeaderBreakGroup> break_groups;
  uint32_t break_group_count = 0;
  std::optional<Handle> linetype_handle;
  std::optional<Handle> arrowhead_handle;
  EntityColor color = EntityColor::by_block();
  LineWeight line_weight;
  double arrow_size = 0.18;
  int32_t override_flags = 0;
  uint16_t leader_type = 1;

  friend bool operator==(const MultiLeaderLine&, const MultiLeaderLine&) = default;
};

struct MultiLeaderRoot {
  std::vector<MultiLeaderBreak> breaks;
  std::vector<MultiLeaderLine> lines;
  Vector3 connection_point;
  Vector3 dogleg_vector;
  double dogleg_length = 0.0;
  int32_t branch_index = 0;
  uint16_t attachment_direction = 0;
  bool has_last_point = false;
  bool has_dogleg_vector = false;

  friend bool operator==(const MultiLeaderRoot&, const MultiLeaderRoot&) = default;
};

// The annotation context of a multileader: its geometry and its content.
struct MultiLeaderContext {
  std::optional<Handle> text_style_handle;
  std::optional<Handle> block_content_handle;
  std::vector<MultiLeaderRoot> roots;
  std::string text;
  std::vector<double> column_sizes;
  double scale = 1.0;
  Vector3 content_base_point;
  Vector3 text_normal{0, 0, 1};
  Vector3 text_location;
  Vector3 text_direction{1, 0, 0};
  double text_rotation = 0.0;
  double text_height = 0.18;
  double text_width = 0.0;
  double text_defined_height = 0.0;
  double line_spacing_factor = 1.0;
  Vector3 block_content_normal{0, 0, 1};
  Vector3 block_content_location;
  Vector3 block_content_scale{1, 1, 1};
  double block_rotation = 0.0;
  double column_width = 0.0;
  double column_gutter = 0.0;
  double background_scale = 1.5;
  Vector3 plane_origin;
  Vector3 plane_x_axis{1, 0, 0};
  Vector3 plane_y_axis{0, 1, 0};
  double arrow_head_size = 0.18;
  double landing_gap = 0.09;
  std::array<double, 16> block_transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row by row
  EntityColor text_color = EntityColor::by_block();
  EntityColor block_color = EntityColor::by_block();
  EntityColor background_color = EntityColor::by_block();
  uint32_t background_transparency = 0;
  uint16_t line_spacing_style = 1;
  uint16_t block_connection_type = 0;
  uint16_t text_attachment = 2;
  uint16_t text_align_type = 0;
  uint16_t flow_direction = 1;
  uint16_t text_left_attachment = 2;
  uint16_t text_right_attachment = 2;
  uint16_t text_top_attachment = 9;
  uint16_t text_bottom_attachment = 9;
  uint16_t column_type = 0;
  bool has_text = false;
  bool text_height_auto = false;
  bool word_break = true;
  bool has_block = false;
  bool column_flow_reversed = false;
  bool background_enabled = false;
  bool background_mask_fill = false;
  bool plane_normal_reversed = false;
  uint16_t attachment_type = 0;  // DXF 177

  friend bool operator==(const MultiLeaderContext&, const MultiLeaderContext&) = default;
};

// An attribute override of a multileader's block content.
struct MultiLeaderBlockAttribute {
  Handle attribute_definition_handle = 0;
  int16_t index = 0;
  std::string text;
  double width = 0.0;
};

// An arrowhead override of one leader.
struct MultiLeaderArrowhead {
  int32_t leader_index = 0;
  Handle arrowhead_handle = 0;
  bool is_default = false;  // DXF: the index was 0
};

// MULTILEADER (and MLEADER).
struct MultiLeader {
  EntityCommon common;
  MultiLeaderContext context;
  std::optional<Handle> leader_style_handle;
  std::optional<Handle> line_type_handle;
  std::optional<Handle> arrowhead_handle;
  std::optional<Handle> text_style_handle;
  std::optional<Handle> block_content_handle;
  std::vector<MultiLeaderBlockAttribute> block_attributes;
  std::vector<MultiLeaderArrowhead> arrowheads;
  double dogleg_length = 0.36;
  double arrow_size = 0.18;
  double attribute_width = 0.18;
  double block_content_rotation = 0.0;
  Vector3 block_content_scale{1, 1, 1};
  double scale = 1.0;
  LineWeight leader_line_weight;
  EntityColor leader_line_color = EntityColor::by_block();
  EntityColor text_color = EntityColor::by_block();
  EntityColor block_content_color = EntityColor::by_block();
  uint32_t property_override_flags = 0;
  uint16_t text_attachment_direction = 0;
  uint16_t block_connection_type = 0;
  uint16_t leader_type = 1;
  uint16_t text_attachment_point = 2;
  uint16_t text_alignment_type = 0;
  uint16_t text_angle_type = 1;
  uint16_t content_type = 2;
  uint16_t text_left_attachment = 2;
  uint16_t text_right_attachment = 2;
  uint16_t text_top_attachment = 9;
  uint16_t text_bottom_attachment = 9;
  uint16_t version = 2;
  uint16_t text_align_in_ipe = 0;
  bool enable_landing = true;
  bool enable_dogleg = true;
  bool enable_frame_text = false;
  bool text_direction_negative = false;
  bool enable_annotation_scale = false;
  bool extend_leader_to_text = false;
};

}  // namespace korvidan
