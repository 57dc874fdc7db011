// The VISUALSTYLE reader: three record layouts read into one property list.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader/common_data.h"
#include "korvidan/io/dxf/reader/section_reader/decimal_parsers.h"
#include "korvidan/io/dxf/reader/section_reader/shading_objects.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

double style_real(const CodePair& pair) {
  return pair.real_value().value_or(0.0);
}
int32_t style_i32(const CodePair& pair) {
  return pair.int32_value().value_or(0);
}
int16_t style_i16(const CodePair& pair) {
  return pair.int16_value().value_or(0);
}

// A real cut toward zero and held within the i32 range; NaN and other kinds give 0.
int32_t style_i32_from_real(const CodePair& pair) {
  // A real outside the i32 range cannot be cast directly, since that conversion is undefined in
  // C++, so both limits are tested before the cast. 2147483650.0 gives 2147483647 and -3.9 gives
  // -3.
  const std::optional<double> real = pair.real_value();
  if (!real || std::isnan(*real)) return 0;
  if (*real <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (*real >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(*real);
}

// A pair parsed as an integer keeps its exact number; any other kind goes through the real path,
// so 2.9 gives 2.
int32_t style_i32_or_from_real(const CodePair& pair) {
  if (pair.parsed_kind == ParsedKind::Integer) return style_i32(pair);
  return style_i32_from_real(pair);
}

bool style_bool(const CodePair& pair) {
  return pair.boolean_value().value_or(false);
}

// A pair with no 16-bit number gets a second try from its text, and a number outside the 16-bit
// range, such as 70000, falls back to by-layer instead of wrapping to another index.
EntityColor style_colour(const CodePair& pair) {
  if (const std::optional<int16_t> number = pair.int16_value()) return EntityColor::from_aci(*number);
  if (const std::optional<int32_t> number = parse_i32_decimal(pair.value);
      number && *number >= std::numeric_limits<int16_t>::min() &&
      *number <= std::numeric_limits<int16_t>::max())
    return EntityColor::from_aci(static_cast<int16_t>(*number));
  return EntityColor::by_layer();
}

// Unlike style_colour, this does not retry the text: a pair without a 16-bit number becomes index
// 256, the by-layer index.
EntityColor style_list_colour(const CodePair& pair) {
  return EntityColor::from_aci(pair.int16_value().value_or(256));
}

EntityColor style_rgb(const CodePair& pair) {
  // The number packs red, green and blue from bits 16, 8 and 0, so 16711680 (0xFF0000) gives 255,
  // 0, 0. Bits above 23 are dropped by the narrowing casts.
  const uint32_t value = static_cast<uint32_t>(pair.int32_value().value_or(0));
  return EntityColor::from_rgb(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value));
}

// Text that does not parse leaves the field as it was, so an earlier good handle survives.
void take_style_handle(std::string_view text, Handle& field) {
  if (const std::optional<Handle> handle = parse_hex_digits(text)) field = *handle;
}

// The groups of the early layout in the order of the property list: the order in which the DWG
// record of the same layout holds the values. A saved file does not keep it (it writes 175 right
// after 75, where the DWG record keeps it after 174), so each value goes to its own place.
constexpr int kEarlyPropertyGroups[] = {40, 41, 63, 64,  65,  75,  42,  92,  66, 43, 76,  77,
                                        78, 67, 79, 170, 171, 290, 174, 175, 93, 44, 173, 45};

// The slot is the index in the table: 75 gives 5 and 175 gives 19. A code outside the table would
// give the table's length and so sort last.
std::size_t early_property_slot(int code) {
  const auto* found = std::find(std::begin(kEarlyPropertyGroups), std::end(kEarlyPropertyGroups), code);
  return static_cast<std::size_t>(found - std::begin(kEarlyPropertyGroups));
}

// Group 420 is left out because value_stage treats it as a value of its own, while 421 to 427 only
// refine a colour already read.
bool is_true_colour_group(int code) {
  return code >= 421 && code <= 427;
}

// The flags choose the layout and are never cleared. Until 177 arrives, pairs after the first 70
// are early values; 177 turns on value_mode, and a later 70 turns on list_mode, which therefore
// implies both other flags.
struct VisualStyleState {
  VisualStyle style;
  bool type_seen = false;
  bool value_mode = false;
  bool list_mode = false;
  int16_t property_count = 0;
  // The last value read, waiting for the 176 that carries its flags. A new value before that 176
  // replaces it, and one still waiting at the end of the record is dropped.
  std::optional<VisualStyleValue> pending;
  // Early-layout values in file order, kept apart from the style until finish() sorts them.
  std::vector<VisualStyleProperty> converted;
  // The place in the property list of each entry of the converted list.
  std::vector<std::size_t> converted_slots;
  // Groups 71, 72, 73, 90, 74 and 91.
  int32_t summary[6] = {};

  // A 176 with no waiting value is ignored, and the reset keeps a second 176 from adding the same
  // value twice.
  void append_pending(const CodePair& flags) {
    if (!pending) return;
    style.properties.push_back(
        VisualStyleProperty{std::move(*pending), static_cast<uint16_t>(style_i16(flags))});
    pending.reset();
  }

  // True when the pair ends here.
  bool list_stage(const CodePair& pair) {
    // A code handled here never reaches common_stage. That keeps a 90 in the list from overwriting
    // the summary number and a 176 from being handled twice; other codes, such as 5 or 330, return
    // false and go on.
    switch (pair.code) {
      case 1:
        pending.emplace(std::in_place_type<std::string>, pair.value);
        return true;
      case 40:
        pending.emplace(style_real(pair));
        return true;
      case 62:
        pending.emplace(style_list_colour(pair));
        return true;
      case 90:
        pending.emplace(style_i32(pair));
        return true;
      case 290:
        pending.emplace(style_bool(pair));
        return true;
      case 420:
        pending.emplace(style_rgb(pair));
        return true;
      case 176:
        append_pending(pair);
        return true;
      default:
        return false;
    }
  }

  // This only sets the waiting value; common_stage runs afterwards on the same pair and appends it
  // on 176. Groups 71 to 74, 90 and 91 become waiting values there, through set_summary.
  void value_stage(const CodePair& pair) {
    switch (pair.code) {
      case 40:
      case 41:
      case 42:
      case 43:
      case 44:
        pending.emplace(style_real(pair));
        break;
      case 75:
      case 76:
      case 77:
      case 78:
      case 79:
      case 92:
      case 93:
      case 170:
      case 171:
      case 173:
      case 175:
        pending.emplace(style_i32(pair));
        break;
      case 63:
      case 64:
      case 65:
      case 66:
      case 67:
        pending.emplace(style_colour(pair));
        break;
      case 290:
        pending.emplace(style_bool(pair));
        break;
      case 420:
        pending.emplace(style_rgb(pair));
        break;
      default:
        // 421 to 427: the true colour of the colour group before it (63 to 67 give 421 to 425).
        if (is_true_colour_group(pair.code) && pending && std::holds_alternative<EntityColor>(*pending))
          pending.emplace(style_rgb(pair));
        break;
    }
  }

  // Every early value gets flags of 1, as this layout takes none from the file. The two vectors
  // must grow together, because finish() looks up the slot of an entry by its index.
  void convert(int code, VisualStyleValue value) {
    converted.push_back(VisualStyleProperty{std::move(value), 1});
    converted_slots.push_back(early_property_slot(code));
  }

  void early_stage(const CodePair& pair) {
    switch (pair.code) {
      case 40:
      case 41:
      case 42:
      case 43:
      case 45:
        convert(pair.code, style_real(pair));
        break;
      // Group 44 is stored as an integer even though its neighbours stay real: 2.7 becomes 2.
      case 44:
        convert(pair.code, style_i32_from_real(pair));
        break;
      // These groups may be written as an integer or as a real, and both forms end up as an i32.
      case 75:
      case 78:
      case 92:
      case 93:
      case 170:
      case 173:
        convert(pair.code, style_i32_or_from_real(pair));
        break;
      case 76:
      case 77:
      case 79:
      case 171:
      case 174:
      case 175:
        convert(pair.code, style_i16(pair));
        break;
      case 63:
      case 64:
      case 65:
      case 66:
      case 67:
        convert(pair.code, style_colour(pair));
        break;
      case 290:
        convert(pair.code, style_bool(pair));
        break;
      default:
        // 420 to 427: the true colour of the colour group before it.
        if ((pair.code == 420 || is_true_colour_group(pair.code)) && !converted.empty() &&
            std::holds_alternative<EntityColor>(converted.back().value))
          converted.back().value = style_rgb(pair);
        break;
    }
  }

  // In value mode the number is also a property waiting for its 176, so it is held twice; finish()
  // later lets the property list decide the summary.
  void set_summary(int index, int32_t value) {
    summary[index] = value;
    if (value_mode) pending.emplace(value);
  }

  Result<void> common_stage(DxfCodeReader& reader, const CodePair& pair) {
    switch (pair.code) {
      case 2:
        style.description.assign(pair.value);
        break;
      case 5:
        // Only a zero handle is filled, so a later 5 cannot replace the first good one, while an
        // unreadable first 5 leaves room for the next.
        if (style.handle == 0) take_style_handle(pair.value, style.handle);
        break;
      case 330:
        take_style_handle(pair.value, style.owner);
        break;
      case 70:
        // The first 70 is the style type. A later one counts only after 177, where it gives the
        // property count and starts the list; a negative count becomes 0, which makes finish()
        // drop all properties.
        if (!type_seen) {
          style.style_type = static_cast<uint16_t>(style_i16(pair));
          type_seen = true;
        } else if (value_mode) {
          const int16_t count = style_i16(pair);
          property_count = count > 0 ? count : 0;
          list_mode = true;
        }
        break;
      case 71:
        set_summary(0, style_i16(pair));
        break;
      case 72:
        set_summary(1, style_i16(pair));
        break;
      case 73:
        set_summary(2, style_i16(pair));
        break;
      case 90:
        set_summary(3, style_i32(pair));
        break;
      case 74:
        set_summary(4, style_i32(pair));
        break;
      case 91:
        set_summary(5, style_i32(pair));
        break;
      case 176:
        if (value_mode) append_pending(pair);
        break;
      case 177:
        style.lead_value = static_cast<uint16_t>(style_i16(pair));
        // This takes effect from the next pair. Early values gathered before it stay in converted
        // and are not used by finish().
        value_mode = true;
        break;
      case 291:
        style.flag = style_bool(pair);
        break;
      case 102: {
        // Both helpers read on from the same reader, so the handles of the group do not come
        // through this switch, where a 330 would be taken as the owner.
        const std::string_view marker = trim_value_text(pair.value);
        if (marker == "{ACAD_REACTORS") {
          Result<std::vector<Handle>> reactors = read_reactor_handles(reader);
          if (!reactors) return std::unexpected(std::move(reactors.error()));
          style.reactors = std::move(*reactors);
        } else if (marker == "{ACAD_XDICTIONARY") {
          Result<std::optional<Handle>> xdictionary = read_xdictionary_handle(reader);
          if (!xdictionary) return std::unexpected(std::move(xdictionary.error()));
          style.xdictionary = *xdictionary;
        }
        break;
      }
      default:
        break;
    }
    return {};
  }

  void finish() {
    if (list_mode) {
      // The stated count is only an upper limit: extra properties are cut off, and a shorter list
      // stays as it is.
      if (style.properties.size() > static_cast<std::size_t>(property_count))
        style.properties.resize(static_cast<std::size_t>(property_count));
    } else if (!value_mode) {
      // Indices are sorted rather than the values, so the slots stay matched to their entries.
      // Values read as 75, 175, 42 have slots 5, 19, 6 and come out as 75, 42, 175.
      std::vector<std::size_t> order(converted.size());
      for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
      // By place, and by reading order among entries of one place.
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return converted_slots[a] != converted_slots[b] ? converted_slots[a] < converted_slots[b] : a < b;
      });
      style.properties.reserve(order.size());
      for (const std::size_t index : order) style.properties.push_back(std::move(converted[index]));
    }
    if (value_mode) {
      // Positions in the property list that supply groups 71, 72, 73, 90, 74 and 91, in that
      // order. A position past the end, or one that holds no integer, leaves the number read from
      // the group itself.
      static constexpr std::size_t kSources[6] = {0, 1, 2, 3, 7, 8};
      for (int index = 0; index < 6; ++index) {
        if (kSources[index] >= style.properties.size()) continue;
        const int32_t* number = std::get_if<int32_t>(&style.properties[kSources[index]].value);
        if (number == nullptr) continue;
        // The first three are 16-bit groups, so only the low 16 bits are kept, as signed: 65535
        // becomes -1.
        summary[index] = index < 3 ? static_cast<int16_t>(static_cast<uint16_t>(*number)) : *number;
      }
    }
    style.summary_values.assign(std::begin(summary), std::end(summary));
  }
};

}  // namespace

// Reads up to the next group 0, which is given back because it starts the following record. Input
// that ends without one is accepted, while a reader error discards the style.
Result<VisualStyle> read_visual_style(DxfCodeReader& reader) {
  VisualStyleState state;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    // The latest mode is tested first because the flags add up. The stage runs before
    // common_stage, so a pair that switches the mode is itself still read under the old one.
    if (state.list_mode) {
      if (state.list_stage(pair)) continue;
    } else if (state.value_mode) {
      state.value_stage(pair);
    } else if (state.type_seen) {
      state.early_stage(pair);
    }
    if (Result<void> common = state.common_stage(reader, pair); !common)
      return std::unexpected(std::move(common.error()));
  }
  state.finish();
  return std::move(state.style);
}

}  // namespace korvidan
