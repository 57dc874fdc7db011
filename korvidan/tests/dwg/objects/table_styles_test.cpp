// TABLESTYLE: the three per-row styles of older styles (and their slots in the document), the
// table cell style of newer ones that fills the data row, the list of cell styles (read whole, and
// ended with the record), and the object the conversion keeps.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_styles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/tests/dwg/conversion_fixture.h"

namespace table_styles_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::EntityColor;
using korvidan::LineWeight;
using korvidan::TableBorder;
using korvidan::TableCellStyle;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;

RecordWriter object_writer(DwgVersion version) {
  RecordWriter w(version);
  orvane::testing::ObjectCommonSpec spec;
  spec.handle = 0x100;
  spec.owner = 0x20;
  write_object_common(w, spec);
  return w;
}

void cmc(RecordWriter& w, uint32_t value) {
  w.data().write_bit_short(0);
  w.data().write_bit_long(static_cast<int32_t>(value));
  w.data().write_raw_char(0);
}

const korvidan::TableCellBorder& border(const TableCellStyle& style, TableBorder which) {
  return style.borders[static_cast<std::size_t>(which)];
}

// One per-row style: its text height tells the rows apart. The first border (top) has line
// weight -3; the last (right) is visible (bit 0) and coloured 6.
void write_row(RecordWriter& w, double height, int16_t alignment) {
  auto& d = w.data();
  w.handle(5, 0x40);
  d.write_bit_double(height);
  d.write_bit_short(alignment);
  cmc(w, 0xC3000001);
  cmc(w, 0xC3000002);
  d.write_bit(true);
  for (int i = 0; i < 6; ++i) {
    d.write_bit_short(i == 0 ? -3 : 25);
    d.write_bit(i != 5);
    cmc(w, i == 5 ? 0xC3000006 : 0xC3000003);
  }
  if (w.format_class() == DwgFormatClass::R2007) {
    d.write_bit_long(2);
    d.write_bit_long(1);
    w.text("%.3f");
  }
}

void write_older_style(RecordWriter& w) {
  auto& d = w.data();
  w.text("Old");
  d.write_bit_short(1);  // flow up
  d.write_bit_short(3);
  d.write_bit_double(0.1);
  d.write_bit_double(0.2);
  d.write_bit(true);
  d.write_bit(false);
  write_row(w, 1.0, 0);   // data
  write_row(w, 2.0, 12);  // title
  write_row(w, 3.0, 9);   // header
}

TEST(TableStyleReader, OlderStylesFillTheSlotsDataHeaderTitle) {
  for (const DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1021}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    RecordWriter w = object_writer(version);
    write_older_style(w);
    auto f = korvidan::conversion_fixture::open_object_after_common(w, 500, 0x100);
    const reader::TableStyleData data = reader::read_table_style(f.record, w.format_class());
    const korvidan::TableStyle& s = data.style;
    EXPECT_EQ(s.name, "Old");
    EXPECT_TRUE(s.flow_up);
    EXPECT_EQ(s.flags, 3);
    EXPECT_EQ(s.vertical_margin, 0.2);
    EXPECT_TRUE(s.title_suppressed);
    EXPECT_FALSE(s.header_suppressed);
    EXPECT_EQ(s.cell_styles[0].text_height, 1.0);  // data
    EXPECT_EQ(s.cell_styles[1].text_height, 3.0);  // header
    EXPECT_EQ(s.cell_styles[2].text_height, 2.0);  // title
    EXPECT_EQ(s.cell_styles[0].alignment, 5);      // 0 is out of range
    EXPECT_EQ(s.cell_styles[2].alignment, 5);      // so is 12
    EXPECT_EQ(s.cell_styles[1].alignment, 9);
    const TableCellStyle& row = s.cell_styles[0];
    EXPECT_EQ(row.text_style_handle, std::optional<korvidan::Handle>(0x40));
    EXPECT_EQ(row.text_color, EntityColor::from_index(1));
    EXPECT_EQ(row.fill_color, EntityColor::from_index(2));
    EXPECT_TRUE(row.fill_enabled);
    EXPECT_EQ(border(row, TableBorder::Top).line_weight, LineWeight::default_weight());
    EXPECT_FALSE(border(row, TableBorder::Top).visibility_flag);
    EXPECT_EQ(border(row, TableBorder::Right).color, EntityColor::from_index(6));
    EXPECT_TRUE(border(row, TableBorder::Right).visibility_flag);
    EXPECT_EQ(border(row, TableBorder::Left).line_weight, LineWeight::of_value(25));
    const bool r2007 = version == DwgVersion::AC1021;
    EXPECT_EQ(row.data_type, r2007 ? 2 : 512);
    EXPECT_EQ(row.unit_type, r2007 ? 1 : 0);
    EXPECT_EQ(row.format, r2007 ? "%.3f" : "");
    EXPECT_EQ(s.spare_values, korvidan::TableStyle().spare_values);
    EXPECT_FALSE(data.table_cell_style);
  }
}

// A newer cell style: its data flags, the content part with `alignment`, no margins, and the
// border entries given as (edge flags, line weight).
void write_cell_style(RecordWriter& w, uint16_t data_flags, uint32_t alignment,
                      const std::vector<std::pair<int32_t, int32_t>>& borders, uint32_t id,
                      uint32_t background = 0xC3000004) {
  auto& d = w.data();
  d.write_bit_long(1);
  d.write_bit_short(static_cast<int16_t>(data_flags));
  if (data_flags != 0) {
    d.write_bit_long(0);
    d.write_bit_long(0);
    cmc(w, background);
    d.write_bit_long(1);
    d.write_bit_long(0);
    d.write_bit_long(0);
    d.write_bit_long(4);
    d.write_bit_long(0);
    w.text("%s");
    d.write_bit_double(0);
    d.write_bit_double(1);
    d.write_bit_long(static_cast<int32_t>(alignment));
    cmc(w, 0xC3000005);  // content colour
    w.handle(5, 0x41);
    d.write_bit_double(0.4);
    d.write_bit_short(1);
    for (const double m : {0.5, 0.7, 0.0, 0.0, 0.0, 0.0}) d.write_bit_double(m);
    d.write_bit_long(static_cast<int32_t>(borders.size()));
    for (const auto& [edge, weight] : borders) {
      d.write_bit_long(edge);
      d.write_bit_long(0);
      d.write_bit_long(2);
      cmc(w, 0xC3000007);
      d.write_bit_long(weight);
      w.handle(5, 0);
      d.write_bit_long(0);
      d.write_bit_double(0);
    }
  }
  d.write_bit_long(static_cast<int32_t>(id));
  d.write_bit_long(1);
  w.text("cs" + std::to_string(id));
}

// A newer style's leading byte, name, two values and extra handle.
void write_newer_style_head(RecordWriter& w) {
  auto& d = w.data();
  d.write_raw_char(2);
  w.text("New");
  d.write_bit_long(9);
  d.write_bit_long(102);
  w.handle(5, 0x70);
}

TEST(TableStyleReader, NewerStyleFillsTheDataRowAndReadsTheWholeList) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  auto& d = w.data();
  write_newer_style_head(w);
  write_cell_style(w, 1, 12, {{1, 30}, {1, 35}, {3, 40}, {32, 13}}, 0);
  d.write_bit_long(65);  // every one of them is read, past the 64 that lists used to be cut at
  // Ids from 10: none of them is a row's style, so the table cell style fills the data row.
  for (uint32_t i = 10; i <= 74; ++i) {
    d.write_bit_long(static_cast<int32_t>(i));
    write_cell_style(w, 0, 0, {}, i);
  }
  auto f = korvidan::conversion_fixture::open_object_after_common(w, 500, 0x100);
  const reader::TableStyleData data = reader::read_table_style(f.record, DwgFormatClass::R2010Plus);
  const korvidan::TableStyle& s = data.style;
  EXPECT_EQ(s.name, "New");
  EXPECT_EQ(s.spare_values, (std::tuple<uint64_t, uint32_t, uint32_t, uint16_t>{0x70, 9, 102, 2}));
  EXPECT_EQ(s.horizontal_margin, 0.7);
  EXPECT_EQ(s.vertical_margin, 0.5);
  const TableCellStyle& row = s.cell_styles[0];
  EXPECT_EQ(row.alignment, 5);
  EXPECT_EQ(row.data_type, 4);
  EXPECT_EQ(row.format, "%s");
  EXPECT_EQ(row.text_color, EntityColor::from_index(5));
  EXPECT_EQ(row.fill_color, EntityColor::from_index(4));
  EXPECT_TRUE(row.fill_enabled);
  EXPECT_EQ(row.text_style_handle, std::optional<korvidan::Handle>(0x41));
  EXPECT_EQ(row.text_height, 0.4);
  EXPECT_EQ(border(row, TableBorder::Top).line_weight, LineWeight::of_value(35));  // the later entry
  EXPECT_EQ(border(row, TableBorder::Top).spare_integer, 2);
  EXPECT_EQ(border(row, TableBorder::Right), korvidan::TableCellBorder{});  // edge 3 changes nothing
  EXPECT_EQ(border(row, TableBorder::InsideVertical).line_weight, LineWeight::of_value(13));
  EXPECT_EQ(s.cell_styles[1], korvidan::TableStyle().cell_styles[1]);
  ASSERT_TRUE(data.table_cell_style);
  EXPECT_EQ(data.table_cell_style->borders.size(), 4u);
  ASSERT_EQ(data.cell_styles.size(), 65u);
  EXPECT_EQ(data.cell_styles[64].first, 74u);
  EXPECT_EQ(data.cell_styles[64].second.name, "cs74");
}

// The listed styles of ids 1 (title), 2 (column header) and 3 (data) fill the rows and the data
// style the margins, also when 64 styles of the user's are listed before them; a border whose
// stored visibility is 0 shows, and a ByEntity background is no fill.
TEST(TableStyleReader, NewerStyleFillsEachRowFromItsListedStyle) {
  for (const uint32_t others : {0u, 64u}) {
    SCOPED_TRACE(others);
    RecordWriter w = object_writer(DwgVersion::AC1024);
    auto& d = w.data();
    write_newer_style_head(w);
    write_cell_style(w, 0, 0, {}, 0);  // the table cell style: no data, no margins
    d.write_bit_long(static_cast<int32_t>(3 + others));
    for (uint32_t i = 10; i < 10 + others; ++i) {
      d.write_bit_long(static_cast<int32_t>(i));
      write_cell_style(w, 1, 4, {{1, 50}}, i);
    }
    d.write_bit_long(1);
    write_cell_style(w, 1, 7, {}, 1);
    d.write_bit_long(2);
    write_cell_style(w, 1, 8, {}, 2, 0xC8000000);
    d.write_bit_long(3);
    write_cell_style(w, 1, 2, {{1, 30}}, 3);
    auto f = korvidan::conversion_fixture::open_object_after_common(w, 500, 0x100);
    const korvidan::TableStyle s = reader::read_table_style(f.record, DwgFormatClass::R2010Plus).style;
    EXPECT_EQ(s.cell_styles[0].alignment, 2);
    EXPECT_EQ(s.cell_styles[1].alignment, 8);
    EXPECT_EQ(s.cell_styles[2].alignment, 7);
    EXPECT_EQ(s.horizontal_margin, 0.7);
    EXPECT_EQ(s.vertical_margin, 0.5);
    EXPECT_EQ(border(s.cell_styles[0], TableBorder::Top).line_weight, LineWeight::of_value(30));
    EXPECT_FALSE(border(s.cell_styles[0], TableBorder::Top).visibility_flag) << "stored 0: the border shows";
    EXPECT_TRUE(s.cell_styles[0].fill_enabled);
    EXPECT_EQ(s.cell_styles[1].fill_color, EntityColor::by_entity());
    EXPECT_FALSE(s.cell_styles[1].fill_enabled) << "a ByEntity background is no fill";
  }
}

// A list that announces 64 styles where the record's data ends gives no run of default styles: the
// list ends with the data stream (which still runs over the record's texts and handles, so a few
// styles are read from them).
TEST(TableStyleReader, TheStyleListEndsWithTheRecord) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  write_newer_style_head(w);
  write_cell_style(w, 0, 0, {}, 1);
  w.data().write_bit_long(64);
  auto f = korvidan::conversion_fixture::open_object_after_common(w, 500, 0x100);
  const reader::TableStyleData data = reader::read_table_style(f.record, DwgFormatClass::R2010Plus);
  EXPECT_LT(data.cell_styles.size(), 8u);
}

TEST(TableStyleConversion, KeptUnderItsHandleWithItsRowsTextStyleNames) {
  RecordWriter w = object_writer(DwgVersion::AC1018);
  write_older_style(w);
  auto opened = korvidan::conversion_fixture::open_written(w, 106, 0x100);
  korvidan::RecordChunkOutput out;
  out.version = w.version();
  korvidan::DwgBuildContext context;
  context.text_style_names.emplace(0x40, korvidan::Name("Notes"));
  korvidan::convert_record(opened.reader, 0x100, 106, 106, std::move(opened.record), out, context, {}, false);
  ASSERT_TRUE(out.objects.contains(0x100));
  const auto* style = out.objects.at(0x100).get_if<korvidan::TableStyle>();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->name, "Old");
  EXPECT_EQ(style->handle, 0x100u);
  EXPECT_EQ(style->owner, 0x20u);
  EXPECT_EQ(style->cell_styles[2].text_height, 2.0);
  for (const TableCellStyle& row : style->cell_styles) EXPECT_EQ(row.text_style_name, "Notes");
}

}  // namespace table_styles_test
