/*
 * Answers lookups by marker and group code on pairs that are already filed. Everything rests on
 * marker_pairs, which finds the list of a marker: pairs_values walks it forwards for all matches,
 * while the single-value lookups go through last_pair_text and then convert the text. Views and
 * pointers handed out refer to the texts in the SubclassPairs, which must outlive them and stay
 * unchanged meanwhile.
 */
#include "korvidan/io/dxf/reader/section_reader/subclass_pairs.h"

#include <limits>

#include "korvidan/io/dxf/reader/section_reader/decimal_parsers.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

const std::vector<SubclassPair>* marker_pairs(const SubclassPairs& pairs, std::string_view marker) {
  const auto found = pairs.by_marker.find(marker);
  return found == pairs.by_marker.end() ? nullptr : &found->second;
}

std::optional<int64_t> parse_pair_i64(std::string_view text) {
  return grouped_i64_of(text);
}

std::optional<int32_t> parse_pair_i32(std::string_view text) {
  return parse_i32_decimal(text);
}

std::optional<uint64_t> parse_pair_u64(std::string_view text) {
  return parse_u64_decimal(text);
}

std::optional<double> parse_pair_f64(std::string_view text) {
  return grouped_f64_of(text);
}

// Clamps instead of wrapping: -3 gives 0, and 5000000000 gives 4294967295 rather than its low 32
// bits.
uint32_t pair_list_count(int64_t count) {
  if (count < 1) return 0;
  // Beyond 32 bits only where no record holds that many pairs.
  return count > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())
             ? std::numeric_limits<uint32_t>::max()
             : static_cast<uint32_t>(count);
}

std::vector<std::string_view> pairs_values(const SubclassPairs& pairs, std::string_view marker,
                                           int32_t code) {
  std::vector<std::string_view> texts;
  const std::vector<SubclassPair>* list = marker_pairs(pairs, marker);
  if (list == nullptr) return texts;
  for (const SubclassPair& pair : *list) {
    if (pair.code != code) continue;
    // Reserving at the first match means that a lookup without matches allocates nothing.
    if (texts.empty()) texts.reserve(4);
    texts.push_back(pair.text);
  }
  return texts;
}

namespace {

// The text of the last pair with the code, or none.
std::optional<std::string_view> last_pair_text(const SubclassPairs& pairs, std::string_view marker,
                                               int32_t code) {
  const std::vector<SubclassPair>* list = marker_pairs(pairs, marker);
  if (list == nullptr) return std::nullopt;
  // Searching from the back makes the last pair win. Its text is final: if it does not parse, the
  // callers return 0 and do not try an earlier pair.
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    if (it->code == code) return std::string_view(it->text);
  }
  return std::nullopt;
}

}  // namespace

double pairs_f64(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  const std::optional<std::string_view> text = last_pair_text(pairs, marker, code);
  return text ? parse_pair_f64(*text).value_or(0.0) : 0.0;
}

int32_t pairs_i32(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  const std::optional<std::string_view> text = last_pair_text(pairs, marker, code);
  return text ? parse_pair_i32(*text).value_or(0) : 0;
}

// Returns a copy, so unlike the views of pairs_values the result does not depend on the pairs
// staying alive.
std::string pairs_text(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  return std::string(last_pair_text(pairs, marker, code).value_or(std::string_view()));
}

Handle pairs_handle(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  const std::optional<std::string_view> text = last_pair_text(pairs, marker, code);
  return text ? parse_handle_hex(*text) : 0;
}

// Each component is looked up on its own: for code 10 the last 10, the last 20 and the last 30,
// whether or not they stood together. A missing one gives 0.0, so this suits codes that hold one
// point under the marker.
Vector3 pairs_point3(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  return Vector3{pairs_f64(pairs, marker, code), pairs_f64(pairs, marker, code + 10),
                 pairs_f64(pairs, marker, code + 20)};
}

}  // namespace korvidan
