#pragma once

// ACAD_TABLE: a grid of rows and columns of cells, placed like a block reference, with the
// table's style, border and cell overrides.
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
#include <vector>

#include "korvidan/entities/box.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

inline constexpr uint64_t kMaxTableCells = 1'000'000;
inline constexpr std::string_view kTableGridClampedCode = "table-grid-clamped";

// A cell style override of the table, a row, a column or a cell. Border arrays are in the order
// right, bottom, left, top.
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

// A named value kept with a row or a column.
struct TableDataItem {
  std::string name;
  std::string value;
};

// An attribute value of a block content: the attribute definition and its text.
struct TableContentAttribute {
  Handle attribute_definition_handle = 0;
  std::string text;
};

// One content item of a cell.
struct TableCellContent {
  uint8_t content_kind = 2;
  std::string text;
  std::string text_style;
  double text_height = 0.18;
  Handle block_handle = 0;  // block record of a block content; 0: none
  double block_scale = 1.0;
  Handle field_handle = 0;
  std::vector<TableContentAttribute> attributes;
};

// One cell of the grid.
struct TableCell {
  uint32_t cell_type = 1;  // 1 text, 2 block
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
  Box<TableCellStyleOverride> style_override;  // empty: none; boxed since most cells have none
  std::vector<TableCellContent> contents;
};

struct TableRow {
  Box<TableCellStyleOverride> style_override;  // empty: none
  std::vector<TableCell> cells;
  std::vector<TableDataItem> custom_data;
  double height = 0.25;

  // A row of `count` default cells, height 0.25. A count above kMaxTableCells is held to it.
  static TableRow with_cells(uint64_t count);
};

struct TableColumn {
  Box<TableCellStyleOverride> style_override;  // empty: none
  std::string name;
  std::vector<TableDataItem> custom_data;
  double width = 2.5;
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

// Gives a cell its first content: one default TableCellContent when `contents` is empty; a cell
// that has a content already is left alone. Readers call it before they store content data.
void ensure_default_cell_style(TableCell& cell);

}  // namespace korvidan
