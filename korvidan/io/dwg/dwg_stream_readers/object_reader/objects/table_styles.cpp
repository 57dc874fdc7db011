#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_styles.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"

namespace korvidan::object_reader {
namespace {

// The six borders of a per-row style in the file's order.
constexpr std::array<TableBorder, 6> kRowBorderOrder = {
    TableBorder::Top,  TableBorder::InsideHorizontal, TableBorder::Bottom,
    TableBorder::Left, TableBorder::InsideVertical,   TableBorder::Right};

TableCellBorder& row_border(TableCellStyle& style, TableBorder which) {
  return style.borders[static_cast<std::size_t>(which)];
}

// The border that a cell style entry's edge flags name: exactly one of the bits 1 to 32.
std::optional<TableBorder> border_of_edge(uint32_t edge) {
  switch (edge) {
    case 1:
      return TableBorder::Top;
    case 2:
      return TableBorder::Right;
    case 4:
      return TableBorder::Bottom;
    case 8:
      return TableBorder::Left;
    case 16:
      return TableBorder::InsideHorizontal;
    case 32:
      return TableBorder::InsideVertical;
    default:
      return std::nullopt;
  }
}

// A row of the style from a cell style of a newer style. The fill shows when the style has data
// and a background other than ByEntity, which is what a style without fill holds (its DXF record
// writes fill off, group 283 = 0, for it).
void fill_row(TableCellStyle& row, const CellStyleData& cell) {
  row.data_type = static_cast<int32_t>(cell.data_type);
  row.unit_type = static_cast<int32_t>(cell.unit_type);
  row.format = cell.format;
  row.alignment = cell.alignment >= 1 && cell.alignment <= 9 ? static_cast<int16_t>(cell.alignment) : 5;
  row.text_color = cell.content_color;
  row.text_style_handle = cell.text_style != 0 ? std::optional<Handle>(cell.text_style) : std::nullopt;
  row.text_height = cell.text_height;
  row.fill_color = cell.background_color;
  row.fill_enabled = cell.data_flags != 0 && cell.background_color != EntityColor::by_entity();
  for (const CellStyleBorder& entry : cell.borders) {
    const std::optional<TableBorder> which = border_of_edge(entry.edge_flags);
    if (!which) continue;
    TableCellBorder& border = row_border(row, *which);
    border.line_weight = entry.line_weight;
    border.color = entry.color;
    border.spare_value = entry.override_flags;
    border.spare_integer = static_cast<int16_t>(entry.border_type);
    // A cell style's flag is set when the border shows (its stored value is 0); the row's flag is
    // set when the border is hidden.
    border.visibility_flag = !entry.visibility_flag;
  }
}

// The ids of the cell styles that a newer style lists for its rows: title, column header, data.
constexpr uint32_t kTitleCellStyleId = 1;
constexpr uint32_t kHeaderCellStyleId = 2;
constexpr uint32_t kDataCellStyleId = 3;

// The rows and margins of a newer style: each row from the listed cell style of its id, the data
// row (and the margins) from the table cell style when the list has no data style.
void fill_rows(TableStyle& style, const CellStyleData& table_cell_style,
               const std::vector<std::pair<uint32_t, CellStyleData>>& listed) {
  const CellStyleData* rows[3] = {&table_cell_style, nullptr, nullptr};
  for (const auto& [id, cell] : listed) {
    if (id == kDataCellStyleId) rows[0] = &cell;
    if (id == kHeaderCellStyleId) rows[1] = &cell;
    if (id == kTitleCellStyleId) rows[2] = &cell;
  }
  style.horizontal_margin = rows[0]->horizontal_margin;
  style.vertical_margin = rows[0]->vertical_margin;
  for (std::size_t slot = 0; slot < 3; ++slot) {
    if (rows[slot] != nullptr) fill_row(style.cell_styles[slot], *rows[slot]);
  }
}

}  // namespace

TableCellStyle read_table_style_cell_style(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  TableCellStyle out;
  if (const Handle text_style = read_handle_ref(record); text_style != 0) out.text_style_handle = text_style;
  out.text_height = data.read_bit_double();
  const int16_t alignment = data.read_bit_short();
  out.alignment = alignment >= 1 && alignment <= 9 ? alignment : 5;
  out.text_color = read_cmc_color_with_names(record);
  out.fill_color = read_cmc_color_with_names(record);
  out.fill_enabled = data.read_bit();
  for (const TableBorder which : kRowBorderOrder) {
    TableCellBorder& border = row_border(out, which);
    border.line_weight = table_line_weight(static_cast<uint16_t>(data.read_bit_short()));
    border.visibility_flag = !data.read_bit();
    border.color = read_cmc_color_with_names(record);
  }
  if (format_class == DwgFormatClass::R2007) {
    out.data_type = data.read_bit_long();
    out.unit_type = data.read_bit_long();
    out.format = record.read_text();
  }
  return out;
}

TableStyleData read_table_style(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  TableStyleData out;
  TableStyle& style = out.style;
  if (format_class < DwgFormatClass::R2010Plus) {
    style.name = record.read_text();
    style.flow_up = data.read_bit_short() == 1;
    style.flags = data.read_bit_short();
    style.horizontal_margin = data.read_bit_double();
    style.vertical_margin = data.read_bit_double();
    style.title_suppressed = data.read_bit();
    style.header_suppressed = data.read_bit();
    // The file's order is data, title, header; the slots are data, header, title.
    style.cell_styles[0] = read_table_style_cell_style(record, format_class);
    style.cell_styles[2] = read_table_style_cell_style(record, format_class);
    style.cell_styles[1] = read_table_style_cell_style(record, format_class);
    return out;
  }
  auto& [extra_handle, value_a, value_b, leading_byte] = style.spare_values;
  leading_byte = data.read_raw_char();
  style.name = record.read_text();
  value_a = static_cast<uint32_t>(data.read_bit_long());
  value_b = static_cast<uint32_t>(data.read_bit_long());
  extra_handle = read_handle_ref(record);
  CellStyleData cell = read_cell_style(record);
  // Every style the record holds is read, however many: the title, header and data styles may be
  // listed after any number of others. A style takes at least its BL id and a few data bits; the
  // list ends with the data and with the read's allowance, so a damaged count gives no run of
  // default styles.
  const uint32_t count = read_count(record);
  out.cell_styles = read_list<std::pair<uint32_t, CellStyleData>>(record, count, 4, [&] {
    const auto id = static_cast<uint32_t>(data.read_bit_long());
    return std::pair<uint32_t, CellStyleData>(id, read_cell_style(record));
  });
  fill_rows(style, cell, out.cell_styles);
  out.table_cell_style = std::move(cell);
  return out;
}

}  // namespace korvidan::object_reader
