// The record readers of POINT, LINE, RAY/XLINE, CIRCLE, ARC, ELLIPSE, TEXT, ATTDEF, ATTRIB, INSERT
// and unknown names, each fed the groups that follow its record name.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace entity_readers_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// Angle groups are written in degrees below and expected in radians as fractions of this value: a
// 50 of 180 must come back as kPi, a 50 of 30 as kPi / 6.
constexpr double kPi = std::numbers::pi;

// Compares coordinate by coordinate with gtest's 4-ULP tolerance, which next to zero is
// practically exact. Values that went through a sine or cosine can miss 0 by about 1e-16, so the
// checks on those use EXPECT_NEAR instead.
void expect_point(const Vector3& actual, Vector3 expected) {
  EXPECT_DOUBLE_EQ(actual.x, expected.x);
  EXPECT_DOUBLE_EQ(actual.y, expected.y);
  EXPECT_DOUBLE_EQ(actual.z, expected.z);
}

// Runs `read` over the groups followed by a LINE record, checks that the reader stopped in front of
// that record's group 0, and returns the record.
template <class Read>
auto read_record(const DxfBuilder& groups, Read read, DxfForm form = DxfForm::Text) {
  // The end record goes onto a copy, so a caller can hand the same builder to several readers, as
  // the colour and embedded-text tests do, without a LINE piling up in it after each run.
  DxfBuilder input = groups;
  input.add(0, "LINE");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(input, form);
  auto record = read(reader);
  EXPECT_TRUE(record) << record.error().to_string();
  // The result has two layers to get through before is() may be called: the read itself can fail,
  // and a good read can still hold no pair. A reader that consumed the group 0, or stopped too
  // early, shows up here rather than in the field checks.
  Result<std::optional<CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "LINE")) << "the next record's group 0 is given back";
  return std::move(*record);
}

// An INSERT read on its own; the notes of attributes passed over are dropped.
Result<Insert> read_insert_record(DxfCodeReader& reader) {
  // read_insert wants a place for notes, while read_record calls its reader with the code reader
  // alone. This wrapper closes that gap and lets the INSERT tests go through the same
  // end-of-record check as the others.
  ReaderNotes notes;
  return read_insert(reader, notes);
}

TEST(BasicEntityReadersTest, PointsNeedXAndY) {
  // The start point has no 30, so its Z falls back to 0, while the end point takes its Z of 5 from
  // the 31.
  const Line both =
      read_record(DxfBuilder().add(10, "1").add(20, "2").add(11, "3").add(21, "4").add(31, "5"), read_line);
  expect_point(both.start, {1, 2, 0});
  expect_point(both.end, {3, 4, 5});

  // A 10 without its 20 gives no point at all: neither the X of 7 nor the Z of 9 reaches the
  // start, which keeps its default at the origin.
  const Line only_x = read_record(DxfBuilder().add(10, "7").add(30, "9"), read_line);
  expect_point(only_x.start, {0, 0, 0});

  // A given X and Y replace the default normal (0, 0, 1) as a whole. Filling in just the two given
  // coordinates would leave the default Z of 1 behind and yield (0, 1, 1).
  const Circle normal = read_record(DxfBuilder().add(210, "0").add(220, "1"), read_circle);
  expect_point(normal.normal, {0, 1, 0});  // no 230 means Z 0, not 1

  // The 230 alone lacks X and Y, so it is passed over and the default normal stays. The -1 must
  // not flip the circle.
  const Circle untouched = read_record(DxfBuilder().add(230, "-1"), read_circle);
  expect_point(untouched.normal, {0, 0, 1});
}

TEST(BasicEntityReadersTest, ValuesAndDefaults) {
  const Circle circle = read_record(DxfBuilder().add(40, "2").add(40, "3").add(39, "abc"), read_circle);
  EXPECT_DOUBLE_EQ(circle.radius, 3) << "the last radius wins";
  EXPECT_DOUBLE_EQ(circle.thickness, 0) << "a value that is no number is skipped";

  const Arc arc = read_record(DxfBuilder().add(50, "180").add(40, "2"), read_arc);
  EXPECT_DOUBLE_EQ(arc.start_angle, kPi);
  EXPECT_DOUBLE_EQ(arc.end_angle, kPi / 2) << "an ARC without 51 ends at 90 degrees";

  const Point point = read_record(DxfBuilder().add_point(10, 1, 2, 3).add(50, "45").add(39, "2"), read_point);
  expect_point(point.location, {1, 2, 3});
  EXPECT_DOUBLE_EQ(point.x_axis_angle, kPi / 4);
  EXPECT_DOUBLE_EQ(point.thickness, 2);

  // With just a centre given, the remaining fields show the defaults: major axis along X with
  // length 1, ratio 0.5 and parameters 0 to 2 pi, which is the whole ellipse.
  const Ellipse ellipse = read_record(DxfBuilder().add(10, "5").add(20, "6"), read_ellipse);
  expect_point(ellipse.center, {5, 6, 0});
  expect_point(ellipse.major_axis, {1, 0, 0});
  EXPECT_DOUBLE_EQ(ellipse.ratio, 0.5);
  EXPECT_DOUBLE_EQ(ellipse.start_parameter, 0);
  EXPECT_DOUBLE_EQ(ellipse.end_parameter, 2 * kPi);

  // The 41 and 42 of an ELLIPSE are parameters already in radians and are stored as they stand, 1
  // and 2. Running them through the degree conversion that an ARC's 50 and 51 need would shrink
  // them to about 0.017 and 0.035.
  const Ellipse given =
      read_record(DxfBuilder().add_point(11, 0, 4, 0).add(40, "0.25").add(41, "1").add(42, "2").add(39, "7"),
                  read_ellipse);
  expect_point(given.major_axis, {0, 4, 0});
  EXPECT_DOUBLE_EQ(given.ratio, 0.25);
  EXPECT_DOUBLE_EQ(given.start_parameter, 1);
  EXPECT_DOUBLE_EQ(given.end_parameter, 2);
}

// Angles the file gives in degrees are kept in radians, as a DWG read keeps them.
TEST(EntityAnglesTest, DegreesInTheFileAreRadiansInTheRecord) {
  using Angle = std::optional<double> (*)(const Entity&);
  // The three underlay names share one record type and so one accessor. It captures nothing, which
  // is what lets it convert to the plain function pointer Angle. An entity of another type gives
  // nullopt, so a record read as the wrong type fails the ASSERT below instead of reading a
  // foreign field.
  const Angle underlay_rotation = [](const Entity& e) -> std::optional<double> {
    if (const Underlay* u = e.get_if<Underlay>()) return u->rotation;
    return std::nullopt;
  };
  struct Case {
    const char* name;
    int32_t code;
    Angle angle;
  } cases[] = {
      {"POINT", 50,
       [](const Entity& e) -> std::optional<double> {
         if (const Point* p = e.get_if<Point>()) return p->x_axis_angle;
         return std::nullopt;
       }},
      {"PDFUNDERLAY", 50, underlay_rotation},
      {"DWFUNDERLAY", 50, underlay_rotation},
      {"DGNUNDERLAY", 50, underlay_rotation},
      {"VIEWPORT", 50,
       [](const Entity& e) -> std::optional<double> {
         if (const Viewport* v = e.get_if<Viewport>()) return v->snap_angle;
         return std::nullopt;
       }},
      {"VIEWPORT", 51,
       [](const Entity& e) -> std::optional<double> {
         if (const Viewport* v = e.get_if<Viewport>()) return v->twist_angle;
         return std::nullopt;
       }},
  };
  // Both forms are run because the value 90 reaches the reader by different routes, as written
  // digits or as a binary number, and the conversion to radians has to happen exactly once in
  // either.
  for (const DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.code) + " / " +
                   orvane::testing::dxf_form_name(form));
      DxfCodeReader reader = orvane::testing::dxf_code_reader(DxfBuilder().add(c.code, "90"), form);
      ReaderNotes notes;
      // This goes through the dispatcher by record name instead of a single reader. Nothing
      // follows the one angle group, so the end of the input also ends the record here.
      Result<std::optional<Entity>> entity =
          read_entity_record(reader, c.name, EntitySection::Entities, notes);
      ASSERT_TRUE(entity && *entity);
      // The first dereference opens the Result and the second the optional inside it; the ASSERT
      // before has checked both layers.
      const std::optional<double> angle = c.angle(**entity);
      ASSERT_TRUE(angle);
      EXPECT_DOUBLE_EQ(*angle, kPi / 2);
    }
  }

  // An 8 x 6 clip at (5, 5) turned a quarter: x -1..5, y 5..13.
  const Underlay turned = read_record(DxfBuilder()
                                          .add_point(10, 5, 5)
                                          .add(50, "90")
                                          .add_point(11, 0, 0, 0, true)
                                          .add_point(11, 8, 0, 0, true)
                                          .add_point(11, 8, 6, 0, true)
                                          .add_point(11, 0, 6, 0, true),
                                      [](DxfCodeReader& r) { return read_underlay(r, "PDFUNDERLAY"); });
  // A quarter turn sends (x, y) to (-y, x). The clip corner (8, 6) becomes (-6, 8) and, moved by
  // the insertion point (5, 5), lands on (-1, 13), while (0, 0) lands on (5, 5). A rotation left
  // at 90 and used as radians would give another box. The cosine of pi / 2 is not exactly 0 in
  // doubles, hence the tolerance.
  const BoundingBox box = bounding_box(turned);
  EXPECT_NEAR(box.min.x, -1, 1e-12);
  EXPECT_NEAR(box.max.x, 5, 1e-12);
  EXPECT_NEAR(box.min.y, 5, 1e-12);
  EXPECT_NEAR(box.max.y, 13, 1e-12);
}

TEST(BasicEntityReadersTest, ColourNumbers) {
  struct Case {
    // Just the label for the trace; the groups that are read come from `values`.
    const char* groups;  // the 62 values in order
    std::vector<int> values;
    EntityColor expected;
  };
  // The numbers 0, 256 and 257 select a mode rather than a colour. A negative number counts by its
  // magnitude, so -5 is index 5. The two sides treat excess differently: -300 has magnitude 300
  // and is held at 255, whereas 1000 falls back to index 7. A number that does not fit 16 bits is
  // ignored and leaves the earlier 3 in place.
  const Case cases[] = {
      {"0", {0}, EntityColor::by_block()},
      {"256", {256}, EntityColor::by_layer()},
      {"257", {257}, EntityColor::by_entity()},
      {"-5", {-5}, EntityColor::from_index(5)},
      {"-300", {-300}, EntityColor::from_index(255)},
      {"1000", {1000}, EntityColor::from_index(7)},
      {"3 then 40000", {3, 40000}, EntityColor::from_index(3)},  // outside 16 bits: skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    DxfBuilder groups;
    for (int v : c.values) groups.add_int(62, v);
    EXPECT_EQ(read_record(groups, read_line).common.color, c.expected);
  }
}

TEST(BasicEntityReadersTest, LayerLineWeightAndCommonGroups) {
  const Line line = read_record(DxfBuilder()
                                    .add(5, "2A")
                                    .add(330, "1F")
                                    .add(100, "AcDbEntity")
                                    .add(8, " Walls ")
                                    .add(370, "25")
                                    .add(6, "DASHED"),
                                read_line);
  // Handles are hexadecimal text, so "2A" is 42. Group 5 gives the record's own handle and 330 its
  // owner.
  EXPECT_EQ(line.common.handle, 0x2Au);
  EXPECT_EQ(line.common.owner, 0x1Fu);
  EXPECT_EQ(line.common.layer, " Walls ") << "the layer name is kept as written";
  EXPECT_EQ(line.common.line_weight, LineWeight::of_value(25));
  EXPECT_EQ(line.common.linetype, "DASHED");

  // Negative line weights are modes, not widths: -3 is the default weight and -2 is by block.
  EXPECT_EQ(read_record(DxfBuilder().add(370, "-3"), read_line).common.line_weight,
            LineWeight::default_weight());
  // The 70000 does not fit in 16 bits and is skipped, so the -2 read before it survives. Cutting
  // it down to 16 bits would instead store 4464 as the weight.
  EXPECT_EQ(read_record(DxfBuilder().add(370, "-2").add(370, "70000"), read_line).common.line_weight,
            LineWeight::by_block());
}

TEST(BasicEntityReadersTest, TrueColourAgainstColourNumber) {
  // 16711680 is 0xFF0000, that is red 255, green 0, blue 0. The two builders hold the same pair of
  // groups in opposite order, so a difference between their results comes from the order alone.
  const DxfBuilder rgb_then_index = DxfBuilder().add(420, "16711680").add(62, "3");
  const DxfBuilder index_then_rgb = DxfBuilder().add(62, "3").add(420, "16711680");
  EXPECT_EQ(read_record(rgb_then_index, read_line).common.color, EntityColor::from_index(3))
      << "the later wins";
  EXPECT_EQ(read_record(index_then_rgb, read_line).common.color, EntityColor::from_rgb(255, 0, 0));
  // RAY and XLINE keep the true colour whatever the order.
  EXPECT_EQ(read_record(rgb_then_index, read_ray_or_xline).common.color, EntityColor::from_rgb(255, 0, 0));
  // With no 420 in the record the colour number counts as usual; the preference for the true
  // colour must not make these records lose a plain 62.
  EXPECT_EQ(read_record(DxfBuilder().add(62, "3").add(8, "L"), read_ray_or_xline).common.color,
            EntityColor::from_index(3));
}

TEST(BasicEntityReadersTest, RayDirections) {
  struct Case {
    DxfBuilder groups;
    Vector3 expected;
  };
  // The direction is stored with length 1: (3, 4) has length 5 and becomes (0.6, 0.8). In the last
  // two rows the naive length fails: 1e200 squared exceeds the range of a double and becomes
  // infinity, and 1e-200 squared becomes 0. Both are still proper directions and must come out as
  // unit vectors. A zero vector, or no 11 at all, gives the X axis.
  const Case cases[] = {
      {DxfBuilder().add(11, "3").add(21, "4"), {0.6, 0.8, 0}},
      {DxfBuilder().add(11, "0").add(21, "0"), {1, 0, 0}},  // no direction left: the X axis
      {DxfBuilder().add(10, "1").add(20, "1"), {1, 0, 0}},
      {DxfBuilder().add(11, "0").add(21, "0").add(31, "-2"), {0, 0, -1}},
      {DxfBuilder().add(11, "1e200").add(21, "0"), {1, 0, 0}},  // its squared length overflows
      {DxfBuilder().add(11, "0").add(21, "1e-200"), {0, 1, 0}},  // its squared length underflows
  };
  for (const Case& c : cases) {
    const Ray ray = read_record(c.groups, read_ray_or_xline);
    expect_point(ray.direction, c.expected);
  }
  const Ray ray =
      read_record(DxfBuilder().add_point(10, 1, 2, 3).add(8, "L").add(370, "13"), read_ray_or_xline);
  expect_point(ray.base_point, {1, 2, 3});
  EXPECT_EQ(ray.common.layer, "L");
  EXPECT_EQ(ray.common.line_weight, LineWeight::of_value(13));
}

TEST(BasicEntityReadersTest, EndOfInputEndsTheRecord) {
  // read_record is no use here, as it appends a LINE and insists on finding it. The input stops
  // right after the radius, and the reader must return the circle gathered so far rather than an
  // error.
  DxfCodeReader reader =
      orvane::testing::dxf_code_reader(DxfBuilder().add(10, "1").add(20, "2").add(40, "4"));
  Result<Circle> circle = read_circle(reader);
  ASSERT_TRUE(circle);
  expect_point(circle->center, {1, 2, 0});
  EXPECT_DOUBLE_EQ(circle->radius, 4);
}

TEST(BasicEntityReadersTest, BinaryInputReadsTheSame) {
  // The typed add_real and add_int calls describe one record that is then written in either form,
  // so one set of expectations serves both. The angles still need converting in binary: 270
  // becomes 3 pi / 2.
  for (DxfForm form : {DxfForm::Binary, DxfForm::Text}) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const Arc arc = read_record(
        DxfBuilder().add_point(10, 1, 2, 3).add_real(40, 5).add_real(50, 90).add_real(51, 270).add_int(62, 4),
        read_arc, form);
    expect_point(arc.center, {1, 2, 3});
    EXPECT_DOUBLE_EQ(arc.radius, 5);
    EXPECT_DOUBLE_EQ(arc.start_angle, kPi / 2);
    EXPECT_DOUBLE_EQ(arc.end_angle, 3 * kPi / 2);
    EXPECT_EQ(arc.common.color, EntityColor::from_index(4));
  }
}

TEST(TextReadersTest, HeightsAndAnglesByKind) {
  // The builder is empty, so each reader meets the next record at once and returns its defaults.
  // The default height depends on the kind of record: 1 for TEXT, 2.5 for ATTRIB and 0 for ATTDEF.
  EXPECT_DOUBLE_EQ(read_record(DxfBuilder(), read_text).height, 1.0);
  EXPECT_DOUBLE_EQ(read_record(DxfBuilder(), read_attrib).height, 2.5);
  EXPECT_DOUBLE_EQ(read_record(DxfBuilder(), read_attdef).height, 0.0);

  // Both angles are converted: 30 degrees of rotation is pi / 6 and 15 degrees of slant is pi /
  // 12. The text value keeps its outer blanks, since they are part of what is drawn.
  const Text text = read_record(
      DxfBuilder().add(50, "30").add(51, "15").add(71, "2").add(1, " Hi ").add(7, "Mono"), read_text);
  EXPECT_DOUBLE_EQ(text.rotation, kPi / 6);
  EXPECT_DOUBLE_EQ(text.oblique_angle, kPi / 12);
  EXPECT_EQ(text.generation_flags, 2);
  EXPECT_EQ(text.value, " Hi ");
  EXPECT_EQ(text.style_name, "Mono");
  EXPECT_DOUBLE_EQ(read_record(DxfBuilder().add(50, "90"), read_attrib).rotation, kPi / 2);
  EXPECT_DOUBLE_EQ(read_record(DxfBuilder().add(50, "90"), read_attdef).rotation, kPi / 2);
}

TEST(TextReadersTest, AlignmentsAndAlignmentPoint) {
  // Alignment numbers out of range, here 7 and -1, become 0 instead of being stored. The next
  // record shows that 4 and 3 pass unchanged.
  const Text out_of_range = read_record(DxfBuilder().add(72, "7").add(73, "-1"), read_text);
  EXPECT_EQ(out_of_range.horizontal_alignment, 0);
  EXPECT_EQ(out_of_range.vertical_alignment, 0);
  const Text aligned = read_record(DxfBuilder().add(72, "4").add(73, "3").add_point(11, 5, 6, 7), read_text);
  EXPECT_EQ(aligned.horizontal_alignment, 4);
  EXPECT_EQ(aligned.vertical_alignment, 3);
  ASSERT_TRUE(aligned.alignment_point);
  expect_point(*aligned.alignment_point, {5, 6, 7});

  // An 11 without a 21 makes no point. TEXT holds its alignment point as an optional, which stays
  // empty; ATTRIB holds a plain vector, which stays at the origin, so there a missing point cannot
  // be told from one given at (0, 0, 0).
  EXPECT_FALSE(read_record(DxfBuilder().add(11, "5"), read_text).alignment_point);
  expect_point(read_record(DxfBuilder().add(11, "5"), read_attrib).alignment_point, {0, 0, 0});
}

TEST(TextReadersTest, AttributeMarkerSwitchesGroup71) {
  struct Case {
    const char* marker;  // nullptr: none
    int value;
    uint16_t generation_flags;
    bool multiline;
    uint8_t kind;
  };
  // Ahead of the marker a 71 holds the generation flags; after it the same code gives the
  // multiline kind, and the flags stay 0. Kinds 2 and 4 make the attribute multiline, while 1 is
  // the single-line kind and is stored as kind 0. The marker's case matters here, unlike that of
  // the view-representation marker of an INSERT.
  const Case cases[] =
      {
          {nullptr, 4, 4, false, 0},         {"AcDbAttribute", 4, 0, true, 4},
          {"AcDbAttribute", 2, 0, true, 2},  {"AcDbAttribute", 1, 0, false, 0},
          {"acdbattribute", 4, 4, false, 0},  // a marker in other case does not count
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker ? c.marker : "no marker");
    DxfBuilder groups;
    // The marker has to be written ahead of the 71, because the meaning of the 71 depends on what
    // was read before it.
    if (c.marker) groups.add(100, c.marker);
    groups.add_int(71, c.value);
    const Attribute attribute = read_record(groups, read_attrib);
    EXPECT_EQ(attribute.generation_flags, c.generation_flags);
    EXPECT_EQ(attribute.is_multiline, c.multiline);
    EXPECT_EQ(attribute.multiline_type, c.kind);
  }
}

// Some R2018 writers put "71 1 / 72 0" in the attribute's own part: that 72 is not the alignment of
// the text part, which a centred attribute keeps.
TEST(TextReadersTest, A72AfterTheAttributeMarkerLeavesTheTextAlignment) {
  struct Case {
    const char* why;
    const char* text_part_72;  // nullptr: none
    const char* attribute_part_72;
    uint8_t horizontal;
  };
  // In the first two rows the 72 of the text part must survive a later 0. In the third row nothing
  // came before, so the 4 after the marker is used: the rule is that a later 72 does not replace
  // an earlier one, not that it is ignored.
  const Case cases[] = {
      {"centred, then 71 1 / 72 0 in the attribute part", "1", "0", 1},
      {"fitted, then 72 0 in the attribute part", "5", "0", 5},
      {"no 72 in the text part: the only one the record gives counts", nullptr, "4", 4},
  };
  for (const Case& c : cases) {
    for (const bool definition : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (definition ? " / ATTDEF" : " / ATTRIB"));
      DxfBuilder groups;
      groups.add(100, "AcDbEntity").add(8, "0").add(100, "AcDbText").add_point(10, 1, 2).add(40, "2.5");
      groups.add(1, "V");
      if (c.text_part_72) groups.add(72, c.text_part_72);
      groups.add_point(11, 3, 2);
      groups.add(100, definition ? "AcDbAttributeDefinition" : "AcDbAttribute").add(280, "0");
      if (definition) groups.add(3, "Prompt");
      groups.add(2, "TAG").add(70, "0").add(74, "0").add(280, "0");
      // A 71 of 1 stands for single-line text, so is_multiline must stay false although the group
      // is present.
      groups.add(71, "1").add(72, c.attribute_part_72);
      if (definition) {
        const AttributeDefinition record = read_record(groups, read_attdef);
        EXPECT_EQ(record.horizontal_alignment, c.horizontal);
        EXPECT_FALSE(record.is_multiline);
      } else {
        const Attribute record = read_record(groups, read_attrib);
        EXPECT_EQ(record.horizontal_alignment, c.horizontal);
        EXPECT_FALSE(record.is_multiline);
      }
    }
  }
}

// A 280 right after the attribute's subclass marker is its version; one after the flags is the
// lock-position flag. AC1021 files write only the second.
TEST(TextReadersTest, LockPositionIsThe280AfterTheFlags) {
  // The eight combinations cover both record kinds, with and without the version group, locked and
  // free.
  for (const bool definition : {false, true}) {
    for (const bool with_version : {false, true}) {
      for (const bool locked : {false, true}) {
        SCOPED_TRACE(std::string(definition ? "ATTDEF" : "ATTRIB") + (with_version ? " AC1024" : " AC1021") +
                     (locked ? " locked" : " free"));
        DxfBuilder groups;
        groups.add(100, "AcDbEntity").add(8, "0").add(100, "AcDbText").add_point(10, 1, 2).add(40, "2.5");
        groups.add(1, "V").add(100, definition ? "AcDbAttributeDefinition" : "AcDbAttribute");
        if (with_version) groups.add(280, "0");
        if (definition) groups.add(3, "Prompt");
        // The 70 is what settles the meaning of the 280 behind it. In the AC1021 layout this is
        // the first 280 of the record, and it must still be read as the lock, not as the version.
        groups.add(2, "TAG").add(70, "0").add(73, "0").add(280, locked ? "1" : "0");
        const bool lock = definition ? read_record(groups, read_attdef).lock_position
                                     : read_record(groups, read_attrib).lock_position;
        EXPECT_EQ(lock, locked);
      }
    }
  }
  // Without a marker or flags before it, the first 280 is the version and a later one the flag.
  EXPECT_TRUE(read_record(DxfBuilder().add(280, "0").add(280, "1"), read_attrib).lock_position);
  // A single 280 with nothing before it is taken as the version, so its value of 1 does not lock
  // the attribute.
  EXPECT_FALSE(read_record(DxfBuilder().add(280, "1"), read_attrib).lock_position);
  EXPECT_TRUE(read_record(DxfBuilder().add(280, "0").add(280, "1"), read_attdef).lock_position);
  EXPECT_FALSE(read_record(DxfBuilder().add(280, "1"), read_attdef).lock_position);
}

TEST(TextReadersTest, EmbeddedMultilineText) {
  // After the 101 the text comes in pieces: the 3 holds "AB", the 1 holds the rest "C", and the
  // joined "ABC" replaces the "OLD" read earlier. When the embedded object brings no text, as with
  // the lone 10 below, the earlier value stays.
  const DxfBuilder embedded = DxfBuilder().add(1, "OLD").add(101, "Embedded Object").add(3, "AB").add(1, "C");
  EXPECT_EQ(read_record(embedded, read_attrib).value, "ABC");
  EXPECT_EQ(read_record(embedded, read_attdef).value, "ABC");
  EXPECT_EQ(
      read_record(DxfBuilder().add(1, "OLD").add(101, "Embedded Object").add(10, "1"), read_attrib).value,
      "OLD");

  const Attribute with_xdata = read_record(
      DxfBuilder().add(101, "Embedded Object").add(1, "X").add(1001, "APP").add(1000, "note"), read_attrib);
  EXPECT_EQ(with_xdata.value, "X");
  ASSERT_EQ(with_xdata.common.extended_data().size(), 1u)
      << "1001 ends the embedded text and is read as xdata";
  EXPECT_EQ(with_xdata.common.extended_data()[0].application_name, "APP");
}

// The embedded object is an MTEXT in its own groups; the attribute keeps it as a DWG read does, so
// that it is drawn where the MTEXT stands, not at the attribute's own point.
TEST(TextReadersTest, EmbeddedMTextIsKept) {
  // The same codes appear on both sides of the 101 with different owners. The 40 of 7 and the
  // point (1, 2) belong to the attribute, while the 40 of 2.5 and the point (5, 6) belong to the
  // MTEXT. The 71 changes meaning too: 2 is the multiline kind before the 101, and 5 is the
  // attachment point after it.
  const DxfBuilder groups = DxfBuilder()
                                .add_point(10, 1, 2, 0)
                                .add(40, "7")
                                .add(100, "AcDbAttribute")
                                .add(71, "2")
                                .add(101, "Embedded Object")
                                .add_point(10, 5, 6, 0)
                                .add(40, "2.5")
                                .add(41, "30")
                                .add(46, "0")
                                .add(71, "5")
                                .add(72, "1")
                                .add(1, "A\\PB")
                                .add(73, "2")
                                .add(44, "1.5")
                                .add_point(11, 0, 1, 0)
                                .add(8, "NotTheMText")
                                .add(1001, "APP");
  const Attribute attribute = read_record(groups, read_attrib);
  const AttributeDefinition definition = read_record(groups, read_attdef);
  // Both readers got the same groups, so one set of checks covers the two boxes. The pointers are
  // good for the loop because the records they point into outlive it.
  for (const Box<MText>* boxed : {&attribute.mtext, &definition.mtext}) {
    ASSERT_TRUE(boxed->has_value());
    const MText& m = **boxed;
    expect_point(m.insertion_point, {5, 6, 0});
    EXPECT_DOUBLE_EQ(m.height, 2.5);
    EXPECT_DOUBLE_EQ(m.rect_width, 30);
    EXPECT_FALSE(m.rect_height) << "a zero height is none";
    EXPECT_EQ(m.attachment_point, 5);
    EXPECT_EQ(m.contents, "A\\PB");
    EXPECT_EQ(m.line_spacing_style, 2);
    EXPECT_DOUBLE_EQ(m.line_spacing_factor, 1.5);
    // No rotation angle is given here, just the direction (0, 1) of the text's X axis, whose angle
    // is atan2(1, 0), a quarter turn.
    EXPECT_NEAR(m.rotation, kPi / 2, 1e-12) << "from the x axis (0, 1)";
    EXPECT_EQ(m.common.layer, "0") << "the record's common groups are not the MTEXT's";
  }
  // The embedded groups must not leak back: the attribute keeps the point and height read before
  // the 101. The text is the exception, because the attribute's value follows the MTEXT's
  // contents.
  expect_point(attribute.insertion_point, {1, 2, 0});
  EXPECT_DOUBLE_EQ(attribute.height, 7);
  EXPECT_EQ(attribute.value, "A\\PB");
  EXPECT_EQ(attribute.common.extended_data().size(), 1u);
  EXPECT_FALSE(read_record(DxfBuilder().add(1, "one line"), read_attrib).mtext.has_value())
      << "no embedded object, no MTEXT";
}

TEST(TextReadersTest, AttributeFlagsColourAndExtrusion) {
  // The 70 is a set of bits: 9 is 8 + 1, where 1 means invisible and 8 means preset. The bits 2
  // and 4 are clear, so constant and verify stay false.
  const Attribute flags = read_record(DxfBuilder().add(70, "9"), read_attrib);
  EXPECT_TRUE(flags.invisible);
  EXPECT_TRUE(flags.preset);
  EXPECT_FALSE(flags.constant);
  EXPECT_FALSE(flags.verify);

  // 65280 is 0x00FF00, pure green. Fed the same order, ATTDEF holds on to the true colour although
  // a 62 follows, while ATTRIB lets the later group win as LINE does.
  const DxfBuilder rgb_then_index = DxfBuilder().add(420, "65280").add(62, "1");
  EXPECT_EQ(read_record(rgb_then_index, read_attdef).common.color, EntityColor::from_rgb(0, 255, 0));
  EXPECT_EQ(read_record(rgb_then_index, read_attrib).common.color, EntityColor::from_index(1));

  // Both attribute records keep their extrusion: a mirrored attribute must stay mirrored.
  const DxfBuilder extruded = DxfBuilder().add_point(210, 0, 0, -1);
  expect_point(read_record(extruded, read_attrib).normal, {0, 0, -1});
  expect_point(read_record(extruded, read_attdef).normal, {0, 0, -1});
}

TEST(TextReadersTest, AttributeDefinitionFields) {
  const AttributeDefinition definition = read_record(DxfBuilder()
                                                         .add(8, "L")
                                                         .add_point(10, 1, 2, 0)
                                                         .add(40, "3")
                                                         .add(1, "default")
                                                         .add(7, "Mono")
                                                         .add(100, "AcDbAttributeDefinition")
                                                         .add(3, "Prompt?")
                                                         .add(2, "TAG")
                                                         .add(70, "2")
                                                         .add(74, "2"),
                                                     read_attdef);
  EXPECT_EQ(definition.tag, "TAG");
  EXPECT_EQ(definition.prompt, "Prompt?");
  EXPECT_EQ(definition.value, "default");
  EXPECT_EQ(definition.common.layer, "L");
  EXPECT_EQ(definition.style_name, "Mono");
  expect_point(definition.insertion_point, {1, 2, 0});
  EXPECT_DOUBLE_EQ(definition.height, 3);
  EXPECT_TRUE(definition.constant);
  // Attribute records give their vertical alignment in 74, where TEXT gives it in 73.
  EXPECT_EQ(definition.vertical_alignment, 2);
}

TEST(InsertReaderTest, ScalesCountsAndRotation) {
  // A scale too close to zero is replaced by 1e-12, so a block can never be flattened to nothing
  // or cause a division by zero. The sign of such a value is lost: -1e-20 becomes +1e-12. An
  // ordinary negative scale, here the -2, is a mirroring and is kept.
  const Insert tiny =
      read_record(DxfBuilder().add(41, "0").add(42, "-2").add(43, "-1e-20"), read_insert_record);
  EXPECT_DOUBLE_EQ(tiny.x_scale, 1e-12);
  EXPECT_DOUBLE_EQ(tiny.y_scale, -2);
  EXPECT_DOUBLE_EQ(tiny.z_scale, 1e-12);

  // Counts below 1 are raised to 1, since an insert stands for at least one copy of its block.
  const Insert single = read_record(DxfBuilder().add(70, "0").add(71, "-5"), read_insert_record);
  EXPECT_EQ(single.column_count, 1);
  EXPECT_EQ(single.row_count, 1);

  // Columns come first: 70 and 44 are the column count and spacing, 71 and 45 those of the rows.
  // Counts above 1 do not by themselves set is_minsert.
  const Insert array = read_record(
      DxfBuilder().add(2, "B1").add(70, "3").add(71, "2").add(44, "10").add(45, "5").add(50, "90"),
      read_insert_record);
  EXPECT_EQ(array.block_name, "B1");
  EXPECT_EQ(array.column_count, 3);
  EXPECT_EQ(array.row_count, 2);
  EXPECT_DOUBLE_EQ(array.column_spacing, 10);
  EXPECT_DOUBLE_EQ(array.row_spacing, 5);
  EXPECT_DOUBLE_EQ(array.rotation, kPi / 2);
  EXPECT_FALSE(array.is_minsert);

  // 255 is 0x0000FF, blue. The INSERT keeps the true colour against a later 62, like ATTDEF, RAY
  // and XLINE.
  EXPECT_EQ(read_record(DxfBuilder().add(420, "255").add(62, "2"), read_insert_record).common.color,
            EntityColor::from_rgb(0, 0, 255));
}

TEST(InsertReaderTest, ViewRepresentationHandle) {
  // The 330 normally names the owner, but inside the view-representation part it names the
  // representation, and the owner then stays 0.
  const Insert marked =
      read_record(DxfBuilder().add(100, "AcDbViewRepBlockReference").add(330, "1A"), read_insert_record);
  EXPECT_EQ(marked.view_rep_handle, std::optional<Handle>(0x1A));
  EXPECT_EQ(marked.common.owner, 0u);

  // Three 330 groups go to two fields according to the marker in force: 1F is the owner, 2B the
  // view representation and 3C the owner again. The last one replaces 1F, so here the later owner
  // wins.
  const Insert owner_first = read_record(DxfBuilder()
                                             .add(330, "1F")
                                             .add(100, " acdbviewrepblockreference ")
                                             .add(330, "2B")
                                             .add(100, "AcDbBlockReference")
                                             .add(330, "3C"),
                                         read_insert_record);
  EXPECT_EQ(owner_first.view_rep_handle, std::optional<Handle>(0x2B))
      << "the marker is trimmed, case ignored";
  EXPECT_EQ(owner_first.common.owner, 0x3Cu) << "a later marker ends the view-representation groups";
}

TEST(InsertReaderTest, AttributesUpToSeqend) {
  const DxfBuilder attributes = DxfBuilder()
                                    .add(2, "B")
                                    .add(66, "1")
                                    .add(0, "ATTRIB")
                                    .add(2, "T1")
                                    .add(1, "one")
                                    .add(0, "ATTRIB")
                                    .add(2, "T2")
                                    .add(1, "two")
                                    .add(0, " seqend ")
                                    .add(5, "FF")
                                    .add(8, "0");
  // read_record also checks where the reader stopped: the two attributes, the SEQEND and its own 5
  // and 8 must all be consumed, leaving the LINE as the next record. The " seqend " name is
  // matched without its blanks and in either case.
  const Insert insert = read_record(attributes, read_insert_record);
  ASSERT_EQ(insert.attributes.size(), 2u);
  EXPECT_EQ(insert.attributes[0].tag, "T1");
  EXPECT_EQ(insert.attributes[1].value, "two");
  EXPECT_EQ(insert.spare_handle, std::optional<Handle>(0xFF)) << "the SEQEND's handle, as a DWG read names it";

  // Without 66 the records that follow are the dispatcher's.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(
      DxfBuilder().add(2, "B").add(0, "ATTRIB").add(2, "T").add(0, "SEQEND"));
  // The reader must stop in front of the ATTRIB. Taking it without the 66 would swallow a record
  // that belongs to whoever reads next.
  Result<Insert> plain = read_insert_record(reader);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->attributes.empty());
  Result<std::optional<CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "ATTRIB"));

  // 66 = 1 and straight another record: no attributes, the record is left.
  EXPECT_TRUE(read_record(DxfBuilder().add(66, "1"), read_insert_record).attributes.empty());
  // 66 that is no integer clears the flag.
  DxfCodeReader cleared = orvane::testing::dxf_code_reader(
      DxfBuilder().add(66, "1").add(66, "x").add(0, "ATTRIB").add(0, "SEQEND"));
  ASSERT_TRUE(read_insert_record(cleared));
  next = cleared.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "ATTRIB"));

  // The input ends after one ATTRIB: the INSERT keeps it.
  DxfCodeReader cut =
      orvane::testing::dxf_code_reader(DxfBuilder().add(66, "1").add(0, "ATTRIB").add(2, "T"));
  Result<Insert> kept = read_insert_record(cut);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->attributes.size(), 1u);
  EXPECT_EQ(kept->attributes[0].tag, "T");
  EXPECT_FALSE(kept->spare_handle) << "no SEQEND, no handle";
}

TEST(UnknownEntityReaderTest, KeepsWhatTheCommonCodeDoesNotTake) {
  // The name is passed in because the group 0 that carries it has already been read. With a handle
  // and an owner alone, both go to the common part and nothing is left to keep as raw groups.
  const UnknownEntity handles_only =
      read_record(DxfBuilder().add(5, "2F").add(330, "1F"),
                  [](DxfCodeReader& r) { return read_unknown_entity(r, "Foo"); });
  EXPECT_EQ(handles_only.class_name, "Foo");
  EXPECT_EQ(handles_only.common.handle, 0x2Fu);
  EXPECT_EQ(handles_only.common.owner, 0x1Fu);
  EXPECT_FALSE(handles_only.groups) << "no kept groups means absent, not empty";

  const UnknownEntity kept = read_record(DxfBuilder().add(8, "L").add(62, "3").add(10, " 1.5").add(10, "2"),
                                         [](DxfCodeReader& r) { return read_unknown_entity(r, "WIDGET"); });
  // For an unknown name the layer and colour are not interpreted: the common part stays at its
  // defaults, and the 8 and 62 are kept as text among the groups. Their order, the repeated 10 and
  // the leading blank of " 1.5" are kept as well, so the list matches what was read.
  EXPECT_EQ(kept.common.layer, "0");
  EXPECT_EQ(kept.common.color, EntityColor::by_layer());
  ASSERT_TRUE(kept.groups);
  const std::vector<TextGroup> expected = {{8, "L"}, {62, "3"}, {10, " 1.5"}, {10, "2"}};
  EXPECT_EQ(*kept.groups, expected);

  // A hatch-like record names other objects with later 330 (or 5) groups: they stay groups, the
  // first 330 stays the owner and the first 5 the handle.
  const UnknownEntity owned =
      read_record(DxfBuilder().add(5, "2F").add(330, "1F").add(91, "1").add(330, "2A").add(5, "2B"),
                  [](DxfCodeReader& r) { return read_unknown_entity(r, "HATCH"); });
  EXPECT_EQ(owned.common.owner, 0x1Fu);
  EXPECT_EQ(owned.common.handle, 0x2Fu);
  // The first 5 and 330 are missing from this list because the common part took them; the later
  // ones stay in their place after the 91. Letting them overwrite the common part, as a later 330
  // does in an INSERT, would give the record a wrong owner and handle and lose the references.
  const std::vector<TextGroup> later = {{91, "1"}, {330, "2A"}, {5, "2B"}};
  ASSERT_TRUE(owned.groups);
  EXPECT_EQ(*owned.groups, later);
}

}  // namespace entity_readers_test
}  // namespace korvidan
