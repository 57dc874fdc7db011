// IMAGE and WIPEOUT with both boundary forms, and the underlays.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/images.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/entity_record.h"

namespace images_test {

using korvidan::DwgVersion;
using korvidan::Vector2;
using korvidan::Vector3;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;

TEST(RasterImageReader, BoundaryFormsAndClipMode) {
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
    d.write_3bd(0.01, 0, 0);
    d.write_3bd(0, 0.01, 0);
    d.write_2rd(100, 50);
    d.write_bit_short(7);
    d.write_bit(true);
    d.write_raw_char(50);
    d.write_raw_char(60);
    d.write_raw_char(10);
    if (c.version >= DwgVersion::AC1024) d.write_bit(true);
    d.write_bit_short(c.boundary_type);
    if (c.boundary_type != 1) d.write_bit_long(static_cast<int32_t>(c.points.size()));
    for (const Vector2& p : c.points) d.write_2rd(p.x, p.y);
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
    EXPECT_EQ(image.boundary_points, c.points);
    EXPECT_EQ(image.image_definition, 0xA1u);
    EXPECT_EQ(image.image_definition_reactor, 0xA2u);
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

TEST(UnderlayReader, ClipPointsAfterTheDefinition) {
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
    w.handle(5, 0xB1);
    d.write_bit_long(count);
    for (int i = 0; i < count; ++i) d.write_2rd(i, -i);
    FramedEntity f = orvane::testing::open_entity(w, 500);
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
    EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.data_end());
  }
}

}  // namespace images_test
