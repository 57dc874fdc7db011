/*
 * Decodes an entity stored inside another record, given its type code and raw bits. The two read
 * functions copy the bits out of the carrying record and advance it; the third entry point takes
 * bytes already at hand. All three meet in one routine that rejects empty input, trims the bytes,
 * keeps unsupported types raw, and otherwise runs the ordinary entity readers over a separate
 * reader. That reader has its own position, so decoding never moves the carrying record, which
 * shares only its ledger.
 */
#include "korvidan/io/dwg/embedded_entity.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/curves.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/inserts_polylines.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/splines.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"

namespace korvidan {

namespace {

// Builds the alternative by index, not by type, because Ray and XLine are both made from a Ray and
// the type alone could not tell them apart. The enumerator values must therefore match the order
// of the variant's alternatives.
template <EmbeddedEntityKind K, class R>
EmbeddedEntity make(R&& record) {
  return EmbeddedEntity(std::in_place_index<static_cast<std::size_t>(K)>, std::forward<R>(record));
}

// A record reader over the bytes alone: windows-1252 texts, no text or handle stream, own handle 0.
ObjectRecordReader bare_reader(std::vector<uint8_t> bytes, DwgVersion version) {
  ObjectRecordReader record;
  const TextEncoding encoding(EncodingKind::Windows1252);
  record.data = BitReader(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), version, encoding);
  record.fallback_encoding = encoding;
  record.version = version;
  return record;
}

}  // namespace

// Takes the record by value so that a caller can move it in and the four lists change hands
// without a copy. The frame flag has no field in the record; it is bit 0x2 of the spline flags.
Spline spline_from_record(object_reader::SplineData data) {
  Spline out;
  out.knots = std::move(data.knots);
  out.control_points = std::move(data.control_points);
  out.weights = std::move(data.weights);
  out.fit_points = std::move(data.fit_points);
  out.knot_tolerance = data.knot_tolerance;
  out.control_point_tolerance = data.control_tolerance;
  out.fit_tolerance = data.fit_tolerance;
  out.start_tangent = data.begin_tangent;
  out.end_tangent = data.end_tangent;
  out.degree = data.degree;
  out.knot_parameter = data.knot_parameter;
  out.spline_flags = data.spline_flags;
  out.closed = data.closed;
  out.periodic = data.periodic;
  out.rational = data.rational;
  out.frame_flag = (data.spline_flags & 0x2) != 0;
  return out;
}

namespace {

// Closed and plinegen come from single bits of the flags word: 0x200 gives closed, 0x100 plinegen,
// and 0x300 both. No other bit is carried over.
LwPolyline lwpolyline_of(object_reader::LwPolylineData data) {
  LwPolyline out;
  out.vertices = std::move(data.vertices);
  out.constant_width = data.constant_width;
  out.elevation = data.elevation;
  out.thickness = data.thickness;
  out.normal = data.normal;
  out.closed = (data.flags & 0x200) != 0;
  out.plinegen = (data.flags & 0x100) != 0;
  return out;
}

// Expects a code that is_decoded_type accepts, since the default branch reads whatever is left as
// an LWPOLYLINE. A new type needs a case here as well as there; added only there, it would be
// parsed as a polyline.
EmbeddedEntity decode(uint16_t code, ObjectRecordReader& record, DwgFormatClass format_class,
                      DwgVersion version) {
  switch (code) {
    case type_code::kArc: {
      const object_reader::ArcData a = object_reader::read_arc(record);
      Arc arc;
      arc.center = a.center;
      arc.radius = a.radius;
      arc.thickness = a.thickness;
      arc.normal = a.extrusion;
      arc.start_angle = a.start_angle;
      arc.end_angle = a.end_angle;
      return make<EmbeddedEntityKind::Arc>(std::move(arc));
    }
    case type_code::kCircle: {
      const object_reader::CircleData c = object_reader::read_circle(record);
      Circle circle;
      circle.center = c.center;
      circle.radius = c.radius;
      circle.thickness = c.thickness;
      circle.normal = c.extrusion;
      return make<EmbeddedEntityKind::Circle>(std::move(circle));
    }
    case type_code::kLine: {
      // Embedded lines keep the R13 layout whatever the file's format class.
      const object_reader::LineData l = object_reader::read_line(record, DwgFormatClass::R13R14);
      Line line;
      line.start = l.start;
      line.end = l.end;
      line.thickness = l.thickness;
      line.normal = l.extrusion;
      return make<EmbeddedEntityKind::Line>(std::move(line));
    }
    case type_code::kPoint: {
      const object_reader::PointData p = object_reader::read_point(record);
      Point point;
      point.location = p.position;
      point.thickness = p.thickness;
      point.normal = p.extrusion;
      point.x_axis_angle = p.x_axis_angle;
      return make<EmbeddedEntityKind::Point>(std::move(point));
    }
    case type_code::kEllipse: {
      const object_reader::EllipseData e = object_reader::read_ellipse(record);
      Ellipse ellipse;
      ellipse.center = e.center;
      ellipse.major_axis = e.major_axis;
      ellipse.normal = e.extrusion;
      ellipse.ratio = e.axis_ratio;
      ellipse.start_parameter = e.start_parameter;
      ellipse.end_parameter = e.end_parameter;
      return make<EmbeddedEntityKind::Ellipse>(std::move(ellipse));
    }
    case type_code::kSpline:
      return make<EmbeddedEntityKind::Spline>(spline_from_record(object_reader::read_spline(record, version)));
    case type_code::kRay:
    case type_code::kXLine: {
      const object_reader::RayData r = object_reader::read_ray(record);
      Ray ray(r.base_point, r.direction);  // the direction divided by its length, when it has one
      // Both kinds share one record layout, so only the code decides which alternative holds the
      // result.
      return code == type_code::kRay ? make<EmbeddedEntityKind::Ray>(std::move(ray))
                                     : make<EmbeddedEntityKind::XLine>(std::move(ray));
    }
    default:  // LWPOLYLINE
      return make<EmbeddedEntityKind::LwPolyline>(
          lwpolyline_of(object_reader::read_lwpolyline(record, format_class, true)));
  }
}

// Gate for decode: a code refused here is kept as raw bytes and never reaches a reader.
bool is_decoded_type(uint16_t code) {
  switch (code) {
    case type_code::kArc:
    case type_code::kCircle:
    case type_code::kLine:
    case type_code::kPoint:
    case type_code::kEllipse:
    case type_code::kSpline:
    case type_code::kRay:
    case type_code::kXLine:
    case type_code::kLwPolyline:
      return true;
    default:
      return false;
  }
}

// As decode_embedded_entity; the lists of an entity that a record carries take their elements from
// the read's allowance through that record's ledger, as the record's own lists do.
std::optional<EmbeddedEntity> decode_carried(uint16_t type_code, uint64_t bit_count,
                                             std::vector<uint8_t> bytes, DwgFormatClass format_class,
                                             DwgVersion version, ObjectRecordReader* carrier) {
  // No entity at all gives an empty result, which callers can tell apart from an entity of an
  // unsupported type, returned as Undecoded.
  if (type_code == 0 || bit_count == 0) return std::nullopt;
  // Rounds up to whole bytes: 13 bits need 2. Adding the remainder separately avoids the wrap that
  // adding 7 first could cause near the top of the range.
  const uint64_t needed = bit_count / 8 + (bit_count % 8 != 0 ? 1 : 0);
  // Only surplus bytes are cut; a short buffer stays short and is not padded.
  if (bytes.size() > needed) bytes.resize(static_cast<std::size_t>(needed));
  if (!is_decoded_type(type_code)) {
    return make<EmbeddedEntityKind::Undecoded>(UndecodedEntity{type_code, bit_count, std::move(bytes)});
  }
  ObjectRecordReader record = bare_reader(std::move(bytes), version);
  // Must come before decode, which is where the lists are read. Bytes decoded on their own have no
  // carrier to charge.
  if (carrier != nullptr) record.use_ledger(carrier->ledger);
  return decode(type_code, record, format_class, version);
}

}  // namespace

std::optional<EmbeddedEntity> decode_embedded_entity(uint16_t type_code, uint64_t bit_count,
                                                     std::vector<uint8_t> bytes, DwgFormatClass format_class,
                                                     DwgVersion version) {
  return decode_carried(type_code, bit_count, std::move(bytes), format_class, version, nullptr);
}

std::optional<EmbeddedEntity> read_embedded_entity(ObjectRecordReader& record, uint16_t type_code,
                                                   uint64_t byte_count, DwgFormatClass format_class,
                                                   DwgVersion version) {
  BitReader& data = record.data;
  // Limits the copy to the whole bytes the record still has, so a damaged count cannot size the
  // buffer.
  const uint64_t held = std::min(byte_count, data.bits_remaining() / 8);
  std::vector<uint8_t> bytes = data.read_byte_run(static_cast<std::size_t>(held));
  // A count beyond the record uses it up, including a last partial byte. With 20 bits left and a
  // count of 5, two bytes are copied and the remaining 4 bits are skipped.
  if (byte_count > held) data.seek_bit(data.size_in_bits());
  // Passes the declared length, not the copied one, so an undecoded entity keeps the count its
  // record gave.
  return decode_carried(type_code, 8 * byte_count, std::move(bytes), format_class, version, &record);
}

// Unlike the byte-counted form, keeps a trailing partial byte. The bits are taken from the record
// before the type is looked at, so it advances even when no entity results.
std::optional<EmbeddedEntity> read_embedded_entity_bits(ObjectRecordReader& record, uint16_t type_code,
                                                        uint64_t bit_count, DwgFormatClass format_class,
                                                        DwgVersion version) {
  BitReader& data = record.data;
  const uint64_t held = std::min(bit_count, data.bits_remaining());
  std::vector<uint8_t> bytes(static_cast<std::size_t>(held / 8 + (held % 8 != 0 ? 1 : 0)));
  for (uint64_t i = 0; i < held / 8; ++i) bytes[static_cast<std::size_t>(i)] = data.read_raw_char();
  if (const auto rest = static_cast<unsigned>(held % 8); rest != 0) {
    // Moves the last bits to the top of their byte, where a reader starting at the high bit finds
    // them. For 13 bits, one full byte is followed by 5 bits shifted left by 3.
    bytes.back() = static_cast<uint8_t>(data.read_bits(rest) << (8 - rest));
  }
  if (bit_count > held) data.seek_bit(data.size_in_bits());
  return decode_carried(type_code, bit_count, std::move(bytes), format_class, version, &record);
}

}  // namespace korvidan
