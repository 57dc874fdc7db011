/*
 * Reads dimension records in two steps: the common block, then the points and angles of the one
 * kind. The common block leaves the data stream at the kind's first own field, so a kind's reader
 * must call it before reading anything itself. Both steps advance the same BitReader, which `data`
 * refers to and does not copy. The kinds store similar points in different orders, so the
 * statement order differs between readers and must not be made uniform.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"

namespace korvidan::object_reader {

// The version tests are cumulative and rely on DwgFormatClass values rising from older to newer
// formats. An R2000 record passes only the middle test, so it reads neither the version byte nor
// the three flag bits; an R2007 record passes the last two.
DimensionCommonData read_dimension_common(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  DimensionCommonData out;
  // This byte leads the block, so reading it from an older record would shift every later data
  // field by eight bits.
  if (format_class >= DwgFormatClass::R2010Plus) out.version = data.read_raw_char();
  out.extrusion = data.read_3bd_point();  // three BD, not BE
  out.text_midpoint = data.read_2rd();
  out.elevation = data.read_bit_double();
  out.flags = data.read_raw_char();
  // In a record without a text stream the text sits right here in the data stream, between the
  // flags and the rotation.
  out.user_text = record.read_text();
  out.text_rotation = data.read_bit_double();
  out.horizontal_direction = data.read_bit_double();
  out.insertion_scale = data.read_3bd_point();
  out.insertion_rotation = data.read_bit_double();
  if (format_class >= DwgFormatClass::R2000) {
    out.attachment_point = data.read_bit_short();
    out.line_spacing_style = data.read_bit_short();
    out.line_spacing_factor = data.read_bit_double();
    out.actual_measurement = data.read_bit_double();
  }
  if (format_class >= DwgFormatClass::R2007) {
    out.extra_flag = data.read_bit();
    out.first_arrow_flipped = data.read_bit();
    out.second_arrow_flipped = data.read_bit();
  }
  out.point_12 = data.read_2rd();
  // Both references come from the same stream with nothing to tell them apart, so swapping the
  // calls would swap the style and the block.
  out.dimension_style_handle = read_handle_ref(record);
  out.block_handle = read_handle_ref(record);
  return out;
}

DimensionOrdinateData read_dimension_ordinate(ObjectRecordReader& record, DwgFormatClass format_class) {
  DimensionOrdinateData out;
  out.common = read_dimension_common(record, format_class);
  BitReader& data = record.data;
  out.point_10 = data.read_3bd_point();
  out.point_13 = data.read_3bd_point();
  out.point_14 = data.read_3bd_point();
  out.x_type = data.read_raw_char() == 1;
  return out;
}

DimensionLinearData read_dimension_linear(ObjectRecordReader& record, DwgFormatClass format_class) {
  DimensionLinearData out;
  out.common = read_dimension_common(record, format_class);
  BitReader& data = record.data;
  out.point_13 = data.read_3bd_point();
  out.point_14 = data.read_3bd_point();
  out.point_10 = data.read_3bd_point();
  out.extension_line_rotation = data.read_bit_double();
  // The aligned kind ends before this angle; up to here the two layouts are the same.
  out.dimension_rotation = data.read_bit_double();
  return out;
}

DimensionAlignedData read_dimension_aligned(ObjectRecordReader& record, DwgFormatClass format_class) {
  DimensionAlignedData out;
  out.common = read_dimension_common(record, format_class);
  BitReader& data = record.data;
  out.point_13 = data.read_3bd_point();
  out.point_14 = data.read_3bd_point();
  out.point_10 = data.read_3bd_point();
  out.extension_line_rotation = data.read_bit_double();
  return out;
}

DimensionAngular3PointData read_dimension_angular_3point(ObjectRecordReader& record,
                                                         DwgFormatClass format_class) {
  DimensionAngular3PointData out;
  out.common = read_dimension_common(record, format_class);
  BitReader& data = record.data;
  out.point_10 = data.read_3bd_point();
  out.point_13 = data.read_3bd_point();
  out.point_14 = data.read_3bd_point();
  out.point_15 = data.read_3bd_point();
  return out;
}

DimensionAngular2LineData read_dimension_angular_2line(ObjectRecordReader& record,
                                                       DwgFormatClass format_class) {
  DimensionAngular2LineData out;
  out.common = read_dimension_common(record, format_class);
  BitReader& data = record.data;
  // This point has no Z and takes 128 bits, ahead of the four points stored as bit doubles.
  out.point_16 = data.read_2rd();  // raw doubles
  out.point_13 = data.read_3bd_point();
  out.point_14 = data.read_3bd_point();
  out.point_15 = data.read_3bd_point();
  out.point_10 = data.read_3bd_point();
  return out;
}

DimensionRadialData read_dimension_radial(ObjectRecordReader& record, DwgFormatClass format_class) {
  DimensionRadialData out;
  out.common = read_dimension_common(record, format_class);
  BitReader& data = record.data;
  out.point_10 = data.read_3bd_point();
  out.point_15 = data.read_3bd_point();
  out.leader_length = data.read_bit_double();
  return out;
}

ArcDimensionData read_arc_dimension(ObjectRecordReader& record, DwgFormatClass format_class) {
  ArcDimensionData out;
  out.common = read_dimension_common(record, format_class);
  BitReader& data = record.data;
  out.point_10 = data.read_3bd_point();
  out.point_13 = data.read_3bd_point();
  out.point_14 = data.read_3bd_point();
  out.point_15 = data.read_3bd_point();
  // Neither this bit nor has_leader gates a later read: both parameters and points 16 and 17 are
  // read whatever the bits say.
  out.partial = data.read_bit();
  out.arc_start_parameter = data.read_bit_double();
  out.arc_end_parameter = data.read_bit_double();
  out.has_leader = data.read_bit();
  out.point_16 = data.read_3bd_point();
  out.point_17 = data.read_3bd_point();
  return out;
}

LargeRadialDimensionData read_large_radial_dimension(ObjectRecordReader& record,
                                                     DwgFormatClass format_class) {
  LargeRadialDimensionData out;
  out.common = read_dimension_common(record, format_class);
  BitReader& data = record.data;
  out.point_10 = data.read_3bd_point();
  out.point_15 = data.read_3bd_point();
  // The angle lies between the two pairs of points, and point_14 comes before point_13 here,
  // unlike in the other kinds that have both.
  out.jog_angle = data.read_bit_double();
  out.point_14 = data.read_3bd_point();
  out.point_13 = data.read_3bd_point();
  return out;
}

}  // namespace korvidan::object_reader
