#include "testing/record_compare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace orvane::testing {
namespace {

// The path of the part that holds the field: "a.b[2].c" -> "a.b[2]" -> "a.b" -> "a" -> "".
std::string_view parent_of(std::string_view path) {
  const std::size_t cut = path.find_last_of(".[<");
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

// A dumped text with its "\\U+XXXX" codes (a character by its number, as DXF writes a character
// outside its code page, the backslash doubled by the dump) turned into the characters they stand for.
std::string with_unicode_codes_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t code = 0;
    bool is_code = i + 8 <= text.size() && text.substr(i, 4) == "\\\\U+";
    for (std::size_t k = 4; is_code && k < 8; ++k) {
      const char c = text[i + k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : -1;
      is_code = digit >= 0;
      code = code * 16 + static_cast<uint32_t>(digit < 0 ? 0 : digit);
    }
    if (!is_code) {
      out += text[i];
      continue;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    i += 7;
  }
  return out;
}

std::optional<uint64_t> handle_value(const std::string& text) {
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// ASCII letters folded to lower case; every other byte as it is.
std::string ascii_folded(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

bool same_number_as_written(double x, double y) {
  if (x == y) return true;
  const double larger = std::max(std::fabs(x), std::fabs(y));
  if (!std::isfinite(larger)) return false;
  // The unit of the last digit a DXF writes: its 16th significant digit, or its 16th decimal for a
  // number below 1. The digits are cut there (or rounded), so the number and its digits lie within
  // one unit; reading the digits back gives the nearest double, within the last bit.
  const double unit = std::max(std::pow(10.0, std::floor(std::log10(larger)) - 15), 1e-16);
  const double last_bit = std::nextafter(larger, std::numeric_limits<double>::infinity()) - larger;
  return std::fabs(x - y) <= unit + last_bit;
}

bool same_angle_as_written(double x, double y) {
  constexpr double kDegrees = 180 / std::numbers::pi;
  return same_number_as_written(x, y) || same_number_as_written(x * kDegrees, y * kDegrees);
}

namespace {

// Numbers as the files hold them, dates and times to their precision; handles through the pairs;
// texts as what they mean.
bool same_value(const DumpField& a, const DumpField& b, const CompareRules& rules) {
  if (a.number && b.number) {
    const double x = *a.number;
    const double y = *b.number;
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    if (const double precision = rules.date_precision ? rules.date_precision(a.path) : 0.0; precision > 0) {
      // The last bit of a date of millions of days is about 5e-10 of a day.
      constexpr double kRounding = 1e-9;
      return std::fabs(x - y) <= precision / 2 + kRounding;
    }
    if (rules.in_degrees && rules.in_degrees(field_of(a.path))) return same_angle_as_written(x, y);
    return same_number_as_written(x, y);
  }
  if (a.handle && b.handle && rules.handle_pairs != nullptr) {
    const std::optional<uint64_t> x = handle_value(a.value);
    const std::optional<uint64_t> y = handle_value(b.value);
    if (x && y) {
      const auto pair = rules.handle_pairs->find(*x);
      if (pair != rules.handle_pairs->end()) return pair->second == *y;
      return *x == *y && (rules.numbered_apart == nullptr || !rules.numbered_apart->contains(*y));
    }
  }
  if (a.value == b.value) return true;
  if (!a.value.starts_with('"')) return false;
  std::string x = with_unicode_codes_decoded(a.value);
  std::string y = with_unicode_codes_decoded(b.value);
  if (x == y) return true;
  return rules.is_name && rules.is_name(field_of(a.path)) &&
         ascii_folded(std::move(x)) == ascii_folded(std::move(y));
}

}  // namespace

std::vector<RecordDifference> record_differences(const RecordFields& dwg, const RecordFields& dxf,
                                                 const CompareRules& rules) {
  std::vector<RecordDifference> found;
  // Mostly both reads give the same fields in the same order: then they pair up as they stand.
  const bool same_paths = dwg.fields.size() == dxf.fields.size() &&
                          std::equal(dwg.fields.begin(), dwg.fields.end(), dxf.fields.begin(),
                                     [](const DumpField& a, const DumpField& b) { return a.path == b.path; });
  if (same_paths) {
    std::set<std::string_view> differing;
    for (std::size_t i = 0; i < dwg.fields.size(); ++i) {
      const DumpField& a = dwg.fields[i];
      if (same_value(a, dxf.fields[i], rules)) continue;
      differing.insert(a.path);
      bool below_another = false;
      for (std::string_view p = parent_of(a.path); !p.empty() && !below_another; p = parent_of(p)) {
        below_another = differing.contains(p);
      }
      if (!below_another) found.push_back({a.path, a.value, dxf.fields[i].value});
    }
    return found;
  }
  std::map<std::string_view, const DumpField*> dwg_fields;
  std::map<std::string_view, const DumpField*> dxf_fields;
  for (const DumpField& f : dwg.fields) dwg_fields.emplace(f.path, &f);
  for (const DumpField& f : dxf.fields) dxf_fields.emplace(f.path, &f);
  std::map<std::string_view, std::pair<const DumpField*, const DumpField*>> differing;
  for (const auto& [path, field] : dwg_fields) {
    const auto other = dxf_fields.find(path);
    if (other == dxf_fields.end()) {
      differing.emplace(path, std::pair{field, nullptr});
    } else if (!same_value(*field, *other->second, rules)) {
      differing.emplace(path, std::pair{field, other->second});
    }
  }
  for (const auto& [path, field] : dxf_fields) {
    if (!dwg_fields.contains(path)) differing.emplace(path, std::pair{nullptr, field});
  }
  for (const auto& [path, pair] : differing) {
    bool below_another = false;
    for (std::string_view p = parent_of(path); !p.empty() && !below_another; p = parent_of(p)) {
      below_another = differing.contains(p);
    }
    if (below_another) continue;
    found.push_back({std::string(path), pair.first ? pair.first->value : "(absent)",
                     pair.second ? pair.second->value : "(absent)"});
  }
  return found;
}

bool holds_angle(std::string_view field) {
  const std::size_t dot = field.find_last_of('.');
  const std::string_view name = dot == std::string_view::npos ? field : field.substr(dot + 1);
  return name.find("angle") != std::string_view::npos || name.find("rotation") != std::string_view::npos ||
         name.find("twist") != std::string_view::npos;
}

std::string field_of(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    out += path[i];
    if (path[i] == '[') {
      while (i + 1 < path.size() && path[i + 1] != ']') ++i;
    }
  }
  return out;
}

}  // namespace orvane::testing
