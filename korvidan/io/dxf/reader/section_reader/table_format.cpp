// The sub-blocks that TABLECONTENT blocks share: table formats with their margins and grids,
// content formats, typed values and data maps.
#include "korvidan/io/dxf/reader/section_reader/table_content_blocks.h"

#include <bit>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader/group_values.h"

namespace korvidan {

namespace table_blocks {

// Reads the nested sub-blocks of a DXF table cell description, pair by pair, into table formats,
// content formats, cell values and data-map entries. The loops draw their pairs through
// next_in_block, where an empty result means that the block is over and an error is passed up. A
// reader that meets the opening marker of a nested block calls that block's reader, which reads on
// to its own end, so that the outer loop resumes behind it. The readers share only the reader's
// position, and they expect their opening marker to be consumed already.
Result<std::optional<CodePair>> next_in_block(DxfCodeReader& reader, int32_t end_code,
                                              std::optional<std::string_view> end_text) {
  Result<std::optional<CodePair>> next = reader.next_pair();
  // The end of the input comes back as an empty optional too, so it closes a block just as an end
  // marker does.
  if (!next || !*next) return next;
  const CodePair& pair = **next;
  if (pair.code == 0) {
    // Group 0 starts the next object, so a block without its end marker stops here. Giving the
    // pair back lets each enclosing reader see it and stop in turn: inside a grid it ends
    // read_grid first, then read_table_format.
    reader.push_back(pair);
    return std::optional<CodePair>();
  }
  // The end marker is consumed. With an end_text, a pair of the same code but other text is
  // returned as ordinary data; without one, any text ends the block. An end_code of 0 turns the
  // marker off.
  if (end_code != 0 && pair.code == end_code && (!end_text || pair.value == *end_text)) {
    return std::optional<CodePair>();
  }
  return next;
}

}  // namespace table_blocks

namespace {

// The colour rule: a 16-bit integer through the colour index numbers, anything else ByBlock.
EntityColor color_of(const CodePair& pair) {
  return EntityColor::from_aci(pair.int16_value().value_or(0));
}

// 92 of a grid: the i32 value, or -1 when the pair is no 32-bit integer; judged by its low 16 bits.
LineWeight grid_line_weight(const CodePair& pair) {
  // Narrowing keeps the low half only: 65561 (0x10019) becomes 25, and -1 stays -1.
  const auto low = static_cast<int16_t>(pair.int32_value().value_or(-1));
  return line_weight_of(low);
}

Result<void> read_margins(DxfCodeReader& reader, std::array<double, 6>& margins) {
  // The file lists the margins in the order 2, 1, 4, 3, 5, 6; values past the sixth are ignored.
  constexpr std::size_t kSlot[6] = {1, 0, 3, 2, 4, 5};
  std::size_t count = 0;
  for (;;) {
    Result<std::optional<CodePair>> next = table_blocks::next_in_block(reader, 309, "CELLMARGIN_END");
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    if ((*next)->code != 40) continue;
    // The first value goes to margins[1], the second to margins[0], the third to margins[3]. Slots
    // for which the block has no value keep what they held.
    if (count < 6) margins[kSlot[count]] = table_blocks::real_or((**next), 0.0);
    ++count;
  }
}

Result<void> read_grid(DxfCodeReader& reader, int32_t selector, TableFormat& format) {
  // Each grid starts from the defaults, so a field the block omits is not inherited from the grid
  // before it.
  GridFormat grid;
  for (;;) {
    Result<std::optional<CodePair>> next = table_blocks::next_in_block(reader, 309, "GRIDFORMAT_END");
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 40:
        grid.spacing = table_blocks::real_or(pair, 0.0);
        break;
      case 62:
        grid.color = color_of(pair);
        break;
      case 90:
        grid.override_flags = static_cast<uint32_t>(table_blocks::i32_of(pair));
        break;
      case 91: {
        const std::optional<int32_t> v = pair.int32_value();
        // Only the low 16 bits decide: 0x10002 gives 2, while an unreadable value or any other
        // number gives 1.
        grid.border_type = v && (static_cast<uint32_t>(*v) & 0xFFFF) == 2 ? 2 : 1;
        break;
      }
      case 92:
        grid.line_weight = grid_line_weight(pair);
        break;
      case 340:
        grid.linetype = table_blocks::optional_handle(pair);
        break;
      default:
        break;
    }
  }
  // The flags gather the selectors of all grids read: 1 and then 4 give 5. A grid cut short by a
  // group 0 is recorded as well.
  format.edge_flags |= static_cast<uint32_t>(selector);
  // The selector is compared whole, not bit by bit: 3 matches no case and goes to inside_borders
  // as one entry. A repeated 1, 2, 4 or 8 overwrites its border, whereas other repeats are
  // appended.
  switch (selector) {
    case 1:
      format.borders[0] = grid;
      break;
    case 2:
      format.borders[1] = grid;
      break;
    case 4:
      format.borders[2] = grid;
      break;
    case 8:
      format.borders[3] = grid;
      break;
    default:
      format.inside_borders.emplace_back(static_cast<uint32_t>(selector), grid);
      break;
  }
  return {};
}

}  // namespace

Result<std::optional<TableFormat>> read_table_format(DxfCodeReader& reader) {
  TableFormat format;
  bool present = false;  // a non-zero group 170; a format without it is dropped
  int32_t selector = 0;  // set by group 95; it carries over from one grid to the next
  for (;;) {
    Result<std::optional<CodePair>> next = table_blocks::next_in_block(reader, 309, "TABLEFORMAT_END");
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 62:
        format.background_color = color_of(pair);
        // The fill follows from the colour alone, so an unreadable group 62, which counts as
        // ByBlock, turns it off.
        format.fill_enabled = format.background_color.kind != EntityColorKind::ByBlock &&
                              format.background_color.kind != EntityColorKind::ByEntity;
        break;
      case 90: {
        // Only the low byte is judged: 0x103 gives 3, while 0 and 6 both fall back to 1.
        const auto low = static_cast<uint8_t>(pair.int32_value().value_or(1));
        format.style_type = (low >= 1 && low <= 5) ? low : 1;
        break;
      }
      case 91:
        format.property_override_flags = static_cast<uint32_t>(table_blocks::i32_of(pair));
        break;
      case 92:
        format.merge_flags = static_cast<uint32_t>(table_blocks::i32_of(pair));
        break;
      case 93:
        format.content_layout = static_cast<uint32_t>(table_blocks::i32_of(pair));
        break;
      case 95:
        selector = table_blocks::i32_of(pair);
        break;
      case 170:
        present = pair.int16_value().value_or(0) != 0;
        break;
      case 171:
        format.margin_flags = static_cast<uint16_t>(pair.int16_value().value_or(0));
        break;
      case 300:
        if (pair.value == "CONTENTFORMAT") {
          // The content block reuses codes such as 62, 90 and 91. Its own reader has to consume
          // them, or they would overwrite the table format's colour, style type and flags here.
          Result<ContentFormat> content = read_table_content_format(reader);
          if (!content) return std::unexpected(std::move(content.error()));
          format.content_format = std::move(*content);
        }
        break;
      case 301:
        if (pair.value == "MARGIN") {
          Result<void> margins = read_margins(reader, format.margins);
          if (!margins) return std::unexpected(std::move(margins.error()));
        }
        break;
      case 302:
        if (pair.value == "GRIDFORMAT") {
          // The selector must be known by now: a group 95 that comes after the grid applies only
          // to the next one.
          Result<void> grid = read_grid(reader, selector, format);
          if (!grid) return std::unexpected(std::move(grid.error()));
        }
        break;
      default:
        break;
    }
  }
  // Tested only after the loop, because group 170 may stand anywhere and its last occurrence
  // decides. A dropped format has thus still been read to its end.
  if (!present) return std::optional<TableFormat>();
  return std::optional<TableFormat>(std::move(format));
}

Result<ContentFormat> read_table_content_format(DxfCodeReader& reader) {
  ContentFormat format;
  for (;;) {
    Result<std::optional<CodePair>> next = table_blocks::next_in_block(reader, 309, "CONTENTFORMAT_END");
    if (!next) return std::unexpected(std::move(next.error()));
    // Also reached when the block ends early; fields not met keep their defaults.
    if (!*next) return format;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 7:
        format.text_style_name = pair.value;
        break;
      case 40:
        format.rotation = table_blocks::real_or(pair, 0.0);
        break;
      case 62:
        format.color = color_of(pair);
        break;
      case 90:
        format.override_flags = static_cast<uint32_t>(table_blocks::i32_of(pair));
        break;
      case 91:
        format.property_flags = static_cast<uint32_t>(table_blocks::i32_of(pair));
        break;
      case 92:
        format.data_type = static_cast<uint32_t>(table_blocks::i32_of(pair));
        break;
      case 93:
        format.unit_type = static_cast<uint32_t>(table_blocks::i32_of(pair));
        break;
      case 94:
        format.alignment = static_cast<uint32_t>(table_blocks::i32_of(pair));
        break;
      case 140:
        format.block_scale = table_blocks::real_or(pair, 1.0);
        break;
      case 144:
        format.text_height = table_blocks::real_or(pair, 0.18);
        break;
      case 300:
        format.format = pair.value;
        break;
      case 340:
        format.text_style = table_blocks::optional_handle(pair);
        break;
      default:
        break;
    }
  }
}

namespace {

// A single bit within the range, else 0.
uint32_t single_bit_or_zero(int32_t value, uint32_t highest) {
  const auto v = static_cast<uint32_t>(value);
  // With a highest of 512, 4 stays 4, 6 gives 0 because it has two bits, and 1024 gives 0 because
  // it is out of range.
  return value > 0 && std::has_single_bit(v) && v <= highest ? v : 0;
}

// The bytes of a binary chunk: its trimmed text two characters at a time; a pair that is not two
// hexadecimal digits is passed over, a last single character ignored.
void append_chunk(std::string_view text, std::vector<uint8_t>& bytes) {
  const std::string_view trimmed = trim_value_text(text);
  // The step of 2 is taken only while two characters remain, so i never passes the size and the
  // unsigned subtraction cannot wrap. "4A7" yields the single byte 0x4A.
  for (std::size_t i = 0; 2 <= trimmed.size() - i; i += 2) {
    const int hi = hex_digit_value(trimmed[i]);
    const int lo = hex_digit_value(trimmed[i + 1]);
    // A bad pair does not shift the ones after it: "4G1F" yields 0x1F alone.
    if (hi >= 0 && lo >= 0) bytes.push_back(static_cast<uint8_t>((hi << 4) | lo));
  }
}

}  // namespace

Result<CellValue> read_table_value(DxfCodeReader& reader) {
  CellValue value;
  for (;;) {
    // No end text is given, so a 304 with any text closes the value.
    Result<std::optional<CodePair>> next = table_blocks::next_in_block(reader, 304, std::nullopt);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return value;
    const CodePair& pair = **next;
    if (pair.code == 309) {
      // A value written without its 304 (as files of older releases do) ends with the block that
      // holds it: the end marker is left to that block's reader.
      reader.push_back(pair);
      return value;
    }
    switch (pair.code) {
      case 1:
      case 2:
        // Groups 1 and 2 feed the same text in file order, so a text split over several pairs is
        // joined.
        append_text_chunk(value.text, pair.value, reader.text_escapes());
        break;
      case 11:
        value.point.x = table_blocks::real_or(pair, 0.0);
        break;
      case 21:
        value.point.y = table_blocks::real_or(pair, 0.0);
        break;
      case 31:
        value.point.z = table_blocks::real_or(pair, 0.0);
        break;
      case 90:
        value.data_type = static_cast<uint32_t>(table_blocks::i32_of(pair));
        // The raw number stays in data_type; value_kind is 0 when it is a combination of bits or
        // lies above 512.
        value.value_kind = single_bit_or_zero(table_blocks::i32_of(pair), 512);
        break;
      case 91:
        // Groups 91 and 140 share this field, and the later one in the file wins.
        value.number = pair.int32_value() ? static_cast<double>(*pair.int32_value()) : 0.0;
        break;
      case 92:
        value.value_92 = table_blocks::i32_of(pair);
        break;
      case 93:  // the value's flags, as the DWG record and a table's own value block hold them
        value.value_93 = table_blocks::i32_of(pair);
        value.flags = static_cast<uint32_t>(value.value_93);
        break;
      case 94:
        value.unit_type = static_cast<uint32_t>(table_blocks::i32_of(pair));
        // A unit type of 12 is two bits, 8 and 4, so unit_type keeps 12 while unit_kind becomes 0.
        value.unit_kind = single_bit_or_zero(table_blocks::i32_of(pair), 32);
        break;
      case 140:
        value.number = table_blocks::real_or(pair, 0.0);
        break;
      case 300:
        value.format = pair.value;
        break;
      case 302:
        // This depends on the order: the text is held back only if a group 94 with 12 came before
        // it.
        if (value.unit_type != 12) value.value_text = pair.value;
        break;
      case 330:
        value.handle = table_blocks::optional_handle(pair);
        break;
      default:
        // Chunks are appended, so binary data spread over several pairs forms one run of bytes.
        if (pair.code >= 310 && pair.code <= 319) append_chunk(pair.value, value.bytes);
        break;
    }
  }
}

Result<std::vector<CustomDataItem>> read_data_map(DxfCodeReader& reader) {
  std::vector<CustomDataItem> entries;
  std::string key;
  for (;;) {
    Result<std::optional<CodePair>> next = table_blocks::next_in_block(reader, 309, "DATAMAP_END");
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return entries;
    const CodePair& pair = **next;
    if (pair.code == 300) {
      // The key waits for the next value; a second 300 before that value replaces it.
      key = pair.value;
    } else if (pair.is(301, "DATAMAP_VALUE")) {
      // The value may hold a group 300 of its own, its format. read_table_value consumes it, so it
      // is not mistaken for the next key.
      Result<CellValue> value = read_table_value(reader);
      if (!value) return std::unexpected(std::move(value.error()));
      // Entries keep the file order, and a repeated key gives a second entry.
      entries.push_back(CustomDataItem{std::move(key), std::move(*value)});
      // A moved-from string has unspecified content. Clearing it makes the key empty for a
      // following value that brings no 300 of its own.
      key.clear();
    }
  }
}

}  // namespace korvidan
