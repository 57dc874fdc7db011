#pragma once

// The pairs of one OBJECTS record filed by subclass marker, for the readers that look values up
// by marker and group code instead of taking them one at a time (the associative framework and the
// dynamic-block objects). Lookups never consume, and never fail: a missing or malformed value gives
// 0, 0.0, an empty text or an empty list.
//
// Numbers are parsed after trimming white space at both ends, as the code reader parses its own
// values: text DXF writes many integers right-aligned behind blanks. Texts are kept untrimmed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {

struct MarkerPair {
  int32_t code = 0;
  std::string text;  // as read, untrimmed
};

struct SubclassPairs {
  // Marker text (exact, case-sensitive) to the pairs that followed it, in file order; pairs before
  // the first marker stand under the empty text.
  std::unordered_map<std::string, std::vector<MarkerPair>> markers;

  // The pairs of a marker; null when the record has none.
  const std::vector<MarkerPair>* find(std::string_view marker) const;
  bool has_marker(std::string_view marker) const { return find(marker) != nullptr; }
  void append(const std::string& marker, int32_t code, std::string text);
};

// Number rules shared by every lookup of these readers: white space trimmed at both ends, then an
// optional sign and decimal digits within the type's range (a minus sign is refused for unsigned
// types), or a decimal real. Nothing for anything else.
std::optional<int32_t> parse_pair_i32(std::string_view text);
std::optional<int64_t> parse_pair_i64(std::string_view text);
std::optional<uint64_t> parse_pair_u64(std::string_view text);
std::optional<double> parse_pair_f64(std::string_view text);

// Counts from the file: 0 when below 1 or unparsable, at most `limit`.
inline constexpr uint32_t kPairListLimit = 100000;
uint32_t bounded_pair_count(int64_t count, uint32_t limit = kPairListLimit);

// Every value text with the code under the marker, in file order (views of the stored texts).
std::vector<std::string_view> pairs_values(const SubclassPairs& pairs, std::string_view marker, int32_t code);
// The last value with the code: trimmed and parsed, copied, or through parse_handle_hex.
double pairs_f64(const SubclassPairs& pairs, std::string_view marker, int32_t code);
int32_t pairs_i32(const SubclassPairs& pairs, std::string_view marker, int32_t code);
std::string pairs_text(const SubclassPairs& pairs, std::string_view marker, int32_t code);
Handle pairs_handle(const SubclassPairs& pairs, std::string_view marker, int32_t code);
// pairs_f64 of code, code + 10 and code + 20.
Vector3 pairs_point3(const SubclassPairs& pairs, std::string_view marker, int32_t code);

// Occurrence n (from 0) of the code under the marker, trimmed and parsed; 0 when missing or bad.
int32_t pairs_nth_i32(const SubclassPairs& pairs, std::string_view marker, int32_t code, std::size_t n);
double pairs_nth_f64(const SubclassPairs& pairs, std::string_view marker, int32_t code, std::size_t n);
Handle pairs_nth_handle(const SubclassPairs& pairs, std::string_view marker, int32_t code, std::size_t n);
// A copy of the first code-1 text under the marker; empty when there is none.
std::string pairs_first_text(const SubclassPairs& pairs, std::string_view marker);
// pairs_nth_f64 with n = 0 of code, code + 10 and code + 20.
Vector3 pairs_first_point3(const SubclassPairs& pairs, std::string_view marker, int32_t code);

}  // namespace korvidan
