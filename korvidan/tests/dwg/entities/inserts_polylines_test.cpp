// The readers of inserts, polylines, their vertices and faces, and lightweight polylines, on framed
// records of the layouts they branch on; each case also checks that the reader ends where the
// record's data part ends.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/inserts_polylines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/entity_record.h"

namespace inserts_polylines_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::Vector3;
using orvane::testing::entity_writer;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
using orvane::testing::version_name;
namespace reader = korvidan::object_reader;

// stored holds the values to write, of which the code uses all, some or none. want is the scale
// the reader must return.
struct ScaleCase {
  DwgVersion version;
  unsigned code;  // the scale code of R2000+ records
  Vector3 stored;
  Vector3 want;
  const char* why;
};

// R13 has no scale code, so the 0 in its row is unused. In the last row x = 2 is stored in full, y
// = 2 equals its default, and z = 5 differs from it.
const ScaleCase kScaleCases[] = {
    {DwgVersion::AC1012, 0, {2, 3, 4}, {2, 3, 4}, "R13: three BD"},
    {DwgVersion::AC1015, 3, {}, {1, 1, 1}, "code 3: unit scale, nothing stored"},
    {DwgVersion::AC1018, 2, {2.5, 0, 0}, {2.5, 2.5, 2.5}, "code 2: one RD for all three"},
    {DwgVersion::AC1021, 1, {1, 1, 1}, {1, 1, 1}, "code 1: x is 1, y and z DD equal to 1"},
    {DwgVersion::AC1024, 1, {1, -2, 3}, {1, -2, 3}, "code 1 with other y and z"},
    {DwgVersion::AC1032, 0, {2, 2, 5}, {2, 2, 5}, "code 0: RD x, DD y and z defaulting to x"},
};

TEST(InsertReaders, ScaleCodesAndLayouts) {
  for (const ScaleCase& c : kScaleCases) {
    SCOPED_TRACE(version_name(c.version) + ": " + c.why);
    RecordWriter w = entity_writer(c.version);
    auto& d = w.data();
    d.write_3bd(10, 20, 30);
    if (c.version < DwgVersion::AC1015) {
      d.write_3bd(c.stored.x, c.stored.y, c.stored.z);
    } else {
      // The two-bit code decides what follows. Code 3 writes nothing more, and the reader must
      // supply 1, 1, 1 by itself.
      d.write_bits(c.code, 2);
      if (c.code == 2 || c.code == 0) d.write_raw_double(c.stored.x);
      if (c.code == 1 || c.code == 0) {
        // The default must be the same on both sides. In the {2, 2, 5} row y is written as equal
        // to x = 2, so a reader that used 1 as default would return 1 for it.
        const double base = c.code == 1 ? 1.0 : c.stored.x;
        d.write_bit_double_with_default(c.stored.y, base);
        d.write_bit_double_with_default(c.stored.z, base);
      }
    }
    d.write_bit_double(0.5);  // rotation
    d.write_3bd(0, 0, 1);     // extrusion: three BD in every version
    d.write_bit(true);        // has attributes
    w.handle(5, 0x1F);
    FramedEntity f = orvane::testing::open_entity(w, 7);
    // After the scale come fields of the same form in each version, so a wrong number of scale
    // bits shows in the rotation and extrusion as well.
    const reader::InsertData insert = reader::read_insert(f.record, w.format_class());
    EXPECT_EQ(insert.insertion_point, (Vector3{10, 20, 30}));
    EXPECT_EQ(insert.scale, c.want);
    EXPECT_EQ(insert.rotation, 0.5);
    EXPECT_EQ(insert.extrusion, (Vector3{0, 0, 1}));
    EXPECT_TRUE(insert.has_attributes);
    EXPECT_EQ(insert.block_handle, 0x1Fu);
    // The end position also proves that codes 2 and 3 took no further scale values.
    EXPECT_EQ(position(f), f.data_end());
  }
}

// The array follows the insert part: directly after the has-attributes bit, or, from R2004 on
// in a MINSERT with attributes, after their count (BL), as in an INSERT. The block handle comes
// from the handle stream.
struct MInsertCase {
  // Version and attributes are varied separately because the count depends on both.
  DwgVersion version;
  int32_t attributes;  // 0: none, and no count is stored
  const char* why;
};

// The R2000 row with two attributes shows that attributes alone bring no count. The R2004 and
// R2013 rows without attributes show that the version alone does not either.
const MInsertCase kMInsertCases[] = {
    {DwgVersion::AC1014, 0, "R14, no attributes"},
    {DwgVersion::AC1018, 0, "R2004, no attributes: no count"},
    {DwgVersion::AC1027, 0, "R2013, no attributes: no count"},
    {DwgVersion::AC1015, 2, "R2000 stores no count even with attributes"},
    {DwgVersion::AC1018, 2, "R2004: the count of two attributes comes before the columns"},
    {DwgVersion::AC1032, 2, "R2018: the count of two attributes comes before the columns"},
};

TEST(InsertReaders, MInsertArrayFieldsFollowTheInsert) {
  for (const MInsertCase& c : kMInsertCases) {
    SCOPED_TRACE(version_name(c.version) + ": " + c.why);
    RecordWriter w = entity_writer(c.version);
    auto& d = w.data();
    d.write_3bd(1, 2, 0);
    if (c.version < DwgVersion::AC1015) {
      d.write_3bd(1, 1, 1);
    } else {
      // Code 3 is a unit scale without stored values, the counterpart of the three ones written
      // for R14. One expected scale therefore serves all rows.
      d.write_bits(3, 2);
    }
    d.write_bit_double(0);
    d.write_3bd(0, 0, 1);
    d.write_bit(c.attributes > 0);
    // Two attributes in AC1015 give a set bit and no count. In AC1018 the same two give a set bit
    // and then the number 2, ahead of the columns.
    const bool counted = c.attributes > 0 && c.version >= DwgVersion::AC1018;
    if (counted) d.write_bit_long(c.attributes);
    d.write_bit_short(4);
    // 300 does not fit in one byte: a row count cut to a byte would come back as 44.
    d.write_bit_short(300);
    // Column before row, the same order as the two counts.
    d.write_bit_double(12.5);
    d.write_bit_double(7.25);
    w.handle(5, 0x44);
    FramedEntity f = orvane::testing::open_entity(w, 8);
    const reader::MInsertData m = reader::read_minsert(f.record, w.format_class());
    EXPECT_EQ(m.scale, (Vector3{1, 1, 1}));
    EXPECT_EQ(m.has_attributes, c.attributes > 0);
    // Can be 0 while has_attributes is true, as in the R2000 row. Zero here means that no count
    // was stored, not that there are no attributes.
    EXPECT_EQ(m.owned_attribute_count, counted ? c.attributes : 0);
    EXPECT_EQ(m.column_count, 4);
    EXPECT_EQ(m.row_count, 300);
    EXPECT_EQ(m.column_spacing, 12.5);
    EXPECT_EQ(m.row_spacing, 7.25);
    EXPECT_EQ(m.block_handle, 0x44u);
    EXPECT_EQ(position(f), f.data_end());
  }
}

// The stored and the expected widths are kept apart because a negative start width changes both
// results: -0.5 is returned as 0.5 for start and end.
struct Vertex2dCase {
  DwgVersion version;
  double start_width;  // as stored
  double end_width;    // stored only when the start width is not negative
  double want_start;
  double want_end;
  int32_t id;  // stored from R2010
  const char* why;
};

const Vertex2dCase kVertex2dCases[] = {
    {DwgVersion::AC1015, -0.5, 0, 0.5, 0.5, 0, "a negative start width stands for both"},
    {DwgVersion::AC1018, -0.0, 0.75, -0.0, 0.75, 0, "-0.0 is not negative: an end width follows"},
    {DwgVersion::AC1018, 1.0, 2.0, 1.0, 2.0, 0, "R2004: no vertex id before the tangent"},
    {DwgVersion::AC1024, 0.25, 0.5, 0.25, 0.5, 77, "R2010: a vertex id between bulge and tangent"},
};

TEST(PolylineReaders, Vertex2dWidthsAndVertexId) {
  for (const Vertex2dCase& c : kVertex2dCases) {
    SCOPED_TRACE(version_name(c.version) + ": " + c.why);
    RecordWriter w = entity_writer(c.version);
    auto& d = w.data();
    d.write_raw_char(0x21);
    d.write_3bd(1, 2, 3);
    d.write_bit_double(c.start_width);
    // Compares by value, not by sign bit. -0.5 is below zero, so nothing is written for the end
    // width. -0.0 is not, so 0.75 follows. A reader that tested the sign bit would leave the 0.75
    // to be taken as the bulge.
    if (!(c.start_width < 0)) d.write_bit_double(c.end_width);
    d.write_bit_double(0.4);  // bulge
    // A reader that expected the id before R2010 would take bits of the tangent direction for it.
    if (c.version >= DwgVersion::AC1024) d.write_bit_long(c.id);
    d.write_bit_double(1.5);  // tangent direction
    FramedEntity f = orvane::testing::open_entity(w, 10);
    const reader::Vertex2dData v = reader::read_vertex_2d(f.record, w.format_class());
    // The reader does not fill in the handle; it stays 0 after the call.
    EXPECT_EQ(v.handle, 0u);
    EXPECT_EQ(v.flags, 0x21);
    EXPECT_EQ(v.point, (Vector3{1, 2, 3}));
    // -0.0 and 0.0 compare equal, so for that row the sign of the zero is not tested here. What
    // matters there is the end width below.
    EXPECT_EQ(v.start_width, c.want_start);
    EXPECT_EQ(v.end_width, c.want_end);
    EXPECT_EQ(v.bulge, 0.4);
    // The rows before R2010 have id 0, the value the reader must report when none is stored.
    EXPECT_EQ(v.vertex_id, c.id);
    EXPECT_EQ(v.tangent_direction, 1.5);
    EXPECT_EQ(position(f), f.data_end());
  }
}

// The owned-object count is stored from R2004 only; before it the polylines end after their last
// listed field.
TEST(PolylineReaders, OwnedObjectCountFromR2004) {
  // Two versions without the count and two with it. The four polyline kinds are framed one after
  // the other in the same version.
  for (const DwgVersion version :
       {DwgVersion::AC1012, DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1032}) {
    SCOPED_TRACE(version_name(version));
    const bool counted = version >= DwgVersion::AC1018;
    // 6 where the count is written. Where it is not, the readers must report 0.
    const int32_t count = counted ? 6 : 0;

    RecordWriter p2 = entity_writer(version);
    p2.data().write_bit_short(1);
    p2.data().write_bit_short(6);
    p2.data().write_bit_double(0.5);
    p2.data().write_bit_double(0.75);
    if (version >= DwgVersion::AC1015) {
      // From R2000 the thickness starts with a bit that, when set, stands for zero. It has to be
      // false here for the 2.0 to be stored after it.
      p2.data().write_bit(false);
      p2.data().write_bit_double(2.0);
    } else {
      p2.data().write_bit_double(2.0);
    }
    p2.data().write_bit_double(3.0);
    // The version is passed because the stored form of this extrusion depends on it. An INSERT
    // differs: its extrusion is three BD throughout.
    p2.data().write_bit_extrusion(0, 0, 1, version);
    if (counted) p2.data().write_bit_long(count);
    FramedEntity f2 = orvane::testing::open_entity(p2, 15);
    const reader::Polyline2dData a = reader::read_polyline_2d(f2.record, p2.format_class());
    EXPECT_EQ(a.flags, 1);
    EXPECT_EQ(a.curve_type, 6);
    EXPECT_EQ(a.start_width, 0.5);
    EXPECT_EQ(a.end_width, 0.75);
    EXPECT_EQ(a.thickness, 2.0);
    EXPECT_EQ(a.elevation, 3.0);
    EXPECT_EQ(a.extrusion, (Vector3{0, 0, 1}));
    EXPECT_EQ(a.owned_object_count, count);
    EXPECT_EQ(position(f2), f2.data_end());

    // The 3D polyline has two bytes and the optional count, with no widths, thickness or
    // extrusion.
    RecordWriter p3 = entity_writer(version);
    p3.data().write_raw_char(2);
    p3.data().write_raw_char(1);
    if (counted) p3.data().write_bit_long(count);
    FramedEntity f3 = orvane::testing::open_entity(p3, 16);
    const reader::Polyline3dData b = reader::read_polyline_3d(f3.record, p3.format_class());
    EXPECT_EQ(b.curve_type_flags, 2);
    EXPECT_EQ(b.closed_flags, 1);
    EXPECT_EQ(b.owned_object_count, count);
    EXPECT_EQ(position(f3), f3.data_end());

    RecordWriter mesh = entity_writer(version);
    // Six shorts: flags 16, a 0 that the checks below do not look at, then the M and N counts and
    // the M and N densities. The last four differ, so an exchange of M and N shows.
    for (int16_t v : {16, 0, 3, 4, 5, 6}) mesh.data().write_bit_short(v);
    if (counted) mesh.data().write_bit_long(count);
    FramedEntity fm = orvane::testing::open_entity(mesh, 30);
    const reader::PolygonMeshData m = reader::read_polygon_mesh(fm.record, mesh.format_class());
    EXPECT_EQ(m.flags, 16);
    EXPECT_EQ(m.m_vertex_count, 3);
    EXPECT_EQ(m.n_vertex_count, 4);
    EXPECT_EQ(m.m_density, 5);
    EXPECT_EQ(m.n_density, 6);
    EXPECT_EQ(m.owned_object_count, count);
    EXPECT_EQ(position(fm), fm.data_end());

    RecordWriter pface = entity_writer(version);
    // Vertices before faces: 8 and 6 make an exchange visible.
    pface.data().write_bit_short(8);
    pface.data().write_bit_short(6);
    if (counted) pface.data().write_bit_long(count);
    FramedEntity fp = orvane::testing::open_entity(pface, 29);
    const reader::PolyfaceMeshData p = reader::read_polyface_mesh(fp.record, pface.format_class());
    EXPECT_EQ(p.vertex_count, 8);
    EXPECT_EQ(p.face_count, 6);
    EXPECT_EQ(p.owned_object_count, count);
    EXPECT_EQ(position(fp), fp.data_end());
  }
}

TEST(PolylineReaders, VerticesAndFacesOfMeshes) {
  RecordWriter v = entity_writer(DwgVersion::AC1015);
  // The top bit is set, so a byte taken as signed would give -64 and not 192.
  v.data().write_raw_char(0xC0);
  v.data().write_3bd(4, 5, 6);
  FramedEntity fv = orvane::testing::open_entity(v, 13);
  // This reader and read_pface_face take no format class, so one version is enough for each.
  const reader::Vertex3dData vertex = reader::read_vertex_3d(fv.record);
  EXPECT_EQ(vertex.flags, 0xC0);
  EXPECT_EQ(vertex.point, (Vector3{4, 5, 6}));
  EXPECT_EQ(position(fv), fv.data_end());

  RecordWriter face = entity_writer(DwgVersion::AC1015);
  // The negative index must keep its sign, and the zero in fourth place must be returned as it is.
  // The array has four places even when a face uses three.
  for (int16_t i : {1, -2, 3, 0}) face.data().write_bit_short(i);
  FramedEntity ff = orvane::testing::open_entity(face, 14);
  const reader::PfaceFaceData f = reader::read_pface_face(ff.record);
  EXPECT_EQ(f.indices, (std::array<int16_t, 4>{1, -2, 3, 0}));  // the sign marks a hidden edge
  EXPECT_EQ(position(ff), ff.data_end());
}

// A point as the tests write it, with the location alone. Bulges, ids and widths are stored in
// lists of their own after the points.
struct LwVertex {
  double x;
  double y;
};

// Writes a LWPOLYLINE's points as the layout of `packed` stores them.
void write_points(orvane::testing::BitWriter& d, const std::vector<LwVertex>& points, bool packed) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The first point has no predecessor and is always stored in full. A later coordinate takes
    // the same coordinate of the previous point as default: from (10, 0) to (10, 5), x equals its
    // default and y does not. The reader must carry the previous point along in the same way, or
    // all points after a repeated value go wrong.
    if (packed && i > 0) {
      d.write_bit_double_with_default(points[i].x, points[i - 1].x);
      d.write_bit_double_with_default(points[i].y, points[i - 1].y);
    } else {
      d.write_raw_double(points[i].x);
      d.write_raw_double(points[i].y);
    }
  }
}

// Three points with five bulges and five vertex ids counted: three bulges are read, all five ids,
// and three of each are kept; the widths that follow are then read from the right place.
TEST(LwPolylineReader, SurplusBulgesAreNotReadSurplusIdsAre) {
  // AC1014 stores raw points and the two later versions packed ones, so the lists after the points
  // are reached through both forms.
  for (const DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1015, DwgVersion::AC1032}) {
    SCOPED_TRACE(version_name(version));
    const uint16_t flags = reader::kLwPolylineHasBulges | reader::kLwPolylineHasVertexIds |
                           reader::kLwPolylineHasWidths | reader::kLwPolylineHasElevation |
                           reader::kLwPolylineHasNormal | reader::kLwPolylineHasConstantWidth |
                           reader::kLwPolylineHasThickness;
    RecordWriter w = entity_writer(version);
    auto& d = w.data();
    // The optional fields that follow come in a fixed order, which the flags switch on or off.
    d.write_bit_short(static_cast<int16_t>(flags));
    d.write_bit_double(0.1);  // constant width
    d.write_bit_double(0.2);  // elevation
    d.write_bit_double(0.3);  // thickness: a plain BD
    d.write_3bd(0, 0, -1);
    // All the counts stand together ahead of the lists, and the lists follow in the same order as
    // their counts.
    d.write_bit_long(3);  // points
    d.write_bit_long(5);  // bulges
    d.write_bit_long(5);  // vertex ids
    d.write_bit_long(2);  // widths
    write_points(d, {{0, 0}, {10, 0}, {10, 5}}, version >= DwgVersion::AC1015);
    // Three values for a count of five. A reader that went by the count would use up the ids 11
    // and 12 as bulges and lose its place.
    for (double b : {0.5, -0.5, 1.0}) d.write_bit_double(b);
    // Here all five are stored. 14 and 15 must be read past although no vertex can hold them.
    for (int32_t id : {11, 12, 13, 14, 15}) d.write_bit_long(id);
    // Two pairs of start and end width: 1 and 2 for the first vertex, 3 and 4 for the second.
    d.write_bit_double(1.0);
    d.write_bit_double(2.0);
    d.write_bit_double(3.0);
    d.write_bit_double(4.0);
    FramedEntity f = orvane::testing::open_entity(w, 77);
    const reader::LwPolylineData lw = reader::read_lwpolyline(f.record, w.format_class(), false);
    EXPECT_EQ(lw.flags, flags);
    EXPECT_EQ(lw.constant_width, 0.1);
    EXPECT_EQ(lw.elevation, 0.2);
    EXPECT_EQ(lw.thickness, 0.3);
    EXPECT_EQ(lw.normal, (Vector3{0, 0, -1}));
    // The point count sets the size of the list, not the larger counts of bulges and ids.
    ASSERT_EQ(lw.vertices.size(), 3u);
    EXPECT_EQ(lw.vertices[1].location.x, 10.0);
    EXPECT_EQ(lw.vertices[2].location.y, 5.0);
    EXPECT_EQ(lw.vertices[1].bulge, -0.5);
    EXPECT_EQ(lw.vertices[2].id, 13);
    EXPECT_EQ(lw.vertices[0].start_width, 1.0);
    EXPECT_EQ(lw.vertices[1].end_width, 4.0);
    // Two width pairs for three points: the third vertex keeps zero widths.
    EXPECT_EQ(lw.vertices[2].start_width, 0.0);
    EXPECT_EQ(position(f), f.data_end());
  }
}

// Without flags no counts but that of the points are stored, so the first point follows the number
// 2 directly.
TEST(LwPolylineReader, FlagsZeroReadsOnlyCountAndPoints) {
  RecordWriter w = entity_writer(DwgVersion::AC1018);
  w.data().write_bit_short(0);
  w.data().write_bit_long(2);
  write_points(w.data(), {{1, 2}, {1, 3}}, true);
  FramedEntity f = orvane::testing::open_entity(w, 77);
  const reader::LwPolylineData lw = reader::read_lwpolyline(f.record, w.format_class(), false);
  // No normal is stored, so the reader must supply the Z axis and not a zero vector.
  EXPECT_EQ(lw.normal, (Vector3{0, 0, 1}));
  ASSERT_EQ(lw.vertices.size(), 2u);
  EXPECT_EQ(lw.vertices[1].location.x, 1.0);
  EXPECT_EQ(lw.vertices[1].location.y, 3.0);
  EXPECT_EQ(position(f), f.data_end());
}

// Embedded polylines store every point as two RD, whatever the format class.
TEST(LwPolylineReader, AllRawPointsForEmbeddedPolylines) {
  orvane::testing::BitWriter d;
  d.write_bit_short(0);
  d.write_bit_long(3);
  // The last point repeats the one before it. In the packed form it would shrink to its defaults,
  // so a reader that unpacked here would miss the expected end.
  write_points(d, {{1, 2}, {3, 4}, {3, 4}}, false);
  korvidan::ObjectRecordReader record = orvane::testing::bare_record(d, DwgVersion::AC1027);
  // The last argument must win over the format class, which by itself would select the packed
  // form.
  const reader::LwPolylineData lw = reader::read_lwpolyline(record, DwgFormatClass::R2010Plus, true);
  ASSERT_EQ(lw.vertices.size(), 3u);
  EXPECT_EQ(lw.vertices[2].location.x, 3.0);
  EXPECT_EQ(lw.vertices[2].location.y, 4.0);
  // Compared with the bits written, because a bare record has no framing to give a data end.
  EXPECT_EQ(record.data.bit_position(), d.bit_count());
}

// A point count is held to 100000 and the list to what the data holds: 250000 counted over
// 100000 stored points gives 100000 vertices; 100000 counted over two stored points gives two.
TEST(LwPolylineReader, PointCountsAreClampedAndStopWhereTheDataEnds) {
  orvane::testing::BitWriter d;
  d.write_bit_short(0);
  d.write_bit_long(250000);
  d.write_raw_double(1);
  d.write_raw_double(2);
  // Starts at 1 because the first point is already written in full. x stays at its default of 1
  // and y grows by 1 each time, so the point with i = 99999 has y = 100001.
  for (int i = 1; i < 100000; ++i) {
    d.write_bit_double_with_default(1, 1);
    d.write_bit_double_with_default(2 + i, 1 + i);
  }
  korvidan::ObjectRecordReader big = orvane::testing::bare_record(d, DwgVersion::AC1015);
  const reader::LwPolylineData many = reader::read_lwpolyline(big, DwgFormatClass::R2000, false);
  // The limit takes effect although the count asks for 250000, and all the points stored are used.
  ASSERT_EQ(many.vertices.size(), 100000u);
  EXPECT_EQ(many.vertices.back().location.y, 100001.0);

  orvane::testing::BitWriter s;
  s.write_bit_short(0);
  s.write_bit_long(100000);
  write_points(s, {{5, 6}, {7, 8}}, false);
  korvidan::ObjectRecordReader short_record = orvane::testing::bare_record(s, DwgVersion::AC1015);
  const reader::LwPolylineData few = reader::read_lwpolyline(short_record, DwgFormatClass::R2000, true);
  // The list ends with the data: neither the padding after the second point nor the remaining
  // count may add zero vertices.
  ASSERT_EQ(few.vertices.size(), 2u);
  EXPECT_EQ(few.vertices[1].location.y, 8.0);
}

}  // namespace inserts_polylines_test
