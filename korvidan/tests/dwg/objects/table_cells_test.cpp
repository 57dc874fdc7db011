// Typed cell values, the cell styles of table styles and table content, and content formats: the
// payload of each data type in both value layouts, the flags that skip parts, the clamps, and the
// date payload that claims more bytes than its record holds.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_cells.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/tests/dwg/conversion_fixture.h"

namespace table_cells_test {

using korvidan::CellValue;
using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::EntityColor;
using korvidan::LineWeight;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;

RecordWriter object_writer(DwgVersion version) {
  RecordWriter w(version);
  orvane::testing::ObjectCommonSpec spec;
  spec.handle = 0x100;
  write_object_common(w, spec);
  return w;
}

korvidan::conversion_fixture::OpenedRecord open(const RecordWriter& w) {
  return korvidan::conversion_fixture::open_object_after_common(w, 500, 0x100);
}

// CMC as the cell styles store it in every version; a colour name goes to the texts.
void cmc(RecordWriter& w, uint32_t value, const std::string& name = "") {
  w.data().write_bit_short(0);
  w.data().write_bit_long(static_cast<int32_t>(value));
  w.data().write_raw_char(name.empty() ? 0 : 1);
  if (!name.empty()) w.text(name);
}

void raw_bytes(RecordWriter& w, const std::vector<uint8_t>& bytes) {
  w.data().write_bit_long(static_cast<int32_t>(bytes.size()));
  w.data().write_raw_bytes(bytes);
}

TEST(CellValueReader, PayloadByDataType) {
  struct Case {
    const char* name;
    DwgVersion version;
    bool general;
    std::function<void(RecordWriter&)> write;  // everything after the flags, up to the unit type
    std::function<void(const CellValue&)> check;
  };
  const Case cases[] = {
      {"long -7", DwgVersion::AC1018, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         w.data().write_bit_long(-7);
       },
       [](const CellValue& v) {
         EXPECT_EQ(v.number, -7.0);
         EXPECT_EQ(v.value_kind, 1u);
       }},
      {"type 0 as a long", DwgVersion::AC1018, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(0);
         w.data().write_bit_long(12);
       },
       [](const CellValue& v) {
         EXPECT_EQ(v.number, 12.0);
         EXPECT_EQ(v.value_kind, 0u);
       }},
      {"double", DwgVersion::AC1021, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(2);
         w.data().write_bit_double(2.5);
       },
       [](const CellValue& v) { EXPECT_EQ(v.number, 2.5); }},
      {"string losing one NUL", DwgVersion::AC1018, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(4);
         raw_bytes(w, {'a', 'b', 0});
       },
       [](const CellValue& v) { EXPECT_EQ(v.text, "ab"); }},
      {"string keeping the second NUL", DwgVersion::AC1018, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(4);
         raw_bytes(w, {'a', 'b', 0, 0});
       },
       [](const CellValue& v) { EXPECT_EQ(v.text, std::string("ab\0", 3)); }},
      {"UTF-16 string of 10 bytes", DwgVersion::AC1021, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(512);
         raw_bytes(w, {'W', 0, 'x', 0, 'y', 0, 'z', 0, 'q', 0});
       },
       [](const CellValue& v) {
         EXPECT_EQ(v.text, "Wxyz");
         EXPECT_EQ(v.value_kind, 512u);
       }},
      {"date", DwgVersion::AC1018, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(8);
         raw_bytes(w, {9, 8, 7});
       },
       [](const CellValue& v) {
         EXPECT_EQ(v.bytes, (std::vector<uint8_t>{9, 8, 7}));
         EXPECT_EQ(v.data_size, 3u);
       }},
      {"2D point whatever the size", DwgVersion::AC1018, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(16);
         w.data().write_bit_long(24);
         w.data().write_raw_double(1.5);
         w.data().write_raw_double(-2);
       },
       [](const CellValue& v) {
         EXPECT_EQ(v.point, (korvidan::Vector3{1.5, -2, 0}));
         EXPECT_EQ(v.data_size, 24u);
       }},
      {"3D point", DwgVersion::AC1021, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(32);
         w.data().write_bit_long(1);
         for (const double c : {1.0, 2.0, 3.0}) w.data().write_raw_double(c);
       },
       [](const CellValue& v) {
         EXPECT_EQ(v.point, (korvidan::Vector3{1, 2, 3}));
       }},
      {"point of size 0 reads no coordinates", DwgVersion::AC1021, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(32);
         w.data().write_bit_long(0);
       },
       [](const CellValue& v) { EXPECT_EQ(v.point, (korvidan::Vector3{})); }},
      {"null handle is present", DwgVersion::AC1018, true,
       [](RecordWriter& w) {
         w.data().write_bit_long(64);
         w.handle(5, 0);
       },
       [](const CellValue& v) { EXPECT_EQ(v.handle, std::optional<korvidan::Handle>(0)); }},
      {"general type read as a long without the flag", DwgVersion::AC1018, false,
       [](RecordWriter& w) {
         w.data().write_bit_long(512);
         w.data().write_bit_long(40);
       },
       [](const CellValue& v) {
         EXPECT_EQ(v.number, 40.0);
         EXPECT_EQ(v.value_kind, 0u);
         EXPECT_EQ(v.data_type, 512u);
       }},
      {"buffer reads nothing", DwgVersion::AC1021, true,
       [](RecordWriter& w) { w.data().write_bit_long(128); },
       [](const CellValue& v) { EXPECT_EQ(v.value_kind, 128u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWriter w = object_writer(c.version);
    const bool newer = w.format_class() >= DwgFormatClass::R2007;
    if (newer) w.data().write_bit_long(0);  // flags
    c.write(w);
    if (newer) {
      w.data().write_bit_long(4);
      w.text("%lu2");
      w.text("shown");
    }
    w.data().write_bit_long(0x5A5A);  // the next field, to see the value end where it should
    auto f = open(w);
    const CellValue v = reader::read_cell_value(f.record, w.format_class(), c.general);
    c.check(v);
    if (newer) {
      EXPECT_EQ(v.unit_type, 4u);
      EXPECT_EQ(v.unit_kind, 4u);
      EXPECT_EQ(v.format, "%lu2");
      EXPECT_EQ(v.value_text, "shown");
    }
    EXPECT_EQ(f.record.data.read_bit_long(), 0x5A5A);
  }
}

// From R2007 flag bit 0 skips the payload but not the unit type and texts; unit type 12 has no
// value text.
TEST(CellValueReader, FlagsAndUnitTypeGateTheParts) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  w.data().write_bit_long(1);  // flags: no payload
  w.data().write_bit_long(2);
  w.data().write_bit_long(64);  // unit type of no kind
  w.text("fmt");
  w.text("12.5");
  w.data().write_bit_long(0);
  w.data().write_bit_long(2);
  w.data().write_bit_double(3.25);
  w.data().write_bit_long(12);
  w.text("only format");
  w.text("next");
  auto f = open(w);
  const CellValue skipped = reader::read_cell_value(f.record, DwgFormatClass::R2010Plus, true);
  EXPECT_EQ(skipped.number, 0.0);
  EXPECT_EQ(skipped.unit_kind, 0u);
  EXPECT_EQ(skipped.value_text, "12.5");
  const CellValue twelve = reader::read_cell_value(f.record, DwgFormatClass::R2010Plus, true);
  EXPECT_EQ(twelve.number, 3.25);
  EXPECT_EQ(twelve.format, "only format");
  EXPECT_EQ(twelve.value_text, "");
  EXPECT_EQ(f.record.read_text(), "next");
}

// A date payload claiming 2^31 - 1 bytes in a record of a few bytes takes only the bytes the
// record has and keeps the size it read.
TEST(CellValueReader, DatePayloadHeldToTheRecord) {
  RecordWriter w = object_writer(DwgVersion::AC1018);
  w.data().write_bit_long(8);
  w.data().write_bit_long(2147483647);
  w.data().write_raw_bytes(std::vector<uint8_t>{1, 2, 3, 4});
  auto f = open(w);
  const uint64_t bytes_left = (f.record.data.bits_remaining() + 7) / 8;
  const CellValue v = reader::read_cell_value(f.record, DwgFormatClass::R2004, true);
  EXPECT_EQ(v.data_size, 2147483647u);
  ASSERT_GE(v.bytes.size(), 4u);
  EXPECT_LE(v.bytes.size(), bytes_left);
  EXPECT_EQ(std::vector<uint8_t>(v.bytes.begin(), v.bytes.begin() + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Writes the content format fields of a cell style, its margins and its border entries.
struct StyleBorder {
  int32_t edge;
  int32_t line_weight = 25;
  int32_t visibility = 0;
};

void write_content_part(RecordWriter& w) {
  auto& d = w.data();
  d.write_bit_long(3);  // content override flags
  d.write_bit_long(4);  // content property flags
  d.write_bit_long(2);  // data type
  d.write_bit_long(1);  // unit type
  w.text("%.2f");
  d.write_bit_double(0.5);
  d.write_bit_double(2);
  d.write_bit_long(12);  // alignment, kept as read
  cmc(w, 0xC2102030, "named");
  w.handle(5, 0x44);
  d.write_bit_double(0.35);
}

void write_border_properties(RecordWriter& w, const StyleBorder& b) {
  auto& d = w.data();
  d.write_bit_long(7);  // override flags
  d.write_bit_long(2);  // border type
  cmc(w, 0xC3000005);
  d.write_bit_long(b.line_weight);
  w.handle(5, 0x55);
  d.write_bit_long(b.visibility);
  d.write_bit_double(0.125);
}

TEST(CellStyleReader, FullStyleHoldsSixBordersAndStaysInStep) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  auto& d = w.data();
  d.write_bit_long(2);     // style type
  d.write_bit_short(1);    // data flags
  d.write_bit_long(0x40);  // property override flags
  d.write_bit_long(0x80);  // merge flags
  cmc(w, 0xC0000000);      // background ByLayer
  d.write_bit_long(3);     // content layout
  write_content_part(w);
  d.write_bit_short(2);  // any margin flags read the six margins
  for (const double m : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) d.write_bit_double(m);
  d.write_bit_long(9);  // nine borders announced: six are read
  const std::vector<StyleBorder> borders = {{1, -3, 0}, {0}, {3, 0xFFFC, 1}, {2, -1}, {4, -2}, {8}};
  for (const StyleBorder& b : borders) {
    d.write_bit_long(b.edge);
    if (b.edge != 0) write_border_properties(w, b);
  }
  d.write_bit_long(77);  // id
  d.write_bit_long(5);   // class
  w.text("_DATA");
  auto f = open(w);
  const reader::CellStyleData s = reader::read_cell_style(f.record);
  EXPECT_EQ(s.style_type, 2u);
  EXPECT_EQ(s.merge_flags, 0x80u);
  EXPECT_EQ(s.background_color, EntityColor::by_layer());
  EXPECT_EQ(s.content_override_flags, 3u);
  EXPECT_EQ(s.format, "%.2f");
  EXPECT_EQ(s.alignment, 12u);
  EXPECT_EQ(s.content_color, EntityColor::from_rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(s.text_style, 0x44u);
  EXPECT_EQ(s.text_height, 0.35);
  EXPECT_EQ(s.vertical_margin, 1.0);
  EXPECT_EQ(s.vertical_spacing, 6.0);
  ASSERT_EQ(s.borders.size(), 6u);
  EXPECT_EQ(s.borders[0].line_weight, LineWeight::default_weight());
  EXPECT_TRUE(s.borders[0].visibility_flag);  // visibility value 0
  EXPECT_EQ(s.borders[0].border_type, 2);
  EXPECT_EQ(s.borders[0].color, EntityColor::from_index(5));
  EXPECT_EQ(s.borders[0].linetype, 0x55u);
  EXPECT_EQ(s.borders[0].spacing, 0.125);
  EXPECT_EQ(s.borders[1], reader::CellStyleBorder{});  // edge flags 0: defaults, nothing read
  EXPECT_EQ(s.borders[2].edge_flags, 3u);              // several bits still read their properties
  EXPECT_EQ(s.borders[2].line_weight, LineWeight::of_value(0xFFFC));
  EXPECT_FALSE(s.borders[2].visibility_flag);
  EXPECT_EQ(s.borders[3].line_weight, LineWeight::by_layer());
  EXPECT_EQ(s.borders[4].line_weight, LineWeight::by_block());
  EXPECT_EQ(s.id, 77u);
  EXPECT_EQ(s.style_class, 5u);
  EXPECT_EQ(s.name, "_DATA");
}

TEST(CellStyleReader, DataFlagsZeroReadOnlyTheIdentity) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  w.data().write_bit_long(1);
  w.data().write_bit_short(0);
  w.data().write_bit_long(101);
  w.data().write_bit_long(1);
  w.text("_TITLE");
  auto f = open(w);
  reader::CellStyleData want;
  want.style_type = 1;
  want.id = 101;
  want.style_class = 1;
  want.name = "_TITLE";
  EXPECT_EQ(reader::read_cell_style(f.record), want);
}

// The content cell style: no style at data flags 0, margins only with margin-flag bit 0, border
// properties only for one edge bit from 1 to 32, visibility set by a non-zero value.
TEST(TableCellStyleReader, FlagsGateMarginsAndBorders) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  auto& d = w.data();
  d.write_bit_long(4);
  d.write_bit_short(0);  // no style; the next style follows at once
  d.write_bit_long(9);   // style type out of range
  d.write_bit_short(3);
  d.write_bit_long(0x11);
  d.write_bit_long(0x22);
  cmc(w, 0xC1000003);
  d.write_bit_long(2);
  write_content_part(w);
  d.write_bit_short(2);  // margin bit 0 clear: no margins stored
  d.write_bit_long(4);
  d.write_bit_long(48);  // two bits: nothing more read
  d.write_bit_long(1);
  write_border_properties(w, {1, 30, 1});
  d.write_bit_long(16);
  write_border_properties(w, {16, 40, 0});
  d.write_bit_long(64);  // above 32: nothing more read
  d.write_bit_long(0x5A5A);
  auto f = open(w);
  EXPECT_FALSE(reader::read_table_cell_style(f.record).has_value());
  const std::optional<korvidan::TableFormat> style = reader::read_table_cell_style(f.record);
  ASSERT_TRUE(style.has_value());
  EXPECT_EQ(style->style_type, 1);
  EXPECT_EQ(style->property_override_flags, 0x11u);
  EXPECT_EQ(style->background_color, EntityColor::from_index(3));
  EXPECT_TRUE(style->fill_enabled);
  EXPECT_EQ(style->content_layout, 2u);
  EXPECT_EQ(style->content_format.format, "%.2f");
  EXPECT_EQ(style->content_format.text_style, std::optional<korvidan::Handle>(0x44));
  EXPECT_EQ(style->content_format.alignment, 12u);
  EXPECT_EQ(style->margins, (std::array<double, 6>{0.06, 0.06, 0.06, 0.06, 0.0, 0.0}));
  EXPECT_EQ(style->edge_flags, 17u);
  EXPECT_EQ(style->borders[0].line_weight, LineWeight::of_value(30));
  EXPECT_TRUE(style->borders[0].visibility_flag);
  EXPECT_EQ(style->borders[0].linetype, std::optional<korvidan::Handle>(0x55));
  EXPECT_EQ(style->borders[1], korvidan::GridFormat{});
  ASSERT_EQ(style->inside_borders.size(), 1u);
  EXPECT_EQ(style->inside_borders[0].first, 16u);
  EXPECT_FALSE(style->inside_borders[0].second.visibility_flag);
  EXPECT_EQ(f.record.data.read_bit_long(), 0x5A5A);
}

// The fill shows for a background colour; ByBlock and ByEntity (what a cell without fill holds, whose
// DXF twin gives no fill) show none.
TEST(TableCellStyleReader, FillFollowsTheBackgroundColour) {
  const struct {
    uint32_t background;
    bool fill;
  } cases[] = {{0xC3000003, true}, {0xC1000000, false}, {0xC8000000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.background);
    RecordWriter w = object_writer(DwgVersion::AC1024);
    auto& d = w.data();
    d.write_bit_long(1);
    d.write_bit_short(1);
    d.write_bit_long(0);
    d.write_bit_long(0);
    cmc(w, c.background);
    auto f = open(w);
    const std::optional<korvidan::TableFormat> style = reader::read_table_cell_style(f.record);
    ASSERT_TRUE(style.has_value());
    EXPECT_EQ(style->fill_enabled, c.fill);
  }
}

}  // namespace table_cells_test
