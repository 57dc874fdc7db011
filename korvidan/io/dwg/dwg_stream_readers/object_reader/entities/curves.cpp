/*
 * Reads the geometry of the simple entities as straight runs of bit-level reads, each run filling
 * one plain struct. Nothing in the stream marks where a field starts, so the order of the
 * statements is the format: moving one shifts the reads after it. Only the line and 3DFACE readers
 * are told the format class and pick a layout by it; read_thickness goes by the stream's own
 * version.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/curves.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"

namespace korvidan::object_reader {

PointData read_point(ObjectRecordReader& record) {
  BitReader& data = record.data;
  PointData out;
  out.position = data.read_3bd_point();
  out.thickness = read_thickness(record);
  out.extrusion = data.read_bit_extrusion();
  out.x_axis_angle = data.read_bit_double();
  return out;
}

LineData read_line(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  LineData out;
  if (format_class == DwgFormatClass::R13R14) {
    out.start = data.read_3bd_point();
    out.end = data.read_3bd_point();
  } else {
    const bool z_is_zero = data.read_bit();
    out.start.x = data.read_raw_double();
    // The ends are interleaved axis by axis because an end coordinate can fall back to its start
    // coordinate, which must therefore be known first. For a line with start.x = 10, an end.x that
    // takes its default is also 10.
    out.end.x = data.read_bit_double_with_default(out.start.x);
    out.start.y = data.read_raw_double();
    out.end.y = data.read_bit_double_with_default(out.start.y);
    // One bit covers both ends: when it is set, neither Z is in the stream and both keep their
    // initial value.
    if (!z_is_zero) {
      out.start.z = data.read_raw_double();
      out.end.z = data.read_bit_double_with_default(out.start.z);
    }
  }
  out.thickness = read_thickness(record);
  out.extrusion = data.read_bit_extrusion();
  return out;
}

CircleData read_circle(ObjectRecordReader& record) {
  BitReader& data = record.data;
  CircleData out;
  out.center = data.read_3bd_point();
  out.radius = data.read_bit_double();
  out.thickness = read_thickness(record);
  out.extrusion = data.read_bit_extrusion();
  return out;
}

ArcData read_arc(ObjectRecordReader& record) {
  BitReader& data = record.data;
  ArcData out;
  out.center = data.read_3bd_point();
  out.radius = data.read_bit_double();
  out.thickness = read_thickness(record);
  out.extrusion = data.read_bit_extrusion();
  out.start_angle = data.read_bit_double();
  out.end_angle = data.read_bit_double();
  return out;
}

EllipseData read_ellipse(ObjectRecordReader& record) {
  BitReader& data = record.data;
  EllipseData out;
  out.center = data.read_3bd_point();
  out.major_axis = data.read_3bd_point();
  out.extrusion = data.read_3bd_point();  // three BD in every version
  out.axis_ratio = data.read_bit_double();
  out.start_parameter = data.read_bit_double();
  out.end_parameter = data.read_bit_double();
  return out;
}

RayData read_ray(ObjectRecordReader& record) {
  BitReader& data = record.data;
  RayData out;
  out.base_point = data.read_3bd_point();
  out.direction = data.read_3bd_point();
  return out;
}

SolidData read_solid(ObjectRecordReader& record) {
  BitReader& data = record.data;
  SolidData out;
  out.thickness = read_thickness(record);
  out.elevation = data.read_bit_double();
  // Corners carry only x and y; the record has the single elevation read above instead of a Z per
  // corner.
  for (Vector2& corner : out.corners) corner = data.read_2rd();
  out.extrusion = data.read_bit_extrusion();
  return out;
}

Face3dData read_face3d(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  Face3dData out;
  if (format_class == DwgFormatClass::R13R14) {
    for (Vector3& corner : out.corners) corner = data.read_3bd_point();
    out.invisible_edges = static_cast<uint16_t>(data.read_bit_short());
    return out;
  }
  // Both bits come before the coordinates and both are inverted: a set bit means that something is
  // left out.
  const bool has_no_flags = data.read_bit();
  const bool z_is_zero = data.read_bit();
  Vector3& first = out.corners[0];
  first.x = data.read_raw_double();
  first.y = data.read_raw_double();
  if (!z_is_zero) first.z = data.read_raw_double();
  // The Z of the later corners is always stored, defaulting to the corner before (0.0 after a
  // first corner whose Z was not stored).
  for (std::size_t i = 1; i < out.corners.size(); ++i) {
    // Defaults chain through the corner just decoded, so the corners must be filled in ascending
    // order. If corner 1 has x = 5 and corners 2 and 3 take their defaults, both get 5.
    const Vector3& previous = out.corners[i - 1];
    Vector3& corner = out.corners[i];
    corner.x = data.read_bit_double_with_default(previous.x);
    corner.y = data.read_bit_double_with_default(previous.y);
    corner.z = data.read_bit_double_with_default(previous.z);
  }
  if (!has_no_flags) out.invisible_edges = static_cast<uint16_t>(data.read_bit_short());
  return out;
}

ShapeData read_shape(ObjectRecordReader& record) {
  BitReader& data = record.data;
  ShapeData out;
  out.insertion_point = data.read_3bd_point();
  out.scale = data.read_bit_double();
  out.rotation = data.read_bit_double();
  out.width_factor = data.read_bit_double();
  out.oblique_angle = data.read_bit_double();
  out.thickness = data.read_bit_double();  // a plain BD in every version
  // The cast keeps the 16 bits but takes them as unsigned, so a stored -1 becomes 65535.
  out.shape_number = static_cast<uint16_t>(data.read_bit_short());
  out.extrusion = data.read_3bd_point();  // three BD in every version
  // In a record without a handle stream this reference comes from the data stream, so it must stay
  // after the extrusion.
  out.style_handle = read_handle_ref(record);
  return out;
}

}  // namespace korvidan::object_reader
