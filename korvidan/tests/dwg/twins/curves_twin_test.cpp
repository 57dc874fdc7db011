// Curves written both as DWG records and as DXF groups read alike, field by field.

#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "testing/twin_fixture.h"

namespace korvidan {
namespace curves_twin_test {

using orvane::testing::DxfBuilder;
using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

constexpr uint16_t kLineType = 19;

// The common data of the entity record 0x2A.
EntityCommonSpec common_2a() {
  EntityCommonSpec spec;
  spec.handle = 0x2A;
  return spec;
}

TEST(CurvesTwin, ALineWithThicknessAndATiltedNormalReadsAlikeFromBothFormats) {
  SectionFixture section(DwgVersion::AC1015);
  RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1015, common_2a());
  auto& d = w.data();
  d.write_bit(false);  // z values follow
  d.write_raw_double(1.5);
  d.write_bit_double_with_default(4.0, 1.5);
  d.write_raw_double(-2.0);
  d.write_bit_double_with_default(6.25, -2.0);
  d.write_raw_double(0.5);
  d.write_bit_double_with_default(3.0, 0.5);
  d.write_bit(false);  // thickness follows
  d.write_bit_double(0.75);
  d.write_bit_extrusion(0.0, 0.6, 0.8, DwgVersion::AC1015);
  section.add_raw(0x2A, w.finish(kLineType));

  DxfBuilder line;
  line.add(0, "LINE").add(5, "2A").add(100, "AcDbEntity").add(8, "0").add(100, "AcDbLine");
  line.add_real(39, 0.75)
      .add_point(10, 1.5, -2.0, 0.5)
      .add_point(11, 4.0, 6.25, 3.0)
      .add_point(210, 0.0, 0.6, 0.8);

  const auto twins = orvane::testing::compare_twins(section, line, 0x2A);
  EXPECT_TRUE(twins.message.empty()) << twins.message;
}


// Degrees as DXF writes most angles, radians as a DWG record stores them.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// R2000 on: a thickness bit (0: a value follows) and the value.
void write_thickness(orvane::testing::BitWriter& d, double thickness) {
  d.write_bit(false);
  d.write_bit_double(thickness);
}

// The groups every entity of handle 2A starts with, then its subclass marker.
DxfBuilder entity_groups(std::string_view name, std::string_view subclass) {
  DxfBuilder groups;
  groups.add(0, name).add(5, "2A").add(100, "AcDbEntity").add(8, "0").add(100, subclass);
  return groups;
}

TEST(CurvesTwin, APointWithAnXAxisAngleThicknessAndNormalReadsAlike) {
  SectionFixture section(DwgVersion::AC1015);
  RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1015, common_2a());
  auto& d = w.data();
  d.write_3bd(2.5, -1.25, 4.0);
  write_thickness(d, 1.5);
  d.write_bit_extrusion(0.6, 0.0, 0.8, DwgVersion::AC1015);
  d.write_bit_double(30.0 * kRadiansPerDegree);
  section.add_raw(0x2A, w.finish(27));

  DxfBuilder point = entity_groups("POINT", "AcDbPoint");
  point.add_point(10, 2.5, -1.25, 4.0).add_real(39, 1.5).add_point(210, 0.6, 0.0, 0.8).add_real(50, 30.0);

  const auto twins = orvane::testing::compare_twins(section, point, 0x2A);
  EXPECT_TRUE(twins.message.empty()) << twins.message;
}

// A circle and an arc on a tilted plane: the centre is in the plane's coordinates in both files;
// the arc runs across the X axis (from 200 to 30 degrees).
TEST(CurvesTwin, ACircleAndAnArcOnATiltedPlaneReadAlike) {
  for (const bool arc : {false, true}) {
    SCOPED_TRACE(arc ? "ARC" : "CIRCLE");
    SectionFixture section(DwgVersion::AC1015);
    RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1015, common_2a());
    auto& d = w.data();
    d.write_3bd(3.0, -4.5, 7.25);
    d.write_bit_double(2.75);
    write_thickness(d, 0.5);
    d.write_bit_extrusion(0.0, -0.6, 0.8, DwgVersion::AC1015);
    if (arc) {
      d.write_bit_double(200.0 * kRadiansPerDegree);
      d.write_bit_double(30.0 * kRadiansPerDegree);
    }
    section.add_raw(0x2A, w.finish(arc ? 17 : 18));

    DxfBuilder groups = entity_groups(arc ? "ARC" : "CIRCLE", "AcDbCircle");
    groups.add_real(39, 0.5).add_point(10, 3.0, -4.5, 7.25).add_real(40, 2.75).add_point(210, 0.0, -0.6, 0.8);
    if (arc) groups.add(100, "AcDbArc").add_real(50, 200.0).add_real(51, 30.0);

    const auto twins = orvane::testing::compare_twins(section, groups, 0x2A);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// An elliptic arc whose major axis is turned in a tilted plane (the axis lies in the plane).
TEST(CurvesTwin, AnEllipticArcWithATurnedMajorAxisReadsAlike) {
  SectionFixture section(DwgVersion::AC1015);
  RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1015, common_2a());
  auto& d = w.data();
  d.write_3bd(1.0, 2.0, -3.0);
  d.write_3bd(2.0, 1.6, -1.2);
  d.write_3bd(0.0, 0.6, 0.8);
  d.write_bit_double(0.4);
  d.write_bit_double(0.7);
  d.write_bit_double(4.2);
  section.add_raw(0x2A, w.finish(35));

  DxfBuilder ellipse = entity_groups("ELLIPSE", "AcDbEllipse");
  ellipse.add_point(10, 1.0, 2.0, -3.0)
      .add_point(11, 2.0, 1.6, -1.2)
      .add_point(210, 0.0, 0.6, 0.8)
      .add_real(40, 0.4)
      .add_real(41, 0.7)
      .add_real(42, 4.2);

  const auto twins = orvane::testing::compare_twins(section, ellipse, 0x2A);
  EXPECT_TRUE(twins.message.empty()) << twins.message;
}

TEST(CurvesTwin, ARayAndAConstructionLineInSpaceReadAlike) {
  for (const bool xline : {false, true}) {
    SCOPED_TRACE(xline ? "XLINE" : "RAY");
    SectionFixture section(DwgVersion::AC1015);
    RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1015, common_2a());
    w.data().write_3bd(-5.0, 6.5, 2.0);
    w.data().write_3bd(2.0 / 3.0, -1.0 / 3.0, 2.0 / 3.0);
    section.add_raw(0x2A, w.finish(xline ? 41 : 40));

    DxfBuilder groups = entity_groups(xline ? "XLINE" : "RAY", xline ? "AcDbXline" : "AcDbRay");
    groups.add_point(10, -5.0, 6.5, 2.0).add_point(11, 2.0 / 3.0, -1.0 / 3.0, 2.0 / 3.0);

    const auto twins = orvane::testing::compare_twins(section, groups, 0x2A);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// A DWG record stores the corners in the plane's coordinates with one elevation; DXF gives each
// corner that elevation as its Z.
TEST(CurvesTwin, ASolidAndATraceWithElevationThicknessAndNormalReadAlike) {
  for (const bool trace : {false, true}) {
    SCOPED_TRACE(trace ? "TRACE" : "SOLID");
    SectionFixture section(DwgVersion::AC1015);
    RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1015, common_2a());
    auto& d = w.data();
    write_thickness(d, 1.25);
    d.write_bit_double(2.5);
    d.write_2rd(0.5, 1.0);
    d.write_2rd(4.0, 1.5);
    d.write_2rd(-1.0, 3.0);
    d.write_2rd(3.5, 5.0);
    d.write_bit_extrusion(-0.8, 0.0, 0.6, DwgVersion::AC1015);
    section.add_raw(0x2A, w.finish(trace ? 32 : 31));

    DxfBuilder groups = entity_groups(trace ? "TRACE" : "SOLID", "AcDbTrace");
    groups.add_real(39, 1.25)
        .add_point(10, 0.5, 1.0, 2.5)
        .add_point(11, 4.0, 1.5, 2.5)
        .add_point(12, -1.0, 3.0, 2.5)
        .add_point(13, 3.5, 5.0, 2.5)
        .add_point(210, -0.8, 0.0, 0.6);

    const auto twins = orvane::testing::compare_twins(section, groups, 0x2A);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// The invisible-edge flags of a 3D face in both DWG layouts (R13/R14 and R2000 on).
TEST(CurvesTwin, ThreeDFacesWithInvisibleEdgesReadAlike) {
  struct Case {
    DwgVersion version;
    int16_t flags;
  };
  const std::array<std::array<double, 3>, 4> corners{{{1, 2, 3}, {6, 2.5, 3.5}, {5.5, 7, -1}, {0.5, 6, 4}}};
  for (const Case& c : {Case{DwgVersion::AC1015, 5}, Case{DwgVersion::AC1015, 10}, Case{DwgVersion::AC1014, 9}}) {
    SCOPED_TRACE(orvane::testing::version_name(c.version) + " flags " + std::to_string(c.flags));
    SectionFixture section(c.version);
    RecordWriter w = orvane::testing::entity_writer(c.version, common_2a());
    auto& d = w.data();
    if (c.version == DwgVersion::AC1014) {
      for (const auto& p : corners) d.write_3bd(p[0], p[1], p[2]);
    } else {
      d.write_bit(false);  // flags follow
      d.write_bit(false);  // the first corner's Z follows
      d.write_raw_double(corners[0][0]);
      d.write_raw_double(corners[0][1]);
      d.write_raw_double(corners[0][2]);
      for (std::size_t i = 1; i < 4; ++i) {
        for (std::size_t axis = 0; axis < 3; ++axis)
          d.write_bit_double_with_default(corners[i][axis], corners[i - 1][axis]);
      }
    }
    d.write_bit_short(c.flags);
    section.add_raw(0x2A, w.finish(28));

    DxfBuilder face = entity_groups("3DFACE", "AcDbFace");
    for (std::size_t i = 0; i < 4; ++i)
      face.add_point(10 + static_cast<int32_t>(i), corners[i][0], corners[i][1], corners[i][2]);
    face.add_int(70, c.flags);

    const auto twins = orvane::testing::compare_twins(section, face, 0x2A);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

}  // namespace curves_twin_test
}  // namespace korvidan
