#pragma once

// The reader of ACAD_TABLE entities: a block reference plus a grid of cells. Before R2010 the grid
// is stored in the entity (widths, heights, every cell with its content and overrides, then the
// table's overrides); from R2010 it is table content embedded in the entity, followed by break data.
//
// Before R2010 the grid is held to the cells the rest of the record can hold (and to the table
// model's cell limit), and the cell loop stops when the data stream is exhausted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/entities/table.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/inserts_polylines.h"
#include "korvidan/objects/object_records.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// The table-wide overrides of a table before R2010: one entry per set flag bit of each group.
struct TableOverrides {
  uint32_t flags = 0;
  std::optional<bool> title_suppressed;     // 0x1
  std::optional<uint16_t> flow_direction;   // 0x4
  std::optional<double> horizontal_margin;  // 0x8
  std::optional<double> vertical_margin;    // 0x10
  std::vector<EntityColor> row_colors;      // 0x20, 0x40, 0x80
  std::vector<bool> fill_none_flags;        // 0x100, 0x200, 0x400
  std::vector<EntityColor> fill_colors;     // 0x800, 0x1000, 0x2000
  std::vector<uint16_t> alignments;         // 0x4000, 0x8000, 0x10000
  std::vector<Handle> text_styles;          // 0x20000, 0x40000, 0x80000
  std::vector<double> text_heights;         // 0x100000, 0x200000, 0x400000
};

struct TableBreakHeight {
  Vector3 position;
  double height = 0.0;
  uint32_t flags = 0;
};

struct TableBreakRowRange {
  Vector3 position;
  uint32_t start_row = 0;
  uint32_t end_row = 0;
};

struct TableEntityData {
  InsertData insert;
  uint16_t table_value_flags = 0;  // before R2010
  Vector3 horizontal_direction;
  Handle table_style = 0;
  std::vector<TableColumn> columns;
  std::vector<TableRow> rows;
  // Before R2010.
  std::optional<TableOverrides> overrides;
  std::optional<TableBorderColorOverrides> border_color_overrides;
  std::optional<TableBorderLineWeightOverrides> border_line_weight_overrides;
  std::optional<TableBorderVisibilityOverrides> border_visibility_overrides;
  // R2010 and later, from the embedded content.
  std::string name;
  std::string description;
  std::vector<Handle> field_handles;
  std::vector<MergedCellRange> merged_ranges;
  std::optional<TableFormat> table_cell_style;
  // R2010 and later.
  uint8_t leading_byte = 0;
  Handle extra_handle = 0;
  uint32_t value_a = 0;
  uint32_t value_b = 0;
  uint16_t value_c = 0;
  uint32_t break_option_flags = 0;
  uint32_t break_flow_direction = 0;
  double break_spacing = 0.0;
  std::vector<TableBreakHeight> break_heights;
  std::vector<TableBreakRowRange> break_row_ranges;
  // The grid the counts asked for did not fit the record and was cut (from R2010: the embedded
  // content claimed more than the record holds, and nothing after it was read).
  bool grid_clamped = false;
};

// Gives the cells of a grid read from table content the merges its ranges state, as the cells of an
// older table store them: the first cell of a range spans its columns and rows, the others are
// marked merged (merged value 1). Parts of a range outside the grid are left out, and no more cells
// are visited in all than the grid holds.
void mark_merged_cells(std::vector<TableRow>& rows, const std::vector<MergedCellRange>& ranges);

TableEntityData read_table_entity(ObjectRecordReader& record, DwgFormatClass format_class,
                                  DwgVersion version);

}  // namespace korvidan::object_reader
