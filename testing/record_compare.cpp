#include "testing/record_compare.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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

namespace {

// The exact decimal expansion of |x| (x finite and not 0), which a double's 767 significant digits at
// most hold whole: its digits, the first of them at 10^exponent.
struct Expansion {
  std::string digits;
  int exponent = 0;
};

std::optional<Expansion> expansion_of(double x) {
  std::array<char, 800> text{};
  const int length = std::snprintf(text.data(), text.size(), "%.780e", std::fabs(x));
  if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return std::nullopt;
  const std::string_view written(text.data(), static_cast<std::size_t>(length));
  const std::size_t e = written.find('e');
  Expansion out;
  std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1), written.data() + written.size(),
                  out.exponent);
  for (const char c : written.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  return out;
}

// Whether y is what a DXF reader reads back from a decimal within `units` units of its last digit of
// x, the decimal being written with 16 significant digits, or cut at its 16th decimal where that comes
// first (two forms that DXF writers use; for a number from 0.1 up they are one).
bool within_units_of_written_digits(double x, double y, double units) {
  if (x == y) return true;
  if (!std::isfinite(x) || !std::isfinite(y) || x == 0) return false;
  const std::optional<Expansion> expansion = expansion_of(x);
  if (!expansion) return false;
  const std::string& digits = expansion->digits;
  const auto digit = [&digits](int i) {
    return i >= 0 && static_cast<std::size_t>(i) < digits.size() ? digits[static_cast<std::size_t>(i)] - '0'
                                                                 : 0;
  };
  for (const int place : {expansion->exponent - 15, std::max(expansion->exponent - 15, -16)}) {
    const int kept = expansion->exponent - place + 1;  // at most 16; 0 or less: the digits kept are 0
    uint64_t cut = 0;
    for (int i = 0; i < kept; ++i) cut = cut * 10 + static_cast<uint64_t>(digit(i));
    // What the cut drops, in units of the last digit kept: from its next 20 digits, and more than 0
    // when any digit after them is not 0.
    double rest = 0;
    for (int i = kept + 19; i >= kept; --i) rest = (rest + digit(i)) / 10;
    if (rest == 0 &&
        digits.find_first_not_of('0', static_cast<std::size_t>(std::max(kept, 0))) != std::string::npos)
      rest = 1e-30;
    for (int step = -2; step <= 3; ++step) {
      if (std::fabs(step - rest) > units || (step < 0 && cut < static_cast<uint64_t>(-step))) continue;
      const std::string decimal = std::to_string(cut + static_cast<uint64_t>(static_cast<int64_t>(step))) +
                                  "e" + std::to_string(place);
      double value = 0;
      std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
      if ((x < 0 ? -value : value) == y) return true;
    }
  }
  return false;
}

// The factor by which a DXF reader turns the degrees a DXF writes into radians.
constexpr double kRadiansPerDegree = 0.017453292519943295;

}  // namespace

bool same_number_as_written(double x, double y) {
  return within_units_of_written_digits(x, y, 1.0);
}

bool written_within_units(double x, double y, double units) {
  return within_units_of_written_digits(x, y, units);
}

bool same_angle_as_written(double x, double y) {
  if (x == y) return true;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  // The writer works out the degrees in its own way, to within the last bit of the degrees worked out
  // here; the reader multiplies the degrees it reads by kRadiansPerDegree.
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const double degrees = x * (180 / std::numbers::pi);
  const double read = y / kRadiansPerDegree;
  for (const double near :
       {std::nextafter(degrees, -kInfinity), degrees, std::nextafter(degrees, kInfinity)}) {
    // The degrees read that give y, and their neighbours, which the division may miss by a bit.
    for (const double back : {std::nextafter(read, -kInfinity), read, std::nextafter(read, kInfinity)}) {
      if (back * kRadiansPerDegree == y && within_units_of_written_digits(near, back, 1.0)) return true;
    }
  }
  return false;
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
      if (!below_another)
        found.push_back({a.path, a.value, dxf.fields[i].value, a.number, dxf.fields[i].number});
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
                     pair.second ? pair.second->value : "(absent)",
                     pair.first ? pair.first->number : std::nullopt,
                     pair.second ? pair.second->number : std::nullopt});
  }
  return found;
}

std::string described(const std::string& value, std::optional<double> number) {
  if (!number) return value;
  std::array<char, 64> digits{};
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), *number);
  return value + " (" + std::string(digits.data(), end) + ")";
}

bool written_in_degrees(std::string_view kind, std::string_view field) {
  struct Angles {
    std::string_view kind;
    std::vector<std::string_view> fields;
  };
  // The kinds' fields whose DXF group holds degrees that the DXF reader turns into radians: an arc's
  // 50 and 51, a text's and a shape's 50 and 51, an attribute definition's 50, an insert's 50 and its
  // attributes' 50 and 51, a multiline text's 50 (where no X direction, 11 and 21, gives its rotation,
  // and in the plane of the world), a hatch's 52, its pattern lines' 53 and its circular and elliptic
  // arc edges' 50 and 51, a dimension's 50, 52 and 53, a complex linetype element's 50, a viewport
  // configuration's 50 and 51 and a view's 50. The angles of a point, a viewport, a light, an underlay,
  // a text style and a multiline style are kept as written; an ellipse's parameters and an arc
  // dimension's angles (40, 41) are written in radians.
  static const Angles kAngles[] = {
      {"Arc", {"start_angle", "end_angle"}},
      {"Text", {"rotation", "oblique_angle"}},
      {"Shape", {"rotation", "oblique_angle"}},
      {"AttributeDefinition", {"rotation"}},
      {"Insert", {"rotation", "attributes[].rotation", "attributes[].oblique_angle"}},
      {"MText", {"rotation"}},
      {"Hatch",
       {"pattern_angle", "pattern_lines[].angle", "boundary_paths[].edges[]<1>.start_angle",
        "boundary_paths[].edges[]<1>.end_angle", "boundary_paths[].edges[]<2>.start_angle",
        "boundary_paths[].edges[]<2>.end_angle"}},
      {"Dimension", {"rotation", "extension_line_rotation", "text_rotation"}},
      {"LineType", {"elements[].complex.rotation"}},
      {"VPort", {"view_twist", "snap_rotation"}},
      {"View", {"twist_angle"}},
  };
  for (const Angles& angles : kAngles) {
    if (angles.kind == kind)
      return std::find(angles.fields.begin(), angles.fields.end(), field) != angles.fields.end();
  }
  return false;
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
