// Polylines written both as DWG records and as DXF groups read alike, field by field: the
// lightweight polyline, and the four kinds of POLYLINE with their VERTEX records and SEQEND.

#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "testing/twin_fixture.h"

namespace korvidan {
namespace polylines_twin_test {

using orvane::testing::BitWriter;
using orvane::testing::DxfBuilder;
using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

constexpr uint64_t kPolyline = 0x2A;
constexpr double kRadiansPerDegree = 0.017453292519943295;

constexpr uint16_t kVertex2dType = 10;
constexpr uint16_t kVertex3dType = 11;
constexpr uint16_t kVertexMeshType = 12;
constexpr uint16_t kVertexPfaceType = 13;
constexpr uint16_t kVertexPfaceFaceType = 14;
constexpr uint16_t kPolyline2dType = 15;
constexpr uint16_t kPolyline3dType = 16;
constexpr uint16_t kPolylinePfaceType = 29;
constexpr uint16_t kPolylineMeshType = 30;
constexpr uint16_t kSeqendType = 6;
constexpr uint16_t kLwPolylineType = 77;

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

// A record that a POLYLINE owns (a vertex or a face): its type, its own fields and its colour.
struct OwnedRecord {
  uint16_t type = 0;
  std::function<void(BitWriter&)> fields;
  int16_t color_number = 256;
};

// The POLYLINE record of `type` (handle 2A) with its own fields, then the records it owns (handles
// 2B on) and its SEQEND, linked as the version links them: before R2004 by the first and last
// vertex and the chain of handles, from R2004 by the list of owned handles after their count.
SectionFixture polyline_section(DwgVersion version, uint16_t type, const std::function<void(BitWriter&)>& own,
                                const std::vector<OwnedRecord>& owned) {
  SectionFixture section(version);
  EntityCommonSpec spec;
  spec.handle = kPolyline;
  RecordWriter w = orvane::testing::entity_writer(version, spec);
  own(w.data());
  const uint64_t first = kPolyline + 1;
  const uint64_t last = kPolyline + owned.size();
  const uint64_t seqend = last + 1;
  if (w.format_class() >= DwgFormatClass::R2004) {
    w.data().write_bit_long(static_cast<int32_t>(owned.size()));
    for (uint64_t h = first; h <= last; ++h) w.handle(3, h);
  } else {
    w.handle(4, first);
    w.handle(4, last);
  }
  w.handle(3, seqend);
  section.add_raw(kPolyline, w.finish(type));

  const auto owned_spec = [&](uint64_t handle, int16_t color_number) {
    EntityCommonSpec s;
    s.handle = handle;
    s.entity_mode = 0;  // the owner handle follows: the polyline
    s.owner = kPolyline;
    s.color_number = color_number;
    return s;
  };
  for (std::size_t i = 0; i < owned.size(); ++i) {
    RecordWriter v = orvane::testing::entity_writer(version, owned_spec(first + i, owned[i].color_number));
    owned[i].fields(v.data());
    section.add_raw(first + i, v.finish(owned[i].type));
  }
  section.add_raw(seqend, orvane::testing::entity_writer(version, owned_spec(seqend, 256)).finish(kSeqendType));
  return section;
}

// The DXF groups of the POLYLINE: its start up to its subclass marker and the dummy point at the
// elevation.
DxfBuilder polyline_groups(std::string_view subclass, double elevation = 0.0) {
  DxfBuilder groups;
  groups.add(0, "POLYLINE").add(5, hex(kPolyline)).add(100, "AcDbEntity").add(8, "0").add(100, subclass);
  groups.add_int(66, 1).add_point(10, 0.0, 0.0, elevation);
  return groups;
}

// The fields of a twin of a mesh compared apart from the polyline's common data: the space of each
// vertex and face record, which its DWG record states (0: it names its owner) and a DXF read derives
// from the owner for the document's own entities only.
const std::initializer_list<std::string_view> kMeshSkipped = {"common", "vertices[].common.entity_mode",
                                                              "faces[].common.entity_mode"};

// The start of the VERTEX of that handle, up to its own subclass marker.
DxfBuilder& vertex_groups(DxfBuilder& groups, uint64_t handle, std::string_view subclass) {
  groups.add(0, "VERTEX").add(5, hex(handle)).add(330, hex(kPolyline)).add(100, "AcDbEntity").add(8, "0");
  groups.add(100, "AcDbVertex").add(100, subclass);
  return groups;
}

DxfBuilder& seqend_groups(DxfBuilder& groups, uint64_t handle) {
  return groups.add(0, "SEQEND").add(5, hex(handle)).add(330, hex(kPolyline)).add(100, "AcDbEntity").add(8, "0");
}

// Every field of a lightweight polyline present: constant width, elevation, thickness, normal,
// per-vertex bulges, widths and ids; closed, with and without the linetype running on; in the R14
// layout (raw points) and the later one (points after the first relative to the one before).
TEST(PolylinesTwin, ALightweightPolylineWithEveryOptionalPartReadsAlike) {
  struct Vertex {
    double x, y, bulge, start_width, end_width;
    int32_t id;
  };
  const std::vector<Vertex> vertices{
      {1.5, -2.0, 0.4, 0.2, 0.35, 7}, {6.25, -2.0, -0.75, 0.0, 1.1, 8}, {6.25, 3.5, 0.0, 0.45, 0.45, 12}};
  struct Case {
    DwgVersion version;
    bool plinegen;
  };
  for (const Case& c : {Case{DwgVersion::AC1014, false}, Case{DwgVersion::AC1015, true},
                        Case{DwgVersion::AC1024, false}}) {
    SCOPED_TRACE(orvane::testing::version_name(c.version));
    SectionFixture section(c.version);
    EntityCommonSpec spec;
    spec.handle = kPolyline;
    RecordWriter w = orvane::testing::entity_writer(c.version, spec);
    BitWriter& d = w.data();
    // normal, thickness, constant width, elevation, bulges, widths, closed, ids; linetype on
    d.write_bit_short(static_cast<int16_t>(0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x200 | 0x400 |
                                           (c.plinegen ? 0x100 : 0)));
    d.write_bit_double(0.3);
    d.write_bit_double(1.75);
    d.write_bit_double(0.5);
    d.write_3bd(0.0, 0.6, 0.8);
    const auto n = static_cast<int32_t>(vertices.size());
    for (int i = 0; i < 4; ++i) d.write_bit_long(n);  // points, bulges, ids, widths
    d.write_raw_double(vertices[0].x);
    d.write_raw_double(vertices[0].y);
    for (std::size_t i = 1; i < vertices.size(); ++i) {
      if (c.version == DwgVersion::AC1014) {  // R13/R14: every point raw
        d.write_raw_double(vertices[i].x);
        d.write_raw_double(vertices[i].y);
      } else {
        d.write_bit_double_with_default(vertices[i].x, vertices[i - 1].x);
        d.write_bit_double_with_default(vertices[i].y, vertices[i - 1].y);
      }
    }
    for (const Vertex& v : vertices) d.write_bit_double(v.bulge);
    for (const Vertex& v : vertices) d.write_bit_long(v.id);
    for (const Vertex& v : vertices) {
      d.write_bit_double(v.start_width);
      d.write_bit_double(v.end_width);
    }
    section.add_raw(kPolyline, w.finish(kLwPolylineType));

    DxfBuilder groups;
    groups.add(0, "LWPOLYLINE").add(5, hex(kPolyline)).add(100, "AcDbEntity").add(8, "0");
    groups.add(100, "AcDbPolyline").add_int(90, n).add_int(70, c.plinegen ? 129 : 1);
    groups.add_real(43, 0.3).add_real(38, 1.75).add_real(39, 0.5);
    for (const Vertex& v : vertices) {
      groups.add_point(10, v.x, v.y, 0.0, true).add_real(40, v.start_width).add_real(41, v.end_width);
      groups.add_real(42, v.bulge).add_int(91, v.id);
    }
    groups.add_point(210, 0.0, 0.6, 0.8);

    const auto twins = orvane::testing::compare_twins(section, groups, kPolyline);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// A 2D polyline vertex as both files hold it. Widths equal to the polyline's defaults are left out
// of the DXF VERTEX, as saving programs write it; the tangent is in degrees in DXF.
struct Vertex2d {
  uint8_t flags;
  double x, y;
  double start_width, end_width;
  double bulge;
  double tangent_degrees;
  int32_t id;
};

struct Polyline2dCase {
  const char* name;
  int16_t flags;
  int16_t curve_type;
  std::vector<Vertex2d> vertices;
};

// 2D polylines fitted with a curve (tangents given at the vertices, bulges, widths of their own)
// and with a spline (frame control points and fitted vertices), closed, at an elevation, with
// thickness, default widths and a tilted normal, in the layouts of R2000, R2004 and R2010.
TEST(PolylinesTwin, TwoDPolylinesFittedWithACurveOrASplineReadAlike) {
  const double start_width = 0.25;
  const double end_width = 0.5;
  const double elevation = 1.5;
  const std::vector<Polyline2dCase> cases{
      {"curve-fit", 1 | 2, 0,
       {{2, 1.0, 2.0, start_width, end_width, 0.4, 35.0, 1},
        {1 | 2, 5.0, 2.5, 1.0, 0.75, -0.25, 120.0, 2},
        {2, 4.0, 6.0, 0.6, 0.6, 0.0, 300.0, 3}}},
      {"spline-fit", 1 | 4, 6,
       {{16, 0.0, 0.0, start_width, end_width, 0.0, 0.0, 4},
        {8, 1.5, 2.25, start_width, end_width, 0.0, 0.0, 5},
        {16, 3.0, 4.0, start_width, end_width, 0.0, 0.0, 6}}},
  };
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1024}) {
    for (const Polyline2dCase& c : cases) {
      SCOPED_TRACE(orvane::testing::version_name(version) + " " + c.name);
      const bool ids = version >= DwgVersion::AC1024;
      std::vector<OwnedRecord> owned;
      for (const Vertex2d& v : c.vertices) {
        owned.push_back({kVertex2dType, [&v, ids](BitWriter& d) {
                           d.write_raw_char(v.flags);
                           d.write_3bd(v.x, v.y, 0.0);
                           if (v.start_width == v.end_width && v.start_width != 0.0) {
                             d.write_bit_double(-v.start_width);  // equal widths, stored once
                           } else {
                             d.write_bit_double(v.start_width);
                             d.write_bit_double(v.end_width);
                           }
                           d.write_bit_double(v.bulge);
                           if (ids) d.write_bit_long(v.id);
                           d.write_bit_double(v.tangent_degrees * kRadiansPerDegree);
                         }});
      }
      const SectionFixture section = polyline_section(
          version, kPolyline2dType,
          [&](BitWriter& d) {
            d.write_bit_short(c.flags);
            d.write_bit_short(c.curve_type);
            d.write_bit_double(start_width);
            d.write_bit_double(end_width);
            d.write_bit(false);
            d.write_bit_double(0.75);  // thickness
            d.write_bit_double(elevation);
            d.write_bit_extrusion(0.0, -0.6, 0.8, version);
          },
          owned);

      DxfBuilder groups = polyline_groups("AcDb2dPolyline", elevation);
      groups.add_real(39, 0.75).add_real(40, start_width).add_real(41, end_width).add_int(70, c.flags);
      if (c.curve_type != 0) groups.add_int(75, c.curve_type);
      groups.add_point(210, 0.0, -0.6, 0.8);
      uint64_t handle = kPolyline + 1;
      for (const Vertex2d& v : c.vertices) {
        vertex_groups(groups, handle++, "AcDb2dVertex").add_point(10, v.x, v.y, 0.0);
        if (v.start_width != start_width || v.end_width != end_width) {
          groups.add_real(40, v.start_width).add_real(41, v.end_width);
        }
        if (v.bulge != 0.0) groups.add_real(42, v.bulge);
        groups.add_int(70, v.flags);
        if ((v.flags & 2) != 0) groups.add_real(50, v.tangent_degrees);
        if (ids) groups.add_int(91, v.id);
      }
      seqend_groups(groups, handle);

      const auto twins = orvane::testing::compare_twins(section, groups, kPolyline);
      EXPECT_TRUE(twins.message.empty()) << twins.message;
    }
  }
}

// A closed 3D polyline fitted with a cubic spline: its frame control points and the fitted vertices.
TEST(PolylinesTwin, ASplineFitThreeDPolylineReadsAlike) {
  struct Vertex {
    uint8_t flags;
    double x, y, z;
  };
  const std::vector<Vertex> vertices{
      {16 | 32, 0.0, 0.0, 1.0}, {8 | 32, 1.25, 0.5, 1.75}, {16 | 32, 3.0, -1.0, 2.5}, {8 | 32, 2.0, -2.5, 0.5}};
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018}) {
    SCOPED_TRACE(orvane::testing::version_name(version));
    std::vector<OwnedRecord> owned;
    for (const Vertex& v : vertices) {
      owned.push_back({kVertex3dType, [&v](BitWriter& d) {
                         d.write_raw_char(v.flags);
                         d.write_3bd(v.x, v.y, v.z);
                       }});
    }
    const SectionFixture section = polyline_section(
        version, kPolyline3dType,
        [](BitWriter& d) {
          d.write_raw_char(6);  // cubic
          d.write_raw_char(1);  // closed
        },
        owned);

    DxfBuilder groups = polyline_groups("AcDb3dPolyline");
    groups.add_int(70, 1 | 4 | 8).add_int(75, 6);
    uint64_t handle = kPolyline + 1;
    for (const Vertex& v : vertices) {
      vertex_groups(groups, handle++, "AcDb3dPolylineVertex").add_point(10, v.x, v.y, v.z).add_int(70, v.flags);
    }
    seqend_groups(groups, handle);

    const auto twins = orvane::testing::compare_twins(section, groups, kPolyline);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// A 2 by 3 mesh closed in M and in N, smoothed as a Bezier surface with densities of its own.
TEST(PolylinesTwin, APolygonMeshClosedInBothDirectionsReadsAlike) {
  const int16_t flags = 1 | 16 | 32;
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018}) {
    SCOPED_TRACE(orvane::testing::version_name(version));
    std::vector<OwnedRecord> owned;
    for (int i = 0; i < 6; ++i) {
      owned.push_back({kVertexMeshType, [i](BitWriter& d) {
                         d.write_raw_char(64);
                         d.write_3bd(i / 3, i % 3 * 1.5, 0.25 * i);
                       }});
    }
    const SectionFixture section = polyline_section(
        version, kPolylineMeshType,
        [&](BitWriter& d) {
          d.write_bit_short(flags);
          d.write_bit_short(8);  // Bezier
          d.write_bit_short(2);
          d.write_bit_short(3);
          d.write_bit_short(6);
          d.write_bit_short(7);
        },
        owned);

    DxfBuilder groups = polyline_groups("AcDbPolygonMesh");
    groups.add_int(70, flags).add_int(71, 2).add_int(72, 3).add_int(73, 6).add_int(74, 7).add_int(75, 8);
    uint64_t handle = kPolyline + 1;
    for (int i = 0; i < 6; ++i) {
      vertex_groups(groups, handle++, "AcDbPolygonMeshVertex").add_point(10, i / 3, i % 3 * 1.5, 0.25 * i);
      groups.add_int(70, 64);
    }
    seqend_groups(groups, handle);

    const auto twins = orvane::testing::compare_twins(section, groups, kPolyline, kMeshSkipped);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// A polyface mesh of four vertices and two faces: a triangle and a quadrilateral with hidden edges
// (negative indexes), one of them with a colour of its own.
TEST(PolylinesTwin, APolyfaceMeshWithHiddenEdgesAndAColouredFaceReadsAlike) {
  const std::vector<std::array<double, 3>> points{{0, 0, 0}, {4, 0, 1}, {4, 3, 2}, {0, 3, 1.5}};
  struct Face {
    std::array<int16_t, 4> indices;
    int16_t color;
  };
  const std::vector<Face> faces{{{1, 2, -3, 0}, 256}, {{3, -4, 1, -2}, 5}};
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1018}) {
    SCOPED_TRACE(orvane::testing::version_name(version));
    std::vector<OwnedRecord> owned;
    for (const auto& p : points) {
      owned.push_back({kVertexPfaceType, [&p](BitWriter& d) {
                         d.write_raw_char(64 | 128);
                         d.write_3bd(p[0], p[1], p[2]);
                       }});
    }
    for (const Face& f : faces) {
      owned.push_back({kVertexPfaceFaceType,
                       [&f](BitWriter& d) {
                         for (const int16_t index : f.indices) d.write_bit_short(index);
                       },
                       f.color});
    }
    const SectionFixture section = polyline_section(
        version, kPolylinePfaceType,
        [&](BitWriter& d) {
          d.write_bit_short(static_cast<int16_t>(points.size()));
          d.write_bit_short(static_cast<int16_t>(faces.size()));
        },
        owned);

    DxfBuilder groups = polyline_groups("AcDbPolyFaceMesh");
    groups.add_int(70, 64).add_int(71, static_cast<int64_t>(points.size()));
    groups.add_int(72, static_cast<int64_t>(faces.size()));
    uint64_t handle = kPolyline + 1;
    for (const auto& p : points) {
      vertex_groups(groups, handle++, "AcDbPolyFaceMeshVertex").add_point(10, p[0], p[1], p[2]);
      groups.add_int(70, 64 | 128);
    }
    for (const Face& f : faces) {
      groups.add(0, "VERTEX").add(5, hex(handle++)).add(330, hex(kPolyline)).add(100, "AcDbEntity").add(8, "0");
      if (f.color != 256) groups.add_int(62, f.color);
      groups.add(100, "AcDbFaceRecord").add_point(10, 0.0, 0.0, 0.0).add_int(70, 128);
      for (int i = 0; i < 4; ++i) {
        if (f.indices[static_cast<std::size_t>(i)] != 0) groups.add_int(71 + i, f.indices[static_cast<std::size_t>(i)]);
      }
    }
    seqend_groups(groups, handle);

    const auto twins = orvane::testing::compare_twins(section, groups, kPolyline, kMeshSkipped);
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

}  // namespace polylines_twin_test
}  // namespace korvidan
