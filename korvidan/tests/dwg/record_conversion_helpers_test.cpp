// The class records the DWG conversion reads itself: section symbols, raw payloads and section
// view styles, with the bounds that keep damaged counts and data ends from reading past a record.

#include "korvidan/io/dwg/record_conversion_helpers.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "testing/entity_record.h"

namespace record_conversion_helpers_test {

using korvidan::DwgVersion;
using korvidan::Vector2;
using orvane::testing::BitWriter;

// Writes the fields in the order read_section_symbol takes them, since the bit stream has no
// markers and one field out of place shifts all that follow. The vertex count comes last, directly
// before the vertices, and is written as given, so a test can claim more vertices than it writes.
void write_section_symbol_head(BitWriter& d, int32_t vertex_count) {
  d.write_bit_short(3);
  d.write_handle_reference(5, 0x41);
  d.write_bit_double(2.5);
  d.write_handle_reference(5, 0x42);
  d.write_bit_short(4);
  d.write_bit_short(5);
  d.write_bit_long(6);
  d.write_bit_long(7);
  d.write_bit_long(vertex_count);
}

// Appends one vertex at (x, x + 1, 0). The second of the three doubles after the label is the one
// that becomes the line's start or end value, so it is a parameter, while its neighbours stay at 1
// and 3 and would show up if the reader took the wrong one.
void write_vertex(BitWriter& d, double x, const char* label, double second_value) {
  d.write_bit_double(x);
  d.write_bit_double(x + 1);
  d.write_bit_double(0);
  d.write_bit_double(0);
  d.write_variable_text(label, DwgVersion::AC1018);
  d.write_bit_double(1);
  d.write_bit_double(second_value);
  d.write_bit_double(3);
  d.write_raw_char(9);
}

TEST(SectionSymbol, VerticesEndsAndLabel) {
  BitWriter d;
  write_section_symbol_head(d, 3);
  write_vertex(d, 0, "", 0.5);
  write_vertex(d, 10, "A", 1.5);
  write_vertex(d, 20, "B", 2.5);
  korvidan::ObjectRecordReader record = orvane::testing::bare_record(d, DwgVersion::AC1018);
  const std::optional<korvidan::SectionLine> line = korvidan::read_section_symbol(record);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->leading_short, 3);
  EXPECT_EQ(line->first_handle, 0x41u);
  EXPECT_EQ(line->first_real, 2.5);
  EXPECT_EQ(line->second_handle, 0x42u);
  EXPECT_EQ(line->second_long, 7);
  EXPECT_EQ(line->segment_count, 3);
  ASSERT_EQ(line->segments.size(), 3u);
  // The ends come from the first and last vertices: x = 0 gives (0, 1) and x = 20 gives (20, 21).
  // The start and end values below come from the same two vertices.
  EXPECT_EQ(line->start_point, (Vector2{0, 1}));
  EXPECT_EQ(line->end_point, (Vector2{20, 21}));
  EXPECT_EQ(line->start_value, 0.5);
  EXPECT_EQ(line->end_value, 2.5);
  EXPECT_EQ(line->label, "A");  // the first label that is not empty
  EXPECT_EQ(line->segments[2].flag, 9);
  EXPECT_EQ(line->common.layer, "0");
  // Equal positions show that the reader consumed exactly the bits written, with no field skipped
  // or read twice.
  EXPECT_EQ(record.data.bit_position(), d.bit_count());
}

// A negative count sends the caller to its fallback; any other is taken as written (past
// 1,000,000, the conversion once fell back to the default line), and the list stops where the
// data ends, so a record of a few bytes never lists a million vertices and reserves no room for
// them.
TEST(SectionSymbol, VertexCountsAndDataEnd) {
  {
    BitWriter d;
    write_section_symbol_head(d, -1);
    write_vertex(d, 0, "", 0);
    korvidan::ObjectRecordReader record = orvane::testing::bare_record(d, DwgVersion::AC1018);
    EXPECT_FALSE(korvidan::read_section_symbol(record));
  }
  // Two vertices are written for each count, so 2 matches the data and the others claim far more
  // than it holds.
  for (const int32_t count : {2, 1000000, 1000001, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(count);
    BitWriter d;
    write_section_symbol_head(d, count);
    write_vertex(d, 0, "X", 0);
    write_vertex(d, 5, "", 0);
    korvidan::ObjectRecordReader record = orvane::testing::bare_record(d, DwgVersion::AC1018);
    const std::optional<korvidan::SectionLine> line = korvidan::read_section_symbol(record);
    ASSERT_TRUE(line);
    // The count is kept as the record states it, even where the list is shorter. Code that walks
    // the vertices must therefore go by the size of the list, not by this field.
    EXPECT_EQ(line->segment_count, count);
    EXPECT_EQ(line->segments.size(), 2u);
    EXPECT_LT(line->segments.capacity(), 64u);
    // The end point is that of the last vertex really read, x = 5, and does not depend on the
    // claimed count.
    EXPECT_EQ(line->end_point, (Vector2{5, 6}));
    EXPECT_EQ(line->label, "X");
  }
}

// The payload's bits run from the position to the data end, but never past the record whatever
// its data end says; the handles follow until a null one, each with its kind.
TEST(RawObjectPayload, BitsBoundedByTheRecordAndHandlesWithKinds) {
  // Three leading bits, eight bits of 0xAB and two more make 13 bits. The leading three are read
  // before the payload is taken, so the payload starts off a byte boundary and its bytes have to
  // be shifted into place.
  BitWriter data;
  data.write_bits(0b101, 3);
  data.write_raw_char(0xAB);
  data.write_bits(0b11, 2);
  BitWriter handles;
  // Each reference is written as a code and a value, and the kind expected back is not the code
  // itself: code 3 comes back as kind 2. The handle 0x52 after the null one must not appear in the
  // result.
  handles.write_handle_reference(3, 0x51);
  handles.write_handle_reference(6, 0);  // relative: the own handle + 1, kind 0
  handles.write_handle_reference(4, 0);  // a null handle ends the list
  handles.write_handle_reference(5, 0x52);

  struct Case {
    int64_t data_end;
    int64_t handle_start;
    uint32_t want_bits;
    const char* why;
  };
  // Reading starts at bit 3, so a data end of 13 leaves 10 bits, and a handle start of 11 leaves 8
  // when the data end is 0. In the third case the bound is the stored bytes: 13 written bits fill
  // two bytes, and 16 - 3 = 13.
  const Case cases[] = {
      {13, 13, 10, "the data end of the record"},
      {0, 11, 8, "no data end: the handle stream's start"},
      {int64_t{1} << 40, 0, 13, "a data end far past the record: only the record's 13 bits left"},
      {3, 3, 0, "already at the end: no chunks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    korvidan::ObjectRecordReader record = orvane::testing::bare_record(data, DwgVersion::AC1018);
    // The handles get a stream of their own, so the data end and handle start varied by the cases
    // bound the payload's bits without moving the handles. The same two handles are expected each
    // time.
    record.handles = korvidan::BitReader(std::make_shared<const std::vector<uint8_t>>(handles.bytes()),
                                         DwgVersion::AC1018, korvidan::TextEncoding());
    record.data_end = c.data_end;
    record.handle_start = c.handle_start;
    (void)record.data.read_bits(3);
    // The own handle 0x2FF is the base of the relative reference, which resolves to 0x300.
    const korvidan::RawObjectPayload payload = korvidan::read_raw_object_payload(record, 0x2FF);
    EXPECT_EQ(payload.data.bit_count, c.want_bits);
    EXPECT_TRUE(payload.data.bit_count_given);
    if (c.want_bits == 0) {
      EXPECT_TRUE(payload.data.chunks.empty());
    } else {
      ASSERT_EQ(payload.data.chunks.size(), 1u);
      EXPECT_EQ(payload.data.chunks[0].bytes[0], 0xAB);
      // The two bits left after 0xAB sit at the top of the second byte and the rest of it is zero:
      // 0b11000000 is 0xC0.
      if (c.want_bits > 8) {
        EXPECT_EQ(payload.data.chunks[0].bytes[1], 0xC0);
      }
    }
    EXPECT_EQ(payload.handles, (std::vector<korvidan::RawHandleReference>{{0x51, 2}, {0x300, 0}}));
  }
}

// Writes a section view style in reading order. Most numbers equal the number in the name of the
// field they land in, such as 13.0 for r13 and 34 for l34, so a shifted read shows at once. The
// flag adds a text and a long after the first bit; text and colours keep the AC1018 coding in both
// layouts.
void write_view_style(BitWriter& d, bool ac1032, double r8, double r21) {
  const DwgVersion v = DwgVersion::AC1018;
  d.write_bit_short(1);
  d.write_variable_text("style", v);
  d.write_bit(true);
  if (ac1032) {
    d.write_variable_text("more", v);
    d.write_bit_long(3);
  }
  d.write_bit_short(2);
  // Bits 2 and 32 are set and 8 is clear, so the three flags read from this value cannot all pass
  // with one wrong mask.
  d.write_bit_long(2 | 32);
  d.write_cmc_color(1, v);
  d.write_bit_double(r8);
  d.write_handle_reference(5, 0x61);
  d.write_handle_reference(5, 0x62);
  // The third handle is null and is read back as h11 = 0, while the second, 0x62, becomes h10. A
  // null handle here does not end the reading.
  d.write_handle_reference(5, 0);
  d.write_cmc_color(2, v);
  d.write_bit_double(13.0);
  d.write_variable_text("x", v);
  d.write_bit_double(15.0);
  d.write_bit_long(16);
  d.write_cmc_color(3, v);
  d.write_bit_long(18);
  d.write_cmc_color(4, v);
  d.write_bit_double(20.0);
  d.write_bit_double(r21);
  d.write_cmc_color(5, v);
  d.write_bit_double(23.0);
  d.write_bit_long(24);
  d.write_bit_double(25.0);
  d.write_bit_long(26);
  d.write_cmc_color(6, v);
  d.write_cmc_color(7, v);
  d.write_bit_double(29.0);
  d.write_bit_long(30);
  d.write_bit(true);
  d.write_bit(false);
  d.write_bit_long(32);
  d.write_bit_double(33.0);
  d.write_bit_long(34);
  d.write_bit_double(35.0);
}

TEST(SectionViewStyle, KeptValuesAndNonFiniteOnes) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const bool ac1032 : {false, true}) {
    BitWriter d;
    write_view_style(d, ac1032, 8.0, inf);
    korvidan::ObjectRecordReader record = orvane::testing::bare_record(d, DwgVersion::AC1018);
    const auto style = korvidan::read_section_view_style(record, ac1032);
    ASSERT_TRUE(style) << ac1032;
    EXPECT_EQ(style->r8, 8.0);
    EXPECT_EQ(style->r13, 13.0);
    EXPECT_EQ(style->r15, 15.0);
    // The infinity is replaced by zero and reading goes on: r33 and r35, written after it, still
    // arrive intact.
    EXPECT_EQ(style->r21, 0.0);  // not finite
    EXPECT_EQ(style->r33, 33.0);
    EXPECT_EQ(style->r35, 35.0);
    EXPECT_EQ(style->h10, 0x62u);
    EXPECT_EQ(style->h11, 0u);
    EXPECT_FALSE(style->no_handles);
    EXPECT_EQ(style->l32, 32u);
    EXPECT_EQ(style->l34, 34u);
    EXPECT_TRUE(style->l6_bit2);
    EXPECT_FALSE(style->l6_bit8);
    EXPECT_TRUE(style->l6_bit32);
    EXPECT_EQ(record.data.bit_position(), d.bit_count());
  }
  // Unlike the infinity in r21, a NaN in r8 makes the reader give up the whole style, so the
  // caller gets no value.
  BitWriter nan;
  write_view_style(nan, false, std::nan(""), 0.0);
  korvidan::ObjectRecordReader record = orvane::testing::bare_record(nan, DwgVersion::AC1018);
  EXPECT_FALSE(korvidan::read_section_view_style(record, false));
}

// One known name for each table the conversions look in. The cases use handles missing from it,
// such as 0x99 and 0, to reach the fallback names.
korvidan::DwgBuildContext names() {
  korvidan::DwgBuildContext context;
  context.text_style_names[0x11] = "Romans";
  context.dim_style_names[0x12] = "ISO-25";
  context.block_names[0x13] = "*D7";
  return context;
}

TEST(ConvertMText, KeptValuesAndTheirDefaults) {
  struct Case {
    int16_t attachment;
    int16_t direction;
    int16_t spacing_style;
    korvidan::Vector3 x_direction;
    double rect_height;
    korvidan::Handle style;
    uint8_t want_attachment;
    uint8_t want_direction;
    uint16_t want_spacing;
    double want_rotation;
    std::optional<double> want_rect_height;
    const char* want_style;
    const char* why;
    // Placed last with a default, so that rows in the plain XY plane can leave it out.
    korvidan::Vector3 normal{0, 0, 1};
  };
  const double nan = std::nan("");
  // Values out of range fall back to 1: attachments 0 and 10, direction 2 and spacing style 0. The
  // rotation is the direction's angle in the axes of the plane given by the normal. For the normal
  // (1, 0, 0) those axes are world Y and Z, so (0, 0.6, 0.8) gives atan2(0.8, 0.6), about 0.927,
  // where a plain world XY angle would give pi / 2.
  const Case cases[] = {
      {9, 5, 2, {1, 0, 0}, 4.0, 0x11, 9, 5, 2, 0.0, 4.0, "Romans", "every value kept"},
      {0,
       2,
       0,
       {0, 1, 0},
       0.0,
       0,
       1,
       1,
       1,
       std::numbers::pi / 2,
       std::nullopt,
       "Standard",
       "attachment 0, direction 2, style 0; a zero height left out"},
      {10,
       3,
       1,
       {0, 0, 0},
       -0.0,
       0x99,
       1,
       3,
       1,
       0.0,
       std::nullopt,
       "Standard",
       "attachment 10; -0.0 is zero too; an unknown style handle"},
      {1,
       1,
       1,
       {0, 0, 0},
       0.0,
       0,
       1,
       1,
       1,
       std::numbers::pi,
       std::nullopt,
       "Standard",
       "no direction in the plane seen from below: along the plane's X axis, world -x",
       {0, 0, -1}},
      {1,
       1,
       1,
       {0, 0.6, 0.8},
       0.0,
       0,
       1,
       1,
       1,
       std::atan2(0.8, 0.6),
       std::nullopt,
       "Standard",
       "in the plane x = 0, seen on edge: the direction's angle in the plane's own axes",
       {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    korvidan::object_reader::MTextData data;
    data.text = "Line\\PNext";
    data.attachment_point = c.attachment;
    data.drawing_direction = c.direction;
    data.line_spacing_style = c.spacing_style;
    data.x_axis_direction = c.x_direction;
    data.extrusion = c.normal;
    data.rect_height = c.rect_height;
    data.style_handle = c.style;
    // Height and width differ on purpose: were the two swapped on the way, both checks on the
    // extents below would fail.
    data.extents_height = 3.0;
    data.extents_width = 12.0;
    data.column_heights = {1.0, 2.0};
    korvidan::EntityCommon common;
    common.handle = 0x7A;
    const korvidan::MText m = korvidan::convert_mtext_record(data, common, names());
    EXPECT_EQ(m.common.handle, 0x7Au);
    EXPECT_EQ(m.contents, "Line\\PNext");
    EXPECT_EQ(m.attachment_point, c.want_attachment);
    EXPECT_EQ(m.drawing_direction, c.want_direction);
    EXPECT_EQ(m.line_spacing_style, c.want_spacing);
    EXPECT_DOUBLE_EQ(m.rotation, c.want_rotation);
    EXPECT_EQ(m.rect_height, c.want_rect_height);
    EXPECT_EQ(m.style_name, c.want_style);
    EXPECT_EQ(m.horizontal_width, 12.0);  // the extents in the order width, height
    EXPECT_EQ(m.vertical_height, 3.0);
    EXPECT_EQ(m.column_heights, (std::vector<double>{1.0, 2.0}));
  }
  // Only a zero height counts as not given. A NaN does not equal zero, so it is kept as a value.
  korvidan::object_reader::MTextData undefined;
  undefined.rect_height = nan;
  EXPECT_TRUE(korvidan::convert_mtext_record(undefined, {}, names()).rect_height.has_value());
}

TEST(FillDimensionCommon, NamesAttachmentAndPoints) {
  struct Case {
    int16_t attachment;
    korvidan::Handle style;
    korvidan::Handle block;
    uint8_t want_attachment;
    const char* want_style;
    const char* want_block;
    uint8_t flags;
    bool want_user_text;  // bit 0 of the flags byte is set for text at its default place
  };
  // Attachments 0 and 12 become 5 here, whereas text records fall back to 1. A block handle with
  // no known name gives "*U" and the handle in decimal, so 42 becomes "*U42". Of the flags, 0x81
  // has bit 0 set, while 0x00 and 0x02 do not and so mark the text as placed by the user.
  const Case cases[] = {
      {7, 0x12, 0x13, 7, "ISO-25", "*D7", 0x81, false},
      {0, 0, 42, 5, "Standard", "*U42", 0x00, true},  // attachment 0, as every R13/R14 dimension reads it
      {12, 0x99, 0, 5, "Standard", "*U0", 0x02, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_block);
    korvidan::object_reader::DimensionCommonData data;
    data.version = 1;
    data.text_midpoint = {3, 4};
    data.elevation = 2.5;
    data.flags = c.flags;
    data.user_text = "<>";
    data.attachment_point = c.attachment;
    data.line_spacing_style = 2;
    // Only the first arrow is flipped, so a mix-up of the two arrow fields would fail the checks
    // below.
    data.first_arrow_flipped = true;
    data.point_12 = {8, 9};
    data.dimension_style_handle = c.style;
    data.block_handle = c.block;
    korvidan::LinearDimension dimension;
    // The points carry two coordinates in the record and take their z from the elevation, so (3,
    // 4) at 2.5 becomes (3, 4, 2.5).
    korvidan::fill_dimension_common(dimension, data, names());
    EXPECT_EQ(dimension.text_midpoint, (korvidan::Vector3{3, 4, 2.5}));
    EXPECT_EQ(dimension.clone_insertion_point, (korvidan::Vector3{8, 9, 2.5}))
        << "in the plane at the elevation, like the text midpoint";
    EXPECT_EQ(dimension.flags, c.flags);
    EXPECT_EQ(dimension.user_text_flag, c.want_user_text);
    EXPECT_EQ(dimension.text, "<>");
    EXPECT_EQ(dimension.attachment_point, c.want_attachment);
    EXPECT_EQ(dimension.line_spacing_style, 2);
    EXPECT_TRUE(dimension.flip_arrow1);
    EXPECT_FALSE(dimension.flip_arrow2);
    EXPECT_EQ(dimension.version, 1);
    EXPECT_EQ(dimension.dimension_style_name, c.want_style);
    EXPECT_EQ(dimension.block_name, c.want_block);
    EXPECT_EQ(dimension.dimension_type, korvidan::kDimensionTypeLinear);  // the kind's own fields stay
  }
}

}  // namespace record_conversion_helpers_test
