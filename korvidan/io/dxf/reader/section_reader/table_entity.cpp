// ACAD_TABLE (and TABLE) records: the block reference part, the table's overrides, the row and
// column layout and the cells with their contents and typed values. What a group means depends on
// whether a cell is open, on whether a value block (301 ... 304) is being read and on whether a
// style-override record exists. Rows and columns come from the groups actually read (the row count
// pads rows only within the table model's grid bound), so no count from the file allocates more
// than the model allows.
#include <algorithm>
#include <string>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/objects/object_records.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {

using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

namespace {

std::optional<Handle> table_handle_of(const CodePair& pair) {
  return parse_hex_digits(trim_whitespace(pair.value));
}

int table_set_bits(int32_t flags, int first_bit, int last_bit) {
  int count = 0;
  for (int bit = first_bit; bit <= last_bit; ++bit) count += (flags >> bit) & 1;
  return count;
}

// A single bit among the first `bits` bits, else 0.
uint32_t table_single_bit(int32_t value, int bits) {
  const auto raw = static_cast<uint32_t>(value);
  return raw != 0 && (raw & (raw - 1)) == 0 && raw < (1u << bits) ? raw : 0;
}

// An application group opened by a 102 "{NAME" group: the extension dictionary and reactors are
// kept, everything else dropped. It ends at its closing 102 "}"; a group that is never closed ends
// at the next group 0, which is given back, so it never swallows the records that follow.
Result<void> read_table_application_group(DxfCodeReader& reader, std::string_view name,
                                          EntityCommon& common) {
  std::vector<Handle> reactors;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    if (pair.code == 102 && trim_whitespace(pair.value) == "}") break;
    if (name == "{ACAD_XDICTIONARY" && pair.code == 360) {
      if (const std::optional<Handle> h = table_handle_of(pair)) common.set_xdictionary(*h);
    } else if (name == "{ACAD_REACTORS" && pair.code == 330) {
      if (const std::optional<Handle> h = table_handle_of(pair)) reactors.push_back(*h);
    }
  }
  append_reactors(reader, common, std::move(reactors));
  return {};
}

struct TableReadState {
  Table& table;
  std::optional<TableCell> cell;
  bool value_mode = false;
  bool attribute_mode = false;
  // The open cell's value text is its text, set by text groups outside a value block: further
  // chunks are appended to both rather than the whole text copied again for each.
  bool text_mirrored = false;
  bool text_escapes = false;  // the reader's: a drawing before AC1021 (append_text_chunk)
  std::vector<double> row_heights;
  std::vector<double> column_widths;
  int64_t row_count = 0;
  int64_t column_count = 0;
  uint64_t groups = 0;  // read in the record, each backing at most one row the row count adds
  std::vector<TableCell> cells;
  PointAccumulator insertion;
  PointAccumulator direction;
  PointAccumulator normal;

  explicit TableReadState(Table& record) : table(record) {}

  TableCellContent& content() {
    TableContent::ensure_default_cell_style(*cell);
    return cell->contents.back();
  }
  TableCellStyleOverride& cell_style() {
    if (!cell->style_override) cell->style_override.emplace(TableCellStyleOverride{});
    return *cell->style_override;
  }
  // Bit 0 of the value flags: the value holds no data (as in a DWG record, which then stores none).
  bool value_locked() { return (content().value.flags & 1) != 0; }

  void close_cell() {
    text_mirrored = false;
    if (cell) cells.push_back(std::move(*cell));
    cell.reset();
  }
};

// The groups of an open cell; false for the groups it does not take.
bool take_table_cell_group(TableReadState& state, const CodePair& pair) {
  TableCell& cell = *state.cell;
  const std::optional<int16_t> small = pair.int16_value();
  const std::optional<int32_t> number = pair.int32_value();
  switch (pair.code) {
    case 172:
      if (small) cell.flags = static_cast<uint32_t>(*small);
      return true;
    case 173:
      if (small) cell.merged_value = static_cast<uint32_t>(*small);
      return true;
    case 174:
      if (small) cell.auto_fit = *small != 0;
      return true;
    case 175:
      if (small) cell.merged_width = static_cast<uint32_t>(*small);
      return true;
    case 176:
      if (small) cell.merged_height = static_cast<uint32_t>(*small);
      return true;
    case 177:
      if (small) cell.override_flags = static_cast<uint32_t>(*small);
      return true;
    case 178:
      if (small) cell.virtual_edge = static_cast<uint32_t>(*small);
      return true;
    case 144:
      set_real(pair, cell.block_scale);
      return true;
    case 145:
      set_real(pair, cell.rotation);
      return true;
    case 7:
      state.cell_style().text_style = std::string(pair.value);
      return true;
    case 170:
      if (small) state.cell_style().alignment = *small;
      return true;
    case 63:
    case 64:
    case 65:
    case 66:
    case 68:
    case 69:
      if (small) {
        TableCellStyleOverride& style = state.cell_style();
        const EntityColor color = EntityColor::from_aci(*small);
        if (pair.code == 63) {
          style.background_color = color;
        } else if (pair.code == 64) {
          style.content_color = color;
        } else {
          style.border_colors[static_cast<std::size_t>(pair.code == 69 ? 3 : pair.code - 65)] = color;
        }
      }
      return true;
    case 275:
    case 276:
    case 278:
    case 279:
      if (small) {
        state.cell_style()
            .border_line_weights[static_cast<std::size_t>(pair.code - 275 - (pair.code > 277))] =
            line_weight_of(*small);
      }
      return true;
    case 285:
    case 286:
    case 288:
    case 289:
      if (small) {
        state.cell_style().border_visible[static_cast<std::size_t>(pair.code - 285 - (pair.code > 287))] =
            *small != 0;
      }
      return true;
    case 283:
      if (small) state.cell_style().fill_enabled = *small != 0;
      return true;
    case 140:
      if (!state.value_mode) {
        set_real(pair, state.cell_style().text_height);
      } else if (!state.value_locked()) {
        set_real(pair, state.content().value.number);
      }
      return true;
    case 91:
      if (!state.value_mode) {
        if (number) cell.override_flags = static_cast<uint32_t>(*number);
      } else if (number && !state.value_locked()) {
        state.content().value.number = *number;
      }
      return true;
    case 92:
      if (!state.value_mode) {
        if (number) cell.extended_flags = static_cast<uint32_t>(*number);
      } else if (number) {
        state.content().value.value_92 = *number;
      }
      return true;
    case 11:
    case 21:
    case 31:
      if (!state.value_mode) {
        pair.point_component(state.direction);
      } else if (const std::optional<double> v = pair.real_value(); v && !state.value_locked()) {
        Vector3& point = state.content().value.point;
        (pair.code == 11 ? point.x : pair.code == 21 ? point.y : point.z) = *v;
      }
      return true;
    case 1:
    case 2: {
      TableCellContent& content = state.content();
      if (pair.code == 1 && state.value_mode && state.value_locked()) return true;
      // The text is the cell's value, as a DWG record holds it; a cell of an older table (text
      // outside a value block) also shows it as its value text.
      append_text_chunk(content.value.text, pair.value, state.text_escapes);
      if (!state.value_mode && state.text_mirrored) {
        append_text_chunk(content.value.value_text, pair.value, state.text_escapes);
      } else if (!state.value_mode) {
        content.value.value_text = content.value.text;
        state.text_mirrored = true;
      }
      content.content_type = 1;
      if (content.value.data_type == 0) {
        content.value.data_type = 4;
        content.value.value_kind = 4;
      }
      return true;
    }
    case 90:
      if (state.value_mode && number) {
        CellValue& value = state.content().value;
        value.data_type = static_cast<uint32_t>(*number);
        value.value_kind = table_single_bit(*number, 10);
      }
      return true;
    case 94:
      if (state.value_mode && number) {
        CellValue& value = state.content().value;
        value.unit_type = static_cast<uint32_t>(*number);
        value.unit_kind = table_single_bit(*number, 6);
      }
      return true;
    case 93:
      if (state.value_mode && number) {
        CellValue& value = state.content().value;
        value.flags = static_cast<uint32_t>(*number);
        value.value_93 = *number;
      }
      return true;
    case 301: {
      // A value block makes a value content of a cell that has no block or field.
      TableCellContent& content = state.content();
      content.value = CellValue{};
      if (content.content_type == 0) content.content_type = 1;
      state.value_mode = true;
      state.text_mirrored = false;
      return true;
    }
    case 300:
      if (state.attribute_mode) {
        state.content().attributes.back().text = std::string(pair.value);
        state.attribute_mode = false;
      } else {
        state.content().value.format = std::string(pair.value);
      }
      return true;
    case 302:
      if (state.value_mode && state.content().value.unit_type != 12) {
        state.content().value.value_text = std::string(pair.value);
      }
      return true;
    case 304:
      state.value_mode = false;
      return true;
    case 310:
      if (state.value_mode && !state.value_locked())
        hex_text_to_bytes(state.content().value.bytes, pair.value);
      return true;
    case 330:
      if (state.value_mode) {
        if (const std::optional<Handle> h = table_handle_of(pair)) state.content().value.handle = *h;
      }
      return true;
    case 340:
      if (const std::optional<Handle> h = table_handle_of(pair)) {
        TableCellContent& content = state.content();
        content.block = *h;
        content.content_type = 4;
      }
      return true;
    case 344:
      if (const std::optional<Handle> h = table_handle_of(pair)) {
        TableCellContent& content = state.content();
        content.field = *h;
        content.content_type = 2;
      }
      return true;
    case 331: {
      TableCellContent& content = state.content();
      if (const std::optional<Handle> h = table_handle_of(pair)) {
        content.attributes.push_back(ContentAttribute{*h, {}, 0});
        state.attribute_mode = true;
      }
      return true;
    }
    case 179:
      state.attribute_mode = false;
      return true;
    default:
      return pair.code != 1001;  // extended data still goes to the common code
  }
}

// The table-level override groups (no cell open).
bool take_table_override_group(Table& table, const CodePair& pair) {
  const std::optional<int16_t> small = pair.int16_value();
  std::optional<TableStyleOverride>& style = table.style_override;
  switch (pair.code) {
    case 93: {
      const std::optional<int32_t> v = pair.int32_value();
      if (!v) return true;
      table.overrides_present[0] = *v != 0;
      style.reset();
      if (*v != 0) style.emplace().override_flags = *v;
      return true;
    }
    case 94:
    case 95:
    case 96: {
      const std::optional<int32_t> v = pair.int32_value();
      if (!v) return true;
      table.overrides_present[static_cast<std::size_t>(pair.code - 93)] = *v != 0;
      if (pair.code == 94) {
        table.border_color_overrides.reset();
        if (*v != 0) table.border_color_overrides.emplace().flags = *v;
      } else if (pair.code == 95) {
        table.border_line_weight_overrides.reset();
        if (*v != 0) table.border_line_weight_overrides.emplace().flags = *v;
      } else {
        table.border_visibility_overrides.reset();
        if (*v != 0) table.border_visibility_overrides.emplace().flags = *v;
      }
      return true;
    }
    case 40:
    case 41:
      if (style)
        set_real(pair, pair.code == 40 ? style->horizontal_cell_margin : style->vertical_cell_margin);
      return true;
    case 7:
      if (style) style->text_styles.emplace_back(pair.value);
      return true;
    case 140:
      if (style && pair.real_value()) style->text_heights.push_back(*pair.real_value());
      return true;
    case 170:
      if (style && small) style->attachment_points.push_back(*small);
      return true;
    case 70:
      if (style && small) style->flow_direction = *small;
      return true;
    case 63:
    case 64:
    case 65:
    case 66:
    case 68:
    case 69: {
      if (!small) return true;
      const EntityColor color = EntityColor::from_aci(*small);
      if (style && pair.code == 63 &&
          static_cast<int>(style->background_colors.size()) < table_set_bits(style->override_flags, 11, 13)) {
        style->background_colors.push_back(color);
      } else if (style && pair.code == 64 &&
                 static_cast<int>(style->content_colors.size()) <
                     table_set_bits(style->override_flags, 5, 7)) {
        style->content_colors.push_back(color);
      } else if (table.border_color_overrides) {
        table.border_color_overrides->colors.push_back(color);
      }
      return true;
    }
    case 280:
      if (small) {
        if (style) {
          style->title_suppressed = *small != 0;
        } else {
          table.data_version = *small;
        }
      }
      return true;
    case 281:
      if (style && small) style->header_suppressed = *small != 0;
      return true;
    case 283:
      if (style && small) style->fill_flags.push_back(*small != 0);
      return true;
    default:
      break;
  }
  if (pair.code >= 274 && pair.code <= 279) {
    if (table.border_line_weight_overrides && small) {
      table.border_line_weight_overrides->line_weights.push_back(line_weight_of(*small));
    }
    return true;
  }
  if (pair.code >= 284 && pair.code <= 289) {
    if (table.border_visibility_overrides && small)
      table.border_visibility_overrides->visible.push_back(*small != 0);
    return true;
  }
  return false;
}

}  // namespace

Result<Table> read_table_entity(DxfCodeReader& reader, ReaderNotes& notes) {
  Table table = Table::with_size(Vector3{}, 0, 0);
  TableReadState state{table};
  state.text_escapes = reader.text_escapes();
  Result<void> read = read_entity_groups(reader, table.common, [&](const CodePair& pair) -> Result<bool> {
    ++state.groups;
    switch (pair.code) {
      case 100:
        return true;
      case 102: {
        const std::string_view name = trim_whitespace(pair.value);
        if (name.empty() || name.front() != '{') return true;
        Result<void> group = read_table_application_group(reader, name, table.common);
        if (!group) return std::unexpected(std::move(group.error()));
        return true;
      }
      case 8:
        table.common.layer = reader.name(pair.value);
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(state.insertion);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(state.normal);
        return true;
      case 141:
        if (const std::optional<double> v = pair.real_value()) state.row_heights.push_back(*v);
        return true;
      case 142:
        if (const std::optional<double> v = pair.real_value()) state.column_widths.push_back(*v);
        return true;
      case 342:
        if (const std::optional<Handle> h = table_handle_of(pair)) table.table_style_handle = *h;
        return true;
      case 171:
        state.close_cell();
        state.cell.emplace();
        state.cell->cell_type = pair.int64_value() == std::optional<int64_t>(2) ? 2 : 1;
        state.value_mode = false;
        state.attribute_mode = false;
        return true;
      default:
        break;
    }
    if (state.cell) return take_table_cell_group(state, pair);
    switch (pair.code) {
      case 2:
        table.block_name = std::string(pair.value);
        return true;
      case 11:
      case 21:
      case 31:
        pair.point_component(state.direction);
        return true;
      case 90:
        if (const std::optional<int32_t> v = pair.int32_value())
          table.value_flags = static_cast<uint32_t>(*v);
        return true;
      case 91:
        if (const std::optional<int32_t> v = pair.int32_value()) state.row_count = std::max(*v, 0);
        return true;
      case 92:
        if (const std::optional<int32_t> v = pair.int32_value()) state.column_count = std::max(*v, 0);
        return true;
      case 343:
        if (const std::optional<Handle> h = table_handle_of(pair)) table.block_record_handle = *h;
        return true;
      case 62:
      case 370:
        return take_style_group(reader, pair, table.common);
      default:
        return take_table_override_group(table, pair);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  state.close_cell();

  // Rows and columns within the grid bound: the rows the row count asks for beyond the 141 groups
  // read are empty and count as one cell each. Such a row holds nothing the file gave, so the row
  // count adds no more of them than the record has groups: a count alone never costs more memory
  // than the bytes behind it.
  const uint64_t heights = state.row_heights.size();
  const uint64_t asked = static_cast<uint64_t>(state.row_count);
  const uint64_t wanted_rows = heights + (asked > heights ? std::min(asked - heights, state.groups) : 0);
  const TableGridSize grid = bound_table_grid(wanted_rows, state.column_widths.size());
  if (grid.clamped) {
    push_reader_note(notes, kNoteWarning,
                     std::string(kTableGridClampedCode) + ": " + table_grid_message(grid));
  }
  table.columns.reserve(static_cast<std::size_t>(grid.columns));
  for (uint64_t c = 0; c < grid.columns; ++c) {
    TableColumn column;
    column.width = state.column_widths[static_cast<std::size_t>(c)];
    table.columns.push_back(std::move(column));
  }
  const uint64_t columns_per_row =
      state.column_count > 0 ? static_cast<uint64_t>(state.column_count) : table.columns.size();
  table.rows.reserve(static_cast<std::size_t>(grid.rows));
  for (uint64_t r = 0; r < grid.rows; ++r) {
    TableRow row;
    row.height = r < state.row_heights.size() ? state.row_heights[static_cast<std::size_t>(r)] : 0.0;
    table.rows.push_back(std::move(row));
  }
  for (std::size_t i = 0; i < state.cells.size() && !table.rows.empty(); ++i) {
    const uint64_t row = columns_per_row == 0 ? 0 : i / columns_per_row;
    if (row >= table.rows.size()) break;
    table.rows[static_cast<std::size_t>(row)].cells.push_back(std::move(state.cells[i]));
  }
  take_point(state.insertion, table.insertion_point);
  take_point(state.direction, table.horizontal_direction);
  take_point(state.normal, table.normal);
  return table;
}

}  // namespace korvidan
