// TABLECONTENT objects: the object level, columns, rows, cells and contents, and the format, value
// and data-map blocks.
#include "korvidan/io/dxf/reader/section_reader/table_content.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/dxf_read.h"

namespace korvidan {
namespace table_content_test {

using orvane::testing::DxfBuilder;

// The groups of one TABLECONTENT body followed by the next object's group 0.
TableContent read_content(const DxfBuilder& body, std::string* after = nullptr) {
  // The body is copied because the helper adds a closing group to it. That extra group 0 is what
  // ends the table, so a test body needs no terminator of its own.
  DxfBuilder groups = body;
  groups.add(0, "NEXTOBJECT");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups);
  Result<TableContent> table = read_table_content(reader);
  // The error text is streamed only when the expectation fails, so error() is not asked of a
  // successful result.
  EXPECT_TRUE(table) << table.error().to_string();
  // Read after the table on purpose: the table reader has to stop in front of the group 0 that
  // ended it. Had it consumed that group, this would find no pair and `after` would become "end".
  const std::optional<CodePair> next = *reader.next_pair();
  if (after) *after = next ? std::string(next->value) : "end";
  // A failed read gives an empty table, and the test goes on. Callers that index into rows or
  // columns should therefore check the sizes first, or use at().
  return table ? std::move(*table) : TableContent{};
}

// The table-content members of a cell; a cell that has none reads as their defaults.
TableContentCellData data_of(const TableCell& cell) {
  // Returns a copy, so a test can compare members without checking that the cell has data. It
  // hides the difference between absent data and data holding defaults; where that matters, a test
  // looks at table_content itself.
  return cell.table_content ? *cell.table_content : TableContentCellData{};
}

// A table whose linked data holds the given groups.
DxfBuilder linked(const DxfBuilder& body) {
  // The marker must come before the body because it decides what the groups mean. Under it 90 and
  // 91 are checked against the number of columns and rows, while under AcDbFormattedTableData 91
  // is the first value of a merged range.
  return DxfBuilder().add(100, "AcDbLinkedTableData").append(body);
}

// Opens with 300 and closes with a 309 naming TABLECOLUMN_END. An empty inner builder still makes
// one column, which is what the count tests rely on.
DxfBuilder column_block(const DxfBuilder& inner = {}) {
  return DxfBuilder().add(300, "COLUMN").append(inner).add(309, "TABLECOLUMN_END");
}
// A row opens with 301 where a column opens with 300, so the two openers cannot be swapped.
DxfBuilder row_block(const DxfBuilder& inner = {}) {
  return DxfBuilder().add(301, "ROW").append(inner).add(309, "TABLEROW_END");
}
// A row with one cell made of the given groups.
DxfBuilder row_with_cell(const DxfBuilder& cell) {
  // The end marks run from the inside out, cell before row. The cell part itself gets no BEGIN
  // here: the caller adds TABLECELL_BEGIN or LINKEDTABLEDATACELL_BEGIN and so chooses which part
  // its groups belong to.
  return row_block(DxfBuilder()
                       .add(1, "LINKEDTABLEDATAROW_BEGIN")
                       .add(300, "CELL")
                       .append(cell)
                       .add(309, "TABLECELL_END")
                       .add(309, "LINKEDTABLEDATAROW_END"));
}
// A cell with one content made of the given content-part groups.
DxfBuilder cell_with_content(const DxfBuilder& content) {
  // A content goes on past CELLCONTENT_END, since a formatted part may follow within it;
  // FORMATTEDCELLCONTENT_END is therefore written even when no such part was begun. Groups passed
  // in land in the CELLCONTENT part.
  return DxfBuilder()
      .add(1, "LINKEDTABLEDATACELL_BEGIN")
      .add(302, "CONTENT")
      .add(1, "CELLCONTENT_BEGIN")
      .append(content)
      .add(309, "CELLCONTENT_END")
      .add(309, "FORMATTEDCELLCONTENT_END")
      .add(309, "LINKEDTABLEDATACELL_END");
}

// Group 330 appears three times and its place decides its meaning: inside the ACAD_REACTORS braces
// it is a reactor, before the first 100 it is the owner, and after a 100 it is passed over.
// Reading the last one as an owner would turn 1 into 9.
TEST(TableContentTest, ObjectLevel) {
  std::string after;
  const TableContent t = read_content(DxfBuilder()
                                   .add(5, "1A")
                                   .add(102, "{ACAD_REACTORS")
                                   .add(330, "2")
                                   .add(102, "}")
                                   .add(330, "1")
                                   .add(100, "AcDbLinkedData")
                                   .add(1, "Name")
                                   .add(300, "Text")
                                   .add(330, "9")  // after a subclass marker: no owner
                                   .add(100, "AcDbTableContent")
                                   .add(340, "5E"),
                               &after);
  // Handles are written in hexadecimal, so "1A" is 26.
  EXPECT_EQ(t.handle, 0x1Au);
  EXPECT_EQ(t.reactors, (std::vector<Handle>{2}));
  EXPECT_EQ(t.owner, 1u);
  EXPECT_EQ(t.name, "Name");
  EXPECT_EQ(t.description, "Text");
  EXPECT_EQ(t.table_style, 0x5Eu);
  EXPECT_TRUE(t.rows.empty());
  EXPECT_TRUE(t.columns.empty());
  EXPECT_EQ(after, "NEXTOBJECT") << "the next object's group 0 is given back";
}

// The handles after 92 are taken only when 90 and 91 agree with the blocks read. The first table
// declares 2 columns and 1 row and has them; its 92 then allows two handles, which A and 0 use up,
// so B is left out.
TEST(TableContentTest, DeclaredCountsGateTheLinkedHandles) {
  const TableContent t = read_content(linked(DxfBuilder()
                                          .add(90, "2")
                                          .append(column_block())
                                          .append(column_block())
                                          .add(91, "1")
                                          .append(row_block())
                                          .add(92, "2")
                                          .add(330, "A")
                                          .add(360, "0")
                                          .add(340, "B")));
  EXPECT_EQ(t.columns.size(), 2u);
  EXPECT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.field_handles, (std::vector<Handle>{0xA})) << "0 is counted but not kept; B comes too late";

  // Here 90 declares 3 columns but two are read. The 92 and the handle A that follow are then
  // passed over, while the columns and rows themselves are not affected.
  const TableContent mismatch = read_content(linked(DxfBuilder()
                                                 .add(90, "3")
                                                 .append(column_block())
                                                 .append(column_block())
                                                 .add(91, "1")
                                                 .append(row_block())
                                                 .add(92, "1")
                                                 .add(330, "A")));
  EXPECT_EQ(mismatch.rows.size(), 1u) << "rows are read whatever the counts say";
  EXPECT_TRUE(mismatch.field_handles.empty());
}

// A range is built from a run of 91, 92, 93 and 94, and the 94 completes it. The run 0, 0, 1, 2
// gives one range; the leading 94 has no run to complete, and the last run, 3 four times, must
// leave no range behind.
TEST(TableContentTest, MergedRanges) {
  const TableContent t = read_content(DxfBuilder()
                                   .add(100, "AcDbFormattedTableData")
                                   .add(94, "7")  // no open range: nothing
                                   .add(90, "1")
                                   .add(91, "0")
                                   .add(92, "0")
                                   .add(93, "1")
                                   .add(94, "2")
                                   .add(91, "3")
                                   .add(92, "3")
                                   .add(93, "3")
                                   .add(94, "3"));
  EXPECT_EQ(t.merged_ranges, (std::vector<MergedCellRange>{{0, 0, 1, 2}}));
}

// The same codes mean different things in the two parts of a column. 300 is the name in the linked
// part and ignored in the table part; 40 is the width in the table part and ignored in the linked
// one. Mixing them up would give a width of 9 or a column named "ignored".
TEST(TableContentTest, ColumnsAndRows) {
  const TableContent t =
      read_content(linked(DxfBuilder()
                              .append(column_block(DxfBuilder()
                                                       .add(1, "LINKEDTABLEDATACOLUMN_BEGIN")
                                                       .add(300, "Price")
                                                       .add(91, "4")
                                                       .add(40, "9")  // linked part: no width
                                                       .add(309, "LINKEDTABLEDATACOLUMN_END")
                                                       .add(1, "TABLECOLUMN_BEGIN")
                                                       .add(40, "3.5")
                                                       .add(90, "6")
                                                       .add(300, "ignored")))
                              .append(row_block(DxfBuilder().add(1, "TABLEROW_BEGIN").add(40, "0.5")))
                              .append(row_block(DxfBuilder().add(1, "TABLEROW_BEGIN").add(40, "x")))));
  // ASSERT rather than EXPECT, because the lines below index into the vector and must not run when
  // it is empty.
  ASSERT_EQ(t.columns.size(), 1u);
  EXPECT_EQ(t.columns[0].name, "Price");
  EXPECT_EQ(t.columns[0].custom_value, 4u);
  EXPECT_EQ(t.columns[0].width, 3.5);
  EXPECT_EQ(t.columns[0].style_id, 6u);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].height, 0.5);
  EXPECT_EQ(t.rows[1].height, 0.25) << "a height that is no real keeps the default";
}

TEST(TableContentTest, CellTablePart) {
  // Reads one cell whose groups stand in its TABLECELL part. If no row or cell came out, a default
  // cell is returned, so the expectations fail instead of indexing an empty vector.
  const auto cell_of = [](const DxfBuilder& table_part) {
    const TableContent t =
        read_content(linked(row_with_cell(DxfBuilder().add(1, "TABLECELL_BEGIN").append(table_part))));
    EXPECT_EQ(t.rows.size(), 1u);
    return t.rows.empty() || t.rows[0].cells.empty() ? TableCell{} : t.rows[0].cells[0];
  };
  // Two 91 groups are needed to see a value: the 5 is skipped and the 7 is stored.
  EXPECT_EQ(data_of(cell_of(DxfBuilder().add(91, "5").add(91, "7"))).cell_value_91, 7);
  // With a single 91 nothing is left to store, so the cell must not even allocate its
  // table-content data.
  EXPECT_FALSE(cell_of(DxfBuilder().add(91, "5")).table_content) << "the first 91 is passed over";

  // Each 10 starts a new geometry record, and the codes after it fill that record until the next
  // 10. The second 10 is unreadable but still starts a record, with x at 0, so the 46 that follows
  // goes to record 1 and not to record 0.
  const TableCell cell = cell_of(DxfBuilder()
                                     .add(20, "9")  // before the first 10: ignored
                                     .add(10, "1")
                                     .add(20, "2")
                                     .add(31, "3")
                                     .add(95, "4")
                                     .add(10, "x")
                                     .add(46, "5")
                                     .add(92, "0")
                                     .add(40, "y")
                                     .add(330, "C"));
  // Must hold before the reference below is bound to the optional's content.
  ASSERT_TRUE(cell.table_content);
  const TableContentCellData& geometry = *cell.table_content;
  ASSERT_EQ(geometry.geometries.size(), 2u);
  EXPECT_EQ(geometry.geometries[0].top_left_offset, (Vector3{1, 2, 0}));
  EXPECT_EQ(geometry.geometries[0].center_offset, (Vector3{0, 0, 3}));
  EXPECT_EQ(geometry.geometries[0].flags, 4u);
  EXPECT_EQ(geometry.geometries[1].top_left_offset.x, 0.0);
  EXPECT_EQ(geometry.geometries[1].height, 5.0);
  EXPECT_EQ(geometry.geometry_count, 2u) << "0 becomes the number of records";
  // The first record is also kept on its own, as a copy equal to geometries[0].
  ASSERT_TRUE(geometry.geometry);
  EXPECT_EQ(*geometry.geometry, geometry.geometries[0]);
  EXPECT_EQ(geometry.value_40, 0.0);
  EXPECT_EQ(cell.cell_handle, 0xCu);
  // The cell has no block content, so it has type 1; the linked-part test shows the change to 2.
  EXPECT_EQ(cell.cell_type, 1);

  // A 92 other than 0 is kept as written, even against the records: 3 stays 3 with a single
  // record. Compare the 0 above, which was replaced by 2.
  EXPECT_EQ(data_of(cell_of(DxfBuilder().add(92, "3").add(10, "1"))).geometry_count, 3u);
  EXPECT_FALSE(data_of(cell_of(DxfBuilder().add(92, "3"))).geometry) << "no record, no first geometry";
}

TEST(TableContentTest, CellLinkedPartAndContents) {
  // Returns the cell along with its content, because a content can change the cell that holds it.
  // The fallbacks keep a failed read from indexing empty vectors.
  const auto content_of = [](const DxfBuilder& content) {
    const TableContent t = read_content(linked(row_with_cell(cell_with_content(content))));
    EXPECT_EQ(t.rows.size(), 1u);
    const TableCell cell = t.rows.empty() || t.rows[0].cells.empty() ? TableCell{} : t.rows[0].cells[0];
    EXPECT_EQ(cell.contents.size(), 1u);
    return std::make_pair(cell, cell.contents.empty() ? TableCellContent{} : cell.contents[0]);
  };
  // Where a 340 goes depends on the content type in the 90 before it: type 2 stores it as a field,
  // type 4 as a block, and type 1 drops it. The 90 therefore has to come first in these bodies.
  EXPECT_EQ(content_of(DxfBuilder().add(90, "2").add(340, "1F")).second.field, 0x1Fu);
  const auto [block_cell, block] = content_of(DxfBuilder().add(90, "4").add(340, "1F"));
  EXPECT_EQ(block.block, 0x1Fu);
  EXPECT_EQ(block_cell.cell_type, 2) << "a block content makes a block cell";
  const TableCellContent text = content_of(DxfBuilder().add(90, "1").add(340, "1F")).second;
  EXPECT_FALSE(text.field);
  EXPECT_FALSE(text.block);
  // A type of 3 is not accepted and becomes 0.
  EXPECT_EQ(content_of(DxfBuilder().add(90, "3")).second.content_type, 0u);
  // 258 is 0x102, whose low byte is 2, so it reads as a field content.
  EXPECT_EQ(content_of(DxfBuilder().add(90, "258")).second.content_type, 2u) << "by the low byte";

  // A 330 starts an attribute, then 301 gives its text and 92 its number. The 301 "Other" after
  // the 92 must not overwrite "Label". The second 330 cannot be read as a handle but still starts
  // an attribute with handle 0, and its unreadable 92 falls back to 1.
  const TableCellContent attributes = content_of(DxfBuilder()
                                                     .add(330, "A")
                                                     .add(301, "Label")
                                                     .add(92, "3")
                                                     .add(301, "Other")
                                                     .add(330, "zz")
                                                     .add(92, "x"))
                                          .second;
  EXPECT_EQ(attributes.attributes, (std::vector<ContentAttribute>{{0xA, "Label", 3}, {0, "", 1}}));

  // 92 is the linked flag, and the row count in 93 counts only once the flag is set. The 1 written
  // before it is lost and the 2 after it is kept.
  const TableContent t = read_content(linked(row_with_cell(DxfBuilder()
                                                        .add(1, "LINKEDTABLEDATACELL_BEGIN")
                                                        .add(93, "1")  // before the flag: dropped
                                                        .add(92, "1")
                                                        .add(93, "2")
                                                        .add(340, "5")
                                                        .add(300, "linked")
                                                        .add(309, "LINKEDTABLEDATACELL_END"))));
  // at() throws when the row or cell is missing, which fails the test instead of reading past the
  // end.
  const TableCell& cell = t.rows.at(0).cells.at(0);
  ASSERT_TRUE(cell.table_content);
  EXPECT_TRUE(cell.table_content->has_linked_data);
  EXPECT_EQ(cell.table_content->linked_rows, 2u);
  EXPECT_EQ(cell.table_content->data_link, 5u);
  EXPECT_EQ(cell.table_content->tooltip, "linked");
}

// A value written without its 304 (as older files write the values of contents and data maps) ends
// with the block that holds it: the rows after it, the merged ranges and the style are still read.
TEST(TableContentTest, AValueWithoutItsEndStopsAtItsBlock) {
  // Two values lack their 304: the one in the data map and the one in the content. Each must stop
  // at the 309 of its block and leave that 309 for the block to read. A value that swallowed it
  // would go on looking for a 304 through the cells that follow.
  const DxfBuilder cell = DxfBuilder()
                              .add(1, "LINKEDTABLEDATACELL_BEGIN")
                              .add(301, "CUSTOMDATA")
                              .add(1, "DATAMAP_BEGIN")
                              .add(90, "1")
                              .add(300, "CHECKSUM")
                              .add(301, "DATAMAP_VALUE")
                              .add(90, "2")
                              .add(140, "1127.0")
                              .add(309, "DATAMAP_END")
                              .add(302, "CONTENT")
                              .add(1, "CELLCONTENT_BEGIN")
                              .add(90, "1")
                              .add(300, "VALUE")
                              .add(90, "4")
                              .add(1, "test")
                              .add(309, "CELLCONTENT_END")
                              .add(309, "FORMATTEDCELLCONTENT_END")
                              .add(309, "LINKEDTABLEDATACELL_END");
  // The same cell is used in two rows so that the second proves the reader recovered after the
  // first. The groups under the later markers then show that it is back at object level.
  const TableContent t =
      read_content(linked(DxfBuilder().add(91, "2").append(row_with_cell(cell)).append(row_with_cell(cell)))
                       .add(100, "AcDbFormattedTableData")
                       .add(90, "1")
                       .add(91, "0")
                       .add(92, "0")
                       .add(93, "1")
                       .add(94, "1")
                       .add(100, "AcDbTableContent")
                       .add(340, "29B"));
  ASSERT_EQ(t.rows.size(), 2u);
  // Both rows are checked alike; one content and one data-map entry per cell also show that
  // neither block ran into the next.
  for (const TableRow& row : t.rows) {
    ASSERT_EQ(row.cells.size(), 1u);
    ASSERT_EQ(row.cells[0].contents.size(), 1u);
    EXPECT_EQ(row.cells[0].contents[0].value.text, "test");
    ASSERT_EQ(data_of(row.cells[0]).custom_data.size(), 1u);
    EXPECT_EQ(data_of(row.cells[0]).custom_data[0].value.number, 1127.0);
  }
  EXPECT_EQ(t.merged_ranges, (std::vector<MergedCellRange>{{0, 0, 1, 1}}));
  EXPECT_EQ(t.table_style, 0x29Bu);
}

// Cells keep their table-content members out of line and only when they store one, so a cell
// whose groups store nothing must come out with none, and a format block must still replace the
// style of a cell that has them.
TEST(TableContentTest, ACellHoldsTableContentDataOnlyWhenItStoresSome) {
  // Builds a format block with 170 as its present flag, so that the cases can write a format that
  // counts ("1") and one that does not ("0").
  const auto format = [](const char* present) {
    return DxfBuilder().add(1, "TABLEFORMAT_BEGIN").add(170, present).add(309, "TABLEFORMAT_END");
  };
  // has_data and has_style are separate because a format can be taken away again: after
  // format("1") then format("0") the style is gone but the data made for it stays. A content alone
  // needs no such data, since contents are held by the cell itself.
  const struct {
    const char* what;
    DxfBuilder groups;
    bool has_data;
    bool has_style;
  } cases[] = {
      {"a content only", cell_with_content(DxfBuilder().add(90, "1")), false, false},
      {"a format without its flag", format("0"), false, false},
      {"linked values before the linked flag",
       DxfBuilder().add(1, "LINKEDTABLEDATACELL_BEGIN").add(93, "1").add(309, "LINKEDTABLEDATACELL_END"),
       false, false},
      {"a format", format("1"), true, true},
      {"a format removed by one without its flag", format("1").append(format("0")), true, false},
      {"a tooltip",
       DxfBuilder().add(1, "LINKEDTABLEDATACELL_BEGIN").add(300, "tip").add(309, "LINKEDTABLEDATACELL_END"),
       true, false},
  };
  for (const auto& c : cases) {
    const TableContent t = read_content(linked(row_with_cell(c.groups)));
    // The case name is streamed because the loop shares its lines between cases. A failed ASSERT
    // leaves the whole test, so later cases are then not run.
    ASSERT_EQ(t.rows.size(), 1u) << c.what;
    ASSERT_EQ(t.rows[0].cells.size(), 1u) << c.what;
    const TableCell& cell = t.rows[0].cells[0];
    EXPECT_EQ(cell.table_content.has_value(), c.has_data) << c.what;
    EXPECT_EQ(data_of(cell).style.has_value(), c.has_style) << c.what;
  }
}

// The CONTENTFORMAT before FORMATTEDCELLCONTENT_BEGIN opens nothing, as a format is recognised
// only inside that part. Within the block the codes change meaning: 90 is the override flags and
// no longer the content type, and 300 is the format string and no longer a block opener.
TEST(TableContentTest, AContentFormatReplacesTheContentsFormat) {
  const TableContent t = read_content(linked(row_with_cell(DxfBuilder()
                                                               .add(1, "LINKEDTABLEDATACELL_BEGIN")
                                                               .add(302, "CONTENT")
                                                               .add(1, "CELLCONTENT_BEGIN")
                                                               .add(90, "1")
                                                               .add(309, "CELLCONTENT_END")
                                                               .add(300, "CONTENTFORMAT")  // before its part
                                                               .add(1, "FORMATTEDCELLCONTENT_BEGIN")
                                                               .add(300, "CONTENTFORMAT")
                                                               .add(7, "Notes")
                                                               .add(40, "0.5")
                                                               .add(62, "3")
                                                               .add(90, "1")
                                                               .add(91, "2")
                                                               .add(92, "4")
                                                               .add(93, "8")
                                                               .add(94, "5")
                                                               .add(140, "2")
                                                               .add(300, "%lu2")
                                                               .add(340, "1C")
                                                               .add(309, "CONTENTFORMAT_END")
                                                               .add(309, "FORMATTEDCELLCONTENT_END")
                                                               .add(309, "LINKEDTABLEDATACELL_END"))));
  const TableCellContent& content = t.rows.at(0).cells.at(0).contents.at(0);
  EXPECT_EQ(content.text_style_name, "Notes");
  EXPECT_EQ(content.rotation, 0.5);
  EXPECT_EQ(content.color, EntityColor::from_index(3));
  EXPECT_EQ(content.override_flags, 1u);
  EXPECT_EQ(content.property_flags, 2u);
  EXPECT_EQ(content.data_type, 4u);
  EXPECT_EQ(content.unit_type, 8u);
  EXPECT_EQ(content.alignment, 5u);
  EXPECT_EQ(content.block_scale, 2.0);
  // The format replaces the earlier one as a whole, so members it does not write get their
  // defaults and do not keep an older value.
  EXPECT_EQ(content.text_height, 0.18) << "a format without 144 gives the default height";
  EXPECT_EQ(content.format, "%lu2");
  EXPECT_EQ(content.text_style, 0x1Cu);
  // The type comes from the CELLCONTENT part and must survive the replacement of the format.
  EXPECT_EQ(content.content_type, 1u);
}

// No block here has an end mark. The group 0 added by read_content has to close the content, the
// cell and the row in turn, each storing what it has read so far, and must still be there for the
// caller afterwards.
TEST(TableContentTest, AGroup0EndsEveryOpenBlock) {
  std::string after;
  const TableContent t = read_content(linked(DxfBuilder()
                                          .add(301, "ROW")
                                          .add(1, "LINKEDTABLEDATAROW_BEGIN")
                                          .add(300, "CELL")
                                          .add(1, "LINKEDTABLEDATACELL_BEGIN")
                                          .add(302, "CONTENT")
                                          .add(1, "CELLCONTENT_BEGIN")
                                          .add(90, "1")),
                               &after);
  ASSERT_EQ(t.rows.size(), 1u);
  ASSERT_EQ(t.rows[0].cells.size(), 1u);
  ASSERT_EQ(t.rows[0].cells[0].contents.size(), 1u);
  EXPECT_EQ(t.rows[0].cells[0].contents[0].content_type, 1u);
  EXPECT_EQ(after, "NEXTOBJECT");
}

TEST(TableContentTest, ReadErrorsEndTheObject) {
  // Built from raw text, since the builder writes complete pairs. "bad" stands where a group code
  // is due, so reading the pair fails inside the open row. Unlike a group 0, which keeps what was
  // read, this makes the whole result an error.
  DxfCodeReader reader =
      DxfCodeReader::text(orvane::testing::to_bytes("100\nAcDbLinkedTableData\n301\nROW\nbad\n"));
  EXPECT_FALSE(read_table_content(reader));
}

// A table format block of the given groups, at table level.
std::optional<TableFormat> format_of(const DxfBuilder& groups) {
  // Under AcDbFormattedTableData a format block goes to the table's own cell style. The 170 flag
  // is left to the caller, since without it the result is empty.
  return read_content(DxfBuilder()
                          .add(100, "AcDbFormattedTableData")
                          .add(1, "TABLEFORMAT_BEGIN")
                          .append(groups)
                          .add(309, "TABLEFORMAT_END"))
      .table_cell_style;
}

// A format exists only if its 170 is there and not 0; the colour alone does not create one. A
// colour that is accepted also turns the fill on.
TEST(TableFormatTest, PresentFlagAndColour) {
  const std::optional<TableFormat> coloured = format_of(DxfBuilder().add(170, "1").add(62, "1"));
  ASSERT_TRUE(coloured);
  EXPECT_EQ(coloured->background_color, EntityColor::from_index(1));
  EXPECT_TRUE(coloured->fill_enabled);
  EXPECT_FALSE(format_of(DxfBuilder().add(62, "1")));
  EXPECT_FALSE(format_of(DxfBuilder().add(170, "0").add(62, "1")));

  // `given` is whether the colour switches the fill on. 256 does; 0 and 257 set the colour but
  // leave the fill off, and "1.5", being no whole number, gives by-block without a fill.
  const struct {
    const char* value;
    EntityColor color;
    bool given;
  } colours[] = {{"0", EntityColor::by_block(), false},
                 {"257", EntityColor::by_entity(), false},
                 {"256", EntityColor::by_layer(), true},
                 {"1.5", EntityColor::by_block(), false}};
  for (const auto& c : colours) {
    const std::optional<TableFormat> f = format_of(DxfBuilder().add(170, "1").add(62, c.value));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->background_color, c.color) << c.value;
    EXPECT_EQ(f->fill_enabled, c.given) << c.value;
  }
  // The kind is taken from the low byte and falls back to 1 when it is not usable. 258 is 0x102
  // and gives 2, whereas 0, 7 and the unreadable "2.5" give 1.
  const struct {
    const char* value;
    uint8_t kind;
  } kinds[] = {{"0", 1}, {"3", 3}, {"7", 1}, {"258", 2}, {"2.5", 1}};
  for (const auto& k : kinds)
    EXPECT_EQ(format_of(DxfBuilder().add(170, "1").add(90, k.value))->style_type, k.kind);
}

TEST(TableFormatTest, Margins) {
  // The margins are repeated 40 groups, so their position in the list is what tells them apart.
  const auto margins_of = [](std::initializer_list<const char*> values) {
    DxfBuilder block;
    block.add(170, "1").add(301, "MARGIN").add(1, "CELLMARGIN_BEGIN");
    for (const char* v : values) block.add(40, v);
    block.add(309, "CELLMARGIN_END");
    return format_of(block)->margins;
  };
  // The first two values are stored swapped, and so are the next two: 1, 2, 3, 4 become 2, 1, 4,
  // 3. The fifth and sixth keep their places and a seventh is ignored.
  EXPECT_EQ(margins_of({"1", "2", "3", "4", "5", "6", "7"}), (std::array<double, 6>{2, 1, 4, 3, 5, 6}));
  // Slots without a value keep their defaults, 0.06 for the second pair and 0 for the last two.
  EXPECT_EQ(margins_of({"1", "2"}), (std::array<double, 6>{2, 1, 0.06, 0.06, 0.0, 0.0}));
}

TEST(TableFormatTest, GridsBySelector) {
  // The selector 95 is not part of the grid block: it stands before it, so the cases below add it
  // between blocks.
  const auto grid = [](std::initializer_list<std::pair<int, const char*>> groups) {
    DxfBuilder b;
    b.add(302, "GRIDFORMAT");
    for (const auto& [code, value] : groups) b.add(code, value);
    b.add(309, "GRIDFORMAT_END");
    return b;
  };
  // The selector decides where a grid is stored. Selector 4 is the single bit at position 2 and
  // goes to borders[2]; 0 and 3 are not single bits, so those grids go to inside_borders together
  // with their selector, in the order read.
  const std::optional<TableFormat> f = format_of(DxfBuilder()
                                                     .add(170, "1")
                                                     .append(grid({{92, "7"}}))
                                                     .add(95, "4")
                                                     .append(grid({{92, "-3"}, {91, "2"}}))
                                                     .add(95, "3")
                                                     .append(grid({{92, "x"}, {91, "3"}, {340, "AB"}})));
  ASSERT_TRUE(f);
  ASSERT_EQ(f->inside_borders.size(), 2u);
  EXPECT_EQ(f->inside_borders[0].first, 0u) << "a grid before any 95 has selector 0";
  EXPECT_EQ(f->inside_borders[0].second.line_weight, LineWeight::of_value(7));
  // A weight of -3 means the default weight, while the unreadable "x" in the third grid gives
  // by-layer.
  EXPECT_EQ(f->borders[2].line_weight, LineWeight::default_weight());
  EXPECT_EQ(f->borders[2].border_type, 2);
  EXPECT_EQ(f->inside_borders[1].first, 3u);
  EXPECT_EQ(f->inside_borders[1].second.line_weight, LineWeight::by_layer());
  // A border type of 3 is not taken and becomes 1, while the 2 in the grid before was kept.
  EXPECT_EQ(f->inside_borders[1].second.border_type, 1);
  EXPECT_EQ(f->inside_borders[1].second.linetype, 0xABu);
  // The selectors 0, 4 and 3 are combined into one set of flags: 4 | 3 is 7.
  EXPECT_EQ(f->edge_flags, 7u);
}

// The second 140 still counts although it cannot be read: it resets the scale to its default and
// does not leave the 2 from the first. Here 144 is present, so the height is 0.25 and not the
// default.
TEST(TableFormatTest, ContentFormat) {
  const std::optional<TableFormat> f = format_of(DxfBuilder()
                                                     .add(170, "1")
                                                     .add(300, "CONTENTFORMAT")
                                                     .add(140, "2")
                                                     .add(140, "x")
                                                     .add(144, "0.25")
                                                     .add(7, "Standard")
                                                     .add(94, "9")
                                                     .add(309, "CONTENTFORMAT_END"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->content_format.block_scale, 1.0) << "a scale that is no real falls back to 1.0";
  EXPECT_EQ(f->content_format.text_height, 0.25);
  EXPECT_EQ(f->content_format.text_style_name, "Standard");
  EXPECT_EQ(f->content_format.alignment, 9u);
}

// Reads one value from groups placed as if its opener had already been consumed, which is where
// read_table_value starts. The 304 carries an arbitrary text because the code alone ends the
// value, and the pair after it proves that nothing more was taken.
CellValue value_of(const DxfBuilder& groups) {
  DxfBuilder b = groups;
  b.add(304, "ANY_END").add(1, "after");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(b);
  Result<CellValue> value = read_table_value(reader);
  EXPECT_TRUE(value);
  EXPECT_EQ((*reader.next_pair())->value, "after") << "the first 304 ends the block";
  return value ? *value : CellValue{};
}

TEST(TableValueTest, Groups) {
  // The texts of groups 1 and 2 are joined in the order read.
  EXPECT_EQ(value_of(DxfBuilder().add(1, "Hello").add(2, "World")).text, "HelloWorld");
  // 91 and 140 write the same number, so the later one wins; the next line has them the other way
  // round.
  EXPECT_EQ(value_of(DxfBuilder().add(91, "7").add(140, "2.5")).number, 2.5);
  EXPECT_EQ(value_of(DxfBuilder().add(140, "2.5").add(91, "7")).number, 7.0);
  // The bytes are read as pairs of hex digits. "zZ" is no pair and is dropped, and reading goes on
  // with 34.
  EXPECT_EQ(value_of(DxfBuilder().add(310, "0a1BzZ34")).bytes, (std::vector<uint8_t>{0x0A, 0x1B, 0x34}));
  // A leading blank is skipped and does not shift the pairs; otherwise "AB" would be split.
  EXPECT_EQ(value_of(DxfBuilder().add(310, " AB")).bytes, (std::vector<uint8_t>{0xAB}));
  // A 311 continues the bytes of the 310 and does not replace them.
  EXPECT_EQ(value_of(DxfBuilder().add(310, "0A").add(311, "0B")).bytes, (std::vector<uint8_t>{0x0A, 0x0B}));
  // The text in 302 is dropped after a 94 of 12 but kept after a 94 of 8, so the 94 has to come
  // first.
  EXPECT_EQ(value_of(DxfBuilder().add(94, "12").add(302, "Text")).value_text, "");
  // The number as read and the kind drawn from it are separate members. 94 = 8 is a known kind and
  // fills both, while 90 = 3 is kept in data_type but leaves value_kind at 0; 512 below is
  // accepted as a kind.
  const CellValue units = value_of(DxfBuilder().add(94, "8").add(302, "Text").add(90, "3"));
  EXPECT_EQ(units.value_text, "Text");
  EXPECT_EQ(units.unit_kind, 8u);
  EXPECT_EQ(units.unit_type, 8u);
  EXPECT_EQ(units.value_kind, 0u);
  EXPECT_EQ(units.data_type, 3u);
  EXPECT_EQ(value_of(DxfBuilder().add(90, "512")).value_kind, 512u);
  // 64 is not a known unit kind, so it stays in unit_type and unit_kind is 0. The -1 wraps to
  // 0xFFFFFFFF in the unsigned data_type.
  const CellValue wide = value_of(DxfBuilder().add(94, "64").add(90, "-1"));
  EXPECT_EQ(wide.unit_kind, 0u);
  EXPECT_EQ(wide.unit_type, 64u);
  EXPECT_EQ(wide.value_kind, 0u);
  EXPECT_EQ(wide.data_type, 0xFFFFFFFFu) << "the number as read";
  // A handle of 0 refers to nothing and is stored as no handle.
  EXPECT_EQ(value_of(DxfBuilder().add(330, "0")).handle, std::nullopt);
  // 93 holds the value's flags, as the DWG record and a table's own value block do.
  const CellValue flagged = value_of(DxfBuilder().add(93, "6").add(90, "4").add(1, "test"));
  EXPECT_EQ(flagged.flags, 6u);
  // The same 93 fills two members, so a change to how it is read must keep both in step.
  EXPECT_EQ(flagged.value_93, 6);
  EXPECT_EQ(value_of(DxfBuilder().add(93, "-1")).flags, 0xFFFFFFFFu) << "the number as read";
}

TEST(DataMapTest, EntriesWithTheirKeys) {
  // The reader starts inside the map, past its DATAMAP_BEGIN. A 300 names the value after it and
  // is used once: the second value has no 300 of its own, so its name is empty and not "A" again.
  // The 309 ends the map and is consumed, which leaves "after" as the next pair.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(DxfBuilder()
                                                              .add(300, "A")
                                                              .add(301, "DATAMAP_VALUE")
                                                              .add(1, "one")
                                                              .add(304, "ACVALUE_END")
                                                              .add(301, "DATAMAP_VALUE")
                                                              .add(1, "two")
                                                              .add(304, "ACVALUE_END")
                                                              .add(309, "DATAMAP_END")
                                                              .add(1, "after"));
  Result<std::vector<CustomDataItem>> map = read_data_map(reader);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->size(), 2u);
  EXPECT_EQ((*map)[0].name, "A");
  EXPECT_EQ((*map)[0].value.text, "one");
  EXPECT_EQ((*map)[1].name, "");
  EXPECT_EQ((*map)[1].value.text, "two");
  EXPECT_EQ((*reader.next_pair())->value, "after");
}

TEST(TableFormatTest, AFormatWithoutItsFlagRemovesAnEarlierOne) {
  // Two format blocks follow one another in one column. The second, with 170 at 0, has to clear
  // the style set by the first; skipping it as absent would leave the old style in place.
  const TableContent t = read_content(linked(column_block(DxfBuilder()
                                                       .add(1, "TABLEFORMAT_BEGIN")
                                                       .add(170, "1")
                                                       .add(309, "TABLEFORMAT_END")
                                                       .add(1, "TABLEFORMAT_BEGIN")
                                                       .add(170, "0")
                                                       .add(309, "TABLEFORMAT_END"))));
  ASSERT_EQ(t.columns.size(), 1u);
  EXPECT_FALSE(t.columns[0].style);
}

}  // namespace
}  // namespace korvidan
