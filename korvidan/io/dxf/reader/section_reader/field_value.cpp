// The typed values of a FIELD object: its evaluated value and the values of its data entries, read
// from the object's pair list at a position that moves on past what each value used.
#include <algorithm>
#include <limits>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader/extended_objects.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {
namespace {

using FieldPairs = std::vector<std::pair<int32_t, std::string>>;

// Text DXF right-aligns integers and the FIELD reader's pairs keep their blanks, so numbers are read
// after trimming.
int32_t field_i32(std::string_view text) {
  const std::optional<int64_t> value = parse_decimal_i64(trim_whitespace(text));
  if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
    return 0;
  return static_cast<int32_t>(*value);
}

uint32_t field_u32(std::string_view text) {
  const std::string_view trimmed = trim_whitespace(text);
  if (trimmed.starts_with('-')) return 0;
  const std::optional<int64_t> value = parse_decimal_i64(trimmed);
  if (!value || *value > std::numeric_limits<uint32_t>::max()) return 0;
  return static_cast<uint32_t>(*value);
}

double field_f64(std::string_view text) {
  return parse_decimal_double(trim_whitespace(text)).value_or(0.0);
}

uint32_t field_single_bit(uint32_t value, uint32_t highest) {
  return value != 0 && value <= highest && (value & (value - 1)) == 0 ? value : 0;
}

// Takes pairs from the position on until one of `code` has been taken; none when the list ends.
const std::string* field_scan_for(const FieldPairs& pairs, std::size_t count, std::size_t& position,
                                  int32_t code) {
  while (position < count) {
    const auto& pair = pairs[position++];
    if (pair.first == code) return &pair.second;
  }
  return nullptr;
}

// The pair at the position when it has `code` (the position moves past it); none otherwise.
const std::string* field_take_at(const FieldPairs& pairs, std::size_t count, std::size_t& position,
                                 int32_t code) {
  if (position < count && pairs[position].first == code) return &pairs[position++].second;
  return nullptr;
}

}  // namespace

dxf_objects::FieldValue read_field_value(const FieldPairs& pairs, std::size_t count, std::size_t& position,
                                         DwgVersion version) {
  count = std::min(count, pairs.size());
  position = std::min(position, count);
  dxf_objects::FieldValue value;
  const bool newer = version >= DwgVersion::AC1021;  // Unknown is older
  if (newer) {
    if (const std::string* flags = field_take_at(pairs, count, position, 93)) value.flags = field_i32(*flags);
  }
  const std::string* type = field_scan_for(pairs, count, position, 90);
  if (type == nullptr) return value;
  value.data_type = field_u32(*type);
  value.data_type_bit = field_single_bit(value.data_type, 512);
  if (!newer || (value.flags & 3) == 0) {
    switch (value.data_type) {
      case 0:
      case 1:
        if (const std::string* t = field_scan_for(pairs, count, position, 91)) value.number = field_i32(*t);
        break;
      case 2:
        if (const std::string* t = field_scan_for(pairs, count, position, 140)) value.number = field_f64(*t);
        break;
      case 4:
      case 512:
        if (const std::string* t = field_scan_for(pairs, count, position, 1)) value.text = *t;
        break;
      case 8:
        if (const std::string* t = field_scan_for(pairs, count, position, 92))
          value.data_size = field_i32(*t);
        while (const std::string* t = field_take_at(pairs, count, position, 310))
          hex_text_to_bytes(value.data, *t);
        break;
      case 16:
      case 32:
        if (const std::string* t = field_scan_for(pairs, count, position, 92))
          value.data_size = field_i32(*t);
        if (const std::string* t = field_scan_for(pairs, count, position, 11)) value.point.x = field_f64(*t);
        if (const std::string* t = field_take_at(pairs, count, position, 21)) value.point.y = field_f64(*t);
        if (value.data_type == 32) {
          if (const std::string* t = field_take_at(pairs, count, position, 31)) value.point.z = field_f64(*t);
        }
        break;
      case 64:
        if (const std::string* t = field_scan_for(pairs, count, position, 330))
          value.object_handle = parse_handle_hex(*t);
        break;
      default:
        break;
    }
  }
  if (!newer) return value;
  if (const std::string* t = field_take_at(pairs, count, position, 94)) {
    value.unit = field_i32(*t);
    value.unit_bit = field_single_bit(static_cast<uint32_t>(value.unit), 32);
  }
  if (const std::string* t = field_take_at(pairs, count, position, 300)) value.format_text = *t;
  if (value.unit != 12) {
    if (const std::string* t = field_take_at(pairs, count, position, 302)) value.value_text = *t;
  }
  return value;
}

}  // namespace korvidan
