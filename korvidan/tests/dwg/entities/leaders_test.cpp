// LEADER and TOLERANCE in their R13/R14 and later layouts, MULTILEADER with its annotation context
// (roots, lines, breaks, text or block content, the in-object root count) and the settings copied
// into the lines of files before R2010, and MLEADERSTYLE.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/leaders.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mleader_context.h"
#include "testing/entity_record.h"

namespace leaders_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::EntityColor;
using korvidan::LineWeight;
using korvidan::Vector3;
using orvane::testing::BitWriter;
using orvane::testing::entity_writer;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
using orvane::testing::version_name;
namespace reader = korvidan::object_reader;

// Writes a leader field by field in the order the given version stores it, then reads it back.
// Fields that depend on the version are written with nonzero values and are expected as zero where
// the version lacks them, so a wrong version test in the reader shows up as a wrong value.
TEST(LeaderReader, FieldsOfEachVersion) {
  for (const DwgVersion version :
       {DwgVersion::AC1012, DwgVersion::AC1014, DwgVersion::AC1021, DwgVersion::AC1024}) {
    SCOPED_TRACE(version_name(version));
    // True for AC1012 and AC1014 alike. The end point projection is the one field in this record
    // that separates those two, so it is tested against AC1014 instead of this flag.
    const bool r14 = version < DwgVersion::AC1015;
    RecordWriter w = entity_writer(version);
    auto& d = w.data();
    d.write_bit(true);
    d.write_bit_short(3);
    d.write_bit_short(1);
    // Point count. The two triples after it become `points`; the third equals the last point but
    // is the origin, so a reader that took one point too many would return three.
    d.write_bit_long(2);
    d.write_3bd(0, 0, 0);
    d.write_3bd(5, 5, 0);
    d.write_3bd(5, 5, 0);  // origin
    d.write_3bd(0, 0, 1);
    d.write_3bd(1, 0, 0);
    d.write_3bd(0.5, 0.5, 0);
    if (version >= DwgVersion::AC1014) d.write_3bd(7, 7, 0);
    if (r14) d.write_bit_double(0.09);
    // Box height and then box width. From AC1024 neither is stored and both are expected to stay
    // 0.
    if (version < DwgVersion::AC1024) {
      d.write_bit_double(2.0);
      d.write_bit_double(4.0);
    }
    d.write_bit(true);
    d.write_bit(false);
    // What this 11 means depends on the version: up to AC1014 it is the arrowhead type, and the
    // extra short is the 12 written below. Later versions store no arrowhead type, so the 11
    // itself is the extra short.
    d.write_bit_short(11);
    if (r14) {
      d.write_bit_double(0.18);
      d.write_bit(true);
      d.write_bit(false);
      d.write_bit_short(12);
      d.write_bit_short(256);
    }
    d.write_bit(false);
    d.write_bit(true);
    // The reader tells the two handles apart by their order: annotation first, dimension style
    // second.
    w.handle(5, 0x61);
    w.handle(5, 0x62);
    FramedEntity f = orvane::testing::open_entity(w, 45);
    const reader::LeaderData l = reader::read_leader(f.record, w.format_class(), version);
    EXPECT_TRUE(l.leading_bit);
    EXPECT_EQ(l.annotation_type, 3);
    EXPECT_EQ(l.points, (std::vector<Vector3>{{0, 0, 0}, {5, 5, 0}}));
    EXPECT_EQ(l.block_insertion_offset, (Vector3{0.5, 0.5, 0}));
    EXPECT_EQ(l.end_point_projection, (version >= DwgVersion::AC1014 ? Vector3{7, 7, 0} : Vector3{}));
    EXPECT_EQ(l.dimension_gap, r14 ? 0.09 : 0.0);
    EXPECT_EQ(l.box_height, version < DwgVersion::AC1024 ? 2.0 : 0.0);
    EXPECT_EQ(l.box_width, version < DwgVersion::AC1024 ? 4.0 : 0.0);
    EXPECT_TRUE(l.hook_line_on_x_direction);
    EXPECT_EQ(l.arrowhead_type, r14 ? 11 : 0);
    EXPECT_EQ(l.extra_short, r14 ? 12 : 11);
    EXPECT_EQ(l.arrowhead_size, r14 ? 0.18 : 0.0);
    EXPECT_EQ(l.first_extra_bits[0], r14);
    EXPECT_EQ(l.by_block_color, r14 ? 256 : 0);
    EXPECT_TRUE(l.second_extra_bits[1]);
    EXPECT_EQ(l.annotation_handle, 0x61u);
    EXPECT_EQ(l.dimension_style_handle, 0x62u);
    // The read position must land exactly on the end of the data. A surplus or missing trailing
    // field could leave every value above correct and would be noticed only here.
    EXPECT_EQ(position(f), f.data_end());
  }
}

// Takes one version from each side of AC1015, where the leading short, the text height and the gap
// disappear from the record.
TEST(ToleranceReader, R14StoresHeightAndGapLaterOnesDoNot) {
  for (const DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1015}) {
    SCOPED_TRACE(version_name(version));
    RecordWriter w = entity_writer(version);
    auto& d = w.data();
    if (version < DwgVersion::AC1015) {
      d.write_bit_short(5);
      d.write_bit_double(0.25);
      d.write_bit_double(0.125);
    }
    d.write_3bd(1, 2, 0);
    d.write_3bd(1, 0, 0);
    d.write_3bd(0, 0, 1);
    w.text("{\\Fgdt;j}%%v0.1");
    w.handle(5, 0x63);
    FramedEntity f = orvane::testing::open_entity(w, 46);
    const reader::ToleranceData t = reader::read_tolerance(f.record, w.format_class());
    const bool r14 = version < DwgVersion::AC1015;
    EXPECT_EQ(t.leading_short, r14 ? 5 : 0);
    // When nothing is stored, height and gap fall back to 0.18 and 0.09, not to 0. The stored 0.25
    // and 0.125 differ from those defaults, so a reader that skipped over them would fail.
    EXPECT_EQ(t.text_height, r14 ? 0.25 : 0.18);
    EXPECT_EQ(t.dimension_gap, r14 ? 0.125 : 0.09);
    EXPECT_EQ(t.insertion_point, (Vector3{1, 2, 0}));
    // The formatting codes are part of the value: the reader hands the string on as stored and
    // expands nothing.
    EXPECT_EQ(t.text, "{\\Fgdt;j}%%v0.1");
    EXPECT_EQ(t.dimension_style_handle, 0x63u);
    EXPECT_EQ(position(f), f.data_end());
  }
}

// A context with one root of one line; `with_text` chooses the content. Writes what a file of
// `version` stores.
template <class Writer>
void write_context(Writer& w, DwgVersion version, bool with_text, int32_t root_count = 1) {
  const bool r2010 = version >= DwgVersion::AC1024;
  auto& d = w.data();
  d.write_bit_long(root_count);
  for (int32_t r = 0; r < root_count; ++r) {
    d.write_bit(true);
    d.write_bit(false);
    d.write_3bd(10, 10, 0);
    d.write_3bd(1, 0, 0);
    // Break count, followed by one start and end pair. These are the breaks of the root itself;
    // those of a line are written further down, grouped by segment.
    d.write_bit_long(1);
    d.write_3bd(1, 1, 0);
    d.write_3bd(2, 2, 0);
    // The root's own index, different for each root, serves as its leader index.
    d.write_bit_long(r);
    d.write_bit_double(0.36);
    d.write_bit_long(1);  // lines
    d.write_bit_long(2);
    d.write_3bd(0, 0, 0);
    d.write_3bd(10, 10, 0);
    d.write_bit_long(2);  // segment-break groups
    // Each group is a segment index, a break count and that many start and end pairs. Segment 0
    // has one break from (3, 3, 0) to (4, 4, 0); segment 1 has a count of 0 and so no pairs, yet
    // it must still be kept as a group.
    d.write_bit_long(0);
    d.write_bit_long(1);
    d.write_3bd(3, 3, 0);
    d.write_3bd(4, 4, 0);
    d.write_bit_long(1);
    d.write_bit_long(0);
    d.write_bit_long(7);  // line index
    // From R2010 a line carries its own settings. They differ from what `write_multileader_rest`
    // writes for the entity (colour 3 against 5, arrowhead size 0.18 against 0.25), so the test
    // can tell which source the reader used.
    if (r2010) {
      d.write_bit_short(5);  // becomes 1
      d.write_cmc_color(3, version);
      w.handle(5, 0x71);
      d.write_bit_long(-3);
      d.write_bit_double(0.18);
      // A null arrowhead handle, expected to come back as no value at all and not as handle 0.
      w.handle(5, 0);
      d.write_bit_long(0x40);
      d.write_bit_short(1);  // vertical attachment
    }
  }
  d.write_bit_double(1.0);
  d.write_3bd(10, 10, 0);
  d.write_bit_double(0.18);
  d.write_bit_double(0.18);
  d.write_bit_double(0.09);
  // Left attachment, right attachment, text alignment type and attachment type. The first and
  // third are out of range on purpose, to show the values the reader puts in their place.
  d.write_bit_short(11);  // becomes 2
  d.write_bit_short(1);
  d.write_bit_short(3);  // becomes 0
  d.write_bit_short(1);
  // With text present no block flag follows; the flag is written only in the other branch. Writing
  // it in both would shift every later field by a bit.
  d.write_bit(with_text);
  if (with_text) {
    w.text("Note");
    d.write_3bd(0, 0, 1);
    w.handle(5, 0x72);
    d.write_3bd(11, 11, 0);
    d.write_3bd(1, 0, 0);
    d.write_bit_double(0);
    d.write_bit_double(5);
    d.write_bit_double(1);
    d.write_bit_double(1.0);
    d.write_bit_short(0);  // line-spacing style: becomes 1
    d.write_cmc_color(256, version);
    d.write_bit_short(0);  // text alignment: becomes 2
    d.write_bit_short(2);  // flow direction: becomes 1
    d.write_cmc_color(0, version);
    d.write_bit_double(1.5);
    d.write_bit_long(0);
    d.write_bit(false);
    d.write_bit(false);
    d.write_bit_short(0);
    d.write_bit(false);
    d.write_bit_double(0);
    d.write_bit_double(0);
    d.write_bit(false);
    // Column count, followed by that many sizes, here 3.5 and 4.5.
    d.write_bit_long(2);
    d.write_bit_double(3.5);
    d.write_bit_double(4.5);
    d.write_bit(true);
    d.write_bit(true);
  } else {
    d.write_bit(true);  // has block
    w.handle(5, 0x73);
    d.write_3bd(0, 0, 1);
    d.write_3bd(12, 12, 0);
    d.write_3bd(2, 2, 2);
    d.write_bit_double(0.5);
    d.write_cmc_color(1, version);
    // Each element of the 4 by 4 transform holds its own index, so a shifted or reordered read
    // gives a wrong number: element 15 must come back as 15.0.
    for (int i = 0; i < 16; ++i) d.write_bit_double(i);
  }
  d.write_3bd(0, 0, 0);
  d.write_3bd(1, 0, 0);
  d.write_3bd(0, 1, 0);
  d.write_bit(false);
  // Top attachment comes before bottom. Older files end the context without them, and both are
  // then expected to be 9.
  if (r2010) {
    d.write_bit_short(12);  // top: becomes 2
    d.write_bit_short(4);
  }
}

// The entity part after the context.
void write_multileader_rest(RecordWriter& w, DwgVersion version, int16_t line_type, int32_t weight) {
  auto& d = w.data();
  w.handle(5, 0x81);
  d.write_bit_long(0);
  d.write_bit_short(line_type);
  d.write_cmc_color(5, version);
  w.handle(5, 0x82);
  d.write_bit_long(weight);
  d.write_bit(true);
  d.write_bit(true);
  d.write_bit_double(0.36);
  w.handle(5, 0x83);
  d.write_bit_double(0.25);
  d.write_bit_short(2);
  w.handle(5, 0x84);
  // The second value, 3, is the right text attachment the test looks for.
  for (int16_t v : {1, 3, 0, 1}) d.write_bit_short(v);
  d.write_cmc_color(256, version);
  d.write_bit(false);
  w.handle(5, 0);
  d.write_cmc_color(0, version);
  d.write_3bd(1, 1, 1);
  d.write_bit_double(0);
  d.write_bit_short(0);
  d.write_bit(false);
  // Arrowhead list: a count, then a default flag and a handle for each entry. The first entry has
  // a null handle and the second 0x85, so both outcomes are covered.
  if (version < DwgVersion::AC1024) {
    d.write_bit_long(2);
    d.write_bit(true);
    w.handle(5, 0);
    d.write_bit(false);
    w.handle(5, 0x85);
  }
  // One block label: handle, text, index and width.
  d.write_bit_long(1);
  w.handle(5, 0x86);
  w.text("TAG");
  d.write_bit_short(4);
  d.write_bit_double(2.5);
  d.write_bit(false);
  d.write_bit_short(0);
  d.write_bit_short(1);
  d.write_bit_double(1.0);
  if (version >= DwgVersion::AC1024) {
    d.write_bit_short(1);
    d.write_bit_short(3);
    d.write_bit_short(4);
  }
  if (version >= DwgVersion::AC1027) d.write_bit(true);
}

// Runs each version with text and with block content, since the two branches store different
// fields and leave the other's at their defaults.
TEST(MultiLeaderReader, ContextAndEntityOfEachVersion) {
  for (const DwgVersion version :
       {DwgVersion::AC1018, DwgVersion::AC1021, DwgVersion::AC1024, DwgVersion::AC1027}) {
    for (const bool with_text : {true, false}) {
      SCOPED_TRACE(version_name(version) + (with_text ? " text" : " block"));
      const bool r2010 = version >= DwgVersion::AC1024;
      RecordWriter w = entity_writer(version);
      // The version number leads the record from R2010 on. It is not stored before, but the result
      // is expected to be 2 in both cases.
      if (r2010) w.data().write_bit_short(2);
      write_context(w, version, with_text);
      write_multileader_rest(w, version, 5, -2);
      FramedEntity f = orvane::testing::open_entity(w, 500);
      const reader::MultiLeaderData m = reader::read_multileader(f.record, w.format_class(), version);
      const reader::MLeaderContextData& c = m.context;
      ASSERT_EQ(c.roots.size(), 1u);
      const reader::MLeaderRoot& root = c.roots[0];
      EXPECT_TRUE(root.content_valid);
      EXPECT_EQ(root.connection_point, (Vector3{10, 10, 0}));
      ASSERT_EQ(root.breaks.size(), 1u);
      EXPECT_EQ(root.breaks[0].end, (Vector3{2, 2, 0}));
      EXPECT_EQ(root.landing_distance, 0.36);
      EXPECT_EQ(root.vertical_attachment, r2010);
      ASSERT_EQ(root.lines.size(), 1u);
      const reader::MLeaderLine& line = root.lines[0];
      EXPECT_EQ(line.points.size(), 2u);
      EXPECT_EQ(line.segment_break_group_count, 2u);
      ASSERT_EQ(line.segment_breaks.size(), 2u);
      // The first group can be read in two places: in the `first_group_` fields and as entry 0 of
      // `segment_breaks`.
      EXPECT_EQ(line.first_group_segment_index, 0);
      ASSERT_EQ(line.first_group_breaks.size(), 1u);
      EXPECT_EQ(line.first_group_breaks[0].start, (Vector3{3, 3, 0}));
      EXPECT_EQ(line.segment_breaks[1].segment_index, 1);
      EXPECT_EQ(line.line_index, 7);
      if (r2010) {
        // The line's own settings.
        EXPECT_EQ(line.leader_type, 1);
        EXPECT_EQ(line.color, EntityColor::from_index(3));
        EXPECT_EQ(line.linetype_handle, std::optional<korvidan::Handle>(0x71));
        EXPECT_EQ(line.line_weight, LineWeight::default_weight());
        EXPECT_EQ(line.arrowhead_size, 0.18);
        EXPECT_FALSE(line.arrowhead_handle.has_value());
        EXPECT_EQ(line.override_flags, 0x40u);
      } else {
        // The entity's settings: line type 5 gives 1, weight -2 ByBlock.
        EXPECT_EQ(line.leader_type, 1);
        EXPECT_EQ(line.color, EntityColor::from_index(5));
        EXPECT_EQ(line.linetype_handle, std::optional<korvidan::Handle>(0x82));
        EXPECT_EQ(line.line_weight, LineWeight::by_block());
        EXPECT_EQ(line.arrowhead_handle, std::optional<korvidan::Handle>(0x83));
        EXPECT_EQ(line.arrowhead_size, 0.25);
        EXPECT_EQ(line.override_flags, 0u);
      }
      EXPECT_EQ(c.text_left_attachment, 2);
      EXPECT_EQ(c.text_align_type, 0);
      EXPECT_TRUE(c.attachment_type);
      EXPECT_EQ(c.has_text, with_text);
      EXPECT_EQ(c.has_block, !with_text);
      if (with_text) {
        EXPECT_EQ(c.text, "Note");
        EXPECT_EQ(c.text_style_handle, std::optional<korvidan::Handle>(0x72));
        EXPECT_EQ(c.line_spacing_style, 1);
        EXPECT_EQ(c.text_alignment, 2);
        EXPECT_EQ(c.flow_direction, 1);
        EXPECT_EQ(c.column_sizes, (std::vector<double>{3.5, 4.5}));
        EXPECT_TRUE(c.text_tail_bit);
        // No block fields were read, so the defaults remain: unit scale and a transform with 1 on
        // its diagonal, of which element 5 is the second entry.
        EXPECT_EQ(c.block_scale, (Vector3{1, 1, 1}));
        EXPECT_EQ(c.block_transform[5], 1.0);
      } else {
        EXPECT_EQ(c.text, "");
        EXPECT_EQ(c.text_direction, (Vector3{1, 0, 0}));
        // The text branch did not run, so this 1.5 is the reader's default and not the equal value
        // `write_context` stores with text.
        EXPECT_EQ(c.background_scale, 1.5);
        EXPECT_EQ(c.block_record_handle, std::optional<korvidan::Handle>(0x73));
        EXPECT_EQ(c.block_scale, (Vector3{2, 2, 2}));
        EXPECT_EQ(c.block_color, EntityColor::from_index(1));
        EXPECT_EQ(c.block_transform[15], 15.0);
      }
      EXPECT_EQ(c.base_vertical, (Vector3{0, 1, 0}));
      EXPECT_EQ(c.top_attachment, r2010 ? 2 : 9);
      EXPECT_EQ(c.bottom_attachment, r2010 ? 4 : 9);

      EXPECT_EQ(m.version, 2);
      EXPECT_EQ(m.leader_style_handle, 0x81u);
      EXPECT_EQ(m.leader_line_weight, -2);
      EXPECT_EQ(m.text_style_handle, 0x84u);
      EXPECT_EQ(m.text_right_attachment, 3);
      if (!r2010) {  // R2007 files store the list too
        ASSERT_EQ(m.arrowheads.size(), 2u);
        EXPECT_TRUE(m.arrowheads[0].is_default);
        EXPECT_FALSE(m.arrowheads[0].arrowhead_handle.has_value());  // a null handle stays, unnamed
        EXPECT_EQ(m.arrowheads[1].arrowhead_handle, std::optional<korvidan::Handle>(0x85));
        EXPECT_EQ(m.arrowheads[1].index, 1);
      } else {
        EXPECT_TRUE(m.arrowheads.empty());
      }
      ASSERT_EQ(m.block_labels.size(), 1u);
      EXPECT_EQ(m.block_labels[0].label_text, "TAG");
      EXPECT_EQ(m.block_labels[0].ui_index, 4);
      EXPECT_EQ(m.block_labels[0].width, 2.5);
      EXPECT_EQ(m.justification, 1);
      EXPECT_EQ(m.attachment_direction, r2010 ? 1 : 0);
      EXPECT_EQ(m.bottom_attachment, r2010 ? 3 : 9);
      EXPECT_EQ(m.top_attachment, r2010 ? 4 : 9);
      EXPECT_EQ(m.extend_leader_to_text, version >= DwgVersion::AC1027);
      EXPECT_EQ(position(f), f.data_end());
    }
  }
}

// Negative values name the special weights. 0x1FFFE has 0xFFFE in its low 16 bits, which is -2 as
// a signed short, so it must give ByBlock although the long itself is positive.
TEST(MLeaderContextReader, LineWeightsFromLongs) {
  struct Case {
    int32_t value;
    LineWeight want;
  };
  for (const Case& c : {Case{-1, LineWeight::by_layer()}, Case{-2, LineWeight::by_block()},
                        Case{-3, LineWeight::default_weight()}, Case{50, LineWeight::of_value(50)},
                        Case{0x1FFFE, LineWeight::by_block()}}) {
    EXPECT_EQ(reader::line_weight_from_long(c.value), c.want) << c.value;
  }
}

// The in-object root count: a count of 0 or less is followed by five bits and then a one- or
// two-bit root count; in an entity's context it is a plain count.
TEST(MLeaderContextReader, RootCountFallbackOfContextObjects) {
  struct Case {
    int32_t count;
    bool in_object;
    std::vector<bool> bits;
    std::size_t roots;
    uint8_t fallback_bits;
  };
  // The five bits are read least significant first: 1, 0, 1, 0, 0 gives 1 + 4 = 5. After them, a
  // single 1 means two roots, 0 then 1 means one, and 0 then 0 means none. The entity cases supply
  // no bits, because there the count is taken as it stands and the scale follows at once.
  const Case cases[] = {
      {0, true, {true, false, true, false, false, true}, 2, 5},
      {0, true, {true, false, true, false, false, false, true}, 1, 5},
      {-5, true, {false, false, false, false, false, false, false}, 0, 0},
      {-5, false, {}, 0, 0},
      {0, false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.in_object ? " in object" : " in entity"));
    BitWriter d;
    d.write_bit_long(c.count);
    for (bool b : c.bits) d.write_bit(b);
    // Each root read here is a whole root of one line with nothing in it, written by hand.
    for (std::size_t r = 0; r < c.roots; ++r) {
      d.write_bit(false);
      d.write_bit(false);
      d.write_3bd(0, 0, 0);
      d.write_3bd(0, 0, 0);
      d.write_bit_long(0);
      d.write_bit_long(static_cast<int32_t>(r));
      d.write_bit_double(0);
      d.write_bit_long(0);
    }
    // A known value right after the roots: if the fallback took one bit too many or too few, the
    // scale would not read as 2.5.
    d.write_bit_double(2.5);  // overall scale: the first field after the roots
    korvidan::ObjectRecordReader record = orvane::testing::bare_record(d, DwgVersion::AC1018);
    const reader::MLeaderContextData ctx =
        reader::read_mleader_context(record, DwgFormatClass::R2004, c.in_object);
    EXPECT_EQ(ctx.roots.size(), c.roots);
    // Every in-object case has a count of 0 or less, so here the fallback is used exactly when the
    // context is in an object.
    EXPECT_EQ(ctx.fallback_count_used, c.in_object);
    EXPECT_EQ(ctx.fallback_bits, c.fallback_bits);
    EXPECT_EQ(ctx.overall_scale, 2.5);
    if (c.roots == 2) {
      EXPECT_EQ(ctx.roots[1].leader_index, 1);
    }
  }
}

// Nested counts of a damaged context are held to the data: 100000 roots of 100000 lines of 100000
// points over a few bytes keep what the bytes hold and reserve no more than they could back.
TEST(MLeaderContextReader, NestedCountsAreHeldToTheData) {
  // One root with a single break, after which the data ends. The reader must keep both, drop the
  // other claimed items and find no lines. The capacity limits matter as much as the sizes, since
  // reserving from the claimed counts would allocate for 100000 items at each level.
  BitWriter d;
  d.write_bit_long(100000);
  d.write_bit(true);
  d.write_bit(false);
  d.write_3bd(0, 0, 0);
  d.write_3bd(0, 0, 0);
  d.write_bit_long(100000);  // breaks
  d.write_3bd(1, 1, 1);
  d.write_3bd(2, 2, 2);
  korvidan::ObjectRecordReader record = orvane::testing::bare_record(d, DwgVersion::AC1024);
  const reader::MLeaderContextData ctx =
      reader::read_mleader_context(record, DwgFormatClass::R2010Plus, false);
  ASSERT_EQ(ctx.roots.size(), 1u);
  EXPECT_LT(ctx.roots.capacity(), 64u);
  EXPECT_EQ(ctx.roots[0].breaks.size(), 1u);
  EXPECT_LT(ctx.roots[0].breaks.capacity(), 64u);
  EXPECT_TRUE(ctx.roots[0].lines.empty());

  // The same one level deeper: the root is complete, but both its line count and the point count
  // of its first line claim 100000. The line is kept with the one point the data holds.
  BitWriter lines;
  lines.write_bit_long(1);
  lines.write_bit(true);
  lines.write_bit(false);
  lines.write_3bd(0, 0, 0);
  lines.write_3bd(0, 0, 0);
  lines.write_bit_long(0);
  lines.write_bit_long(0);
  lines.write_bit_double(0);
  lines.write_bit_long(100000);  // lines
  lines.write_bit_long(100000);  // points of the first line
  lines.write_3bd(5, 5, 5);
  korvidan::ObjectRecordReader nested = orvane::testing::bare_record(lines, DwgVersion::AC1018);
  const reader::MLeaderContextData deep = reader::read_mleader_context(nested, DwgFormatClass::R2004, false);
  ASSERT_EQ(deep.roots.size(), 1u);
  ASSERT_EQ(deep.roots[0].lines.size(), 1u);
  EXPECT_LT(deep.roots[0].lines.capacity(), 64u);
  EXPECT_EQ(deep.roots[0].lines[0].points, (std::vector<Vector3>{{5, 5, 5}}));
  EXPECT_LT(deep.roots[0].lines[0].points.capacity(), 64u);
}

// Compares a version before R2010 with one that stores both the attachments and the trailing flag.
// Unlike a MULTILEADER, whose missing attachments read as 9, a style without them reads 0.
TEST(MLeaderStyleReader, AttachmentsDefaultToZeroBeforeR2010) {
  for (const DwgVersion version : {DwgVersion::AC1021, DwgVersion::AC1027}) {
    SCOPED_TRACE(version_name(version));
    const bool r2010 = version >= DwgVersion::AC1024;
    RecordWriter w(version);
    write_object_common(w, {});
    auto& d = w.data();
    // As in MULTILEADER, a version number comes first from R2010 on and pushes the content type to
    // second place.
    if (r2010) d.write_bit_short(2);
    for (int16_t v : {2, 1, 0}) d.write_bit_short(v);
    d.write_bit_long(2);
    d.write_bit_double(0);
    d.write_bit_double(0);
    d.write_bit_short(1);
    d.write_cmc_color(256, version);
    w.handle(5, 0x91);
    d.write_bit_long(-2);
    d.write_bit(true);
    d.write_bit_double(2.0);
    d.write_bit(true);
    d.write_bit_double(8.0);
    w.text("Standard style");
    w.handle(5, 0x92);
    d.write_bit_double(0.18);
    // An empty string must still be consumed as a field of its own; the text style handle after it
    // confirms that the reader stays in step.
    w.text("");
    w.handle(5, 0x93);
    for (int16_t v : {1, 1, 1, 0}) d.write_bit_short(v);
    d.write_cmc_color(256, version);
    d.write_bit_double(0.18);
    d.write_bit(false);
    d.write_bit(true);
    d.write_bit_double(4.0);
    w.handle(5, 0);
    d.write_cmc_color(0, version);
    d.write_3bd(1, 1, 1);
    d.write_bit(true);
    d.write_bit_double(0);
    d.write_bit(true);
    d.write_bit_short(0);
    d.write_bit_double(1.0);
    d.write_bit(true);   // annotative
    d.write_bit(false);  // property override
    d.write_bit_double(0.125);
    if (r2010) {
      // Attachment direction first, then the two attachments, set to 9 so that they differ from
      // the 0 expected when nothing is stored.
      for (int16_t v : {1, 9, 9}) d.write_bit_short(v);
    }
    if (version >= DwgVersion::AC1027) d.write_bit(true);
    const std::vector<uint8_t> bytes = w.finish(500);
    // A style is an object and not an entity, so the record is placed in an objects section and
    // opened through an `ObjectReader` instead of `open_entity`.
    orvane::testing::ObjectsSectionWriter objects;
    objects.add(0x200, bytes);
    korvidan::ObjectMap map(objects.offsets().begin(), objects.offsets().end());
    const korvidan::ObjectReader object_reader =
        *korvidan::ObjectReader::create(objects.bytes(), version, std::move(map), korvidan::TextEncoding());
    auto framed = korvidan::open_object_record(object_reader, 0);
    ASSERT_TRUE(framed);
    (void)korvidan::read_object_common_data(object_reader, framed->second, 500);
    // The style fields start where the common object data ends, so `read_object_common_data` has
    // to run on the same record first, even though its result is not needed.
    const reader::MLeaderStyleData s =
        reader::read_mleader_style(framed->second, object_reader.format_class, version);
    EXPECT_EQ(s.content_type, 2);
    EXPECT_EQ(s.maximum_leader_points, 2);
    EXPECT_EQ(s.leader_linetype_handle, 0x91u);
    EXPECT_EQ(s.dogleg_length, 8.0);
    EXPECT_EQ(s.description, "Standard style");
    EXPECT_EQ(s.text_style_handle, 0x93u);
    EXPECT_EQ(s.align_space, 4.0);
    EXPECT_TRUE(s.block_rotation_enabled);
    EXPECT_TRUE(s.annotative);
    EXPECT_FALSE(s.property_changed);
    EXPECT_EQ(s.break_size, 0.125);
    EXPECT_EQ(s.attachment_direction, r2010 ? 1 : 0);
    EXPECT_EQ(s.bottom_attachment, r2010 ? 9 : 0);
    EXPECT_EQ(s.trailing_flag, version >= DwgVersion::AC1027);
    const korvidan::ObjectRecordReader& record = framed->second;
    // With a separate text stream the plain data stops at `data_end`; without one it runs up to
    // the handles. Either way the reader must have used up all of it.
    EXPECT_EQ(static_cast<int64_t>(record.data.bit_position()),
              record.has_text_stream ? record.data_end : record.handle_start);
  }
}

}  // namespace leaders_test
