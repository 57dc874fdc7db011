#pragma once

// The annotation context of a multileader: leader roots with their leader lines and breaks, the
// text or block content, and the base plane. It is stored inside every MULTILEADER entity and as
// the body of each multileader context-data object. Every list, nested ones included, stops where
// the data ends, whatever its count claims.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

struct MLeaderBreak {
  Vector3 start;
  Vector3 end;
};

struct MLeaderSegmentBreaks {
  int32_t segment_index = 0;
  std::vector<MLeaderBreak> breaks;
};

// The defaults of the members from leader_type on are those of a line of a file before R2010,
// which stores none of them.
struct MLeaderLine {
  std::vector<Vector3> points;
  std::vector<MLeaderSegmentBreaks> segment_breaks;
  uint32_t segment_break_group_count = 0;  // the count read, negative as 0
  int32_t first_group_segment_index = 0;   // copies of the first group's index and breaks
  std::vector<MLeaderBreak> first_group_breaks;
  int32_t line_index = 0;
  int16_t leader_type = 1;  // 0, 1 or 2
  EntityColor color = EntityColor::by_block();
  std::optional<Handle> linetype_handle;
  LineWeight line_weight = LineWeight::by_block();
  double arrowhead_size = 0.0;
  std::optional<Handle> arrowhead_handle;
  uint32_t override_flags = 0;
};

struct MLeaderRoot {
  bool content_valid = false;  // DXF 290
  bool second_flag = false;    // DXF 291, as read
  Vector3 connection_point;
  Vector3 direction;
  std::vector<MLeaderBreak> breaks;
  int32_t leader_index = 0;
  double landing_distance = 0.0;
  std::vector<MLeaderLine> lines;
  bool vertical_attachment = false;  // R2010+: the BS read is 1
};

// DXF group codes in the comments; members not read keep the defaults given here.
struct MLeaderContextData {
  std::vector<MLeaderRoot> roots;
  double overall_scale = 0.0;         // 40
  Vector3 content_base_point;         // 10
  double text_height = 0.0;           // 41
  double arrowhead_size = 0.0;        // 140
  double landing_gap = 0.0;           // 145
  int16_t text_left_attachment = 0;   // 174; above 10 becomes 2
  int16_t text_right_attachment = 0;  // 175; above 10 becomes 2
  int16_t text_align_type = 0;        // 176; 1 and 2 kept, else 0
  bool attachment_type = false;       // 177; the value read is 1
  bool has_text = false;              // 290
  std::string text;
  Vector3 text_normal;                                // 11
  std::optional<Handle> text_style_handle;            // 340
  Vector3 text_location;                              // 12
  Vector3 text_direction{1, 0, 0};                    // 13
  double text_rotation = 0.0;                         // 42
  double boundary_width = 0.0;                        // 43
  double boundary_height = 0.0;                       // 44
  double line_spacing_factor = 1.0;                   // 45
  int16_t line_spacing_style = 1;                     // 170; 2 kept, else 1
  EntityColor text_color;                             // 90
  int16_t text_alignment = 2;                         // 171; 1 and 3 kept, else 2
  int16_t flow_direction = 1;                         // 172; 5 and 3 kept, else 1
  EntityColor background_color;                       // 91
  double background_scale = 1.5;                      // 141
  uint32_t background_transparency = 0;               // 92
  bool background_enabled = false;                    // 291
  bool background_mask_fill = false;                  // 292
  int16_t column_type = 0;                            // 173
  bool column_auto_height = false;                    // 293
  double column_width = 0.0;                          // 142
  double column_gutter = 0.0;                         // 143
  bool column_flow_reversed = false;                  // 294
  std::vector<double> column_sizes;                   // 144
  bool word_break = false;                            // 295
  bool text_tail_bit = false;                         // the bit after the word-break bit, as read
  bool has_block = false;                             // 296
  std::optional<Handle> block_record_handle;          // 341
  Vector3 block_normal{0, 0, 1};                      // 14
  Vector3 block_location;                             // 15
  Vector3 block_scale{1, 1, 1};                       // 16
  double block_rotation = 0.0;                        // 46
  EntityColor block_color = EntityColor::by_block();  // 93
  std::array<double, 16> block_transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // 47, by rows
  Vector3 base_point;                                                                      // 110
  Vector3 base_direction;                                                                  // 111
  Vector3 base_vertical;                                                                   // 112
  bool normal_reversed = false;                                                            // 297
  int16_t top_attachment = 9;        // 273; R2010+, above 10 becomes 2
  int16_t bottom_attachment = 9;     // 272; R2010+, above 10 becomes 2
  bool fallback_count_used = false;  // see read_mleader_context
  uint8_t fallback_bits = 0;
};

// The line weight of a 32-bit value by its low 16 bits: 0xFFFF ByLayer, 0xFFFE ByBlock, 0xFFFD
// Default, anything else that value in hundredths of a millimetre.
LineWeight line_weight_from_long(int32_t value);

// `in_object` is set for the context-data objects: there a root count of 0 or less is followed by
// five bits (kept as fallback_bits, the first the lowest) and then one bit, 1 meaning two roots,
// 0 followed by one more bit that is the root count. Lines store their own settings from R2010.
MLeaderContextData read_mleader_context(ObjectRecordReader& record, DwgFormatClass format_class,
                                        bool in_object);

}  // namespace korvidan::object_reader
