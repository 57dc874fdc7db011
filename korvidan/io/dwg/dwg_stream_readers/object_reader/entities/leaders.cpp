/*
 * Decodes leader, tolerance, multileader and multileader style records by pulling fields from the
 * record one after another in stored order. The order of the statements is therefore the record
 * layout, and the tests on format class and version decide which fields exist; one read too many
 * or too few shifts the values that follow it. A multileader hands its geometry to
 * read_mleader_context first and reads its own settings after it. Before R2010 those settings are
 * then copied down into the leader lines. Fields a file does not store keep the defaults of the
 * data structs.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/leaders.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"

namespace korvidan::object_reader {

namespace {

// Turns the null handle 0 into an empty optional, so users of the result test for presence instead
// of comparing with 0. A handle of 0x1F comes back as 0x1F.
std::optional<Handle> present(Handle h) {
  return h != 0 ? std::optional<Handle>(h) : std::nullopt;
}

// Before R2010 the lines of a context take the entity's own leader settings.
void propagate_line_settings(MultiLeaderData& m) {
  // Types other than 0 and 2 collapse to 1, the same rule read_leader_line applies to stored line
  // types: 2 stays 2, while 5 or -1 becomes 1. The entity's own leader_line_type keeps the value
  // as read.
  const int16_t type = m.leader_line_type == 0 || m.leader_line_type == 2 ? m.leader_line_type : int16_t{1};
  for (MLeaderRoot& root : m.context.roots) {
    for (MLeaderLine& line : root.lines) {
      line.leader_type = type;
      line.color = m.leader_line_color;
      line.linetype_handle = present(m.leader_linetype_handle);
      // The entity keeps the raw 32-bit weight; only the lines get the decoded one. A raw -1 ends
      // in 0xFFFF and gives ByLayer, and 25 gives 0.25 mm.
      line.line_weight = line_weight_from_long(m.leader_line_weight);
      line.arrowhead_handle = present(m.arrowhead_handle);
      line.arrowhead_size = m.arrowhead_size;
    }
  }
}

}  // namespace

// Both gates are needed: the format class separates the R13/R14 layout from later ones, while the
// version splits R13 from R14 and finds the end of the box fields, which the class test used here
// cannot do.
LeaderData read_leader(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version) {
  BitReader& data = record.data;
  const bool r14 = format_class == DwgFormatClass::R13R14;
  LeaderData out;
  out.leading_bit = data.read_bit();
  out.annotation_type = data.read_bit_short();
  out.path_type = data.read_bit_short();
  // The 6 is the least number of bits a point can take: three bit doubles whose shortest form is a
  // two-bit prefix. The other list reads pass such a minimum too, so a new field in an element
  // should raise its number.
  out.points =
      read_list<Vector3>(record, clamp_count(data.read_bit_long()), 6, [&] { return data.read_3bd_point(); });
  out.origin = data.read_3bd_point();
  out.extrusion = data.read_3bd_point();  // three BD, not BE
  out.x_direction = data.read_3bd_point();
  out.block_insertion_offset = data.read_3bd_point();
  // An R13 record (AC1012) has no such point; reading one would consume the dimension gap that
  // follows there.
  if (version >= DwgVersion::AC1014) out.end_point_projection = data.read_3bd_point();
  if (r14) out.dimension_gap = data.read_bit_double();
  // AC1024 is R2010, so R2007 (AC1021) is the last version whose records hold the box size.
  if (version < DwgVersion::AC1024) {
    out.box_height = data.read_bit_double();
    out.box_width = data.read_bit_double();
  }
  out.hook_line_on_x_direction = data.read_bit();
  out.arrowhead_on = data.read_bit();
  // One short sits here in both layouts but means different things. In R13/R14 it is the arrowhead
  // type and the extra short follows four fields later; in later files it is the extra short
  // itself, and the arrowhead members stay 0.
  const int16_t first_short = data.read_bit_short();
  if (r14) {
    out.arrowhead_type = first_short;
    out.arrowhead_size = data.read_bit_double();
    out.first_extra_bits[0] = data.read_bit();
    out.first_extra_bits[1] = data.read_bit();
    out.extra_short = data.read_bit_short();
    out.by_block_color = data.read_bit_short();
  } else {
    out.extra_short = first_short;
  }
  out.second_extra_bits[0] = data.read_bit();
  out.second_extra_bits[1] = data.read_bit();
  out.annotation_handle = read_handle_ref(record);
  out.dimension_style_handle = read_handle_ref(record);
  return out;
}

// Three fields lead the record in R13/R14 only. For other files the struct's defaults stand: short
// 0, text height 0.18 and gap 0.09.
ToleranceData read_tolerance(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  ToleranceData out;
  if (format_class == DwgFormatClass::R13R14) {
    out.leading_short = data.read_bit_short();
    out.text_height = data.read_bit_double();
    out.dimension_gap = data.read_bit_double();
  }
  out.insertion_point = data.read_3bd_point();
  out.x_direction = data.read_3bd_point();
  out.extrusion = data.read_3bd_point();
  out.text = record.read_text();
  out.dimension_style_handle = read_handle_ref(record);
  return out;
}

MultiLeaderData read_multileader(ObjectRecordReader& record, DwgFormatClass format_class,
                                 DwgVersion version) {
  BitReader& data = record.data;
  const bool r2010 = format_class >= DwgFormatClass::R2010Plus;
  MultiLeaderData out;
  if (r2010) out.version = data.read_bit_short();
  // Passing false means a root count of 0 or less is simply an empty list, with no fallback bits
  // read after it.
  out.context = read_mleader_context(record, format_class, false);
  out.leader_style_handle = read_handle_ref(record);
  out.property_override_flags = data.read_bit_long();
  out.leader_line_type = data.read_bit_short();
  out.leader_line_color = read_cmc(record);
  out.leader_linetype_handle = read_handle_ref(record);
  out.leader_line_weight = data.read_bit_long();
  out.landing_enabled = data.read_bit();
  out.dogleg_enabled = data.read_bit();
  out.landing_distance = data.read_bit_double();
  out.arrowhead_handle = read_handle_ref(record);
  out.arrowhead_size = data.read_bit_double();
  out.content_type = data.read_bit_short();
  out.text_style_handle = read_handle_ref(record);
  out.text_left_attachment = data.read_bit_short();
  out.text_right_attachment = data.read_bit_short();
  out.text_angle_type = data.read_bit_short();
  out.text_alignment = data.read_bit_short();
  out.text_color = read_cmc(record);
  out.text_frame_enabled = data.read_bit();
  out.block_content_handle = read_handle_ref(record);
  out.block_color = read_cmc(record);
  out.block_scale = data.read_3bd_point();
  out.block_rotation = data.read_bit_double();
  out.block_connection_type = data.read_bit_short();
  out.annotation_scale_enabled = data.read_bit();
  // This must come after the context, which creates the lines, and after the line type, colour,
  // linetype, weight and arrowhead have been read, or defaults would be copied. It must not run
  // from R2010 on, where it would overwrite the settings each line stores for itself.
  if (!r2010) propagate_line_settings(out);
  if (!r2010) {
    // R2007 records store the list too.
    int32_t index = 0;
    // The minimum of 1 covers only the default flag; the handle is not counted. Entries are
    // numbered as they are read, so three arrowheads get the indexes 0, 1 and 2.
    out.arrowheads = read_list<MLeaderArrowhead>(record, clamp_count(data.read_bit_long()), 1, [&] {
      MLeaderArrowhead arrowhead;
      arrowhead.is_default = data.read_bit();
      arrowhead.arrowhead_handle = present(read_handle_ref(record));
      arrowhead.index = index++;
      return arrowhead;
    });
  }
  // The minimum of 4 bits counts the bit short and the bit double, two bits each; the handle and
  // the text are left out of it.
  out.block_labels = read_list<MLeaderBlockLabel>(record, clamp_count(data.read_bit_long()), 4, [&] {
    MLeaderBlockLabel label;
    label.attribute_definition_handle = present(read_handle_ref(record));
    label.label_text = record.read_text();
    label.ui_index = data.read_bit_short();
    label.width = data.read_bit_double();
    return label;
  });
  out.text_direction_negative = data.read_bit();
  out.ipe_alignment = data.read_bit_short();
  out.justification = data.read_bit_short();
  out.scale_factor = data.read_bit_double();
  if (r2010) {
    out.attachment_direction = data.read_bit_short();
    out.bottom_attachment = data.read_bit_short();
    out.top_attachment = data.read_bit_short();
  }
  // R2010 files pass the class test above as well but do not have this bit, so the version has to
  // be compared here.
  if (version >= DwgVersion::AC1027) out.extend_leader_to_text = data.read_bit();
  return out;
}

MLeaderStyleData read_mleader_style(ObjectRecordReader& record, DwgFormatClass format_class,
                                    DwgVersion version) {
  BitReader& data = record.data;
  const bool r2010 = format_class >= DwgFormatClass::R2010Plus;
  MLeaderStyleData out;
  // The value is dropped but must still be consumed, or content_type would receive it.
  if (r2010) (void)data.read_bit_short();  // the style's version
  out.content_type = data.read_bit_short();
  out.draw_multileader_order = data.read_bit_short();
  out.draw_leader_order = data.read_bit_short();
  out.maximum_leader_points = data.read_bit_long();
  out.first_segment_angle = data.read_bit_double();
  out.second_segment_angle = data.read_bit_double();
  // Kept as read, without the folding to 0, 1 or 2 that leader lines get.
  out.leader_type = data.read_bit_short();
  out.leader_line_color = read_cmc(record);
  out.leader_linetype_handle = read_handle_ref(record);
  out.leader_line_weight = data.read_bit_long();
  out.landing_enabled = data.read_bit();
  out.landing_gap = data.read_bit_double();
  out.dogleg_enabled = data.read_bit();
  out.dogleg_length = data.read_bit_double();
  out.description = record.read_text();
  out.arrowhead_handle = read_handle_ref(record);
  out.arrowhead_size = data.read_bit_double();
  out.default_text = record.read_text();
  out.text_style_handle = read_handle_ref(record);
  out.left_attachment = data.read_bit_short();
  out.right_attachment = data.read_bit_short();
  out.text_angle_type = data.read_bit_short();
  out.text_alignment = data.read_bit_short();
  out.text_color = read_cmc(record);
  out.text_height = data.read_bit_double();
  out.text_frame_enabled = data.read_bit();
  out.always_align_text_left = data.read_bit();
  out.align_space = data.read_bit_double();
  out.block_handle = read_handle_ref(record);
  out.block_color = read_cmc(record);
  out.block_scale = data.read_3bd_point();
  out.block_scale_enabled = data.read_bit();
  out.block_rotation = data.read_bit_double();
  out.block_rotation_enabled = data.read_bit();
  out.block_connection_type = data.read_bit_short();
  out.scale_factor = data.read_bit_double();
  // The annotative flag comes first: the style named "Annotative" carries 1 then 0 here, as its
  // DXF form carries 1 in the annotative flag (296) and 0 in the property override (295).
  out.annotative = data.read_bit();
  out.property_changed = data.read_bit();
  out.break_size = data.read_bit_double();
  if (r2010) {
    out.attachment_direction = data.read_bit_short();
    out.bottom_attachment = data.read_bit_short();
    out.top_attachment = data.read_bit_short();
  }
  if (version >= DwgVersion::AC1027) out.trailing_flag = data.read_bit();
  return out;
}

}  // namespace korvidan::object_reader
