/*
 * Turns decimal text into range-checked integers and cuts embedded entities out of a record's
 * bytes for decoding. Both parsers trim the text first and give none rather than a clamped number.
 * The cutter advances the caller's cursor, so calls must follow the order of the entities in the
 * record.
 */
#include "korvidan/io/dxf/reader/section_reader/decimal_parsers.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "korvidan/io/dwg/embedded_entity.h"
#include "korvidan/io/dxf/reader/dxf_text.h"

namespace korvidan {

std::optional<uint64_t> parse_u64_decimal(std::string_view text) {
  text = trim_value_text(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently: after
    // 1844674407370955161 a digit 5 still fits, a 6 does not.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<int32_t> parse_i32_decimal(std::string_view text) {
  const std::optional<int64_t> value = parse_decimal_i64(trim_value_text(text));
  if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<EmbeddedEntity> decode_embedded_record_bits(EmbeddedRecordCursor& cursor, int32_t type_code,
                                                          uint64_t bit_count) {
  const uint64_t size = cursor.bytes.size();
  const uint64_t start = std::min(cursor.position, size);
  // Rounds up without adding 7 first, which could wrap for a huge count: 17 bits take 3 bytes.
  const uint64_t wanted = bit_count / 8 + (bit_count % 8 != 0 ? 1 : 0);
  const uint64_t end = wanted <= size - start ? start + wanted : size;
  std::vector<uint8_t> record(cursor.bytes.begin() + static_cast<std::ptrdiff_t>(start),
                              cursor.bytes.begin() + static_cast<std::ptrdiff_t>(end));
  // Moved before the type code is checked, so an entity with a rejected code is still skipped and
  // the next call starts at the following one.
  cursor.position = end;
  if (type_code < 0 || type_code > std::numeric_limits<uint16_t>::max()) return std::nullopt;
  return decode_embedded_entity(static_cast<uint16_t>(type_code), bit_count, std::move(record),
                                cursor.format_class, cursor.version);
}

}  // namespace korvidan
