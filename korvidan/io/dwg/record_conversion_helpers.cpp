/*
 * Turns DWG record data into document entities, in two ways. The MTEXT and dimension functions
 * take data already read, put out-of-range codes back to defaults and resolve handles to names
 * through the build context. The other functions read from an ObjectRecordReader themselves, field
 * by field, and depend on the stream standing at the first field they expect. What they keep in
 * lists or copies is held to the read's allowance, so a result can be shorter than the record
 * announces.
 */
#include "korvidan/io/dwg/record_conversion_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "korvidan/geometry/transform_rules.h"
#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan {

namespace {

// NaN and both infinities become 0.
double finite_or_zero(double value) {
  return std::isfinite(value) ? value : 0.0;
}

}  // namespace

// The record data and the common data are taken by value, so that the text and the column heights
// can be moved instead of copied.
MText convert_mtext_record(object_reader::MTextData data, EntityCommon common,
                           const DwgBuildContext& context) {
  MText out;
  out.common = std::move(common);
  out.contents = std::move(data.text);
  out.column_heights = std::move(data.column_heights);
  out.insertion_point = data.insertion_point;
  out.normal = data.extrusion;
  out.height = data.text_height;
  out.rect_width = data.rect_width;
  out.horizontal_width = data.extents_width;
  out.vertical_height = data.extents_height;
  out.line_spacing_factor = data.line_spacing_factor;
  out.background_scale = data.background_scale;
  out.background_color = data.background_color;
  out.background_flags = data.background_flags;
  out.background_transparency = data.background_transparency;
  out.column_width = data.column_width;
  out.column_gutter = data.column_gutter;
  out.column_count = static_cast<int32_t>(data.column_count);
  out.column_type = static_cast<uint16_t>(data.column_type);
  out.column_flow_reversed = data.column_flow_reversed;
  out.column_auto_height = data.column_auto_height;
  out.annotative = data.annotative;
  // Only a height that is not exactly zero is kept (NaN counts as one).
  if (!(data.rect_height == 0.0)) out.rect_height = data.rect_height;
  out.x_axis_direction = data.x_axis_direction;
  // The direction's angle seen from above (in a plane seen on edge, in the plane's own axes); a
  // record without a direction lies along its plane's X axis.
  out.rotation = mtext_rotation_of(out.normal, data.x_axis_direction, 0.0);
  // The range is tested on the value as read, before it is narrowed to a byte; 0 or 10 becomes 1.
  out.attachment_point = data.attachment_point >= 1 && data.attachment_point <= 9
                             ? static_cast<uint8_t>(data.attachment_point)
                             : 1;
  // Only 3 and 5 are kept beside 1; a 2 or a 4 becomes 1.
  out.drawing_direction = data.drawing_direction == 3 || data.drawing_direction == 5
                              ? static_cast<uint8_t>(data.drawing_direction)
                              : 1;
  out.line_spacing_style = data.line_spacing_style == 2 ? 2 : 1;
  out.style_name = text_style_name(context, data.style_handle).str();
  return out;
}

// Fills the part that dimension kinds share. The data is taken by const reference, so its text is
// copied and the caller can still use the rest.
void fill_dimension_common(DimensionBase& dimension, const object_reader::DimensionCommonData& data,
                           const DwgBuildContext& context) {
  dimension.version = data.version;
  dimension.normal = data.extrusion;
  // The record has the midpoint as a 2D point; the elevation supplies its z.
  dimension.text_midpoint = {data.text_midpoint.x, data.text_midpoint.y, data.elevation};
  dimension.flags = data.flags;
  // Bit 0 of the flags byte is set while the text stands at its default place; DXF writes the
  // opposite as bit 128 of group 70 (text moved by the user).
  dimension.user_text_flag = (data.flags & 1) == 0;
  dimension.text = data.user_text;
  dimension.text_rotation = data.text_rotation;
  dimension.horizontal_direction = data.horizontal_direction;
  dimension.insert_scale = data.insertion_scale;
  dimension.insert_rotation = data.insertion_rotation;
  dimension.line_spacing_style = static_cast<uint8_t>(data.line_spacing_style);
  dimension.line_spacing_factor = data.line_spacing_factor;
  dimension.actual_measurement = data.actual_measurement;
  dimension.flip_arrow1 = data.first_arrow_flipped;
  dimension.flip_arrow2 = data.second_arrow_flipped;
  // Like the text midpoint, the clone insertion point lies in the dimension's plane at its elevation
  // (DXF writes it with that z).
  dimension.clone_insertion_point = {data.point_12.x, data.point_12.y, data.elevation};
  // Out-of-range values become 5 here, where an MText falls back to 1.
  dimension.attachment_point = data.attachment_point >= 1 && data.attachment_point <= 9
                                   ? static_cast<uint8_t>(data.attachment_point)
                                   : 5;
  // The style and the block are handles in the record but names in the document, so both are
  // looked up in the context.
  dimension.dimension_style_name = dimension_style_name(context, data.dimension_style_handle).str();
  dimension.block_name = block_name_for_handle(context, data.block_handle).str();
}

// Reads the fields strictly in stream order. They carry no tags, so one read left out or swapped
// would shift all that follow.
std::optional<SectionLine> read_section_symbol(ObjectRecordReader& record) {
  BitReader& data = record.data;
  SectionLine out;
  out.leading_short = data.read_bit_short();
  out.first_handle = read_handle_ref(record);
  out.first_real = data.read_bit_double();
  out.second_handle = read_handle_ref(record);
  out.second_short = data.read_bit_short();
  out.third_short = data.read_bit_short();
  out.first_long = data.read_bit_long();
  out.second_long = data.read_bit_long();
  out.segment_count = data.read_bit_long();
  // A negative count is no count of vertices. Any other is taken as written: the list ends where
  // the data stream does, each vertex kept on the read's allowance.
  if (out.segment_count < 0) return std::nullopt;
  // A vertex takes at least seven BD and a byte.
  out.segments =
      object_reader::read_list<SectionLineSegment>(record, static_cast<uint32_t>(out.segment_count), 22, [&] {
        // The least size of 22 bits is 7 x 2 + 8: a BD can be its two-bit code alone, the two
        // points and the values make seven of them, and the flag is a whole byte.
        SectionLineSegment segment;
        segment.first_point = data.read_2bd();
        segment.second_point = data.read_2bd();
        segment.label = record.read_text();
        for (double& value : segment.values) value = data.read_bit_double();
        segment.flag = data.read_raw_char();
        return segment;
      });
  // Without vertices the points and values keep their defaults, and front and back must not be
  // called.
  if (!out.segments.empty()) {
    out.start_point = out.segments.front().first_point;
    // The end is the first point of the last vertex, not its second one; a line of one vertex
    // therefore starts and ends at the same point.
    out.end_point = out.segments.back().first_point;
    out.start_value = out.segments.front().values[1];
    out.end_value = out.segments.back().values[1];
  }
  // The first label that is not empty stands for the whole line: labels "", "A", "B" give "A".
  for (const SectionLineSegment& segment : out.segments) {
    if (!segment.label.empty()) {
      out.label = segment.label;
      break;
    }
  }
  return out;
}

// Keeps a record undecoded: the rest of its data bits first, then its handle references. Both
// streams are moved on by what is read, so the caller must have read the fields it wants before.
RawObjectPayload read_raw_object_payload(ObjectRecordReader& record, Handle own_handle) {
  BitReader& data = record.data;
  // A data_end below 1 counts as not set, and the data then runs up to where the handles start.
  const int64_t end = record.data_end >= 1 ? record.data_end : record.handle_start;
  // Signed like the end, so that a position past the end shows as such and gives 0 bits instead of
  // a huge unsigned difference.
  const int64_t position = static_cast<int64_t>(data.bit_position());
  // Whatever the record's bounds say, no more bits than it holds: the rest would read as 0.
  const uint64_t bits =
      std::min<uint64_t>(end > position ? static_cast<uint64_t>(end - position) : 0, data.bits_remaining());
  // Rounded up to whole bytes: 21 bits take 3 bytes.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(bits / 8 + (bits % 8 != 0 ? 1 : 0)));
  for (uint64_t i = 0; i < bits / 8; ++i) bytes[static_cast<std::size_t>(i)] = data.read_raw_char();
  if (const auto rest = static_cast<unsigned>(bits % 8); rest != 0) {
    // The leftover bits go to the top of the last byte, with zeros below. Of 21 bits, 16 fill two
    // bytes and the last 5 are shifted left by 3.
    bytes.back() = static_cast<uint8_t>(data.read_bits(rest) << (8 - rest));
  }
  RawObjectPayload out;
  BitReader& handles = record.handle_stream();
  // A handle reference takes at least one byte, so fewer than 8 bits can only be padding.
  while (handles.bits_remaining() >= 8) {
    // Codes relative to the record resolve against own_handle, so it must be this record's own
    // handle.
    const HandleReference reference = handles.read_handle_reference(own_handle);
    // A reference of value 0 ends the list, even when more bits follow.
    if (reference.value == 0) break;
    // Codes 2 to 5 become kinds 1 to 4, so code 4 gives 3; other codes give 0.
    const uint8_t kind =
        reference.code >= 2 && reference.code <= 5 ? static_cast<uint8_t>(reference.code - 1) : 0;
    // Once the allowance cannot take another reference, the list ends with those kept so far.
    if (!record.keep_in(out.handles, RawHandleReference{reference.value, kind})) break;
  }
  // Held to the largest 32-bit value first, since the bare cast would wrap a larger count to a
  // small one.
  const auto bit_count =
      static_cast<uint32_t>(std::min<uint64_t>(bits, std::numeric_limits<uint32_t>::max()));
  out.data = split_binary_chunks(bytes, bit_count, true);
  // The chunks are a copy of the record's bits, held to the read's allowance as its lists are.
  if (record.ledger != nullptr && !record.ledger->keep_element(binary_chunks_heap_bytes(out.data)))
    out.data = {};
  return out;
}

// Reads the whole field sequence and keeps part of it. The values thrown away must still be read,
// because each field begins at the bit where the one before it ends.
std::optional<SectionViewStyleData> read_section_view_style(ObjectRecordReader& record, bool ac1032) {
  using object_reader::read_cmc;
  BitReader& data = record.data;
  SectionViewStyleData out;
  (void)data.read_bit_short();  // 1
  (void)record.read_text();
  (void)data.read_bit();
  // These two fields are in the stream only when ac1032 is set; with the wrong flag, the reads
  // below would start at the wrong bit.
  if (ac1032) {
    (void)record.read_text();
    (void)data.read_bit_long();
  }
  (void)data.read_bit_short();  // 5
  // Three bits of the value are kept as separate flags: 42 is 2 + 8 + 32 and sets all three, 10
  // sets the first two.
  const auto flags = static_cast<uint32_t>(data.read_bit_long());
  out.l6_bit2 = (flags & 2) != 0;
  out.l6_bit8 = (flags & 8) != 0;
  out.l6_bit32 = (flags & 32) != 0;
  (void)read_cmc(record);  // 7
  out.r8 = data.read_bit_double();
  (void)read_handle_ref(record);  // 9
  out.h10 = read_handle_ref(record);
  out.h11 = read_handle_ref(record);
  (void)read_cmc(record);  // 12
  out.r13 = data.read_bit_double();
  (void)record.read_text();  // 14
  out.r15 = data.read_bit_double();
  (void)data.read_bit_long();  // 16
  (void)read_cmc(record);
  (void)data.read_bit_long();  // 18
  (void)read_cmc(record);
  (void)data.read_bit_double();  // 20
  // A value that is not finite becomes 0 here, as for r33 and r35, and does not reject the style.
  out.r21 = finite_or_zero(data.read_bit_double());
  (void)read_cmc(record);        // 22
  (void)data.read_bit_double();  // 23
  (void)data.read_bit_long();    // 24
  (void)data.read_bit_double();  // 25
  (void)data.read_bit_long();    // 26
  (void)read_cmc(record);        // 27
  (void)read_cmc(record);        // 28
  (void)data.read_bit_double();  // 29
  (void)data.read_bit_long();    // 30
  (void)data.read_bit();         // 31
  (void)data.read_bit();
  out.l32 = static_cast<uint32_t>(data.read_bit_long());
  out.r33 = finite_or_zero(data.read_bit_double());
  out.l34 = static_cast<uint32_t>(data.read_bit_long());
  out.r35 = finite_or_zero(data.read_bit_double());
  // True only when both references are 0; one of them alone is enough to make it false.
  out.no_handles = out.h10 == 0 && out.h11 == 0;
  // These three have no fallback: one that is NaN or infinite gives no style at all. The test
  // comes after the last read, so the stream ends at the same place either way.
  if (!std::isfinite(out.r8) || !std::isfinite(out.r13) || !std::isfinite(out.r15)) return std::nullopt;
  return out;
}

}  // namespace korvidan
