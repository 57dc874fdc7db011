#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_content.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_cells.h"

namespace korvidan::object_reader {
namespace {

// The fewest data-stream bits one element of each list takes (every BL at least two, a BS two, a
// BD two, a table cell style at least a BL and a BS).
constexpr uint32_t kCustomItemBits = 2;  // the value's data type
constexpr uint32_t kColumnBits = 12;
constexpr uint32_t kRowBits = 12;
constexpr uint32_t kCellBits = 18;
constexpr uint32_t kContentBits = 6;
constexpr uint32_t kAttributeBits = 2;
constexpr uint32_t kGeometryBits = 22;
constexpr uint32_t kMergedRangeBits = 8;

// A BL count (negative as 0), held to what the rest of the data stream can hold at `min_bits` each.
uint32_t read_content_count(ObjectRecordReader& record, uint32_t min_bits) {
  return static_cast<uint32_t>(reserve_bound(read_count(record), record, min_bits));
}

// Whether one more element of `bytes` is read: the data stream has bits left (elements past its end
// would read as zeros) and the budget pays for it.
bool one_more(const ObjectRecordReader& record, MemoryBudget& budget, uint64_t bytes) {
  return record.data.bits_remaining() != 0 && budget.charge(bytes);
}

// The bytes a cell value keeps beside its own size: its texts and its data.
uint64_t value_bytes(const CellValue& value) {
  return value.text.size() + value.bytes.size() + value.format.size() + value.value_text.size();
}

// A cell style read where table content keeps it, charged to the budget; none once it is spent.
std::optional<TableFormat> read_charged_style(ObjectRecordReader& record, MemoryBudget& budget) {
  std::optional<TableFormat> style = read_table_cell_style(record);
  if (!style) return style;
  const uint64_t cost = sizeof(TableFormat) + style->inside_borders.size() * sizeof(style->inside_borders[0]);
  if (!budget.charge(cost)) return std::nullopt;
  return style;
}

std::vector<CustomDataItem> read_custom_items(ObjectRecordReader& record, DwgFormatClass format_class,
                                              MemoryBudget& budget) {
  const uint32_t count = read_content_count(record, kCustomItemBits);
  std::vector<CustomDataItem> items;
  for (uint32_t i = 0; i < count && one_more(record, budget, sizeof(CustomDataItem)); ++i) {
    CustomDataItem item;
    item.name = record.read_text();
    item.value = read_cell_value(record, format_class, true);
    if (!budget.charge(item.name.size() + value_bytes(item.value))) break;
    items.push_back(std::move(item));
  }
  return items;
}

TableCellContent read_cell_content(ObjectRecordReader& record, DwgFormatClass format_class, MemoryBudget& budget) {
  BitReader& data = record.data;
  TableCellContent content;
  switch (data.read_bit_long()) {
    case 1:
      content.content_type = 1;
      content.value = read_cell_value(record, format_class, true);
      (void)budget.charge(value_bytes(content.value));
      break;
    case 2:
      content.content_type = 2;
      if (const Handle field = read_handle_ref(record); field != 0) content.field = field;
      break;
    case 4:
      content.content_type = 4;
      if (const Handle block = read_handle_ref(record); block != 0) content.block = block;
      break;
    default:
      content.content_type = 0;
      break;
  }
  const uint32_t attributes = read_content_count(record, kAttributeBits);
  for (uint32_t i = 0; i < attributes && one_more(record, budget, sizeof(ContentAttribute)); ++i) {
    ContentAttribute attribute;
    attribute.attdef = read_handle_ref(record);
    attribute.text = record.read_text();
    attribute.value = static_cast<uint32_t>(data.read_bit_long());
    if (!budget.charge(attribute.text.size())) break;
    content.attributes.push_back(std::move(attribute));
  }
  if (data.read_bit_short() != 0) content.apply_format(read_content_format(record));
  return content;
}

CellGeometry read_cell_geometry(BitReader& data) {
  CellGeometry geometry;
  geometry.top_left_offset = data.read_3bd_point();
  geometry.center_offset = data.read_3bd_point();
  geometry.content_width = data.read_bit_double();
  geometry.content_height = data.read_bit_double();
  geometry.width = data.read_bit_double();
  geometry.height = data.read_bit_double();
  geometry.flags = static_cast<uint32_t>(data.read_bit_long());
  return geometry;
}

// A cell of table content; its content part is boxed, and is charged with the cell by the caller.
TableCell read_content_cell(ObjectRecordReader& record, DwgFormatClass format_class, MemoryBudget& budget) {
  BitReader& data = record.data;
  TableCell cell;
  TableContentCellData& part = cell.table_content_data();
  part.state_flags = static_cast<uint32_t>(data.read_bit_long());
  part.tooltip = record.read_text();
  (void)budget.charge(part.tooltip.size());
  part.custom_value = static_cast<uint32_t>(data.read_bit_long());
  part.custom_data = read_custom_items(record, format_class, budget);
  part.has_linked_data = data.read_bit_long() == 1;
  if (part.has_linked_data) {
    if (const Handle link = read_handle_ref(record); link != 0) part.data_link = link;
    part.linked_rows = static_cast<uint32_t>(data.read_bit_long());
    part.linked_columns = static_cast<uint32_t>(data.read_bit_long());
    part.linked_value = static_cast<uint32_t>(data.read_bit_long());
  }
  const uint32_t contents = read_content_count(record, kContentBits);
  for (uint32_t i = 0; i < contents && one_more(record, budget, sizeof(TableCellContent)); ++i)
    cell.contents.push_back(read_cell_content(record, format_class, budget));
  if (std::optional<TableFormat> style = read_charged_style(record, budget)) part.style.emplace(std::move(*style));
  part.style_id = static_cast<uint32_t>(data.read_bit_long());
  if (data.read_bit_long() != 0) {
    part.geometry_flags = static_cast<uint32_t>(data.read_bit_long());
    part.width_with_gap = data.read_bit_double();
    part.height_with_gap = data.read_bit_double();
    if (const Handle geometry = read_handle_ref(record); geometry != 0) part.geometry_handle = geometry;
    part.geometry_count = read_count(record);
    const auto entries = static_cast<uint32_t>(reserve_bound(part.geometry_count, record, kGeometryBits));
    for (uint32_t i = 0; i < entries && one_more(record, budget, sizeof(CellGeometry)); ++i) {
      part.geometries.push_back(read_cell_geometry(data));
      if (i < cell.contents.size()) cell.contents[i].geometry = part.geometries.back();
    }
    if (!part.geometries.empty()) part.geometry.emplace(part.geometries.front());
  }
  return cell;
}

}  // namespace

TableContent read_table_content(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  MemoryBudget budget(record, kTableContentBytesPerRecordByte);
  TableContent out;
  out.name = record.read_text();
  out.description = record.read_text();

  const uint32_t columns = read_content_count(record, kColumnBits);
  for (uint32_t i = 0; i < columns && one_more(record, budget, sizeof(TableColumn)); ++i) {
    TableColumn column;
    column.name = record.read_text();
    (void)budget.charge(column.name.size());
    column.custom_value = static_cast<uint32_t>(data.read_bit_long());
    column.custom_data = read_custom_items(record, format_class, budget);
    if (std::optional<TableFormat> style = read_charged_style(record, budget))
      column.style.emplace(std::move(*style));
    column.style_id = static_cast<uint32_t>(data.read_bit_long());
    column.width = data.read_bit_double();
    out.columns.push_back(std::move(column));
  }

  const uint32_t rows = read_content_count(record, kRowBits);
  for (uint32_t i = 0; i < rows && one_more(record, budget, sizeof(TableRow)); ++i) {
    TableRow row;
    const uint32_t cells = read_content_count(record, kCellBits);
    for (uint32_t j = 0; j < cells && one_more(record, budget, sizeof(TableCell) + sizeof(TableContentCellData)); ++j)
      row.cells.push_back(read_content_cell(record, format_class, budget));
    row.custom_value = static_cast<uint32_t>(data.read_bit_long());
    row.custom_data = read_custom_items(record, format_class, budget);
    if (std::optional<TableFormat> style = read_charged_style(record, budget))
      row.style.emplace(std::move(*style));
    row.style_id = static_cast<uint32_t>(data.read_bit_long());
    row.height = data.read_bit_double();
    out.rows.push_back(std::move(row));
  }

  const std::size_t fields = handle_reserve_bound(read_count(record), record);
  out.field_handles.reserve(fields);
  for (std::size_t i = 0; i < fields; ++i) out.field_handles.push_back(read_handle_ref(record));

  out.table_cell_style = read_table_cell_style(record);

  const uint32_t ranges = read_content_count(record, kMergedRangeBits);
  const auto merged_index = [&data]() -> uint64_t {
    const int32_t value = data.read_bit_long();
    return value < 0 ? 0 : static_cast<uint64_t>(value);
  };
  for (uint32_t i = 0; i < ranges && one_more(record, budget, sizeof(MergedCellRange)); ++i) {
    MergedCellRange range;
    range.top_row = merged_index();
    range.left_column = merged_index();
    range.bottom_row = merged_index();
    range.right_column = merged_index();
    out.merged_ranges.push_back(range);
  }
  out.table_style = read_handle_ref(record);
  return out;
}

}  // namespace korvidan::object_reader
