#pragma once

// Lookups on the pairs of one OBJECTS record filed by subclass marker (SubclassPairs), for the
// readers that look values up by marker and group code instead of taking them one at a time (the
// associative framework and the dynamic-block objects). Lookups never consume, and never fail: a
// missing or malformed value gives 0, 0.0, an empty text or an empty list.
//
// Every number of these readers is parsed by one rule, the grouped reads' own: white space trimmed
// at both ends (text DXF writes many integers right-aligned behind blanks), then the strict decimal
// syntax. Texts are kept untrimmed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/io/dxf/reader/section_reader/grouped_values.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The pairs of a marker; null when the record has none.
const std::vector<SubclassPair>* marker_pairs(const SubclassPairs& pairs, std::string_view marker);

// The number rule of these readers (a minus sign is refused for the unsigned type).
std::optional<int32_t> parse_pair_i32(std::string_view text);
std::optional<int64_t> parse_pair_i64(std::string_view text);
std::optional<uint64_t> parse_pair_u64(std::string_view text);
std::optional<double> parse_pair_f64(std::string_view text);

// The entries a count from the file asks for: 0 when below 1. A count never cuts a list: the
// reading loops also end where the record's pairs do, so the entries follow the pairs held.
uint32_t pair_list_count(int64_t count);

// Every value text with the code under the marker, in file order (views of the stored texts).
std::vector<std::string_view> pairs_values(const SubclassPairs& pairs, std::string_view marker, int32_t code);
// The last value with the code: parsed, copied, or through parse_handle_hex.
double pairs_f64(const SubclassPairs& pairs, std::string_view marker, int32_t code);
int32_t pairs_i32(const SubclassPairs& pairs, std::string_view marker, int32_t code);
std::string pairs_text(const SubclassPairs& pairs, std::string_view marker, int32_t code);
Handle pairs_handle(const SubclassPairs& pairs, std::string_view marker, int32_t code);
// pairs_f64 of code, code + 10 and code + 20.
Vector3 pairs_point3(const SubclassPairs& pairs, std::string_view marker, int32_t code);

}  // namespace korvidan
