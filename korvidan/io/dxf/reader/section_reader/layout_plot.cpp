// LAYOUT and PLOTSETTINGS records: a layout with its page setup, and a page setup standing alone.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/io/dxf/reader/section_reader/layout_style_objects.h"
#include "korvidan/io/dxf/reader/section_reader/tables.h"
#include "korvidan/objects/layout.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

// Replaces the handle with the one of the text when the text is a handle as it stands.
void take_plot_handle(std::string_view text, Handle& field) {
  // The assignment happens only on a successful parse, and callers build on that: a handle field
  // that is still 0 after a bad text can be filled by a later group 5.
  if (const std::optional<Handle> handle = parse_hex_digits(text)) field = *handle;
}

// Numbers of the page-setup part of a layout, read from the kept texts. Text files pad numbers
// ("   688"), so the text is trimmed first, as the code reader does for every typed value.
std::optional<double> layout_plot_real(std::string_view text) {
  // Empty when the trimmed text is no decimal number, which leaves it to the caller to keep the
  // value it has.
  return parse_decimal_double(trim_value_text(text));
}
// Parses into 64 bits so that the callers can test the range before they narrow: "40000" arrives
// here as 40000 and is refused later, instead of wrapping to a negative 16-bit number.
std::optional<int64_t> layout_plot_integer(std::string_view text) {
  return parse_decimal_i64(trim_value_text(text));
}

// A text that is no number changes nothing, so the field keeps its default or the value of an
// earlier pair with the same code.
void set_layout_plot_real(std::string_view text, double& field) {
  if (const std::optional<double> value = layout_plot_real(text)) field = *value;
}

// A signed 16-bit value kept in one of the layout's 16-bit members.
void set_layout_plot_i16(std::string_view text, uint16_t& field) {
  // The range tested is the signed one although the field is unsigned. "-1" is stored as 65535,
  // while "40000" is refused even though it would fit the field.
  const std::optional<int64_t> value = layout_plot_integer(text);
  if (value && *value >= INT16_MIN && *value <= INT16_MAX) field = static_cast<uint16_t>(*value);
}

// Interprets the kept page-setup pairs of a layout in file order; a later pair of a code replaces
// an earlier one.
void apply_layout_plot_groups(Layout& layout, const std::vector<std::pair<int16_t, std::string>>& groups) {
  // The strings are copied out of the pairs, not moved, because read_layout keeps the same list in
  // the layout afterwards.
  for (const auto& [code, text] : groups) {
    // Several of these codes mean something else in the layout data: 1 is the page setup name here
    // but the layout name in apply_layout_data_pair, and 70 and 76 differ in the same way. The two
    // switches therefore cannot be merged.
    switch (code) {
      case 1:
        layout.page_setup_name = text;
        break;
      case 2:
        layout.printer_config = text;
        break;
      case 4:
        layout.paper_size = text;
        break;
      case 6:
        layout.plot_view_name = text;
        break;
      case 7:
        layout.current_style_sheet = text;
        break;
      case 40:
        set_layout_plot_real(text, layout.left_margin);
        break;
      case 41:
        set_layout_plot_real(text, layout.bottom_margin);
        break;
      case 42:
        set_layout_plot_real(text, layout.right_margin);
        break;
      case 43:
        set_layout_plot_real(text, layout.top_margin);
        break;
      case 44:
        set_layout_plot_real(text, layout.paper_width);
        break;
      case 45:
        set_layout_plot_real(text, layout.paper_height);
        break;
      case 46:
        // The page setup gives x and y consecutive codes (46 and 47, 48 and 49, 140 and 141, 148
        // and 149), not codes ten apart as the points of the layout data have.
        set_layout_plot_real(text, layout.plot_origin.x);
        break;
      case 47:
        set_layout_plot_real(text, layout.plot_origin.y);
        break;
      case 48:
        set_layout_plot_real(text, layout.window_min.x);
        break;
      case 49:
        set_layout_plot_real(text, layout.window_min.y);
        break;
      case 140:
        set_layout_plot_real(text, layout.window_max.x);
        break;
      case 141:
        set_layout_plot_real(text, layout.window_max.y);
        break;
      case 142:
        set_layout_plot_real(text, layout.print_scale_numerator);
        break;
      case 143:
        set_layout_plot_real(text, layout.print_scale_denominator);
        break;
      case 147:
        set_layout_plot_real(text, layout.scale_factor);
        break;
      case 148:
        set_layout_plot_real(text, layout.paper_image_origin.x);
        break;
      case 149:
        set_layout_plot_real(text, layout.paper_image_origin.y);
        break;
      case 70: {
        // The flag word is read as a signed 32-bit number and its bits are reused unsigned: "-1"
        // becomes 0xFFFFFFFF. The unsigned spelling "4294967295" is above INT32_MAX and leaves the
        // flags as they were.
        const std::optional<int64_t> word = layout_plot_integer(text);
        if (word && *word >= INT32_MIN && *word <= INT32_MAX) {
          layout.plot_flags = PlotLayoutFlags::from_word(static_cast<uint32_t>(*word));
        }
        break;
      }
      case 72:
        set_layout_plot_i16(text, layout.paper_units);
        break;
      case 73:
        // Codes 72 to 77 are stored here without a check against their enumerations: a rotation of
        // 9 stays 9 in a layout, while read_plot_settings turns it into 0. Code that uses these
        // members has to expect such values.
        set_layout_plot_i16(text, layout.plot_rotation);
        break;
      case 74:
        set_layout_plot_i16(text, layout.plot_type);
        break;
      case 75:
        set_layout_plot_i16(text, layout.standard_scale_type);
        break;
      case 76:
        set_layout_plot_i16(text, layout.shade_plot_mode);
        break;
      case 77:
        set_layout_plot_i16(text, layout.shade_plot_resolution);
        break;
      case 78:
        set_layout_plot_i16(text, layout.shade_plot_dpi);
        break;
      case 333:
        // Unlike the numbers above, the handle text is not trimmed, so a padded one leaves the
        // field unchanged.
        take_plot_handle(text, layout.shade_plot_handle);
        break;
      default:
        // An unknown code sets no member, but its pair is still kept in the layout's
        // plot_setting_groups.
        break;
    }
  }
}

// The body of a "{ACAD_XDICTIONARY" or "{ACAD_REACTORS" group of a layout: each pair of `code`
// with a handle text goes to `take`. The group ends at the next 102 (consumed, whatever its text)
// or the end of the stream; a group whose closing 102 is missing ends at the next group 0, which is
// given back, so that it does not swallow the records after it.
template <class Take>
Result<void> read_layout_brace_group(DxfCodeReader& reader, int32_t code, Take take) {
  // Pairs are read straight from the code reader, so this loop has to watch for group 0 itself.
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    // The end of the stream counts as a normal end: the handles passed to `take` so far stand, and
    // the caller meets the same end on its next read.
    if (!*next) return {};
    const CodePair& pair = **next;
    if (pair.code == 0) {
      // The pair given back is the one that ends the record for read_layout, whose next read finds
      // it again.
      reader.push_back(pair);
      return {};
    }
    if (pair.code == 102) return {};
    // Pairs of other codes, and handles that do not parse, are consumed and dropped. They never
    // reach the part switch of read_layout, so a 330 inside a dictionary group cannot be taken for
    // the owner.
    if (pair.code == code) {
      if (const std::optional<Handle> handle = parse_hex_digits(pair.value)) take(*handle);
    }
  }
}

// Says which section of a LAYOUT record the current group belongs to, since one code can have a
// different meaning in each: 330 is the owner in Common, the block record in Layout, and merely a
// kept pair in Plot.
enum class LayoutPart : uint8_t { Common, Plot, Layout };

// One group of the layout data (after "AcDbLayout").
void apply_layout_data_pair(Layout& layout, const CodePair& pair) {
  // For the points, the tens digit of the code picks the coordinate and the units digit the point:
  // 12, 22 and 32 are x, y and z of insertion_base. The limits have no third code because only
  // their x and y are read.
  switch (pair.code) {
    case 1:
      layout.name = std::string(pair.value);
      break;
    case 10:
      // Each coordinate is written on its own as it comes. A 10 without its 20 changes x alone,
      // and nothing checks that a point is complete.
      set_real(pair, layout.limits_min.x);
      break;
    case 20:
      set_real(pair, layout.limits_min.y);
      break;
    case 11:
      set_real(pair, layout.limits_max.x);
      break;
    case 21:
      set_real(pair, layout.limits_max.y);
      break;
    case 12:
      set_real(pair, layout.insertion_base.x);
      break;
    case 22:
      set_real(pair, layout.insertion_base.y);
      break;
    case 32:
      set_real(pair, layout.insertion_base.z);
      break;
    case 13:
      set_real(pair, layout.ucs_origin.x);
      break;
    case 23:
      set_real(pair, layout.ucs_origin.y);
      break;
    case 33:
      set_real(pair, layout.ucs_origin.z);
      break;
    case 14:
      set_real(pair, layout.extents_min.x);
      break;
    case 24:
      set_real(pair, layout.extents_min.y);
      break;
    case 34:
      set_real(pair, layout.extents_min.z);
      break;
    case 15:
      set_real(pair, layout.extents_max.x);
      break;
    case 25:
      set_real(pair, layout.extents_max.y);
      break;
    case 35:
      set_real(pair, layout.extents_max.z);
      break;
    case 16:
      set_real(pair, layout.ucs_x_axis.x);
      break;
    case 26:
      set_real(pair, layout.ucs_x_axis.y);
      break;
    case 36:
      set_real(pair, layout.ucs_x_axis.z);
      break;
    case 17:
      set_real(pair, layout.ucs_y_axis.x);
      break;
    case 27:
      set_real(pair, layout.ucs_y_axis.y);
      break;
    case 37:
      set_real(pair, layout.ucs_y_axis.z);
      break;
    case 146:
      set_real(pair, layout.elevation);
      break;
    case 70:
      // The signed value keeps its bits in the unsigned member, so -1 is stored as 65535. A pair
      // without a 16-bit value leaves the member alone; 71 and 76 work the same way.
      if (const std::optional<int16_t> v = pair.int16_value())
        layout.layout_flags = static_cast<uint16_t>(*v);
      break;
    case 71:
      if (const std::optional<int16_t> v = pair.int16_value()) layout.tab_order = static_cast<uint16_t>(*v);
      break;
    case 76:
      if (const std::optional<int16_t> v = pair.int16_value())
        layout.ortho_view_type = static_cast<uint16_t>(*v);
      break;
    case 330:
      // In this part a 330 is the block record. The owner also comes as a 330, but before the
      // markers, and read_layout takes it there.
      take_plot_handle(pair.value, layout.block_record_handle);
      break;
    case 331:
      take_plot_handle(pair.value, layout.viewport_handle);
      break;
    case 345:
      take_plot_handle(pair.value, layout.named_ucs_handle);
      break;
    case 346:
      take_plot_handle(pair.value, layout.base_ucs_handle);
      break;
    default:
      break;
  }
}

// The enumerations of a page setup keep the values they define; anything else takes `fallback`.
uint8_t plot_enum_in_range(int16_t value, int16_t low, int16_t high, uint8_t fallback) {
  // Both bounds are included, and the signed value is tested before it is narrowed, so 256 cannot
  // turn into 0. With the bounds 0 and 5 and the fallback 4, a value of 5 stays 5, while 6 and -1
  // give 4.
  return value >= low && value <= high ? static_cast<uint8_t>(value) : fallback;
}

}  // namespace

// Walks the record once and sends each group to the section opened by the latest known marker.
// Layout data is applied at once. Page-setup pairs are only collected, then interpreted after the
// loop.
Result<Layout> read_layout(DxfCodeReader& reader) {
  Layout layout;
  LayoutPart part = LayoutPart::Common;
  // A flag of its own is needed because the owner field cannot tell "not yet seen" from a first
  // 330 that held a bad or zero handle.
  bool owner_seen = false;
  std::vector<std::pair<int16_t, std::string>> plot_groups;
  for (;;) {
    Result<std::optional<CodePair>> next = tables::next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    // Leaves the loop instead of returning, since the collected page-setup pairs still have to be
    // applied.
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 100) {
      // Any other marker leaves the part as it is, so the groups behind it are treated like those
      // before it. The two sections may come in either order, or more than once.
      if (pair.value == "AcDbLayout") part = LayoutPart::Layout;
      if (pair.value == "AcDbPlotSettings") part = LayoutPart::Plot;
      continue;
    }
    if (pair.code == 102) {
      // Starts as a success, so a 102 with any other text, a lone closing one included, is simply
      // passed over. The pairs inside such an unknown group then go through the part switch as
      // ordinary groups.
      Result<void> group{};
      if (pair.value == "{ACAD_XDICTIONARY") {
        // A second dictionary handle replaces the first, whereas reactors are appended in file
        // order with duplicates kept.
        group = read_layout_brace_group(reader, 360, [&](Handle h) { layout.xdictionary = h; });
      } else if (pair.value == "{ACAD_REACTORS") {
        group = read_layout_brace_group(reader, 330, [&](Handle h) { layout.reactors.push_back(h); });
      }
      if (!group) return std::unexpected(std::move(group.error()));
      continue;
    }
    switch (part) {
      case LayoutPart::Common:
        if (pair.code == 5) {
          // The first handle that parses to something other than 0 wins; a later 5 no longer
          // changes it.
          if (layout.handle == 0) take_plot_handle(pair.value, layout.handle);
        } else if (pair.code == 330 && !owner_seen) {
          // Set before the handle is parsed: a first 330 with a bad text still uses up the owner,
          // and a second 330 is not tried in its place.
          owner_seen = true;
          take_plot_handle(pair.value, layout.owner);
        }
        break;
      case LayoutPart::Plot:
        // The kept list holds 16-bit codes; a wider code is no group of a page setup, and cutting
        // it down could make it pass for one.
        if (pair.code >= INT16_MIN && pair.code <= INT16_MAX) {
          // For example, 65606 cut down to 16 bits would be 70 and would overwrite the plot flags.
          plot_groups.emplace_back(static_cast<int16_t>(pair.code), std::string(pair.value));
        }
        break;
      case LayoutPart::Layout:
        apply_layout_data_pair(layout, pair);
        break;
    }
  }
  // The pairs have to be applied before the move, which gives the list away to the layout. A
  // record without page-setup pairs keeps the defaults of those members.
  if (!plot_groups.empty()) {
    apply_layout_plot_groups(layout, plot_groups);
    layout.plot_setting_groups = std::move(plot_groups);
  }
  return layout;
}

// Needs no parts and no second pass: every code has a single meaning here except 330 and 360,
// which depend on the open 102 group. Values are therefore set from the typed pairs as they
// arrive.
Result<PlotSettings> read_plot_settings(DxfCodeReader& reader) {
  PlotSettings settings;
  std::optional<std::string> group;  // the text of the latest 102, until a "}"
  bool owner_claimed = false;
  for (;;) {
    Result<std::optional<CodePair>> next = tables::next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return settings;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 1:
        settings.page_setup_name = std::string(pair.value);
        break;
      case 2:
        settings.printer_config = std::string(pair.value);
        break;
      case 4:
        settings.paper_size = std::string(pair.value);
        break;
      case 6:
        settings.plot_view_name = std::string(pair.value);
        break;
      case 7:
        settings.current_style_sheet = std::string(pair.value);
        break;
      case 5:
        if (settings.handle == 0) take_plot_handle(pair.value, settings.handle);
        break;
      case 40:
        set_real(pair, settings.left_margin);
        break;
      case 41:
        set_real(pair, settings.bottom_margin);
        break;
      case 42:
        set_real(pair, settings.right_margin);
        break;
      case 43:
        set_real(pair, settings.top_margin);
        break;
      case 44:
        set_real(pair, settings.paper_width);
        break;
      case 45:
        set_real(pair, settings.paper_height);
        break;
      case 46:
        set_real(pair, settings.plot_origin.x);
        break;
      case 47:
        set_real(pair, settings.plot_origin.y);
        break;
      case 48:
        set_real(pair, settings.window_min.x);
        break;
      case 49:
        set_real(pair, settings.window_min.y);
        break;
      case 140:
        set_real(pair, settings.window_max.x);
        break;
      case 141:
        set_real(pair, settings.window_max.y);
        break;
      case 142:
        set_real(pair, settings.print_scale_numerator);
        break;
      case 143:
        set_real(pair, settings.print_scale_denominator);
        break;
      case 147:
        set_real(pair, settings.scale_factor);
        break;
      case 148:
        set_real(pair, settings.paper_image_origin.x);
        break;
      case 149:
        set_real(pair, settings.paper_image_origin.y);
        break;
      case 70:
        if (const std::optional<int32_t> word = pair.int32_value()) {
          settings.plot_flags = PlotLayoutFlags::from_word(static_cast<uint32_t>(*word));
        }
        break;
      case 72:
      case 73:
      case 74:
      case 75:
      case 76:
      case 77:
      case 78: {
        const std::optional<int16_t> v = pair.int16_value();
        // Leaves the outer switch, so a pair without a 16-bit value skips the range rules and the
        // member keeps what it had instead of taking the fallback.
        if (!v) break;
        switch (pair.code) {
          case 72:
            // Only 1 and 2 pass; 0, 3 and negative values all end as 0.
            settings.paper_units = *v == 1 || *v == 2 ? static_cast<uint8_t>(*v) : 0;
            break;
          case 73:
            settings.plot_rotation = plot_enum_in_range(*v, 0, 3, 0);
            break;
          case 74:
            settings.plot_type = plot_enum_in_range(*v, 0, 5, 4);
            // Out of range gives 4 here and 2 for the shade plot resolution, not 0 as for rotation
            // and shade plot mode.
            break;
          case 75:
            settings.standard_scale_type = plot_standard_scale_type(*v);
            break;
          case 76:
            settings.shade_plot_mode = plot_enum_in_range(*v, 0, 3, 0);
            break;
          case 77:
            settings.shade_plot_resolution = plot_enum_in_range(*v, 0, 5, 2);
            break;
          default:
            // No range applies: -1 is stored as 65535, as it is for a layout.
            settings.shade_plot_dpi = static_cast<uint16_t>(*v);
            break;  // 78, its 16 bits
        }
        break;
      }
      case 102:
        // Any 102 replaces the remembered text, so a new group takes over from one that was never
        // closed.
        group = std::string(pair.value);
        break;
      case 330:
        // Inside any group a 330 is never the owner: it is a reactor in the reactors group and is
        // ignored in the others. Only a 330 outside all groups can claim the owner, and only the
        // first one does.
        if (group) {
          if (*group == "{ACAD_REACTORS") {
            if (const std::optional<Handle> h = parse_hex_digits(pair.value)) settings.reactors.push_back(*h);
          }
        } else if (!owner_claimed) {
          owner_claimed = true;
          take_plot_handle(pair.value, settings.owner);
        }
        break;
      case 333:
        take_plot_handle(pair.value, settings.shade_plot_handle);
        break;
      case 360:
        // A 360 outside the dictionary group is ignored.
        if (group && *group == "{ACAD_XDICTIONARY") {
          if (const std::optional<Handle> h = parse_hex_digits(pair.value)) settings.xdictionary = *h;
        }
        break;
      default:
        break;
    }
    // Runs after the switch, so the "}" that case 102 has just stored is cleared in the same round
    // and the next 330 counts as outside a group.
    if (group && *group == "}") group.reset();
  }
}

}  // namespace korvidan
