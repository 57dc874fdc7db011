#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/geodata_material.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan::object_reader {
namespace {

// Smallest encodings, in bits: a mesh point is four raw doubles, a face three BL.
constexpr uint32_t kMinGeoMeshPointBits = 256;
constexpr uint32_t kMinGeoMeshFaceBits = 6;

MaterialColorData read_material_color(BitReader& data) {
  MaterialColorData color;
  color.method = data.read_raw_char();
  color.factor = data.read_bit_double();
  if (color.method == 1) color.value = data.read_bit_long();
  return color;
}

// What an entry costs once kept: the entry and its boxed texture, its name, and a text value.
uint64_t texture_entry_cost(const std::string& name, const MaterialTextureData& texture) {
  uint64_t cost = sizeof(MaterialTextureEntry) + sizeof(MaterialTextureData) + name.size();
  if (const auto* text = std::get_if<std::string>(&texture.value)) cost += text->size();
  return cost;
}

// Reads past one procedural texture without keeping it: the texture of a list entry below
// kMaxTextureDepth, with every list it holds. The lists are followed by the entries left in each,
// not by a call a level, so any depth the record holds is read past in bounded stack; each open list
// takes two bytes here and at least 30 bits of the record (its class, value type and count).
void skip_material_texture(ObjectRecordReader& record) {
  BitReader& data = record.data;
  std::vector<uint16_t> left;  // the entries still to read past in each open list, the innermost last
  for (;;) {
    const int16_t texture_class = data.read_bit_short();
    if (texture_class == 0 || texture_class == 1) {
      (void)read_material_color(data);
      (void)read_material_color(data);
    } else if (texture_class == 2) {
      switch (data.read_bit_short()) {
        case 1:
          (void)data.read_bit();
          break;
        case 2:
          (void)data.read_bit_short();
          break;
        case 3:
          (void)data.read_bit_double();
          break;
        case 4:
          (void)read_cmc(record);
          break;
        case 5:
          (void)record.read_text();
          break;
        case 6:
          left.push_back(static_cast<uint16_t>(std::max<int16_t>(data.read_bit_short(), 0)));
          break;
        default:
          break;
      }
    }
    // On to the next entry of the innermost list that has one; each list done reads its flag.
    for (;;) {
      if (left.empty()) return;
      if (left.back() > 0 && data.bits_remaining() > 0) {
        --left.back();
        (void)record.read_text();  // the entry's name
        break;
      }
      left.pop_back();
      (void)data.read_bit();
    }
  }
}

}  // namespace

GeoDataData read_geodata(ObjectRecordReader& record) {
  BitReader& data = record.data;
  GeoDataData geo;
  geo.version = data.read_bit_long();
  geo.host_block = record.read_handle().value;
  geo.coordinate_type = data.read_bit_short();
  const bool legacy = geo.version == 1;
  if (legacy) {
    geo.reference_point = data.read_3bd_point();
    geo.horizontal_units = geo.vertical_units = data.read_bit_long();
    geo.design_point = data.read_3bd_point();
    geo.legacy_point = data.read_3bd_point();
    geo.up_direction = data.read_3bd_point();
    // The older layout stores the north direction as an angle from the Y axis.
    const double angle = std::numbers::pi / 2 - data.read_bit_double();
    geo.north_direction = Vector2{std::cos(angle), std::sin(angle)};
    geo.legacy_vector = data.read_3bd_point();
    geo.coordinate_system_definition = record.read_text();
    geo.geo_rss_tag = record.read_text();
    geo.horizontal_unit_scale = geo.vertical_unit_scale = data.read_bit_double();
    geo.datum_name = record.read_text();
    geo.wkt_definition = record.read_text();
  } else {
    geo.design_point = data.read_3bd_point();
    geo.reference_point = data.read_3bd_point();
    geo.horizontal_unit_scale = data.read_bit_double();
    geo.horizontal_units = data.read_bit_long();
    geo.vertical_unit_scale = data.read_bit_double();
    geo.vertical_units = data.read_bit_long();
    geo.up_direction = data.read_3bd_point();
    geo.north_direction = data.read_2rd();
    geo.scale_estimation_method = data.read_bit_long();
    geo.user_scale_factor = data.read_bit_double();
    geo.sea_level_correction = data.read_bit();
    geo.sea_level_elevation = data.read_bit_double();
    geo.coordinate_projection_radius = data.read_bit_double();
    geo.coordinate_system_definition = record.read_text();
    geo.geo_rss_tag = record.read_text();
  }
  geo.observation_from_tag = record.read_text();
  geo.observation_to_tag = record.read_text();
  geo.observation_coverage_tag = record.read_text();
  geo.mesh_points =
      read_list<std::array<double, 4>>(record, read_count(record), kMinGeoMeshPointBits, [&] {
        return std::array<double, 4>{data.read_raw_double(), data.read_raw_double(), data.read_raw_double(),
                                     data.read_raw_double()};
      });
  geo.mesh_faces = read_list<std::array<int32_t, 3>>(record, read_count(record), kMinGeoMeshFaceBits, [&] {
    return std::array<int32_t, 3>{data.read_bit_long(), data.read_bit_long(), data.read_bit_long()};
  });
  if (!legacy) return geo;
  geo.legacy_flags[0] = data.read_bit();
  geo.legacy_flags[1] = data.read_bit();
  geo.legacy_point_pair[0] = data.read_2rd();
  geo.legacy_point_pair[1] = data.read_2rd();
  geo.legacy_longs[0] = data.read_bit_long();
  geo.legacy_longs[1] = data.read_bit_long();
  geo.legacy_flags[2] = data.read_bit();
  geo.legacy_points[0] = data.read_2rd();
  geo.legacy_points[1] = data.read_2rd();
  geo.legacy_flags[3] = data.read_bit();
  geo.legacy_doubles[0] = data.read_bit_double();
  geo.legacy_doubles[1] = data.read_bit_double();
  geo.scale_estimation_method = data.read_bit_long();
  geo.user_scale_factor = data.read_bit_double();
  geo.sea_level_correction = data.read_bit();
  geo.sea_level_elevation = data.read_bit_double();
  geo.coordinate_projection_radius = data.read_bit_double();
  return geo;
}

MaterialTextureData read_material_texture(ObjectRecordReader& record, unsigned depth, MemoryBudget& budget,
                                          bool* deeper) {
  BitReader& data = record.data;
  MaterialTextureData texture;
  texture.texture_class = data.read_bit_short();
  if (texture.texture_class == 0 || texture.texture_class == 1) {
    texture.color1 = read_material_color(data);
    texture.color2 = read_material_color(data);
    return texture;
  }
  if (texture.texture_class != 2) return texture;
  switch (data.read_bit_short()) {
    case 1:
      texture.value = data.read_bit();
      break;
    case 2:
      texture.value = data.read_bit_short();
      break;
    case 3:
      texture.value = data.read_bit_double();
      break;
    case 4:
      texture.value = read_cmc(record);
      break;
    case 5:
      texture.value = record.read_text();
      break;
    case 6: {
      // Each list is bounded by what the data stream still holds, what the entries keep by the
      // record's budget, and the levels kept by kMaxTextureDepth: the entries of a list at that
      // level are read past.
      const int16_t count = data.read_bit_short();
      MaterialTextureList list;
      for (int32_t i = 0; i < count; ++i) {
        const uint64_t before = data.bit_position();
        if (data.bits_remaining() == 0) break;
        std::string name = record.read_text();
        if (depth >= kMaxTextureDepth) {
          skip_material_texture(record);
          if (deeper != nullptr) *deeper = true;
          if (data.bit_position() <= before) break;
          continue;
        }
        MaterialTextureData nested = read_material_texture(record, depth + 1, budget, deeper);
        if (data.bit_position() <= before) break;  // read wholly past the end, as every later one
        if (!budget.charge(texture_entry_cost(name, nested))) continue;
        MaterialTextureEntry& entry = list.entries.emplace_back();
        entry.name = std::move(name);
        entry.texture.emplace(std::move(nested));
      }
      list.flag = data.read_bit();
      texture.value = std::move(list);
      break;
    }
    default:
      break;
  }
  return texture;
}

MaterialMapData read_material_map(ObjectRecordReader& record, MemoryBudget& budget, bool* deeper) {
  BitReader& data = record.data;
  MaterialMapData map;
  map.blend_factor = data.read_bit_double();
  map.projection = data.read_raw_char();
  map.tiling = data.read_raw_char();
  map.auto_transform = data.read_raw_char();
  for (double& value : map.transform) value = data.read_bit_double();
  map.source = data.bits_remaining() == 0 ? 0 : data.read_raw_char();
  if (map.source == 2) {
    map.texture.emplace(read_material_texture(record, 0, budget, deeper));
  } else if (map.source == 1) {
    map.file_name = record.read_text();
  }
  return map;
}

MaterialData read_material(ObjectRecordReader& record, DwgFormatClass format_class, bool* deeper) {
  BitReader& data = record.data;
  MaterialData material;
  MemoryBudget budget(record);
  material.name = record.read_text();
  material.description = record.read_text();
  material.ambient_color = read_material_color(data);
  material.diffuse_color = read_material_color(data);
  material.diffuse_map = read_material_map(record, budget, deeper);
  material.specular_color = read_material_color(data);
  material.specular_map = read_material_map(record, budget, deeper);
  material.specular_gloss = data.read_bit_double();
  material.reflection_map = read_material_map(record, budget, deeper);
  material.opacity_percent = data.read_bit_double();
  material.opacity_map = read_material_map(record, budget, deeper);
  material.bump_map = read_material_map(record, budget, deeper);
  material.refraction_index = data.read_bit_double();
  material.refraction_map = read_material_map(record, budget, deeper);
  if (format_class >= DwgFormatClass::R2007) {
    material.translucence = data.read_bit_double();
    material.self_illumination = data.read_bit_double();
    material.reflectivity = data.read_bit_double();
    material.illumination_model = data.read_bit_long();
    material.channel_flags = data.read_bit_long();
    material.mode = data.read_bit_long();
  }
  return material;
}

}  // namespace korvidan::object_reader
