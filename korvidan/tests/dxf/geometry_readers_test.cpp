// The readers of SOLID/TRACE, 3DFACE, SHAPE, SPLINE, HELIX, MESH, DIMENSION and its arc and large
// radial kinds, TOLERANCE, LEADER, MLINE, VIEWPORT and LIGHT, each fed the groups that follow its
// record name, in text and binary DXF made from one fixture.
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace geometry_readers_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// Tests that loop over both forms encode the same string fixture twice, so text parsing and binary
// decoding must lead to the same record. Cases with a value that binary cannot hold run in text
// only.
constexpr DxfForm kForms[] = {DxfForm::Text, DxfForm::Binary};
constexpr double kPi = std::numbers::pi;

// Runs `read` over the groups followed by a LINE record and checks that it stopped in front of it.
template <class Read>
auto read_groups(const DxfBuilder& groups, Read read, DxfForm form = DxfForm::Text) {
  // The caller's fixture is copied so that it can stay const and be encoded again for the other
  // form. The added LINE gives the reader under test a record boundary to stop at, as in a real
  // entity list.
  DxfBuilder input = groups;
  input.add(0, "LINE");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(input, form);
  auto record = read(reader);
  EXPECT_TRUE(record) << record.error().to_string();
  // The three conditions are tested in this order on purpose: the read must succeed, then hold a
  // pair at all, and only then can the pair be compared. A reader that swallowed the group 0 would
  // leave nothing here, and a caller reading a whole section would then miss the start of the next
  // entity.
  Result<std::optional<CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "LINE")) << "the next record's group 0 is given back";
  // The value is moved out of the local Result, and the plain auto return type makes it an object
  // of its own, so nothing refers back to the reader or the input once this function ends.
  return std::move(*record);
}

TEST(SolidReadersTest, CornersFlagsAndColours) {
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // Three corners: the fourth repeats the third; a fourth corner without its Y does too.
    const Solid three = read_groups(
        DxfBuilder().add(10, "0").add(20, "0").add(11, "1").add(21, "0").add(12, "1").add(22, "2").add(13,
                                                                                                       "5"),
        read_solid, form);
    // Only group 13 arrives for the fourth corner. Its X of 5 must not be mixed with anything
    // else: the result is the whole third corner, 1, 2, 0, and neither 5, 0, 0 nor 5, 2, 0.
    EXPECT_EQ(three.fourth_corner, (Vector3{1, 2, 0}));
    EXPECT_FALSE(three.is_trace) << "the dispatcher sets the trace flag";
    const Solid coloured =
        read_groups(DxfBuilder().add(420, "65280").add(62, "1").add(39, "2"), read_solid, form);
    // 65280 is 0x00FF00, so red is 0, green 255 and blue 0. The true colour comes first here to
    // show that the index colour does not overwrite it just by standing later in the record.
    EXPECT_EQ(coloured.common.color, EntityColor::from_rgb(0, 255, 0)) << "420 wins over a later 62";
    EXPECT_DOUBLE_EQ(coloured.thickness, 2);

    // 21 is 16 + 4 + 1. Only the four low bits count, one for each edge of the face, which leaves
    // 4 + 1 = 5.
    EXPECT_EQ(read_groups(DxfBuilder().add(70, "21"), read_face3d, form).invisible_edges, 5);
    // The first 70 sets 2 and the second must change nothing. Cutting 100000 down to its low bits
    // would give 0, because it is a multiple of 16, so a reader that truncated instead of
    // rejecting the value would fail here.
    if (form == DxfForm::Text) {
      // A value outside 16 bits (text only: binary cannot hold it) keeps the flags.
      EXPECT_EQ(read_groups(DxfBuilder().add(70, "2").add(70, "100000"), read_face3d).invisible_edges, 2);
    }

    const Shape shape = read_groups(
        DxfBuilder().add(2, "BOX").add(50, "90").add(51, "10").add_point(10, 1, 2, 3), read_shape, form);
    EXPECT_EQ(shape.name, "BOX");
    // Angles stand in degrees in the file and in radians in the record: 90 becomes pi / 2 and,
    // below, 10 becomes pi / 18.
    EXPECT_DOUBLE_EQ(shape.rotation, kPi / 2);
    EXPECT_DOUBLE_EQ(shape.oblique_angle, kPi / 18);
    // The fixture has neither a size nor a width group, so both values of 1 are the defaults. A
    // default of 0 would shrink such a shape to nothing.
    EXPECT_DOUBLE_EQ(shape.size, 1);
    EXPECT_DOUBLE_EQ(shape.width_factor, 1);
    EXPECT_EQ(shape.insertion_point, (Vector3{1, 2, 3}));
  }
}

TEST(SplineReadersTest, SplineHelixAndMesh) {
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // Group 10 opens a control point, 20 is needed to complete it and 30 is optional with a
    // default of 0. Group 73 announces five points while only three are complete, so the list must
    // be built from the points themselves and not from the announced count.
    const Spline spline = read_groups(DxfBuilder()
                                          .add(20, "9")  // before any 10: dropped
                                          .add(70, "11")
                                          .add(71, "2")
                                          .add(73, "5")
                                          .add(40, "0")
                                          .add(40, "1")
                                          .add(10, "0")
                                          .add(20, "0")
                                          .add(10, "1")
                                          .add(20, "1")
                                          .add(30, "1")
                                          .add(10, "2")
                                          .add(20, "0")
                                          .add(10, "3")  // no Y: dropped
                                          .add(11, "5")
                                          .add(21, "5")
                                          .add(41, "0.5"),
                                      read_spline, form);
    EXPECT_EQ(spline.control_points, (std::vector<Vector3>{{0, 0, 0}, {1, 1, 1}, {2, 0, 0}}));
    // Fit points use 11 and 21 and go to a list of their own, again with Z at 0 when 31 is absent.
    EXPECT_EQ(spline.fit_points, (std::vector<Vector3>{{5, 5, 0}}));
    EXPECT_EQ(spline.knots, (std::vector<double>{0, 1}));
    EXPECT_EQ(spline.weights, std::vector<double>{0.5});
    EXPECT_EQ(spline.degree, 2);
    // 70 holds 11, which is 8 + 2 + 1: planar, periodic and closed. The bits 4 for rational and 16
    // for linear are clear, and the weight given by 41 does not turn the rational flag on.
    EXPECT_TRUE(spline.closed && spline.periodic && spline.planar);
    EXPECT_FALSE(spline.rational || spline.linear);

    // A helix contains a spline, and both parts use the same group codes. The subclass marker
    // decides the meaning: 40 is a knot under AcDbSpline and the radius under AcDbHelix, and a
    // point 10 after the second marker is the axis base, not a control point.
    const Helix helix = read_groups(DxfBuilder()
                                        .add(100, "AcDbSpline")
                                        .add(40, "0")
                                        .add(40, "1")
                                        .add(100, "AcDbHelix")
                                        .add(40, "2.5")
                                        .add(41, "4")
                                        .add_point(10, 1, 1, 0)
                                        .add(280, "258")
                                        .add(290, "0"),
                                    read_helix, form);
    EXPECT_EQ(helix.spline.knots, (std::vector<double>{0, 1}));
    EXPECT_DOUBLE_EQ(helix.radius, 2.5);
    EXPECT_DOUBLE_EQ(helix.turns, 4);
    EXPECT_EQ(helix.axis_base_point, (Vector3{1, 1, 0}));
    EXPECT_TRUE(helix.spline.control_points.empty());
    // 258 is 256 + 2, and the constraint keeps the low byte, 2. Compare the shadow softness of a
    // light, also group 280, which is clamped instead.
    EXPECT_EQ(helix.constraint, 2);
    EXPECT_FALSE(helix.right_handed);

    DxfBuilder mesh_groups;
    mesh_groups.add(71, "2").add(72, "0").add(91, "3").add(92, "3");
    mesh_groups.add_point(10, 0, 0, 0).add_point(10, 1, 0, 0).add(10, "1").add(20, "1");  // the last lacks 30
    mesh_groups.add(91, "2");  // inside a section: not the level
    // The 90 values form one flat list in which a corner count comes before the corner indices. 3,
    // 0, 1, 2 is a full triangle; 4, 0 promises four corners but group 94 ends the list after one,
    // so that face is never completed.
    mesh_groups.add(93, "2").add(90, "3").add(90, "0").add(90, "1").add(90, "2").add(90, "4").add(90, "0");
    // After 94 the same code 90 means edge ends, taken in pairs: 0 to 1 and 1 to 2. The last 7 has
    // no partner and makes no edge.
    mesh_groups.add(94, "2").add(90, "0").add(90, "1").add(90, "1").add(90, "2").add(90, "7");
    // The creases match the edges by position. 0 means no crease for the first edge, 1.5 goes to
    // the second, and 3 has no edge left to belong to.
    mesh_groups.add(95, "3").add(140, "0").add(140, "1.5").add(140, "3");
    const Mesh mesh = read_groups(mesh_groups, read_mesh, form);
    EXPECT_EQ(mesh.subdivision_level, 3);
    EXPECT_FALSE(mesh.blend_crease);
    EXPECT_EQ(mesh.vertices.size(), 2u);
    ASSERT_EQ(mesh.faces.size(), 1u) << "the unfinished second face is dropped";
    // Index 2 is kept although only two vertices were completed. The face holds the indices as
    // they were written, so code that looks up vertices cannot take them to be in range.
    EXPECT_EQ(mesh.faces[0], (MeshFace{0, 1, 2}));
    ASSERT_EQ(mesh.edges.size(), 2u);
    EXPECT_FALSE(mesh.edges[0].crease);
    EXPECT_EQ(mesh.edges[1].crease, std::optional<double>(1.5));
  }
}

TEST(DimensionReadersTest, KindsFromGroup70) {
  struct Case {
    const char* flags;  // group 70, or empty for none
    DimensionKind kind;
  };
  // The kind is a number in the low bits, with flags above it: 33 is 32 + 1 and gives Aligned, 134
  // is 128 + 6 and gives Ordinate. Bit 8 is part of the number, so 9 is not read as 1 with a flag
  // but as an unknown kind, which falls back to Linear, as does a missing 70.
  const Case cases[] = {{"", DimensionKind::Linear},         {"9", DimensionKind::Linear},
                        {"33", DimensionKind::Aligned},      {"2", DimensionKind::Angular2Line},
                        {"3", DimensionKind::Diameter},      {"4", DimensionKind::Radius},
                        {"5", DimensionKind::Angular3Point}, {"134", DimensionKind::Ordinate}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    DxfBuilder groups;
    if (*c.flags) groups.add(70, c.flags);
    EXPECT_EQ(read_groups(groups, read_dimension).kind(), c.kind);
  }
}

TEST(DimensionReadersTest, CommonDataAndKindFields) {
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const Dimension linear = read_groups(DxfBuilder()
                                             .add(2, "*D1")
                                             .add(3, "ISO")
                                             .add(1, "<>")
                                             .add_point(10, 1, 2, 0)
                                             .add_point(11, 3, 4, 0)
                                             .add(13, "5")
                                             .add(33, "1")  // no 23: stays at the origin
                                             .add_point(14, 6, 7, 0)
                                             .add(50, "90")
                                             .add(41, "2")
                                             .add(44, "2")
                                             .add(42, "12.5")
                                             .add(70, "128")
                                             .add(62, "1")
                                             .add(420, "255"),
                                         read_dimension, form);
    const auto& kind = std::get<LinearDimension>(linear.record);
    EXPECT_EQ(kind.block_name, "*D1");
    EXPECT_EQ(kind.dimension_style_name, "ISO");
    EXPECT_EQ(kind.text, "<>");
    EXPECT_EQ(kind.definition_point, (Vector3{1, 2, 0}));
    // One point 10 fills two fields: the definition point shared by the kinds and the linear
    // dimension's own line point. Both must be set from the same group.
    EXPECT_EQ(kind.dimension_line_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(kind.text_midpoint, (Vector3{3, 4, 0}));
    // An extension point needs its Y. Without 23, neither the X of 5 nor the Z of 1 may reach the
    // record, so the point stays whole at the origin.
    EXPECT_EQ(kind.first_extension_point, (Vector3{0, 0, 0}));
    EXPECT_EQ(kind.second_extension_point, (Vector3{6, 7, 0}));
    EXPECT_DOUBLE_EQ(kind.rotation, kPi / 2);
    EXPECT_DOUBLE_EQ(kind.line_spacing_factor, 2);
    EXPECT_DOUBLE_EQ(kind.actual_measurement, 12.5);
    // 128 is the flag alone, with kind number 0 below it, so the same group selects Linear and
    // marks the text as placed by the user.
    EXPECT_TRUE(kind.user_text_flag);
    // 255 is 0x0000FF, pure blue. Here the true colour follows the index colour; with the solid it
    // comes first, and it wins in both orders.
    EXPECT_EQ(kind.common.color, EntityColor::from_rgb(0, 0, 255));

    const Dimension radius =
        read_groups(DxfBuilder().add(70, "4").add(40, "5").add_point(15, 1, 0, 0), read_dimension, form);
    EXPECT_DOUBLE_EQ(std::get<RadiusDimension>(radius.record).leader_length, 5);
    EXPECT_EQ(std::get<RadiusDimension>(radius.record).chord_point, (Vector3{1, 0, 0}));
    // 70 is 64 + 6: 6 selects the ordinate kind and bit 64 says that it measures X.
    const Dimension ordinate = read_groups(DxfBuilder().add(70, "70"), read_dimension, form);
    EXPECT_TRUE(std::get<OrdinateDimension>(ordinate.record).x_type);

    // The first line runs from 13 to 14 and the second from 15 to 10, while 16 lies on the arc.
    // The five points all differ, so exchanging any two groups changes at least one field checked
    // below.
    const Dimension angular = read_groups(DxfBuilder()
                                              .add(70, "2")
                                              .add_point(10, 1100, 10, 0)
                                              .add_point(13, 1000, 0, 0)
                                              .add_point(14, 1100, 0, 0)
                                              .add_point(15, 1000, 10, 0)
                                              .add_point(16, 1050, 50, 0),
                                          read_dimension, form);
    const auto& two_lines = std::get<Angular2LineDimension>(angular.record);
    EXPECT_EQ(two_lines.first_line_start, (Vector3{1000, 0, 0}));
    EXPECT_EQ(two_lines.first_line_end, (Vector3{1100, 0, 0}));
    EXPECT_EQ(two_lines.second_line_start, (Vector3{1000, 10, 0}));
    EXPECT_EQ(two_lines.second_line_end, (Vector3{1100, 10, 0})) << "point 10 ends the second line";
    EXPECT_EQ(two_lines.arc_point, (Vector3{1050, 50, 0}));
  }
}

TEST(DimensionReadersTest, ArcAndLargeRadialBySection) {
  // The same codes appear under several markers with different values: 1 twice, 40 twice, 70 twice
  // and 71 twice. A reader that ignored the markers would let the wrong one win, such as the text
  // of the entity part or the 9 that comes before the real start angle.
  const DxfBuilder arc_groups = DxfBuilder()
                                    .add(100, "AcDbEntity")
                                    .add(1, "not the text")
                                    .add(62, "3")
                                    .add(370, "35")
                                    .add(100, "AcDbDimension")
                                    .add(1, "R")
                                    .add(40, "9")  // not taken here
                                    .add(70, "1")
                                    .add(71, "12")
                                    .add_point(10, 1, 1, 0)
                                    .add(230, "-1")
                                    .add(100, "AcDbArcDimension")
                                    .add(40, "0.5")
                                    .add(41, "1.5")
                                    .add(70, "1")
                                    .add(71, "1")
                                    .add_point(15, 2, 2, 0)
                                    .add_point(17, 3, 3, 0);
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // The record name is passed in lower case here and in upper case in the line spacing test
    // below. Both must give an ArcDimension.
    const Dimension dimension = read_groups(
        arc_groups, [](DxfCodeReader& r) { return read_arc_dimension(r, "arc_dimension"); }, form);
    const auto& arc = std::get<ArcDimension>(dimension.record);
    EXPECT_EQ(arc.text, "R");
    // The arc's angles are taken as they stand, so 0.5 stays 0.5. They are not converted from
    // degrees as the rotation of a linear dimension is.
    EXPECT_DOUBLE_EQ(arc.start_angle, 0.5);
    EXPECT_DOUBLE_EQ(arc.end_angle, 1.5);
    EXPECT_TRUE(arc.is_partial);
    EXPECT_TRUE(arc.has_leader);
    // The 70 of the dimension part is 1, without bit 128, and the 70 of the arc part only says
    // whether the arc is partial. Neither sets the text flag.
    EXPECT_FALSE(arc.user_text_flag);
    // DXF numbers the attachment points 1 to 9. The 12 in the fixture is outside that range and is
    // not clamped to 9; the field holds 5, the middle centre.
    EXPECT_EQ(arc.attachment_point, 5);
    EXPECT_EQ(arc.arc_center, (Vector3{2, 2, 0}));
    EXPECT_EQ(arc.leader_end, (Vector3{3, 3, 0}));
    EXPECT_EQ(arc.dimension_line_point, (Vector3{1, 1, 0}));
    // 230 comes alone, without 210 and 220. A normal is filled coordinate by coordinate, so X and
    // Y keep 0 and only Z changes.
    EXPECT_EQ(arc.normal, (Vector3{0, 0, -1}));
    // Its blocks drawn ByBlock take the dimension's own colour and line weight.
    EXPECT_EQ(arc.common.color, EntityColor::from_index(3));
    EXPECT_EQ(arc.common.line_weight, LineWeight::of_value(35));

    // Group 40 feeds two fields of this kind, the leader length and the jog angle. The colour
    // groups stand under the kind's own marker instead of AcDbEntity and still reach the common
    // data.
    const Dimension large = read_groups(
        DxfBuilder()
            .add(100, "AcDbRadialDimensionLarge")
            .add(40, "2")
            .add_point(13, 4, 4, 0)
            .add_point(14, 6, 5, 0)
            .add(420, "255")
            .add(62, "1"),
        [](DxfCodeReader& r) { return read_arc_dimension(r, "LARGE_RADIAL_DIMENSION"); }, form);
    const auto& radial = std::get<LargeRadialDimension>(large.record);
    EXPECT_DOUBLE_EQ(radial.leader_length, 2);
    EXPECT_DOUBLE_EQ(radial.jog_angle, 2) << "group 40 is the jog angle";
    EXPECT_EQ(radial.override_center, (Vector3{4, 4, 0}));
    EXPECT_EQ(radial.jog_point, (Vector3{6, 5, 0}));
    EXPECT_EQ(radial.common.color, EntityColor::from_rgb(0, 0, 255)) << "420 still wins over 62";
  }
}

// Files write the text line spacing factor as 41 under the dimension's own marker, on every kind.
TEST(DimensionReadersTest, TheLineSpacingFactorIs41) {
  using Read = Result<Dimension> (*)(DxfCodeReader&);
  // The table below needs one function type for three readers. Lambdas without captures convert to
  // a plain function pointer, and the last two also fix the record name that read_arc_dimension
  // takes.
  const Read dimension = [](DxfCodeReader& r) { return read_dimension(r); };
  const Read arc = [](DxfCodeReader& r) { return read_arc_dimension(r, "ARC_DIMENSION"); };
  const Read large = [](DxfCodeReader& r) { return read_arc_dimension(r, "LARGE_RADIAL_DIMENSION"); };
  // Builds the part shared by the kinds, up to the end of the AcDbDimension section, so that a
  // case can go on with its own marker. A null spacing leaves group 41 out altogether, which is
  // how the default of 1 is tested.
  const auto dimension_part = [](const char* spacing) {
    DxfBuilder b;
    b.add(100, "AcDbEntity").add(8, "0").add(100, "AcDbDimension").add(2, "*D1").add_point(10, 1, 1);
    if (spacing) b.add(41, spacing);
    return b.add(42, "10").add(72, "1");
  };
  struct Case {
    const char* why;
    Read read;
    DxfBuilder groups;
    double spacing;
  };
  const Case cases[] = {
      {"an aligned dimension", dimension,
       dimension_part("1.5").add(70, "33").add(100, "AcDbAlignedDimension").add_point(13, 0, 0), 1.5},
      {"a dimension without 41", dimension, dimension_part(nullptr).add(70, "33"), 1.0},
      {"an arc dimension: the 41 of the arc part is its end angle", arc,
       dimension_part("1.5").add(100, "AcDbArcDimension").add(40, "0.5").add(41, "2"), 1.5},
      {"a large radial dimension", large,
       dimension_part("0.75").add(100, "AcDbRadialDimensionLarge").add(40, "1"), 0.75},
  };
  for (const Case& c : cases) {
    for (DxfForm form : kForms) {
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const Dimension read = read_groups(c.groups, c.read, form);
      EXPECT_DOUBLE_EQ(read.base().line_spacing_factor, c.spacing);
      EXPECT_DOUBLE_EQ(read.base().actual_measurement, 10);
      // Only the arc row passes this test, since get_if gives null for the other kinds. That row
      // has two groups 41: 1.5 under AcDbDimension is the spacing and 2 under AcDbArcDimension the
      // end angle, and neither may overwrite the other.
      if (const auto* arc_kind = std::get_if<ArcDimension>(&read.record)) {
        EXPECT_DOUBLE_EQ(arc_kind->end_angle, 2);
      }
    }
  }
}

TEST(LeaderReadersTest, ToleranceAndLeader) {
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // A mirrored tolerance keeps its extrusion and line weight, so it is drawn where it stands.
    const Tolerance tolerance = read_groups(DxfBuilder()
                                                .add(1, "{\\Fgdt;j}%%v0.1")
                                                .add(3, "ISO")
                                                .add_point(10, 1, 2, 0)
                                                .add(11, "0")  // no 21: direction kept
                                                .add_point(210, 0, 0, -1)
                                                .add(370, "50")
                                                .add(62, "1")
                                                .add(420, "255"),
                                            read_tolerance, form);
    EXPECT_EQ(tolerance.text, "{\\Fgdt;j}%%v0.1");
    EXPECT_EQ(tolerance.insertion_point, (Vector3{1, 2, 0}));
    // The lone 11 with its X of 0 must not be applied on its own: that would turn the default
    // direction 1, 0, 0 into a zero vector, which gives the frame no direction to run in.
    EXPECT_EQ(tolerance.direction, (Vector3{1, 0, 0}));
    EXPECT_EQ(tolerance.normal, (Vector3{0, 0, -1}));
    EXPECT_EQ(tolerance.common.line_weight, LineWeight::of_value(50));
    EXPECT_EQ(tolerance.common.color, EntityColor::from_rgb(0, 0, 255)) << "the later of 62 and 420 decides";

    const Leader leader = read_groups(DxfBuilder()
                                          .add(76, "5")
                                          .add(10, "0")
                                          .add(30, "1")  // no Y: dropped
                                          .add(10, "1")
                                          .add(20, "2")
                                          .add(10, "3")
                                          .add(20, "4")
                                          .add(30, "5")
                                          .add(71, "0")
                                          .add(73, "-1")
                                          .add(211, "0")
                                          .add(221, "1")
                                          .add(213, "2")
                                          .add(340, "1F"),
                                      read_leader, form);
    // 76 announces five vertices, but the list holds the two that are complete. The first 10 has a
    // Z and no Y, so its 1 must not slip into the vertex that follows, whose Z is 0.
    EXPECT_EQ(leader.vertices, (std::vector<Vector3>{{1, 2, 0}, {3, 4, 5}}));
    EXPECT_FALSE(leader.arrowhead);
    // 73 holds -1, outside the creation types 0 to 3 of DXF, and the field reads 3, the type for a
    // leader without annotation.
    EXPECT_EQ(leader.creation_type, 3);
    // 211 and 221 are enough for a direction, with Z at 0. The offset below got only its X from
    // 213 and stays at zero as a whole.
    EXPECT_EQ(leader.horizontal_direction, (Vector3{0, 1, 0}));
    EXPECT_EQ(leader.annotation_offset, (Vector3{0, 0, 0}));
    // Handles are written as hexadecimal text, so 1F is 31.
    EXPECT_EQ(leader.annotation_handle, 0x1Fu);
  }
}

TEST(MLineReaderTest, VerticesAndElements) {
  DxfBuilder groups;
  groups.add(74, "1").add(41, "9");  // before the first vertex: dropped
  groups.add(2, "DOUBLE")
      .add(70, "5")
      .add(71, "19")
      .add(73, "3")
      .add(340, "-5")
      .add_point(210, 0, 0, 0, true);
  // Two equal vertices, apart from X, show that the element state starts afresh with each group
  // 11. On the second pass the stray 41 comes right after the last list of the first vertex and
  // must not be added to the new vertex, which has no element yet.
  for (int v = 0; v < 2; ++v) {
    groups.add(11, std::to_string(v)).add(21, "2");
    groups.add(13, "1");  // no 23: the miter keeps its default
    groups.add(41, "7");  // before the first 74 of the vertex: dropped
    // 74 opens an element and sends the following 41 values to its parameters; 75 then switches
    // the target to the fill parameters, where 42 goes as well.
    groups.add(74, "2").add(41, "0").add(41, "1").add(75, "1").add(42, "0.5");
    // The counts do not limit the lists. 74 announces two parameters and one follows, and 75
    // announces none, yet the 4 after it is kept as a fill parameter.
    groups.add(74, "2").add(41, "0").add(75, "0").add(41, "4");
  }
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const MLine mline = read_groups(groups, read_mline, form);
    EXPECT_EQ(mline.style_name, "DOUBLE");
    // 70 was 5, beyond the justifications 0 to 2 of DXF, and gives 1. In the next check 19 is 16 +
    // 3, and bit 16 does not survive in the flags.
    EXPECT_EQ(mline.justification, 1);
    EXPECT_EQ(mline.flags, 3);
    EXPECT_EQ(mline.style_element_count, 3u);
    // A negative handle counts as absent, so the optional is empty. A handle of 0 is different:
    // the last check of this test expects it to be present with the value 0.
    EXPECT_FALSE(mline.style_handle);
    // A zero normal is stored as written. The reader does not put a default in its place, so
    // whoever builds a coordinate system from it has to handle zero length.
    EXPECT_EQ(mline.normal, (Vector3{0, 0, 0}));
    ASSERT_EQ(mline.vertices.size(), 2u);
    const MLineVertex& second = mline.vertices[1];
    EXPECT_EQ(second.position, (Vector3{1, 2, 0}));
    EXPECT_EQ(second.direction, (Vector3{1, 0, 0}));
    // The vertex has no group 12 and only half of its 13 and 23 pair, so direction and miter are
    // the defaults, the X and Y axes.
    EXPECT_EQ(second.miter, (Vector3{0, 1, 0}));
    ASSERT_EQ(second.element_params.size(), 2u);
    EXPECT_EQ(second.element_params[0].params, (std::vector<double>{0, 1}));
    EXPECT_EQ(second.element_params[0].fill_params, std::vector<double>{0.5});
    EXPECT_EQ(second.element_params[1].params, std::vector<double>{0});
    EXPECT_EQ(second.element_params[1].fill_params, std::vector<double>{4})
        << "a 41 after 75 is a fill parameter";
  }
  EXPECT_EQ(read_groups(DxfBuilder().add(340, "0"), read_mline).style_handle, std::optional<Handle>(0));
}

TEST(ViewportReaderTest, DefaultsAndGroups) {
  const Viewport empty = read_groups(DxfBuilder(), read_viewport);
  EXPECT_DOUBLE_EQ(empty.width, 297);
  EXPECT_TRUE(empty.always_on);
  EXPECT_EQ(empty.snap_spacing, (Vector3{10, 10, 0}));
  // The second 14 does more than fail to apply: it also takes back the 5 read before it, and the
  // coordinate returns to its default of 10.
  const Viewport cleared = read_groups(DxfBuilder().add(14, "5").add(14, "x"), read_viewport);
  EXPECT_EQ(cleared.snap_spacing, (Vector3{10, 10, 0})) << "a value that is no real clears the coordinate";
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const Viewport viewport = read_groups(DxfBuilder()
                                              .add(100, "AcDbEntity")
                                              .add(348, "1F")  // the entity's own visual style
                                              .add(100, "AcDbViewport")
                                              .add(348, "11F")
                                              .add(63, "250")
                                              .add(421, "3355443")  // 0x333333
                                              .add(90, "98307")     // 0x18003
                                              .add(14, "5")
                                              .add(15, "5")
                                              .add(25, "6")
                                              .add(16, "1")
                                              .add(26, "0")
                                              .add(12, "3")
                                              .add(22, "4")
                                              .add(50, "45")
                                              .add(281, "7")
                                              .add(331, "1A")
                                              .add(331, "0")
                                              .add(331, "-2")
                                              .add(40, "100")
                                              .add(340, "2A")  // the clipping boundary
                                              .add(1, "Plots.ctb")
                                              .add(74, "1")
                                              .add(345, "2B")  // the named UCS
                                              .add(346, "2C")  // the base UCS
                                              .add(79, "3")
                                              .add(170, "2")
                                              .add(332, "2D")   // the background
                                              .add(333, "2E")   // the shade plot object
                                              .add(361, "2F"),  // the sun
                                          read_viewport, form);
    // 98307 is 0x18003. Its low bits 1 and 2 turn on perspective and front clipping, and bit 4 for
    // back clipping is clear.
    EXPECT_TRUE(viewport.perspective && viewport.front_clip && viewport.always_on);
    EXPECT_FALSE(viewport.back_clip);
    // Viewport spacings are filled one coordinate at a time. 14 sets X to 5 and the missing 24
    // leaves Y at 10, unlike a spline point, which is dropped without its Y.
    EXPECT_EQ(viewport.snap_spacing, (Vector3{5, 10, 0}));
    EXPECT_EQ(viewport.grid_spacing, (Vector3{5, 6, 0}));
    EXPECT_EQ(viewport.view_direction, (Vector3{1, 0, 0}));
    EXPECT_EQ(viewport.view_center, (Vector3{3, 4, 0}));
    EXPECT_DOUBLE_EQ(viewport.snap_angle, kPi / 4);
    // 281 was 7, one past the last render mode of DXF, so the mode stays at 0 instead of being
    // clamped to 6.
    EXPECT_EQ(viewport.render_mode, 0);
    // The list keeps a handle of 0 in its place and leaves out the negative one, in line with the
    // style handle of the multiline.
    EXPECT_EQ(viewport.frozen_layer_handles, (std::vector<Handle>{0x1A, 0}));
    EXPECT_DOUBLE_EQ(viewport.width, 100);
    // 348 occurs twice. Under AcDbViewport it is the viewport's style, 11F; under AcDbEntity it
    // belongs to the common data, which the next check finds untouched at 1F.
    EXPECT_EQ(viewport.visual_style_handle, 0x11Fu);
    EXPECT_EQ(viewport.common.full_visual_style(), std::optional<Handle>(0x1F));
    EXPECT_EQ(viewport.ambient_color, EntityColor::from_rgb(51, 51, 51)) << "the later 421 replaces 63";
    EXPECT_EQ(viewport.clip_boundary_handle, 0x2Au);
    EXPECT_EQ(viewport.named_ucs_handle, 0x2Bu);
    EXPECT_EQ(viewport.base_ucs_handle, 0x2Cu);
    EXPECT_EQ(viewport.background_handle, 0x2Du);
    EXPECT_EQ(viewport.shade_plot_handle, 0x2Eu);
    EXPECT_EQ(viewport.sun_handle, 0x2Fu);
    EXPECT_EQ(viewport.plot_style_sheet, "Plots.ctb");
    EXPECT_TRUE(viewport.ucs_at_origin);
    EXPECT_EQ(viewport.ortho_type, 3);
    EXPECT_EQ(viewport.shade_plot_mode, 2);
  }
  // The reverse order of the fixture above. For the ambient colour the last group decides,
  // whichever of 63 and 421 it is, whereas the true colour of a solid beats an index that follows
  // it.
  EXPECT_EQ(read_groups(DxfBuilder().add(421, "3355443").add(63, "5"), read_viewport).ambient_color,
            EntityColor::from_index(5));
}

TEST(LightReaderTest, LightModeExtensionAndLayer) {
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // Group 295 divides the light part. Codes before it describe the light itself; the same codes
    // after it belong to the photometric data, so the second 1, 40, 50 and 290 must leave the
    // name, intensity, hotspot and status alone.
    const Light light = read_groups(DxfBuilder()
                                        .add(100, "AcDbEntity")
                                        .add(8, "Lights")
                                        .add(62, "2")
                                        .add(370, "13")
                                        .add(92, "2")
                                        .add(310, "0A0B0C")
                                        .add(100, "AcDbLight")
                                        .add(1, "Lamp")
                                        .add(40, "2.5")
                                        .add(50, "45")
                                        .add(51, "50")
                                        .add(63, "5")
                                        .add(421, "16744448")
                                        .add(290, "0")
                                        .add(280, "300")
                                        .add_point(10, 1, 2, 0, true)
                                        .add(295, "1")
                                        .add(1, "ignored")
                                        .add(40, "7")
                                        .add(70, "3")
                                        .add(50, "30")
                                        .add(43, "2")
                                        .add(53, "3")
                                        .add(290, "0"),
                                    read_light, form);
    EXPECT_EQ(std::string(light.common.layer), "Lights") << "a light follows its layer";
    EXPECT_EQ(light.common.color, EntityColor::from_index(2));
    EXPECT_EQ(light.common.line_weight, LineWeight::of_value(13));
    ASSERT_TRUE(light.common.graphics_data());
    // 92 announces two bytes while 310 carries three. The data is cut to the announced length and
    // 0C is lost.
    EXPECT_EQ(*light.common.graphics_data(), (std::vector<uint8_t>{0x0A, 0x0B}));
    EXPECT_EQ(light.name, "Lamp");
    EXPECT_DOUBLE_EQ(light.intensity, 2.5);
    EXPECT_DOUBLE_EQ(light.hotspot_angle, kPi / 4) << "degrees in the file, radians in the record";
    EXPECT_DOUBLE_EQ(light.falloff_angle, 50 * kPi / 180);
    // 16744448 is 0xFF8000, which gives 255, 128, 0 and replaces the index 5 of the earlier 63.
    EXPECT_EQ(light.color, EntityColor::from_rgb(255, 128, 0));
    EXPECT_FALSE(light.is_on);
    // 300 is clamped to 255, the most a byte can hold. Keeping only the low byte would have given
    // 44.
    EXPECT_EQ(light.shadow_map_softness, 255);
    EXPECT_EQ(light.position, (Vector3{1, 2, 0}));
    // The only group 70 comes after 295 and goes to the photometric data, so its 3 does not change
    // the light type.
    EXPECT_EQ(light.light_type, 2);
    ASSERT_TRUE(light.photometric);
    EXPECT_DOUBLE_EQ(light.photometric->value_40, 7);
    EXPECT_EQ(light.photometric->value_70, 3);
    // Reals after 295 are kept as they stand: this 50 stays 30, while the light's own 50 was
    // converted to radians.
    EXPECT_DOUBLE_EQ(light.photometric->further_reals[0], 30);
    EXPECT_EQ(light.photometric->vector_43, (Vector3{2, 3, 0}));
  }
  // A saved light writes its version (90) before its status (290) and its colour as a packed word
  // (90 again) after it; 63 gives the colour index where it stands instead.
  struct ColourCase {
    DxfBuilder groups;
    int32_t version;
    EntityColor color;
    const char* why;
  };
  // Group 90 is a signed 32-bit number, so a colour word with its top bit set is written as a
  // negative value. The top byte tells the kind: C3 means the low byte is a colour index, C2 that
  // the low three bytes are red, green and blue. Only a 90 that follows the 290 is read this way,
  // so in the last row 3 is the version and the colour stays at index 7.
  const ColourCase colour_cases[] = {
      {DxfBuilder().add(90, "1").add(290, "1").add(90, "-1023410171"), 1, EntityColor::from_index(5),
       "C3000005: colour index 5"},
      {DxfBuilder().add(90, "2").add(290, "1").add(90, "-1023442944"), 2, EntityColor::from_rgb(255, 128, 0),
       "C2FF8000: a true colour"},
      {DxfBuilder().add(90, "1").add(290, "1").add(63, "3"), 1, EntityColor::from_index(3),
       "no colour word: 63 gives the index"},
      {DxfBuilder().add(90, "3"), 3, EntityColor::from_index(7), "no status: the 90 is the version"},
  };
  for (const ColourCase& c : colour_cases) {
    SCOPED_TRACE(c.why);
    const Light light = read_groups(c.groups, read_light);
    EXPECT_EQ(light.version, c.version);
    EXPECT_EQ(light.color, c.color);
  }

  const Light plain = read_groups(DxfBuilder(), read_light);
  EXPECT_EQ(plain.color, EntityColor::from_index(7));
  EXPECT_TRUE(plain.is_on);
  // The photometric part exists only once group 295 has been seen, and the graphics data only when
  // its groups are present. Absent is thus distinct from present with zero values.
  EXPECT_FALSE(plain.photometric);
  EXPECT_FALSE(plain.common.graphics_data());
}

}  // namespace geometry_readers_test
}  // namespace korvidan

namespace korvidan {
namespace geometry_readers_test {

// The record names reach their readers in both sections, with the differences of the BLOCKS
// section: a LIGHT there stays an unknown record.
TEST(EntityDispatchTest, NamesOfBothSections) {
  // The records carry a name and no groups at all, so this also shows that the readers accept an
  // empty record. The same list is put into a block and into ENTITIES to compare the two sections.
  DxfBuilder records;
  for (const char* name :
       {"TRACE", "SOLID", "MLEADER", "TABLE", "LARGE_RADIAL_DIMENSION", "MPOLYGON", "LIGHT"}) {
    records.add(0, name);
  }
  const DxfBuilder drawing = DxfBuilder()
                                 .section("BLOCKS")
                                 .add(0, "BLOCK")
                                 .add(2, "B")
                                 .append(records)
                                 .add(0, "ENDBLK")
                                 .end_section()
                                 .section("ENTITIES")
                                 .append(records)
                                 .end_section()
                                 .eof();
  for (DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(drawing, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    std::vector<std::string> kinds;
    for (const SharedEntity& entity : outcome->document.entities) {
      // The kind is compared as its enum number, so adding or moving a value in that enum changes
      // the expected strings below.
      std::string kind = std::to_string(static_cast<int>(entity->kind()));
      // TRACE and SOLID give the same kind, as an MPOLYGON does with a hatch. The added word shows
      // that the dispatcher also set the flag that tells them apart. For other kinds get_if is
      // null and nothing is added.
      if (const Solid* solid = entity->get_if<Solid>(); solid && solid->is_trace) kind += " trace";
      if (const Hatch* hatch = entity->get_if<Hatch>(); hatch && hatch->is_mpolygon) kind += " polygon";
      kinds.push_back(kind);
    }
    // In the order of the record names, without LIGHT, which is appended per section because it is
    // the one name whose result differs.
    const std::vector<std::string> one_section = {"15 trace", "15", "26", "34", "13", "14 polygon"};
    std::vector<std::string> expected = one_section;
    expected.push_back("47");  // LIGHT in a block
    expected.insert(expected.end(), one_section.begin(), one_section.end());
    expected.push_back("43");  // LIGHT in ENTITIES
    // Must stop the test when it fails: with fewer entities, the subtraction below would point
    // before the start of the vector.
    ASSERT_GE(kinds.size(), expected.size());
    // Only the tail is compared, so entities that stand in front of these do not matter. The
    // block's records come first because BLOCKS is read before ENTITIES.
    EXPECT_EQ(
        std::vector<std::string>(kinds.end() - static_cast<std::ptrdiff_t>(expected.size()), kinds.end()),
        expected);
  }
}

}  // namespace geometry_readers_test
}  // namespace korvidan
