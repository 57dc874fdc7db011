/*
 * Decodes multiline and mesh records into plain data. A multiline is a list of vertices, each with
 * two parameter lists per line of its style; a mesh is a vertex list, a flat run of face integers,
 * edge pairs and creases. Counts are treated differently: a multiline count with its top bit set
 * throws, while mesh counts go through clamp_count and the lists end with the data.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mlines_meshes.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/support/internal_failure.h"

namespace korvidan::object_reader {

namespace {

// An MLINE count: 16 bits, of which the top one makes a count that cannot size a list.
uint16_t read_mline_count(BitReader& data) {
  // The bit short is signed, so a stored 32768 arrives as -32768 and is refused; 32767 is the
  // largest count accepted.
  const int16_t raw = data.read_bit_short();
  if (raw < 0) throw InternalFailure("MLINE count of 32768 or more");
  return static_cast<uint16_t>(raw);
}

std::vector<double> read_parameters(ObjectRecordReader& record) {
  BitReader& data = record.data;
  const uint16_t count = read_mline_count(data);
  return read_list<double>(record, count, 2, [&] { return data.read_bit_double(); });
}

}  // namespace

MLineData read_mline(ObjectRecordReader& record) {
  BitReader& data = record.data;
  MLineData out;
  out.scale = data.read_bit_double();
  out.justification = data.read_raw_char();
  out.base_point = data.read_3bd_point();
  out.extrusion = data.read_3bd_point();  // three BD, not BE
  out.flags = static_cast<uint16_t>(data.read_bit_short());
  out.lines_in_style = data.read_raw_char();
  out.vertex_count = read_mline_count(data);
  // The minimum of 18 bits is the three points alone, at 6 bits each.
  out.vertices = read_list<MLineVertex>(record, out.vertex_count, 18, [&] {
    MLineVertex vertex;
    vertex.point = data.read_3bd_point();
    vertex.vertex_direction = data.read_3bd_point();
    vertex.miter_direction = data.read_3bd_point();
    // The number of entries comes from the single byte read before the vertices, not from the
    // vertex. Each entry needs at least 4 bits, for its two counts.
    vertex.line_parameters = read_list<MLineSegmentParams>(record, out.lines_in_style, 4, [&] {
      MLineSegmentParams params;
      params.segment_parameters = read_parameters(record);
      params.area_fill_parameters = read_parameters(record);
      return params;
    });
    return vertex;
  });
  out.style_handle = read_handle_ref(record);
  return out;
}

MeshData read_mesh(ObjectRecordReader& record) {
  BitReader& data = record.data;
  MeshData out;
  out.version = data.read_bit_short();
  out.blend_crease = data.read_bit();
  out.subdivision_level = data.read_bit_long();
  const uint32_t vertex_count = clamp_count(data.read_bit_long());
  out.vertices = read_list<Vector3>(record, vertex_count, 6, [&] { return data.read_3bd_point(); });
  // This counts integers, not faces: each face is stored as its size followed by that many vertex
  // indexes.
  const uint32_t face_list_size = clamp_count(data.read_bit_long());
  uint64_t used = 0;
  int32_t edge_count_raw = 0;
  for (;;) {
    const uint64_t before = data.bit_position();
    const bool at_end = data.bits_remaining() == 0;
    const int32_t value = data.read_bit_long();
    // The value just read is the next face's size while the list lasts, and the edge count once it
    // is used up. With a size of 8 and the values 3, 0, 1, 2, 3, 0, 2, 3, two triangles bring used
    // to 4 and then 8, and the ninth value is the edge count.
    if (used >= face_list_size) {
      edge_count_raw = value;
      break;
    }
    // Past the end every face would be empty and the edge count 0.
    if (at_end || data.bit_position() <= before) break;
    const uint32_t size = clamp_count(value);
    // A face the read's allowance cannot keep ends the record's read there; its values are paid
    // for as they are read.
    if (!record.keep_list_element(sizeof(std::vector<int32_t>))) break;
    out.faces.push_back(read_list<int32_t>(record, size, 2, [&] { return data.read_bit_long(); }));
    // The 1 is the size value itself, so even an empty face makes progress. The 64-bit sum keeps a
    // large claimed size from wrapping.
    used += static_cast<uint64_t>(size) + 1;
  }
  // If the loop stopped before the face list was used up, the raw count is still 0 and no edges
  // are read.
  const uint32_t edge_count = clamp_count(edge_count_raw);
  out.edges = read_list<std::pair<int32_t, int32_t>>(record, edge_count, 4, [&] {
    const int32_t a = data.read_bit_long();
    return std::pair{a, data.read_bit_long()};
  });
  const uint32_t crease_count = clamp_count(data.read_bit_long());
  out.creases = read_list<double>(record, crease_count, 2, [&] { return data.read_bit_double(); });
  out.trailing_value = data.read_bit_long();
  return out;
}

}  // namespace korvidan::object_reader
