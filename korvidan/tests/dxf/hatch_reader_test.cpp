// The HATCH and MPOLYGON reader: boundary paths with their edges and source handles, pattern lines,
// seed points and gradients, each read from text and binary DXF made from one fixture, and the
// "Parse error" failures that the ENTITIES section notes before it reads on.
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace hatch_reader_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

constexpr DxfForm kForms[] = {DxfForm::Text, DxfForm::Binary};

// Reads one HATCH (or MPOLYGON) record from the groups followed by a LINE record and checks that the
// reader stopped in front of the LINE.
Hatch read_hatch_groups(const DxfBuilder& groups, DxfForm form, bool multi_polygon = false) {
  // The fixture is copied because the closing record is added to it, and the same groups are often
  // read again in the other form.
  DxfBuilder input = groups;
  input.add(0, "LINE");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(input, form);
  Result<Hatch> hatch = read_hatch(reader, multi_polygon);
  EXPECT_TRUE(hatch) << hatch.error().to_string();
  Result<std::optional<CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "LINE")) << "the next record's group 0 is given back";
  // After a failed read the caller gets a default Hatch and its checks still run. Callers
  // therefore assert the sizes of lists before they index into them.
  return hatch ? std::move(*hatch) : Hatch{};
}

// No group is required, and a record with none of them reads as a solid hatch of scale 1 facing
// +Z. The helper's own check is what tells this successful read from its fallback Hatch{}.
TEST(HatchReaderTest, EmptyRecordKeepsTheDefaults) {
  const Hatch hatch = read_hatch_groups(DxfBuilder(), DxfForm::Text);
  EXPECT_EQ(hatch.pattern_name, "SOLID");
  EXPECT_TRUE(hatch.solid_fill);
  EXPECT_EQ(hatch.pattern_type, 1);
  EXPECT_DOUBLE_EQ(hatch.pattern_scale, 1.0);
  EXPECT_TRUE(hatch.boundary_paths.empty());
  EXPECT_EQ(hatch.normal, (Vector3{0, 0, 1}));
  EXPECT_FALSE(hatch.is_mpolygon);
}

// One record with a polyline path, an edge path of all four edge kinds, source handles, a pattern,
// seed points and a gradient.
DxfBuilder full_hatch() {
  // The meaning of many codes here depends on where they stand. 72 is a flag in a polyline path
  // but the edge type in an edge path; 73 is the closed flag, an arc's direction or a spline's
  // rational flag; 42 is a bulge or a weight; 97 counts fit points or source handles. Moving a
  // group can therefore change what it is read as.
  DxfBuilder b;
  b.add(100, "AcDbEntity").add(8, "Hatches").add(62, "3").add(370, "25");
  b.add(100, "AcDbHatch").add_point(10, 0, 0, 7.5).add_point(210, 0, 0, -1).add(2, "ANGLE");
  b.add(70, "0").add(71, "1").add(91, "2");
  // A closed polyline path with bulges, its header in an unusual order.
  b.add(92, "7").add(93, "3").add(72, "1").add(73, "1");
  // Each group 10 opens a new vertex. The second vertex has no 42, so the next 10 must close it
  // with a bulge of 0 rather than carry over the 0.5 of the first.
  b.add(10, "0").add(20, "0").add(42, "0.5").add(10, "4").add(20, "0").add(10, "4").add(20, "3").add(42,
                                                                                                     "-1");
  b.add(97, "1").add(330, "2A");
  // An edge path.
  b.add(92, "1").add(93, "4");
  b.add(72, "1").add(10, "0").add(20, "0").add(11, "5").add(21, "0");
  // Angles are written in degrees, here 90 to 180, and the 73 of 0 makes the arc run clockwise.
  b.add(72, "2").add(10, "1").add(20, "2").add(40, "3").add(50, "90").add(51, "180").add(73, "0");
  // This edge has no 73. The 72 that follows already opens the next edge, so the ellipse keeps its
  // default direction, counterclockwise.
  b.add(72, "3").add(10, "1").add(20, "1").add(11, "2").add(21, "0").add(40, "0.5").add(50, "0").add(51,
                                                                                                     "90");
  // The counts come first: 95 announces the 4 knots and 96 the 2 control points that follow. The
  // 73 of 1 marks the spline as rational.
  b.add(72, "4").add(94, "3").add(73, "1").add(74, "0").add(95, "4").add(96, "2");
  b.add(40, "0").add(40, "0").add(40, "1").add(40, "1");
  b.add(10, "0").add(20, "0").add(42, "2").add(10, "3").add(20, "4");
  // This 97 counts fit points, which the 11 right after it shows. The 12 and 13 pairs are the
  // start and end tangents.
  b.add(97, "1").add(11, "1").add(21, "1").add(12, "1").add(22, "0").add(13, "0").add(23, "1");
  // The second 97 belongs to the path and says that it has no source handles.
  b.add(97, "0");
  b.add(75, "1").add(76, "1").add(52, "45").add(41, "2").add(77, "0");
  b.add(78, "2");
  // The 79 gives the number of 49 dashes of this line, and the next 53 starts another line. The
  // second line has a 79 of 0 and so an empty dash list.
  b.add(53, "45").add(43, "0").add(44, "0").add(45, "-1").add(46, "1").add(79, "2").add(49, "0.5").add(
      49, "-0.25");
  b.add(53, "135").add(43, "1").add(44, "1").add(45, "0").add(46, "2").add(79, "0");
  // 98 announces two seed points. These 10/20 pairs stand after the paths and the pattern, and are
  // neither vertices nor the elevation point.
  b.add(47, "0.01").add(98, "2").add(10, "1").add(20, "1").add(10, "2").add(20, "2");
  b.add(450, "1").add(451, "0").add(452, "1").add(453, "2").add(460, "30").add(461, "0.5").add(462, "1");
  // Each 463 opens a gradient entry, and the colour after it belongs to that entry: 63 is an
  // index, 421 a true colour packed as 0xRRGGBB. 16744448 is 0xFF8000, hence red 255, green 128,
  // blue 0.
  b.add(463, "0").add(63, "5").add(463, "1").add(421, "16744448").add(470, "LINEAR");
  return b;
}

TEST(HatchReaderTest, ReadsEveryStructureOfTheRecord) {
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const Hatch hatch = read_hatch_groups(full_hatch(), form);
    EXPECT_EQ(std::string(hatch.common.layer), "Hatches");
    EXPECT_EQ(hatch.common.color, EntityColor::from_index(3));
    EXPECT_EQ(hatch.common.line_weight, LineWeight::of_value(25));
    EXPECT_EQ(hatch.pattern_name, "ANGLE");
    EXPECT_DOUBLE_EQ(hatch.elevation, 7.5);
    EXPECT_EQ(hatch.normal, (Vector3{0, 0, -1}));
    EXPECT_FALSE(hatch.solid_fill);
    EXPECT_TRUE(hatch.associative);
    EXPECT_EQ(hatch.hatch_style, 1);
    // Written as 45 degrees and kept in radians, like the edge and pattern line angles checked
    // below.
    EXPECT_DOUBLE_EQ(hatch.pattern_angle, std::numbers::pi / 4);
    EXPECT_DOUBLE_EQ(hatch.pattern_scale, 2);
    EXPECT_DOUBLE_EQ(hatch.pixel_size, 0.01);

    ASSERT_EQ(hatch.boundary_paths.size(), 2u);
    const HatchBoundaryPath& outer = hatch.boundary_paths[0];
    // 7 contains the bit of value 2, which makes this a polyline path whose 93 counts vertices.
    // The second path's 92 is 1, without that bit, so its 93 counts edges.
    EXPECT_EQ(outer.flags, 7u);
    EXPECT_EQ(outer.source_handles, std::vector<Handle>{0x2A});
    // A polyline path is held as one edge that owns all its vertices, so edges.size() is 1 however
    // many vertices there are.
    ASSERT_EQ(outer.edges.size(), 1u);
    const auto& polyline = std::get<HatchPolylineEdge>(outer.edges[0]);
    EXPECT_TRUE(polyline.closed);
    ASSERT_EQ(polyline.vertices.size(), 3u);
    EXPECT_DOUBLE_EQ(polyline.vertices[0].bulge, 0.5);
    EXPECT_DOUBLE_EQ(polyline.vertices[1].bulge, 0.0) << "a vertex without 42 has no bulge";
    EXPECT_DOUBLE_EQ(polyline.vertices[2].y, 3);
    EXPECT_DOUBLE_EQ(polyline.vertices[2].bulge, -1);

    const HatchBoundaryPath& edges = hatch.boundary_paths[1];
    ASSERT_EQ(edges.edges.size(), 4u);
    const auto& line = std::get<HatchLineEdge>(edges.edges[0]);
    EXPECT_DOUBLE_EQ(line.end.x, 5);
    const auto& arc = std::get<HatchCircularArcEdge>(edges.edges[1]);
    EXPECT_DOUBLE_EQ(arc.radius, 3);
    EXPECT_DOUBLE_EQ(arc.start_angle, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(arc.end_angle, std::numbers::pi);
    EXPECT_FALSE(arc.counterclockwise);
    const auto& ellipse = std::get<HatchEllipticArcEdge>(edges.edges[2]);
    EXPECT_EQ(ellipse.major_axis, (Vector2{2, 0}));
    EXPECT_DOUBLE_EQ(ellipse.minor_ratio, 0.5);
    EXPECT_DOUBLE_EQ(ellipse.end_angle, std::numbers::pi / 2) << "elliptic angles are written in degrees";
    EXPECT_TRUE(ellipse.counterclockwise);
    const auto& spline = std::get<HatchSplineEdge>(edges.edges[3]);
    EXPECT_EQ(spline.degree, 3u);
    EXPECT_TRUE(spline.rational);
    EXPECT_EQ(spline.knots, (std::vector<double>{0, 0, 1, 1}));
    ASSERT_EQ(spline.control_points.size(), 2u);
    EXPECT_DOUBLE_EQ(spline.control_points[0].weight, 2);
    EXPECT_DOUBLE_EQ(spline.control_points[1].weight, 1) << "a control point without 42 weighs 1";
    EXPECT_EQ(spline.fit_points, (std::vector<Vector2>{Vector2{1, 1}}));
    EXPECT_EQ(spline.start_tangent, (Vector2{1, 0}));
    EXPECT_EQ(spline.end_tangent, (Vector2{0, 1}));
    EXPECT_TRUE(edges.source_handles.empty());

    ASSERT_EQ(hatch.pattern_lines.size(), 2u);
    EXPECT_DOUBLE_EQ(hatch.pattern_lines[0].angle, std::numbers::pi / 4);
    EXPECT_EQ(hatch.pattern_lines[0].dash_lengths, (std::vector<double>{0.5, -0.25}));
    EXPECT_EQ(hatch.pattern_lines[1].offset, (Vector2{0, 2}));
    EXPECT_TRUE(hatch.pattern_lines[1].dash_lengths.empty());
    EXPECT_EQ(hatch.seed_points, (std::vector<Vector2>{{1, 1}, {2, 2}}));

    EXPECT_TRUE(hatch.is_gradient);
    EXPECT_TRUE(hatch.single_color_gradient);
    // This angle stays as written in 460, without the conversion to radians that the pattern angle
    // gets.
    EXPECT_DOUBLE_EQ(hatch.gradient_angle, 30);
    EXPECT_EQ(hatch.gradient_name, "LINEAR");
    ASSERT_EQ(hatch.gradient_colors.size(), 2u);
    EXPECT_EQ(hatch.gradient_colors[0].color, EntityColor::from_index(5));
    EXPECT_EQ(hatch.gradient_colors[1].color, EntityColor::from_rgb(255, 128, 0));
  }
}

// Each block feeds a short group list that leaves out or reorders something, and checks that the
// reader recovers without an error.
TEST(HatchReaderTest, EdgeCasesOfTheGroupStream) {
  // An empty path hands its source handles to the next path; an unknown edge type is ignored.
  const Hatch handles = read_hatch_groups(DxfBuilder()
                                              .add(92, "1")
                                              .add(97, "1")
                                              .add(330, "A")
                                              .add(92, "1")
                                              .add(72, "5")
                                              .add(72, "1")
                                              .add(11, "1")
                                              .add(21, "1"),
                                          DxfForm::Text);
  // Two 92 groups give one path: the first gathered no edge and is dropped, but its handle A moves
  // to the path that follows. The edge list holds one entry because the type 5 adds nothing.
  ASSERT_EQ(handles.boundary_paths.size(), 1u);
  EXPECT_EQ(handles.boundary_paths[0].source_handles, std::vector<Handle>{0xA});
  EXPECT_EQ(handles.boundary_paths[0].edges.size(), 1u);

  // 10/20/30 after the first 92 leave the elevation alone.
  const Hatch elevation = read_hatch_groups(
      DxfBuilder().add_point(10, 0, 0, 2).add(92, "0").add_point(10, 0, 0, 9), DxfForm::Text);
  // Once a 92 has been read, a group 10/20/30 no longer sets the elevation, so the 9 is passed
  // over.
  EXPECT_DOUBLE_EQ(elevation.elevation, 2);

  // A true colour wins over 62 in either order.
  for (bool true_colour_first : {true, false}) {
    // Both orders are needed: a reader that let the latest colour win would pass with 62 first and
    // fail with 420 first. 255 is 0x0000FF, pure blue.
    DxfBuilder groups;
    if (true_colour_first) groups.add(420, "255");
    groups.add(62, "1");
    if (!true_colour_first) groups.add(420, "255");
    EXPECT_EQ(read_hatch_groups(groups, DxfForm::Text).common.color, EntityColor::from_rgb(0, 0, 255));
  }

  // A line of a pattern whose dashes run short: the next line starts at the group after them.
  const Hatch pattern = read_hatch_groups(
      DxfBuilder().add(78, "2").add(53, "0").add(79, "2").add(49, "1").add(53, "90").add(79, "0"),
      DxfForm::Text);
  // The first line announces 2 dashes and gives 1. The 53 in place of the second dash must not be
  // swallowed, since it carries the angle of the next line.
  ASSERT_EQ(pattern.pattern_lines.size(), 2u);
  EXPECT_EQ(pattern.pattern_lines[0].dash_lengths, std::vector<double>{1});
  EXPECT_DOUBLE_EQ(pattern.pattern_lines[1].angle, std::numbers::pi / 2);

  // A large line count with nothing behind it makes no run of empty lines.
  const Hatch no_lines = read_hatch_groups(DxfBuilder().add(78, "30000").add(47, "1"), DxfForm::Text);
  // The count is an upper bound on what is read, not a number of entries to create. The 47 behind
  // it ends the lines and is still read as the pixel size.
  EXPECT_TRUE(no_lines.pattern_lines.empty());
  EXPECT_DOUBLE_EQ(no_lines.pixel_size, 1);

  // A gradient colour before any 463 has no entry to colour.
  const Hatch gradient =
      read_hatch_groups(DxfBuilder().add(450, "1").add(63, "5").add(463, "0"), DxfForm::Text);
  // The 63 comes before the 463 that opens the entry, so it is dropped, and the entry keeps the
  // by-layer colour.
  ASSERT_EQ(gradient.gradient_colors.size(), 1u);
  EXPECT_EQ(gradient.gradient_colors[0].color, EntityColor::by_layer());
}

// An associative path of one spline edge, then the given groups. Files before R2010 write no fit
// data: the 97 after the control points is the path's count of source handles.
// An elliptic edge's parameters are written in degrees, as a circular edge's angles are: 50 = 0,
// 51 = 90 is a quarter of the ellipse, not a whole one.
TEST(HatchReaderTest, EllipticEdgeParametersAreDegrees) {
  // The angles are a separate piece so that one row can leave them out. 50 and 51 are then absent,
  // and the edge must cover the whole ellipse from 0 to 2 pi, not collapse to an empty arc.
  struct Case {
    DxfBuilder angles;
    double start, end;
    const char* why;
  };
  const Case cases[] = {
      {DxfBuilder().add(50, "0").add(51, "90"), 0, std::numbers::pi / 2, "a quarter"},
      {DxfBuilder().add(50, "270").add(51, "360"), 3 * std::numbers::pi / 2, 2 * std::numbers::pi,
       "the last quarter"},
      {DxfBuilder(), 0, 2 * std::numbers::pi, "without them: the whole ellipse"},
  };
  for (const Case& c : cases) {
    DxfBuilder b;
    b.add(71, "1").add(91, "1").add(92, "1").add(93, "1");
    b.add(72, "3").add(10, "0").add(20, "0").add(11, "2").add(21, "0").add(40, "0.5");
    // Spliced in between the axis ratio and the direction flag, where 50 and 51 stand in an
    // elliptic edge.
    b.append(c.angles).add(73, "1").add(97, "0");
    const Hatch hatch = read_hatch_groups(b, DxfForm::Text);
    ASSERT_EQ(hatch.boundary_paths.size(), 1u) << c.why;
    ASSERT_EQ(hatch.boundary_paths[0].edges.size(), 1u) << c.why;
    const auto& edge = std::get<HatchEllipticArcEdge>(hatch.boundary_paths[0].edges[0]);
    EXPECT_DOUBLE_EQ(edge.start_angle, c.start) << c.why;
    // 360 degrees has to stay 2 pi. Wrapped to 0, the last quarter would end before its start at 3
    // pi / 2.
    EXPECT_DOUBLE_EQ(edge.end_angle, c.end) << c.why;
  }
}

TEST(HatchReaderTest, ASplineEdgeHasFitDataOnlyWhenItsGroupsFollow) {
  // Builds everything through the last control point, so each row begins at exactly the 97 whose
  // meaning is in question.
  const auto spline_path = [](const DxfBuilder& after_control_points) {
    DxfBuilder b;
    b.add(71, "1").add(92, "1").add(93, "1");
    b.add(72, "4").add(94, "1").add(73, "0").add(74, "0").add(95, "4").add(96, "2");
    b.add(40, "0").add(40, "0").add(40, "1").add(40, "1");
    b.add(10, "0").add(20, "0").add(10, "5").add(20, "5");
    return b.append(after_control_points);
  };
  struct Case {
    const char* why;
    DxfBuilder after;
    std::vector<Vector2> fit_points;
    Vector2 end_tangent;
    std::vector<Handle> source_handles;
  };
  // The group after the 97 settles what it counts. A 330 makes it the path's handle count; 11, 12
  // or 13 make it the edge's fit data; another 97 means the first was a fit count of 0 and the
  // second is the path's. In the last row 75 follows, and a count of 0 leaves both lists empty
  // either way.
  const Case cases[] = {
      {"an older file: the 97 is the path's",
       DxfBuilder().add(97, "2").add(330, "2B").add(330, "2C"),
       {},
       {},
       {0x2B, 0x2C}},
      {"fit points, then the path's 97",
       DxfBuilder().add(97, "1").add(11, "2").add(21, "3").add(13, "0").add(23, "1").add(97, "1").add(330,
                                                                                                      "2B"),
       {{2, 3}},
       {0, 1},
       {0x2B}},
      {"no fit points but tangents",
       DxfBuilder().add(97, "0").add(12, "1").add(13, "0").add(23, "1"),
       {},
       {0, 1},
       {}},
      {"no fit points, then the path's 97",
       DxfBuilder().add(97, "0").add(97, "1").add(330, "2B"),
       {},
       {},
       {0x2B}},
      {"an older file's path without handles", DxfBuilder().add(97, "0").add(75, "1"), {}, {}, {}},
  };
  for (const Case& c : cases) {
    for (DxfForm form : kForms) {
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const Hatch hatch = read_hatch_groups(spline_path(c.after), form);
      ASSERT_EQ(hatch.boundary_paths.size(), 1u);
      const HatchBoundaryPath& path = hatch.boundary_paths[0];
      ASSERT_EQ(path.edges.size(), 1u);
      const auto& spline = std::get<HatchSplineEdge>(path.edges[0]);
      // Checked in each row because the control points must end at the 97, whichever meaning it
      // turns out to have.
      EXPECT_EQ(spline.control_points.size(), 2u);
      EXPECT_EQ(spline.fit_points, c.fit_points);
      EXPECT_EQ(spline.end_tangent, c.end_tangent);
      EXPECT_EQ(path.source_handles, c.source_handles);
    }
  }
}

TEST(HatchReaderTest, MultiPolygonTakesItsOwnGroupsAfterItsMarker) {
  // 62, 11 and 21 are written on both sides of the marker with different values. Read as an
  // MPOLYGON, the 62 before the marker is the entity's colour and the one after it the fill
  // colour, while the 9, 9 before the marker must not become the x direction.
  const DxfBuilder groups = DxfBuilder()
                                .add(62, "1")
                                .add(11, "9")
                                .add(21, "9")
                                .add(100, "AcDbMPolygon")
                                .add(62, "4")
                                .add(11, "0")
                                .add(21, "1")
                                .add(99, "2");
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const Hatch polygon = read_hatch_groups(groups, form, true);
    EXPECT_TRUE(polygon.is_mpolygon);
    EXPECT_EQ(polygon.common.color, EntityColor::from_index(1));
    EXPECT_EQ(polygon.fill_color, EntityColor::from_index(4));
    EXPECT_EQ(polygon.x_direction, (Vector2{0, 1}));
    EXPECT_EQ(polygon.degenerate_path_count, 2);
    // The same groups read as a HATCH: the second 62 simply replaces the first, which leaves
    // colour 4, and 11/21 do not touch the x direction.
    const Hatch hatch = read_hatch_groups(groups, form, false);
    EXPECT_EQ(hatch.common.color, EntityColor::from_index(4)) << "a HATCH has no fill colour";
    EXPECT_EQ(hatch.x_direction, (Vector2{1, 0}));
  }
}

// A list whose count says fewer items than the file gives keeps every item given, and what follows
// the list is still read where it stands.
TEST(HatchReaderTest, ListsKeepWhatTheFileGivesWhateverTheirCounts) {
  // Expected results are flat lists over all paths and lines of the hatch, so a row names just
  // what it is about and leaves the other lists empty. The empty ones are compared too, which
  // shows that no stray vertex, handle or dash appeared.
  struct Case {
    const char* why;
    DxfBuilder groups;
    std::vector<Vector2> vertices;
    std::vector<double> bulges;
    std::vector<Handle> source_handles;
    std::vector<std::vector<double>> dashes;
    double second_line_angle;
  };
  // Each count is too small: 3 vertices announced and 4 given, 1 and 3, 1 dash and 2. Items go on
  // being taken while their group codes continue, and the first other code, such as 97 or 53, ends
  // the list. A reader that stopped at the count would lose the rest or take it for something
  // else.
  const Case cases[] = {
      {"a polyline path that says 3 vertices and gives 4 is a square",
       DxfBuilder()
           .add(92, "2")
           .add(72, "0")
           .add(73, "1")
           .add(93, "3")
           .add(10, "0")
           .add(20, "0")
           .add(10, "4")
           .add(20, "0")
           .add(10, "4")
           .add(20, "4")
           .add(10, "0")
           .add(20, "4")
           .add(97, "1")
           .add(330, "2A"),
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
       {0, 0, 0, 0},
       {0x2A},
       {},
       0},
      {"the vertices past the count keep their bulges",
       DxfBuilder()
           .add(92, "2")
           .add(72, "1")
           .add(73, "1")
           .add(93, "1")
           .add(10, "0")
           .add(20, "0")
           .add(42, "0.5")
           .add(10, "2")
           .add(20, "0")
           .add(10, "2")
           .add(20, "2")
           .add(42, "-1"),
       {{0, 0}, {2, 0}, {2, 2}},
       {0.5, 0, -1},
       {},
       {},
       0},
      {"a pattern line that says 1 dash and gives 2 keeps both, and the next line is read",
       DxfBuilder()
           .add(78, "2")
           .add(53, "0")
           .add(43, "0")
           .add(44, "0")
           .add(45, "0")
           .add(46, "1")
           .add(79, "1")
           .add(49, "1")
           .add(49, "-0.5")
           .add(53, "90")
           .add(43, "0")
           .add(44, "0")
           .add(45, "-1")
           .add(46, "0")
           .add(79, "0")
           .add(47, "0.5"),
       {},
       {},
       {},
       {{1, -0.5}, {}},
       std::numbers::pi / 2},
  };
  for (const Case& c : cases) {
    for (DxfForm form : kForms) {
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const Hatch hatch = read_hatch_groups(c.groups, form);
      std::vector<Vector2> vertices;
      std::vector<double> bulges;
      std::vector<Handle> source_handles;
      for (const HatchBoundaryPath& path : hatch.boundary_paths) {
        source_handles.insert(source_handles.end(), path.source_handles.begin(), path.source_handles.end());
        for (const HatchEdge& edge : path.edges) {
          // Vertices are gathered from polyline edges; an edge of any other kind adds nothing, so
          // a path misread as an edge path would show up as missing vertices.
          if (const auto* polyline = std::get_if<HatchPolylineEdge>(&edge)) {
            for (const HatchPolylineVertex& v : polyline->vertices) {
              vertices.push_back({v.x, v.y});
              bulges.push_back(v.bulge);
            }
          }
        }
      }
      EXPECT_EQ(vertices, c.vertices);
      EXPECT_EQ(bulges, c.bulges);
      EXPECT_EQ(source_handles, c.source_handles);
      std::vector<std::vector<double>> dashes;
      for (const HatchPatternLine& line : hatch.pattern_lines) dashes.push_back(line.dash_lengths);
      EXPECT_EQ(dashes, c.dashes);
      // The second line's angle and the pixel size matter to the pattern row alone. In the other
      // rows second_line_angle is a filler that is not compared.
      if (hatch.pattern_lines.size() > 1) {
        EXPECT_DOUBLE_EQ(hatch.pattern_lines[1].angle, c.second_line_angle);
        EXPECT_DOUBLE_EQ(hatch.pixel_size, 0.5) << "the group after the pattern reaches the main loop";
      }
    }
  }
}

// An MPOLYGON writes the version of its record in 70 and its solid-fill flag in 71, and its fill
// colour in 63 after the pattern data; the same groups of a HATCH keep their own meanings.
TEST(HatchReaderTest, MultiPolygonVersionFillFlagAndFillColour) {
  // Builds one square MPOLYGON whose pattern name and fill flag vary. The version is 1 in both
  // rows on purpose: taken as the fill flag, as in a HATCH, it would make the ANSI31 square solid.
  const auto polygon = [](const char* pattern, const char* solid_fill) {
    DxfBuilder b;
    b.add(100, "AcDbEntity").add(8, "0").add(100, "AcDbMPolygon").add(70, "1");
    b.add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, pattern).add(71, solid_fill).add(91, "1");
    b.add(92, "2").add(72, "0").add(73, "1").add(93, "4");
    b.add(10, "0").add(20, "0").add(10, "1").add(20, "0").add(10, "1").add(20, "1").add(10, "0").add(20, "1");
    b.add(76, "1").add(52, "0").add(41, "1").add(77, "0");
    // Wrapped in a string_view because comparing the bare pointer with a literal would compare
    // addresses. Pattern lines are written for the unfilled square only, which is why the solid
    // row expects none.
    if (std::string_view(solid_fill) == "0") {
      b.add(78, "1").add(53, "45").add(43, "0").add(44, "0").add(45, "-0.09").add(46, "0.09").add(79, "0");
    }
    // The fill colour stands after the pattern data and without a 463, so it must be taken as the
    // fill colour and not as a gradient colour.
    return b.add(63, "5").add(11, "1").add(21, "0").add(99, "0");
  };
  struct Case {
    const char* why;
    DxfBuilder groups;
    bool multi_polygon;
    bool solid_fill;
    bool associative;
    std::size_t pattern_lines;
    EntityColor fill_color;
  };
  // The solid row has 71 = 1 and expects associative to be false, so a reader that gave 71 its
  // HATCH meaning would fail there. The HATCH row turns this round: 70 = 0 clears the fill, 71 = 1
  // sets associativity, and 63 leaves the fill colour by layer.
  const Case cases[] = {
      {"an ANSI31 square is drawn with its pattern", polygon("ANSI31", "0"), true, false, false, 1,
       EntityColor::from_index(5)},
      {"a solid one is filled", polygon("SOLID", "1"), true, true, false, 0, EntityColor::from_index(5)},
      {"a HATCH: 70 is the solid fill, 71 the associativity, and it has no fill colour",
       DxfBuilder().add(100, "AcDbHatch").add(70, "0").add(71, "1").add(63, "5"), false, false, true, 0,
       EntityColor::by_layer()},
  };
  for (const Case& c : cases) {
    for (DxfForm form : kForms) {
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const Hatch hatch = read_hatch_groups(c.groups, form, c.multi_polygon);
      EXPECT_EQ(hatch.solid_fill, c.solid_fill);
      EXPECT_EQ(hatch.associative, c.associative);
      EXPECT_EQ(hatch.pattern_lines.size(), c.pattern_lines);
      EXPECT_EQ(hatch.fill_color, c.fill_color);
      // The HATCH row is written without any path, hence 0 there and one square for each polygon.
      ASSERT_EQ(hatch.boundary_paths.size(), c.multi_polygon ? 1u : 0u);
    }
  }
}

// Each failure of the fixed group order fails the record; the section notes it and reads on.
TEST(HatchReaderTest, FailuresAreNotedAndTheNextEntityIsRead) {
  // The message is the part after the section's fixed prefix and is compared in full, so a change
  // of wording in the reader has to be made here too.
  struct Case {
    const char* what;
    DxfBuilder groups;
    const char* message;
  };
  // Too many items are accepted elsewhere, but too few vertices fail: 3 are announced, 2 given,
  // and the reader meets the next record's group 0 where it wants a 10. The count of 2000000000
  // ends the same way after one vertex, so it must not be used to reserve memory up front. The two
  // bad 97 rows differ in the group that follows, 11 or 330, and that picks which count the
  // message names.
  const Case cases[] = {
      {"short polyline path",
       DxfBuilder().add(92, "2").add(93, "3").add(10, "0").add(20, "0").add(10, "1").add(20, "1"),
       "HATCH expected group 10, found 0"},
      {"huge polyline count", DxfBuilder().add(92, "2").add(93, "2000000000").add(10, "0").add(20, "0"),
       "HATCH expected group 10, found 0"},
      {"negative count", DxfBuilder().add(92, "2").add(93, "-1"),
       "Invalid HATCH polyline vertices count: -1"},
      {"count no number", DxfBuilder().add(98, "many"), "Invalid HATCH seed points count: many"},
      {"knot count", DxfBuilder().add(72, "4").add(95, "x"), "Invalid HATCH knots count: x"},
      {"fit count", DxfBuilder().add(72, "4").add(97, "-2").add(11, "0"),
       "Invalid HATCH fit points count: -2"},
      {"an older spline path's handle count", DxfBuilder().add(72, "4").add(97, "x").add(330, "1"),
       "Invalid HATCH boundary handles count: x"},
      {"bad handle", DxfBuilder().add(92, "1").add(97, "1").add(330, "ZZ"), "Invalid HATCH boundary handle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole document is read here, not read_hatch alone, because turning a failure into a note
    // and finding the next entity is the section's work. The CIRCLE behind the HATCH shows that it
    // finds its place again, even where the failing read had already met the circle's group 0.
    DxfBuilder body = DxfBuilder().section("ENTITIES").add(0, "HATCH").append(c.groups);
    body.add(0, "CIRCLE").add(40, "2").end_section().eof();
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(body, DxfForm::Text);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    bool noted = false;
    // The notes are searched rather than compared as a list, so other notes of the same read do
    // not disturb the test.
    for (const ReaderNote& note : outcome->document.notes.entries) {
      noted |= note.text == std::string("Entity record HATCH skipped: Parse error: ") + c.message;
    }
    EXPECT_TRUE(noted);
    std::size_t hatches = 0;
    std::size_t circles = 0;
    for (const SharedEntity& entity : outcome->document.entities) {
      // Each comparison adds 1 or 0, so the sums count the entities of the two kinds.
      hatches += entity->kind() == EntityKind::Hatch;
      circles += entity->kind() == EntityKind::Circle;
    }
    // A failed record leaves nothing behind: the paths read before the failure do not arrive as a
    // partial hatch.
    EXPECT_EQ(hatches, 0u);
    EXPECT_EQ(circles, 1u);
  }
  // The stream may also end inside a fixed group order.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(DxfBuilder().add(98, "1").add(10, "1"));
  Result<Hatch> cut = read_hatch(reader, false);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().to_string(), "Parse error: Unexpected EOF in HATCH group 20");
}

}  // namespace hatch_reader_test
}  // namespace korvidan
