#pragma once

// The content of a TABLECONTENT object as DXF writes it: columns, rows with their cells and cell
// contents, the formats at table, column, row and cell level, typed values, data maps of named
// values, merged cell ranges and the handles of linked data. The DXF form is a nested block
// structure of ordinary groups: a block opens with a group naming it (300 "COLUMN", 301 "ROW",
// 300 "CELL", 302 "CONTENT", 300 "VALUE" ...), is split into parts by begin and end markers in
// groups 1 and 309, and closes with its end marker in a group 309.
//
// Every block reader ends at its end marker (consumed), at a group 0 (given back, so that every
// enclosing block ends in turn and the OBJECTS reader sees it) or at the end of the stream; only a
// failure of the code reader is an error. Counts that the groups declare only switch groups on and
// off; nothing is allocated from them.

#include <optional>
#include <vector>

#include "korvidan/entities/table.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/object_records.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The body of one TABLECONTENT object, from the group after its group 0 up to the next group 0
// (given back): the object's handle, owner, reactors and extension dictionary, its linked data and
// its grid.
[[nodiscard]] Result<TableContent> read_table_content(DxfCodeReader& reader);

// One column block, after its group 300 "COLUMN"; one row block with its cells and contents, after
// its group 301 "ROW".
[[nodiscard]] Result<TableColumn> read_table_column(DxfCodeReader& reader);
[[nodiscard]] Result<TableRow> read_table_row(DxfCodeReader& reader);

// A table format block, after its group 1 "TABLEFORMAT_BEGIN"; none unless a non-zero group 170
// marked it present.
[[nodiscard]] Result<std::optional<TableFormat>> read_table_format(DxfCodeReader& reader);
// A content format block, after its group 300 "CONTENTFORMAT".
[[nodiscard]] Result<ContentFormat> read_table_content_format(DxfCodeReader& reader);
// A value block, after its group 300 "VALUE" or 301 "DATAMAP_VALUE"; it ends at the first group 304.
[[nodiscard]] Result<CellValue> read_table_value(DxfCodeReader& reader);
// A data map block, after its group 301 "CUSTOMDATA".
[[nodiscard]] Result<std::vector<CustomDataItem>> read_data_map(DxfCodeReader& reader);

}  // namespace korvidan
