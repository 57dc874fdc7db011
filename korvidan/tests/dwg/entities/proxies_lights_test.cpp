// Proxy entities across their version layouts, with and without the registered-class payload;
// point clouds, section objects and lights as their counts and flags select; and the conversion of
// those records into the document's entities.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/proxies_lights.h"

#include <cmath>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/tests/dwg/conversion_fixture.h"
#include "testing/corpus.h"
#include "testing/entity_record.h"

namespace proxies_lights_test {

using korvidan::DwgVersion;
using korvidan::Vector2;
using korvidan::Vector3;
using orvane::testing::entity_writer;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;

// Own handle given to every record that is read or converted with one. It matters where a
// reference is stored relative to its record: code 6 resolves to this value plus one, 0x101, so
// changing it moves that expected result too.
constexpr uint64_t kOwnHandle = 0x100;

// The library's registered-class payload: tag, format, two texts, a two-byte data block, no values.
std::vector<uint8_t> registered_payload(uint8_t value_count = 0) {
  // The length 26 is explicit because the tag ends in a NUL byte: 25 visible characters plus the
  // terminator. Building the string from the literal alone would stop at the NUL and drop it from
  // the payload.
  const std::string tag("KORVIDAN-REGISTERED-CLASS\0", 26);
  std::vector<uint8_t> bytes(tag.begin(), tag.end());
  bytes.push_back(1);
  const auto u32 = [&](uint32_t v) {
    // Lowest byte first, so 16 is stored as 10 00 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const auto text = [&](const std::string& t) {
    // Texts carry a byte count in front and no terminator: "MYCLASS" becomes 07 00 00 00 and then
    // its seven letters.
    u32(static_cast<uint32_t>(t.size()));
    bytes.insert(bytes.end(), t.begin(), t.end());
  };
  text("MYCLASS");
  text("AcDbMyClass");
  bytes.push_back(0);
  u32(16);
  // This count must match the data bytes pushed below; otherwise the value count after them would
  // be read from the wrong place, and the undamaged payload would be damaged as well.
  u32(2);
  bytes.push_back(0xCA);
  bytes.push_back(0xFE);
  u32(value_count);  // a count with no values behind it damages the payload
  return bytes;
}

// Writes the fields in front of a proxy's own data, in the layout of the writer's version. Callers
// must append the data bits directly afterwards, since the reader takes everything from here to
// the end of the data part as proxy data. A field too many or too few here therefore shows up as
// shifted data bits.
void write_proxy_head(RecordWriter& w, uint32_t version_word) {
  auto& d = w.data();
  d.write_bit_long(0x1F3);
  if (w.version() >= DwgVersion::AC1018) w.text("Proxy text");
  if (w.version() >= DwgVersion::AC1032) {
    // From AC1032 the two halves are separate numbers, low half first: 0x0002001B is written as 27
    // and then 2. Older layouts store the whole word as one number.
    d.write_bit_long(static_cast<int32_t>(version_word & 0xFFFF));
    d.write_bit_long(static_cast<int32_t>(version_word >> 16));
  } else {
    d.write_bit_long(static_cast<int32_t>(version_word));
  }
  // The flag exists from R2000 on. It is written as true so that a reader that skips it gives a
  // visibly different from_dxf; the AC1012 case has no such bit and expects false.
  if (w.format_class() >= korvidan::DwgFormatClass::R2000) d.write_bit(true);
}

// Writes the same proxy in four layouts and expects the same decoded values, apart from the fields
// a layout lacks. As in the other tests, a record is composed with the writer, framed by
// open_entity and then handed to the reader, so the order of the write calls is the layout under
// test.
TEST(ProxyEntityReader, VersionLayouts) {
  struct Case {
    DwgVersion version;
    const char* text;
    bool from_dxf;
  };
  const Case cases[] = {
      {DwgVersion::AC1012, "", false},
      {DwgVersion::AC1015, "", true},
      {DwgVersion::AC1018, "Proxy text", true},
      {DwgVersion::AC1032, "Proxy text", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(korvidan::display_text(c.version)));
    RecordWriter w = entity_writer(c.version);
    write_proxy_head(w, 0x0002001B);  // version 27, maintenance version 2
    w.data().write_raw_char(0xA5);
    // Three extra bits make the data end off a byte boundary, which shows that the length is kept
    // in bits and not rounded up to whole bytes.
    w.data().write_bits(0x5, 3);
    FramedEntity f = orvane::testing::open_entity(w, 498);
    const std::vector<uint8_t> graphics = {1, 2, 3};
    reader::ProxyEntityResult result =
        reader::read_proxy_entity(f.record, w.format_class(), c.version, graphics, kOwnHandle);
    const auto* proxy = std::get_if<reader::ProxyEntityData>(&result);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->class_id, 0x1F3);
    EXPECT_EQ(proxy->text, c.text);
    EXPECT_EQ(proxy->version, 27u);
    EXPECT_EQ(proxy->maintenance_version, 2u);
    // The combined word must come out the same whether it was stored whole or as two halves: 2
    // shifted up by 16 bits, plus 27, is 0x0002001B.
    EXPECT_EQ(proxy->version_word, 0x0002001Bu);
    EXPECT_EQ(proxy->from_dxf, c.from_dxf);
    EXPECT_EQ(proxy->type_code, 498);
    // The data bits run to the end of the data part: the byte and three bits written.
    EXPECT_EQ(proxy->data.bit_count, 11u);
    ASSERT_EQ(proxy->data.chunks.size(), 1u);
    // The last three bits, 101, sit at the top of the second byte and the rest is filled with
    // zeros: 1010 0000 is 0xA0.
    EXPECT_EQ(proxy->data.chunks[0].bytes, (std::vector<uint8_t>{0xA5, 0xA0}));
    // The graphics come in as whole bytes from the caller, so three bytes count as 24 bits, and
    // the count is marked as derived and not given.
    EXPECT_EQ(proxy->graphics.bit_count, 24u);
    EXPECT_FALSE(proxy->graphics.bit_count_given);
    // Only records with string data keep its bits.
    EXPECT_EQ(proxy->strings.bit_count > 0, c.version >= DwgVersion::AC1021);
  }
}

// A negative maintenance version is a signed 16-bit half before R2018.
TEST(ProxyEntityReader, HighHalfIsSigned) {
  RecordWriter w = entity_writer(DwgVersion::AC1015);
  write_proxy_head(w, 0xFFFF0003u);
  FramedEntity f = orvane::testing::open_entity(w, 498);
  const auto result = reader::read_proxy_entity(f.record, w.format_class(), w.version(), {}, kOwnHandle);
  // The upper half 0xFFFF is -1 as a signed 16-bit number, and widening it to 32 bits gives
  // 0xFFFFFFFF. Widening without the sign would give 65535 and fail here.
  EXPECT_EQ(std::get<reader::ProxyEntityData>(result).maintenance_version, 0xFFFFFFFFu);
}

// Checks that references keep their order, that relative ones are resolved against the record's
// own handle, and how the stored code becomes a kind.
TEST(ProxyEntityReader, HandleReferencesAndTheirKinds) {
  RecordWriter w = entity_writer(DwgVersion::AC1018);
  write_proxy_head(w, 1);
  w.handle(4, 0x51);
  w.handle(6, 0);  // the record's own handle plus one
  w.handle(5, 0x53);
  FramedEntity f = orvane::testing::open_entity(w, 498);
  const auto result = reader::read_proxy_entity(f.record, w.format_class(), w.version(), {}, kOwnHandle);
  const auto& handles = std::get<reader::ProxyEntityData>(result).handles;
  ASSERT_EQ(handles.size(), 3u);
  EXPECT_EQ(handles[0].handle, 0x51u);
  // For the absolute references the kind is the stored code less one: code 4 gives 3, and code 5
  // gives 4 below. The relative code 6 does not follow this and gives 0.
  EXPECT_EQ(handles[0].kind, 3);
  EXPECT_EQ(handles[1].handle, kOwnHandle + 1);
  EXPECT_EQ(handles[1].kind, 0);
  EXPECT_EQ(handles[2].kind, 4);
}

// The payload decodes at each layout's data bits; with a damaged payload the same bits stay a proxy.
TEST(ProxyEntityReader, RegisteredClassPayload) {
  for (const DwgVersion version : {DwgVersion::AC1012, DwgVersion::AC1015, DwgVersion::AC1032}) {
    for (const bool damaged : {false, true}) {
      SCOPED_TRACE(std::string(korvidan::display_text(version)) + (damaged ? " damaged" : ""));
      // The damaged variant claims three values but has no bytes behind the claim; everything
      // before the count is identical in both variants.
      const std::vector<uint8_t> payload = registered_payload(damaged ? 3 : 0);
      RecordWriter w = entity_writer(version);
      write_proxy_head(w, 1);
      // The payload starts wherever the head ends, which differs by version: AC1012 has neither
      // text nor flag, AC1015 adds the flag, and AC1032 has the text and a split version word. The
      // tag must therefore be found at any bit offset.
      w.data().write_raw_bytes(payload);
      w.handle(3, 0x60);
      FramedEntity f = orvane::testing::open_entity(w, 498);
      const auto result = reader::read_proxy_entity(f.record, w.format_class(), version, {}, kOwnHandle);
      if (damaged) {
        const auto* proxy = std::get_if<reader::ProxyEntityData>(&result);
        ASSERT_NE(proxy, nullptr);
        // No bits may be lost when decoding fails. The payload is 68 bytes long, so the proxy must
        // hold 544 data bits.
        EXPECT_EQ(proxy->data.bit_count, 8 * payload.size());
        continue;
      }
      const auto* registered = std::get_if<reader::RegisteredEntityData>(&result);
      ASSERT_NE(registered, nullptr);
      EXPECT_EQ(registered->payload.first_text, "MYCLASS");
      EXPECT_EQ(registered->payload.second_text, "AcDbMyClass");
      ASSERT_EQ(registered->handles.size(), 1u);
      EXPECT_EQ(registered->handles[0].kind, 2);
    }
  }
}

// Writes the start of a point cloud up to its source count. That count selects what follows: above
// zero come that many names and nothing else, while zero is followed by the extents and the
// coordinate system of write_cloud_body.
void write_cloud_head(RecordWriter& w, int32_t source_count) {
  auto& d = w.data();
  d.write_bit_short(2);
  d.write_3bd(1, 2, 3);
  w.text("saved.rcp");
  d.write_bit_long(source_count);
}

TEST(PointCloudReader, SourceNamesEndTheRecord) {
  RecordWriter w = entity_writer(DwgVersion::AC1024);
  write_cloud_head(w, 2);
  w.text("a.rcs");
  w.text("b.rcs");
  w.data().write_3bd(9, 9, 9);  // not read: the names end the record
  FramedEntity f = orvane::testing::open_entity(w, 500);
  const reader::PointCloudData cloud = reader::read_point_cloud(f.record, w.version());
  EXPECT_EQ(cloud.saved_file_name, "saved.rcp");
  EXPECT_EQ(cloud.source_file_names, (std::vector<std::string>{"a.rcs", "b.rcs"}));
  // The 9, 9, 9 written above must not arrive here. Fields the record does not reach keep their
  // defaults: zero extents and the unit axes of the world system.
  EXPECT_EQ(cloud.extents_max, Vector3{});
  EXPECT_EQ(cloud.ucs_x_axis, (Vector3{1, 0, 0}));
  EXPECT_EQ(cloud.ucs_z_axis, (Vector3{0, 0, 1}));
}

void write_cloud_body(RecordWriter& w) {
  auto& d = w.data();
  d.write_3bd(-1, -1, -1);
  d.write_3bd(5, 5, 5);
  d.write_bit_long_long(123456789);
  w.text("World");
  d.write_3bd(0, 0, 0);
  // The X axis is turned to (0, 1, 0) because the default is (1, 0, 0); a reader that skipped the
  // axes would otherwise pass. With (-1, 0, 0) as Y, the three axes still form a right-handed
  // system.
  d.write_3bd(0, 1, 0);
  d.write_3bd(-1, 0, 0);
  d.write_3bd(0, 0, 1);
}

// The same body is read in AC1024, where it ends the record, and in AC1027, where two handles, a
// style group and a clip list follow it.
TEST(PointCloudReader, ExtentsFormAndClipsFromR2013) {
  {
    RecordWriter w = entity_writer(DwgVersion::AC1024);
    write_cloud_head(w, 0);
    write_cloud_body(w);
    w.handle(4, 0x70);  // not read before R2013
    FramedEntity f = orvane::testing::open_entity(w, 500);
    const reader::PointCloudData cloud = reader::read_point_cloud(f.record, w.version());
    EXPECT_TRUE(cloud.source_file_names.empty());
    EXPECT_EQ(cloud.extents_max, (Vector3{5, 5, 5}));
    EXPECT_EQ(cloud.point_count, 123456789u);
    EXPECT_EQ(cloud.ucs_name, "World");
    EXPECT_EQ(cloud.ucs_x_axis, (Vector3{0, 1, 0}));
    EXPECT_EQ(cloud.first_handle, 0u);
    EXPECT_TRUE(cloud.clips.empty());
    // Reading must stop exactly at the end of the data bits. The ignored handle does not disturb
    // this, since references lie in a part of their own.
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
  RecordWriter w = entity_writer(DwgVersion::AC1027);
  write_cloud_head(w, 0);
  write_cloud_body(w);
  auto& d = w.data();
  w.handle(4, 0x70);
  w.handle(3, 0x71);
  d.write_bit(true);
  d.write_bit_short(4);
  for (double v : {1.0, 2.0, 3.0, 4.0}) d.write_bit_double(v);
  d.write_bit(true);
  d.write_bit_long(2);
  d.write_bit(false);  // a box: two corners and two values
  d.write_bit_short(1);
  d.write_2rd(0, 0);
  d.write_2rd(10, 10);
  d.write_bit_double(0.5);
  d.write_bit_double(2.5);
  d.write_bit(true);  // a polygon of five points
  d.write_bit_short(3);
  // The polygon states its point count, while the box above has none because it is fixed at two
  // corners.
  d.write_bit_long(5);
  for (int i = 0; i < 5; ++i) d.write_2rd(i, -i);
  FramedEntity f = orvane::testing::open_entity(w, 500);
  const reader::PointCloudData cloud = reader::read_point_cloud(f.record, w.version());
  EXPECT_EQ(cloud.first_handle, 0x70u);
  EXPECT_EQ(cloud.second_handle, 0x71u);
  EXPECT_EQ(cloud.style_index, 4);
  EXPECT_EQ(cloud.style_values[3], 4.0);
  ASSERT_EQ(cloud.clips.size(), 2u);
  EXPECT_EQ(cloud.clips[0].points, (std::vector<Vector2>{{0, 0}, {10, 10}}));
  EXPECT_EQ(cloud.clips[0].extra_values[1], 2.5);
  EXPECT_TRUE(cloud.clips[1].inverted);
  ASSERT_EQ(cloud.clips[1].points.size(), 5u);
  EXPECT_EQ(cloud.clips[1].points[4], (Vector2{4, -4}));
  // The two extra values belong to the box alone, so the polygon's stay zero and are not carried
  // over from the clip before it.
  EXPECT_EQ(cloud.clips[1].extra_values[0], 0.0);
  EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
}

void write_cloud_ex_head(RecordWriter& w, int32_t item_count) {
  auto& d = w.data();
  d.write_bit_short(1);
  // Each of the 18 numbers equals its index, so finding 17 in the last slot shows that none was
  // skipped or read twice.
  for (int i = 0; i < 18; ++i) d.write_bit_double(i);
  d.write_bit(true);
  w.handle(4, 0x80);
  w.handle(4, 0x81);
  w.text("cloud");
  d.write_bit(false);
  d.write_bit(true);
  // The item count comes last and decides how the record goes on: zero is followed by the trailing
  // group, any other count by the items.
  d.write_bit_long(item_count);
}

TEST(PointCloudExReader, TrailingGroupOnlyWithoutItems) {
  RecordWriter w = entity_writer(DwgVersion::AC1032);
  write_cloud_ex_head(w, 0);
  auto& d = w.data();
  // The numbers and texts of the trailing group differ from one another, so a swapped or missed
  // field changes a checked value. Checking the last field of each type is enough to notice a slip
  // earlier in the sequence.
  d.write_bit_long(11);
  d.write_bit_long(12);
  d.write_bit_short(13);
  w.text("one");
  w.text("two");
  w.text("three");
  d.write_bit_double(1.5);
  d.write_bit_double(2.5);
  d.write_bit_long(14);
  d.write_bit_long(15);
  d.write_bit_short(16);
  d.write_bit_short(17);
  d.write_bit(true);
  d.write_bit(false);
  d.write_bit(true);
  FramedEntity f = orvane::testing::open_entity(w, 500);
  const reader::PointCloudExData cloud = reader::read_point_cloud_ex(f.record);
  EXPECT_EQ(cloud.values[17], 17.0);
  EXPECT_EQ(cloud.second_handle, 0x81u);
  EXPECT_EQ(cloud.name, "cloud");
  EXPECT_TRUE(cloud.third_flag);
  EXPECT_TRUE(cloud.items.empty());
  EXPECT_EQ(cloud.third_text, "three");
  EXPECT_EQ(cloud.fourth_long, 15);
  EXPECT_EQ(cloud.third_short, 17);
  // The flags are numbered across the whole record: three in the head and three in this group,
  // which makes the final bit the sixth.
  EXPECT_TRUE(cloud.sixth_flag);
  EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
}

// Nested counts are held to the bits left: a short record that claims 100000 items of 100000 points
// each reads what it holds instead of tens of gigabytes of zeros.
TEST(PointCloudExReader, NestedCountsHeldToTheRecord) {
  RecordWriter w = entity_writer(DwgVersion::AC1018);
  write_cloud_ex_head(w, 100000);
  auto& d = w.data();
  d.write_bit_short(3);
  d.write_bit(true);
  d.write_bit(true);
  for (int i = 0; i < 9; ++i) d.write_bit_double(i);
  // A second claim of 100000, this time for the points of the first item, with only one point
  // written behind it.
  d.write_bit_long(100000);
  d.write_3bd(1, 2, 3);
  FramedEntity f = orvane::testing::open_entity(w, 500);
  const reader::PointCloudExData cloud = reader::read_point_cloud_ex(f.record);
  // The first item uses up the remaining bits, so no second item may be made although 100000 were
  // claimed.
  ASSERT_EQ(cloud.items.size(), 1u);
  EXPECT_EQ(cloud.items[0].item_kind, 3);
  EXPECT_EQ(cloud.items[0].values[8], 8.0);
  ASSERT_GE(cloud.items[0].points.size(), 1u);
  EXPECT_EQ(cloud.items[0].points[0], (Vector3{1, 2, 3}));
  // A point takes at least 6 bits: three compressed doubles of at least 2 bits each, the length of
  // a stored zero. Dividing the record's bits by 6 gives the most points it could hold, whatever
  // the count claims.
  EXPECT_LE(cloud.items[0].points.size(), f.record.data.size_in_bits() / 6);
}

// Runs the same record with a true vertex count and with the largest 32-bit one. The fields in
// front of the list must be right in both runs; the list itself is compared exactly only when its
// count is true.
TEST(SectionObjectReader, FieldsAndBoundedVertexLists) {
  for (const int32_t claimed : {2, 0x7FFFFFFF}) {
    SCOPED_TRACE(claimed);
    RecordWriter w = entity_writer(DwgVersion::AC1021);
    auto& d = w.data();
    d.write_bit_long(1);
    d.write_bit_long(6);
    w.text("Section A");
    d.write_3bd(0, 0, 1);
    d.write_bit_double(10);
    d.write_bit_double(-10);
    d.write_bit_short(50);
    d.write_cmc_color(5, w.version());
    d.write_bit_long(claimed);
    d.write_3bd(0, 0, 0);
    d.write_3bd(10, 0, 0);
    d.write_bit_long(1);
    d.write_3bd(5, 5, 0);
    w.handle(3, 0x90);
    FramedEntity f = orvane::testing::open_entity(w, 500);
    const reader::SectionObjectData section = reader::read_section_object(f.record);
    EXPECT_EQ(section.name, "Section A");
    EXPECT_EQ(section.flags, 6);
    EXPECT_EQ(section.bottom_height, -10.0);
    EXPECT_EQ(section.indicator_transparency, 50);
    EXPECT_EQ(section.indicator_color, korvidan::EntityColor::from_aci(5));
    // Holds for the damaged count as well: the reference is stored apart from the data bits, so a
    // vertex list that runs to their end does not consume it.
    EXPECT_EQ(section.settings, 0x90u);
    if (claimed == 2) {
      EXPECT_EQ(section.vertices, (std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}}));
      EXPECT_EQ(section.back_line_vertices, (std::vector<Vector3>{{5, 5, 0}}));
    } else {
      // The damaged count reads on to the end of the data instead of 100000 zero points.
      EXPECT_LE(section.vertices.size(), f.record.data.size_in_bits() / 6);
    }
  }
}

// Writes the part of a light that does not depend on the lighting flag. It is shared by the reader
// test and the conversion test, so a value changed here has to be changed in the expectations of
// both.
void write_light_fields(RecordWriter& w) {
  auto& d = w.data();
  d.write_bit_long(1);
  w.text("Spot1");
  d.write_bit_long(3);
  d.write_bit(true);
  d.write_cmc_color(1, w.version());
  d.write_bit(true);
  d.write_bit_double(2.5);
  d.write_3bd(1, 2, 3);
  d.write_3bd(4, 5, 6);
  d.write_bit_long(2);
  d.write_bit(true);
  d.write_bit_double(1);
  d.write_bit_double(9);
  d.write_bit_double(0.5);
  d.write_bit_double(0.75);
  d.write_bit(true);
  d.write_bit_long(1);
  d.write_bit_short(256);
  // The shadow softness is a single raw byte, unlike the map size before it, which is a compressed
  // short.
  d.write_raw_char(7);
}

// The photometric part is read only with the drawing's international-lighting flag; its web file
// text is read whatever the has-web-file bit says.
TEST(LightReader, PhotometricPartFollowsTheLightingFlag) {
  for (const bool international : {false, true}) {
    SCOPED_TRACE(international);
    // The record is the same in both runs, with the photometric bits always present. Only the flag
    // passed to the reader differs, so the flag alone must decide whether they are read.
    RecordWriter w = entity_writer(DwgVersion::AC1024);
    write_light_fields(w);
    auto& d = w.data();
    d.write_bit(true);   // has photometric data
    d.write_bit(false);  // has web file
    w.text("lamp.ies");
    d.write_bit_short(1);
    d.write_bit_double(1500);
    d.write_bit_double(0.5);
    d.write_bit_short(2);
    d.write_bit_double(6500);
    d.write_bit_short(3);
    d.write_3bd(0, 0, 0.5);
    d.write_bit_short(4);
    for (double v : {1.0, 2.0, 3.0}) d.write_bit_double(v);
    d.write_bit_short(5);
    d.write_bit_short(6);
    d.write_bit_short(7);
    d.write_bit_double(800);
    for (double v : {10.0, 20.0, 30.0, 40.0, 50.0}) d.write_bit_double(v);
    d.write_bit_short(8);
    FramedEntity f = orvane::testing::open_entity(w, 500);
    const reader::LightData light = reader::read_light(f.record, international);
    EXPECT_EQ(light.name, "Spot1");
    EXPECT_EQ(light.light_type, 3);
    EXPECT_EQ(light.target, (Vector3{4, 5, 6}));
    EXPECT_EQ(light.falloff_angle, 0.75);
    EXPECT_EQ(light.shadow_map_size, 256);
    EXPECT_EQ(light.shadow_map_softness, 7);
    EXPECT_EQ(light.international_lighting, international);
    ASSERT_EQ(light.photometric.has_value(), international);
    // Without the flag the photometric bits stay unread, so neither their values nor the end
    // position below can be checked.
    if (!international) continue;
    EXPECT_FALSE(light.photometric->has_web_file);
    EXPECT_EQ(light.photometric->web_file, "lamp.ies");
    EXPECT_EQ(light.photometric->lamp_color_temperature, 6500.0);
    EXPECT_EQ(light.photometric->web_angles[4], 50.0);
    EXPECT_EQ(light.photometric->glyph_display_type, 8);
    // Confirms that the web file text was consumed along with every other field, even though its
    // bit was false.
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

// The records through the record conversion: class numbers that the class map turned into the
// library's entity codes.
korvidan::RecordChunkOutput convert_entity(const RecordWriter& w, korvidan::InternalTypeCode code,
                                           bool international = false) {
  auto opened = korvidan::conversion_fixture::open_written(w, 500, kOwnHandle);
  korvidan::RecordChunkOutput out;
  out.version = w.version();
  korvidan::DwgBuildContext context;
  // The record is framed as class 500, and this entry maps that number to the entity code under
  // test. The same code is also passed to the conversion directly, and the two have to agree.
  context.class_codes.emplace(500, code);
  korvidan::convert_record(opened.reader, kOwnHandle, 500, code, std::move(opened.record), out, context, {},
                           international);
  return out;
}

// Gives null both when the conversion made no entity or several and when the single one is of
// another kind, so one null check in the test covers these cases. The result points into an entity
// held by the output, which must stay alive while it is used.
const korvidan::ExtendedEntity* only_extended(const korvidan::RecordChunkOutput& out) {
  if (out.entities.size() != 1) return nullptr;
  return out.entities[0]->get_if<korvidan::kind_index(korvidan::EntityKind::ExtendedEntity)>();
}

// Each block converts one record on its own and keeps its output in its own scope. A failed ASSERT
// leaves the whole test, so the blocks after it do not run.
TEST(ProxiesLightsConversion, EntitiesOfTheKinds) {
  {
    RecordWriter w = entity_writer(DwgVersion::AC1024);
    write_light_fields(w);
    const auto out = convert_entity(w, -17);
    ASSERT_EQ(out.entities.size(), 1u);
    const auto* light = out.entities[0]->get_if<korvidan::kind_index(korvidan::EntityKind::Light)>();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->name, "Spot1");
    EXPECT_EQ(light->attenuation_end, 9.0);
    EXPECT_TRUE(light->is_on);
    // The conversion runs with international lighting off by default, so the light must not claim
    // photometric data.
    EXPECT_FALSE(light->has_photometric_data);
  }
  {
    RecordWriter w = entity_writer(DwgVersion::AC1024);
    w.handle(5, 0x33);
    const auto out = convert_entity(w, -20);
    const korvidan::ExtendedEntity* camera = only_extended(out);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->kind, korvidan::ExtendedEntityKind::Camera);
    EXPECT_EQ(std::get<korvidan::CameraData>(camera->data).view_handle, 0x33u);
  }
  {
    RecordWriter w = entity_writer(DwgVersion::AC1018);
    write_proxy_head(w, 1);
    w.data().write_raw_bytes(registered_payload());
    w.handle(4, 0x61);
    // The same code 498 is used here and in the next block. Only the payload decides the result: a
    // registered-class payload becomes a generic entity named after its first text, while the
    // single byte 0x42 stays a proxy.
    const auto out = convert_entity(w, 498);
    const korvidan::ExtendedEntity* generic = only_extended(out);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->kind, korvidan::ExtendedEntityKind::Generic);
    const auto& data = std::get<korvidan::GenericEntityData>(generic->data);
    EXPECT_EQ(data.record_name, "MYCLASS");
    ASSERT_EQ(data.object_references.size(), 1u);
    EXPECT_EQ(data.object_references[0].handle, 0x61u);
  }
  {
    RecordWriter w = entity_writer(DwgVersion::AC1018);
    write_proxy_head(w, 0x0002001B);
    w.data().write_raw_char(0x42);
    const auto out = convert_entity(w, 498);
    const korvidan::ExtendedEntity* proxy = only_extended(out);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->kind, korvidan::ExtendedEntityKind::ProxyEntity);
    const auto& data = std::get<korvidan::ProxyEntityData>(proxy->data);
    // Two class numbers must not be mixed up: 498 is the code passed to the conversion, and 0x1F3
    // is the number stored at the head of the record.
    EXPECT_EQ(data.class_id, 498);
    EXPECT_EQ(data.application_class_id, 0x1F3);
    EXPECT_EQ(data.name, "Proxy text");
    EXPECT_EQ(data.low_version, 27);
    EXPECT_EQ(data.high_version, 2);
    EXPECT_TRUE(data.data_format_flag);
  }
  {
    RecordWriter w = entity_writer(DwgVersion::AC1024);
    auto& d = w.data();
    d.write_bit_short(3);
    w.handle(4, 0x44);
    // Only element 3 is set, so the check shows that the 16 values keep their stored order; a
    // transposed matrix would have the 7 at index 12.
    for (int i = 0; i < 16; ++i) d.write_bit_double(i == 3 ? 7.0 : 0.0);
    d.write_bit_double(0.001);
    const auto out = convert_entity(w, -25);
    const korvidan::ExtendedEntity* model = only_extended(out);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->kind, korvidan::ExtendedEntityKind::CoordinationModel);
    const auto& data = std::get<korvidan::CoordinationModelData>(model->data);
    EXPECT_EQ(data.definition_handle, 0x44u);
    EXPECT_EQ(data.transform[3], 7.0);
    EXPECT_EQ(data.unit_factor, 0.001);
    EXPECT_EQ(data.flags, 3);
  }
}

// The spotlight of the example drawings, from R2000 to R2018, has the values its DXF twin states
// (the twin's angles in degrees; the drawing's lighting units are not international, so no
// photometric part).
TEST(ProxiesLightsCorpus, ExampleDrawingsSpotlight) {
  const auto dir = orvane::testing::corpus_dir();
  // Without the example drawings the test is skipped and not failed. Once the corpus is found,
  // though, each listed drawing must be readable.
  if (!dir) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const char* stem :
       {"example_2000", "example_2004", "example_2007", "example_2010", "example_2013", "example_2018"}) {
    SCOPED_TRACE(stem);
    const auto bytes = orvane::testing::read_file(*dir / "dwg" / (std::string(stem) + ".dwg"));
    ASSERT_TRUE(bytes.has_value());
    korvidan::DwgReadInput input;
    input.data = *bytes;
    const korvidan::Result<korvidan::DwgReadResult> read = korvidan::read_dwg(std::move(input));
    ASSERT_TRUE(read.has_value());
    // These pointers refer to entities owned by the read result, so they are valid only within
    // this pass of the loop.
    std::vector<const korvidan::Light*> lights;
    for (const korvidan::SharedEntity& entity : read->document.entities) {
      if (const auto* light = entity->get_if<korvidan::kind_index(korvidan::EntityKind::Light)>())
        lights.push_back(light);
    }
    ASSERT_EQ(lights.size(), 1u);
    const korvidan::Light& light = *lights[0];
    EXPECT_EQ(light.name, "Spotlight1");
    EXPECT_EQ(light.version, 1);
    EXPECT_EQ(light.light_type, 3);
    EXPECT_TRUE(light.is_on);
    EXPECT_EQ(light.color, korvidan::EntityColor::from_aci(5));
    EXPECT_DOUBLE_EQ(light.intensity, 5.4);
    EXPECT_DOUBLE_EQ(light.position.x, 1861.377715175666);
    EXPECT_DOUBLE_EQ(light.target.y, 2128.348974268964);
    EXPECT_DOUBLE_EQ(light.attenuation_end, 10.0);
    // The drawing holds radians, so 45 degrees is expected as about 0.7854. The tolerance absorbs
    // the rounding of the conversion from degrees, while values stated directly are compared
    // almost exactly.
    EXPECT_NEAR(light.hotspot_angle, 45.0 * std::numbers::pi / 180, 1e-9);
    EXPECT_NEAR(light.falloff_angle, 50.0 * std::numbers::pi / 180, 1e-9);
    EXPECT_TRUE(light.cast_shadows);
    EXPECT_EQ(light.shadow_map_size, 256);
    EXPECT_EQ(light.shadow_map_softness, 1);
    EXPECT_FALSE(light.photometric.has_value());
  }
}

}  // namespace proxies_lights_test
