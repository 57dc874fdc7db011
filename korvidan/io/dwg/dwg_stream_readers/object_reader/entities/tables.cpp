#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/tables.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_cells.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_content.h"

namespace korvidan::object_reader {
namespace {

// The fewest data-stream bits a cell of a table before R2010 takes: its type, edge flags, two
// bits, two BL, a BD and the has-overrides bit.
constexpr uint64_t kLegacyCellBits = 19;
// A break height or a break row range: a point and two more values.
constexpr uint32_t kBreakEntryBits = 10;

// The cell overrides of a table before R2010, as a content cell style with its defaults.
void read_legacy_cell_overrides(ObjectRecordReader& record, TableCell& cell) {
  BitReader& data = record.data;
  TableFormat style;
  const auto flags = static_cast<uint32_t>(data.read_bit_long());
  style.property_override_flags = flags;
  cell.override_flags = flags;
  cell.virtual_edge = data.read_raw_char();
  ContentFormat& content = style.content_format;
  if ((flags & 0x1) != 0)
    content.alignment = static_cast<uint32_t>(static_cast<int32_t>(data.read_bit_short()));
  if ((flags & 0x2) != 0) style.fill_enabled = !data.read_bit();
  if ((flags & 0x4) != 0) style.background_color = read_cmc(record);
  if ((flags & 0x8) != 0) content.color = read_cmc(record);
  if ((flags & 0x10) != 0) {
    if (const Handle text_style = read_handle_ref(record); text_style != 0) content.text_style = text_style;
  }
  if ((flags & 0x20) != 0) content.text_height = data.read_bit_double();
  // Top, right, bottom and left: each border's colour, then its line weight and visibility.
  for (std::size_t i = 0; i < style.borders.size(); ++i) {
    GridFormat& border = style.borders[i];
    if ((flags & (0x40u << i)) != 0) border.color = read_cmc(record);
    if ((flags & (0x400u << i)) != 0) {
      border.line_weight = table_line_weight(static_cast<uint16_t>(data.read_bit_short()));
      border.visibility_flag = data.read_bit_short() == 0;
    }
  }
  cell.table_content_data().style.emplace(std::move(style));
}

TableCell read_legacy_cell(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version) {
  BitReader& data = record.data;
  TableCell cell;
  const int16_t type = data.read_bit_short();
  cell.cell_type = type == 2 ? 2 : 1;
  cell.flags = data.read_raw_char();
  cell.merged_value = data.read_bit() ? 1 : 0;
  cell.auto_fit = data.read_bit();
  cell.merged_width = static_cast<uint32_t>(data.read_bit_long());
  cell.merged_height = static_cast<uint32_t>(data.read_bit_long());
  cell.rotation = data.read_bit_double();
  const Handle handle = read_handle_ref(record);
  if (handle != 0) cell.cell_handle = handle;
  if (type == 1 && handle == 0 && version < DwgVersion::AC1021) {
    TableCellContent content;
    content.content_type = 1;
    content.value.data_type = 4;
    content.value.value_kind = 4;
    content.value.text = record.read_text();
    content.value.value_text = content.value.text;
    cell.contents.push_back(std::move(content));
  } else if (type == 2) {
    cell.block_scale = data.read_bit_double();
    TableCellContent content;
    content.content_type = 4;
    if (handle != 0) content.block = handle;
    if (data.read_bit()) {
      // A signed 16-bit count; the attributes end where the data does, each taking at least the
      // two bits of its index.
      const int16_t count = data.read_bit_short();
      content.attributes =
          read_list<ContentAttribute>(record, count < 1 ? 0 : static_cast<uint32_t>(count), 2, [&] {
            ContentAttribute attribute;
            attribute.attdef = read_handle_ref(record);
            attribute.value = static_cast<uint32_t>(static_cast<int32_t>(data.read_bit_short()));
            attribute.text = record.read_text();
            return attribute;
          });
    }
    cell.contents.push_back(std::move(content));
  }
  if (data.read_bit()) read_legacy_cell_overrides(record, cell);
  if (format_class == DwgFormatClass::R2007) {
    cell.extended_flags = static_cast<uint32_t>(data.read_bit_long());
    TableCellContent content;
    content.content_type = 1;
    content.value = read_cell_value(record, DwgFormatClass::R2007, true);
    cell.contents.push_back(std::move(content));
  }
  return cell;
}

TableOverrides read_table_overrides(ObjectRecordReader& record) {
  BitReader& data = record.data;
  TableOverrides out;
  out.flags = static_cast<uint32_t>(data.read_bit_long());
  const uint32_t f = out.flags;
  if ((f & 0x1) != 0) out.title_suppressed = data.read_bit();
  if ((f & 0x4) != 0) out.flow_direction = static_cast<uint16_t>(data.read_bit_short());
  if ((f & 0x8) != 0) out.horizontal_margin = data.read_bit_double();
  if ((f & 0x10) != 0) out.vertical_margin = data.read_bit_double();
  for (const uint32_t bit : {0x20u, 0x40u, 0x80u}) {
    if ((f & bit) != 0) out.row_colors.push_back(read_cmc(record));
  }
  for (const uint32_t bit : {0x100u, 0x200u, 0x400u}) {
    if ((f & bit) != 0) out.fill_none_flags.push_back(data.read_bit());
  }
  for (const uint32_t bit : {0x800u, 0x1000u, 0x2000u}) {
    if ((f & bit) != 0) out.fill_colors.push_back(read_cmc(record));
  }
  for (const uint32_t bit : {0x4000u, 0x8000u, 0x10000u}) {
    if ((f & bit) != 0) out.alignments.push_back(static_cast<uint16_t>(data.read_bit_short()));
  }
  for (const uint32_t bit : {0x20000u, 0x40000u, 0x80000u}) {
    if ((f & bit) != 0) out.text_styles.push_back(read_handle_ref(record));
  }
  for (const uint32_t bit : {0x100000u, 0x200000u, 0x400000u}) {
    if ((f & bit) != 0) out.text_heights.push_back(data.read_bit_double());
  }
  return out;
}

// Each of the 18 border bits that is set, in rising order.
template <class Read>
void for_border_bits(uint32_t flags, Read read) {
  for (uint32_t bit = 0; bit < 18; ++bit) {
    if ((flags & (1u << bit)) != 0) read();
  }
}

void read_border_overrides(ObjectRecordReader& record, TableEntityData& out) {
  BitReader& data = record.data;
  if (data.read_bit()) {
    TableBorderColorOverrides& group = out.border_color_overrides.emplace();
    group.flags = data.read_bit_long();
    for_border_bits(static_cast<uint32_t>(group.flags), [&] { group.colors.push_back(read_cmc(record)); });
  }
  if (data.read_bit()) {
    TableBorderLineWeightOverrides& group = out.border_line_weight_overrides.emplace();
    group.flags = data.read_bit_long();
    for_border_bits(static_cast<uint32_t>(group.flags), [&] {
      group.line_weights.push_back(table_line_weight(static_cast<uint16_t>(data.read_bit_short())));
    });
  }
  if (data.read_bit()) {
    TableBorderVisibilityOverrides& group = out.border_visibility_overrides.emplace();
    group.flags = data.read_bit_long();
    for_border_bits(static_cast<uint32_t>(group.flags),
                    [&] { group.visible.push_back(data.read_bit_short() != 0); });
  }
}

void read_legacy_grid(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version,
                      TableEntityData& out) {
  BitReader& data = record.data;
  out.table_value_flags = static_cast<uint16_t>(data.read_bit_short());
  out.horizontal_direction = data.read_3bd_point();
  const uint32_t column_count = read_count(record);
  const uint32_t row_count = read_count(record);
  // Every width and height takes at least the two bits of a BD. The columns and rows kept, and
  // the cells below, are held to the read's allowance, each paid for before it is read: one it
  // cannot keep ends the record's read there.
  const std::size_t columns = reserve_bound(column_count, record, 2);
  reserve_claimed(out.columns, columns);
  for (std::size_t i = 0; i < columns && record.keep_list_element(sizeof(TableColumn)); ++i) {
    TableColumn column;
    column.width = data.read_bit_double();
    out.columns.push_back(std::move(column));
  }
  const std::size_t rows = reserve_bound(row_count, record, 2);
  reserve_claimed(out.rows, rows);
  for (std::size_t i = 0; i < rows && record.keep_list_element(sizeof(TableRow)); ++i) {
    TableRow row;
    row.height = data.read_bit_double();
    out.rows.push_back(std::move(row));
  }
  out.grid_clamped =
      columns < column_count || rows < row_count || out.columns.size() < columns || out.rows.size() < rows;
  out.table_style = read_handle_ref(record);

  // The cells are stored row by row, each row column by column. A grid with more cells than the
  // rest of the record can hold is damaged: its rows past those are not read (nor its columns past
  // the first that many, should one row not fit).
  std::size_t stored_columns = columns;
  std::size_t stored_rows = rows;
  const uint64_t backed = data.bits_remaining() / kLegacyCellBits;
  if (static_cast<uint64_t>(columns) * rows > backed) {
    out.grid_clamped = true;
    stored_columns = static_cast<std::size_t>(std::min<uint64_t>(columns, backed));
    stored_rows = stored_columns == 0 ? 0 : static_cast<std::size_t>(backed / stored_columns);
  }
  // The model keeps no more places than it allows, the columns first; the cells of the places it
  // drops are read all the same and let go, so what follows the cells is read from its own bits.
  const TableGridSize kept = bound_table_grid(stored_rows, stored_columns);
  if (kept.clamped) out.grid_clamped = true;
  out.columns.resize(std::min(out.columns.size(), static_cast<std::size_t>(kept.columns)));
  out.rows.resize(std::min(out.rows.size(), static_cast<std::size_t>(kept.rows)));
  for (std::size_t i = 0; i < stored_rows && data.bits_remaining() != 0; ++i) {
    std::vector<TableCell>* cells = i < out.rows.size() ? &out.rows[i].cells : nullptr;
    if (cells) reserve_claimed(*cells, out.columns.size());
    for (std::size_t j = 0; j < stored_columns && data.bits_remaining() != 0; ++j) {
      TableCell cell = read_legacy_cell(record, format_class, version);
      // A cell kept takes its contents from the allowance too.
      const uint64_t bytes = sizeof(TableCell) + cell.contents.size() * sizeof(TableCellContent);
      if (cells && j < out.columns.size() && record.keep_list_element(bytes))
        cells->push_back(std::move(cell));
    }
  }
  if (data.read_bit()) out.overrides = read_table_overrides(record);
  read_border_overrides(record, out);
}

void read_content_grid(ObjectRecordReader& record, DwgVersion version, TableEntityData& out) {
  BitReader& data = record.data;
  out.leading_byte = data.read_raw_char();
  out.extra_handle = read_handle_ref(record);
  out.value_a = static_cast<uint32_t>(data.read_bit_long());
  out.value_b = version < DwgVersion::AC1027 ? (data.read_bit() ? 1u : 0u)
                                             : static_cast<uint32_t>(data.read_bit_long());
  bool cut = false;
  TableContent content = read_table_content(record, DwgFormatClass::R2010Plus, &cut);
  out.name = std::move(content.name);
  out.description = std::move(content.description);
  out.columns = std::move(content.columns);
  out.rows = std::move(content.rows);
  out.field_handles = std::move(content.field_handles);
  out.table_cell_style = std::move(content.table_cell_style);
  out.merged_ranges = std::move(content.merged_ranges);
  mark_merged_cells(out.rows, out.merged_ranges);
  out.table_style = content.table_style;
  // A cut content ends the record: what follows it would be read from bits of the content.
  if (cut) {
    out.grid_clamped = true;
    return;
  }
  out.value_c = static_cast<uint16_t>(data.read_bit_short());
  out.horizontal_direction = data.read_3bd_point();
  if (data.read_bit_long() == 1) {
    out.break_option_flags = static_cast<uint32_t>(data.read_bit_long());
    out.break_flow_direction = static_cast<uint32_t>(data.read_bit_long());
    out.break_spacing = data.read_bit_double();
    (void)data.read_bit_long();
    (void)data.read_bit_long();
    const std::size_t heights = reserve_bound(read_count(record), record, kBreakEntryBits);
    reserve_claimed(out.break_heights, heights);
    for (std::size_t i = 0; i < heights && record.keep_list_element(sizeof(TableBreakHeight)); ++i) {
      TableBreakHeight height;
      height.position = data.read_3bd_point();
      height.height = data.read_bit_double();
      height.flags = static_cast<uint32_t>(data.read_bit_long());
      out.break_heights.push_back(height);
    }
  }
  const std::size_t ranges = reserve_bound(read_count(record), record, kBreakEntryBits);
  reserve_claimed(out.break_row_ranges, ranges);
  for (std::size_t i = 0; i < ranges && record.keep_list_element(sizeof(TableBreakRowRange)); ++i) {
    TableBreakRowRange range;
    range.position = data.read_3bd_point();
    range.start_row = static_cast<uint32_t>(data.read_bit_long());
    range.end_row = static_cast<uint32_t>(data.read_bit_long());
    out.break_row_ranges.push_back(range);
  }
}

}  // namespace

void mark_merged_cells(std::vector<TableRow>& rows, const std::vector<MergedCellRange>& ranges) {
  // Each row and each cell a range visits is a step: ranges that overlap, or whose columns lie past
  // the rows' cells, stop at twice the grid's cells instead of walking the rows once per range.
  uint64_t budget = 0;
  for (const TableRow& row : rows) budget += 2 * row.cells.size();
  for (const MergedCellRange& range : ranges) {
    if (range.top_row > range.bottom_row || range.left_column > range.right_column) continue;
    if (range.top_row >= rows.size()) continue;
    for (uint64_t r = range.top_row; r <= range.bottom_row && r < rows.size(); ++r) {
      if (budget == 0) return;
      --budget;
      std::vector<TableCell>& cells = rows[static_cast<std::size_t>(r)].cells;
      for (uint64_t c = range.left_column; c <= range.right_column && c < cells.size(); ++c) {
        if (budget == 0) return;
        --budget;
        TableCell& cell = cells[static_cast<std::size_t>(c)];
        if (r == range.top_row && c == range.left_column) {
          // The span as stated, held to 32 bits (a range to the last 64-bit index does not wrap).
          cell.merged_width =
              static_cast<uint32_t>(std::min<uint64_t>(range.right_column - c, UINT32_MAX - 1) + 1);
          cell.merged_height =
              static_cast<uint32_t>(std::min<uint64_t>(range.bottom_row - r, UINT32_MAX - 1) + 1);
        } else {
          cell.merged_value = 1;
        }
      }
    }
  }
}

TableEntityData read_table_entity(ObjectRecordReader& record, DwgFormatClass format_class,
                                  DwgVersion version) {
  TableEntityData out;
  out.insert = read_insert(record, format_class);
  if (format_class < DwgFormatClass::R2010Plus) {
    read_legacy_grid(record, format_class, version, out);
  } else {
    read_content_grid(record, version, out);
  }
  return out;
}

}  // namespace korvidan::object_reader
