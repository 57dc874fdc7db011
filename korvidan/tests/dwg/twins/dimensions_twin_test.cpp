// Dimensions, tolerances and leaders written both as DWG records and as DXF groups read alike, field
// by field. Every value is one the corpus drawings never hold: a tilted extrusion with an elevation,
// a text placed and turned by the user, a horizontal direction, an attachment, a line spacing, user
// text, the less common kinds and flags.

#include <functional>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "testing/twin_fixture.h"

namespace korvidan {
namespace dimensions_twin_test {

using orvane::testing::DxfBuilder;
using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;
using orvane::testing::version_name;

constexpr Handle kHandle = 0x2A;
constexpr uint16_t kLeaderType = 45;
constexpr uint16_t kToleranceType = 46;
// The class numbers the class entities get in these fixtures.
constexpr uint16_t kArcDimensionClass = 500;
constexpr uint16_t kLargeRadialClass = 501;

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

EntityCommonSpec common_2a() {
  EntityCommonSpec spec;
  spec.handle = kHandle;
  return spec;
}

// Fields only one format holds, or that a section without table records cannot resolve.
// - insert_scale, insert_rotation: the placement of the dimension's block, which DXF does not write.
// - flags: the DWG flags byte (its bit 0 is compared as user_text_flag).
// - block_name: the section holds no block records, so the DWG read names the block by its handle.
// - flip_arrow1, flip_arrow2, version: values of a DWG record of R2007 on (and R2010 on) for which
//   the DXF reads take no group.
#define DIMENSION_SKIPS                                                                                       \
  "common", "insert_scale", "insert_rotation", "flags", "block_name", "flip_arrow1", "flip_arrow2", "version"

// The common dimension data of every twin: the extrusion tilted, the text midpoint and the clone
// insertion point in that plane at an elevation, the text moved (flags bit 0 clear) and turned by
// 30 degrees, a horizontal direction of 20 degrees, user text, attachment 7, exact line spacing 1.25
// and a measurement.
void write_dimension_common(RecordWriter& w) {
  auto& d = w.data();
  if (w.format_class() >= DwgFormatClass::R2010Plus) d.write_raw_char(1);  // version
  d.write_3bd(0.0, 0.6, 0.8);
  d.write_2rd(12.5, -3.25);
  d.write_bit_double(2.0);  // elevation
  d.write_raw_char(0);      // flags: bit 0 clear, the text stands where the user put it
  w.text("Bore <> H7");
  d.write_bit_double(radians(30.0));
  d.write_bit_double(radians(20.0));
  d.write_3bd(1.5, 1.5, 1.0);
  d.write_bit_double(radians(10.0));
  d.write_bit_short(7);
  d.write_bit_short(2);
  d.write_bit_double(1.25);
  d.write_bit_double(17.5);
  if (w.format_class() >= DwgFormatClass::R2007) {
    d.write_bit(false);
    d.write_bit(true);
    d.write_bit(true);
  }
  d.write_2rd(5.5, 6.5);
  w.handle(5, 0x31);  // dimension style
  w.handle(5, 0x32);  // block
}

// The groups of the same data as a saving program writes them: the record name, the handle, the
// entity part, and the dimension part with type `type` (flags included) in group 70.
DxfBuilder dxf_dimension_common(std::string_view name, int type) {
  DxfBuilder b;
  b.add(0, name).add(5, "2A").add(100, "AcDbEntity").add(8, "0").add(100, "AcDbDimension");
  b.add(2, "*D1");
  b.add_point(10, 0.0, 0.0, 0.0);  // replaced by the kind's definition point below when it has one
  b.add_point(11, 12.5, -3.25, 2.0);
  b.add_point(12, 5.5, 6.5, 2.0);
  b.add_int(70, type | 128);
  b.add(1, "Bore <> H7");
  b.add_int(71, 7).add_int(72, 2).add_real(44, 1.25).add_real(42, 17.5);
  b.add_real(53, 30.0).add_real(51, 20.0);
  b.add_point(210, 0.0, 0.6, 0.8);
  b.add(3, "Standard");
  return b;
}

// One kind: its DWG type, its own fields as the DWG record and as DXF groups, the definition point
// (DXF 10, written in the dimension part) and the type number of group 70.
struct KindCase {
  const char* name;
  uint16_t dwg_type;
  int dxf_type;
  Vector3 definition_point;
  std::function<void(RecordWriter&)> dwg;
  std::function<void(DxfBuilder&)> dxf;
};

// The points as 3BD, in order.
void write_points(RecordWriter& w, std::initializer_list<Vector3> points) {
  for (const Vector3& p : points) w.data().write_3bd(p.x, p.y, p.z);
}

// The points as DXF groups, each after its X code.
void add_points(DxfBuilder& b, std::initializer_list<std::pair<int, Vector3>> points) {
  for (const auto& [code, p] : points) b.add_point(code, p.x, p.y, p.z);
}

const Vector3 k10{7.0, 8.0, 9.0};
const Vector3 k13{1.0, 2.0, 3.0};
const Vector3 k14{4.0, -5.0, 6.0};
const Vector3 k15{-10.0, 11.0, -12.0};
const Vector3 k16{20.0, 21.0, 22.0};
const Vector3 k17{23.0, 24.0, 25.0};
const Vector3 kJogPoint{30.0, 31.0, 32.0};
const Vector3 kOverrideCentre{-33.0, 34.0, 35.0};

std::vector<KindCase> kind_cases() {
  const auto radial = [](const char* name, uint16_t dwg_type, int dxf_type) {
    return KindCase{name, dwg_type, dxf_type, k10,
                    [](RecordWriter& w) {
                      write_points(w, {k10, k15});
                      w.data().write_bit_double(3.75);
                    },
                    [](DxfBuilder& b) {
                      b.add(100, "AcDbRadialDimension");
                      add_points(b, {{15, k15}});
                      b.add_real(40, 3.75);
                    }};
  };
  const auto ordinate = [](const char* name, bool x_type) {
    return KindCase{name, 20, 6 | (x_type ? 64 : 0), k10,
                    [x_type](RecordWriter& w) {
                      write_points(w, {k10, k13, k14});
                      w.data().write_raw_char(x_type ? 1 : 0);
                    },
                    [](DxfBuilder& b) {
                      b.add(100, "AcDbOrdinateDimension");
                      add_points(b, {{13, k13}, {14, k14}});
                    }};
  };
  return {
      {"rotated with an oblique angle", 21, 0, k10,
       [](RecordWriter& w) {
         write_points(w, {k13, k14, k10});
         w.data().write_bit_double(radians(15.0));  // extension-line (oblique) angle
         w.data().write_bit_double(radians(40.0));  // rotation
       },
       [](DxfBuilder& b) {
         b.add(100, "AcDbAlignedDimension");
         add_points(b, {{13, k13}, {14, k14}});
         b.add_real(50, 40.0).add_real(52, 15.0).add(100, "AcDbRotatedDimension");
       }},
      {"aligned with an oblique angle", 22, 1, k10,
       [](RecordWriter& w) {
         write_points(w, {k13, k14, k10});
         w.data().write_bit_double(radians(-25.0));
       },
       [](DxfBuilder& b) {
         b.add(100, "AcDbAlignedDimension");
         add_points(b, {{13, k13}, {14, k14}});
         b.add_real(52, -25.0);
       }},
      {"angular by three points", 23, 5, k10,
       [](RecordWriter& w) {
         write_points(w, {k10, k13, k14, k15});
       },
       [](DxfBuilder& b) {
         b.add(100, "AcDb3PointAngularDimension");
         add_points(b, {{13, k13}, {14, k14}, {15, k15}});
       }},
      // The arc point is in the dimension's plane, at its elevation like the text midpoint.
      {"angular by two lines", 24, 2, k10,
       [](RecordWriter& w) {
         w.data().write_2rd(-4.5, 3.5);
         write_points(w, {k13, k14, k15, k10});
       },
       [](DxfBuilder& b) {
         b.add(100, "AcDb2LineAngularDimension");
         add_points(b, {{13, k13}, {14, k14}, {15, k15}});
         b.add_point(16, -4.5, 3.5, 2.0);
       }},
      radial("radius", 25, 4),
      radial("diameter", 26, 3),
      ordinate("ordinate measuring x", true),
      ordinate("ordinate measuring y", false),
  };
}

// The DXF groups of a kind: the common part with the definition point, then the kind's own.
DxfBuilder dxf_dimension(std::string_view name, int type, const Vector3& definition_point,
                         const std::function<void(DxfBuilder&)>& own) {
  DxfBuilder common = dxf_dimension_common(name, type);
  DxfBuilder b;
  for (const orvane::testing::DxfGroup& g : common.groups()) {
    if (g.code == 10) {
      b.add_point(10, definition_point.x, definition_point.y, definition_point.z);
    } else if (g.code != 20 && g.code != 30) {
      b.add(g.code, g.value);
    }
  }
  own(b);
  return b;
}

constexpr DwgVersion kDimensionVersions[] = {DwgVersion::AC1015, DwgVersion::AC1021, DwgVersion::AC1024};

TEST(DimensionsTwin, EveryDimensionKindWithAMovedTurnedTextOnATiltedPlaneReadsAlike) {
  for (const DwgVersion version : kDimensionVersions) {
    for (const KindCase& kind : kind_cases()) {
      SCOPED_TRACE(version_name(version) + " " + kind.name);
      SectionFixture section(version);
      RecordWriter w = orvane::testing::entity_writer(version, common_2a());
      write_dimension_common(w);
      kind.dwg(w);
      section.add_raw(kHandle, w.finish(kind.dwg_type));
      const DxfBuilder dxf = dxf_dimension("DIMENSION", kind.dxf_type, kind.definition_point, kind.dxf);
      const auto twins = orvane::testing::compare_twins(section, dxf, kHandle, {DIMENSION_SKIPS});
      EXPECT_TRUE(twins.message.empty()) << twins.message;
    }
  }
}

// The class entities: the document holds their classes before the section is built.
std::vector<orvane::testing::RecordDifference> class_entity_differences(const SectionFixture& section,
                                                                        const DxfBuilder& dxf, std::string* message) {
  const auto prepare = [](Document& document) {
    ClassRecord arc("ARC_DIMENSION", "AcDbArcDimension");
    arc.class_number = kArcDimensionClass;
    arc.is_entity = true;
    arc.item_class_id = 498;
    ClassRecord radial("LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge");
    radial.class_number = kLargeRadialClass;
    radial.is_entity = true;
    radial.item_class_id = 498;
    document.classes.records.push_back(arc);
    document.classes.records.push_back(radial);
  };
  const Document dwg = orvane::testing::build_for_tests(section, prepare, nullptr).document;
  const Document dxf_read = orvane::testing::dxf_document(orvane::testing::dxf_entities_file(dxf));
  const Entity* from_dwg = orvane::testing::entity_with_handle(dwg, kHandle);
  const Entity* from_dxf = orvane::testing::entity_with_handle(dxf_read, kHandle);
  if (from_dwg == nullptr || from_dxf == nullptr) {
    *message = from_dwg == nullptr ? "the DWG build holds no entity of that handle" : "the DXF read holds none";
    return {};
  }
  auto differences = orvane::testing::twin_differences(*from_dwg, *from_dxf, {DIMENSION_SKIPS});
  for (const auto& d : differences) *message += d.path + ": DWG " + d.dwg + ", DXF " + d.dxf + "\n";
  return differences;
}

TEST(DimensionsTwin, APartialArcDimensionWithALeaderReadsAlike) {
  for (const DwgVersion version : kDimensionVersions) {
    SCOPED_TRACE(version_name(version));
    SectionFixture section(version);
    RecordWriter w = orvane::testing::entity_writer(version, common_2a());
    write_dimension_common(w);
    write_points(w, {k10, k13, k14, k15});
    w.data().write_bit(true);  // partial
    w.data().write_bit_double(0.75);
    w.data().write_bit_double(2.5);
    w.data().write_bit(true);  // leader
    write_points(w, {k16, k17});
    section.add_raw(kHandle, w.finish(kArcDimensionClass));

    const DxfBuilder dxf = dxf_dimension("ARC_DIMENSION", 5, k10, [](DxfBuilder& b) {
      b.add(100, "AcDbArcDimension");
      add_points(b, {{13, k13}, {14, k14}, {15, k15}});
      b.add_int(70, 1).add_real(40, 0.75).add_real(41, 2.5).add_int(71, 1);
      add_points(b, {{16, k16}, {17, k17}});
    });
    std::string message;
    class_entity_differences(section, dxf, &message);
    EXPECT_TRUE(message.empty()) << message;
  }
}

TEST(DimensionsTwin, AJoggedRadiusDimensionKeepsItsJogPointOverrideCentreAndJogAngleInBothReads) {
  for (const DwgVersion version : kDimensionVersions) {
    SCOPED_TRACE(version_name(version));
    SectionFixture section(version);
    RecordWriter w = orvane::testing::entity_writer(version, common_2a());
    write_dimension_common(w);
    write_points(w, {k10, k15});
    w.data().write_bit_double(radians(45.0));  // jog angle
    write_points(w, {kJogPoint, kOverrideCentre});
    section.add_raw(kHandle, w.finish(kLargeRadialClass));

    const DxfBuilder dxf = dxf_dimension("LARGE_RADIAL_DIMENSION", 9, k10, [](DxfBuilder& b) {
      b.add(100, "AcDbRadialDimensionLarge");
      add_points(b, {{13, kOverrideCentre}, {14, kJogPoint}, {15, k15}});
      b.add_real(40, radians(45.0));
    });
    std::string message;
    class_entity_differences(section, dxf, &message);
    EXPECT_TRUE(message.empty()) << message;
  }
}

TEST(DimensionsTwin, ATurnedToleranceOnATiltedPlaneReadsAlike) {
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1021}) {
    SCOPED_TRACE(version_name(version));
    SectionFixture section(version);
    RecordWriter w = orvane::testing::entity_writer(version, common_2a());
    auto& d = w.data();
    d.write_3bd(40.0, -41.0, 4.5);   // insertion point
    d.write_3bd(0.6, 0.0, -0.8);     // X direction, turned about the Y axis
    d.write_3bd(0.8, 0.0, 0.6);      // extrusion
    w.text("{\\Fgdt;j}%%v0.05%%vA");
    w.handle(5, 0x31);
    section.add_raw(kHandle, w.finish(kToleranceType));

    DxfBuilder dxf;
    dxf.add(0, "TOLERANCE").add(5, "2A").add(100, "AcDbEntity").add(8, "0").add(100, "AcDbFcf");
    dxf.add(3, "Standard").add_point(10, 40.0, -41.0, 4.5).add(1, "{\\Fgdt;j}%%v0.05%%vA");
    dxf.add_point(210, 0.8, 0.0, 0.6).add_point(11, 0.6, 0.0, -0.8);
    // dimension_style_handle: a DWG record names its style by handle.
    const auto twins = orvane::testing::compare_twins(section, dxf, kHandle, {"common", "dimension_style_handle"});
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// A spline leader without an arrowhead, with a tolerance as its annotation, its hook line along the
// horizontal direction, a tilted normal and both offsets.
TEST(DimensionsTwin, ASplineLeaderWithoutArrowheadOnATiltedPlaneReadsAlike) {
  for (const DwgVersion version :
       {DwgVersion::AC1014, DwgVersion::AC1015, DwgVersion::AC1021, DwgVersion::AC1024}) {
    SCOPED_TRACE(version_name(version));
    const bool r14 = version == DwgVersion::AC1014;
    SectionFixture section(version);
    RecordWriter w = orvane::testing::entity_writer(version, common_2a());
    auto& d = w.data();
    d.write_bit(false);
    d.write_bit_short(1);  // annotation: a tolerance
    d.write_bit_short(1);  // path: a spline
    d.write_bit_long(3);
    d.write_3bd(1.0, 2.0, 3.0);
    d.write_3bd(4.0, 6.0, 3.5);
    d.write_3bd(9.0, 6.5, 4.0);
    d.write_3bd(1.0, 2.0, 3.0);    // origin
    d.write_3bd(0.0, -0.6, 0.8);   // extrusion
    d.write_3bd(1.0, 0.0, 0.0);    // horizontal direction
    d.write_3bd(1.5, -2.0, 0.25);  // offset to the block insertion point
    d.write_3bd(0.1, -0.2, 0.3);   // end-point projection
    if (r14) d.write_bit_double(0.09);  // dimension gap
    if (version <= DwgVersion::AC1021) {
      d.write_bit_double(0.35);  // box height
      d.write_bit_double(2.75);  // box width
    }
    d.write_bit(true);   // hook line on the horizontal direction
    d.write_bit(false);  // no arrowhead
    if (r14) {
      d.write_bit_short(8);  // arrowhead type: bit value 8, the hook line
      d.write_bit_double(0.18);
      d.write_bit(false);
      d.write_bit(false);
      d.write_bit_short(0);
      d.write_bit_short(0);
    } else {
      d.write_bit_short(0);
    }
    d.write_bit(false);
    d.write_bit(false);
    w.handle(5, 0x4F2);  // annotation
    w.handle(5, 0x31);   // dimension style
    section.add_raw(kHandle, w.finish(kLeaderType));

    DxfBuilder dxf;
    dxf.add(0, "LEADER").add(5, "2A").add(100, "AcDbEntity").add(8, "0").add(100, "AcDbLeader");
    dxf.add(3, "Standard").add_int(71, 0).add_int(72, 1).add_int(73, 1).add_int(74, 1).add_int(75, 1);
    dxf.add_real(40, 0.35).add_real(41, 2.75).add_int(76, 3);
    dxf.add_point(10, 1.0, 2.0, 3.0).add_point(10, 4.0, 6.0, 3.5).add_point(10, 9.0, 6.5, 4.0);
    dxf.add(340, "4F2");
    dxf.add_point(210, 0.0, -0.6, 0.8).add_point(211, 1.0, 0.0, 0.0);
    dxf.add_point(212, 1.5, -2.0, 0.25).add_point(213, 0.1, -0.2, 0.3);
    // origin: a DWG record's first vertex again, which DXF does not write. hookline: a DWG record
    // from R2000 on has no bit for it (R13 and R14 keep it in their arrowhead type).
    if (r14) {
      const auto twins = orvane::testing::compare_twins(section, dxf, kHandle, {"common", "origin"});
      EXPECT_TRUE(twins.message.empty()) << twins.message;
    } else if (version <= DwgVersion::AC1021) {
      const auto twins = orvane::testing::compare_twins(section, dxf, kHandle, {"common", "origin", "hookline"});
      EXPECT_TRUE(twins.message.empty()) << twins.message;
    } else {
      // text_height, text_width: a DWG record of R2010 on stores no text box.
      const auto twins = orvane::testing::compare_twins(section, dxf, kHandle,
                                                        {"common", "origin", "hookline", "text_height", "text_width"});
      EXPECT_TRUE(twins.message.empty()) << twins.message;
    }
  }
}

}  // namespace dimensions_twin_test
}  // namespace korvidan
