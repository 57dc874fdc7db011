#pragma once

// ACAD_TABLE: a grid of rows and columns of cells, placed like a block reference, with the
// table's style, border and cell overrides. The rows, columns, cells and their contents, values and
// formats are also the records of a TABLECONTENT object (TableContent), which holds the same grid.
//
// Grid sizes from files are bounded: a grid never holds more than kMaxTableCells places (rows
// times columns, each count taken as at least 1, so a million empty rows are bounded too). Every
// grid built or grown from counts a file gives goes through bound_table_grid, which keeps the
// columns first and then as many rows as fit; Table::with_size applies it and reports through its
// optional out-parameter whether it clamped, so the reader can push a diagnostic
// (kTableGridClampedCode with table_grid_message).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/entities/box.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

inline constexpr uint64_t kMaxTableCells = 1'000'000;
inline constexpr std::string_view kTableGridClampedCode = "table-grid-clamped";

// A cell style override of the table, a row, a column or a cell, as an ACAD_TABLE record gives it.
// Border arrays are in the order right, bottom, left, top.
struct TableCellStyleOverride {
  std::string text_style;
  double text_height = 0.18;
  int16_t alignment = 0;
  EntityColor background_color;
  EntityColor content_color;
  std::array<EntityColor, 4> border_colors{};
  std::array<LineWeight, 4> border_line_weights{};
  std::array<bool, 4> border_visible{true, true, true, true};
  bool fill_enabled = false;
  double horizontal_margin = 0.06;
  double vertical_margin = 0.06;

  friend bool operator==(const TableCellStyleOverride&, const TableCellStyleOverride&) = default;
};

// The table-level style values that a record overrides.
struct TableStyleOverride {
  int32_t override_flags = 0;
  double horizontal_cell_margin = 0.0;
  double vertical_cell_margin = 0.0;
  std::vector<std::string> text_styles;
  std::vector<double> text_heights;
  std::vector<int16_t> attachment_points;
  int16_t flow_direction = 0;
  std::vector<EntityColor> background_colors;
  std::vector<EntityColor> content_colors;
  std::vector<bool> fill_flags;
  bool title_suppressed = false;
  bool header_suppressed = false;
};

// Border overrides of the whole table: the raw flags value that announced them and the entries.
struct TableBorderColorOverrides {
  int32_t flags = 0;
  std::vector<EntityColor> colors;
};
struct TableBorderLineWeightOverrides {
  int32_t flags = 0;
  std::vector<LineWeight> line_weights;
};
struct TableBorderVisibilityOverrides {
  int32_t flags = 0;
  std::vector<bool> visible;
};

// A typed value of a cell, a custom data item or a field. `data_type` and `unit_type` keep the
// numbers as the file gives them; `value_kind` and `unit_kind` are those numbers when they are a
// single known bit (1 to 512 and 1 to 32), else 0.
struct CellValue {
  uint32_t flags = 0;
  uint32_t data_type = 0;
  uint32_t value_kind = 0;
  double number = 0.0;
  std::string text;
  std::vector<uint8_t> bytes;
  uint32_t data_size = 0;
  Vector3 point;
  std::optional<Handle> handle;
  uint32_t unit_type = 0;
  uint32_t unit_kind = 0;
  std::string format;
  std::string value_text;
  int32_t value_92 = 0;  // DXF groups 92 and 93 of a value block, kept as read
  int32_t value_93 = 0;

  friend bool operator==(const CellValue&, const CellValue&) = default;
};

// A named value kept with a column, a row or a cell.
struct CustomDataItem {
  std::string name;
  CellValue value;

  friend bool operator==(const CustomDataItem&, const CustomDataItem&) = default;
};

// An attribute value of a block content: the attribute definition, its text and its index.
struct ContentAttribute {
  Handle attdef = 0;  // 0 when the handle did not read
  std::string text;
  uint32_t value = 0;

  friend bool operator==(const ContentAttribute&, const ContentAttribute&) = default;
};

// How a cell content is formatted and drawn.
struct ContentFormat {
  uint32_t override_flags = 0;
  uint32_t property_flags = 0;
  uint32_t data_type = 0;
  uint32_t unit_type = 0;
  std::string format;
  double rotation = 0.0;
  double block_scale = 1.0;
  uint32_t alignment = 0;
  EntityColor color = EntityColor::by_block();
  std::optional<Handle> text_style;
  std::string text_style_name;  // DXF names the text style as well
  double text_height = 0.18;

  friend bool operator==(const ContentFormat&, const ContentFormat&) = default;
};

// One border line of a table format.
struct GridFormat {
  uint32_t override_flags = 0;
  uint16_t border_type = 1;  // 1 or 2
  EntityColor color = EntityColor::by_block();
  LineWeight line_weight = LineWeight::by_layer();
  std::optional<Handle> linetype;
  bool visibility_flag = false;
  double spacing = 0.0;

  friend bool operator==(const GridFormat&, const GridFormat&) = default;
};

// The cell style of table content: for the whole table, a column, a row or a cell.
struct TableFormat {
  uint8_t style_type = 1;  // 1 to 5
  uint32_t property_override_flags = 0;
  uint32_t merge_flags = 0;
  EntityColor background_color = EntityColor::by_block();
  bool fill_enabled = false;
  uint32_t content_layout = 1;
  ContentFormat content_format;
  uint16_t margin_flags = 0;
  // Margins 1 to 6: vertical, horizontal, bottom and right margin, horizontal and vertical spacing.
  std::array<double, 6> margins{0.06, 0.06, 0.06, 0.06, 0.0, 0.0};
  std::array<GridFormat, 4> borders{};  // top, right, bottom, left: edge bits 1, 2, 4, 8
  std::vector<std::pair<uint32_t, GridFormat>> inside_borders;  // any other edge bits, in file order
  uint32_t edge_flags = 0;                                       // the edge bits of all borders OR-ed

  friend bool operator==(const TableFormat&, const TableFormat&) = default;
};

// Where a cell and its contents sit.
struct CellGeometry {
  Vector3 top_left_offset;
  Vector3 center_offset;
  double content_width = 0.0;
  double content_height = 0.0;
  double width = 0.0;
  double height = 0.0;
  uint32_t flags = 0;

  friend bool operator==(const CellGeometry&, const CellGeometry&) = default;
};

// A block of merged cells, by its first and last row and column.
struct MergedCellRange {
  uint64_t top_row = 0;
  uint64_t left_column = 0;
  uint64_t bottom_row = 0;
  uint64_t right_column = 0;

  friend bool operator==(const MergedCellRange&, const MergedCellRange&) = default;
};

// One content item of a cell.
struct TableCellContent {
  uint8_t content_kind = 2;    // the ACAD_TABLE record's kind byte
  uint32_t content_type = 0;   // 1 value, 2 field, 4 block, 0 none
  std::string text;            // no reader fills it: a cell's text is its value's text
  CellValue value;
  std::optional<Handle> block;  // block record of a block content
  std::optional<Handle> field;
  std::vector<ContentAttribute> attributes;
  // The content's format.
  std::optional<Handle> text_style;
  std::string text_style_name;
  std::string format;
  double rotation = 0.0;
  double block_scale = 1.0;
  double text_height = 0.18;
  EntityColor color = EntityColor::by_block();
  uint32_t override_flags = 0;
  uint32_t property_flags = 0;
  uint32_t data_type = 0;
  uint32_t unit_type = 0;
  uint32_t alignment = 0;
  std::optional<CellGeometry> geometry;

  // Replaces the content's format fields by those of `content_format`.
  void apply_format(const ContentFormat& content_format);

  friend bool operator==(const TableCellContent&, const TableCellContent&) = default;
};

// The members of a cell that only table content (TABLECONTENT objects, DWG table content) fills:
// the linked data, the style and the geometry. A cell keeps them in a Box so that the default cells
// of a large grid stay small.
struct TableContentCellData {
  uint32_t state_flags = 0;
  std::string tooltip;
  uint32_t custom_value = 0;
  std::vector<CustomDataItem> custom_data;
  bool has_linked_data = false;
  std::optional<Handle> data_link;
  uint32_t linked_rows = 0;
  uint32_t linked_columns = 0;
  uint32_t linked_value = 0;
  Box<TableFormat> style;  // empty: none
  uint32_t style_id = 0;
  uint32_t geometry_flags = 0;
  double width_with_gap = 0.0;
  double height_with_gap = 0.0;
  std::optional<Handle> geometry_handle;
  uint32_t geometry_count = 0;
  std::vector<CellGeometry> geometries;
  Box<CellGeometry> geometry;  // a copy of the first of `geometries`; empty: none
  // DXF groups 40, 41, 90 and 91 of a cell's table part, kept as read.
  double value_40 = 0.0;
  double value_41 = 0.0;
  int32_t cell_value_90 = 0;
  int32_t cell_value_91 = 0;

  friend bool operator==(const TableContentCellData&, const TableContentCellData&) = default;
};

// One cell of the grid. The ACAD_TABLE record fills the direct members; table content fills
// `table_content`.
//
// `table_content` is empty until a reader stores one of its members: readers emplace it through
// table_content_data() only when they set something, and cells of a grid built from counts leave it
// empty. An empty box and a box holding a default record mean the same cell but do not compare
// equal, so cells are compared as readers fill them, never against a default-constructed record.
struct TableCell {
  uint8_t cell_type = 1;  // 1 text, 2 block
  uint32_t flags = 0;
  uint32_t merged_value = 0;
  bool auto_fit = false;
  uint32_t merged_width = 1;   // columns the cell spans
  uint32_t merged_height = 1;  // rows the cell spans
  uint32_t override_flags = 0;
  uint32_t extended_flags = 0;
  uint32_t virtual_edge = 0;
  double block_scale = 1.0;
  double rotation = 0.0;
  std::optional<Handle> cell_handle;
  Box<TableCellStyleOverride> style_override;  // empty: none; boxed since most cells have none
  std::vector<TableCellContent> contents;
  Box<TableContentCellData> table_content;  // empty: every member at its default

  // The table-content members, emplacing a default record first when the cell has none.
  TableContentCellData& table_content_data() {
    if (!table_content) table_content.emplace(TableContentCellData{});
    return *table_content;
  }

  friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct TableRow {
  Box<TableCellStyleOverride> style_override;  // empty: none
  Box<TableFormat> style;                      // empty: none
  std::vector<TableCell> cells;
  uint32_t custom_value = 0;
  std::vector<CustomDataItem> custom_data;
  uint32_t style_id = 0;
  double height = 0.25;

  // A row of `count` default cells, height 0.25. A count above kMaxTableCells is held to it.
  static TableRow with_cells(uint64_t count);

  friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct TableColumn {
  Box<TableCellStyleOverride> style_override;  // empty: none
  Box<TableFormat> style;                      // empty: none
  std::string name;
  uint32_t custom_value = 0;
  std::vector<CustomDataItem> custom_data;
  uint32_t style_id = 0;
  double width = 2.5;

  friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

// The grid that bound_table_grid allows for requested counts.
struct TableGridSize {
  uint64_t rows = 0;
  uint64_t columns = 0;
  uint64_t requested_rows = 0;
  uint64_t requested_columns = 0;
  bool clamped = false;  // the request did not fit and was cut
};

// Keeps min(columns, kMaxTableCells) columns, then as many of the rows as fit
// max(rows, 1) x max(columns, 1) <= kMaxTableCells. Nothing is allocated.
TableGridSize bound_table_grid(uint64_t rows, uint64_t columns);

// The message of the diagnostic a reader records when a grid was clamped.
std::string table_grid_message(const TableGridSize& grid);

// ACAD_TABLE (also read from TABLE).
struct Table {
  EntityCommon common;
  std::optional<TableStyleOverride> style_override;
  std::optional<TableCellStyleOverride> cell_style_override;
  std::string block_name;            // the anonymous block holding the table's graphics
  std::vector<TableRow> rows;        // top to bottom
  std::vector<TableColumn> columns;  // left to right
  Vector3 insertion_point;
  Vector3 horizontal_direction{1, 0, 0};
  Vector3 normal{0, 0, 1};
  uint32_t value_flags = 0;
  std::optional<Handle> table_style_handle;
  std::optional<Handle> block_record_handle;
  std::optional<TableBorderColorOverrides> border_color_overrides;
  std::optional<TableBorderLineWeightOverrides> border_line_weight_overrides;
  std::optional<TableBorderVisibilityOverrides> border_visibility_overrides;
  std::array<bool, 4>
      overrides_present{};  // whether the last table, colour, weight, visibility flags were non-zero
  int16_t data_version = 0;

  // A table at `insertion_point` with `rows` rows of `columns` default cells (TableRow::with_cells)
  // and `columns` columns of width 2.5, the counts first bounded by bound_table_grid. When `grid` is
  // given it receives the grid actually built; its `clamped` tells the caller to record a diagnostic.
  static Table with_size(Vector3 insertion_point, uint64_t rows, uint64_t columns,
                         TableGridSize* grid = nullptr);
};

}  // namespace korvidan
