// The LEADER and MULTILEADER arms of the entity path, and the conversion of a multileader's
// annotation context into the document's form.

#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/leaders.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mleader_context.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// Attachments from 0 to 10 are kept and anything else becomes 2, so both -1 and 11 give 2. The
// range is tested on the signed value, before the cast could turn a negative into a large number.
uint16_t attachment(int16_t value) {
  return value >= 0 && value <= 10 ? static_cast<uint16_t>(value) : 2;
}

// 0 and 2 are kept; every other value means the default, 1.
uint16_t zero_two_else_one(int16_t value) {
  return value == 0 || value == 2 ? static_cast<uint16_t>(value) : 1;
}

// The three negative codes stand for symbolic weights and are matched before the value is treated
// as a number.
LineWeight leader_line_weight(int32_t value) {
  switch (value) {
    case -1:
      return LineWeight::by_layer();
    case -2:
      return LineWeight::by_block();
    case -3:
      return LineWeight::default_weight();
    default:
      // The mask keeps the low 16 bits, so an ordinary weight such as 25 passes unchanged, while a
      // negative not listed above wraps: -4 becomes 65532.
      return LineWeight::of_value(static_cast<uint16_t>(value & 0xFFFF));
  }
}

std::vector<MultiLeaderBreak> convert_breaks(const std::vector<rd::MLeaderBreak>& breaks) {
  std::vector<MultiLeaderBreak> converted;
  converted.reserve(breaks.size());
  for (const rd::MLeaderBreak& b : breaks) converted.push_back({b.start, b.end});
  return converted;
}

// A line keeps every break group. Lines of R2010 on store settings of their own (type, colour,
// linetype, weight, arrowhead) and flags of those that override the entity's; a line whose flags
// override nothing stores placeholders there (weight ByBlock, arrowhead size 0), which its DXF
// leaves out. Older lines store none, and the entity's settings that their reader copies into
// them stay with the entity, as a DXF line of those files holds none either. Lines without
// settings of their own keep the defaults, as the DXF read does.
MultiLeaderLine convert_line(rd::MLeaderLine& line, DwgFormatClass format_class) {
  // The line's points are moved out, which is why the line is taken by non-const reference; the
  // breaks are copied by convert_breaks.
  MultiLeaderLine converted;
  converted.vertices = std::move(line.points);
  converted.line_index = line.line_index;
  // The first break group has fields of its own, break_index and breaks. The groups after it go to
  // break_groups, each with its segment index, so both places must be read to see every break of
  // the line.
  converted.break_index = line.first_group_segment_index;
  converted.breaks = convert_breaks(line.first_group_breaks);
  converted.break_groups.reserve(line.segment_breaks.size());
  for (const rd::MLeaderSegmentBreaks& group : line.segment_breaks) {
    converted.break_groups.push_back({group.segment_index, convert_breaks(group.breaks)});
  }
  // The count is taken as read and not computed from break_groups, so code that walks the groups
  // should use the size of the vector.
  converted.break_group_count = line.segment_break_group_count;
  if (format_class >= DwgFormatClass::R2010Plus && line.override_flags != 0) {
    // One set flag is enough to copy all six settings, including those whose own flag is clear.
    // The flags stored with them are what tells a real override from a value that merely came
    // along.
    converted.leader_type = zero_two_else_one(line.leader_type);
    converted.color = line.color;
    converted.linetype_handle = line.linetype_handle;
    converted.line_weight = line.line_weight;
    converted.arrow_size = line.arrowhead_size;
    converted.arrowhead_handle = line.arrowhead_handle;
    converted.override_flags = static_cast<int32_t>(line.override_flags);
  }
  return converted;
}

}  // namespace

// The data is taken by value, so the moves below consume this function's own object. A caller that
// has finished with its data should move it in, as multileader_from_record does, to spare copying
// the roots and the text.
MultiLeaderContext convert_mleader_context(rd::MLeaderContextData data, DwgFormatClass format_class) {
  MultiLeaderContext context;
  context.roots.reserve(data.roots.size());
  for (rd::MLeaderRoot& root : data.roots) {
    MultiLeaderRoot converted;
    converted.has_last_point = root.content_valid;
    converted.has_dogleg_vector = root.second_flag;
    converted.connection_point = root.connection_point;
    converted.dogleg_vector = root.direction;
    converted.breaks = convert_breaks(root.breaks);
    converted.branch_index = root.leader_index;
    converted.dogleg_length = root.landing_distance;
    // The boolean becomes the number the document uses: 1 for a vertical attachment, 0 otherwise.
    converted.attachment_direction = root.vertical_attachment ? 1 : 0;
    converted.lines.reserve(root.lines.size());
    // The format class is passed down because convert_line needs it to decide whether the line's
    // own settings count.
    for (rd::MLeaderLine& line : root.lines) converted.lines.push_back(convert_line(line, format_class));
    context.roots.push_back(std::move(converted));
  }
  context.scale = data.overall_scale;
  context.content_base_point = data.content_base_point;
  context.text_height = data.text_height;
  context.arrow_head_size = data.arrowhead_size;
  context.landing_gap = data.landing_gap;
  context.text_left_attachment = attachment(data.text_left_attachment);
  context.text_right_attachment = attachment(data.text_right_attachment);
  // Alignments 1 and 2 are kept and every other value, negative ones included, becomes 0. The
  // entity's own text alignment is limited in the same way in multileader_from_record.
  context.text_align_type = data.text_align_type == 1 || data.text_align_type == 2 ? data.text_align_type : 0;
  context.attachment_type = data.attachment_type ? 1 : 0;
  context.has_text = data.has_text;
  // The members of the text content. A record without one holds its reader's placeholders there
  // (no normal, colours ByLayer, no word break) and its DXF nothing, so the defaults stay.
  if (data.has_text) {
    // The text's attachment is the alignment read with the text content (1, 2 or 3).
    context.text_attachment = static_cast<uint16_t>(data.text_alignment);
    context.text = std::move(data.text);
    context.text_normal = data.text_normal;
    context.text_style_handle = data.text_style_handle;
    context.text_location = data.text_location;
    context.text_direction = data.text_direction;
    context.text_rotation = data.text_rotation;
    context.text_width = data.boundary_width;
    context.text_defined_height = data.boundary_height;
    context.line_spacing_factor = data.line_spacing_factor;
    // Only 2 survives as a spacing style; 0, 1, 3 or a negative value all give 1.
    context.line_spacing_style = data.line_spacing_style == 2 ? 2 : 1;
    context.text_color = data.text_color;
    context.background_color = data.background_color;
    context.background_scale = data.background_scale;
    context.background_transparency = data.background_transparency;
    context.background_enabled = data.background_enabled;
    context.background_mask_fill = data.background_mask_fill;
    context.column_type = static_cast<uint16_t>(data.column_type);
    context.text_height_auto = data.column_auto_height;
    context.column_width = data.column_width;
    context.column_gutter = data.column_gutter;
    context.column_flow_reversed = data.column_flow_reversed;
    context.column_sizes = std::move(data.column_sizes);
    context.word_break = data.word_break;
    context.flow_direction = static_cast<uint16_t>(data.flow_direction);
  }
  context.has_block = data.has_block;
  // Unlike the text members, the block members are copied whether or not has_block is set, so a
  // reader of the context must test has_block before relying on them.
  context.block_content_handle = data.block_record_handle;
  context.block_content_normal = data.block_normal;
  context.block_content_location = data.block_location;
  context.block_content_scale = data.block_scale;
  context.block_rotation = data.block_rotation;
  context.block_color = data.block_color;
  context.block_transform = data.block_transform;
  context.plane_origin = data.base_point;
  context.plane_x_axis = data.base_direction;
  context.plane_y_axis = data.base_vertical;
  context.plane_normal_reversed = data.normal_reversed;
  // The top and bottom attachments share the rule of the left and right ones: outside 0 to 10 they
  // become 2.
  context.text_top_attachment = attachment(data.top_attachment);
  context.text_bottom_attachment = attachment(data.bottom_attachment);
  return context;
}

// The format class and the version are both needed: the version decides whether the text box is
// taken, the format class whether the hook line bit is.
Leader leader_from_record(object_reader::LeaderData data, EntityCommon common, const DwgBuildContext& context,
                          DwgFormatClass format_class, DwgVersion version) {
  Leader leader;
  leader.common = std::move(common);
  leader.vertices = std::move(data.points);
  leader.origin = data.origin;
  leader.normal = data.extrusion;
  leader.horizontal_direction = data.x_direction;
  leader.block_offset = data.block_insertion_offset;
  leader.annotation_offset = data.end_point_projection;
  leader.hookline_on_x = data.hook_line_on_x_direction;
  leader.arrowhead = data.arrowhead_on;
  // Types 0 to 3 are kept and others become 0. Testing before the narrowing cast matters: cast
  // first, 256 would turn into 0 and 257 into a plausible 1.
  leader.creation_type =
      data.annotation_type >= 0 && data.annotation_type < 4 ? static_cast<uint8_t>(data.annotation_type) : 0;
  leader.spline_path = data.path_type == 1;
  // The record holds a handle where the document wants a name, so the style is looked up through
  // the context and its name copied into an owned string.
  leader.dimension_style_name =
      std::string(dimension_style_name(context, data.dimension_style_handle).view());
  leader.annotation_handle = data.annotation_handle;
  // Only records up to R2007 store the text box.
  if (version <= DwgVersion::AC1021) {
    // For later versions these two assignments are skipped, and the leader keeps the defaults it
    // was constructed with.
    leader.text_height = data.box_height;
    leader.text_width = data.box_width;
  }
  // R13 and R14 keep the hook line in bit value 8 of their arrowhead type.
  leader.hookline = format_class == DwgFormatClass::R13R14 && (data.arrowhead_type & 8) != 0;
  return leader;
}

// The entity holds two sets of similar values: those in its context, converted first, and its own,
// filled from the outer record. Neither is derived from the other, so a change to one set does not
// reach its counterpart.
MultiLeader multileader_from_record(object_reader::MultiLeaderData data, EntityCommon common,
                                    DwgFormatClass format_class) {
  MultiLeader leader;
  leader.common = std::move(common);
  leader.context = convert_mleader_context(std::move(data.context), format_class);
  leader.version = static_cast<uint16_t>(data.version);
  // The entity's five handles pass through nonzero_handle, whereas the handles inside the context
  // are stored as read.
  leader.leader_style_handle = nonzero_handle(data.leader_style_handle);
  leader.line_type_handle = nonzero_handle(data.leader_linetype_handle);
  leader.arrowhead_handle = nonzero_handle(data.arrowhead_handle);
  leader.text_style_handle = nonzero_handle(data.text_style_handle);
  leader.block_content_handle = nonzero_handle(data.block_content_handle);
  leader.property_override_flags = static_cast<uint32_t>(data.property_override_flags);
  leader.leader_type = zero_two_else_one(data.leader_line_type);
  leader.leader_line_color = data.leader_line_color;
  // The weight arrives here as a signed number and must go through leader_line_weight to give the
  // codes -1, -2 and -3 their meaning; a line's own weight in convert_line is assigned without
  // that step.
  leader.leader_line_weight = leader_line_weight(data.leader_line_weight);
  leader.enable_landing = data.landing_enabled;
  leader.enable_dogleg = data.dogleg_enabled;
  leader.dogleg_length = data.landing_distance;
  leader.arrow_size = data.arrowhead_size;
  // A content type outside 0 to 3 becomes 0 here; for the same case convert_mleader_style falls
  // back to 2.
  leader.content_type =
      data.content_type >= 0 && data.content_type <= 3 ? static_cast<uint16_t>(data.content_type) : 0;
  leader.text_left_attachment = attachment(data.text_left_attachment);
  leader.text_right_attachment = attachment(data.text_right_attachment);
  leader.text_angle_type = zero_two_else_one(data.text_angle_type);
  leader.text_alignment_type = data.text_alignment == 1 || data.text_alignment == 2 ? data.text_alignment : 0;
  leader.text_color = data.text_color;
  leader.enable_frame_text = data.text_frame_enabled;
  leader.block_content_color = data.block_color;
  leader.block_content_scale = data.block_scale;
  leader.block_content_rotation = data.block_rotation;
  leader.block_connection_type = data.block_connection_type == 1 ? 1 : 0;
  leader.enable_annotation_scale = data.annotation_scale_enabled;
  leader.text_direction_negative = data.text_direction_negative;
  // This value has no fallback: the cast keeps its low 16 bits as they are.
  leader.text_align_in_ipe = static_cast<uint16_t>(data.ipe_alignment);
  // Justifications 1 and 3 are kept and everything else becomes 2, so 0 and 4 both give 2.
  leader.text_attachment_point = data.justification == 1 || data.justification == 3 ? data.justification : 2;
  leader.scale = data.scale_factor;
  leader.text_attachment_direction = data.attachment_direction == 1 ? 1 : 0;
  leader.text_top_attachment = attachment(data.top_attachment);
  leader.text_bottom_attachment = attachment(data.bottom_attachment);
  leader.extend_leader_to_text = data.extend_leader_to_text;
  // An arrowhead without a handle is stored with handle 0, and its index and default mark are
  // kept, so no entry is dropped and the order stays that of the record.
  for (const rd::MLeaderArrowhead& arrowhead : data.arrowheads) {
    leader.arrowheads.push_back(
        {arrowhead.index, arrowhead.arrowhead_handle.value_or(0), arrowhead.is_default});
  }
  // The loop variable is not const because the label text is moved out. A label without an
  // attribute definition is stored with handle 0.
  for (rd::MLeaderBlockLabel& label : data.block_labels) {
    leader.block_attributes.push_back({label.attribute_definition_handle.value_or(0), label.ui_index,
                                       std::move(label.label_text), label.width});
  }
  return leader;
}

// The result tells whether the arm took the record. The common data is moved from only when a code
// matches, so after false the caller still holds it whole and can offer it to another arm.
bool convert_leader_arm(RecordConversion& c, EntityCommon& common) {
  if (c.code == type_code::kLeader) {
    push_converted_entity(c.out.entities, Entity(leader_from_record(
                                              rd::read_leader(c.record, c.format_class(), c.version()),
                                              std::move(common), c.context, c.format_class(), c.version())));
    return true;
  }
  // This test comes before any read or move, which keeps both the record and the common data
  // intact for a foreign code.
  if (c.code != type_code::kMultiLeader) return false;
  push_converted_entity(c.out.entities, Entity(multileader_from_record(
                                            rd::read_multileader(c.record, c.format_class(), c.version()),
                                            std::move(common), c.format_class())));
  return true;
}

}  // namespace korvidan
