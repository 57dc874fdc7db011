/*
 * Bounds table grids, builds them with default cells and words the message for a cut one.
 * Table::with_size calls bound_table_grid before it allocates, so its rows, cells and columns
 * follow the bounded counts. The requested counts travel beside the bounded ones, which lets
 * table_grid_message name both.
 */
#include "korvidan/entities/table.h"

#include <algorithm>
#include <charconv>

namespace korvidan {

TableGridSize bound_table_grid(uint64_t rows, uint64_t columns) {
  TableGridSize grid;
  grid.requested_rows = rows;
  grid.requested_columns = columns;
  grid.columns = std::min(columns, kMaxTableCells);
  // Each count counts as at least one place, so rows without columns (and columns without rows)
  // are bounded as well; the division keeps the product from ever being formed.
  const uint64_t rows_that_fit = kMaxTableCells / std::max<uint64_t>(grid.columns, 1);
  // For 5000 rows by 400 columns, 1,000,000 / 400 lets 2500 rows fit, so 2500 are kept and clamped
  // is set.
  grid.rows = std::min(rows, rows_that_fit);
  grid.clamped = grid.rows != rows || grid.columns != columns;
  return grid;
}

namespace {

void append_number(std::string& out, uint64_t n) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;  // 24 characters hold every 64-bit number
  out.append(digits, end);
}

}  // namespace

std::string table_grid_message(const TableGridSize& grid) {
  std::string text = "table grid of ";
  append_number(text, grid.requested_rows);
  text += " rows by ";
  append_number(text, grid.requested_columns);
  text += " columns exceeds ";
  append_number(text, kMaxTableCells);
  text += " cells; kept ";
  append_number(text, grid.rows);
  text += " rows by ";
  append_number(text, grid.columns);
  text += " columns";
  return text;
}

TableRow TableRow::with_cells(uint64_t count) {
  TableRow row;
  // Bounded here as well for direct callers; counts from with_size already fit.
  row.cells.resize(static_cast<std::size_t>(std::min(count, kMaxTableCells)));
  return row;
}

Table Table::with_size(Vector3 insertion_point, uint64_t rows, uint64_t columns, TableGridSize* grid) {
  const TableGridSize size = bound_table_grid(rows, columns);
  // Filled even when nothing was cut, so callers must test clamped.
  if (grid) *grid = size;
  Table table;
  table.insertion_point = insertion_point;
  table.rows.reserve(static_cast<std::size_t>(size.rows));
  for (uint64_t r = 0; r < size.rows; ++r) table.rows.push_back(TableRow::with_cells(size.columns));
  table.columns.resize(static_cast<std::size_t>(size.columns));
  return table;
}

// Overwrites without merging: an empty text style or format string in the source clears the one
// held before. The value, block, field, attributes and geometry stay as they are.
void TableCellContent::apply_format(const ContentFormat& content_format) {
  text_style = content_format.text_style;
  text_style_name = content_format.text_style_name;
  format = content_format.format;
  rotation = content_format.rotation;
  block_scale = content_format.block_scale;
  text_height = content_format.text_height;
  color = content_format.color;
  override_flags = content_format.override_flags;
  property_flags = content_format.property_flags;
  data_type = content_format.data_type;
  unit_type = content_format.unit_type;
  alignment = content_format.alignment;
}

}  // namespace korvidan
