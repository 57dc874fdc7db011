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

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"

namespace korvidan::table_content {

// How a cell content is drawn.
struct ContentFormat {
  std::string text_style_name;                  // 7
  double rotation = 0.0;                        // 40
  EntityColor color = EntityColor::by_block();  // 62
  std::array<int32_t, 5> format_integers{};     // 90 to 94
  double scale = 1.0;                           // 140
  double text_height = 0.18;                    // 144
  std::string format_string;                    // 300
  std::optional<Handle> text_style_handle;      // 340

  friend bool operator==(const ContentFormat&, const ContentFormat&) = default;
};

// One border line of a table format.
struct GridFormat {
  LineWeight line_weight = LineWeight::by_layer();  // 92
  EntityColor color = EntityColor::by_block();      // 62
  double value_40 = 0.0;
  int32_t value_90 = 0;
  uint16_t state_91 = 1;  // 1 or 2
  std::optional<Handle> handle_340;
  bool flag = false;  // no DXF group sets it

  friend bool operator==(const GridFormat&, const GridFormat&) = default;
};

// A cell style as DXF writes it for the table, a column, a row or a cell.
struct TableFormat {
  EntityColor color = EntityColor::by_block();  // 62
  bool color_given = false;                     // the colour is neither ByBlock nor ByEntity
  uint8_t kind_90 = 1;                          // 1 to 5
  int32_t value_91 = 0;
  int32_t value_92 = 0;
  int32_t value_93 = 1;
  int16_t value_171 = 0;
  bool present = false;  // 170 non-zero; a format without it is dropped
  ContentFormat content_format;
  std::array<double, 6> margins{0.06, 0.06, 0.06, 0.06, 0.0, 0.0};
  std::array<GridFormat, 4> grids{};                        // selectors 1, 2, 4, 8
  std::vector<std::pair<int32_t, GridFormat>> extra_grids;  // any other selector, in file order
  uint32_t border_flags = 0;                                // the selectors of all grids OR-ed

  friend bool operator==(const TableFormat&, const TableFormat&) = default;
};

// One typed value (group 300 "VALUE", 301 "DATAMAP_VALUE").
struct TableCellValue {
  std::optional<Handle> handle;      // 330
  std::string text;                  // 1 and 2, appended in file order
  std::string format_string;         // 300
  std::string value_string;          // 302
  std::vector<uint8_t> binary_data;  // 310 to 319
  double number = 0.0;               // 140, or 91 as a double
  Vector3 point;                     // 11, 21, 31
  uint32_t data_type = 0;            // 90 when a single bit 1 to 512
  int32_t raw_data_type = 0;         // 90
  uint32_t unit_type = 0;            // 94 when a single bit 1 to 32
  int32_t raw_unit_type = 0;         // 94
  int32_t value_92 = 0;
  int32_t value_93 = 0;

  friend bool operator==(const TableCellValue&, const TableCellValue&) = default;
};

struct DataMapEntry {
  std::string key;
  TableCellValue value;

  friend bool operator==(const DataMapEntry&, const DataMapEntry&) = default;
};

struct ContentAttribute {
  Handle handle = 0;  // 0 when the text did not read
  std::string text;
  int32_t index = 0;

  friend bool operator==(const ContentAttribute&, const ContentAttribute&) = default;
};

struct TableCellContent {
  uint8_t content_type = 0;  // 0, 1, 2 (field) or 4 (block)
  TableCellValue value;
  std::optional<Handle> field_handle;
  std::optional<Handle> block_handle;
  std::vector<ContentAttribute> attributes;
  ContentFormat format;

  friend bool operator==(const TableCellContent&, const TableCellContent&) = default;
};

// Coordinates of a cell in its table part.
struct CellGeometry {
  Vector3 point_a;  // 10, 20, 30
  Vector3 point_b;  // 11, 21, 31
  double value_43 = 0.0;
  double value_44 = 0.0;
  double value_45 = 0.0;
  double value_46 = 0.0;
  int32_t value_95 = 0;

  friend bool operator==(const CellGeometry&, const CellGeometry&) = default;
};

struct TableCell {
  std::optional<TableFormat> format;
  std::vector<TableCellContent> contents;
  std::string linked_text;
  std::vector<DataMapEntry> custom_data;
  int32_t linked_value_90 = 0;
  int32_t linked_value_91 = 0;
  bool linked_flag = false;
  int32_t linked_value_93 = 0;
  int32_t linked_value_94 = 0;
  int32_t linked_value_96 = 0;
  std::optional<Handle> linked_handle;
  std::vector<CellGeometry> geometry;
  int32_t geometry_count = 0;
  std::optional<CellGeometry> first_geometry;
  double value_40 = 0.0;
  double value_41 = 0.0;
  int32_t cell_value_90 = 0;
  int32_t cell_value_91 = 0;
  std::optional<Handle> cell_handle;
  uint8_t content_kind = 1;  // 2 when a content holds a block
  std::optional<Handle> spare_handle;

  friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct TableRow {
  std::optional<TableFormat> format;
  std::vector<TableCell> cells;
  std::vector<DataMapEntry> custom_data;
  int32_t custom_value = 0;
  double height = 0.25;
  int32_t row_value_90 = 0;

  friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct TableColumn {
  std::optional<TableFormat> format;
  std::string name;
  std::vector<DataMapEntry> custom_data;
  int32_t custom_value = 0;
  double width = 2.5;
  int32_t column_value_90 = 0;

  friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

// A merged range: the values of groups 91, 92, 93 and 94.
struct MergedRange {
  uint64_t first = 0;
  uint64_t second = 0;
  uint64_t third = 0;
  uint64_t fourth = 0;

  friend bool operator==(const MergedRange&, const MergedRange&) = default;
};

// The content of one TABLECONTENT object.
struct Table {
  EntityCommon common;  // handle, reactors, extension dictionary
  Handle owner_handle = 0;
  std::optional<Handle> table_style_handle;
  std::string data_name;
  std::string data_description;
  std::vector<TableColumn> columns;
  std::vector<TableRow> rows;
  std::vector<Handle> linked_handles;
  std::optional<TableFormat> table_format;
  std::vector<MergedRange> merged_ranges;

  friend bool operator==(const Table&, const Table&) = default;
};

// The body of one TABLECONTENT object, from the group after its group 0 up to the next group 0
// (given back).
[[nodiscard]] Result<Table> read_table_content(DxfCodeReader& reader);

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
[[nodiscard]] Result<TableCellValue> read_table_value(DxfCodeReader& reader);
// A data map block, after its group 301 "CUSTOMDATA".
[[nodiscard]] Result<std::vector<DataMapEntry>> read_data_map(DxfCodeReader& reader);

}  // namespace korvidan::table_content
