#include "korvidan/io/dxf/reader/section_reader/mtext.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/geometry/transform_rules.h"
#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader/common_data.h"
#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {
namespace {

// A decimal integer written as text (binary files write 63 and 421 as numbers too, which the code
// reader keeps as their decimal text), white space trimmed, within the range of T.
template <class T>
std::optional<T> trimmed_decimal(std::string_view text) {
  const std::optional<int64_t> value = parse_decimal_i64(trim_whitespace(text));
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) {
    return std::nullopt;
  }
  return static_cast<T>(*value);
}

Vector3 point_or(const PointAccumulator& point, Vector3 fallback) {
  if (!point.has_xy()) return fallback;
  return Vector3{*point.x, *point.y, point.z.value_or(0.0)};
}

// The column description that follows a 101 group, up to the first group 0 or extended-data group
// (given back) or the end of the stream.
Result<void> read_columns(DxfCodeReader& reader, MText& text) {
  text.column_heights.clear();
  text.column_width = 0.0;
  text.column_gutter = 0.0;
  text.column_count = 0;
  text.column_type = 0;
  text.column_flow_reversed = false;
  text.column_auto_height = false;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const CodePair& pair = **next;
    if (pair.code == 0 || pair.code >= 1000) {
      reader.push_back(pair);
      return {};
    }
    switch (pair.code) {
      case 44:
        if (const std::optional<double> v = pair.real_value()) text.column_width = *v;
        break;
      case 45:
        if (const std::optional<double> v = pair.real_value()) text.column_gutter = *v;
        break;
      case 46:
        if (const std::optional<double> v = pair.real_value()) text.column_heights.push_back(*v);
        break;
      case 71:
        if (const std::optional<int16_t> v = pair.int16_value()) text.column_type = static_cast<uint16_t>(*v);
        break;
      case 72:
        if (const std::optional<int16_t> v = pair.int16_value()) text.column_count = *v;
        break;
      case 73:
        if (const std::optional<int16_t> v = pair.int16_value()) text.column_auto_height = *v != 0;
        break;
      case 74:
        if (const std::optional<int16_t> v = pair.int16_value()) text.column_flow_reversed = *v != 0;
        break;
      default:
        break;
    }
  }
}

// The groups of an MTEXT's own table as they come, and the points and angle that settle only once
// the record has ended.
struct MTextGroups {
  MText text;
  PointAccumulator insertion;
  PointAccumulator x_axis;
  PointAccumulator extrusion;
  std::optional<double> rotation;
  bool text_escapes = false;  // the reader's: a drawing before AC1021 (append_text_chunk)
};

// Takes one group of the MTEXT's own table (text, style, points, sizes, attachment, spacing and
// background); false for any other code.
bool take_mtext_group(const CodePair& pair, MTextGroups& groups) {
  MText& text = groups.text;
  switch (pair.code) {
    case 1:
    case 3:
      // The text may be cut into chunks of 250 characters; they are joined as written.
      append_text_chunk(text.contents, pair.value, groups.text_escapes);
      return true;
    case 7:
      text.style_name = std::string(pair.value);
      return true;
    case 10:
    case 20:
    case 30:
      pair.point_component(groups.insertion);
      return true;
    case 11:
    case 21:
    case 31:
      pair.point_component(groups.x_axis);
      return true;
    case 210:
    case 220:
    case 230:
      pair.point_component(groups.extrusion);
      return true;
    case 40:
      if (const std::optional<double> v = pair.real_value()) text.height = *v;
      return true;
    case 41:
      if (const std::optional<double> v = pair.real_value()) text.rect_width = *v;
      return true;
    case 42:
      if (const std::optional<double> v = pair.real_value()) text.horizontal_width = *v;
      return true;
    case 43:
      if (const std::optional<double> v = pair.real_value()) text.vertical_height = *v;
      return true;
    case 44:
      if (const std::optional<double> v = pair.real_value()) text.line_spacing_factor = *v;
      return true;
    case 45:
      if (const std::optional<double> v = pair.real_value()) text.background_scale = *v;
      return true;
    case 46:
      if (const std::optional<double> v = pair.real_value()) {
        text.rect_height = *v != 0.0 ? std::optional<double>(*v) : std::nullopt;
      }
      return true;
    case 50:
      if (const std::optional<double> v = pair.real_value()) groups.rotation = *v * kRadiansPerDegree;
      return true;
    case 63:
      if (const std::optional<int16_t> v = trimmed_decimal<int16_t>(pair.value)) {
        text.background_color = EntityColor::from_aci(*v);
      }
      return true;
    case 71:
      if (const std::optional<int16_t> v = pair.int16_value()) {
        text.attachment_point = *v >= 2 && *v <= 9 ? static_cast<uint8_t>(*v) : 1;
      }
      return true;
    case 72:
      if (const std::optional<int16_t> v = pair.int16_value()) {
        text.drawing_direction = *v == 3 || *v == 5 ? static_cast<uint8_t>(*v) : 1;
      }
      return true;
    case 73:
      if (const std::optional<int16_t> v = pair.int16_value()) text.line_spacing_style = *v == 2 ? 2 : 1;
      return true;
    case 90:
      if (const std::optional<int32_t> v = pair.int32_value())
        text.background_flags = static_cast<uint32_t>(*v);
      return true;
    case 421:
      if (const std::optional<int32_t> v = trimmed_decimal<int32_t>(pair.value)) {
        const uint32_t rgb = static_cast<uint32_t>(*v);
        text.background_color = EntityColor::from_rgb(
            static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
      }
      return true;
    case 441:
      if (const std::optional<int32_t> v = pair.int32_value()) {
        text.background_transparency = static_cast<uint32_t>(*v);
      }
      return true;
    default:
      return false;
  }
}

MText finish_mtext(MTextGroups groups) {
  MText& text = groups.text;
  text.insertion_point = point_or(groups.insertion, text.insertion_point);
  text.normal = point_or(groups.extrusion, text.normal);
  // A direction of the x axis decides the rotation whatever the order of the groups, where it shows
  // an angle in the text's plane; a NaN coordinate counts as not zero. An angle alone is an angle in
  // the text's own plane, from the plane's X axis, and no angle is 0: the record keeps the angle at
  // which that direction is seen from above, as it does for a direction read from a file. The angle
  // is first brought into the range the direction gives (a half turn either way), so that a text
  // turned past a half turn holds the rotation its DWG record, which stores the direction, gives it.
  const PointAccumulator& x_axis = groups.x_axis;
  const std::optional<Vector3> direction =
      x_axis.has_xy() ? std::optional<Vector3>(point_or(x_axis, Vector3{})) : std::nullopt;
  const double angle = groups.rotation.value_or(0.0);
  const double in_range = std::isfinite(angle) ? std::remainder(angle, 2.0 * std::numbers::pi) : angle;
  text.rotation = mtext_rotation_of(text.normal, direction, in_range);
  return std::move(text);
}

}  // namespace

Result<MText> read_mtext(DxfCodeReader& reader) {
  MTextGroups groups;
  groups.text_escapes = reader.text_escapes();
  MText& text = groups.text;
  ProxyGraphicsGroups graphics;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    if (graphics.take(pair) || take_mtext_group(pair, groups)) continue;
    switch (pair.code) {
      case 8:
        text.common.layer = reader.name(pair.value);
        break;
      case 62:
        if (const std::optional<int16_t> v = pair.int16_value())
          text.common.color = EntityColor::from_aci(*v);
        break;
      case 101: {
        Result<void> columns = read_columns(reader, text);
        if (!columns) return std::unexpected(std::move(columns.error()));
        break;
      }
      case 370:
        if (const std::optional<int16_t> v = pair.int16_value()) text.common.line_weight = line_weight_of(*v);
        break;
      default: {
        Result<bool> applied = apply_common_entity_code(reader, pair, text.common);
        if (!applied) return std::unexpected(std::move(applied.error()));
        break;
      }
    }
  }
  graphics.apply(text.common);
  return finish_mtext(std::move(groups));
}

Result<MText> read_embedded_mtext(DxfCodeReader& reader) {
  MTextGroups groups;
  groups.text_escapes = reader.text_escapes();
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0 || pair.code >= 1000) {
      reader.push_back(pair);
      break;
    }
    take_mtext_group(pair, groups);  // a group of no meaning to an MTEXT is dropped
  }
  return finish_mtext(std::move(groups));
}

}  // namespace korvidan
