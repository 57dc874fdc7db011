/*
 * Decodes the text-bearing entities of a record field by field, in the order their bits are
 * stored. The public readers are thin: TEXT, ATTRIB and ATTDEF go through read_text_data, which
 * picks one of two layouts, while plain and embedded MTEXT share read_mtext_body, whose switches
 * say which optional parts exist. The shared state is the position of the record's streams, so a
 * read that is dropped, added or moved shifts the fields after it. That is why several values are
 * read and thrown away.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/texts.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"

namespace korvidan::object_reader {

namespace {

// The data flags of R2000+ text parts: a set bit means the field is not stored.
constexpr uint8_t kNoElevation = 0x01;
constexpr uint8_t kNoAlignmentPoint = 0x02;
constexpr uint8_t kNoObliqueAngle = 0x04;
constexpr uint8_t kNoRotation = 0x08;
constexpr uint8_t kNoWidthFactor = 0x10;
constexpr uint8_t kNoGenerationFlags = 0x20;
constexpr uint8_t kNoHorizontalAlignment = 0x40;
constexpr uint8_t kNoVerticalAlignment = 0x80;

// Nothing is optional in this layout. One elevation comes first and becomes the z of both points,
// which are stored as x and y only.
TextData read_text_data_r13(ObjectRecordReader& record) {
  BitReader& data = record.data;
  TextData out;
  const double elevation = data.read_bit_double();
  const Vector2 insertion = data.read_2rd();
  const Vector2 alignment = data.read_2rd();
  out.insertion_point = {insertion.x, insertion.y, elevation};
  out.alignment_point = {alignment.x, alignment.y, elevation};
  out.extrusion = data.read_3bd_point();
  out.thickness = data.read_bit_double();
  out.oblique_angle = data.read_bit_double();
  out.rotation = data.read_bit_double();
  out.height = data.read_bit_double();
  out.width_factor = data.read_bit_double();
  out.text = record.read_text();
  out.generation_flags = data.read_bit_short();
  out.horizontal_alignment = data.read_bit_short();
  out.vertical_alignment = data.read_bit_short();
  return out;
}

// The leading byte decides which of the later reads take place, so it must come first. With flags
// 0xFF only the insertion point, extrusion, thickness, height and text are read; the elevation,
// alignment point, angles and justification stay 0 and the width factor becomes 1.0.
TextData read_text_data_flagged(ObjectRecordReader& record) {
  BitReader& data = record.data;
  TextData out;
  const uint8_t flags = data.read_raw_char();
  const double elevation = (flags & kNoElevation) == 0 ? data.read_raw_double() : 0.0;
  const Vector2 insertion = data.read_2rd();
  Vector2 alignment;  // (0, 0) when not stored, not the insertion point
  if ((flags & kNoAlignmentPoint) == 0) {
    // Each alignment coordinate is coded against the matching insertion coordinate, so the
    // insertion point has to be decoded before it.
    alignment.x = data.read_bit_double_with_default(insertion.x);
    alignment.y = data.read_bit_double_with_default(insertion.y);
  }
  out.insertion_point = {insertion.x, insertion.y, elevation};
  out.alignment_point = {alignment.x, alignment.y, elevation};
  out.extrusion = data.read_bit_extrusion();
  out.thickness = read_thickness(record);
  if ((flags & kNoObliqueAngle) == 0) out.oblique_angle = data.read_raw_double();
  if ((flags & kNoRotation) == 0) out.rotation = data.read_raw_double();
  out.height = data.read_raw_double();
  // TextData starts its width factor at 0.0, so the value for an absent field has to be set here;
  // the other optional fields can rely on their initial 0.
  out.width_factor = (flags & kNoWidthFactor) == 0 ? data.read_raw_double() : 1.0;
  out.text = record.read_text();
  if ((flags & kNoGenerationFlags) == 0) out.generation_flags = data.read_bit_short();
  if ((flags & kNoHorizontalAlignment) == 0) out.horizontal_alignment = data.read_bit_short();
  if ((flags & kNoVerticalAlignment) == 0) out.vertical_alignment = data.read_bit_short();
  return out;
}

// Background fields are stored for a background fill (bit 0x01) and, from R2018, for a
// text-frame background (bit 0x10).
void read_background(ObjectRecordReader& record, MTextData& out, DwgVersion version) {
  // With flags 0x10 an AC1027 record has no background fields and nothing is read, while an AC1032
  // record has all three. Flag 0x01 brings them in either version.
  const bool stored = (out.background_flags & 0x01) != 0 ||
                      ((out.background_flags & 0x10) != 0 && version >= DwgVersion::AC1032);
  if (!stored) return;
  out.background_scale = record.data.read_bit_double();
  out.background_color = read_cmc(record);
  out.background_transparency = static_cast<uint32_t>(record.data.read_bit_long());
}

// R2018: the not-annotative bit and, when it is set, the record's own column data.
void read_columns(ObjectRecordReader& record, MTextData& out) {
  // Which fields exist depends on two earlier ones: a clear first bit ends the data at once, and a
  // column type of 0 ends it before the count.
  BitReader& data = record.data;
  if (!data.read_bit()) {
    out.annotative = true;
    return;
  }
  (void)data.read_bit_short();
  (void)data.read_bit();
  (void)read_handle_ref(record);
  (void)data.read_bit_long();
  // These ten doubles are not kept, but each has a variable length, so they must be decoded to
  // find where the column type starts.
  for (int i = 0; i < 10; ++i) (void)data.read_bit_double();
  out.column_type = data.read_bit_short();
  if (out.column_type == 0) return;
  // The signed count is kept beside the clamped one for the test on the heights: a stored -1 gives
  // column_count 0 and no height is read.
  const int32_t count = data.read_bit_long();
  out.column_count = clamp_count(count);
  out.column_width = data.read_bit_double();
  out.column_gutter = data.read_bit_double();
  out.column_auto_height = data.read_bit();
  out.column_flow_reversed = data.read_bit();
  // For other column types, or with auto height, no heights follow, and trying to read them would
  // consume bits that belong to the next field.
  if (count >= 1 && out.column_type == 2 && !out.column_auto_height) {
    out.column_heights =
        read_list<double>(record, out.column_count, 2, [&] { return data.read_bit_double(); });
  }
}

// The MTEXT body; `embedded` selects the form kept inside other records.
MTextData read_mtext_body(ObjectRecordReader& record, bool rect_height_stored, bool line_spacing_stored,
                          bool background_flags_stored, bool embedded, DwgVersion version) {
  // The three "stored" switches cover parts that came with later formats. The background fields
  // depend on flags read just before them, and the column data comes last, so this order has to
  // stay.
  BitReader& data = record.data;
  MTextData out;
  out.insertion_point = data.read_3bd_point();
  out.extrusion = data.read_3bd_point();  // three BD, not BE
  out.x_axis_direction = data.read_3bd_point();
  out.rect_width = data.read_bit_double();
  if (rect_height_stored) out.rect_height = data.read_bit_double();
  out.text_height = data.read_bit_double();
  out.attachment_point = data.read_bit_short();
  out.drawing_direction = data.read_bit_short();
  const double first_extent = data.read_bit_double();
  const double second_extent = data.read_bit_double();
  // The two forms store the extents in opposite order. If 10 and then 4 are read, an embedded body
  // has width 10 and height 4, a plain one height 10 and width 4.
  out.extents_height = embedded ? second_extent : first_extent;
  out.extents_width = embedded ? first_extent : second_extent;
  out.text = record.read_text();
  out.style_handle = read_handle_ref(record);
  if (line_spacing_stored) {
    out.line_spacing_style = data.read_bit_short();
    out.line_spacing_factor = data.read_bit_double();
    out.spacing_bit = data.read_bit();
  } else {
    // R13 and R14 records end with the style handle: single spacing.
    out.line_spacing_style = 1;
    out.line_spacing_factor = 1.0;
  }
  // When the flags are not stored they remain 0, and read_background then returns without reading
  // anything.
  if (background_flags_stored) out.background_flags = static_cast<uint32_t>(data.read_bit_long());
  read_background(record, out, version);
  // An embedded body has the column part whatever the version, so a position marker in an older
  // drawing reads it too.
  if (embedded || version >= DwgVersion::AC1032) read_columns(record, out);
  return out;
}

// ATTRIB and ATTDEF differ only by the prompt and, from R2010, the byte before it; `definition`
// selects these. The text part comes first but its style handle last.
AttributeData read_attribute_record(ObjectRecordReader& record, DwgFormatClass format_class,
                                    DwgVersion version, bool definition) {
  BitReader& data = record.data;
  AttributeData out;
  out.text = read_text_data(record, format_class);
  if (format_class >= DwgFormatClass::R2010Plus) out.version = data.read_raw_char();
  // Before AC1032 no type byte is stored, and the fixed 1 keeps such records out of the multi-line
  // branch.
  out.attribute_type = version >= DwgVersion::AC1032 ? data.read_raw_char() : uint8_t{1};
  if (version >= DwgVersion::AC1032 && out.attribute_type >= 2) {
    MTextData multiline = read_embedded_mtext(record, DwgVersion::AC1032);
    const int16_t annotative_size = data.read_bit_short();
    if (annotative_size >= 1) {
      // The size counts bytes while the stream counts bits: a size of 12 moves the position on by
      // 96. The test for at least 1 also keeps a negative size from turning into a huge unsigned
      // distance.
      data.seek_bit(data.bit_position() + 8 * static_cast<uint64_t>(annotative_size));
      (void)read_handle_ref(record);
      (void)data.read_bit_short();
    }
    // The text has to be copied out before the move below, which may leave `multiline` without it.
    if (!multiline.text.empty()) out.text.text = multiline.text;
    out.multiline = std::move(multiline);
  }
  out.tag = record.read_text();
  out.field_length = data.read_bit_short();
  out.flags = data.read_raw_char();
  if (format_class >= DwgFormatClass::R2007) out.lock_position = data.read_bit();
  if (definition) {
    // This byte is not kept, but the prompt would be read from the wrong place if it were left in
    // the stream.
    if (format_class >= DwgFormatClass::R2010Plus) (void)data.read_raw_char();
    out.prompt = record.read_text();
  }
  // An embedded MTEXT takes its own handles first, so this read must stay after it or the
  // attribute would get one of those as its style.
  out.text.style_handle = read_handle_ref(record);
  return out;
}

}  // namespace

TextData read_text_data(ObjectRecordReader& record, DwgFormatClass format_class) {
  return format_class == DwgFormatClass::R13R14 ? read_text_data_r13(record) : read_text_data_flagged(record);
}

// read_text_data leaves the style handle at 0 because attributes store other fields between the
// text part and the handle; TEXT has it directly afterwards.
TextData read_text(ObjectRecordReader& record, DwgFormatClass format_class) {
  TextData out = read_text_data(record, format_class);
  out.style_handle = read_handle_ref(record);
  return out;
}

AttributeData read_attribute(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version) {
  return read_attribute_record(record, format_class, version, false);
}

AttributeData read_attribute_definition(ObjectRecordReader& record, DwgFormatClass format_class,
                                        DwgVersion version) {
  return read_attribute_record(record, format_class, version, true);
}

// Turns the format into the body's switches. An R2004 record, for example, has line spacing and
// background flags but no rectangle height.
MTextData read_mtext(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version) {
  return read_mtext_body(record, format_class >= DwgFormatClass::R2007, format_class >= DwgFormatClass::R2000,
                         format_class >= DwgFormatClass::R2004, false, version);
}

// If the first two bits are 0 the preamble has one more handle. It must be consumed although it is
// dropped, or the style handle read later would be the wrong one.
MTextData read_embedded_mtext(ObjectRecordReader& record, DwgVersion version) {
  BitReader& data = record.data;
  // An entity-style preamble, read and dropped; its handles come from the handle stream.
  if (data.read_bits(2) == 0) (void)read_handle_ref(record);
  (void)data.read_bit_long();
  (void)data.read_bit();
  (void)data.read_bit();
  (void)data.read_bit_short();
  (void)data.read_bit_double();
  (void)data.read_bits(17);
  (void)data.read_bit_short();
  (void)data.read_raw_char();
  (void)read_handle_ref(record);
  // With every switch on, the version only matters for the background of a text frame.
  return read_mtext_body(record, true, true, true, true, version);
}

// The four strings are read in the middle of the numeric fields, which matters when the record has
// no text stream and they lie in the data itself.
ArcAlignedTextData read_arc_aligned_text(ObjectRecordReader& record) {
  BitReader& data = record.data;
  ArcAlignedTextData out;
  out.text_height = data.read_bit_double();
  out.width_factor = data.read_bit_double();
  out.character_spacing = data.read_bit_double();
  out.style_name = record.read_text();
  out.font_name = record.read_text();
  out.big_font_name = record.read_text();
  out.text = record.read_text();
  out.offset_from_arc = data.read_bit_double();
  out.right_offset = data.read_bit_double();
  out.left_offset = data.read_bit_double();
  out.center = data.read_3bd_point();
  out.radius = data.read_bit_double();
  out.start_angle = data.read_bit_double();
  out.end_angle = data.read_bit_double();
  out.normal = data.read_3bd_point();
  out.color = data.read_bit_long();
  // Groups 77, 78, 79, 74, 75, 76, 72, 70, 280, 73, 71 in this order.
  out.character_set = data.read_bit_short();
  out.pitch_and_family = data.read_bit_short();
  // The on/off fields here are stored as whole shorts, and a value other than 0 counts as true.
  out.font_type = data.read_bit_short() != 0;
  out.bold = data.read_bit_short() != 0;
  out.italic = data.read_bit_short() != 0;
  out.underline = data.read_bit_short() != 0;
  out.alignment = data.read_bit_short();
  out.reversed_order = data.read_bit_short() != 0;
  out.wizard_flag = data.read_bit_short() != 0;
  out.side = data.read_bit_short();
  out.direction = data.read_bit_short();
  out.arc_handle = read_handle_ref(record);
  return out;
}

RTextData read_rtext(ObjectRecordReader& record) {
  BitReader& data = record.data;
  RTextData out;
  out.insertion_point = data.read_3bd_point();
  out.extrusion = data.read_3bd_point();
  out.rotation = data.read_bit_double();
  out.height = data.read_bit_double();
  out.flags = data.read_bit_short();
  out.contents = record.read_text();
  out.style_handle = read_handle_ref(record);
  return out;
}

// The MTEXT comes last and only when its bit is set; otherwise `text` stays empty and no preamble
// is consumed.
GeoPositionMarkerData read_geo_position_marker(ObjectRecordReader& record, DwgVersion version) {
  BitReader& data = record.data;
  GeoPositionMarkerData out;
  out.marker_type = data.read_bit_long();
  out.position = data.read_3bd_point();
  out.radius = data.read_bit_double();
  out.notes = record.read_text();
  out.landing_gap = data.read_bit_double();
  out.text_visible = data.read_bit();
  out.text_alignment = data.read_raw_char();
  out.has_text = data.read_bit();
  if (out.has_text) out.text = read_embedded_mtext(record, version);
  return out;
}

}  // namespace korvidan::object_reader
