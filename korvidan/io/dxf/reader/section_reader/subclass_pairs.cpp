#include "korvidan/io/dxf/reader/section_reader/subclass_pairs.h"

#include <limits>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {

const std::vector<MarkerPair>* SubclassPairs::find(std::string_view marker) const {
  if (markers.empty()) return nullptr;
  const auto found = markers.find(std::string(marker));
  return found == markers.end() ? nullptr : &found->second;
}

void SubclassPairs::append(const std::string& marker, int32_t code, std::string text) {
  markers[marker].push_back(MarkerPair{code, std::move(text)});
}

std::optional<int64_t> parse_pair_i64(std::string_view text) {
  return parse_decimal_i64(trim_whitespace(text));
}

std::optional<int32_t> parse_pair_i32(std::string_view text) {
  const std::optional<int64_t> value = parse_pair_i64(text);
  if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<uint64_t> parse_pair_u64(std::string_view text) {
  std::string_view digits = trim_whitespace(text);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<double> parse_pair_f64(std::string_view text) {
  return parse_decimal_double(trim_whitespace(text));
}

uint32_t bounded_pair_count(int64_t count, uint32_t limit) {
  if (count < 1) return 0;
  return count > static_cast<int64_t>(limit) ? limit : static_cast<uint32_t>(count);
}

std::vector<std::string_view> pairs_values(const SubclassPairs& pairs, std::string_view marker,
                                           int32_t code) {
  std::vector<std::string_view> texts;
  const std::vector<MarkerPair>* list = pairs.find(marker);
  if (list == nullptr) return texts;
  for (const MarkerPair& pair : *list) {
    if (pair.code != code) continue;
    if (texts.empty()) texts.reserve(4);
    texts.push_back(pair.text);
  }
  return texts;
}

namespace {

// The text of occurrence n of the code (n = SIZE_MAX: the last one), or none.
std::optional<std::string_view> subclass_pair_text(const SubclassPairs& pairs, std::string_view marker,
                                                   int32_t code, std::size_t n) {
  const std::vector<MarkerPair>* list = pairs.find(marker);
  if (list == nullptr) return std::nullopt;
  std::optional<std::string_view> last;
  std::size_t seen = 0;
  for (const MarkerPair& pair : *list) {
    if (pair.code != code) continue;
    if (seen++ == n) return std::string_view(pair.text);
    last = pair.text;
  }
  if (n == std::numeric_limits<std::size_t>::max()) return last;
  return std::nullopt;
}

constexpr std::size_t kLastOccurrence = std::numeric_limits<std::size_t>::max();

}  // namespace

int32_t pairs_nth_i32(const SubclassPairs& pairs, std::string_view marker, int32_t code, std::size_t n) {
  const std::optional<std::string_view> text = subclass_pair_text(pairs, marker, code, n);
  return text ? parse_pair_i32(*text).value_or(0) : 0;
}

double pairs_nth_f64(const SubclassPairs& pairs, std::string_view marker, int32_t code, std::size_t n) {
  const std::optional<std::string_view> text = subclass_pair_text(pairs, marker, code, n);
  return text ? parse_pair_f64(*text).value_or(0.0) : 0.0;
}

Handle pairs_nth_handle(const SubclassPairs& pairs, std::string_view marker, int32_t code, std::size_t n) {
  const std::optional<std::string_view> text = subclass_pair_text(pairs, marker, code, n);
  return text ? parse_handle_hex(*text) : 0;
}

double pairs_f64(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  return pairs_nth_f64(pairs, marker, code, kLastOccurrence);
}

int32_t pairs_i32(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  return pairs_nth_i32(pairs, marker, code, kLastOccurrence);
}

std::string pairs_text(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  return std::string(subclass_pair_text(pairs, marker, code, kLastOccurrence).value_or(std::string_view()));
}

Handle pairs_handle(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  return pairs_nth_handle(pairs, marker, code, kLastOccurrence);
}

Vector3 pairs_point3(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  return Vector3{pairs_f64(pairs, marker, code), pairs_f64(pairs, marker, code + 10),
                 pairs_f64(pairs, marker, code + 20)};
}

std::string pairs_first_text(const SubclassPairs& pairs, std::string_view marker) {
  return std::string(subclass_pair_text(pairs, marker, 1, 0).value_or(std::string_view()));
}

Vector3 pairs_first_point3(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  return Vector3{pairs_nth_f64(pairs, marker, code, 0), pairs_nth_f64(pairs, marker, code + 10, 0),
                 pairs_nth_f64(pairs, marker, code + 20, 0)};
}

}  // namespace korvidan
