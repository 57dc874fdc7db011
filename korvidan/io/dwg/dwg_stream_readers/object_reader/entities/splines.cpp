/*
 * Decodes a spline from the record's data stream in strict field order: a shared head selects one
 * of two forms, and only that form's fields are read, so members belonging to the other keep their
 * defaults.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/splines.h"

#include <utility>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"

namespace korvidan::object_reader {

SplineData read_spline(ObjectRecordReader& record, DwgVersion version) {
  BitReader& data = record.data;
  SplineData out;
  // Read even when the flags replace it below, since skipping it would shift every later field.
  out.scenario = data.read_bit_long();
  if (version >= DwgVersion::AC1027) {
    out.spline_flags = static_cast<uint32_t>(data.read_bit_long());
    out.knot_parameter = static_cast<uint32_t>(data.read_bit_long());
  }
  out.degree = data.read_bit_long();
  if (version >= DwgVersion::AC1027) {
    // Flags 0x8 with knot parameter 0 give 2; 0x8 with 15 gives 1.
    out.scenario = (out.spline_flags & 0x8) != 0 && out.knot_parameter != 15 ? 2 : 1;
  }
  if (out.scenario == 1) {
    out.rational = data.read_bit();
    out.closed = data.read_bit();
    out.periodic = data.read_bit();
    out.knot_tolerance = data.read_bit_double();
    out.control_tolerance = data.read_bit_double();
    const uint32_t knot_count = clamp_count(data.read_bit_long());
    const uint32_t control_count = clamp_count(data.read_bit_long());
    const bool weighted = data.read_bit();
    out.knots = read_list<double>(record, knot_count, 2, [&] { return data.read_bit_double(); });
    // An element's fewest bits, at two per double: three coordinates make 6, and a weight makes 8.
    auto points = read_list<std::pair<Vector3, double>>(record, control_count, weighted ? 8 : 6, [&] {
      const Vector3 p = data.read_3bd_point();
      return std::pair{p, weighted ? data.read_bit_double() : 0.0};
    });
    out.control_points.reserve(points.size());
    if (weighted) out.weights.reserve(points.size());
    // Splitting the pairs actually read keeps weights parallel to points even when the list
    // stopped short of control_count.
    for (const auto& [point, weight] : points) {
      out.control_points.push_back(point);
      if (weighted) out.weights.push_back(weight);
    }
    return out;
  }
  out.fit_tolerance = data.read_bit_double();
  out.begin_tangent = data.read_3bd_point();
  out.end_tangent = data.read_3bd_point();
  const uint32_t fit_count = clamp_count(data.read_bit_long());
  out.fit_points = read_list<Vector3>(record, fit_count, 6, [&] { return data.read_3bd_point(); });
  out.closed = (out.spline_flags & 0x4) != 0;
  return out;
}

}  // namespace korvidan::object_reader
