// GEODATA in both layouts with its mesh, MATERIAL with its maps and nested procedural textures, and
// the block visibility parameter with its states; their counts held to what the record holds, and
// their conversion into the document's objects.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/geodata_material.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/block_visibility.h"
#include "korvidan/tests/dwg/conversion_fixture.h"

namespace geodata_material_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::Vector2;
using korvidan::Vector3;
using orvane::testing::RecordWriter;
namespace reader = korvidan::object_reader;
namespace fixture = korvidan::conversion_fixture;

// A context whose class 500 maps to `code`.
korvidan::DwgBuildContext class_context(korvidan::InternalTypeCode code) {
  korvidan::DwgBuildContext context;
  context.class_codes.emplace(500, code);
  return context;
}

RecordWriter object_writer(DwgVersion version) {
  RecordWriter w(version);
  orvane::testing::ObjectCommonSpec spec;
  spec.owner = 0x30;
  write_object_common(w, spec);
  return w;
}

void write_legacy_geodata(RecordWriter& w, double north_angle, int32_t point_count) {
  auto& d = w.data();
  d.write_bit_long(1);
  w.handle(5, 0x1F);
  d.write_bit_short(2);
  d.write_3bd(10, 20, 0);  // reference point
  d.write_bit_long(6);     // units
  d.write_3bd(1, 2, 3);    // design point
  d.write_3bd(4, 5, 6);    // legacy point
  d.write_3bd(0, 0, 1);    // up
  d.write_bit_double(north_angle);
  d.write_3bd(7, 8, 9);  // legacy vector
  w.text("<csd/>");
  w.text("rss");
  d.write_bit_double(0.3048);
  w.text("WGS84");
  w.text("GEOGCS[]");
  w.text("from");
  w.text("to");
  w.text("coverage");
  d.write_bit_long(point_count);
  d.write_raw_double(1);
  d.write_raw_double(2);
  d.write_raw_double(3);
  d.write_raw_double(4);
  d.write_bit_long(1);
  d.write_bit_long(0);
  d.write_bit_long(1);
  d.write_bit_long(-2);
  d.write_bit(true);
  d.write_bit(false);
  d.write_2rd(1, 1);
  d.write_2rd(2, 2);
  d.write_bit_long(31);
  d.write_bit_long(32);
  d.write_bit(true);
  d.write_2rd(3, 3);
  d.write_2rd(4, 4);
  d.write_bit(true);
  d.write_bit_double(0.25);
  d.write_bit_double(0.5);
  d.write_bit_long(2);
  d.write_bit_double(1.5);
  d.write_bit(true);
  d.write_bit_double(100);
  d.write_bit_double(6378137);
}

TEST(GeoDataReader, LegacyLayoutAndNorthAngle) {
  struct Case {
    double angle;
    Vector2 north;
  };
  for (const Case& c : {Case{0.0, {0, 1}}, Case{std::numbers::pi / 2, {1, 0}}}) {
    SCOPED_TRACE(c.angle);
    RecordWriter w = object_writer(DwgVersion::AC1018);
    write_legacy_geodata(w, c.angle, 1);
    auto f = fixture::open_object_after_common(w, 500);
    const korvidan::GeoDataData geo = reader::read_geodata(f.record);
    EXPECT_EQ(geo.host_block, 0x1Fu);
    EXPECT_EQ(geo.reference_point, (Vector3{10, 20, 0}));
    EXPECT_EQ(geo.horizontal_units, 6);
    EXPECT_EQ(geo.vertical_units, 6);
    EXPECT_NEAR(geo.north_direction.x, c.north.x, 1e-12);
    EXPECT_NEAR(geo.north_direction.y, c.north.y, 1e-12);
    EXPECT_EQ(geo.legacy_vector, (Vector3{7, 8, 9}));
    EXPECT_EQ(geo.vertical_unit_scale, 0.3048);
    EXPECT_EQ(geo.wkt_definition, "GEOGCS[]");
    EXPECT_EQ(geo.observation_coverage_tag, "coverage");
    ASSERT_EQ(geo.mesh_points.size(), 1u);
    EXPECT_EQ(geo.mesh_points[0][3], 4.0);
    ASSERT_EQ(geo.mesh_faces.size(), 1u);
    EXPECT_EQ(geo.mesh_faces[0][2], -2);
    EXPECT_EQ(geo.legacy_longs[1], 32);
    EXPECT_EQ(geo.legacy_flags, (std::array<bool, 4>{true, false, true, true}));
    EXPECT_EQ(geo.legacy_doubles[1], 0.5);
    EXPECT_EQ(geo.user_scale_factor, 1.5);
    EXPECT_EQ(geo.coordinate_projection_radius, 6378137.0);
  }
}

TEST(GeoDataReader, NewerLayout) {
  RecordWriter w = object_writer(DwgVersion::AC1024);
  auto& d = w.data();
  d.write_bit_long(3);
  w.handle(5, 0x1F);
  d.write_bit_short(1);
  d.write_3bd(1, 2, 3);
  d.write_3bd(4, 5, 6);
  d.write_bit_double(0.5);
  d.write_bit_long(2);
  d.write_bit_double(0.25);
  d.write_bit_long(3);
  d.write_3bd(0, 0, 1);
  d.write_2rd(0.6, 0.8);
  d.write_bit_long(1);
  d.write_bit_double(1.25);
  d.write_bit(true);
  d.write_bit_double(12);
  d.write_bit_double(6000000);
  w.text("csd");
  w.text("rss");
  w.text("from");
  w.text("to");
  w.text("coverage");
  d.write_bit_long(0);
  d.write_bit_long(0);
  auto f = fixture::open_object_after_common(w, 500);
  const korvidan::GeoDataData geo = reader::read_geodata(f.record);
  EXPECT_EQ(geo.design_point, (Vector3{1, 2, 3}));
  EXPECT_EQ(geo.horizontal_unit_scale, 0.5);
  EXPECT_EQ(geo.vertical_units, 3);
  EXPECT_EQ(geo.north_direction, (Vector2{0.6, 0.8}));
  EXPECT_TRUE(geo.sea_level_correction);
  EXPECT_EQ(geo.coordinate_system_definition, "csd");
  EXPECT_EQ(geo.observation_to_tag, "to");
  EXPECT_EQ(geo.datum_name, "");
  EXPECT_EQ(geo.legacy_vector, (Vector3{1, 1, 1}));
  EXPECT_TRUE(geo.mesh_points.empty());
  EXPECT_EQ(static_cast<int64_t>(f.record.data.bit_position()), f.record.data_end);
}

TEST(GeoDataConversion, ObjectKeepsTheRecord) {
  RecordWriter w = object_writer(DwgVersion::AC1018);
  write_legacy_geodata(w, 0, 1);
  auto opened = fixture::open_written(w, 500);
  korvidan::RecordChunkOutput out;
  out.version = w.version();
  korvidan::convert_record(opened.reader, 0x200, 500, 131, std::move(opened.record), out, class_context(131),
                           {}, false);
  const auto* geo = out.objects.at(0x200).get_if<korvidan::GeoData>();
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(geo->owner, 0x30u);
  ASSERT_TRUE(geo->data);
  EXPECT_EQ(geo->data->host_block, 0x1Fu);
  EXPECT_EQ(geo->data->mesh_points, (std::vector<std::array<double, 4>>{{1, 2, 3, 4}}));
}

// A mesh count above the clamp in a short record reads on to the end of the data (the bits after
// the one point written), not 50000 points of zeros.
TEST(GeoDataReader, MeshCountsHeldToTheRecord) {
  RecordWriter w = object_writer(DwgVersion::AC1018);
  write_legacy_geodata(w, 0, 60000);
  auto f = fixture::open_object_after_common(w, 500);
  const korvidan::GeoDataData geo = reader::read_geodata(f.record);
  ASSERT_GE(geo.mesh_points.size(), 1u);
  EXPECT_LE(geo.mesh_points.size(), f.record.data.size_in_bits() / 256 + 1);
  EXPECT_EQ(geo.mesh_points[0][0], 1.0);
  EXPECT_TRUE(geo.mesh_faces.empty());
}

void write_color(orvane::testing::BitWriter& d, uint8_t method, double factor, int32_t value) {
  d.write_raw_char(method);
  d.write_bit_double(factor);
  if (method == 1) d.write_bit_long(value);
}

// A map's head: blend factor, projection, tiling, auto transform, sixteen values and the source.
void write_map_head(orvane::testing::BitWriter& d, uint8_t source) {
  d.write_bit_double(0.75);
  d.write_raw_char(1);
  d.write_raw_char(2);
  d.write_raw_char(3);
  for (int i = 0; i < 16; ++i) d.write_bit_double(i % 5 == 0 ? 1.0 : 0.0);
  d.write_raw_char(source);
}

// Procedural textures, each a one-entry list of the next, `levels` lists deep, ending in a real or
// in what `innermost` writes.
void write_nested_textures(RecordWriter& w, int levels,
                           const std::function<void(RecordWriter&)>& innermost = {}) {
  auto& d = w.data();
  for (int i = 0; i < levels; ++i) {
    d.write_bit_short(2);
    d.write_bit_short(6);
    d.write_bit_short(1);
    w.text("level" + std::to_string(i));
  }
  if (innermost) {
    innermost(w);
  } else {
    d.write_bit_short(2);
    d.write_bit_short(3);
    d.write_bit_double(0.5);
  }
  for (int i = 0; i < levels; ++i) d.write_bit(true);
}

// A list of two entries: two colours, the first with a value, and a list of one text.
void write_wide_texture(RecordWriter& w) {
  auto& d = w.data();
  d.write_bit_short(2);
  d.write_bit_short(6);
  d.write_bit_short(2);
  w.text("colours");
  d.write_bit_short(0);
  write_color(d, 1, 0.5, 0x00FF00);
  write_color(d, 0, 1.0, 0);
  w.text("texts");
  d.write_bit_short(2);
  d.write_bit_short(6);
  d.write_bit_short(1);
  w.text("text");
  d.write_bit_short(2);
  d.write_bit_short(5);
  w.text("marble");
  d.write_bit(false);
  d.write_bit(true);
}

// The list depth at which the chain of one-entry lists ends, and the innermost texture.
int list_depth(const korvidan::MaterialTextureData& top, const korvidan::MaterialTextureData** innermost) {
  const korvidan::MaterialTextureData* texture = &top;
  int depth = 0;
  while (const auto* list = std::get_if<korvidan::MaterialTextureList>(&texture->value)) {
    if (list->entries.empty() || !list->entries[0].texture) break;
    texture = list->entries[0].texture.get();
    ++depth;
  }
  *innermost = texture;
  return depth;
}

// Textures are kept to level 32, a map's own being level 0; the entries of a list at level 32 are
// read past whole, however deep they go, so the fields after the map stay in place.
TEST(MaterialReader, TexturesAreKeptToThirtyTwoLevelsAndReadPastBelow) {
  struct Case {
    int levels;
    bool wide;  // the innermost texture is write_wide_texture's, not a real
    int depth_read;
    bool real_read;
  };
  for (const Case& c : {Case{3, false, 3, true}, Case{32, false, 32, true}, Case{33, false, 32, false},
                        Case{40, true, 32, false}, Case{32, true, 32, false}}) {
    SCOPED_TRACE(std::to_string(c.levels) + (c.wide ? " wide" : ""));
    RecordWriter w = object_writer(DwgVersion::AC1018);
    write_map_head(w.data(), 2);
    write_nested_textures(w, c.levels, c.wide ? write_wide_texture : std::function<void(RecordWriter&)>());
    w.data().write_bit_long(12345);  // what follows the map
    auto f = fixture::open_object_after_common(w, 500);
    reader::MemoryBudget budget(f.record);
    bool deeper = false;
    const korvidan::MaterialMapData map = reader::read_material_map(f.record, budget, &deeper);
    EXPECT_EQ(map.blend_factor, 0.75);
    EXPECT_EQ(map.auto_transform, 3);
    EXPECT_EQ(map.transform[5], 1.0);
    EXPECT_EQ(map.source, 2);
    EXPECT_EQ(map.file_name, "");
    EXPECT_EQ(f.record.data.read_bit_long(), 12345);
    ASSERT_TRUE(map.texture);
    const korvidan::MaterialTextureData* innermost = nullptr;
    EXPECT_EQ(list_depth(*map.texture, &innermost), c.depth_read);
    EXPECT_EQ(deeper, !c.real_read);
    if (c.real_read) {
      EXPECT_EQ(innermost->value, korvidan::MaterialTextureValue(0.5));
    } else {
      // The texture at level 32 is a list that keeps its flag and none of its entries.
      EXPECT_EQ(innermost->value, korvidan::MaterialTextureValue(korvidan::MaterialTextureList{{}, true}));
    }
  }
}

// Nested counts are held to the bits left: lists that claim 32767 entries at every level in a
// short record read what the record holds.
TEST(MaterialReader, NestedTextureCountsHeldToTheRecord) {
  RecordWriter w = object_writer(DwgVersion::AC1018);
  write_map_head(w.data(), 2);
  auto& d = w.data();
  for (int i = 0; i < 8; ++i) {
    d.write_bit_short(2);
    d.write_bit_short(6);
    d.write_bit_short(32767);
    w.text("n");
  }
  auto f = fixture::open_object_after_common(w, 500);
  reader::MemoryBudget budget(f.record);
  const korvidan::MaterialMapData map = reader::read_material_map(f.record, budget);
  ASSERT_TRUE(map.texture);
  const auto* list = std::get_if<korvidan::MaterialTextureList>(&map.texture->value);
  ASSERT_NE(list, nullptr);
  EXPECT_LE(list->entries.size(), f.record.data.size_in_bits() / 2);
}

// An entry of class 256 takes two bits of the record and a hundred bytes or more of memory. A list
// of 8,000 of them is a well-formed list and is kept whole by the allowance of a read; read with
// room left for 100 entries, the first entry the allowance cannot pay for ends the record's read:
// neither the entries after it nor the list's flag nor what follows the list is read.
TEST(MaterialReader, TextureListsKeepWhatTheReadsAllowancePaysFor) {
  constexpr int kEntries = 8000;
  RecordWriter w = object_writer(DwgVersion::AC1021);
  auto& d = w.data();
  write_map_head(d, 2);
  d.write_bit_short(2);
  d.write_bit_short(6);
  d.write_bit_short(kEntries);
  for (int i = 0; i < kEntries; ++i) d.write_bit_short(256);  // names come from the empty text stream
  d.write_bit(true);                                          // the list's flag
  d.write_bit_long(12345);                                    // what follows the map
  const uint64_t entry_bytes = sizeof(korvidan::MaterialTextureEntry) + sizeof(korvidan::MaterialTextureData);
  struct Case {
    uint64_t allowance;
    std::size_t kept;
    bool whole;
    const char* why;
  };
  const Case cases[] = {
      {korvidan::process_read_allowance(), kEntries, true, "the allowance of a read"},
      {100 * korvidan::kListElementCopies * entry_bytes, 100, false,
       "room for 100 entries, each kept in the record and in the document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto f = fixture::open_object_after_common(w, 500);
    korvidan::ReadAllowance allowance(c.allowance);
    korvidan::AllowanceLedger ledger(&allowance);
    f.record.ledger = &ledger;
    reader::MemoryBudget budget(f.record);
    const korvidan::MaterialMapData map = reader::read_material_map(f.record, budget);
    ASSERT_TRUE(map.texture);
    const auto* list = std::get_if<korvidan::MaterialTextureList>(&map.texture->value);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->entries.size(), c.kept);
    EXPECT_EQ(list->flag, c.whole);
    EXPECT_EQ(f.record.data.read_bit_long() == 12345, c.whole);
    EXPECT_EQ(f.record.cut_at.has_value(), !c.whole);
  }
}

TEST(MaterialReader, TextureClassesAndValueKinds) {
  struct Case {
    const char* why;
    int16_t texture_class;
    int16_t value_type;
    korvidan::MaterialTextureValue value;
  };
  const Case cases[] = {
      {"a 16-bit value", 2, 2, korvidan::MaterialTextureValue(std::in_place_type<int16_t>, int16_t{9})},
      {"a text", 2, 5, korvidan::MaterialTextureValue(std::string("marble"))},
      {"an unknown value type", 2, 7, korvidan::MaterialTextureValue()},
      {"class 3 reads only its class", 3, 0, korvidan::MaterialTextureValue()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = object_writer(DwgVersion::AC1018);
    auto& d = w.data();
    d.write_bit_short(c.texture_class);
    if (c.texture_class == 2) d.write_bit_short(c.value_type);
    if (c.value_type == 2) d.write_bit_short(9);
    if (c.value_type == 5) w.text("marble");
    d.write_bit_long(77);  // what follows the texture
    auto f = fixture::open_object_after_common(w, 500);
    reader::MemoryBudget budget(f.record);
    const korvidan::MaterialTextureData texture = reader::read_material_texture(f.record, 0, budget);
    EXPECT_EQ(texture.value, c.value);
    EXPECT_EQ(texture.color1.factor, 1.0);
    EXPECT_EQ(f.record.data.read_bit_long(), 77);
  }
}

// A diffuse map of `diffuse_levels` nested lists when not negative, else of an image file.
void write_material(RecordWriter& w, int diffuse_levels = -1) {
  auto& d = w.data();
  w.text("Brick");
  w.text("Red brick");
  write_color(d, 1, 0.5, 0x00FF0000);
  write_color(d, 0, 1, 0);
  if (diffuse_levels >= 0) {
    write_map_head(d, 2);
    write_nested_textures(w, diffuse_levels);
  } else {
    write_map_head(d, 1);
    w.text("brick.png");
  }
  write_color(d, 2, 0.25, 0);
  write_map_head(d, 0);
  d.write_bit_double(0.4);  // gloss
  write_map_head(d, 0);
  d.write_bit_double(0.9);  // opacity
  write_map_head(d, 0);
  write_map_head(d, 0);
  d.write_bit_double(1.33);  // refraction index
  write_map_head(d, 0);
  if (w.format_class() >= DwgFormatClass::R2007) {
    d.write_bit_double(0.1);
    d.write_bit_double(0.2);
    d.write_bit_double(0.3);
    d.write_bit_long(1);
    d.write_bit_long(63);
    d.write_bit_long(2);
  }
}

TEST(MaterialConversion, RecordAndAdvancedValuesByVersion) {
  for (const DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1021}) {
    SCOPED_TRACE(std::string(korvidan::display_text(version)));
    RecordWriter w = object_writer(version);
    write_material(w);
    auto opened = fixture::open_written(w, 500);
    korvidan::RecordChunkOutput out;
    out.version = version;
    korvidan::convert_record(opened.reader, 0x200, 500, 141, std::move(opened.record), out,
                             class_context(141), {}, false);
    const korvidan::Material* material = out.objects.at(0x200).get_if<korvidan::Material>();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->owner, 0x30u);
    ASSERT_TRUE(material->definition);
    const korvidan::MaterialData& m = *material->definition;
    EXPECT_EQ(m.name, "Brick");
    EXPECT_EQ(m.ambient_color.value, 0x00FF0000);
    EXPECT_FALSE(m.diffuse_color.value.has_value());
    EXPECT_EQ(m.diffuse_map.file_name, "brick.png");
    EXPECT_FALSE(m.diffuse_map.texture);
    EXPECT_EQ(m.specular_color.factor, 0.25);
    EXPECT_EQ(m.specular_gloss, 0.4);
    EXPECT_EQ(m.refraction_index, 1.33);
    const bool r2007 = version >= DwgVersion::AC1021;
    EXPECT_EQ(m.reflectivity, r2007 ? 0.3 : 0.0);
    EXPECT_EQ(m.channel_flags, r2007 ? 63 : 127);
    EXPECT_TRUE(out.misread.empty());
  }

  // A diffuse texture 33 lists deep: the fields after it are read in place, and the read says what
  // it left out.
  RecordWriter w = object_writer(DwgVersion::AC1021);
  write_material(w, 33);
  auto opened = fixture::open_written(w, 500);
  korvidan::RecordChunkOutput out;
  out.version = DwgVersion::AC1021;
  korvidan::convert_record(opened.reader, 0x200, 500, 141, std::move(opened.record), out, class_context(141),
                           {}, false);
  const korvidan::Material* material = out.objects.at(0x200).get_if<korvidan::Material>();
  ASSERT_NE(material, nullptr);
  ASSERT_TRUE(material->definition);
  EXPECT_EQ(material->definition->specular_color.factor, 0.25);
  EXPECT_EQ(material->definition->refraction_index, 1.33);
  EXPECT_EQ(material->definition->channel_flags, 63);
  EXPECT_EQ(out.misread,
            std::vector<std::string>{
                "Material 200: procedural textures nested more than 32 levels deep are left out"});
}

void write_visibility_head(RecordWriter& w, int16_t value_code) {
  auto& d = w.data();
  d.write_bit_long(1);
  d.write_bit_long(2);
  d.write_bit_long(3);
  d.write_bit_short(value_code);
  switch (value_code) {
    case 10:
      d.write_raw_double(1.5);
      d.write_raw_double(-2.5);
      break;
    case 40:
      d.write_bit_double(4.0);
      break;
    case 91:
      w.handle(5, 0x77);
      break;
    default:
      break;
  }
  d.write_bit_long(42);  // the node number follows the value directly
  w.text("Visibility1");
}

void write_visibility_rest(RecordWriter& w, int32_t first_state_entities) {
  auto& d = w.data();
  d.write_bit_long(4);
  d.write_bit_long(5);
  d.write_bit_long(6);
  d.write_bit(true);
  d.write_bit(false);
  d.write_3bd(1, 2, 0);
  d.write_bit_long(1);  // first connections
  d.write_bit_long(9);
  w.text("UpdatedVisibility");
  d.write_bit_long(0);  // second connections
  d.write_bit_long(7);
  d.write_bit(true);
  w.text("Visibility");
  w.text("Shows states");
  d.write_bit(true);
  d.write_bit_long(2);
  w.handle(4, 0x81);
  w.handle(4, 0x82);
  d.write_bit_long(2);
  w.text("Open");
  d.write_bit_long(first_state_entities);
  if (first_state_entities > 0) w.handle(4, 0x81);
  d.write_bit_long(1);
  w.handle(4, 0x90);
  w.text("Closed");
  d.write_bit_long(1);
  w.handle(4, 0x82);
  d.write_bit_long(0);
}

TEST(BlockVisibilityParameterReader, ValueCodesAndStates) {
  struct Case {
    int16_t code;
    korvidan::ExpressionValue value;
    int32_t first_state_entities;
  };
  const Case cases[] = {
      {10, korvidan::ExpressionValue(Vector2{1.5, -2.5}), 1},
      {0, korvidan::ExpressionValue(), -1},
      {40, korvidan::ExpressionValue(4.0), 1},
      {91, korvidan::ExpressionValue(korvidan::ExpressionHandle{0x77}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    RecordWriter w = object_writer(DwgVersion::AC1024);
    write_visibility_head(w, c.code);
    write_visibility_rest(w, c.first_state_entities);
    auto f = fixture::open_object_after_common(w, 500);
    const korvidan::BlockVisibilityParameterData p = reader::read_block_visibility_parameter(f.record);
    EXPECT_EQ(p.value, c.value);
    EXPECT_EQ(p.expression_node_number, 42);
    EXPECT_EQ(p.element_name, "Visibility1");
    EXPECT_EQ(p.element_numbers[2], 6);
    EXPECT_EQ(p.definition_point, (Vector3{1, 2, 0}));
    ASSERT_EQ(p.first_connections.size(), 1u);
    EXPECT_EQ(p.first_connections[0].name, "UpdatedVisibility");
    EXPECT_TRUE(p.second_connections.empty());
    EXPECT_EQ(p.connection_number, 7);
    EXPECT_EQ(p.visibility_description, "Shows states");
    EXPECT_EQ(p.entity_handles, (std::vector<korvidan::Handle>{0x81, 0x82}));
    ASSERT_EQ(p.states.size(), 2u);
    EXPECT_EQ(p.states[0].entity_handles.size(), c.first_state_entities > 0 ? 1u : 0u);
    EXPECT_EQ(p.states[0].parameter_handles, (std::vector<korvidan::Handle>{0x90}));
    EXPECT_EQ(p.states[1].name, "Closed");
    EXPECT_EQ(p.states[1].entity_handles, (std::vector<korvidan::Handle>{0x82}));
  }
}

// The object keeps the common data of its record (owner, reactors, extension dictionary), as every
// dynamic-block object does and as the DXF read keeps them.
TEST(BlockVisibilityParameterConversion, ObjectAndVisibilityTable) {
  RecordWriter w(DwgVersion::AC1018);
  orvane::testing::ObjectCommonSpec common;
  common.handle = 0x400;
  common.owner = 0x20;
  common.reactors = {0x21};
  common.xdictionary = 0x22;
  write_object_common(w, common);
  write_visibility_head(w, 0);
  write_visibility_rest(w, 1);
  auto opened = fixture::open_written(w, 500);
  korvidan::RecordChunkOutput out;
  out.version = w.version();
  korvidan::convert_record(opened.reader, 0x200, 500, 132, std::move(opened.record), out, class_context(132),
                           {}, false);
  const auto* parameter = out.objects.at(0x200).get_if<korvidan::BlockVisibilityParameter>();
  ASSERT_NE(parameter, nullptr);
  ASSERT_TRUE(parameter->data);
  EXPECT_EQ(parameter->data->states.size(), 2u);
  EXPECT_EQ(parameter->owner, 0x20u);
  EXPECT_EQ(parameter->reactors, (std::vector<korvidan::Handle>{0x21}));
  EXPECT_EQ(parameter->xdictionary, korvidan::Handle{0x22});
  EXPECT_EQ(out.visibility_parameters.at(0x200), *parameter);
}

}  // namespace geodata_material_test
