// The readers of points, lines, circles, arcs, ellipses, rays, solids, 3D faces and shapes, on
// framed records of every coordinate layout; each case also checks that the reader ends exactly
// where the record's data part ends.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/curves.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/entity_record.h"

namespace curves_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::Vector2;
using korvidan::Vector3;
using orvane::testing::entity_writer;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
using orvane::testing::version_name;

// One LINE to write and read back: the points are both the input for the writer and the expected
// result. Whether Z is stored is not a field here; the test works it out from the two points.
struct LineCase {
  DwgVersion version;
  Vector3 start;
  Vector3 end;
  // Goes into the trace message with the version name, so a failure inside the loop tells which
  // row caused it.
  const char* why;
};

// The first two rows take the plain layout and the rest the one used from AC1015. The third row
// must keep both Z values at 0, since that alone makes the test set the z-is-zero bit; the fourth
// needs start and end identical so that each end coordinate is written against an equal default.
const LineCase kLineCases[] = {
    {DwgVersion::AC1012, {1, 2, 3}, {4, 5, 6}, "R13 stores two 3BD points"},
    {DwgVersion::AC1014, {-1, 0.5, 0}, {7, 8, 0}, "R14 too, whatever the Z"},
    {DwgVersion::AC1015, {1.5, 2.5, 0}, {3.5, 4.5, 0}, "z-is-zero: no Z stored"},
    {DwgVersion::AC1018, {10, 20, 30}, {10, 20, 30}, "every end coordinate equal to its default (DD 00)"},
    {DwgVersion::AC1021, {1, 2, 3}, {1.0000001, 2, 3.5}, "DD ends that differ in a few bytes"},
    {DwgVersion::AC1032, {-5, -6, -7}, {1e10, 2e-10, 3}, "full raw values"},
};

TEST(CurveReaders, LineLayoutOfEachFormatClass) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(version_name(c.version) + ": " + c.why);
    RecordWriter w = entity_writer(c.version);
    auto& d = w.data();
    // The test writes the fields by hand in the order the reader expects, so this branch has to
    // agree with the format class that the writer hands to read_line below.
    if (c.version < DwgVersion::AC1015) {
      d.write_3bd(c.start.x, c.start.y, c.start.z);
      d.write_3bd(c.end.x, c.end.y, c.end.z);
      d.write_bit_double(0.25);  // thickness: a plain BD
      d.write_3bd(0, 0, 1);      // extrusion: three BD
    } else {
      // The bit covers both ends at once: one nonzero Z is enough to store both. The AC1015 row
      // has 0 and 0, so its record holds X and Y only; the AC1021 row has 3 and 3.5 and stores
      // both.
      const bool z_is_zero = c.start.z == 0 && c.end.z == 0;
      d.write_bit(z_is_zero);
      // Start and end are interleaved by axis: start x, end x, start y, end y, then Z. Each end
      // coordinate is coded against the start coordinate of its own axis, so the start value has
      // to come first. An end x of 1.0000001 is written with 1 as its default.
      d.write_raw_double(c.start.x);
      d.write_bit_double_with_default(c.end.x, c.start.x);
      d.write_raw_double(c.start.y);
      d.write_bit_double_with_default(c.end.y, c.start.y);
      if (!z_is_zero) {
        d.write_raw_double(c.start.z);
        d.write_bit_double_with_default(c.end.z, c.start.z);
      }
      // The meaning of these bits is opposite to what the next field does with its own: false here
      // means a double follows, while true for the extrusion means that no doubles follow.
      d.write_bit(false);  // thickness follows
      d.write_bit_double(0.25);
      d.write_bit(true);  // extrusion (0, 0, 1)
    }
    FramedEntity f = orvane::testing::open_entity(w, 19);
    const auto line = korvidan::object_reader::read_line(f.record, w.format_class());
    EXPECT_EQ(line.start, c.start);
    EXPECT_EQ(line.end, c.end);
    EXPECT_EQ(line.thickness, 0.25);
    EXPECT_EQ(line.extrusion, (Vector3{0, 0, 1}));
    // Matching values alone would not show a reader that stops short or runs on after the last
    // field; the bit position does.
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

// From R2000 a thickness bit of 1 means 0.0 and the extrusion begins at the very next bit.
TEST(CurveReaders, ThicknessAndExtrusionBitsOfEveryKindThatHasThem) {
  // AC1012 takes the path without a leading thickness bit; the other two take the path with it.
  for (const DwgVersion version : {DwgVersion::AC1012, DwgVersion::AC1015, DwgVersion::AC1024}) {
    SCOPED_TRACE(version_name(version));
    const bool r2000 = version >= DwgVersion::AC1015;
    // Shared by the point and the arc, where thickness and extrusion are neighbours. The circle
    // needs a stored thickness and the solid has other fields between the two, so both write
    // theirs separately.
    const auto thickness_then_extrusion = [&](RecordWriter& w) {
      if (r2000) {
        w.data().write_bit(true);  // no thickness stored
      } else {
        w.data().write_bit_double(0.0);
      }
      w.data().write_bit_extrusion(0, 0, 1, version);
    };

    RecordWriter point = entity_writer(version);
    point.data().write_3bd(1, 2, 3);
    thickness_then_extrusion(point);
    // A nonzero value behind the extrusion shows a slip of even one bit in the two fields before
    // it, which zeros could hide.
    point.data().write_bit_double(0.75);
    FramedEntity fp = orvane::testing::open_entity(point, 27);
    const auto p = korvidan::object_reader::read_point(fp.record);
    EXPECT_EQ(p.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(p.thickness, 0.0);
    EXPECT_EQ(p.extrusion, (Vector3{0, 0, 1}));
    EXPECT_EQ(p.x_axis_angle, 0.75);
    EXPECT_EQ(static_cast<int64_t>(fp.record.data.bit_position()), fp.data_end());

    RecordWriter arc = entity_writer(version);
    arc.data().write_3bd(4, 5, 0);
    arc.data().write_bit_double(2.5);
    thickness_then_extrusion(arc);
    // The two angles differ so that a reader that swaps them fails.
    arc.data().write_bit_double(0.5);
    arc.data().write_bit_double(3.0);
    FramedEntity fa = orvane::testing::open_entity(arc, 17);
    const auto a = korvidan::object_reader::read_arc(fa.record);
    EXPECT_EQ(a.center, (Vector3{4, 5, 0}));
    EXPECT_EQ(a.radius, 2.5);
    EXPECT_EQ(a.extrusion, (Vector3{0, 0, 1}));
    EXPECT_EQ(a.start_angle, 0.5);
    EXPECT_EQ(a.end_angle, 3.0);
    EXPECT_EQ(static_cast<int64_t>(fa.record.data.bit_position()), fa.data_end());

    RecordWriter circle = entity_writer(version);
    circle.data().write_3bd(-1, -2, -3);
    circle.data().write_bit_double(9.0);
    // Only the leading bit depends on the version; the thickness double after it is written in
    // both layouts.
    if (r2000) circle.data().write_bit(false);
    circle.data().write_bit_double(1.25);  // a thickness that is stored
    // A direction other than (0, 0, 1) cannot use the one-bit short form, so this covers the
    // extrusion stored as full values.
    circle.data().write_bit_extrusion(0.6, 0, 0.8, version);
    FramedEntity fc = orvane::testing::open_entity(circle, 18);
    const auto ci = korvidan::object_reader::read_circle(fc.record);
    EXPECT_EQ(ci.radius, 9.0);
    EXPECT_EQ(ci.thickness, 1.25);
    EXPECT_EQ(ci.extrusion, (Vector3{0.6, 0, 0.8}));
    EXPECT_EQ(static_cast<int64_t>(fc.record.data.bit_position()), fc.data_end());

    RecordWriter s = entity_writer(version);
    if (r2000) {
      s.data().write_bit(true);
    } else {
      s.data().write_bit_double(0.0);
    }
    s.data().write_bit_double(7.0);  // elevation
    // Corner i is (i, 10 + i), which makes the last one (3, 13). Checking that corner alone also
    // shows that the three pairs before it were read in full. The corners have no Z of their own;
    // the record has one elevation.
    for (int i = 0; i < 4; ++i) s.data().write_2rd(i, 10 + i);
    s.data().write_bit_extrusion(0, 0, 1, version);
    FramedEntity fs = orvane::testing::open_entity(s, 31);
    const auto so = korvidan::object_reader::read_solid(fs.record);
    EXPECT_EQ(so.thickness, 0.0);
    EXPECT_EQ(so.elevation, 7.0);
    EXPECT_EQ(so.corners[3], (Vector2{3, 13}));
    EXPECT_EQ(so.extrusion, (Vector3{0, 0, 1}));
    EXPECT_EQ(static_cast<int64_t>(fs.record.data.bit_position()), fs.data_end());
  }
}

// One 3DFACE to write and read back. The two bools are written as bits only from AC1015, so the
// R14 row's values for them have no effect. The corner list must hold exactly four points, as the
// test indexes up to 3.
struct FaceCase {
  DwgVersion version;
  bool has_no_flags;
  bool z_is_zero;
  std::vector<Vector3> corners;
  // Must be 0 in a row with has_no_flags set: nothing is then written for it, but the test still
  // compares the reader's result with it.
  uint16_t flags;
  const char* why;
};

// In the AC1018 row the z-is-zero bit speaks for the first corner only: the fourth corner has a Z
// of 6 and still comes back. A row that sets this bit needs 0 as its first Z, because that value
// is not written.
const FaceCase kFaceCases[] = {
    {DwgVersion::AC1014,
     false,
     false,
     {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4}},
     5,
     "R14: four 3BD, flags"},
    {DwgVersion::AC1015,
     true,
     false,
     {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 1}},
     0,
     "no flags stored; a fourth corner equal to the third"},
    {DwgVersion::AC1018,
     false,
     true,
     {{2, 3, 0}, {4, 3, 0}, {4, 5, 0}, {2, 5, 6}},
     9,
     "first Z not stored; later Z still read as DD from 0"},
    {DwgVersion::AC1032, false, false, {{-1, -1, -1}, {1, -1, -1}, {1, 1, 1}, {-1, 1, 1}}, 15, "everything"},
};

TEST(CurveReaders, Face3dFlagsAndCornerDefaults) {
  for (const FaceCase& c : kFaceCases) {
    SCOPED_TRACE(version_name(c.version) + ": " + c.why);
    RecordWriter w = entity_writer(c.version);
    auto& d = w.data();
    if (c.version < DwgVersion::AC1015) {
      for (const Vector3& p : c.corners) d.write_3bd(p.x, p.y, p.z);
      d.write_bit_short(static_cast<int16_t>(c.flags));
    } else {
      // Both bits stand at the front, although the flags that the first one announces come after
      // all the corners.
      d.write_bit(c.has_no_flags);
      d.write_bit(c.z_is_zero);
      d.write_raw_double(c.corners[0].x);
      d.write_raw_double(c.corners[0].y);
      if (!c.z_is_zero) d.write_raw_double(c.corners[0].z);
      // The defaults form a chain: each corner is coded against the one before it, not against the
      // first. In the AC1018 row the fourth corner's x of 2 is written with the third's 4 as
      // default, and its z of 6 with 0.
      for (std::size_t i = 1; i < 4; ++i) {
        d.write_bit_double_with_default(c.corners[i].x, c.corners[i - 1].x);
        d.write_bit_double_with_default(c.corners[i].y, c.corners[i - 1].y);
        d.write_bit_double_with_default(c.corners[i].z, c.corners[i - 1].z);
      }
      if (!c.has_no_flags) d.write_bit_short(static_cast<int16_t>(c.flags));
    }
    FramedEntity f = orvane::testing::open_entity(w, 28);
    const auto face = korvidan::object_reader::read_face3d(f.record, w.format_class());
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(face.corners[i], c.corners[i]) << "corner " << i;
    EXPECT_EQ(face.invisible_edges, c.flags);
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

// ELLIPSE and SHAPE keep three BD for their extrusion (and SHAPE a plain BD thickness) in every
// version: a reader that took a leading bit would misread everything after it.
TEST(CurveReaders, EllipseAndShapeReadPlainDoublesInEveryVersion) {
  for (const DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1015, DwgVersion::AC1027}) {
    SCOPED_TRACE(version_name(version));
    RecordWriter e = entity_writer(version);
    e.data().write_3bd(1, 2, 3);
    e.data().write_3bd(10, 0, 0);
    e.data().write_3bd(0, 0, 1);
    // Axis ratio, start and end parameter are three different values, so a change in their order
    // would show.
    e.data().write_bit_double(0.5);
    e.data().write_bit_double(0.25);
    e.data().write_bit_double(6.0);
    FramedEntity fe = orvane::testing::open_entity(e, 35);
    const auto ellipse = korvidan::object_reader::read_ellipse(fe.record);
    EXPECT_EQ(ellipse.center, (Vector3{1, 2, 3}));
    EXPECT_EQ(ellipse.major_axis, (Vector3{10, 0, 0}));
    EXPECT_EQ(ellipse.extrusion, (Vector3{0, 0, 1}));
    EXPECT_EQ(ellipse.axis_ratio, 0.5);
    EXPECT_EQ(ellipse.start_parameter, 0.25);
    EXPECT_EQ(ellipse.end_parameter, 6.0);
    EXPECT_EQ(static_cast<int64_t>(fe.record.data.bit_position()), fe.data_end());

    RecordWriter s = entity_writer(version);
    s.data().write_3bd(5, 6, 7);
    // These five doubles all differ, so two fields read in the wrong order fail the checks below.
    s.data().write_bit_double(2.0);
    s.data().write_bit_double(0.1);
    s.data().write_bit_double(0.9);
    s.data().write_bit_double(0.2);
    s.data().write_bit_double(3.5);  // thickness
    s.data().write_bit_short(132);
    s.data().write_3bd(0, 0, 1);
    // The handle is added through the record writer and not through its data stream, yet
    // read_shape returns it with the other fields.
    s.handle(5, 0x2F);
    FramedEntity fs = orvane::testing::open_entity(s, 33);
    const auto shape = korvidan::object_reader::read_shape(fs.record);
    EXPECT_EQ(shape.insertion_point, (Vector3{5, 6, 7}));
    EXPECT_EQ(shape.scale, 2.0);
    EXPECT_EQ(shape.rotation, 0.1);
    EXPECT_EQ(shape.width_factor, 0.9);
    EXPECT_EQ(shape.oblique_angle, 0.2);
    EXPECT_EQ(shape.thickness, 3.5);
    EXPECT_EQ(shape.shape_number, 132);
    EXPECT_EQ(shape.extrusion, (Vector3{0, 0, 1}));
    EXPECT_EQ(shape.style_handle, 0x2Fu);
    EXPECT_EQ(static_cast<int64_t>(fs.record.data.bit_position()), fs.data_end());
  }
}

// The direction has length 5 and must come back unscaled. Scaling to unit length is left to the
// embedded entity decoder, which turns a stored (0, 3, 4) into (0, 0.6, 0.8).
TEST(CurveReaders, RayKeepsItsDirectionAsStored) {
  RecordWriter w = entity_writer(DwgVersion::AC1021);
  w.data().write_3bd(1, 1, 1);
  w.data().write_3bd(0, 3, 4);
  FramedEntity f = orvane::testing::open_entity(w, 40);
  const auto ray = korvidan::object_reader::read_ray(f.record);
  EXPECT_EQ(ray.base_point, (Vector3{1, 1, 1}));
  EXPECT_EQ(ray.direction, (Vector3{0, 3, 4}));
  EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
}

// A record whose data ends early reads as zeros; a DD past the end keeps its default, so a LINE
// that ends after its start x has an end x equal to it.
TEST(CurveReaders, ShortRecordsReadAsZerosAndDefaults) {
  // The bits go into a bare record without the framing that the other tests use, so the data ends
  // right after the start x.
  orvane::testing::BitWriter bits;
  bits.write_bit(true);  // z-is-zero
  bits.write_raw_double(4.5);
  korvidan::ObjectRecordReader record = orvane::testing::bare_record(bits, DwgVersion::AC1018);
  const auto line = korvidan::object_reader::read_line(record, DwgFormatClass::R2004);
  // After 4.5 the end x falls back to its default of 4.5. The start y then reads as 0 and the end
  // y takes that 0 as its default; with the z-is-zero bit set, no Z is read.
  EXPECT_EQ(line.start, (Vector3{4.5, 0, 0}));
  EXPECT_EQ(line.end, (Vector3{4.5, 0, 0}));
  EXPECT_EQ(line.thickness, 0.0);
  EXPECT_EQ(line.extrusion, (Vector3{0, 0, 0}));  // a zero bit, then three zero BD

  // Both readers below share this one empty record; the second starts where the first left it,
  // with nothing to read either time.
  korvidan::ObjectRecordReader empty = orvane::testing::bare_record({}, DwgVersion::AC1032);
  const auto shape = korvidan::object_reader::read_shape(empty);
  EXPECT_EQ(shape.style_handle, 0u);
  EXPECT_EQ(shape.scale, 0.0);
  // The missing leading bits read as 0, which says that a first Z and the flags are stored, so
  // both are read and come out as 0. The later corners inherit zeros through the chain of
  // defaults.
  const auto face = korvidan::object_reader::read_face3d(empty, DwgFormatClass::R2010Plus);
  EXPECT_EQ(face.corners[3], (Vector3{0, 0, 0}));
  EXPECT_EQ(face.invisible_edges, 0);
}

}  // namespace curves_test
