/*
 * Turns lists of decoded records or value texts into the document's own element types, one list
 * per call. The functions are free of shared state and can be called in any order. Number texts
 * pass through private parsers that judge the whole text before a value is accepted, so a number
 * followed by other characters is never read in part. The record conversions copy plain fields and
 * move nested lists out of their by-value arguments, so a caller that still needs its list must
 * pass a copy.
 */
#include "korvidan/document/conversions.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

// Plain range check, independent of the locale and defined for negative char values, which
// std::isdigit is not.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `text` is folded, so `lower_word` must already be lower case; an upper-case letter in it
// would never match.
bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != lower_word[i]) return false;
  }
  return true;
}

// The shape of a decimal number: digits with an optional point (at least one digit in all), then an
// optional exponent with at least one digit. `magnitude_exponent` receives a rough decimal exponent
// of the value (position of the first significant digit plus the written exponent), which decides
// between infinity and zero when the value lies outside the range of a double.
bool is_decimal_number(std::string_view s, long long& magnitude_exponent) {
  std::size_t i = 0;
  long long integer_digits = 0;  // significant digits before the point
  long long leading_fraction_zeros = 0;
  bool any_digit = false;
  bool significant = false;
  while (i < s.size() && is_digit(s[i])) {
    any_digit = true;
    // Leading zeros are not counted: "007" has one integer digit and "0.002" has none but two
    // leading fraction zeros, giving magnitudes 1 and -2.
    if (s[i] != '0') significant = true;
    if (significant) ++integer_digits;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) {
      any_digit = true;
      if (!significant && s[i] == '0') ++leading_fraction_zeros;
      if (s[i] != '0') significant = true;
      ++i;
    }
  }
  if (!any_digit) return false;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Rejects "1e" and "1e+"; an exponent such as "1ex" is caught by the final check that the
    // whole text was consumed.
    if (i == s.size()) return false;
    while (i < s.size() && is_digit(s[i])) {
      // Further digits are consumed but no longer added once the exponent reaches 10^9, so it
      // stays below 10^10 and cannot overflow however long the text is.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  if (i != s.size()) return false;
  magnitude_exponent = exponent + (integer_digits > 0 ? integer_digits : -leading_fraction_zeros);
  return true;
}

// The sign is taken off first because std::from_chars does not accept a leading "+", and it is put
// back at the end, so "-0" yields negative zero. A second sign, as in "+-5", fails the shape
// check.
std::optional<double> parse_double(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return negative ? -kInfinity : kInfinity;
  }
  if (equals_ignoring_case(body, "nan")) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return negative ? -nan : nan;
  }
  long long magnitude_exponent = 0;
  // The shape is checked before conversion because std::from_chars would stop at the first
  // unsuitable character and also takes forms such as "nan(...)".
  if (!is_decimal_number(body, magnitude_exponent)) return std::nullopt;
  double value = 0.0;
  const std::from_chars_result r = std::from_chars(body.data(), body.data() + body.size(), value);
  // std::from_chars reports overflow and underflow with the same code and leaves `value`
  // untouched, so the rough exponent decides: "1e400" has 401 and becomes infinity, "1e-400" has
  // -399 and becomes zero.
  if (r.ec == std::errc::result_out_of_range) {
    value = magnitude_exponent > 0 ? kInfinity : 0.0;
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

uint64_t parse_count(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  uint64_t value = 0;
  for (const char c : text) {
    if (!is_digit(c)) return 0;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With value
    // 1844674407370955161, digit 5 passes and gives 2^64 - 1, while digit 6 lowers the limit by
    // one and returns 0.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

// Skipped texts leave no gap, so positions may shift: "1", "x", "2" gives two values, 1 and 2.
std::vector<double> parse_doubles(std::vector<std::string> texts) {
  std::vector<double> values;
  values.reserve(texts.size());
  for (const std::string& text : texts) {
    if (const std::optional<double> value = parse_double(text)) values.push_back(*value);
  }
  return values;
}

// An unusable text still takes its place as 0, so results stay aligned with the input: "8", "x",
// "9" gives 8, 0, 9.
std::vector<uint64_t> parse_integers(std::vector<std::string> texts) {
  std::vector<uint64_t> values;
  values.reserve(texts.size());
  for (const std::string& text : texts) values.push_back(parse_count(text));
  return values;
}

std::vector<Handle> parse_group_values(std::vector<std::string> texts) {
  std::vector<Handle> handles;
  handles.reserve(texts.size());
  for (const std::string& text : texts) handles.push_back(parse_handle_hex(text));
  return handles;
}

std::vector<MeshFace> widen_face_indices(std::vector<std::vector<int32_t>> faces) {
  std::vector<MeshFace> result;
  result.reserve(faces.size());
  for (const std::vector<int32_t>& face : faces) {
    MeshFace& widened = result.emplace_back();
    widened.reserve(face.size());
    // Sign extension first, then the two's-complement reading: -1 becomes 2^64 - 1.
    for (const int32_t index : face) widened.push_back(static_cast<uint64_t>(static_cast<int64_t>(index)));
  }
  return result;
}

std::vector<MLineVertex> convert_mline_vertices(std::vector<decoded_elements::MLineVertex> vertices) {
  std::vector<MLineVertex> result;
  result.reserve(vertices.size());
  for (decoded_elements::MLineVertex& decoded : vertices) {
    MLineVertex& vertex = result.emplace_back();
    vertex.position = decoded.point;
    vertex.direction = decoded.vertex_direction;
    vertex.miter = decoded.miter_direction;
    vertex.element_params.reserve(decoded.line_params.size());
    // Elements keep their order within the vertex, and both parameter lists are moved, leaving the
    // decoded ones unspecified.
    for (decoded_elements::MLineSegmentParams& params : decoded.line_params) {
      vertex.element_params.push_back(
          MLineElementParams{std::move(params.segment_params), std::move(params.area_fill_params)});
    }
  }
  return result;
}

std::vector<LwPolylineVertex> convert_lwpolyline_vertices(
    std::vector<decoded_elements::LwPolylineVertex> vertices) {
  std::vector<LwPolylineVertex> result;
  result.reserve(vertices.size());
  for (const decoded_elements::LwPolylineVertex& decoded : vertices) {
    LwPolylineVertex vertex;
    vertex.location = Vector2{decoded.x, decoded.y};
    vertex.bulge = decoded.bulge;
    vertex.start_width = decoded.start_width;
    vertex.end_width = decoded.end_width;
    vertex.id = decoded.vertex_id;
    result.push_back(vertex);
  }
  return result;
}

std::vector<HatchBoundaryPath> convert_hatch_boundaries(
    std::vector<decoded_elements::HatchBoundaryPath> paths) {
  constexpr uint32_t kPolylinePathFlag = 2;
  std::vector<HatchBoundaryPath> result;
  result.reserve(paths.size());
  for (decoded_elements::HatchBoundaryPath& decoded : paths) {
    HatchBoundaryPath& path = result.emplace_back();
    path.flags = decoded.flags;
    path.edges.reserve(decoded.edges.size() + (decoded.polyline_vertices.empty() ? 0 : 1));
    // Must run before the loop over the other edges, so that the polyline comes first. Two decoded
    // edges plus polyline vertices give three edges, and flags 1 become 3. Without vertices, the
    // decoded closed flag is not carried over.
    if (!decoded.polyline_vertices.empty()) {
      path.edges.emplace_back(HatchPolylineEdge{std::move(decoded.polyline_vertices), decoded.closed});
      path.flags |= kPolylinePathFlag;
    }
    for (decoded_elements::HatchEdge& edge : decoded.edges) {
      // The generic lambda moves whichever edge type the variant holds into the path's own edge
      // list, keeping the order.
      std::visit([&path](auto& e) { path.edges.emplace_back(std::move(e)); }, edge);
    }
  }
  return result;
}

std::vector<HatchPatternLine> convert_hatch_pattern_lines(
    std::vector<decoded_elements::HatchPatternLine> lines) {
  std::vector<HatchPatternLine> result;
  result.reserve(lines.size());
  for (decoded_elements::HatchPatternLine& decoded : lines) {
    HatchPatternLine& line = result.emplace_back();
    line.dash_lengths = std::move(decoded.dash_lengths);
    line.angle = decoded.angle;
    line.base_point = Vector2{decoded.base_x, decoded.base_y};
    line.offset = Vector2{decoded.offset_x, decoded.offset_y};
  }
  return result;
}

std::vector<GeoMeshPointPair> collect_pairs(std::vector<GeoMeshPointPair> pairs) {
  // Returning a by-value parameter moves it, so the pairs are not copied here.
  return pairs;
}

}  // namespace korvidan
