// TABLESTYLE, MLINESTYLE and MLEADERSTYLE records.
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/io/dxf/reader/section_reader/layout_style_objects.h"
#include "korvidan/io/dxf/reader/section_reader/mleader_context.h"
#include "korvidan/io/dxf/reader/section_reader/tables.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

void take_style_handle(const CodePair& pair, Handle& field) {
  if (const std::optional<Handle> handle = parse_hex_digits(pair.value)) field = *handle;
}

// --- Table style ---------------------------------------------------------------------------------

// The text and fill colours of a table cell style (62, 63): 257 is ByEntity (no fill, where the DWG
// record of the same style holds ByEntity); another value above 256 keeps its low 8 bits; then 0 is
// ByBlock, 256 ByLayer, 1 to 255 an index, a negative value the index of its magnitude.
EntityColor table_cell_color(int16_t value) {
  int32_t v = value;
  if (v == 257) return EntityColor::by_entity();
  if (v > 256) v &= 0xFF;
  if (v == 0) return EntityColor::by_block();
  if (v == 256) return EntityColor::by_layer();
  if (v < 0) v = -v;
  return EntityColor::from_index(static_cast<uint8_t>(v > 255 ? 255 : v));
}

// The border of a cell style that a border group addresses, by the group's code; none for other
// codes. The six borders are left, right, top, bottom, inside horizontal and inside vertical.
std::optional<TableBorder> table_border_of_code(int32_t code) {
  // Line weights 274-279, visibility 284-289, colour indexes 64-69 and RGB colours 422-427 list the
  // borders in the same order: top, inside horizontal, bottom, left, inside vertical, right.
  static constexpr TableBorder kOrder[] = {
      TableBorder::Top,  TableBorder::InsideHorizontal, TableBorder::Bottom,
      TableBorder::Left, TableBorder::InsideVertical,   TableBorder::Right};
  for (const int32_t first : {274, 284, 64, 422}) {
    if (code >= first && code < first + 6) return kOrder[code - first];
  }
  return std::nullopt;
}

// Applies one group to the cell style that the latest group 7 opened.
void apply_table_cell_style_pair(TableCellStyle& style, const CodePair& pair) {
  switch (pair.code) {
    case 1:
      style.format = std::string(pair.value);
      return;
    case 140:
      set_real(pair, style.text_height);
      return;
    case 170:
      if (const std::optional<int32_t> v = pair.int32_value(); v && *v >= INT16_MIN && *v <= UINT16_MAX) {
        style.alignment = *v >= 1 && *v <= 9 ? static_cast<int16_t>(*v) : int16_t{5};
      }
      return;
    case 62:
      if (const std::optional<int16_t> v = pair.int16_value()) style.text_color = table_cell_color(*v);
      return;
    case 63:
      if (const std::optional<int16_t> v = pair.int16_value()) style.fill_color = table_cell_color(*v);
      return;
    case 420:
      if (const std::optional<int32_t> v = pair.int32_value()) style.text_color = true_color_of(*v);
      return;
    case 421:
      if (const std::optional<int32_t> v = pair.int32_value()) style.fill_color = true_color_of(*v);
      return;
    case 90:
      if (const std::optional<int32_t> v = pair.int32_value()) style.data_type = *v;
      return;
    case 91:
      if (const std::optional<int32_t> v = pair.int32_value()) style.unit_type = *v;
      return;
    case 283:
      if (const std::optional<int64_t> v = pair.int64_value()) style.fill_enabled = *v != 0;
      return;
    default:
      break;
  }
  const std::optional<TableBorder> border = table_border_of_code(pair.code);
  if (!border) return;
  TableCellBorder& b = style.borders[static_cast<std::size_t>(*border)];
  if (pair.code >= 274 && pair.code <= 279) {
    if (const std::optional<int16_t> v = pair.int16_value()) b.line_weight = line_weight_of(*v);
  } else if (pair.code >= 284 && pair.code <= 289) {
    // The file says whether the border shows; the record keeps whether it is hidden.
    if (const std::optional<int64_t> v = pair.int64_value()) b.visibility_flag = *v == 0;
  } else if (pair.code >= 64 && pair.code <= 69) {
    if (const std::optional<int16_t> v = pair.int16_value()) b.color = EntityColor::from_aci(*v);
  } else {
    if (const std::optional<int32_t> v = pair.int32_value()) b.color = true_color_of(*v);
  }
}

bool is_table_cell_style_code(int32_t code) {
  return code == 1 || code == 62 || code == 63 || (code >= 64 && code <= 69) || code == 90 || code == 91 ||
         code == 140 || code == 170 || (code >= 274 && code <= 289) || (code >= 420 && code <= 427);
}

// --- Multileader style ---------------------------------------------------------------------------

// The low 16 bits of a 32-bit group, read as a signed number.
std::optional<int16_t> mleader_low_bits(const CodePair& pair) {
  const std::optional<int32_t> v = pair.int32_value();
  if (!v) return std::nullopt;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(*v) & 0xFFFFu));
}

// A handle of 0 names nothing: the field becomes absent, as a DWG record's null handle leaves it.
void set_mleader_optional_handle(const CodePair& pair, std::optional<Handle>& field) {
  if (const std::optional<Handle> handle = parse_hex_digits(pair.value)) {
    field = *handle == 0 ? std::nullopt : std::optional<Handle>(*handle);
  }
}

// The groups of a multileader style kept as one bit of a settings field: four enumerations, kept
// as whether their value is 1, and the flags that have no field of their own.
struct MLeaderStyleBit {
  int32_t code;
  uint16_t MLeaderStyleSettings::*field;
  uint16_t bit;
  bool enumeration;
};
constexpr MLeaderStyleBit kMLeaderStyleBits[] = {
    {171, &MLeaderStyleSettings::spare_value7, kMLeaderStyleDrawMultiLeaderOrder, true},
    {172, &MLeaderStyleSettings::spare_value7, kMLeaderStyleDrawLeaderOrder, true},
    {177, &MLeaderStyleSettings::spare_value7, kMLeaderStyleBlockConnectionType, true},
    {271, &MLeaderStyleSettings::spare_value7, kMLeaderStyleTextAttachmentDirection, true},
    {293, &MLeaderStyleSettings::spare_value6, kMLeaderStyleBlockScaleEnabled, false},
    {294, &MLeaderStyleSettings::spare_value6, kMLeaderStyleBlockRotationEnabled, false},
    {295, &MLeaderStyleSettings::spare_value6, kMLeaderStylePropertyOverridden, false},
    {297, &MLeaderStyleSettings::spare_value6, kMLeaderStyleAlwaysAlignTextLeft, false},
    {298, &MLeaderStyleSettings::spare_value6, kMLeaderStyleTrailingFlag, false},
};

// Sets or clears the bit that `pair` gives, when its code is one of kMLeaderStyleBits and its value
// of the right kind.
void apply_mleader_style_bit(MLeaderStyleSettings& settings, const CodePair& pair) {
  for (const MLeaderStyleBit& entry : kMLeaderStyleBits) {
    if (entry.code != pair.code) continue;
    std::optional<bool> on;
    if (entry.enumeration) {
      if (const std::optional<int16_t> v = pair.int16_value()) on = *v == 1;
    } else {
      on = pair.boolean_value();
    }
    if (!on) return;
    uint16_t& bits = settings.*entry.field;
    bits = static_cast<uint16_t>(*on ? bits | entry.bit : bits & ~entry.bit);
    return;
  }
}

}  // namespace

Result<TableStyle> read_table_style(DxfCodeReader& reader) {
  TableStyle style("Standard");
  std::vector<std::pair<int32_t, std::string>> groups;
  std::vector<TableCellStyle> pending;
  pending.reserve(3);
  bool description_seen = false;
  for (;;) {
    Result<std::optional<CodePair>> next = tables::next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair pair = **next;  // a copy: the annotative reader below reads on
    groups.emplace_back(pair.code, std::string(pair.value));
    switch (pair.code) {
      case 3:
        style.name = std::string(pair.value);
        description_seen = true;
        break;
      case 5:
        if (style.handle == 0) take_style_handle(pair, style.handle);
        break;
      case 330:
        take_style_handle(pair, style.owner);
        break;
      case 40:
        set_real(pair, style.horizontal_margin);
        break;
      case 41:
        set_real(pair, style.vertical_margin);
        break;
      case 70:
        if (const std::optional<int32_t> v = pair.int32_value(); v && *v >= INT16_MIN && *v <= UINT16_MAX) {
          style.flow_up = *v == 1;
        }
        break;
      case 71:
        if (const std::optional<int16_t> v = pair.int16_value()) style.flags = *v;
        break;
      case 280:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          if (description_seen) {
            style.title_suppressed = *v != 0;
          } else {
            style.version = *v;
          }
        }
        break;
      case 281:
        if (const std::optional<int16_t> v = pair.int16_value()) style.header_suppressed = *v != 0;
        break;
      case 7:
        if (pending.size() < 3) {
          TableCellStyle cell;
          cell.text_style_name = std::string(pair.value);
          pending.push_back(std::move(cell));
        }
        break;
      case 1001:
        if (pair.value == "AcadAnnotative") {
          SectionContext context{reader};
          Result<bool> annotative = tables::read_annotative_flag(context, pair);
          if (!annotative) return std::unexpected(std::move(annotative.error()));
          style.annotative = *annotative;
        }
        break;
      default:
        if (!pending.empty() && is_table_cell_style_code(pair.code)) {
          apply_table_cell_style_pair(pending.back(), pair);
        }
        break;
    }
  }
  // The file gives the data, title and header rows in this order; the slots are data, column
  // header, title.
  static constexpr std::size_t kSlotOfBlock[] = {0, 2, 1};
  for (std::size_t i = 0; i < pending.size(); ++i) style.cell_styles[kSlotOfBlock[i]] = std::move(pending[i]);
  style.groups = std::move(groups);
  return style;
}

Result<MLineStyle> read_mline_style(DxfCodeReader& reader) {
  MLineStyle style;
  for (;;) {
    Result<std::optional<CodePair>> next = tables::next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return style;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 2:
        style.name = std::string(pair.value);
        break;
      case 3:
        style.description = std::string(pair.value);
        break;
      case 5:
        if (style.handle == 0) take_style_handle(pair, style.handle);
        break;
      case 330:
        take_style_handle(pair, style.owner);
        break;
      case 49:
        if (const std::optional<double> offset = pair.real_value()) {
          style.elements.push_back(MLineStyleElement{"BYLAYER", *offset, EntityColor::by_layer()});
        }
        break;
      case 62:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          (style.elements.empty() ? style.fill_color : style.elements.back().color) =
              EntityColor::from_aci(*v);
        }
        break;
      case 6:
        if (!style.elements.empty()) style.elements.back().linetype = std::string(pair.value);
        break;
      case 70:  // fill, miters and the caps at either end, as a DWG gives them
        tables::set_flag_bits(pair, {{1, &style.fill_on},
                                     {2, &style.display_miters},
                                     {16, &style.start_square_cap},
                                     {32, &style.start_inner_arcs},
                                     {64, &style.start_round_cap},
                                     {256, &style.end_square_cap},
                                     {512, &style.end_inner_arcs},
                                     {1024, &style.end_round_cap}});
        break;
      case 51:  // degrees in the file, radians in the style (as a DWG gives them)
        set_radians(pair, style.start_angle);
        break;
      case 52:
        set_radians(pair, style.end_angle);
        break;
      default:
        break;
    }
  }
}

Result<MLeaderStyle> read_mleader_style_object(DxfCodeReader& reader) {
  MLeaderStyle style;
  MLeaderStyleSettings& s = style.spare_settings;
  for (;;) {
    Result<std::optional<CodePair>> next = tables::next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return style;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 3:  // the style's description; its name is the one its dictionary lists it under
        style.spare_text = std::string(pair.value);
        break;
      case 300:
        style.description = std::string(pair.value);
        break;
      case 304:
        style.spare_text = std::string(pair.value);
        break;
      case 5:
        if (style.handle == 0) take_style_handle(pair, style.handle);
        break;
      case 330:
        take_style_handle(pair, style.owner);
        break;
      case 340:
        set_mleader_optional_handle(pair, style.spare_handle1);
        break;
      case 341:
        set_mleader_optional_handle(pair, style.spare_handle2);
        break;
      case 342:
        set_mleader_optional_handle(pair, style.text_style_handle);
        break;
      case 343:
        set_mleader_optional_handle(pair, style.spare_handle3);
        break;
      case 42:
        set_real(pair, style.landing_gap);
        break;
      case 43:
        set_real(pair, style.dogleg_length);
        break;
      case 44:
        set_real(pair, style.arrowhead_size);
        break;
      case 45:
        set_real(pair, style.text_height);
        break;
      case 46:  // the align space
        set_real(pair, style.spare_reals[0]);
        break;
      case 47:  // the block content scale X, Y, Z
        set_real(pair, style.spare_reals[1]);
        break;
      case 49:
        set_real(pair, style.spare_reals[2]);
        break;
      case 140:
        set_real(pair, style.spare_reals[3]);
        break;
      case 142:
        set_real(pair, style.spare_reals[4]);
        break;  // the overall scale
      case 141:  // the block content rotation
        set_real(pair, style.spare_reals[5]);
        break;
      case 143:
        set_real(pair, style.break_gap);
        break;
      case 40:  // the segment angle constraints, kept as the bits of their doubles
      case 41:
        if (const std::optional<double> v = pair.real_value())
          (pair.code == 40 ? s.spare_value1 : s.spare_value2) = std::bit_cast<uint64_t>(*v);
        break;
      case 90:  // the maximum number of leader points
        if (const std::optional<int32_t> v = pair.int32_value()) s.spare_value3 = static_cast<uint32_t>(*v);
        break;
      case 94:
        if (const std::optional<int32_t> v = pair.int32_value()) s.block_color = packed_mleader_color(*v);
        break;
      case 91:  // packed colour words, as the multileader's own
        if (const std::optional<int32_t> v = pair.int32_value())
          s.leader_line_color = packed_mleader_color(*v);
        break;
      case 93:
        if (const std::optional<int32_t> v = pair.int32_value()) s.text_color = packed_mleader_color(*v);
        break;
      case 92:
        if (const std::optional<int16_t> v = mleader_low_bits(pair))
          s.leader_line_weight = line_weight_of(*v);
        break;
      case 170:
      case 272:  // the bottom and top text attachments
      case 273:
      case 173:
      case 174:
      case 175:
      case 176:
      case 178: {
        const std::optional<int16_t> v = pair.int16_value();
        if (!v) break;
        const int16_t n = *v;
        switch (pair.code) {
          case 170:
            s.content_type = n >= 0 && n <= 3 ? static_cast<uint16_t>(n) : 2;
            break;
          case 173:
            s.leader_line_type = n == 0 || n == 2 ? static_cast<uint16_t>(n) : 1;
            break;
          case 175:
            s.text_angle_type = n == 0 || n == 2 ? static_cast<uint16_t>(n) : 1;
            break;
          case 176:
            s.text_alignment_type = n == 1 || n == 2 ? static_cast<uint16_t>(n) : 0;
            break;
          case 174:
            s.text_left_attachment = n >= 0 && n <= 10 ? static_cast<uint16_t>(n) : 1;
            break;
          case 272:
            s.spare_value4 = n >= 0 && n <= 10 ? static_cast<uint16_t>(n) : 1;
            break;
          case 273:
            s.spare_value5 = n >= 0 && n <= 10 ? static_cast<uint16_t>(n) : 1;
            break;
          default:
            s.text_right_attachment = n >= 0 && n <= 10 ? static_cast<uint16_t>(n) : 1;
            break;  // 178
        }
        break;
      }
      case 290:
        if (const std::optional<bool> v = pair.boolean_value()) s.landing_enabled = *v;
        break;
      case 291:
        if (const std::optional<bool> v = pair.boolean_value()) s.dogleg_enabled = *v;
        break;
      case 292:
        if (const std::optional<bool> v = pair.boolean_value()) s.text_frame_enabled = *v;
        break;
      case 296:
        if (const std::optional<bool> v = pair.boolean_value()) s.annotative = *v;
        break;
      default:
        apply_mleader_style_bit(s, pair);
        break;
    }
  }
}

}  // namespace korvidan
