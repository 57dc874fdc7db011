/*
 * Decodes one hatch record from a bit stream whose fields carry no tags, so every read has to
 * happen in stored order and every optional field has to be skipped exactly when the record lacks
 * it. read_hatch drives the work: it takes the gradient block, the common fields, the boundary
 * paths, the pattern lines and then the tail, which differs between the two entity kinds. Each
 * boundary path goes through read_hatch_boundary_paths, which reads either edges, one read_edge
 * call at a time, or polyline vertices. The helpers share the position of record.data, so each one
 * starts where the previous one stopped.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/hatches.h"

#include <optional>
#include <utility>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"

namespace korvidan::object_reader {

namespace {

constexpr uint32_t kPolylinePath = 0x2;
// A single path with this bit is enough for a HATCH to store one pixel size after its pattern
// data.
constexpr uint32_t kPathNeedsPixelSize = 0x4;

// A BS count taken as a signed 16-bit number: 32768 and more (negative) count as none.
uint32_t signed_short_count(BitReader& data) {
  const int16_t raw = data.read_bit_short();
  return raw < 0 ? 0u : static_cast<uint32_t>(raw);
}

korvidan::HatchSplineEdge read_spline_edge(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  korvidan::HatchSplineEdge edge;
  edge.degree = static_cast<uint32_t>(data.read_bit_long());
  edge.rational = data.read_bit();
  edge.periodic = data.read_bit();
  // Both counts are stored ahead of both lists, so the control point count has to be taken before
  // the first knot is read.
  const uint32_t knot_count = clamp_count(data.read_bit_long());
  const uint32_t control_count = clamp_count(data.read_bit_long());
  // The 2 is the fewest bits one knot can take, since a BD may be nothing but its two-bit code.
  // With 100 bits left, no more than 50 knots can follow, whatever the count says.
  edge.knots = read_list<double>(record, knot_count, 2, [&] { return data.read_bit_double(); });
  edge.control_points = read_list<korvidan::HatchControlPoint>(record, control_count, 128, [&] {
    korvidan::HatchControlPoint p;
    p.x = data.read_raw_double();
    p.y = data.read_raw_double();
    // A weight takes bits only in a rational spline. Reading one for any other spline would shift
    // every later control point. The 128 bits given above cover x and y alone and so remain a
    // lower bound in both cases.
    if (edge.rational) p.weight = data.read_bit_double();
    return p;
  });
  if (format_class >= DwgFormatClass::R2010Plus) {
    const int32_t raw_fit_count = data.read_bit_long();
    // The two tangents belong to the fit data: with a count of 0 or less neither is stored, and
    // the spline ends right after the count.
    if (raw_fit_count >= 1) {
      edge.fit_points =
          read_list<Vector2>(record, clamp_count(raw_fit_count), 128, [&] { return data.read_2rd(); });
      edge.start_tangent = data.read_2rd();
      edge.end_tangent = data.read_2rd();
    }
  }
  return edge;
}

// One edge of an edge path; none for a type byte outside 1..4, which consumes only itself.
std::optional<HatchEdge> read_edge(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  // The type byte is consumed here, before a case is chosen, so the cases read only the edge's own
  // fields.
  switch (data.read_raw_char()) {
    case 1: {
      korvidan::HatchLineEdge line;
      line.start = data.read_2rd();
      line.end = data.read_2rd();
      return line;
    }
    case 2: {
      korvidan::HatchCircularArcEdge arc;
      arc.center = data.read_2rd();
      arc.radius = data.read_bit_double();
      arc.start_angle = data.read_bit_double();
      arc.end_angle = data.read_bit_double();
      arc.counterclockwise = data.read_bit();
      return arc;
    }
    case 3: {
      korvidan::HatchEllipticArcEdge arc;
      arc.center = data.read_2rd();
      arc.major_axis = data.read_2rd();
      arc.minor_ratio = data.read_bit_double();
      arc.start_angle = data.read_bit_double();
      arc.end_angle = data.read_bit_double();
      arc.counterclockwise = data.read_bit();
      return arc;
    }
    case 4:
      return read_spline_edge(record, format_class);
    default:
      return std::nullopt;
  }
}

HatchPatternLine read_pattern_line(ObjectRecordReader& record) {
  BitReader& data = record.data;
  HatchPatternLine line;
  line.angle = data.read_bit_double();
  line.base_point = data.read_2bd();
  line.offset = data.read_2bd();
  // The dash count is a 16-bit BS, unlike the 32-bit BL counts of the paths and edges, so it does
  // not go through clamp_count.
  const uint32_t dash_count = signed_short_count(data);
  line.dash_lengths = read_list<double>(record, dash_count, 2, [&] { return data.read_bit_double(); });
  return line;
}

}  // namespace

HatchBoundaryPath read_hatch_boundary_paths(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  HatchBoundaryPath path;
  path.path_flags = static_cast<uint32_t>(data.read_bit_long());
  if ((path.path_flags & kPolylinePath) == 0) {
    const uint32_t edge_count = clamp_count(data.read_bit_long());
    // Every edge takes at least its type byte; an unknown type takes nothing else and adds none.
    reserve_claimed(path.edges, reserve_bound(edge_count, record, 8));
    // The count covers stored edges, not kept ones. With a count of 3 and a second type byte of 9,
    // that byte alone is skipped, the next byte is taken as the third edge's type, and two edges
    // are kept.
    for (uint32_t i = 0; i < edge_count; ++i) {
      const uint64_t before = data.bit_position();
      if (data.bits_remaining() == 0) break;
      std::optional<HatchEdge> edge = read_edge(record, format_class);
      // A read that did not move the stream found no data, so its edge is dropped. Without this
      // check a damaged count could keep the loop spinning at the end of the record.
      if (data.bit_position() <= before) break;
      // The edges kept are held to the read's allowance: one it cannot keep ends the record's read
      // there, and with it this loop.
      if (edge) record.keep_in(path.edges, std::move(*edge));
    }
  } else {
    // This bit holds for the whole path: either every vertex is followed by a bulge or none is. It
    // comes before the closed bit and the vertex count.
    const bool has_bulges = data.read_bit();
    path.closed = data.read_bit();
    const uint32_t vertex_count = clamp_count(data.read_bit_long());
    path.polyline_vertices = read_list<korvidan::HatchPolylineVertex>(record, vertex_count, 128, [&] {
      korvidan::HatchPolylineVertex v;
      v.x = data.read_raw_double();
      v.y = data.read_raw_double();
      if (has_bulges) v.bulge = data.read_bit_double();
      return v;
    });
  }
  // Stored after both kinds of path. It has to be consumed here even if nobody uses it, because
  // the next path's flags follow directly.
  path.boundary_object_count = clamp_count(data.read_bit_long());
  return path;
}

HatchData read_hatch(ObjectRecordReader& record, DwgFormatClass format_class, bool is_mpolygon) {
  BitReader& data = record.data;
  HatchData out;
  out.is_mpolygon = is_mpolygon;
  if (is_mpolygon) out.mpolygon_leading_value = data.read_bit_short();
  // Older records have no gradient block at all, so the gradient fields keep their defaults and
  // the elevation comes next.
  if (format_class >= DwgFormatClass::R2004) {
    out.is_gradient = data.read_bit_long() != 0;
    out.gradient_reserved = data.read_bit_long();
    out.gradient_angle = data.read_bit_double();
    out.gradient_shift = data.read_bit_double();
    out.single_color_gradient = data.read_bit_long() != 0;
    out.gradient_tint = data.read_bit_double();
    const uint32_t color_count = clamp_count(data.read_bit_long());
    // A colour takes at least 4 bits: two for the shortest BD and two for the shortest colour
    // field.
    out.gradient_colors = read_list<HatchGradientColor>(record, color_count, 4, [&] {
      HatchGradientColor color;
      color.value = data.read_bit_double();
      color.color = read_cmc(record);
      return color;
    });
    out.gradient_name = record.read_text();
  }
  out.elevation = data.read_bit_double();
  out.extrusion = data.read_3bd_point();  // three BD, not BE
  out.pattern_name = record.read_text();
  out.solid_fill = data.read_bit();
  out.associative = data.read_bit();
  const uint32_t path_count = clamp_count(data.read_bit_long());
  // A path takes at least its flags, a count and its boundary-object count. Whether the pixel size
  // is stored is decided by every path read, also those the read's allowance does not keep.
  bool pixel_size_stored = false;
  out.boundary_paths = read_list<HatchBoundaryPath>(record, path_count, 6, [&] {
    HatchBoundaryPath path = read_hatch_boundary_paths(record, format_class);
    // The flag is set inside the reader callback, not by scanning out.boundary_paths afterwards,
    // because that list may lack paths that were read but not kept.
    if ((path.path_flags & kPathNeedsPixelSize) != 0) pixel_size_stored = true;
    return path;
  });
  out.style = data.read_bit_short();
  out.pattern_type = data.read_bit_short();
  // A solid fill stores none of these fields, so the scale stays 1.0 and the line list stays
  // empty.
  if (!out.solid_fill) {
    out.pattern_angle = data.read_bit_double();
    out.pattern_scale = data.read_bit_double();
    out.double_pattern = data.read_bit();
    const uint32_t line_count = signed_short_count(data);
    // The 12 bits are the smallest pattern line: five BD (angle, base point, offset) and the BS
    // dash count, at two bits each.
    out.pattern_lines =
        read_list<HatchPatternLine>(record, line_count, 12, [&] { return read_pattern_line(record); });
  }
  // An MPOLYGON ends with these three fields. It returns before the pixel size and the seed
  // points, even if a path has set pixel_size_stored.
  if (is_mpolygon) {
    out.mpolygon_fill_color = read_cmc(record);
    out.mpolygon_x_direction = data.read_2rd();
    out.mpolygon_trailing_count = data.read_bit_long();
    return out;
  }
  // When no path asked for it, the seed count is stored at this position, so an unconditional read
  // would take the count's bits as a double.
  if (pixel_size_stored) out.pixel_size = data.read_bit_double();
  const uint32_t seed_count = clamp_count(data.read_bit_long());
  out.seed_points = read_list<Vector2>(record, seed_count, 128, [&] { return data.read_2rd(); });
  return out;
}

}  // namespace korvidan::object_reader
