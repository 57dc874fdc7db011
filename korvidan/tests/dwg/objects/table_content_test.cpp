// TABLECONTENT: the grid of columns, rows and cells with their values, contents, linked data and
// geometry; field handles, merged ranges and the table style; well-formed grids of many small cells
// read whole, also as an R2010 ACAD_TABLE embeds them; nested counts of a short record and counts
// that claim more than the record holds; and the object the conversion keeps.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_content.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/tables.h"
#include "korvidan/tests/dwg/conversion_fixture.h"
#include "testing/entity_record.h"

namespace table_content_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::Handle;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;

RecordWriter object_writer(DwgVersion version) {
  RecordWriter w(version);
  orvane::testing::ObjectCommonSpec spec;
  spec.handle = 0x100;
  spec.owner = 0x20;
  spec.reactors = {0x21};
  write_object_common(w, spec);
  return w;
}

void no_style(RecordWriter& w) {
  w.data().write_bit_long(1);
  w.data().write_bit_short(0);
}

// A long value as table content stores it from R2007: flags, type, payload, unit type and texts.
void long_value(RecordWriter& w, int32_t value) {
  w.data().write_bit_long(0);
  w.data().write_bit_long(1);
  w.data().write_bit_long(value);
  w.data().write_bit_long(0);
  w.text("");
  w.text(std::to_string(value));
}

void geometry_entry(RecordWriter& w, double width) {
  for (int i = 0; i < 6; ++i) w.data().write_bit_double(i);
  for (const double v : {width, 2.0, width + 1, 3.0}) w.data().write_bit_double(v);
  w.data().write_bit_long(5);
}

// A cell with two contents (a value, and a content of type 3 that still reads its attributes and
// format) and three geometry entries; a second cell whose linked-data value is 2.
void write_cells(RecordWriter& w) {
  auto& d = w.data();
  d.write_bit_long(2);  // cell count
  d.write_bit_long(0x10);
  w.text("tip");
  d.write_bit_long(6);
  d.write_bit_long(1);  // one custom item
  w.text("key");
  long_value(w, 9);
  d.write_bit_long(1);  // linked data
  w.handle(5, 0x33);
  d.write_bit_long(4);
  d.write_bit_long(5);
  d.write_bit_long(6);
  d.write_bit_long(2);  // two contents
  d.write_bit_long(1);
  long_value(w, -7);
  d.write_bit_long(0);
  d.write_bit_short(0);
  d.write_bit_long(3);  // no content of its own
  d.write_bit_long(1);
  w.handle(5, 0x44);
  w.text("attr");
  d.write_bit_long(8);
  d.write_bit_short(1);  // a format override
  d.write_bit_long(1);
  d.write_bit_long(2);
  d.write_bit_long(4);
  d.write_bit_long(0);
  w.text("%fmt");
  d.write_bit_double(0.5);
  d.write_bit_double(1.0);
  d.write_bit_long(7);
  d.write_bit_short(0);
  d.write_bit_long(0xC3000002);
  d.write_raw_char(0);
  w.handle(5, 0x45);
  d.write_bit_double(0.3);
  no_style(w);
  d.write_bit_long(11);  // style id
  d.write_bit_long(1);   // geometry
  d.write_bit_long(3);
  d.write_bit_double(1.25);
  d.write_bit_double(0.75);
  w.handle(5, 0x46);
  d.write_bit_long(3);
  for (const double width : {10.0, 20.0, 30.0}) geometry_entry(w, width);

  d.write_bit_long(0);
  w.text("");
  d.write_bit_long(0);
  d.write_bit_long(0);
  d.write_bit_long(2);  // linked-data value 2: nothing more
  d.write_bit_long(0);  // no contents
  no_style(w);
  d.write_bit_long(0);
  d.write_bit_long(0);  // no geometry
}

void write_content(RecordWriter& w) {
  auto& d = w.data();
  w.text("Parts");
  w.text("list");
  d.write_bit_long(1);  // one column
  w.text("C1");
  d.write_bit_long(3);
  d.write_bit_long(0);
  no_style(w);
  d.write_bit_long(21);
  d.write_bit_double(4.5);
  d.write_bit_long(1);  // one row
  write_cells(w);
  d.write_bit_long(2);
  d.write_bit_long(0);
  no_style(w);
  d.write_bit_long(22);
  d.write_bit_double(0.8);
  d.write_bit_long(2);  // field handles
  w.handle(5, 0x50);
  w.handle(5, 0x51);
  no_style(w);
  d.write_bit_long(1);
  for (const int32_t v : {-1, 2, -5, 4}) d.write_bit_long(v);
  w.handle(5, 0x60);
}

TEST(TableContentReader, GridValuesContentsAndGeometry) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  write_content(w);
  auto f = korvidan::conversion_fixture::open_object_after_common(w, 500, 0x100);
  const korvidan::TableContent t = reader::read_table_content(f.record, DwgFormatClass::R2010Plus);
  EXPECT_EQ(t.name, "Parts");
  EXPECT_EQ(t.description, "list");
  ASSERT_EQ(t.columns.size(), 1u);
  EXPECT_EQ(t.columns[0].name, "C1");
  EXPECT_EQ(t.columns[0].style_id, 21u);
  EXPECT_EQ(t.columns[0].width, 4.5);
  EXPECT_FALSE(t.columns[0].style);
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0].style_id, 22u);
  EXPECT_EQ(t.rows[0].height, 0.8);
  ASSERT_EQ(t.rows[0].cells.size(), 2u);

  const korvidan::TableCell& cell = t.rows[0].cells[0];
  ASSERT_TRUE(cell.table_content);
  const korvidan::TableContentCellData& part = *cell.table_content;
  EXPECT_EQ(part.tooltip, "tip");
  ASSERT_EQ(part.custom_data.size(), 1u);
  EXPECT_EQ(part.custom_data[0].name, "key");
  EXPECT_EQ(part.custom_data[0].value.number, 9.0);
  EXPECT_TRUE(part.has_linked_data);
  EXPECT_EQ(part.data_link, std::optional<Handle>(0x33));
  EXPECT_EQ(part.linked_value, 6u);
  ASSERT_EQ(cell.contents.size(), 2u);
  EXPECT_EQ(cell.contents[0].content_type, 1u);
  EXPECT_EQ(cell.contents[0].value.number, -7.0);
  EXPECT_EQ(cell.contents[0].value.value_text, "-7");
  EXPECT_EQ(cell.contents[1].content_type, 0u);
  ASSERT_EQ(cell.contents[1].attributes.size(), 1u);
  EXPECT_EQ(cell.contents[1].attributes[0].attdef, 0x44u);
  EXPECT_EQ(cell.contents[1].attributes[0].text, "attr");
  EXPECT_EQ(cell.contents[1].format, "%fmt");
  EXPECT_EQ(cell.contents[1].alignment, 7u);
  EXPECT_EQ(cell.contents[1].text_style, std::optional<Handle>(0x45));
  EXPECT_EQ(cell.contents[1].color, korvidan::EntityColor::from_index(2));
  EXPECT_EQ(part.style_id, 11u);
  EXPECT_EQ(part.geometry_handle, std::optional<Handle>(0x46));
  EXPECT_EQ(part.geometry_count, 3u);
  ASSERT_EQ(part.geometries.size(), 3u);
  EXPECT_EQ(part.geometries[2].content_width, 30.0);
  ASSERT_TRUE(cell.contents[0].geometry && cell.contents[1].geometry);
  EXPECT_EQ(cell.contents[0].geometry->content_width, 10.0);
  EXPECT_EQ(cell.contents[1].geometry->content_width, 20.0);
  ASSERT_TRUE(part.geometry);
  EXPECT_EQ(*part.geometry, part.geometries[0]);

  const korvidan::TableContentCellData& linked = *t.rows[0].cells[1].table_content;
  EXPECT_FALSE(linked.has_linked_data);
  EXPECT_FALSE(linked.data_link);
  EXPECT_EQ(linked.linked_rows, 0u);

  EXPECT_EQ(t.field_handles, (std::vector<Handle>{0x50, 0x51}));
  EXPECT_FALSE(t.table_cell_style);
  ASSERT_EQ(t.merged_ranges.size(), 1u);
  EXPECT_EQ(t.merged_ranges[0], (korvidan::MergedCellRange{0, 2, 0, 4}));
  EXPECT_EQ(t.table_style, 0x60u);
}

// A record of a few dozen bytes whose row, cell and custom-item counts each claim 100000 elements
// (10^10 cells and more if multiplied out) gives a grid no larger than its bits can back.
TEST(TableContentReader, NestedCountsHeldToTheRecord) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  auto& d = w.data();
  w.text("");
  w.text("");
  d.write_bit_long(100000);  // columns
  w.text("");
  d.write_bit_long(0);
  d.write_bit_long(100000);  // custom items of the first column
  d.write_bit_long(100000);  // rows, as seen by a reader that got here
  d.write_bit_long(100000);  // cells
  d.write_bit_long(0);
  w.text("");
  d.write_bit_long(0);
  d.write_bit_long(100000);  // contents
  auto f = korvidan::conversion_fixture::open_object_after_common(w, 500, 0x100);
  const uint64_t bits = f.record.data.bits_remaining();
  const korvidan::TableContent t = reader::read_table_content(f.record, DwgFormatClass::R2010Plus);
  std::size_t elements = t.columns.size() + t.rows.size();
  for (const korvidan::TableColumn& column : t.columns) elements += column.custom_data.size();
  for (const korvidan::TableRow& row : t.rows) {
    elements += row.cells.size() + row.custom_data.size();
    for (const korvidan::TableCell& cell : row.cells) elements += cell.contents.size();
  }
  EXPECT_LE(elements, bits);
}

// A custom item can take eight bits of the record (four zero BL) and a few hundred bytes of memory:
// 16,000 such items are a well-formed list and are all kept by the allowance of a file of the
// record's size.
TEST(TableContentReader, AWellFormedListOfSmallItemsIsKeptWhole) {
  constexpr int kItems = 16000;
  RecordWriter w = object_writer(DwgVersion::AC1024);
  auto& d = w.data();
  w.text("");
  w.text("");
  d.write_bit_long(1);  // one column
  w.text("");
  d.write_bit_long(0);
  d.write_bit_long(kItems);  // its custom items: flags, data type, value and unit type, all 0
  for (int i = 0; i < 4 * kItems; ++i) d.write_bit_long(0);
  auto f = korvidan::conversion_fixture::open_object_after_common(w, 500, 0x100);
  korvidan::ReadAllowance allowance(korvidan::process_read_allowance());
  korvidan::AllowanceLedger ledger(&allowance);
  f.record.ledger = &ledger;
  const korvidan::TableContent t = reader::read_table_content(f.record, DwgFormatClass::R2010Plus);
  ASSERT_EQ(t.columns.size(), 1u);
  EXPECT_EQ(t.columns[0].custom_data.size(), static_cast<std::size_t>(kItems));
  EXPECT_FALSE(f.record.lists_cut());
}

// A grid of `rows` by `columns` cells as table content stores it from R2010, as lean as a writer
// makes it (unnamed columns of width 0): each cell holds its number in row order as a string when
// `texts`, else nothing; then two field handles, no table style of its own, one merged range and
// the table style 0x80.
void write_grid_content(RecordWriter& w, int rows, int columns, bool texts) {
  auto& d = w.data();
  w.text("Grid");
  w.text("");
  d.write_bit_long(columns);
  for (int c = 0; c < columns; ++c) {
    w.text("");
    d.write_bit_long(0);
    d.write_bit_long(0);  // no custom items
    no_style(w);
    d.write_bit_long(0);
    d.write_bit_double(0);  // width
  }
  d.write_bit_long(rows);
  for (int r = 0; r < rows; ++r) {
    d.write_bit_long(columns);
    for (int c = 0; c < columns; ++c) {
      d.write_bit_long(0);  // state
      w.text("");           // tooltip
      d.write_bit_long(0);
      d.write_bit_long(0);  // no custom items
      d.write_bit_long(0);  // no linked data
      d.write_bit_long(texts ? 1 : 0);
      if (texts) {
        d.write_bit_long(1);  // a value
        d.write_bit_long(0);  // flags
        d.write_bit_long(4);  // a string
        const std::string text = std::to_string(r * columns + c);
        d.write_bit_long(static_cast<int32_t>(2 * text.size() + 2));  // UTF-16 with its final unit
        for (const char ch : text) {
          d.write_raw_char(static_cast<uint8_t>(ch));
          d.write_raw_char(0);
        }
        d.write_raw_char(0);
        d.write_raw_char(0);
        d.write_bit_long(0);  // unit type
        w.text("");
        w.text(text);
        d.write_bit_long(0);   // no attributes
        d.write_bit_short(0);  // no format override
      }
      no_style(w);
      d.write_bit_long(0);  // style id
      d.write_bit_long(0);  // no geometry
    }
    d.write_bit_long(0);
    d.write_bit_long(0);
    no_style(w);
    d.write_bit_long(0);
    d.write_bit_double(0.75);
  }
  d.write_bit_long(2);
  w.handle(5, 0x50);
  w.handle(5, 0x51);
  no_style(w);
  d.write_bit_long(1);
  for (const int32_t v : {0, 1, 1, 2}) d.write_bit_long(v);
  w.handle(5, 0x80);
}

// A well-formed grid is read whole, however many cells of a few bytes it has, and the fields after
// the cells come from their own bits; the reader stands at the end of the record's data. So for
// TABLECONTENT, and for the content an ACAD_TABLE of R2010 embeds (whose horizontal direction and
// break data follow the content).
TEST(TableContentReader, EveryCellOfAWellFormedGridIsRead) {
  struct Case {
    int rows;
    int columns;
    bool texts;
  };
  for (const Case c : {Case{2, 10, true}, Case{2, 9, false}, Case{40, 10, true}}) {
    for (const bool entity : {false, true}) {
      SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns) +
                   (c.texts ? " texts" : " empty") + (entity ? ", ACAD_TABLE" : ", TABLECONTENT"));
      [&] {  // a failed assertion ends this case only
        RecordWriter w =
            entity ? orvane::testing::entity_writer(DwgVersion::AC1024) : object_writer(DwgVersion::AC1024);
        if (entity) {
          auto& d = w.data();
          d.write_3bd(1, 2, 0);  // the block reference: insertion, unit scale, rotation, normal
          d.write_bits(3, 2);
          d.write_bit_double(0);
          d.write_3bd(0, 0, 1);
          d.write_bit(false);
          w.handle(5, 0x90);
          d.write_raw_char(5);
          w.handle(5, 0x81);
          d.write_bit_long(7);
          d.write_bit(true);
        }
        write_grid_content(w, c.rows, c.columns, c.texts);
        if (entity) {
          auto& d = w.data();
          d.write_bit_short(9);
          d.write_3bd(1, 0, 0);  // horizontal direction
          d.write_bit_long(0);   // no break data
          d.write_bit_long(0);   // no break row ranges
        }
        korvidan::TableContent t;
        int64_t at = 0;
        int64_t end = 0;
        if (entity) {
          orvane::testing::FramedEntity f = orvane::testing::open_entity(w, 600);
          reader::TableEntityData table =
              reader::read_table_entity(f.record, DwgFormatClass::R2010Plus, DwgVersion::AC1024);
          EXPECT_FALSE(table.grid_clamped);
          EXPECT_EQ(table.horizontal_direction, (korvidan::Vector3{1, 0, 0}));
          EXPECT_EQ(table.value_c, 9);
          t.columns = std::move(table.columns);
          t.rows = std::move(table.rows);
          t.field_handles = std::move(table.field_handles);
          t.merged_ranges = std::move(table.merged_ranges);
          t.table_style = table.table_style;
          at = static_cast<int64_t>(f.record.data.bit_position());
          end = f.data_end();
        } else {
          auto f = korvidan::conversion_fixture::open_object_after_common(w, 500, 0x100);
          bool cut = true;
          t = reader::read_table_content(f.record, DwgFormatClass::R2010Plus, &cut);
          EXPECT_FALSE(cut);
          at = static_cast<int64_t>(f.record.data.bit_position());
          end = f.record.data_end;
        }
        ASSERT_EQ(t.columns.size(), static_cast<std::size_t>(c.columns));
        ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(c.rows));
        for (int r = 0; r < c.rows; ++r) {
          ASSERT_EQ(t.rows[r].cells.size(), static_cast<std::size_t>(c.columns)) << "row " << r;
          EXPECT_EQ(t.rows[r].height, 0.75);
          for (int col = 0; col < c.columns; ++col) {
            const korvidan::TableCell& cell = t.rows[r].cells[col];
            ASSERT_EQ(cell.contents.size(), c.texts ? 1u : 0u);
            if (c.texts) {
              EXPECT_EQ(cell.contents[0].value.text, std::to_string(r * c.columns + col));
            }
          }
        }
        EXPECT_EQ(t.field_handles, (std::vector<Handle>{0x50, 0x51}));
        ASSERT_EQ(t.merged_ranges.size(), 1u);
        EXPECT_EQ(t.merged_ranges[0], (korvidan::MergedCellRange{0, 1, 1, 2}));
        EXPECT_EQ(t.table_style, 0x80u);
        EXPECT_EQ(at, end) << "the reader stands at the end of the record's data";
      }();
    }
  }
}

// The record converted as the record pass converts a TABLECONTENT object of handle 0x100.
korvidan::RecordChunkOutput converted(const RecordWriter& w) {
  auto opened = korvidan::conversion_fixture::open_written(w, 105, 0x100);
  korvidan::RecordChunkOutput out;
  out.version = w.version();
  korvidan::convert_record(opened.reader, 0x100, 105, 105, std::move(opened.record), out,
                           korvidan::DwgBuildContext{}, {}, false);
  return out;
}

// A grid whose counts claim more rows than the record holds is cut where the record ends: what it
// holds is kept, the fields after the grid are not read from the bits of cells that were never
// there, and the conversion says the record was cut.
TEST(TableContentConversion, AGridThatClaimsMoreThanTheRecordHoldsIsCutWithANote) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  auto& d = w.data();
  w.text("");
  w.text("");
  d.write_bit_long(0);    // no columns
  d.write_bit_long(500);  // rows claimed; one written, with no cells
  d.write_bit_long(0);
  d.write_bit_long(0);
  d.write_bit_long(0);
  no_style(w);
  d.write_bit_long(0);
  d.write_bit_double(0.75);
  w.handle(5, 0x80);  // would be taken for the table style after the lost rows
  const korvidan::RecordChunkOutput out = converted(w);
  ASSERT_TRUE(out.objects.contains(0x100));
  const auto* content = out.objects.at(0x100).get_if<korvidan::TableContent>();
  ASSERT_NE(content, nullptr);
  ASSERT_GE(content->rows.size(), 1u);
  EXPECT_LT(content->rows.size(), 500u);
  EXPECT_EQ(content->rows[0].height, 0.75);
  EXPECT_EQ(content->table_style, 0u);
  EXPECT_TRUE(content->field_handles.empty());
  ASSERT_EQ(out.misread.size(), 1u);
  EXPECT_EQ(out.misread[0],
            "Table content 100: its lists claim more than the record holds; it was read up to there");
}

TEST(TableContentConversion, KeptWithReactorsAndOwner) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  write_content(w);
  const korvidan::RecordChunkOutput out = converted(w);
  ASSERT_TRUE(out.objects.contains(0x100));
  const auto* content = out.objects.at(0x100).get_if<korvidan::TableContent>();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->handle, 0x100u);
  EXPECT_EQ(content->owner, 0x20u);
  EXPECT_EQ(content->reactors, (std::vector<Handle>{0x21}));
  EXPECT_EQ(content->rows.size(), 1u);
  EXPECT_EQ(content->table_style, 0x60u);
}

}  // namespace table_content_test
