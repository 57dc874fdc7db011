#include "control/legacy_values.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

namespace orvane::control {
namespace {

struct NamedColor {
  std::string_view name;  // lower case
  uint32_t value;
};

// Plain colours are 0x00BBGGRR; values with the top bit set are system colours (0x80000000 plus the
// system colour index; index 25 has no name).
constexpr NamedColor kNamedColors[] = {
    {"clblack", 0x00000000},
    {"clmaroon", 0x00000080},
    {"clgreen", 0x00008000},
    {"clolive", 0x00008080},
    {"clnavy", 0x00800000},
    {"clpurple", 0x00800080},
    {"clteal", 0x00808000},
    {"clgray", 0x00808080},
    {"clsilver", 0x00C0C0C0},
    {"clred", 0x000000FF},
    {"cllime", 0x0000FF00},
    {"clyellow", 0x0000FFFF},
    {"clblue", 0x00FF0000},
    {"clfuchsia", 0x00FF00FF},
    {"claqua", 0x00FFFF00},
    {"clwhite", 0x00FFFFFF},
    {"clmoneygreen", 0x00C0DCC0},
    {"clskyblue", 0x00F0CAA6},
    {"clcream", 0x00F0FBFF},
    {"clmedgray", 0x00A4A0A0},
    {"clnone", 0x1FFFFFFF},
    {"cldefault", 0x20000000},
    {"clscrollbar", 0x80000000},
    {"clbackground", 0x80000001},
    {"clactivecaption", 0x80000002},
    {"clinactivecaption", 0x80000003},
    {"clmenu", 0x80000004},
    {"clwindow", 0x80000005},
    {"clwindowframe", 0x80000006},
    {"clmenutext", 0x80000007},
    {"clwindowtext", 0x80000008},
    {"clcaptiontext", 0x80000009},
    {"clactiveborder", 0x8000000A},
    {"clinactiveborder", 0x8000000B},
    {"clappworkspace", 0x8000000C},
    {"clhighlight", 0x8000000D},
    {"clhighlighttext", 0x8000000E},
    {"clbtnface", 0x8000000F},
    {"clbtnshadow", 0x80000010},
    {"clgraytext", 0x80000011},
    {"clbtntext", 0x80000012},
    {"clinactivecaptiontext", 0x80000013},
    {"clbtnhighlight", 0x80000014},
    {"cl3ddkshadow", 0x80000015},
    {"cl3dlight", 0x80000016},
    {"clinfotext", 0x80000017},
    {"clinfobk", 0x80000018},
    {"clhotlight", 0x8000001A},
    {"clgradientactivecaption", 0x8000001B},
    {"clgradientinactivecaption", 0x8000001C},
    {"clmenuhighlight", 0x8000001D},
    {"clmenubar", 0x8000001E},
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool ParseLegacyColor(const EncodedValue& bytes, uint32_t& out) {
  int64_t integer = 0;
  if (DecodeIntegerValue(bytes, integer)) {
    if (integer < std::numeric_limits<int32_t>::min() || integer > std::numeric_limits<uint32_t>::max())
      return false;
    out = static_cast<uint32_t>(integer);
    return true;
  }
  std::string text;
  if (!DecodeNarrowStringValue(bytes, text)) return false;
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const NamedColor& color : kNamedColors) {
    if (text == color.name) {
      out = color.value;
      return true;
    }
  }
  if (text.size() < 2 || text.size() > 9 || text[0] != '$') return false;
  uint32_t value = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  out = value;
  return true;
}

namespace {

// numerator / denominator (positive) to the nearest integer, halves away from zero.
int64_t DivideRounded(int64_t numerator, int64_t denominator) {
  const int64_t half = denominator / 2;
  return (numerator < 0 ? numerator - half : numerator + half) / denominator;
}

}  // namespace

// Both directions round to the nearest: a pixel is 26.46 HIMETRIC, so a size taken to HIMETRIC and
// back comes out as it went in, and a control loaded and saved any number of times keeps its size
// (truncated both ways, it lost a pixel at each round).
std::optional<int32_t> PixelsToHimetric(int64_t pixels) {
  // Far beyond every count whose HIMETRIC fits 32 bits, and well short of overflowing x 2540.
  constexpr int64_t kLimit = int64_t{1} << 32;
  if (pixels > kLimit || pixels < -kLimit) return std::nullopt;
  const int64_t himetric = DivideRounded(pixels * 2540, 96);
  if (himetric < std::numeric_limits<int32_t>::min() || himetric > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(himetric);
}

int32_t HimetricToPixels(int32_t himetric) {
  return static_cast<int32_t>(DivideRounded(int64_t{himetric} * 96, 2540));
}

std::optional<int64_t> FontHeightToSize(int64_t height) {
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 7500;
  if (height > kLimit || height < -kLimit) return std::nullopt;
  return (height < 0 ? -height : height) * 7500;
}

// (size x -96) / 720000 is exactly -(size / 7500), which cannot overflow.
int64_t FontSizeToHeight(int64_t size) {
  return -(size / 7500);
}

namespace {

uint32_t own_bytes(const LegacyOwnProperty& own) {
  return static_cast<uint32_t>(1 + own.name.size()) + own.value_bytes;
}

// The bytes of the wide string a save writes back for a text value that the load applies: the
// caption and the font's name, a string or a wide string (tags 6, 12, 20 and 18; an identifier is
// applied as no text). A narrow text's bytes give at most one UTF-16 unit each, whether the code page
// or UTF-8 converts them; a wide text comes back as it is. None for a value the load does not apply:
// the save writes the control's own text instead.
std::optional<uint64_t> saved_text_bytes(const EncodedValue& value) {
  if (value.empty()) return std::nullopt;
  std::string narrow;
  switch (value[0]) {
    case 6:
    case 12:
    case 20:
      if (!DecodeNarrowStringValue(value, narrow)) return std::nullopt;
      return 5 + 2 * uint64_t{narrow.size()};
    case 18: {
      std::u16string wide;
      if (!DecodeWideStringValue(value, wide)) return std::nullopt;
      return value.size();
    }
    default:
      return std::nullopt;
  }
}

uint32_t raised(uint32_t limit, uint64_t room) {
  return static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{limit} + room, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

ComponentStreamLimits LegacyStateLimits(const ComponentStreamLimits& kept) {
  uint64_t bytes = 0;
  uint64_t elements = 0;
  for (const LegacyOwnProperty& own : kLegacyOwnProperties) {
    bytes += own_bytes(own);
    elements += 1 + own.value_elements;
  }
  return {raised(kept.max_size, bytes), kept.max_depth, raised(kept.max_elements, elements)};
}

bool LegacyStateFits(const StreamComponent& root, uint64_t bytes, uint64_t elements,
                     const ComponentStreamLimits& kept) {
  // The first property of each own name, as FindStreamProperty finds it (and a save replaces it),
  // in one walk of the root's list.
  constexpr size_t kOwn = std::size(kLegacyOwnProperties);
  const StreamProperty* found[kOwn] = {};
  size_t missing = kOwn;
  for (const StreamProperty& property : root.properties) {
    for (size_t k = 0; k < kOwn; ++k) {
      if (found[k] == nullptr && EqualIgnoringAsciiCase(property.name, kLegacyOwnProperties[k].name)) {
        found[k] = &property;
        --missing;
        break;
      }
    }
    if (missing == 0) break;
  }
  // What each takes, up to its room, is carried free: a save writes it within its room, or leaves
  // it as it was loaded and no larger. A text the load applies is written back as the text it was:
  // what the save writes beyond the room and beyond what the stream held counts too.
  uint64_t free_bytes = 0;
  uint64_t free_elements = 0;
  for (size_t k = 0; k < kOwn; ++k) {
    const StreamProperty* property = found[k];
    if (property == nullptr) continue;
    const LegacyOwnProperty& own = kLegacyOwnProperties[k];
    const uint64_t stored = 1 + property->name.size() + property->value.size();
    uint64_t written = 0;
    if (own.applied_text) {
      if (const std::optional<uint64_t> text = saved_text_bytes(property->value))
        written = 1 + property->name.size() + *text;
    }
    free_bytes += stored + own_bytes(own) - std::max({stored, written, uint64_t{own_bytes(own)}});
    free_elements += 1 + ValueElementsUpTo(property->value, own.value_elements);
  }
  return bytes - std::min(bytes, free_bytes) <= kept.max_size &&
         elements - std::min(elements, free_elements) <= kept.max_elements;
}

}  // namespace orvane::control
