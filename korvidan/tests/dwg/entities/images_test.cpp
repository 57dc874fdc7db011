// IMAGE and WIPEOUT with both boundary forms, and the underlays.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/images.h"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/compound_file/compound_file.h"
#include "testing/entity_record.h"

namespace images_test {

using korvidan::DwgVersion;
using korvidan::Vector2;
using korvidan::Vector3;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;

TEST(RasterImageReader, BoundaryFormsAndClipMode) {
  // points serves both as the data written and as the list expected back.
  struct Case {
    DwgVersion version;
    int16_t boundary_type;
    std::vector<Vector2> points;
    const char* why;
  };
  const Case cases[] = {
      {DwgVersion::AC1018, 1, {{-0.5, -0.5}, {99.5, 49.5}}, "a rectangle: two corners, no count"},
      {DwgVersion::AC1024, 2, {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}, "a polygon of five points"},
      {DwgVersion::AC1032, 2, {}, "a polygon without points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(korvidan::display_text(c.version)) + ": " + c.why);
    RecordWriter w(c.version);
    write_entity_common(w, {});
    auto& d = w.data();
    d.write_bit_long(0);
    d.write_3bd(1, 2, 0);
    // The two direction vectors use different axes, so a reader that swapped them would return
    // 0.01 in x for v_vector.
    d.write_3bd(0.01, 0, 0);
    d.write_3bd(0, 0.01, 0);
    d.write_2rd(100, 50);
    d.write_bit_short(7);
    d.write_bit(true);
    d.write_raw_char(50);
    d.write_raw_char(60);
    d.write_raw_char(10);
    // Stored from AC1024 on. For the AC1018 case the reader must report clip_mode as false without
    // taking a bit, or the boundary type after it would be misread.
    if (c.version >= DwgVersion::AC1024) d.write_bit(true);
    d.write_bit_short(c.boundary_type);
    // A rectangle has exactly two points and no count. For other types the count is written even
    // when it is 0, so the AC1032 case stores a zero count and nothing after it.
    if (c.boundary_type != 1) d.write_bit_long(static_cast<int32_t>(c.points.size()));
    for (const Vector2& p : c.points) d.write_2rd(p.x, p.y);
    // Definition first, then reactor. The two handles are written with different codes, and the
    // reader returns the plain values 0xA1 and 0xA2.
    w.handle(5, 0xA1);
    w.handle(3, 0xA2);
    FramedEntity f = orvane::testing::open_entity(w, 500);
    const reader::RasterImageData image = reader::read_raster_image(f.record, w.format_class());
    EXPECT_EQ(image.insertion_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(image.v_vector, (Vector3{0, 0.01, 0}));
    EXPECT_EQ(image.image_size, (Vector2{100, 50}));
    EXPECT_EQ(image.display_flags, 7);
    EXPECT_TRUE(image.clipping);
    EXPECT_EQ(image.brightness, 50);
    EXPECT_EQ(image.fade, 10);
    EXPECT_EQ(image.clip_mode, c.version >= DwgVersion::AC1024);
    EXPECT_EQ(image.boundary_type, c.boundary_type);
    // Compares length and coordinates together. For the polygon the closing point (0, 0) is kept
    // although it repeats the first.
    EXPECT_EQ(image.boundary_points, c.points);
    EXPECT_EQ(image.image_definition, 0xA1u);
    EXPECT_EQ(image.image_definition_reactor, 0xA2u);
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

TEST(UnderlayReader, ClipPointsAfterTheDefinition) {
  // 0 shows that an empty boundary still has its count, 3 that the points are read after it.
  for (const int32_t count : {0, 3}) {
    SCOPED_TRACE(count);
    RecordWriter w(DwgVersion::AC1021);
    write_entity_common(w, {});
    auto& d = w.data();
    d.write_3bd(0, 0, 1);
    d.write_3bd(5, 6, 0);
    d.write_bit_double(0.5);
    d.write_3bd(2, 2, 1);
    d.write_raw_char(0x0B);
    d.write_raw_char(20);
    d.write_raw_char(30);
    // A handle goes to the handle stream, so in the data part the point count still follows the
    // fade byte directly.
    w.handle(5, 0xB1);
    d.write_bit_long(count);
    // For a count of 3 the points are (0, 0), (1, -1) and (2, -2).
    for (int i = 0; i < count; ++i) d.write_2rd(i, -i);
    FramedEntity f = orvane::testing::open_entity(w, 500);
    // Takes no format class, unlike read_raster_image.
    const reader::UnderlayData u = reader::read_underlay(f.record);
    EXPECT_EQ(u.normal, (Vector3{0, 0, 1}));
    EXPECT_EQ(u.insertion_point, (Vector3{5, 6, 0}));
    EXPECT_EQ(u.rotation, 0.5);
    EXPECT_EQ(u.scale, (Vector3{2, 2, 1}));
    EXPECT_EQ(u.flags, 0x0B);
    EXPECT_EQ(u.contrast, 20);
    EXPECT_EQ(u.fade, 30);
    EXPECT_EQ(u.definition, 0xB1u);
    EXPECT_EQ(u.clip_points.size(), static_cast<std::size_t>(count));
    // Together with the count above, this shows that all point coordinates were consumed.
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

// A small compound file: a root with one stream.
std::vector<uint8_t> compound_file_bytes() {
  // The bytes come from the library's own writer, so the OLE tests have a payload that really
  // parses. The stream name is what the frame test looks up afterwards.
  korvidan::CompoundContents contents;
  korvidan::CompoundStream stream;
  stream.name = "CONTENTS";
  stream.content = korvidan::RawStream{};
  contents.root.children.push_back(korvidan::CompoundNode{stream});
  return korvidan::write_compound_file(contents);
}

TEST(OleFrameReaders, Ole2FramePayloadModeAndTrailingByte) {
  const std::vector<uint8_t> payload = compound_file_bytes();
  // One version on each side of R2000: AC1014 stores neither the mode nor the trailing byte, and
  // both must then be reported as 0.
  for (const DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1018}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    const bool r2000 = version >= DwgVersion::AC1015;
    RecordWriter w(version);
    write_entity_common(w, {});
    auto& d = w.data();
    d.write_bit_short(2);
    if (r2000) d.write_bit_short(1);
    // The length covers the payload alone. The trailing byte comes after it and is not counted, so
    // a reader that included it would hand 0x80 to the payload.
    d.write_bit_long(static_cast<int32_t>(payload.size()));
    d.write_raw_bytes(payload);
    if (r2000) d.write_raw_char(0x80);
    FramedEntity f = orvane::testing::open_entity(w, 74);
    const reader::Ole2FrameEntityData ole = reader::read_ole2frame(f.record, w.format_class());
    EXPECT_EQ(ole.version, 2);
    EXPECT_EQ(ole.mode, r2000 ? 1 : 0);
    EXPECT_EQ(ole.trailing_byte, r2000 ? 0x80 : 0);
    ASSERT_TRUE(ole.payload.compound_file.contents.has_value());
    // The payload starts directly with the compound file, so no frame header may be found in front
    // of it.
    EXPECT_TRUE(std::holds_alternative<korvidan::Ole2FrameHeader::Absent>(ole.payload.header.kind));
    const auto& children = ole.payload.compound_file.contents->root.children;
    // ASSERT stops here if the list has another size, which keeps children[0] below from reaching
    // into an empty list.
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(std::get<korvidan::CompoundStream>(children[0].value).name, "CONTENTS");
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

// A damaged length never takes more than the record holds: an OLE2FRAME length of 1,000,000 over
// 300 bytes takes the 300, an OLEFRAME length of 200,000 over more than 100,000 bytes takes
// 100,000, and bytes that hold no compound file are kept as raw pieces without contents.
TEST(OleFrameReaders, PayloadLengthsAreHeldToTheRecord) {
  // A bare record has no entity header, so the reader starts at the first bit written here.
  orvane::testing::BitWriter ole2;
  ole2.write_bit_short(2);
  ole2.write_bit_short(0);
  ole2.write_bit_long(1000000);
  // The values run 0 to 255 and then start again from 0, so the last byte, number 299, is 43.
  for (int i = 0; i < 300; ++i) ole2.write_raw_char(static_cast<uint8_t>(i));
  korvidan::ObjectRecordReader short_record = orvane::testing::bare_record(ole2, DwgVersion::AC1015);
  const reader::Ole2FrameEntityData frame =
      reader::read_ole2frame(short_record, korvidan::DwgFormatClass::R2000);
  const std::vector<uint8_t> kept = frame.payload.payload_bytes();
  // The record runs out inside the payload, and all 300 bytes belong to it: nothing is set aside
  // for the trailing byte.
  ASSERT_EQ(kept.size(), 300u);
  EXPECT_EQ(kept[299], 299 % 256);
  EXPECT_FALSE(frame.payload.compound_file.contents.has_value());

  orvane::testing::BitWriter ole;
  ole.write_bit_short(1);
  ole.write_bit_short(0);
  ole.write_bit_long(200000);
  // More than 100000 bytes, so a reader that stopped at that figure would give back too few in the
  // check of to_bytes. The constant value makes sure that no compound file is recognised.
  for (int i = 0; i < 100100; ++i) ole.write_raw_char(0x5A);
  korvidan::ObjectRecordReader long_record = orvane::testing::bare_record(ole, DwgVersion::AC1015);
  const reader::OleFrameData old = reader::read_ole_frame(long_record, korvidan::DwgFormatClass::R2000);
  EXPECT_EQ(old.version, 1);
  EXPECT_FALSE(old.compound_file.contents.has_value());
  EXPECT_EQ(old.compound_file.to_bytes().size(), 100100u) << "every byte the record holds";
  // Less than one byte may remain, which leaves room for the padding of the last byte but not for
  // an unread payload byte.
  EXPECT_LT(long_record.data.bits_remaining(), 8u);

  orvane::testing::BitWriter parsed;
  const std::vector<uint8_t> payload = compound_file_bytes();
  // R14 has no mode field: the length follows the version directly, and mode must come back as 0.
  parsed.write_bit_short(1);
  parsed.write_bit_long(static_cast<int32_t>(payload.size()));
  parsed.write_raw_bytes(payload);
  korvidan::ObjectRecordReader r14 = orvane::testing::bare_record(parsed, DwgVersion::AC1014);
  const reader::OleFrameData file = reader::read_ole_frame(r14, korvidan::DwgFormatClass::R13R14);
  EXPECT_EQ(file.mode, 0);
  EXPECT_TRUE(file.compound_file.contents.has_value());
}

}  // namespace images_test
