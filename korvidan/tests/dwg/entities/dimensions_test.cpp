// The dimension readers: the common block in the layouts of each format class, then each kind's
// points in their reading order (written here with distinct values, so an order slip shows).

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "testing/entity_record.h"

namespace dimensions_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::Vector2;
using korvidan::Vector3;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
using orvane::testing::version_name;
namespace reader = korvidan::object_reader;

// The common block with every field distinct; fields a class does not store are not written.
RecordWriter dimension_writer(DwgVersion version) {
  // The writes follow the order in which the readers take the fields. The kinds' own points are
  // appended to the returned writer, so the common block has to be complete before it is returned.
  RecordWriter w(version);
  write_entity_common(w, {});
  auto& d = w.data();
  // Older classes have no such byte, and their readers are expected to report version 0.
  if (version >= DwgVersion::AC1024) d.write_raw_char(1);
  d.write_3bd(0, 0, 1);
  d.write_2rd(3, 4);
  d.write_bit_double(0.5);
  // 0x81 has its top bit set: taken as a signed byte it would come back as -127 and fail the
  // comparison with 129.
  d.write_raw_char(0x81);
  w.text("<> mm");
  // Two neighbouring doubles with different values: horizontal_direction must be 0.2, so a reader
  // that took the first of the pair would fail.
  d.write_bit_double(0.1);
  d.write_bit_double(0.2);
  d.write_3bd(1, 2, 3);
  d.write_bit_double(0.3);
  // Absent before R2000, where the reader has to supply 0, 1, 1.0 and 0.0 for these four fields.
  if (version >= DwgVersion::AC1015) {
    d.write_bit_short(7);
    d.write_bit_short(2);
    d.write_bit_double(1.5);
    d.write_bit_double(42.0);
  }
  if (version >= DwgVersion::AC1021) {
    // The bits alternate so that a shift by one position shows: the middle one must come back
    // false between two true ones.
    d.write_bit(true);
    d.write_bit(false);
    d.write_bit(true);
  }
  d.write_2rd(8, 9);
  // Dimension style first, then block. The reader must return 0x27 and 0x28 in that order.
  w.handle(5, 0x27);
  w.handle(5, 0x28);
  return w;
}

// Writes n 3BD points with coordinates first, first + 1, ...; returns the value after the last.
double write_points(RecordWriter& w, int n, double first) {
  // The step of 3 keeps all coordinates of a run distinct: n = 4 from 10 writes (10, 11, 12) up to
  // (19, 20, 21) and returns 22.
  for (int i = 0; i < n; ++i, first += 3) w.data().write_3bd(first, first + 1, first + 2);
  return first;
}

Vector3 point_at(double first) {
  // The expected side of write_points: point k, counted from 0, of a run that starts at s is
  // point_at(s + 3k). The fourth point of a run from 100 is therefore point_at(109).
  return {first, first + 1, first + 2};
}

// The three-point angular dimension serves as the carrier: after the common block it has just four
// points, so the differences between the versions lie in the common block alone.
TEST(DimensionReaders, CommonBlockOfEachFormatClass) {
  for (const DwgVersion version :
       {DwgVersion::AC1014, DwgVersion::AC1018, DwgVersion::AC1021, DwgVersion::AC1024}) {
    SCOPED_TRACE(version_name(version));
    RecordWriter w = dimension_writer(version);
    write_points(w, 4, 100);
    FramedEntity f = orvane::testing::open_entity(w, 23);
    const reader::DimensionAngular3PointData a =
        reader::read_dimension_angular_3point(f.record, w.format_class());
    const reader::DimensionCommonData& c = a.common;
    EXPECT_EQ(c.version, version >= DwgVersion::AC1024 ? 1 : 0);
    EXPECT_EQ(c.extrusion, (Vector3{0, 0, 1}));
    EXPECT_EQ(c.text_midpoint, (Vector2{3, 4}));
    EXPECT_EQ(c.elevation, 0.5);
    EXPECT_EQ(c.flags, 0x81);
    EXPECT_EQ(c.user_text, "<> mm");
    EXPECT_EQ(c.horizontal_direction, 0.2);
    EXPECT_EQ(c.insertion_scale, (Vector3{1, 2, 3}));
    EXPECT_EQ(c.insertion_rotation, 0.3);
    const bool r2000 = version >= DwgVersion::AC1015;
    EXPECT_EQ(c.attachment_point, r2000 ? 7 : 0);
    // Where the class stores no line spacing, the style and the factor default to 1, not to zero.
    EXPECT_EQ(c.line_spacing_style, r2000 ? 2 : 1);
    EXPECT_EQ(c.line_spacing_factor, r2000 ? 1.5 : 1.0);
    EXPECT_EQ(c.actual_measurement, r2000 ? 42.0 : 0.0);
    const bool r2007 = version >= DwgVersion::AC1021;
    EXPECT_EQ(c.extra_flag, r2007);
    EXPECT_FALSE(c.first_arrow_flipped);
    EXPECT_EQ(c.second_arrow_flipped, r2007);
    EXPECT_EQ(c.point_12, (Vector2{8, 9}));
    EXPECT_EQ(c.dimension_style_handle, 0x27u);
    EXPECT_EQ(c.block_handle, 0x28u);
    // The first and the last of the four points: a point skipped or read twice would move point_15
    // away from 109.
    EXPECT_EQ(a.point_10, point_at(100));
    EXPECT_EQ(a.point_15, point_at(109));
    // Exact equality catches a field left unread at the end, which the value checks above cannot
    // see.
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

// One row of the table: write appends the kind's fields after the common block, and check calls
// that kind's reader and compares. Both must describe the same layout.
struct KindCase {
  uint16_t type;
  std::function<void(RecordWriter&)> write;
  std::function<void(FramedEntity&, DwgFormatClass)> check;
  const char* name;
};

TEST(DimensionReaders, KindPointsInReadingOrder) {
  const KindCase cases[] = {
      {20,
       [](RecordWriter& w) {
         write_points(w, 3, 10);
         w.data().write_raw_char(1);
       },
       [](FramedEntity& f, DwgFormatClass fc) {
         const auto d = reader::read_dimension_ordinate(f.record, fc);
         EXPECT_EQ(d.point_10, point_at(10));
         EXPECT_EQ(d.point_13, point_at(13));
         EXPECT_EQ(d.point_14, point_at(16));
         EXPECT_TRUE(d.x_type);
       },
       "ORDINATE, type byte 1: x-type"},
      {20,
       [](RecordWriter& w) {
         write_points(w, 3, 10);
         // 3 has its lowest bit set just as 1 does, so this case tells a comparison with 1 from a
         // test of that bit.
         w.data().write_raw_char(3);
       },
       [](FramedEntity& f, DwgFormatClass fc) {
         EXPECT_FALSE(reader::read_dimension_ordinate(f.record, fc).x_type);
       },
       "ORDINATE, type byte 3: not x-type"},
      {21,
       [](RecordWriter& w) {
         write_points(w, 3, 10);
         w.data().write_bit_double(0.25);
         w.data().write_bit_double(0.75);
       },
       [](FramedEntity& f, DwgFormatClass fc) {
         const auto d = reader::read_dimension_linear(f.record, fc);
         // The stored order here is 13, 14, 10, unlike ORDINATE, which begins with point 10. With
         // starts 10, 13 and 16, point_10 is the one at 16.
         EXPECT_EQ(d.point_13, point_at(10));
         EXPECT_EQ(d.point_14, point_at(13));
         EXPECT_EQ(d.point_10, point_at(16));
         EXPECT_EQ(d.extension_line_rotation, 0.25);
         EXPECT_EQ(d.dimension_rotation, 0.75);
       },
       "LINEAR"},
      {22,
       [](RecordWriter& w) {
         write_points(w, 3, 10);
         // One double follows the points, against two in LINEAR. A reader that took both would run
         // past the data end.
         w.data().write_bit_double(0.25);
       },
       [](FramedEntity& f, DwgFormatClass fc) {
         const auto d = reader::read_dimension_aligned(f.record, fc);
         EXPECT_EQ(d.point_10, point_at(16));
         EXPECT_EQ(d.extension_line_rotation, 0.25);
       },
       "ALIGNED"},
      {24,
       [](RecordWriter& w) {
         w.data().write_2rd(-1, -2);  // 16 raw bytes before the 3BD points
         write_points(w, 4, 10);
       },
       [](FramedEntity& f, DwgFormatClass fc) {
         const auto d = reader::read_dimension_angular_2line(f.record, fc);
         // The two-coordinate point is negative, so it cannot be mistaken for part of the run from
         // 10 that follows it.
         EXPECT_EQ(d.point_16, (Vector2{-1, -2}));
         EXPECT_EQ(d.point_13, point_at(10));
         EXPECT_EQ(d.point_10, point_at(19));
       },
       "ANG_2LN"},
      {25,
       [](RecordWriter& w) {
         write_points(w, 2, 10);
         w.data().write_bit_double(6.0);
       },
       [](FramedEntity& f, DwgFormatClass fc) {
         const auto d = reader::read_dimension_radial(f.record, fc);
         EXPECT_EQ(d.point_10, point_at(10));
         EXPECT_EQ(d.point_15, point_at(13));
         EXPECT_EQ(d.leader_length, 6.0);
       },
       "RADIUS (DIAMETER reads the same)"},
      {500,
       [](RecordWriter& w) {
         write_points(w, 4, 10);
         // The two flags stand on either side of the two parameters, so they cannot be read
         // together.
         w.data().write_bit(true);
         w.data().write_bit_double(0.5);
         w.data().write_bit_double(1.5);
         w.data().write_bit(true);
         // Starts at 30, clear of the first run, which ends at 21.
         write_points(w, 2, 30);
       },
       [](FramedEntity& f, DwgFormatClass fc) {
         const auto d = reader::read_arc_dimension(f.record, fc);
         EXPECT_EQ(d.point_15, point_at(19));
         EXPECT_TRUE(d.partial);
         EXPECT_EQ(d.arc_start_parameter, 0.5);
         EXPECT_EQ(d.arc_end_parameter, 1.5);
         EXPECT_TRUE(d.has_leader);
         EXPECT_EQ(d.point_16, point_at(30));
         EXPECT_EQ(d.point_17, point_at(33));
       },
       "ARC_DIMENSION"},
      {501,
       [](RecordWriter& w) {
         write_points(w, 2, 10);
         w.data().write_bit_double(0.125);  // the jog angle between point 15 and point 14
         write_points(w, 2, 20);
       },
       [](FramedEntity& f, DwgFormatClass fc) {
         const auto d = reader::read_large_radial_dimension(f.record, fc);
         // The run from 10 gives 15 at 13. After the angle come 14 at 20 and 13 at 23, so the
         // point numbers do not rise in reading order.
         EXPECT_EQ(d.point_15, point_at(13));
         EXPECT_EQ(d.jog_angle, 0.125);
         EXPECT_EQ(d.point_14, point_at(20));
         EXPECT_EQ(d.point_13, point_at(23));
       },
       "LARGE_RADIAL_DIMENSION"},
  };
  // Both versions use the same kind fields but different common blocks: AC1032 adds the version
  // byte and the three bits. A kind reader that started at a wrong place would fail in one of
  // them.
  for (const DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1032}) {
    for (const KindCase& c : cases) {
      SCOPED_TRACE(version_name(version) + " " + c.name);
      RecordWriter w = dimension_writer(version);
      c.write(w);
      // The type number goes into the framing. The reader itself is chosen by check, not looked up
      // from the type.
      FramedEntity f = orvane::testing::open_entity(w, c.type);
      c.check(f, w.format_class());
      // The handle comes from the shared record helpers, not from the cases, and shows that the
      // entity header was read before the kind's fields.
      EXPECT_EQ(f.common.header.handle, 0x100u);
      EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
    }
  }
}

// A record that ends inside the common block gives zero points and null handles.
TEST(DimensionReaders, ShortRecordGivesZeros) {
  korvidan::ObjectRecordReader empty = orvane::testing::bare_record({}, DwgVersion::AC1018);
  const auto d = reader::read_dimension_linear(empty, DwgFormatClass::R2004);
  EXPECT_EQ(d.common.dimension_style_handle, 0u);
  EXPECT_EQ(d.common.block_handle, 0u);
  // R2004 stores this field, so the exhausted data yields 0. The default of 1 applies just to
  // classes that do not store it.
  EXPECT_EQ(d.common.line_spacing_style, 0);
  EXPECT_EQ(d.point_10, (Vector3{0, 0, 0}));
}

}  // namespace dimensions_test
