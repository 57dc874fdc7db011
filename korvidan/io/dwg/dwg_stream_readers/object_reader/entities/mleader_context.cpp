/*
 * Decodes a multileader's annotation context as a tree: the context holds roots, a root holds
 * lines and breaks, and a line holds points and groups of breaks. After the roots come shared
 * scales and attachments, then text or block content, then the base plane. The helpers all advance
 * the same bit reader, so the order of their calls is the record layout. Several coded shorts are
 * folded to a default when their value is not expected, instead of failing the read.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mleader_context.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"

namespace korvidan::object_reader {

namespace {

// 10 is kept and 11 becomes 2; negative values pass through unchanged.
int16_t attachment_of(int16_t value) {
  return value > 10 ? int16_t{2} : value;
}

// The handle reference is consumed even when it is null, which keeps later handle reads in step; a
// 0 comes back as an empty optional.
std::optional<Handle> present_handle(ObjectRecordReader& record) {
  const Handle h = read_handle_ref(record);
  return h != 0 ? std::optional<Handle>(h) : std::nullopt;
}

// The caller reads the count, which lets roots and segment groups share this. The minimum of 12
// bits is two points of three bit doubles, two bits each.
std::vector<MLeaderBreak> read_breaks(ObjectRecordReader& record, uint32_t count) {
  BitReader& data = record.data;
  return read_list<MLeaderBreak>(record, count, 12, [&] {
    MLeaderBreak b;
    b.start = data.read_3bd_point();
    b.end = data.read_3bd_point();
    return b;
  });
}

MLeaderLine read_leader_line(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  MLeaderLine line;
  line.points =
      read_list<Vector3>(record, clamp_count(data.read_bit_long()), 6, [&] { return data.read_3bd_point(); });
  // The count is kept apart from the list because the list may stop early: a record claiming 5
  // groups with data for 2 reports 5 here and holds fewer in segment_breaks.
  line.segment_break_group_count = clamp_count(data.read_bit_long());
  // A group takes at least 4 bits, for its segment index and its break count.
  line.segment_breaks = read_list<MLeaderSegmentBreaks>(record, line.segment_break_group_count, 4, [&] {
    MLeaderSegmentBreaks group;
    group.segment_index = data.read_bit_long();
    group.breaks = read_breaks(record, clamp_count(data.read_bit_long()));
    return group;
  });
  // The first group is repeated in two members of the line. The test is needed because front() on
  // an empty vector is undefined; without groups the index stays 0 and the breaks stay empty.
  if (!line.segment_breaks.empty()) {
    line.first_group_segment_index = line.segment_breaks.front().segment_index;
    line.first_group_breaks = line.segment_breaks.front().breaks;
  }
  line.line_index = data.read_bit_long();
  // Earlier files end the line here. The struct's ByBlock defaults then remain until
  // read_multileader replaces them with the entity's settings; a context read on its own keeps
  // them.
  if (format_class >= DwgFormatClass::R2010Plus) {
    const int16_t type = data.read_bit_short();
    line.leader_type = type == 0 || type == 2 ? type : int16_t{1};
    line.color = read_cmc(record);
    line.linetype_handle = present_handle(record);
    line.line_weight = line_weight_from_long(data.read_bit_long());
    line.arrowhead_size = data.read_bit_double();
    line.arrowhead_handle = present_handle(record);
    line.override_flags = static_cast<uint32_t>(data.read_bit_long());
  }
  return line;
}

MLeaderRoot read_root(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  MLeaderRoot root;
  root.content_valid = data.read_bit();
  root.second_flag = data.read_bit();
  root.connection_point = data.read_3bd_point();
  root.direction = data.read_3bd_point();
  root.breaks = read_breaks(record, clamp_count(data.read_bit_long()));
  root.leader_index = data.read_bit_long();
  root.landing_distance = data.read_bit_double();
  // A line takes at least its three counts.
  root.lines = read_list<MLeaderLine>(record, clamp_count(data.read_bit_long()), 6,
                                      [&] { return read_leader_line(record, format_class); });
  // This short follows the whole list of lines, and only the value 1 counts as true; 0 or 2 gives
  // false.
  if (format_class >= DwgFormatClass::R2010Plus) root.vertical_attachment = data.read_bit_short() == 1;
  return root;
}

// Runs only when the context's text flag is set. Folded values are still read in place: an
// alignment of 0 is stored as 2, and a flow of 4 as 1, with the reader advancing as for an
// expected value.
void read_text_content(ObjectRecordReader& record, MLeaderContextData& out) {
  BitReader& data = record.data;
  out.text = record.read_text();
  out.text_normal = data.read_3bd_point();
  out.text_style_handle = present_handle(record);
  out.text_location = data.read_3bd_point();
  out.text_direction = data.read_3bd_point();
  out.text_rotation = data.read_bit_double();
  out.boundary_width = data.read_bit_double();
  out.boundary_height = data.read_bit_double();
  out.line_spacing_factor = data.read_bit_double();
  out.line_spacing_style = data.read_bit_short() == 2 ? int16_t{2} : int16_t{1};
  out.text_color = read_cmc(record);
  const int16_t alignment = data.read_bit_short();
  out.text_alignment = alignment == 1 || alignment == 3 ? alignment : int16_t{2};
  const int16_t flow = data.read_bit_short();
  out.flow_direction = flow == 5 || flow == 3 ? flow : int16_t{1};
  out.background_color = read_cmc(record);
  out.background_scale = data.read_bit_double();
  out.background_transparency = static_cast<uint32_t>(data.read_bit_long());
  out.background_enabled = data.read_bit();
  out.background_mask_fill = data.read_bit();
  out.column_type = data.read_bit_short();
  out.column_auto_height = data.read_bit();
  out.column_width = data.read_bit_double();
  out.column_gutter = data.read_bit_double();
  out.column_flow_reversed = data.read_bit();
  out.column_sizes =
      read_list<double>(record, clamp_count(data.read_bit_long()), 2, [&] { return data.read_bit_double(); });
  out.word_break = data.read_bit();
  out.text_tail_bit = data.read_bit();
}

// Runs only when there is no text and the block flag is set; otherwise the identity transform and
// the unit scale of the struct stand.
void read_block_content(ObjectRecordReader& record, MLeaderContextData& out) {
  BitReader& data = record.data;
  out.block_record_handle = present_handle(record);
  out.block_normal = data.read_3bd_point();
  out.block_location = data.read_3bd_point();
  out.block_scale = data.read_3bd_point();
  out.block_rotation = data.read_bit_double();
  out.block_color = read_cmc(record);
  // All sixteen values are read, four to a row, so the fifth one read lands in block_transform[4],
  // the start of the second row.
  for (double& value : out.block_transform) value = data.read_bit_double();
}

}  // namespace

// The upper 16 bits are ignored, so -1 and 0x0000FFFF both mean ByLayer. Likewise -2 gives ByBlock
// and -3 the default weight, while 25 is 0.25 mm.
LineWeight line_weight_from_long(int32_t value) {
  switch (static_cast<uint16_t>(value & 0xFFFF)) {
    case 0xFFFF:
      return LineWeight::by_layer();
    case 0xFFFE:
      return LineWeight::by_block();
    case 0xFFFD:
      return LineWeight::default_weight();
    default:
      return LineWeight::of_value(static_cast<uint16_t>(value & 0xFFFF));
  }
}

MLeaderContextData read_mleader_context(ObjectRecordReader& record, DwgFormatClass format_class,
                                        bool in_object) {
  BitReader& data = record.data;
  MLeaderContextData out;
  const int32_t raw_root_count = data.read_bit_long();
  uint32_t root_count = 0;
  // The fallback applies only to context-data objects with a count below 1. In an entity the count
  // is final, and a negative one becomes 0.
  if (!in_object || raw_root_count >= 1) {
    root_count = clamp_count(raw_root_count);
  } else {
    // Bits fill from the lowest up: reading 1, 0, 1, 0, 0 gives 5.
    for (unsigned i = 0; i < 5; ++i) {
      if (data.read_bit()) out.fallback_bits = static_cast<uint8_t>(out.fallback_bits | (1u << i));
    }
    // The second bit is read only when the first is 0, so two roots cost one bit and one or no
    // root costs two. Reading both up front would shift the roots by a bit.
    root_count = data.read_bit() ? 2 : (data.read_bit() ? 1 : 0);
    out.fallback_count_used = true;
  }
  // A root takes at least its two bits, two 3BD, three BL and a BD.
  out.roots = read_list<MLeaderRoot>(record, root_count, 22, [&] { return read_root(record, format_class); });

  out.overall_scale = data.read_bit_double();
  out.content_base_point = data.read_3bd_point();
  out.text_height = data.read_bit_double();
  out.arrowhead_size = data.read_bit_double();
  out.landing_gap = data.read_bit_double();
  out.text_left_attachment = attachment_of(data.read_bit_short());
  out.text_right_attachment = attachment_of(data.read_bit_short());
  const int16_t align_type = data.read_bit_short();
  out.text_align_type = align_type == 1 || align_type == 2 ? align_type : int16_t{0};
  out.attachment_type = data.read_bit_short() == 1;
  out.has_text = data.read_bit();
  // Text and block exclude each other. The block flag is stored only when there is no text, so it
  // must not be read after text content.
  if (out.has_text) {
    read_text_content(record, out);
  } else {
    out.has_block = data.read_bit();
    if (out.has_block) read_block_content(record, out);
  }
  out.base_point = data.read_3bd_point();
  out.base_direction = data.read_3bd_point();
  out.base_vertical = data.read_3bd_point();
  out.normal_reversed = data.read_bit();
  // Before R2010 both attachments keep their default of 9, which attachment_of would also leave as
  // it is.
  if (format_class >= DwgFormatClass::R2010Plus) {
    out.top_attachment = attachment_of(data.read_bit_short());
    out.bottom_attachment = attachment_of(data.read_bit_short());
  }
  return out;
}

}  // namespace korvidan::object_reader
