/*
 * Decodes block references and polylines, each function turning the fields of one record into a
 * plain struct. Fields carry no tags, so the format class, flag bits and earlier values decide
 * what is read next, and the order of the reads is the record layout. The old-style polyline
 * readers take only the polyline's own fields and a count of owned records; that count is then
 * handed to read_polyline_links, which reads the handles of the vertices and the closing SEQEND.
 * read_lwpolyline needs no such second step, since its vertices lie in the record itself.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/inserts_polylines.h"

#include <cmath>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/handle_lists.h"

namespace korvidan::object_reader {

namespace {

// Before R2004 this consumes no bits, so callers can use it for every format class without a check
// of their own.
int32_t read_owned_object_count(BitReader& data, DwgFormatClass format_class) {
  return format_class >= DwgFormatClass::R2004 ? data.read_bit_long() : 0;
}

Vector3 read_scale(BitReader& data, DwgFormatClass format_class) {
  if (format_class == DwgFormatClass::R13R14) return data.read_3bd_point();
  // The two-bit code says which factors are stored. Code 3 stores none, code 1 fixes x at 1.0 and
  // stores y and z against a default of 1.0, and code 2 stores one factor for all three axes.
  switch (data.read_bits(2)) {
    case 3:
      return {1.0, 1.0, 1.0};
    case 1: {
      const double y = data.read_bit_double_with_default(1.0);
      const double z = data.read_bit_double_with_default(1.0);
      return {1.0, y, z};
    }
    case 2: {
      const double x = data.read_raw_double();
      return {x, x, x};
    }
    // Only code 0 gets here, as two bits give 0 to 3. x is stored in full and serves as the
    // default for y and z: with x = 2.5 and both others coded as default, the scale is (2.5, 2.5,
    // 2.5).
    default: {
      const double x = data.read_raw_double();
      const double y = data.read_bit_double_with_default(x);
      const double z = data.read_bit_double_with_default(x);
      return {x, y, z};
    }
  }
}

}  // namespace

InsertData read_insert(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  InsertData out;
  out.insertion_point = data.read_3bd_point();
  out.scale = read_scale(data, format_class);
  out.rotation = data.read_bit_double();
  out.extrusion = data.read_3bd_point();  // three BD in every version
  out.has_attributes = data.read_bit();
  out.block_handle = read_handle_ref(record);
  return out;
}

MInsertData read_minsert(ObjectRecordReader& record, DwgFormatClass format_class) {
  MInsertData out;
  // Fills only the InsertData part of the result. The block handle comes from the handle stream,
  // so the data stream is left just after the has-attributes bit, where the array fields go on.
  static_cast<InsertData&>(out) = read_insert(record, format_class);
  BitReader& data = record.data;
  // Without attributes no count is stored, and reading one would take the bits of the column
  // count.
  if (out.has_attributes) out.owned_attribute_count = read_owned_object_count(data, format_class);
  // The short is read as signed and cast back, so a count of 40000, which arrives as -25536,
  // becomes 40000 again.
  out.column_count = static_cast<uint16_t>(data.read_bit_short());
  out.row_count = static_cast<uint16_t>(data.read_bit_short());
  out.column_spacing = data.read_bit_double();
  out.row_spacing = data.read_bit_double();
  return out;
}

Vertex2dData read_vertex_2d(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  Vertex2dData out;
  out.flags = data.read_raw_char();
  out.point = data.read_3bd_point();
  const double start_width = data.read_bit_double();
  // The sign acts as a marker, not as a width. A stored -0.5 gives 0.5 for both widths and the
  // next field is the bulge, while a stored 0.5 is followed by its own end width.
  if (start_width < 0.0) {
    // The compact form of equal widths: no end width is stored (-0.0 is not negative).
    out.start_width = std::fabs(start_width);
    out.end_width = out.start_width;
  } else {
    out.start_width = start_width;
    out.end_width = data.read_bit_double();
  }
  out.bulge = data.read_bit_double();
  // The id sits between the bulge and the tangent direction, so the version check also keeps the
  // tangent direction aligned in older records.
  if (format_class >= DwgFormatClass::R2010Plus) out.vertex_id = data.read_bit_long();
  out.tangent_direction = data.read_bit_double();
  return out;
}

Vertex3dData read_vertex_3d(ObjectRecordReader& record) {
  BitReader& data = record.data;
  Vertex3dData out;
  out.flags = data.read_raw_char();
  out.point = data.read_3bd_point();
  return out;
}

PfaceFaceData read_pface_face(ObjectRecordReader& record) {
  PfaceFaceData out;
  // Four shorts are always read, in stored order. Their signs are kept as they are, because the
  // sign carries the edge's visibility.
  for (int16_t& index : out.indices) index = record.data.read_bit_short();
  return out;
}

Polyline2dData read_polyline_2d(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  Polyline2dData out;
  out.flags = static_cast<uint16_t>(data.read_bit_short());
  out.curve_type = static_cast<uint16_t>(data.read_bit_short());
  out.start_width = data.read_bit_double();
  out.end_width = data.read_bit_double();
  // Thickness and extrusion go through their compact readers here, unlike the LWPOLYLINE thickness
  // and normal, which are plain doubles. The two forms take different numbers of bits and cannot
  // be swapped.
  out.thickness = read_thickness(record);
  out.elevation = data.read_bit_double();
  out.extrusion = data.read_bit_extrusion();
  out.owned_object_count = read_owned_object_count(data, format_class);
  return out;
}

Polyline3dData read_polyline_3d(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  Polyline3dData out;
  // Both flag fields are single raw bytes here, whereas the 2D polyline and the polygon mesh store
  // theirs as shorts.
  out.curve_type_flags = data.read_raw_char();
  out.closed_flags = data.read_raw_char();
  out.owned_object_count = read_owned_object_count(data, format_class);
  return out;
}

PolyfaceMeshData read_polyface_mesh(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  PolyfaceMeshData out;
  out.vertex_count = static_cast<uint16_t>(data.read_bit_short());
  out.face_count = static_cast<uint16_t>(data.read_bit_short());
  out.owned_object_count = read_owned_object_count(data, format_class);
  return out;
}

PolygonMeshData read_polygon_mesh(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  PolygonMeshData out;
  out.flags = static_cast<uint16_t>(data.read_bit_short());
  out.curve_type = static_cast<uint16_t>(data.read_bit_short());
  out.m_vertex_count = static_cast<uint16_t>(data.read_bit_short());
  out.n_vertex_count = static_cast<uint16_t>(data.read_bit_short());
  out.m_density = static_cast<uint16_t>(data.read_bit_short());
  out.n_density = static_cast<uint16_t>(data.read_bit_short());
  out.owned_object_count = read_owned_object_count(data, format_class);
  return out;
}

PolylineLinks read_polyline_links(ObjectRecordReader& record, DwgFormatClass format_class,
                                  int32_t owned_object_count) {
  PolylineLinks out;
  if (format_class >= DwgFormatClass::R2004) {
    // The count comes from the data stream and may be negative in a damaged record; clamp_count
    // turns that into an empty list. Before R2004 the argument is not used.
    out.owned = read_handle_list(record, clamp_count(owned_object_count), false);
  } else {
    out.first_vertex = read_handle_ref(record);
    out.last_vertex = read_handle_ref(record);
  }
  // Stored last in both layouts, so it can only be read once the vertex handles have been
  // consumed.
  out.seqend = read_handle_ref(record);
  return out;
}

LwPolylineData read_lwpolyline(ObjectRecordReader& record, DwgFormatClass format_class, bool all_raw) {
  BitReader& data = record.data;
  LwPolylineData out;
  out.flags = static_cast<uint16_t>(data.read_bit_short());
  const uint16_t flags = out.flags;
  // The optional fields are stored in this order, which is not the order of their flag bits. Flags
  // of 0x6 mean a constant width followed by a thickness; the elevation then stays 0.0 and the
  // normal (0, 0, 1).
  if ((flags & kLwPolylineHasConstantWidth) != 0) out.constant_width = data.read_bit_double();
  if ((flags & kLwPolylineHasElevation) != 0) out.elevation = data.read_bit_double();
  if ((flags & kLwPolylineHasThickness) != 0) out.thickness = data.read_bit_double();  // not BT
  if ((flags & kLwPolylineHasNormal) != 0) out.normal = data.read_3bd_point();
  // All counts come before all lists. With flags 0x30 the record holds the point, bulge and width
  // counts, then the points, the bulges and the widths. A count whose flag is clear is not stored
  // and is taken as 0.
  const uint32_t point_count = clamp_count(data.read_bit_long());
  const uint32_t bulge_count = (flags & kLwPolylineHasBulges) != 0 ? clamp_count(data.read_bit_long()) : 0;
  const uint32_t id_count = (flags & kLwPolylineHasVertexIds) != 0 ? clamp_count(data.read_bit_long()) : 0;
  const uint32_t width_count = (flags & kLwPolylineHasWidths) != 0 ? clamp_count(data.read_bit_long()) : 0;

  const bool packed = format_class != DwgFormatClass::R13R14 && !all_raw;
  // A raw point takes 128 bits; a DD pair as few as 4.
  bool first = true;
  LwPolylineVertex previous;
  // The lists after the points run over the points read (every one of which is kept: a point the
  // read's allowance cannot keep ends the record's read, and these lists with it).
  out.vertices = read_list<LwPolylineVertex>(record, point_count, packed ? 4 : 128, [&] {
    LwPolylineVertex v;
    if (packed && !first) {
      // The previous coordinate is a default, not a base to add to. After a point at (10, 5), a
      // pair coded as default for x and with a full 7 for y gives (10, 7).
      v.location.x = data.read_bit_double_with_default(previous.location.x);
      v.location.y = data.read_bit_double_with_default(previous.location.y);
    } else {
      v.location.x = data.read_raw_double();
      v.location.y = data.read_raw_double();
    }
    first = false;
    // Each point is the default for the next one, so the callback has to run in stored order and
    // must remember the raw first point too.
    previous = v;
    return v;
  });
  std::vector<LwPolylineVertex>& vertices = out.vertices;
  const std::size_t n = vertices.size();
  // The loop stops at the shorter of the two lists, and also where the data ends; vertices beyond
  // that keep their default bulge.
  for (uint32_t i = 0; i < bulge_count && i < n && data.bits_remaining() != 0; ++i) {
    vertices[i].bulge = data.read_bit_double();
  }
  // Every counted id is consumed; past the end of the data they would all be 0. A read that ends
  // past the end leaves the position no further on (a fetch there does not advance), so the loop
  // ends at the first id that does not move the stream, not after the count the file gives.
  for (uint32_t i = 0; i < id_count && data.bits_remaining() != 0; ++i) {
    const uint64_t before = data.bit_position();
    const int32_t id = data.read_bit_long();
    if (data.bit_position() <= before) break;
    // Surplus ids are read but not stored, because the widths start only after the last id. With 3
    // points and 5 ids, the last two are dropped and the stream then stands at the first width.
    if (i < n) vertices[i].id = id;
  }
  // Widths come as start and end pairs, and the count is one of pairs, not of single values.
  for (uint32_t i = 0; i < width_count && i < n && data.bits_remaining() != 0; ++i) {
    vertices[i].start_width = data.read_bit_double();
    vertices[i].end_width = data.read_bit_double();
  }
  return out;
}

}  // namespace korvidan::object_reader
