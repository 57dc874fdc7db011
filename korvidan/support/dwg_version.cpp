/*
 * Ties the last two characters of a version code to its release and layout family in one table,
 * which the lookups by code and by version both scan. The display texts come from separate
 * switches. A new release therefore needs a table row as well as a case in the version switch, and
 * a new family needs a case in the other one.
 */
#include "korvidan/support/dwg_version.h"

#include <array>

namespace korvidan {

namespace {

struct VersionCode {
  char suffix[2];
  DwgVersion version;
  DwgFormatClass format_class;
};

// The size must equal the number of rows: a spare row would be zero-filled, and from_version would
// then accept Unknown as R13R14.
constexpr std::array<VersionCode, 8> kVersionCodes{{
    {{'1', '2'}, DwgVersion::AC1012, DwgFormatClass::R13R14},
    {{'1', '4'}, DwgVersion::AC1014, DwgFormatClass::R13R14},
    {{'1', '5'}, DwgVersion::AC1015, DwgFormatClass::R2000},
    {{'1', '8'}, DwgVersion::AC1018, DwgFormatClass::R2004},
    {{'2', '1'}, DwgVersion::AC1021, DwgFormatClass::R2007},
    {{'2', '4'}, DwgVersion::AC1024, DwgFormatClass::R2010Plus},
    {{'2', '7'}, DwgVersion::AC1027, DwgFormatClass::R2010Plus},
    {{'3', '2'}, DwgVersion::AC1032, DwgFormatClass::R2010Plus},
}};

// The result points into the static table, so it stays valid and is not owned by the caller; null
// means no match.
const VersionCode* find_code(std::span<const uint8_t> code) {
  // The length test comes first because the tests below index up to code[5].
  if (code.size() != 6) return nullptr;
  if (code[0] != 'A' || (code[1] != 'C' && code[1] != 'D') || code[2] != '1' || code[3] != '0')
    return nullptr;
  for (const VersionCode& entry : kVersionCodes) {
    if (code[4] == static_cast<uint8_t>(entry.suffix[0]) && code[5] == static_cast<uint8_t>(entry.suffix[1]))
      return &entry;
  }
  return nullptr;
}

}  // namespace

template <>
std::optional<DwgVersion> from_code<DwgVersion>(std::span<const uint8_t> code) {
  if (const VersionCode* entry = find_code(code)) return entry->version;
  return std::nullopt;
}

template <>
std::optional<DwgFormatClass> from_code<DwgFormatClass>(std::span<const uint8_t> code) {
  if (const VersionCode* entry = find_code(code)) return entry->format_class;
  return std::nullopt;
}

Result<DwgFormatClass> from_version(DwgVersion version) {
  // Unknown has no row, so it runs through the loop to the error.
  for (const VersionCode& entry : kVersionCodes) {
    if (entry.version == version) return entry.format_class;
  }
  return std::unexpected(Error::unsupported_version("Unknown"));
}

std::string_view display_text(DwgVersion version) {
  // Without a default case, compilers can warn about an enumerator left out; the return after the
  // switch covers values outside the enumeration.
  switch (version) {
    case DwgVersion::Unknown:
      return "Unknown";
    case DwgVersion::AC1012:
      return "AC1012";
    case DwgVersion::AC1014:
      return "AC1014";
    case DwgVersion::AC1015:
      return "AC1015";
    case DwgVersion::AC1018:
      return "AC1018";
    case DwgVersion::AC1021:
      return "AC1021";
    case DwgVersion::AC1024:
      return "AC1024";
    case DwgVersion::AC1027:
      return "AC1027";
    case DwgVersion::AC1032:
      return "AC1032";
  }
  return "Unknown";
}

// The text names the family, not the release: a file of AC1014 shows "AC12" and one of AC1032
// shows "AC24".
std::string_view display_text(DwgFormatClass format_class) {
  switch (format_class) {
    case DwgFormatClass::R13R14:
      return "AC12";
    case DwgFormatClass::R2000:
      return "AC15";
    case DwgFormatClass::R2004:
      return "AC18";
    case DwgFormatClass::R2007:
      return "AC21";
    case DwgFormatClass::R2010Plus:
      return "AC24";
  }
  return "AC24";
}

// Only Unknown differs from the display text, by its capitals, so the two texts are not
// interchangeable.
std::string_view version_code_text(DwgVersion version) {
  return version == DwgVersion::Unknown ? std::string_view("UNKNOWN") : display_text(version);
}

}  // namespace korvidan
