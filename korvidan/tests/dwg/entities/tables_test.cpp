// ACAD_TABLE: the grid stored in the entity before R2010 (cells in row order, text and block
// cells, per-cell overrides, table and border overrides, the R2007 cell values), the embedded table
// content and break data from R2010, a grid whose counts outgrow the record, and the conversion.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/tests/dwg/conversion_fixture.h"
#include "testing/entity_record.h"

namespace tables_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::EntityColor;
using korvidan::Handle;
using korvidan::LineWeight;
using korvidan::Vector3;
using orvane::testing::entity_writer;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;

// The block reference part: insertion (1, 2, 0), unit scale, block record 0x90.
void write_insert(RecordWriter& w) {
  auto& d = w.data();
  d.write_3bd(1, 2, 0);
  if (w.format_class() == DwgFormatClass::R13R14) {
    d.write_3bd(1, 1, 1);
  } else {
    d.write_bits(3, 2);
  }
  d.write_bit_double(0);
  d.write_3bd(0, 0, 1);
  d.write_bit(false);
  w.handle(5, 0x90);
}

void write_grid_head(RecordWriter& w, int32_t columns, int32_t rows) {
  auto& d = w.data();
  d.write_bit_short(7);
  d.write_3bd(1, 0, 0);
  d.write_bit_long(columns);
  d.write_bit_long(rows);
  for (int32_t i = 0; i < columns; ++i) d.write_bit_double(10.0 + i);
  for (int32_t i = 0; i < rows; ++i) d.write_bit_double(1.0 + i);
  w.handle(5, 0x80);
}

// The fields every older cell starts with; the rotation tells the cells apart.
void write_cell_head(RecordWriter& w, int16_t type, double rotation, uint64_t handle) {
  auto& d = w.data();
  d.write_bit_short(type);
  d.write_raw_char(0x0F);
  d.write_bit(false);
  d.write_bit(true);
  d.write_bit_long(1);
  d.write_bit_long(1);
  d.write_bit_double(rotation);
  w.handle(5, handle);
}

// An R2007 cell value: a long.
void write_r2007_value(RecordWriter& w, int32_t value) {
  auto& d = w.data();
  d.write_bit_long(0);
  d.write_bit_long(1);
  d.write_bit_long(value);
  d.write_bit_long(0);
  w.text("");
  w.text("");
}

// 2 columns by 3 rows: (0, 0) text with its own text, (0, 1) text with a handle, (1, 0) a block
// with two attributes, (1, 1) type 3, (2, 0) overrides 0x400 | 0x4 | 0x1, (2, 1) plain text.
void write_older_table(RecordWriter& w) {
  auto& d = w.data();
  const bool r2007 = w.format_class() == DwgFormatClass::R2007;
  const auto tail = [&](int32_t value) {
    if (!r2007) return;
    d.write_bit_long(3);  // extra value
    write_r2007_value(w, value);
  };
  write_insert(w);
  write_grid_head(w, 2, 3);
  write_cell_head(w, 1, 0, 0);
  if (!r2007) w.text("hello");
  d.write_bit(false);
  tail(1);
  write_cell_head(w, 1, 1, 0x91);
  d.write_bit(false);
  tail(2);
  write_cell_head(w, 2, 10, 0x92);
  d.write_bit_double(0.5);
  d.write_bit(true);
  d.write_bit_short(2);
  w.handle(5, 0x93);
  d.write_bit_short(-1);
  w.text("A");
  w.handle(5, 0x94);
  d.write_bit_short(3);
  w.text("B");
  d.write_bit(false);
  tail(3);
  write_cell_head(w, 3, 11, 0);
  d.write_bit(false);
  tail(4);
  write_cell_head(w, 1, 20, 0x95);
  d.write_bit(true);
  d.write_bit_long(0x405);
  d.write_raw_char(2);
  d.write_bit_short(-4);
  w.data().write_cmc_color(int16_t{3}, w.version());
  d.write_bit_short(40);  // top line weight
  d.write_bit_short(0);   // visible
  tail(5);
  write_cell_head(w, 1, 21, 0x96);
  d.write_bit(false);
  tail(6);
  d.write_bit(true);  // table overrides
  d.write_bit_long(0x21);
  d.write_bit(true);
  w.data().write_cmc_color(int16_t{4}, w.version());
  d.write_bit(true);  // border colours
  d.write_bit_long(0x3);
  w.data().write_cmc_color(int16_t{5}, w.version());
  w.data().write_cmc_color(int16_t{6}, w.version());
  d.write_bit(false);  // no line weights
  d.write_bit(true);   // visibility
  d.write_bit_long(0x40001);
  d.write_bit_short(0);
}

const korvidan::TableCell& cell_at(const reader::TableEntityData& t, std::size_t row, std::size_t column) {
  return t.rows.at(row).cells.at(column);
}

TEST(TableEntityReader, OlderGridInRowOrder) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    RecordWriter w = entity_writer(version);
    write_older_table(w);
    FramedEntity f = orvane::testing::open_entity(w, 600);
    const reader::TableEntityData t = reader::read_table_entity(f.record, w.format_class(), version);
    const bool r2007 = version == DwgVersion::AC1021;
    EXPECT_EQ(t.insert.insertion_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(t.insert.block_handle, 0x90u);
    EXPECT_EQ(t.table_value_flags, 7);
    EXPECT_EQ(t.table_style, 0x80u);
    ASSERT_EQ(t.columns.size(), 2u);
    EXPECT_EQ(t.columns[1].width, 11.0);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[2].height, 3.0);
    for (std::size_t r = 0; r < 3; ++r) {
      ASSERT_EQ(t.rows[r].cells.size(), 2u);
      for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(cell_at(t, r, c).rotation, 10.0 * r + c);
    }
    // Step 8 of R2007 adds a value content to every cell.
    const std::size_t extra = r2007 ? 1 : 0;
    const korvidan::TableCell& text = cell_at(t, 0, 0);
    EXPECT_EQ(text.flags, 0x0Fu);
    EXPECT_TRUE(text.auto_fit);
    ASSERT_EQ(text.contents.size(), (r2007 ? 0u : 1u) + extra);
    if (!r2007) {
      EXPECT_EQ(text.contents[0].value.text, "hello");
      EXPECT_EQ(text.contents[0].value.value_text, "hello");
      EXPECT_EQ(text.contents[0].value.data_type, 4u);
    } else {
      EXPECT_EQ(text.contents[0].value.number, 1.0);
      EXPECT_EQ(text.extended_flags, 3u);
    }
    EXPECT_EQ(cell_at(t, 0, 1).contents.size(), extra);
    EXPECT_EQ(cell_at(t, 0, 1).cell_handle, std::optional<Handle>(0x91));
    const korvidan::TableCell& block = cell_at(t, 1, 0);
    EXPECT_EQ(block.cell_type, 2);
    EXPECT_EQ(block.block_scale, 0.5);
    ASSERT_EQ(block.contents.size(), 1u + extra);
    EXPECT_EQ(block.contents[0].content_type, 4u);
    EXPECT_EQ(block.contents[0].block, std::optional<Handle>(0x92));
    ASSERT_EQ(block.contents[0].attributes.size(), 2u);
    EXPECT_EQ(block.contents[0].attributes[0].value, 0xFFFFFFFFu);
    EXPECT_EQ(block.contents[0].attributes[1].text, "B");
    EXPECT_EQ(block.contents[0].attributes[1].attdef, 0x94u);
    EXPECT_EQ(cell_at(t, 1, 1).cell_type, 1);
    EXPECT_EQ(cell_at(t, 1, 1).contents.size(), extra);
    const korvidan::TableCell& overridden = cell_at(t, 2, 0);
    ASSERT_TRUE(overridden.table_content && overridden.table_content->style);
    const korvidan::TableFormat& style = *overridden.table_content->style;
    EXPECT_EQ(style.property_override_flags, 0x405u);
    EXPECT_EQ(overridden.virtual_edge, 2u);
    EXPECT_EQ(style.content_format.alignment, static_cast<uint32_t>(-4));
    EXPECT_EQ(style.background_color, EntityColor::from_index(3));
    EXPECT_EQ(style.borders[0].line_weight, LineWeight::of_value(40));
    EXPECT_TRUE(style.borders[0].visibility_flag);
    EXPECT_EQ(style.borders[0].color, korvidan::GridFormat{}.color);
    EXPECT_FALSE(cell_at(t, 2, 1).table_content);
    ASSERT_TRUE(t.overrides);
    EXPECT_EQ(t.overrides->title_suppressed, std::optional<bool>(true));
    EXPECT_EQ(t.overrides->row_colors, (std::vector<EntityColor>{EntityColor::from_index(4)}));
    ASSERT_TRUE(t.border_color_overrides);
    EXPECT_EQ(t.border_color_overrides->colors.size(), 2u);
    EXPECT_FALSE(t.border_line_weight_overrides);
    ASSERT_TRUE(t.border_visibility_overrides);
    EXPECT_EQ(t.border_visibility_overrides->visible, (std::vector<bool>{false}));  // bit 18 reads nothing
    EXPECT_FALSE(t.grid_clamped);
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

// The newer layout: the content (empty here) between the leading values and the break data; a
// has-break value other than 1 skips the break values but not the row ranges.
void write_newer_table(RecordWriter& w, int32_t has_break) {
  auto& d = w.data();
  write_insert(w);
  d.write_raw_char(5);
  w.handle(5, 0x81);
  d.write_bit_long(7);
  if (w.version() < DwgVersion::AC1027) {
    d.write_bit(true);
  } else {
    d.write_bit_long(42);
  }
  w.text("T1");
  w.text("about");
  d.write_bit_long(0);
  d.write_bit_long(0);
  d.write_bit_long(0);
  d.write_bit_long(1);
  d.write_bit_short(0);  // no table cell style
  d.write_bit_long(0);
  w.handle(5, 0x80);
  d.write_bit_short(9);
  d.write_3bd(0, 1, 0);
  d.write_bit_long(has_break);
  if (has_break == 1) {
    d.write_bit_long(3);
    d.write_bit_long(2);
    d.write_bit_double(0.25);
    d.write_bit_long(0);
    d.write_bit_long(0);
    d.write_bit_long(1);
    d.write_3bd(4, 5, 6);
    d.write_bit_double(8);
    d.write_bit_long(1);
  }
  d.write_bit_long(1);
  d.write_3bd(7, 8, 9);
  d.write_bit_long(2);
  d.write_bit_long(5);
}

TEST(TableEntityReader, NewerLayoutWithBreakData) {
  struct Case {
    DwgVersion version;
    int32_t has_break;
    uint32_t value_b;
  };
  for (const Case c :
       {Case{DwgVersion::AC1024, 1, 1}, Case{DwgVersion::AC1024, 2, 1}, Case{DwgVersion::AC1032, 1, 42}}) {
    SCOPED_TRACE(std::string(korvidan::display_text(c.version)) + " break " + std::to_string(c.has_break));
    RecordWriter w = entity_writer(c.version);
    write_newer_table(w, c.has_break);
    FramedEntity f = orvane::testing::open_entity(w, 600);
    const reader::TableEntityData t = reader::read_table_entity(f.record, w.format_class(), c.version);
    EXPECT_EQ(t.insert.block_handle, 0x90u);
    EXPECT_EQ(t.leading_byte, 5);
    EXPECT_EQ(t.extra_handle, 0x81u);
    EXPECT_EQ(t.value_a, 7u);
    EXPECT_EQ(t.value_b, c.value_b);
    EXPECT_EQ(t.name, "T1");
    EXPECT_EQ(t.description, "about");
    EXPECT_EQ(t.table_style, 0x80u);
    EXPECT_EQ(t.value_c, 9);
    EXPECT_EQ(t.horizontal_direction, (Vector3{0, 1, 0}));
    EXPECT_EQ(t.break_option_flags, c.has_break == 1 ? 3u : 0u);
    EXPECT_EQ(t.break_heights.size(), c.has_break == 1 ? 1u : 0u);
    ASSERT_EQ(t.break_row_ranges.size(), 1u);
    EXPECT_EQ(t.break_row_ranges[0].position, (Vector3{7, 8, 9}));
    EXPECT_EQ(t.break_row_ranges[0].end_row, 5u);
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

// A 3 x 3 grid with the first row merged and a range that runs past the grid: the first cell of a
// range spans it, the other cells are marked merged, and what lies outside the grid is left out.
TEST(TableEntityReader, MergedRangesMarkTheCellsOfANewerGrid) {
  std::vector<korvidan::TableRow> rows(3, korvidan::TableRow::with_cells(3));
  reader::mark_merged_cells(rows, {{0, 0, 0, 2}, {1, 1, 5, 7}, {2, 0, 1, 0}, {2, 0, 2, UINT64_MAX}});
  const auto spans = [&](std::size_t r, std::size_t c) {
    const korvidan::TableCell& cell = rows[r].cells[c];
    return std::array<uint32_t, 3>{cell.merged_width, cell.merged_height, cell.merged_value};
  };
  EXPECT_EQ(spans(0, 0), (std::array<uint32_t, 3>{3, 1, 0}));
  EXPECT_EQ(spans(0, 1), (std::array<uint32_t, 3>{1, 1, 1}));
  EXPECT_EQ(spans(0, 2), (std::array<uint32_t, 3>{1, 1, 1}));
  EXPECT_EQ(spans(1, 1), (std::array<uint32_t, 3>{7, 5, 0})) << "the span as stated";
  EXPECT_EQ(spans(2, 2), (std::array<uint32_t, 3>{1, 1, 1}));
  EXPECT_EQ(spans(1, 0), (std::array<uint32_t, 3>{1, 1, 0}));
  EXPECT_EQ(spans(2, 0), (std::array<uint32_t, 3>{UINT32_MAX, 1, 0}))
      << "a range whose bottom lies above its top changes nothing; one to the last index is held to 32 bits";
  EXPECT_EQ(spans(2, 1), (std::array<uint32_t, 3>{1, 1, 1}));
}

// An older table of a few dozen bytes claiming 100,000 columns by 100,000 rows: the grid is held to
// what the record can hold, far below the 10^10 cells asked for, and is marked as cut.
TEST(TableEntityReader, HugeOlderGridHeldToTheRecord) {
  RecordWriter w = entity_writer(DwgVersion::AC1018);
  write_insert(w);
  auto& d = w.data();
  d.write_bit_short(0);
  d.write_3bd(1, 0, 0);
  d.write_bit_long(100000);
  d.write_bit_long(100000);
  for (int i = 0; i < 8; ++i) d.write_bit_double(2.0);
  w.handle(5, 0x80);
  FramedEntity f = orvane::testing::open_entity(w, 600);
  const uint64_t bits = f.record.data.bits_remaining();
  const reader::TableEntityData t = reader::read_table_entity(f.record, w.format_class(), w.version());
  EXPECT_TRUE(t.grid_clamped);
  EXPECT_LE(t.columns.size(), bits);
  std::size_t cells = 0;
  for (const korvidan::TableRow& row : t.rows) cells += row.cells.size();
  EXPECT_LE(t.rows.size() * t.columns.size(), bits);
  EXPECT_LE(cells, bits);
}

// A block cell whose has-attributes bit is set with an attribute count of 32,767 in a record of a
// few dozen bytes: the attributes end where the record's data does, as every counted list does.
TEST(TableEntityReader, BlockCellAttributesEndWithTheRecord) {
  RecordWriter w = entity_writer(DwgVersion::AC1018);
  write_insert(w);
  write_grid_head(w, 1, 1);
  write_cell_head(w, 2, 0, 0x92);
  auto& d = w.data();
  d.write_bit_double(1.0);
  d.write_bit(true);
  d.write_bit_short(32767);
  w.handle(5, 0x93);
  d.write_bit_short(4);
  w.text("A");
  FramedEntity f = orvane::testing::open_entity(w, 600);
  const uint64_t bits = f.record.data.bits_remaining();
  const reader::TableEntityData t = reader::read_table_entity(f.record, w.format_class(), w.version());
  const std::vector<korvidan::ContentAttribute>& attributes = cell_at(t, 0, 0).contents.at(0).attributes;
  ASSERT_FALSE(attributes.empty());
  EXPECT_EQ(attributes[0].attdef, 0x93u);
  EXPECT_EQ(attributes[0].text, "A");
  // Every attribute read takes at least the two bits of its index from the data stream.
  EXPECT_LE(attributes.size(), bits / 2);
}

// Cells past the places the model keeps (columns first, then the rows that fit in 1,000,000) are
// read and let go: the table overrides after the last cell are read from their own bits, and the
// grid is marked as cut.
TEST(TableEntityReader, CellsPastTheModelsLimitAreSkippedNotMisread) {
  constexpr int32_t kColumns = 1000;
  constexpr int32_t kRows = static_cast<int32_t>(korvidan::kMaxTableCells / kColumns) + 1;
  RecordWriter w = entity_writer(DwgVersion::AC1018);
  write_insert(w);
  auto& d = w.data();
  d.write_bit_short(0);
  d.write_3bd(1, 0, 0);
  d.write_bit_long(kColumns);
  d.write_bit_long(kRows);
  for (int32_t i = 0; i < kColumns + kRows; ++i) d.write_bit_double(0);
  w.handle(5, 0x80);
  // Type 3 cells: the fields every cell has and no overrides.
  for (int32_t i = 0; i < kColumns * kRows; ++i) {
    write_cell_head(w, 3, i + 1 == kColumns * (kRows - 1) ? 0.5 : 0, 0);  // 0.5: the last cell kept
    d.write_bit(false);
  }
  d.write_bit(true);  // table overrides: the title suppressed
  d.write_bit_long(0x1);
  d.write_bit(true);
  d.write_bit(false);
  d.write_bit(false);
  d.write_bit(false);
  FramedEntity f = orvane::testing::open_entity(w, 600);
  const reader::TableEntityData t = reader::read_table_entity(f.record, w.format_class(), w.version());
  EXPECT_TRUE(t.grid_clamped);
  EXPECT_EQ(t.columns.size(), static_cast<std::size_t>(kColumns));
  ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(kRows - 1));
  ASSERT_EQ(t.rows.back().cells.size(), static_cast<std::size_t>(kColumns));
  EXPECT_EQ(t.rows.back().cells.back().rotation, 0.5);
  ASSERT_TRUE(t.overrides);
  EXPECT_EQ(t.overrides->title_suppressed, std::optional<bool>(true));
  EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
}

TEST(TableEntityConversion, GridHandlesAndOverrides) {
  RecordWriter w = entity_writer(DwgVersion::AC1018);
  write_older_table(w);
  auto opened = korvidan::conversion_fixture::open_written(w, 600, 0x100);
  korvidan::RecordChunkOutput out;
  out.version = w.version();
  korvidan::DwgBuildContext context;
  context.class_codes.emplace(600, -16);
  context.block_names.emplace(0x90, korvidan::Name("*T5"));
  korvidan::convert_record(opened.reader, 0x100, 600, -16, std::move(opened.record), out, context, {600},
                           false);
  ASSERT_EQ(out.entities.size(), 1u);
  ASSERT_EQ(out.entities[0]->kind(), korvidan::EntityKind::Table);
  const auto* table = out.entities[0]->get_if<korvidan::kind_index(korvidan::EntityKind::Table)>();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows.size(), 3u);
  EXPECT_EQ(table->columns.size(), 2u);
  EXPECT_EQ(table->columns[0].width, 10.0);
  EXPECT_EQ(table->insertion_point, (Vector3{1, 2, 0}));
  EXPECT_EQ(table->block_record_handle, std::optional<Handle>(0x90));
  EXPECT_EQ(table->block_name, "*T5");
  EXPECT_EQ(table->table_style_handle, std::optional<Handle>(0x80));
  EXPECT_EQ(table->value_flags, 7u);
  ASSERT_TRUE(table->style_override);
  EXPECT_TRUE(table->style_override->title_suppressed);
  EXPECT_EQ(table->style_override->content_colors.size(), 1u);
  EXPECT_EQ(table->overrides_present, (std::array<bool, 4>{true, true, false, true}));
  ASSERT_TRUE(table->border_color_overrides);
  EXPECT_EQ(table->border_color_overrides->colors[1], EntityColor::from_index(6));
}

}  // namespace tables_test
