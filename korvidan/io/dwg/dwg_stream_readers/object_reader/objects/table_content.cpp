#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_content.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_cells.h"

namespace korvidan::object_reader {
namespace {

// One reading of table content: the record, the budget of what its lists keep (the read's
// allowance), and whether the reading was cut. A cut ends the record: every list ends, and the data stream is
// moved to its end so that the fields left are not read from the bits of elements that were never read.
struct ContentReading {
  ObjectRecordReader& record;
  DwgFormatClass format_class;
  MemoryBudget budget;
  bool cut = false;
  bool began = false;
  uint64_t last_start = 0;  // where the last element began

  ContentReading(ObjectRecordReader& r, DwgFormatClass c) : record(r), format_class(c), budget(r) {}

  BitReader& data() { return record.data; }

  // Whether one more element of `bytes`, which the list's count claims, is read: the data stream
  // has bits left and has moved on since the last element began (elements past its end would read
  // as zeros, and a read that ends past the end does not move the position on), and the budget
  // pays for it.
  bool one_more(uint64_t bytes) {
    const uint64_t at = record.data.bit_position();
    const bool moved = !began || at > last_start;
    began = true;
    last_start = at;
    if (!cut && moved && record.data.bits_remaining() != 0 && budget.charge(bytes)) return true;
    end();
    return false;
  }

  // Charges what an element keeps besides its own size (its texts); a failed charge cuts.
  bool keep(uint64_t bytes) {
    if (!cut && budget.charge(bytes)) return true;
    end();
    return false;
  }

  void end() {
    cut = true;
    record.data.seek_bit(record.data.size_in_bits());
  }

  // A BL count (negative as 0). Nothing is reserved for it: the list's loop asks one_more for
  // every element, so a count that claims more than the record holds cuts the record where its data
  // ends, and the elements read never number more than the bits they take.
  uint32_t count() { return read_count(record); }
};

// The bytes a cell value keeps beside its own size: its texts and its data.
uint64_t value_bytes(const CellValue& value) {
  return value.text.size() + value.bytes.size() + value.format.size() + value.value_text.size();
}

// A cell style read where table content keeps it, charged to the budget; none after a cut.
std::optional<TableFormat> read_charged_style(ContentReading& r) {
  std::optional<TableFormat> style = read_table_cell_style(r.record);
  if (!style) return style;
  const uint64_t cost = sizeof(TableFormat) + style->inside_borders.size() * sizeof(style->inside_borders[0]);
  if (!r.keep(cost)) return std::nullopt;
  return style;
}

std::vector<CustomDataItem> read_custom_items(ContentReading& r) {
  const uint32_t count = r.count();
  std::vector<CustomDataItem> items;
  for (uint32_t i = 0; i < count && r.one_more(sizeof(CustomDataItem)); ++i) {
    CustomDataItem item;
    item.name = r.record.read_text();
    item.value = read_cell_value(r.record, r.format_class, true);
    if (!r.keep(item.name.size() + value_bytes(item.value))) break;
    items.push_back(std::move(item));
  }
  return items;
}

TableCellContent read_cell_content(ContentReading& r) {
  BitReader& data = r.data();
  TableCellContent content;
  switch (data.read_bit_long()) {
    case 1:
      content.content_type = 1;
      content.value = read_cell_value(r.record, r.format_class, true);
      if (!r.keep(value_bytes(content.value))) return content;
      break;
    case 2:
      content.content_type = 2;
      if (const Handle field = read_handle_ref(r.record); field != 0) content.field = field;
      break;
    case 4:
      content.content_type = 4;
      if (const Handle block = read_handle_ref(r.record); block != 0) content.block = block;
      break;
    default:
      content.content_type = 0;
      break;
  }
  const uint32_t attributes = r.count();
  for (uint32_t i = 0; i < attributes && r.one_more(sizeof(ContentAttribute)); ++i) {
    ContentAttribute attribute;
    attribute.attdef = read_handle_ref(r.record);
    attribute.text = r.record.read_text();
    attribute.value = static_cast<uint32_t>(data.read_bit_long());
    if (!r.keep(attribute.text.size())) break;
    content.attributes.push_back(std::move(attribute));
  }
  if (r.cut) return content;
  if (data.read_bit_short() != 0) content.apply_format(read_content_format(r.record));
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
TableCell read_content_cell(ContentReading& r) {
  BitReader& data = r.data();
  TableCell cell;
  TableContentCellData& part = cell.table_content_data();
  part.state_flags = static_cast<uint32_t>(data.read_bit_long());
  part.tooltip = r.record.read_text();
  if (!r.keep(part.tooltip.size())) return cell;
  part.custom_value = static_cast<uint32_t>(data.read_bit_long());
  part.custom_data = read_custom_items(r);
  if (r.cut) return cell;
  part.has_linked_data = data.read_bit_long() == 1;
  if (part.has_linked_data) {
    if (const Handle link = read_handle_ref(r.record); link != 0) part.data_link = link;
    part.linked_rows = static_cast<uint32_t>(data.read_bit_long());
    part.linked_columns = static_cast<uint32_t>(data.read_bit_long());
    part.linked_value = static_cast<uint32_t>(data.read_bit_long());
  }
  const uint32_t contents = r.count();
  for (uint32_t i = 0; i < contents && r.one_more(sizeof(TableCellContent)); ++i)
    cell.contents.push_back(read_cell_content(r));
  if (r.cut) return cell;
  if (std::optional<TableFormat> style = read_charged_style(r)) part.style.emplace(std::move(*style));
  if (r.cut) return cell;
  part.style_id = static_cast<uint32_t>(data.read_bit_long());
  if (data.read_bit_long() != 0) {
    part.geometry_flags = static_cast<uint32_t>(data.read_bit_long());
    part.width_with_gap = data.read_bit_double();
    part.height_with_gap = data.read_bit_double();
    if (const Handle geometry = read_handle_ref(r.record); geometry != 0) part.geometry_handle = geometry;
    part.geometry_count = read_count(r.record);
    for (uint32_t i = 0; i < part.geometry_count && r.one_more(sizeof(CellGeometry)); ++i) {
      part.geometries.push_back(read_cell_geometry(data));
      if (i < cell.contents.size()) cell.contents[i].geometry = part.geometries.back();
    }
    if (!part.geometries.empty()) part.geometry.emplace(part.geometries.front());
  }
  return cell;
}

}  // namespace

TableContent read_table_content(ObjectRecordReader& record, DwgFormatClass format_class, bool* cut) {
  ContentReading r(record, format_class);
  BitReader& data = record.data;
  TableContent out;
  out.name = record.read_text();
  out.description = record.read_text();
  const auto finish = [&]() {
    if (cut) *cut = r.cut;
    return std::move(out);
  };
  if (!r.keep(out.name.size() + out.description.size())) return finish();

  const uint32_t columns = r.count();
  for (uint32_t i = 0; i < columns && r.one_more(sizeof(TableColumn)); ++i) {
    TableColumn column;
    column.name = record.read_text();
    if (!r.keep(column.name.size())) break;
    column.custom_value = static_cast<uint32_t>(data.read_bit_long());
    column.custom_data = read_custom_items(r);
    if (std::optional<TableFormat> style = read_charged_style(r)) column.style.emplace(std::move(*style));
    if (r.cut) {
      out.columns.push_back(std::move(column));
      break;
    }
    column.style_id = static_cast<uint32_t>(data.read_bit_long());
    column.width = data.read_bit_double();
    out.columns.push_back(std::move(column));
  }
  if (r.cut) return finish();

  const uint32_t rows = r.count();
  for (uint32_t i = 0; i < rows && r.one_more(sizeof(TableRow)); ++i) {
    TableRow row;
    const uint32_t cells = r.count();
    for (uint32_t j = 0; j < cells && r.one_more(sizeof(TableCell) + sizeof(TableContentCellData)); ++j)
      row.cells.push_back(read_content_cell(r));
    if (r.cut) {
      out.rows.push_back(std::move(row));
      break;
    }
    row.custom_value = static_cast<uint32_t>(data.read_bit_long());
    row.custom_data = read_custom_items(r);
    if (std::optional<TableFormat> style = read_charged_style(r)) row.style.emplace(std::move(*style));
    if (r.cut) {
      out.rows.push_back(std::move(row));
      break;
    }
    row.style_id = static_cast<uint32_t>(data.read_bit_long());
    row.height = data.read_bit_double();
    out.rows.push_back(std::move(row));
  }
  if (r.cut) return finish();

  const std::size_t fields = handle_reserve_bound(read_count(record), record);
  reserve_claimed(out.field_handles, fields);
  for (std::size_t i = 0; i < fields && record.keep_list_element(sizeof(Handle)); ++i)
    out.field_handles.push_back(read_handle_ref(record));

  out.table_cell_style = read_table_cell_style(record);

  const uint32_t ranges = r.count();
  const auto merged_index = [&data]() -> uint64_t {
    const int32_t value = data.read_bit_long();
    return value < 0 ? 0 : static_cast<uint64_t>(value);
  };
  for (uint32_t i = 0; i < ranges && r.one_more(sizeof(MergedCellRange)); ++i) {
    MergedCellRange range;
    range.top_row = merged_index();
    range.left_column = merged_index();
    range.bottom_row = merged_index();
    range.right_column = merged_index();
    out.merged_ranges.push_back(range);
  }
  if (r.cut) return finish();
  out.table_style = read_handle_ref(record);
  return finish();
}

}  // namespace korvidan::object_reader
