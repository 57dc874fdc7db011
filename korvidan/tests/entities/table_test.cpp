/*
 * Pins the defaults of a table grid, the lazily created extra data of a cell, and the limit on the
 * grid size. bound_table_grid reduces the requested counts, Table::with_size builds what is left
 * and can report the reduction, and table_grid_message turns that report into text. The defaults
 * and the message wording are compared literally, so changing them means changing these tests.
 */
#include "korvidan/entities/table.h"

#include <gtest/gtest.h>

#include "korvidan/objects/object_records.h"
#include "korvidan/tests/entities/printers.h"

namespace korvidan {
namespace table_test {

TEST(Table, WithSizeBuildsTheGrid) {
  const Table table = Table::with_size({1, 2, 0}, 2, 3);
  ASSERT_EQ(table.rows.size(), 2u);
  ASSERT_EQ(table.columns.size(), 3u);
  for (const TableRow& row : table.rows) {
    EXPECT_EQ(row.cells.size(), 3u);
    EXPECT_EQ(row.height, 0.25);
  }
  for (const TableColumn& column : table.columns) {
    EXPECT_EQ(column.width, 2.5);
    EXPECT_TRUE(column.name.empty());
  }
  EXPECT_EQ(table.insertion_point, (Vector3{1, 2, 0}));
  EXPECT_EQ(table.horizontal_direction, (Vector3{1, 0, 0}));
  EXPECT_EQ(table.common, EntityCommon{});

  // A grid of no rows and no columns is valid and gives an empty table.
  const Table empty = Table::with_size({}, 0, 0);
  EXPECT_TRUE(empty.rows.empty() && empty.columns.empty());
}

TEST(Table, DefaultCellAndContent) {
  const TableRow row = TableRow::with_cells(1);
  const TableCell& cell = row.cells.at(0);
  EXPECT_TRUE(cell.contents.empty());
  EXPECT_FALSE(cell.style_override.has_value());
  EXPECT_EQ(cell.cell_type, 1u);
  EXPECT_EQ(cell.merged_width, 1u);
  EXPECT_EQ(cell.merged_height, 1u);
  EXPECT_EQ(cell.block_scale, 1.0);
  EXPECT_EQ(cell.rotation, 0.0);

  const TableCellContent content;
  EXPECT_EQ(content.text_height, 0.18);
  EXPECT_EQ(content.block_scale, 1.0);
  EXPECT_EQ(content.content_kind, 2);
  EXPECT_TRUE(content.text.empty() && content.attributes.empty());
}

TEST(Table, CellsOfAGridHoldNoTableContentData) {
  // A cell starts without this record, so a large grid does not pay for it in every cell.
  EXPECT_FALSE(TableCell{}.table_content);
  const Table table = Table::with_size({}, 2, 3);
  for (const TableRow& row : table.rows) {
    for (const TableCell& cell : row.cells) EXPECT_FALSE(cell.table_content);
  }

  // The first store creates the record at its defaults; later ones reuse it.
  TableCell cell;
  cell.table_content_data().tooltip = "tip";
  ASSERT_TRUE(cell.table_content);
  // Setting the tooltip alone must leave the other fields of the new record at their defaults.
  EXPECT_EQ(cell.table_content->style_id, 0u);
  cell.table_content_data().style_id = 4;
  EXPECT_EQ(cell.table_content->tooltip, "tip");
  EXPECT_EQ(cell.table_content->style_id, 4u);
}

TEST(TableContent, EnsureDefaultCellStyleAddsOneContentOnce) {
  TableCell cell;
  TableContent::ensure_default_cell_style(cell);
  // The second call must find the content added by the first and leave it alone.
  TableContent::ensure_default_cell_style(cell);
  ASSERT_EQ(cell.contents.size(), 1u);
  EXPECT_EQ(cell.contents[0].text_height, 0.18);

  // A changed content has to survive as well: the call fills only an empty list and does not reset
  // what is there.
  cell.contents[0].text = "kept";
  TableContent::ensure_default_cell_style(cell);
  EXPECT_EQ(cell.contents.size(), 1u);
  EXPECT_EQ(cell.contents[0].text, "kept");
}

TEST(TableGrid, BoundsRowsTimesColumnsBeforeAllocating) {
  struct Case {
    uint64_t rows, columns;
    uint64_t want_rows, want_columns;
    bool clamped;
    const char* why;
  };
  // The wanted sizes follow from bounding the columns to 1000000 first and then giving the rows
  // what is left of the cap. For 100000 by 100000 that is 1000000 / 100000 = 10 rows, and for 1001
  // by 1000 it is 1000 rows.
  const Case cases[] = {
      {2, 3, 2, 3, false, "a small grid is kept"},
      {0, 0, 0, 0, false, "the empty grid"},
      {1000, 1000, 1000, 1000, false, "exactly the cap"},
      {1001, 1000, 1000, 1000, true, "one row too many"},
      {100000, 100000, 10, 100000, true, "two counts under their own caps must not make 10^10 cells"},
      {UINT64_MAX, UINT64_MAX, 1, 1000000, true, "the largest counts: the product is never formed"},
      {5000000, 0, 1000000, 0, true, "rows without columns are bounded too"},
      {0, 5000000, 0, 1000000, true, "columns without rows are bounded too"},
      {1, 1000000, 1, 1000000, false, "one row of the largest width"},
  };
  for (const Case& c : cases) {
    const TableGridSize grid = bound_table_grid(c.rows, c.columns);
    EXPECT_EQ(grid.rows, c.want_rows) << c.why;
    EXPECT_EQ(grid.columns, c.want_columns) << c.why;
    EXPECT_EQ(grid.clamped, c.clamped) << c.why;
    // A zero count is taken as one here, so a million rows without columns still has to respect
    // the cap. Both factors are already bounded, so this product cannot overflow.
    EXPECT_LE(std::max<uint64_t>(grid.rows, 1) * std::max<uint64_t>(grid.columns, 1), kMaxTableCells)
        << c.why;
    // The requested counts are kept unreduced because the message quotes them beside the kept
    // ones.
    EXPECT_EQ(grid.requested_rows, c.rows);
    EXPECT_EQ(grid.requested_columns, c.columns);
  }
}

TEST(TableGrid, WithSizeReportsTheClampForADiagnostic) {
  // The cheapest grid that overflows: a million and one rows without columns.
  TableGridSize grid;
  // The last argument receives the sizes asked for and kept. Without columns each row has no
  // cells, which keeps this test light.
  const Table table = Table::with_size({}, 1000001, 0, &grid);
  EXPECT_TRUE(grid.clamped);
  EXPECT_EQ(table.rows.size(), kMaxTableCells);
  EXPECT_TRUE(table.columns.empty());
  EXPECT_EQ(table_grid_message(grid),
            "table grid of 1000001 rows by 0 columns exceeds 1000000 cells; kept 1000000 rows by 0 columns");
  EXPECT_EQ(
      table_grid_message(bound_table_grid(100000, 100000)),
      "table grid of 100000 rows by 100000 columns exceeds 1000000 cells; kept 10 rows by 100000 columns");
  EXPECT_EQ(kTableGridClampedCode, "table-grid-clamped");

  TableGridSize small;
  Table::with_size({}, 3, 3, &small);
  // A grid within the cap is reported too, with clamped left false.
  EXPECT_FALSE(small.clamped);
}

}  // namespace
}  // namespace korvidan
