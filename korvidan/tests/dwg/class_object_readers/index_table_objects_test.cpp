// The index and table helper reader, bits in and fields out: the accepted names, each kind ending on
// its last field's bit, the count limits, and records that claim more entries than they hold.

#include "korvidan/io/dwg/class_object_readers/index_table_objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/dwg_build_fixture.h"
#include "testing/framed_class_record.h"

namespace korvidan {
namespace index_table_objects_test {

using dwg_class::IndexTableObjectData;
using orvane::testing::object_writer;
using orvane::testing::RecordWriter;
namespace it = dwg_class::index_table;

using Framed = orvane::testing::FramedClassRecord;

TEST(IndexTableObjects, NamesAfterFullUpperCasing) {
  struct Case {
    const char* name;
    int kind;
  };
  const Case cases[] = {
      {"INDEX", 0},
      {"idbuffer", 1},
      {"IdBuffer", 1},
      {"BREAKDATA", 2},
      {"ACDSRECORD", 3},
      {"ACDSSCHEMA", 4},
      {"LAYER_INDEX", 5},
      {"CellStyleMap", 6},
      {"BREAKPOINTREF", 7},
      {"TABLEGEOMETRY", 8},
      {"LONG_TRANSACTION", 9},
      {"PARTIAL_VIEWING_FILTER", 10},
      {"\xC4\xB1ndex", 0},  // a dotless i upper-cases to I only under full Unicode rules
      {"WIPEOUTVARIABLES", -1},
      {"SPATIAL_INDEX", -1},
      {"SPATIAL_FILTER", -1},
      {"INDEX ", -1},
      {"", -1},
      {"PARTIAL_VIEWING_FILTERS", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Framed f(object_writer(DwgVersion::AC1018));
    const auto result = dwg_class::read_index_and_table_objects(f.framed.record, c.name);
    if (c.kind < 0) {
      EXPECT_FALSE(result.has_value());
      EXPECT_EQ(f.framed.record.data.bit_position(), f.start_bit);
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(static_cast<int>(result->value.index()), c.kind);
    }
  }
}

void write_color(RecordWriter& w, int32_t value) {
  w.data().write_bit_short(0);
  w.data().write_bit_long(value);
  w.data().write_raw_char(0);  // no colour or book name
}

// A cell style with every part: content, margins and one border with its linetype handle.
void write_full_cell_style(RecordWriter& w, const std::string& name) {
  auto& d = w.data();
  d.write_bit_long(1);
  d.write_bit_short(1);
  d.write_bit_long(0);
  d.write_bit_long(0);
  write_color(w, static_cast<int32_t>(0xC3000004));
  for (int32_t v : {1, 0, 0, 4, 0}) d.write_bit_long(v);
  w.text("%s");
  d.write_bit_double(0);
  d.write_bit_double(1);
  d.write_bit_long(5);
  write_color(w, static_cast<int32_t>(0xC3000005));
  w.handle(5, 0x41);
  d.write_bit_double(0.4);
  d.write_bit_short(1);
  for (const double m : {0.5, 0.7, 0.0, 0.0, 0.0, 0.0}) d.write_bit_double(m);
  d.write_bit_long(1);
  d.write_bit_long(1);
  d.write_bit_long(0);
  d.write_bit_long(2);
  write_color(w, static_cast<int32_t>(0xC3000007));
  d.write_bit_long(25);
  w.handle(5, 0x42);
  d.write_bit_long(0);
  d.write_bit_double(0);
  d.write_bit_long(3);
  d.write_bit_long(1);
  w.text(name);
}

TEST(IndexTableObjects, KindsEndOnTheirLastFieldsBit) {
  struct Case {
    const char* name;
    std::function<void(RecordWriter&)> write;
    std::function<void(const IndexTableObjectData&)> check;
  };
  const Case cases[] = {
      {"INDEX",
       [](RecordWriter& w) {
         w.data().write_bit_long(2459000);
         w.data().write_bit_long(-1);
       },
       [](const IndexTableObjectData& r) {
         EXPECT_EQ(r.get_if<it::Index>()->time_stamp_day, 2459000u);
         EXPECT_EQ(r.get_if<it::Index>()->time_stamp_ms, 0xFFFFFFFFu);
       }},
      {"IDBUFFER",
       [](RecordWriter& w) {
         w.data().write_raw_char(0);
         w.data().write_bit_long(2);
         w.handle(4, 0x31);
         w.handle(4, 0x32);
       },
       [](const IndexTableObjectData& r) {
         EXPECT_EQ(r.get_if<it::IdBuffer>()->object_handles, (std::vector<Handle>{0x31, 0x32}));
       }},
      {"IDBUFFER",
       [](RecordWriter& w) {
         w.data().write_raw_char(7);
         w.data().write_bit_long(-4);
       },
       [](const IndexTableObjectData& r) {
         EXPECT_EQ(r.get_if<it::IdBuffer>()->class_version, 7);
         EXPECT_TRUE(r.get_if<it::IdBuffer>()->object_handles.empty());
       }},
      {"BREAKDATA",
       [](RecordWriter& w) {
         w.data().write_bit_short(3);
         w.data().write_bit_long(1);
         w.data().write_bit_short(1);
         w.data().write_bit(true);
         w.data().write_bit_long(2);
         w.data().write_bit_short(3);
         w.data().write_bit_long(4);
         for (int i = 0; i < 6; ++i) w.data().write_bit_double(0.5 * i);
         w.data().write_bit_short(-2);
         w.handle(5, 0x41);
         w.handle(5, 0x42);
       },
       [](const IndexTableObjectData& r) {
         const auto* b = r.get_if<it::BreakData>();
         ASSERT_EQ(b->entries.size(), 1u);
         EXPECT_EQ(b->entries[0].values[5], 2.5);
         EXPECT_EQ(b->entries[0].short_3, 0xFFFE);
         EXPECT_EQ(b->second_handle, 0x42u);
       }},
      {"LAYER_INDEX",
       [](RecordWriter& w) {
         w.data().write_bit_long(1);
         w.data().write_bit_long(2);
         w.data().write_bit_long(2);
         for (int i = 0; i < 2; ++i) {
           w.data().write_bit_long(10 + i);
           w.text(i == 0 ? "0" : "Walls");
           w.handle(5, 0x50 + static_cast<uint64_t>(i));
         }
       },
       [](const IndexTableObjectData& r) {
         const auto* l = r.get_if<it::LayerIndex>();
         ASSERT_EQ(l->entries.size(), 2u);
         EXPECT_EQ(l->entries[1].layer_name, "Walls");
         EXPECT_EQ(l->entries[1].id_buffer, 0x51u);
       }},
      {"TABLEGEOMETRY",
       [](RecordWriter& w) {
         w.data().write_bit_long(2);
         w.data().write_bit_long(3);
         w.data().write_bit_long(2);
         // A cell with no contents, then a cell with one.
         for (int contents : {0, 1}) {
           w.data().write_bit_long(5);
           w.data().write_bit_double(10);
           w.data().write_bit_double(4);
           w.handle(5, 0x60);
           w.data().write_bit_long(contents);
           for (int c = 0; c < contents; ++c) {
             w.data().write_3bd(1, 2, 3);
             w.data().write_3bd(4, 5, 6);
             for (double d : {7.0, 8.0, 9.0, 10.0}) w.data().write_bit_double(d);
             w.data().write_bit_long(11);
           }
         }
       },
       [](const IndexTableObjectData& r) {
         const auto* t = r.get_if<it::TableGeometry>();
         EXPECT_EQ(t->column_count, 3u);
         ASSERT_EQ(t->cells.size(), 2u);
         EXPECT_TRUE(t->cells[0].contents.empty());
         EXPECT_EQ(t->cells[0].width, 10.0);
         EXPECT_EQ(t->cells[0].handle, 0x60u);
         ASSERT_EQ(t->cells[1].contents.size(), 1u);
         EXPECT_EQ(t->cells[1].contents[0].content_top_left, (Vector3{4, 5, 6}));
         EXPECT_EQ(t->cells[1].contents[0].flags, 11u);
       }},
      {"CELLSTYLEMAP",
       [](RecordWriter& w) {
         w.data().write_bit_long(2);
         // A style with data flags 0 holds its type, id, class and name only.
         w.data().write_bit_long(1);
         w.data().write_bit_short(0);
         w.data().write_bit_long(1);
         w.data().write_bit_long(2);
         w.text("_TITLE");
         write_full_cell_style(w, "_DATA");
       },
       [](const IndexTableObjectData& r) {
         const auto* m = r.get_if<it::CellStyleMap>();
         ASSERT_EQ(m->cell_styles.size(), 2u);
         EXPECT_EQ(m->cell_styles[0].name, "_TITLE");
         EXPECT_EQ(m->cell_styles[0].style_class, 2u);
         const auto& data = m->cell_styles[1];
         EXPECT_EQ(data.name, "_DATA");
         EXPECT_EQ(data.text_style, 0x41u);
         EXPECT_EQ(data.horizontal_margin, 0.7);
         ASSERT_EQ(data.borders.size(), 1u);
         EXPECT_EQ(data.borders[0].linetype, 0x42u);
         EXPECT_EQ(data.id, 3u);
       }},
      {"LONG_TRANSACTION", [](RecordWriter&) {}, [](const IndexTableObjectData&) {}},
  };
  for (const Case& c : cases) {
    for (DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1021, DwgVersion::AC1032}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << static_cast<int>(version));
      RecordWriter w = object_writer(version);
      c.write(w);
      Framed f(w);
      const auto result = dwg_class::read_index_and_table_objects(f.framed.record, c.name);
      ASSERT_TRUE(result.has_value());
      c.check(*result);
      f.expect_used_up();
    }
  }
}

TEST(IndexTableObjects, ClaimedCountsStayWithinTheRecord) {
  struct Case {
    const char* name;
    int32_t count;
    std::function<std::size_t(const IndexTableObjectData&)> entries;
  };
  const Case cases[] = {
      {"IDBUFFER", 30000,
       [](const IndexTableObjectData& r) { return r.get_if<it::IdBuffer>()->object_handles.size(); }},
      {"BREAKDATA", 100001,
       [](const IndexTableObjectData& r) { return r.get_if<it::BreakData>()->entries.size(); }},
      {"LAYER_INDEX", 30000,
       [](const IndexTableObjectData& r) { return r.get_if<it::LayerIndex>()->entries.size(); }},
      {"CELLSTYLEMAP", 100000,
       [](const IndexTableObjectData& r) { return r.get_if<it::CellStyleMap>()->cell_styles.size(); }},
      {"TABLEGEOMETRY", 100000,
       [](const IndexTableObjectData& r) {
         std::size_t n = 0;
         for (const auto& cell : r.get_if<it::TableGeometry>()->cells) n += 1 + cell.contents.size();
         return n;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWriter w = object_writer(DwgVersion::AC1024);
    if (std::string_view(c.name) == "IDBUFFER") w.data().write_raw_char(0);
    if (std::string_view(c.name) == "BREAKDATA") w.data().write_bit_short(0);
    if (std::string_view(c.name) == "LAYER_INDEX" || std::string_view(c.name) == "TABLEGEOMETRY") {
      w.data().write_bit_long(0);
      w.data().write_bit_long(0);
    }
    w.data().write_bit_long(c.count);
    // A few entries' worth of non-zero bits, then the record ends.
    for (int i = 0; i < 4; ++i) w.data().write_bit_long(100000);
    w.handle(5, 0x70);
    Framed f(w);
    const auto result = dwg_class::read_index_and_table_objects(f.framed.record, c.name);
    ASSERT_TRUE(result.has_value());
    EXPECT_LT(c.entries(*result), 200u);
  }
}

TEST(IndexTableObjects, AnIdBufferKeepsEveryHandleItHolds) {
  // An ID buffer that holds 10,001 handles and says so keeps all of them.
  RecordWriter w = object_writer(DwgVersion::AC1018);
  w.data().write_raw_char(0);
  w.data().write_bit_long(10001);
  for (uint64_t i = 0; i < 10001; ++i) w.handle(5, 0x100 + i);
  Framed f(w);
  const auto result = dwg_class::read_index_and_table_objects(f.framed.record, "IDBUFFER");
  ASSERT_TRUE(result && result->get_if<it::IdBuffer>());
  const auto& handles = result->get_if<it::IdBuffer>()->object_handles;
  ASSERT_EQ(handles.size(), 10001u);
  EXPECT_EQ(handles.back(), 0x100u + 10000);
}

}  // namespace index_table_objects_test
}  // namespace korvidan
