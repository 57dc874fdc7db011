// Annotation context data read from class records: each kind's fields, and counts that the rest of
// a short record cannot hold.

#include "korvidan/io/dwg/dwg_document_builder/conversion/context_data.h"

#include <gtest/gtest.h>

#include "korvidan/tests/dwg/conversion_fixture.h"

namespace korvidan {
namespace context_data_test {

using orvane::testing::BitWriter;
using orvane::testing::ObjectCommonSpec;
using orvane::testing::RecordWriter;

// A context-data record of a drawing of `version`: common data, the header (version 3, default
// flag set), then whatever `fields` writes.
template <class Fields>
conversion_fixture::OpenedRecord context_record(DwgVersion version, Fields&& fields) {
  RecordWriter writer(version);
  ObjectCommonSpec common;
  // The order is fixed: common data, then the header, then the fields. The opened record is
  // positioned after the common data, so the header is the first thing read_context_data meets.
  write_object_common(writer, common);
  writer.data().write_bit_short(3);
  writer.data().write_bit(true);
  // The callback gets the whole writer, not just its data part, because most kinds also need
  // handles written.
  fields(writer);
  return conversion_fixture::open_object_after_common(writer, 600);
}

// Writes the multi-line text part up to the column flags. It never writes column heights, so a
// caller that wants them appends them itself, and a test can announce far more columns than the
// record holds.
void write_mtext_fields(BitWriter& d, int32_t column_type, int32_t column_count) {
  d.write_bit_long(5);                                  // attachment
  d.write_3bd(1, 0, 0);                                 // X axis
  d.write_3bd(10, 20, 0);                               // insertion point
  for (int i = 0; i < 4; ++i) d.write_bit_double(2.5);  // rectangle and extents
  d.write_bit_long(column_type);
  // Column type 0 ends the part here, so column_count is ignored and no width, gutter or flags
  // follow.
  if (column_type == 0) return;
  d.write_bit_long(column_count);
  d.write_bit_double(4);  // width
  d.write_bit_double(1);  // gutter
  d.write_bit(true);      // auto height
  d.write_bit(false);     // flow reversed
}

}  // namespace context_data_test

TEST(ContextData, NamesChooseTheirReader) {
  struct Row {
    const char* name;
    // Empty when no reader is known for the name. Sharing the usual OBJECTCONTEXTDATA_CLASS ending
    // is not enough, as the SOMETHING row shows.
    std::optional<ContextDataKind> kind;
  };
  const Row rows[] = {
      {"ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", ContextDataKind::AnnotationScale},
      {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", ContextDataKind::AttributeText},
      {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", ContextDataKind::MultiLeader},
      {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", ContextDataKind::Dimension},
      {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", ContextDataKind::HatchView},
      {"ACDB_SOMETHINGOBJECTCONTEXTDATA_CLASS", std::nullopt},
      {"acdb_textobjectcontextdata_class", std::nullopt},  // callers upper-case first
  };
  for (const Row& row : rows) EXPECT_EQ(context_data_kind(row.name), row.kind) << row.name;
}

TEST(ContextData, TextBlockReferenceAndToleranceFields) {
  auto text = context_data_test::context_record(DwgVersion::AC1024, [](context_data_test::RecordWriter& w) {
    w.data().write_bit_short(2);
    w.data().write_bit_double(0.5);
    // The two points differ so that a swap would show: alignment_point must be the second one, (3,
    // 4).
    w.data().write_2rd(1, 2);
    w.data().write_2rd(3, 4);
    // Handles go through the writer's own call, not through data(). The first one after the fields
    // is read back as the scale.
    w.handle(5, 0x77);
  });
  const DecodedContextData t = read_context_data(text.record, ContextDataKind::Text,
                                                 "ACDB_TEXTOBJECTCONTEXTDATA_CLASS", DwgVersion::AC1024);
  EXPECT_EQ(t.version, 3);
  EXPECT_TRUE(t.is_default);
  EXPECT_EQ(t.fields.horizontal_mode, 2);
  EXPECT_DOUBLE_EQ(t.fields.rotation, 0.5);
  EXPECT_EQ(t.fields.alignment_point, (Vector2{3, 4}));
  EXPECT_EQ(t.scale, 0x77u);

  auto block = context_data_test::context_record(DwgVersion::AC1024, [](context_data_test::RecordWriter& w) {
    w.data().write_bit_double(1.5);
    w.data().write_3bd(1, 2, 3);
    // The second triple is the one expected in second_point. It differs from the (1, 2, 3) before
    // it, so taking the points in the wrong order fails.
    w.data().write_3bd(2, 2, 2);
    w.handle(5, 0x78);
  });
  const DecodedContextData b =
      read_context_data(block.record, ContextDataKind::BlockReference, "", DwgVersion::AC1024);
  EXPECT_EQ(b.fields.second_point, (Vector3{2, 2, 2}));
  EXPECT_EQ(b.scale, 0x78u);
}

// All six names share the kind Dimension, so the reader needs the class name as well: it sets
// dimension_kind and decides whether a second definition point is read.
TEST(ContextData, DimensionKindsReadOneOrTwoDefinitionPoints) {
  struct Row {
    const char* name;
    uint8_t kind;
    // Says both whether the record gets a second point and whether one is expected. Without it
    // second_point must keep its default value.
    bool two_points;
  };
  const Row rows[] = {
      {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", 0, false},  {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", 1, false},
      {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", 2, true},   {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", 3, false},
      {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", 4, true}, {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", 5, true},
  };
  for (const Row& row : rows) {
    auto opened =
        context_data_test::context_record(DwgVersion::AC1018, [&](context_data_test::RecordWriter& w) {
          w.data().write_2rd(7, 8);
          w.data().write_bit(true);
          w.data().write_bit_double(9);
          // Six flags in the pattern 1, 0, 1, 0, 1, 0, with a raw byte right behind them. Reading
          // one flag too many or too few would shift that byte away from 0x42.
          for (int i = 0; i < 6; ++i) w.data().write_bit(i % 2 == 0);
          w.data().write_raw_char(0x42);
          for (int i = 0; i < 3; ++i) w.data().write_bit(true);
          w.data().write_3bd(1, 1, 1);
          if (row.two_points) w.data().write_3bd(2, 2, 2);
          w.handle(5, 0x90);  // scale
          w.handle(5, 0x91);  // further handle
        });
    const DecodedContextData d =
        read_context_data(opened.record, ContextDataKind::Dimension, row.name, DwgVersion::AC1018);
    EXPECT_EQ(d.fields.dimension_kind, row.kind) << row.name;
    EXPECT_EQ(d.fields.byte_value, 0x42) << row.name;
    EXPECT_EQ(d.fields.second_point, (row.two_points ? Vector3{2, 2, 2} : Vector3{})) << row.name;
    // The two handles are told apart by order alone: 0x90, written first, is the scale and 0x91 is
    // the further handle.
    EXPECT_EQ(d.scale, 0x90u) << row.name;
    EXPECT_EQ(d.fields.further_handle, 0x91u) << row.name;
  }
}

TEST(ContextData, MTextColumnsAndAttributeText) {
  auto mtext = context_data_test::context_record(DwgVersion::AC1024, [](context_data_test::RecordWriter& w) {
    // Column type 2 with a count of 3, so three heights must follow the flags that
    // write_mtext_fields ends with.
    context_data_test::write_mtext_fields(w.data(), 2, 3);
    for (double h : {1.0, 2.0, 3.0}) w.data().write_bit_double(h);
    w.handle(5, 0x55);
  });
  const DecodedContextData m =
      read_context_data(mtext.record, ContextDataKind::MText, "", DwgVersion::AC1024);
  EXPECT_EQ(m.fields.mtext.column_count, 3);
  EXPECT_EQ(m.fields.mtext.column_heights, (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(m.fields.mtext.auto_height);
  EXPECT_EQ(m.scale, 0x55u);

  // From AC1027 the multi-line part has one more flag.
  for (DwgVersion version : {DwgVersion::AC1024, DwgVersion::AC1027}) {
    auto attribute = context_data_test::context_record(version, [&](context_data_test::RecordWriter& w) {
      // The first four values have the same layout as the fields of the plain text record above: a
      // short, a double and two 2D points.
      w.data().write_bit_short(1);
      w.data().write_bit_double(0);
      w.data().write_2rd(0, 0);
      w.data().write_2rd(0, 0);
      w.data().write_bit(true);
      w.data().write_bit_long(-4);  // held to 0
      w.data().write_bit(true);
      // Written just for AC1027 here. The fields are packed bit by bit, so a reader that missed
      // this flag, or expected it in AC1024, would read the short 6 below from the wrong bit.
      if (version >= DwgVersion::AC1027) w.data().write_bit(false);
      w.data().write_bit_short(6);
      w.data().write_bit(true);
      // Type 0 stops the multi-line part after the column type, so the count passed here is never
      // written.
      context_data_test::write_mtext_fields(w.data(), 0, 0);
      w.handle(5, 0x56);
      // These come after the scale and must be returned in the order written, without the scale
      // among them.
      for (uint64_t h : {0x10, 0x11, 0x12}) w.handle(4, h);
    });
    const DecodedContextData a =
        read_context_data(attribute.record, ContextDataKind::AttributeText, "", version);
    EXPECT_EQ(a.fields.multiline_value, 0);
    EXPECT_EQ(a.fields.multiline_short, 6);
    EXPECT_EQ(a.fields.mtext.attachment, 5);
    EXPECT_EQ(a.scale, 0x56u);
    EXPECT_EQ(a.fields.embedded_handles, (std::vector<Handle>{0x10, 0x11, 0x12}));
  }
}

TEST(ContextData, HatchViewReadsPatternLinesThenItsOwnValues) {
  auto opened = context_data_test::context_record(DwgVersion::AC1024, [](context_data_test::RecordWriter& w) {
    context_data_test::BitWriter& d = w.data();
    // One pattern line: five doubles, a dash count, then that many dashes. The dash count is a bit
    // short, while the count of the longs further down is a bit long.
    d.write_bit_short(1);
    for (int i = 0; i < 5; ++i) d.write_bit_double(i);
    d.write_bit_short(2);
    d.write_bit_double(0.5);
    d.write_bit_double(-0.25);
    // The eight reals are not stored together. These four fill reals[0] to reals[3] with 10 to 13;
    // the list of longs and a flag come next, and the four after them fill reals[4] to reals[7]
    // with 20 to 23.
    for (int i = 0; i < 4; ++i) d.write_bit_double(10 + i);
    d.write_bit_long(2);
    d.write_bit_long(7);
    d.write_bit_long(8);
    d.write_bit(true);
    for (int i = 0; i < 4; ++i) d.write_bit_double(20 + i);
    d.write_bit(false);
    w.handle(5, 0x60);
    w.handle(4, 0x61);
  });
  const DecodedContextData h =
      read_context_data(opened.record, ContextDataKind::HatchView, "", DwgVersion::AC1024);
  ASSERT_EQ(h.fields.pattern_lines.size(), 1u);
  EXPECT_EQ(h.fields.pattern_lines[0].dashes, (std::vector<double>{0.5, -0.25}));
  EXPECT_EQ(h.fields.longs, (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(h.fields.reals, (std::array<double, 8>{10, 11, 12, 13, 20, 21, 22, 23}));
  EXPECT_EQ(h.scale, 0x60u);
  EXPECT_EQ(h.fields.further_handle, 0x61u);
}

// Counts that a short record cannot back: each list stops where the data part ends instead of
// allocating zeros for the whole count.
TEST(ContextData, CountsStopAtTheEndOfTheData) {
  struct Row {
    ContextDataKind kind;
    // A plain function pointer, which works because the lambdas in the table capture nothing.
    void (*write)(context_data_test::BitWriter&);
    const char* why;
  };
  const Row rows[] = {
      {ContextDataKind::MText,
       [](context_data_test::BitWriter& d) { context_data_test::write_mtext_fields(d, 2, 0x7FFFFFFF); },
       "a column count of 2^31 - 1 in a short record"},
      {ContextDataKind::Leader, [](context_data_test::BitWriter& d) { d.write_bit_long(100000); },
       "a leader of 100000 vertices"},
      {ContextDataKind::HatchScale, [](context_data_test::BitWriter& d) { d.write_bit_short(10000); },
       "10000 pattern lines"},
      {ContextDataKind::HatchScale,
       [](context_data_test::BitWriter& d) {
         // One genuine pattern line whose dash count has no dashes behind it, so the inner list is
         // the one that runs out of data.
         d.write_bit_short(1);
         for (int i = 0; i < 5; ++i) d.write_bit_double(1.5);
         d.write_bit_short(10000);
       },
       "10000 dashes"},
      {ContextDataKind::HatchScale,
       [](context_data_test::BitWriter& d) {
         // No pattern lines, so the reader gets past that list and the four reals, and it is the
         // count of longs that cannot be met.
         d.write_bit_short(0);
         for (int i = 0; i < 4; ++i) d.write_bit_double(1.5);
         d.write_bit_long(100000);
       },
       "a list of 100000 longs"},
  };
  for (const Row& row : rows) {
    auto opened = context_data_test::context_record(
        DwgVersion::AC1024, [&](context_data_test::RecordWriter& w) { row.write(w.data()); });
    // Used as a loose upper limit: an entry really read from the data takes at least one bit, so a
    // list longer than this can only have been filled from the announced count.
    const std::size_t record_bits = opened.record.data.size_in_bits();
    const DecodedContextData c = read_context_data(opened.record, row.kind, "", DwgVersion::AC1024);
    // Adds up the lists of the different kinds, so one check serves each row whichever list it
    // strains.
    std::size_t items = c.fields.mtext.column_heights.size() + c.fields.vertices.size() +
                        c.fields.pattern_lines.size() + c.fields.longs.size();
    // Dashes sit inside their pattern line. Without this loop the row with 10000 dashes would
    // count as a single item and pass however many were made.
    for (const ContextPatternLine& line : c.fields.pattern_lines) items += line.dashes.size();
    EXPECT_LE(items, record_bits) << row.why;
  }
  auto opened = context_data_test::context_record(DwgVersion::AC1024, [](context_data_test::RecordWriter& w) {
    context_data_test::write_mtext_fields(w.data(), 2, 0x7FFFFFFF);
  });
  const DecodedContextData c =
      read_context_data(opened.record, ContextDataKind::MText, "", DwgVersion::AC1024);
  // So column_count can be larger than column_heights.size(). Code that walks the heights must go
  // by the size of the list, not by the count.
  EXPECT_EQ(c.fields.mtext.column_count, 0x7FFFFFFF) << "the column count is kept as read";
}

// Every list holds as many entries as the record does: one more than the 10,000 (BS counts) or
// 100,000 (BL counts) they used to stop at is read, the last one as written, and the field after
// the list is read from its own bits.
TEST(ContextData, ListsPastTheOldCapsAreReadWhole) {
  using context_data_test::BitWriter;
  // The rows fill different lists, so each brings its own functions for getting the length, the
  // last entry and the next field, and one loop can check them all.
  struct Row {
    ContextDataKind kind;
    void (*write)(BitWriter&);
    // The list's length and its last entry; the field after it.
    std::size_t (*length)(const ContextDataFields&);
    // Returns -1.0 for an empty list, a value no row expects, so the check fails instead of
    // calling back() on nothing.
    double (*last)(const ContextDataFields&);
    // Shows that the reader consumed the list exactly: one entry too few or too many would leave
    // this field starting at the wrong bit.
    double (*after)(const ContextDataFields&);
    std::size_t want_length;
    double want_last;
    double want_after;
    const char* why;
  };
  const Row rows[] = {
      {ContextDataKind::HatchScale,
       [](BitWriter& d) {
         d.write_bit_short(10001);
         for (int i = 0; i < 10001; ++i) {
           // All zeros except the first double of the last line, which is its angle. Finding 0.5
           // there proves that entry 10,001 came from the data and was not filled in as zero.
           for (int j = 0; j < 5; ++j) d.write_bit_double(i == 10000 && j == 0 ? 0.5 : 0.0);
           // Each line needs its own dash count, even when it has no dashes.
           d.write_bit_short(0);
         }
         // Writes 10, 11, 12 and 13 behind the lines. The first of them, reals[0], is the field
         // checked after the list.
         for (int i = 0; i < 4; ++i) d.write_bit_double(10 + i);
         d.write_bit_long(0);
         d.write_bit(false);
       },
       [](const ContextDataFields& f) { return f.pattern_lines.size(); },
       [](const ContextDataFields& f) {
         return f.pattern_lines.empty() ? -1.0 : f.pattern_lines.back().angle;
       },
       [](const ContextDataFields& f) { return f.reals[0]; }, 10001, 0.5, 10, "10,001 pattern lines"},
      {ContextDataKind::HatchScale,
       [](BitWriter& d) {
         // A single pattern line here, so the long list is the dashes inside it.
         d.write_bit_short(1);
         for (int j = 0; j < 5; ++j) d.write_bit_double(0);
         d.write_bit_short(10001);
         for (int i = 0; i < 10001; ++i) d.write_bit_double(i == 10000 ? 0.5 : 0.0);
         for (int i = 0; i < 4; ++i) d.write_bit_double(10 + i);
         d.write_bit_long(0);
         d.write_bit(false);
       },
       [](const ContextDataFields& f) {
         return f.pattern_lines.empty() ? 0 : f.pattern_lines[0].dashes.size();
       },
       [](const ContextDataFields& f) {
         // Both levels need the test: there may be no line at all, or a line without dashes, and
         // either gives -1.0.
         return f.pattern_lines.empty() || f.pattern_lines[0].dashes.empty()
                    ? -1.0
                    : f.pattern_lines[0].dashes.back();
       },
       [](const ContextDataFields& f) { return f.reals[0]; }, 10001, 0.5, 10, "10,001 dashes"},
      {ContextDataKind::HatchScale,
       [](BitWriter& d) {
         d.write_bit_short(0);
         for (int i = 0; i < 4; ++i) d.write_bit_double(10 + i);
         d.write_bit_long(100001);
         for (int i = 0; i < 100001; ++i) d.write_bit_long(i == 100000 ? 5 : 0);
         // The flag right behind the longs is the field checked after the list: flags[0] must read
         // as 1.
         d.write_bit(true);
       },
       [](const ContextDataFields& f) { return f.longs.size(); },
       [](const ContextDataFields& f) { return f.longs.empty() ? -1.0 : f.longs.back(); },
       [](const ContextDataFields& f) { return f.flags.empty() ? -1.0 : f.flags[0]; }, 100001, 5, 1,
       "100,001 longs"},
      {ContextDataKind::Leader,
       [](BitWriter& d) {
         d.write_bit_long(100001);
         for (int i = 0; i < 100001; ++i) d.write_3bd(i == 100000 ? 0.5 : 0.0, 0, 0);
         // Becomes first_point, whose x of 7 cannot be mistaken for a vertex, as those have x 0 or
         // 0.5.
         d.write_3bd(7, 0, 0);
       },
       [](const ContextDataFields& f) { return f.vertices.size(); },
       [](const ContextDataFields& f) { return f.vertices.empty() ? -1.0 : f.vertices.back().x; },
       [](const ContextDataFields& f) { return f.first_point.x; }, 100001, 0.5, 7, "100,001 leader vertices"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    auto opened = context_data_test::context_record(
        DwgVersion::AC1024, [&](context_data_test::RecordWriter& w) { row.write(w.data()); });
    const DecodedContextData c = read_context_data(opened.record, row.kind, "", DwgVersion::AC1024);
    // EXPECT is enough here, since last and after cope with empty lists and the remaining checks
    // still tell something after a wrong length. Exact comparison works because values such as 0.5
    // and 10 have no rounding in a double.
    EXPECT_EQ(row.length(c.fields), row.want_length);
    EXPECT_EQ(row.last(c.fields), row.want_last);
    EXPECT_EQ(row.after(c.fields), row.want_after);
  }
}

TEST(ContextData, BitDoubleListBounds) {
  auto opened = context_data_test::context_record(DwgVersion::AC1024, [](context_data_test::RecordWriter& w) {
    for (double v : {1.0, 2.5, 0.0}) w.data().write_bit_double(v);
  });
  (void)opened.record.data.read_bit_short();  // the header
  (void)opened.record.data.read_bit();
  // Equal bounds, and an upper bound below the lower one, give an empty list. Neither call may
  // consume bits, or the last call would not begin at 1.0.
  EXPECT_TRUE(read_bitdouble_list(opened.record, 4, 4).empty());
  EXPECT_TRUE(read_bitdouble_list(opened.record, 5, -2).empty());
  // Bounds 0 and 3 give three entries. The trailing 0.0 is a real entry and must be kept.
  EXPECT_EQ(read_bitdouble_list(opened.record, 0, 3), (std::vector<double>{1.0, 2.5, 0.0}));
}

}  // namespace korvidan
