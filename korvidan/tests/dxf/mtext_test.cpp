// The MTEXT reader: joined text chunks, the frame and direction, background fill, the column block
// and the record's end.
#include "korvidan/io/dxf/reader/section_reader/mtext.h"

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"
#include "testing/dxf_record_body.h"

namespace korvidan {
namespace mtext_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// Reads one MTEXT body with the MTEXT reader.
MText mtext_of(const DxfBuilder& body, DxfForm form = DxfForm::Text) {
  // The lambda hands read_mtext the reader over the body in the chosen form, and the caller gets a
  // plain MText. The last two tests call read_mtext directly instead, because they feed raw bytes
  // and look at the Result itself.
  return orvane::testing::read_body(
      body, [](DxfCodeReader& reader) { return read_mtext(reader); }, form);
}

// These defaults are also what the later tests fall back on: a skipped or out-of-range value must
// leave exactly what an empty record gives, such as height 1.0 or attachment point 1.
TEST(MTextReader, AnEmptyRecordKeepsTheDefaults) {
  const MText text = mtext_of(DxfBuilder());
  EXPECT_EQ(text.contents, "");
  EXPECT_EQ(text.style_name, "Standard");
  // The defined height is optional, so a record without group 46 reads as absent and not as a
  // height of 0.
  EXPECT_FALSE(text.rect_height.has_value());
  EXPECT_EQ(text.height, 1.0);
  EXPECT_EQ(text.rect_width, 10.0);
  EXPECT_EQ(text.line_spacing_factor, 1.0);
  EXPECT_EQ(text.background_scale, 1.5);
  EXPECT_EQ(text.normal, (Vector3{0, 0, 1}));
  EXPECT_EQ(text.background_color, EntityColor::by_layer());
  EXPECT_EQ(text.attachment_point, 1);
  EXPECT_EQ(text.drawing_direction, 1);
  EXPECT_EQ(text.line_spacing_style, 1);
  EXPECT_TRUE(text.column_heights.empty());
}

TEST(MTextReader, TextChunksAreJoinedInFileOrderUnchanged) {
  const MText text = mtext_of(DxfBuilder().add(3, "ab").add(3, "cd").add(1, "ef"));
  EXPECT_EQ(text.contents, "abcdef");
  // In the C++ literal the doubled backslash is one character, so the record holds \f and \P. The
  // blank after the closing brace must survive, unlike the blanks around a number, which the
  // colour test shows being trimmed.
  const MText formatted = mtext_of(DxfBuilder().add(3, "{\\fArial|b1;x").add(1, "\\P y} "));
  EXPECT_EQ(formatted.contents, "{\\fArial|b1;x\\P y} ") << "format codes and blanks stay as written";
}

TEST(MTextReader, FieldsOfTheRecord) {
  const DxfBuilder body = DxfBuilder()
                              .add(100, "AcDbMText")
                              .add(5, "2F")
                              .add(8, "Notes")
                              .add(62, "3")
                              .add(370, "-2")
                              .add(7, "Narrow")
                              .add_point(10, 1.5, 2.5, 3.5)
                              .add_real(40, 2.0)
                              .add_real(41, 20.0)
                              .add_real(42, 7.0)
                              .add_real(43, 4.0)
                              .add_real(44, 1.25)
                              .add_real(45, 2.0)
                              .add_point(210, 0.0, 1.0, 0.0, true)
                              .add(90, "3")
                              .add(441, "-1")
                              .add(1, "x");
  // One body serves both forms, so a value that survives only as text, or only as binary, fails
  // under the form named by the trace.
  for (const DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    const MText text = mtext_of(body, form);
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // Handles are hexadecimal: "2F" is 2 * 16 + 15 = 47.
    EXPECT_EQ(text.common.handle, 0x2Fu);
    EXPECT_EQ(text.common.layer, "Notes");
    EXPECT_EQ(text.common.color, EntityColor::from_index(3));
    EXPECT_EQ(text.common.line_weight, LineWeight::by_block());
    EXPECT_EQ(text.style_name, "Narrow");
    EXPECT_EQ(text.insertion_point, (Vector3{1.5, 2.5, 3.5}));
    EXPECT_EQ(text.height, 2.0);
    EXPECT_EQ(text.rect_width, 20.0);
    EXPECT_EQ(text.horizontal_width, 7.0);
    EXPECT_EQ(text.vertical_height, 4.0);
    EXPECT_EQ(text.line_spacing_factor, 1.25);
    EXPECT_EQ(text.background_scale, 2.0);
    // The default normal is (0, 0, 1). Once the record gives an extrusion, the missing Z must not
    // be filled from that default, or the result would be (0, 1, 1).
    EXPECT_EQ(text.normal, (Vector3{0, 1, 0})) << "an extrusion without Z has Z = 0";
    EXPECT_EQ(text.background_flags, 3u);
    // The signed text -1 keeps its 32 bits when stored as unsigned, which gives 0xFFFFFFFF.
    EXPECT_EQ(text.background_transparency, 0xFFFFFFFFu) << "stored unchanged";
  }
}

// A bad value costs only its own group: the read still succeeds and the field keeps its default.
// For group 62, 70000 is a number but lies beyond 16 bits, so it is dropped and not cut down to
// some other index.
TEST(MTextReader, ValuesOfTheWrongKindAreSkipped) {
  const MText text = mtext_of(DxfBuilder().add(40, "tall").add(10, "1").add(62, "70000").add(71, "x"));
  EXPECT_EQ(text.height, 1.0);
  // The X of 1 was readable, yet it is not stored alone; a point is taken only once it has its Y.
  EXPECT_EQ(text.insertion_point, (Vector3{0, 0, 0})) << "a point without Y keeps its default";
  EXPECT_EQ(text.common.color, EntityColor::by_layer());
  EXPECT_EQ(text.attachment_point, 1);
}

// The angle is that of the vector (11, 21) in radians, and group 50, in degrees, is used only if
// that vector is zero or incomplete. So (0, 1) gives pi/2 although 50 says 45, while (0, 0) lets
// the 45 through as pi/4. The second row puts 50 first, so the choice cannot depend on which group
// arrives last.
TEST(MTextReader, RotationComesFromTheDirectionWhenItIsNotZero) {
  struct Case {
    DxfBuilder body;
    double want;
    const char* why;
  } cases[] = {
      {DxfBuilder().add_real(11, 0).add_real(21, 1).add_real(50, 45), std::numbers::pi / 2, "direction wins"},
      {DxfBuilder().add_real(50, 45).add_real(11, 0).add_real(21, 1), std::numbers::pi / 2, "in any order"},
      {DxfBuilder().add_real(11, 0).add_real(21, 0).add_real(50, 45), std::numbers::pi / 4,
       "a zero direction"},
      {DxfBuilder().add_real(11, 1).add_real(50, 90), std::numbers::pi / 2, "a direction without Y"},
      {DxfBuilder().add_real(11, -1).add_real(21, 0).add_real(31, 5), std::numbers::pi, "Z is not used"},
      {DxfBuilder(), 0.0, "neither"},
  };
  // The comparison allows a few units in the last place, since the expected angles and the
  // computed ones may round differently.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(mtext_of(c.body).rotation, c.want) << c.why;
}

// A rejected code falls back to 1 and is not clamped to the nearest limit: attachment point 10
// becomes 1, not 9. The drawing direction has a gap inside its range, so 2 is refused although 3
// and 5 are kept.
TEST(MTextReader, EnumerationsOutOfRangeBecomeTheirFirstValue) {
  struct Case {
    int32_t code;
    const char* value;
    int want;
  } cases[] = {
      {71, "0", 1}, {71, "10", 1}, {71, "9", 9}, {71, "2", 2},  // attachment point
      {72, "2", 1}, {72, "3", 3},  {72, "5", 5},                // drawing direction
      {73, "2", 2}, {73, "3", 1},  {73, "0", 1},                // line spacing style
  };
  for (const Case& c : cases) {
    const MText text = mtext_of(DxfBuilder().add(c.code, c.value));
    // Any code other than 71 and 72 is looked up in the line spacing style, so a row with a new
    // code needs its own branch here.
    const int got = c.code == 71   ? text.attachment_point
                    : c.code == 72 ? text.drawing_direction
                                   : text.line_spacing_style;
    EXPECT_EQ(got, c.want) << c.code << " = " << c.value;
  }
}

TEST(MTextReader, DefinedHeightIsAbsentForZero) {
  // The later zero clears the 2.5 already read, so zero means "no defined height" and is not
  // merely ignored.
  EXPECT_FALSE(mtext_of(DxfBuilder().add_real(46, 2.5).add_real(46, 0)).rect_height.has_value());
  EXPECT_EQ(mtext_of(DxfBuilder().add_real(46, 2.5)).rect_height, std::optional<double>(2.5));
  // NaN is not equal to zero, so it counts as present. If it were absent, value_or would give 0.0
  // and the check would fail; comparing with EXPECT_EQ would not work, as NaN differs from itself.
  EXPECT_TRUE(std::isnan(mtext_of(DxfBuilder().add(46, "nan")).rect_height.value_or(0.0)));
}

// Groups 63 and 421 write the same field, so file order decides between an index and a true
// colour. A true colour packs red, green and blue from the high byte down: 16711935 is 0xFF00FF,
// or (255, 0, 255). A negative index counts by its magnitude, and "5x" is refused whole, not read
// as 5.
TEST(MTextReader, BackgroundColour) {
  struct Case {
    DxfBuilder body;
    EntityColor want;
    const char* why;
  } cases[] = {
      {DxfBuilder().add(63, " 5 "), EntityColor::from_index(5), "blanks around the number are trimmed"},
      {DxfBuilder().add(63, "5x"), EntityColor::by_layer(), "not a number: skipped"},
      {DxfBuilder().add(63, "+5"), EntityColor::from_index(5), "an explicit plus"},
      {DxfBuilder().add(63, "-12"), EntityColor::from_index(12), "a negative number"},
      {DxfBuilder().add(63, "1").add(421, " 16711935 "), EntityColor::from_rgb(255, 0, 255),
       "true colour after"},
      {DxfBuilder().add(421, "65280").add(63, "1"), EntityColor::from_index(1), "the later group wins"},
      {DxfBuilder().add(421, "4294967296"), EntityColor::by_layer(), "beyond 32 bits: skipped"},
  };
  for (const Case& c : cases) EXPECT_EQ(mtext_of(c.body).background_color, c.want) << c.why;
}

TEST(MTextReader, ColumnsAfterGroup101) {
  // After 101 the same codes change meaning: 71 is the column type and not the attachment point,
  // 44 the width and not the line spacing. Each 46 appends a column height here, where outside the
  // block it replaces the defined height.
  const MText text = mtext_of(DxfBuilder()
                                  .add(1, "text")
                                  .add(101, "Embedded Object")
                                  .add(70, "1")
                                  .add(71, "2")
                                  .add(72, "3")
                                  .add_real(44, 5.0)
                                  .add_real(45, 0.5)
                                  .add(73, "1")
                                  .add(74, "0")
                                  .add_real(46, 1.0)
                                  .add_real(46, 2.0)
                                  .add(1, " dropped")
                                  .add(-3, "dropped too")
                                  .add(1001, "ACAD")
                                  .add(1000, "kept"));
  EXPECT_EQ(text.contents, "text") << "text groups inside the column block are not text";
  EXPECT_EQ(text.column_type, 2);
  EXPECT_EQ(text.column_count, 3);
  EXPECT_EQ(text.column_width, 5.0);
  EXPECT_EQ(text.column_gutter, 0.5);
  EXPECT_TRUE(text.column_auto_height);
  EXPECT_FALSE(text.column_flow_reversed);
  EXPECT_EQ(text.column_heights, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(text.line_spacing_factor, 1.0) << "44 belongs to the columns";
  // This must stop the test on failure, because the next line indexes the first entry.
  ASSERT_EQ(text.common.extended_data().size(), 1u) << "extended data ends the column block";
  EXPECT_EQ(text.common.extended_data()[0].application_name, "ACAD");

  // The second 101 comes while the block is still open and does nothing. Group 1001 closes the
  // block, so the third 101 opens a new one and clears the count of 3 and the height of 1.0; only
  // its own 74 remains.
  const MText again = mtext_of(DxfBuilder()
                                   .add(101, "Embedded Object")
                                   .add(72, "3")
                                   .add_real(46, 1.0)
                                   .add(101, "inside the block: dropped")
                                   .add(1001, "APP")
                                   .add(1000, "ends the block")
                                   .add(101, "Embedded Object")
                                   .add(74, "1"));
  EXPECT_EQ(again.column_count, 0) << "each 101 outside a column block starts afresh";
  EXPECT_TRUE(again.column_heights.empty());
  EXPECT_TRUE(again.column_flow_reversed);
}

TEST(MTextReader, AReaderFailureDropsTheRecord) {
  // In both inputs a good pair comes first and "xx" then stands where a group code belongs. The
  // reader must report the error and not return what it had gathered so far.
  const char* cases[] = {
      "  1\nab\nxx\nvalue\n",                    // a bad code line in the main loop
      "101\nEmbedded Object\n 72\n3\nxx\n46\n",  // and inside the column block
  };
  for (const char* text : cases) {
    DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes(text));
    Result<MText> read = read_mtext(reader);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().kind, ErrorKind::Parse) << text;
  }
}

TEST(MTextReader, TheEndOfTheInputEndsTheRecord) {
  // No closing 0 group follows, and the input stops inside the column block. That is a normal end,
  // unlike the broken code lines above, so both the text and the count of 2 are kept.
  DxfCodeReader reader =
      DxfCodeReader::text(orvane::testing::to_bytes("  1\nab\n101\nEmbedded Object\n 72\n2\n"));
  Result<MText> read = read_mtext(reader);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->contents, "ab");
  EXPECT_EQ(read->column_count, 2);
}

}  // namespace
}  // namespace korvidan
