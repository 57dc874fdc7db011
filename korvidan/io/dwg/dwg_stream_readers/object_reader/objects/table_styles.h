#pragma once

// The reader of TABLESTYLE objects. Before R2010 a table style holds three per-row cell styles
// (data, title, header, in the file's order); from R2010 a table cell style and a list of cell
// styles, whose title (id 1), header (id 2) and data (id 3) styles fill the rows; the table cell
// style fills the data row when the list has no data style.
//
// The document's table style keeps its rows in the slots data, column header, title: the title
// row goes to slot 2 and the header row to slot 1. It has no place for a border's spacing; the
// cell styles of newer styles are returned beside it.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_cells.h"
#include "korvidan/objects/styles.h"

namespace korvidan::object_reader {

struct TableStyleData {
  // Starts as a new table style with an empty name; only the fields read are overwritten. Its
  // spare values hold the extra handle, the two values and the leading byte of newer styles.
  TableStyle style;
  std::optional<CellStyleData> table_cell_style;                // R2010+
  std::vector<std::pair<uint32_t, CellStyleData>> cell_styles;  // R2010+: (id, style), as listed
};

TableStyleData read_table_style(ObjectRecordReader& record, DwgFormatClass format_class);

// One per-row cell style of a style before R2010; R2007 adds the data type, unit type and format.
TableCellStyle read_table_style_cell_style(ObjectRecordReader& record, DwgFormatClass format_class);

}  // namespace korvidan::object_reader
