#pragma once

// The decoded contents of three objects as the DWG readers give them: geographic data (GEODATA),
// a material with its maps and procedural textures (MATERIAL) and the visibility parameter of a
// dynamic block (BLOCKVISIBILITYPARAMETER). The object records hold them in a Box, so that objects
// read from DXF, which do not fill them, cost nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/entities/box.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

struct GeoDataData {
  int32_t version = 0;
  Handle host_block = 0;
  int16_t coordinate_type = 0;
  Vector3 design_point;
  Vector3 reference_point;
  double horizontal_unit_scale = 1.0;
  double vertical_unit_scale = 1.0;
  int32_t horizontal_units = 0;
  int32_t vertical_units = 0;
  Vector3 up_direction;
  Vector2 north_direction;
  int32_t scale_estimation_method = 0;
  double user_scale_factor = 1.0;
  bool sea_level_correction = false;
  double sea_level_elevation = 0.0;
  double coordinate_projection_radius = 0.0;
  std::string coordinate_system_definition;
  std::string geo_rss_tag;
  std::string datum_name;
  std::string wkt_definition;
  std::string observation_from_tag;
  std::string observation_to_tag;
  std::string observation_coverage_tag;
  // Source x, source y, destination x, destination y.
  std::vector<std::array<double, 4>> mesh_points;
  std::vector<std::array<int32_t, 3>> mesh_faces;  // vertex indexes, not checked
  // Only the version-1 layout stores these.
  Vector3 legacy_point;
  Vector3 legacy_vector{1, 1, 1};
  std::array<bool, 4> legacy_flags{};
  std::array<Vector2, 2> legacy_point_pair{};
  std::array<int32_t, 2> legacy_longs{};
  std::array<Vector2, 2> legacy_points{};
  std::array<double, 2> legacy_doubles{};

  friend bool operator==(const GeoDataData&, const GeoDataData&) = default;
};

struct MaterialColorData {
  uint8_t method = 0;
  double factor = 1.0;
  std::optional<int32_t> value;  // present when the method is 1

  friend bool operator==(const MaterialColorData&, const MaterialColorData&) = default;
};

struct MaterialTextureData;

// The deepest level of procedural texture a material keeps, a map's own texture being level 0: the
// entries of a list at this level are read past and left out, and the read says so with
// material_texture_depth_note. Every walk over a texture (the readers, copies, comparisons,
// destruction, the model dump) takes a call a level, so the level bounds the stack each takes; the
// DWG and the DXF reader keep the same levels of one drawing. A material's textures nest a level or
// two.
inline constexpr unsigned kMaxTextureDepth = 32;

// The note of a material some of whose textures lay deeper than kMaxTextureDepth.
inline std::string material_texture_depth_note(Handle material) {
  return "Material " + format_handle_hex(material) + ": procedural textures nested more than " +
         std::to_string(kMaxTextureDepth) + " levels deep are left out";
}

// One named entry of a procedural texture list.
struct MaterialTextureEntry {
  std::string name;
  Box<MaterialTextureData> texture;

  friend bool operator==(const MaterialTextureEntry&, const MaterialTextureEntry&);
};

struct MaterialTextureList {
  std::vector<MaterialTextureEntry> entries;
  bool flag = false;

  friend bool operator==(const MaterialTextureList&, const MaterialTextureList&) = default;
};

// A procedural texture's value: absent, a bool, a 16-bit number, a double, a colour, a text or a
// list of named textures.
using MaterialTextureValue =
    std::variant<std::monostate, bool, int16_t, double, EntityColor, std::string, MaterialTextureList>;

struct MaterialTextureData {
  int16_t texture_class = 0;
  MaterialColorData color1;
  MaterialColorData color2;
  MaterialTextureValue value;

  friend bool operator==(const MaterialTextureData&, const MaterialTextureData&) = default;
};

inline bool operator==(const MaterialTextureEntry& a, const MaterialTextureEntry& b) {
  return a.name == b.name && a.texture == b.texture;
}

struct MaterialMapData {
  std::string file_name;
  Box<MaterialTextureData> texture;  // empty: none
  double blend_factor = 0.0;
  uint8_t projection = 0;
  uint8_t tiling = 0;
  uint8_t auto_transform = 0;
  std::array<double, 16> transform{};  // in reading order
  uint8_t source = 0;                  // 1 file, 2 procedural texture, anything else none

  friend bool operator==(const MaterialMapData&, const MaterialMapData&) = default;
};

struct MaterialData {
  std::string name;
  std::string description;
  MaterialColorData ambient_color;
  MaterialColorData diffuse_color;
  MaterialColorData specular_color;
  MaterialMapData diffuse_map;
  MaterialMapData specular_map;
  MaterialMapData reflection_map;
  MaterialMapData opacity_map;
  MaterialMapData bump_map;
  MaterialMapData refraction_map;
  double specular_gloss = 0.5;
  double opacity_percent = 1.0;
  double refraction_index = 1.0;
  double translucence = 0.0;
  double self_illumination = 0.0;
  double reflectivity = 0.0;
  int32_t illumination_model = 0;
  int32_t channel_flags = 127;
  int32_t mode = 0;

  friend bool operator==(const MaterialData&, const MaterialData&) = default;
};

// The value of a dynamic-block expression: none, text, 2D point, real, short, long or handle.
struct ExpressionHandle {
  Handle handle = 0;

  friend bool operator==(const ExpressionHandle&, const ExpressionHandle&) = default;
};
using ExpressionValue =
    std::variant<std::monostate, std::string, Vector2, double, int16_t, int32_t, ExpressionHandle>;

struct BlockParameterConnection {
  int32_t code = 0;
  std::string name;

  friend bool operator==(const BlockParameterConnection&, const BlockParameterConnection&) = default;
};

struct BlockVisibilityState {
  std::string name;
  std::vector<Handle> entity_handles;
  std::vector<Handle> parameter_handles;

  friend bool operator==(const BlockVisibilityState&, const BlockVisibilityState&) = default;
};

struct BlockVisibilityParameterData {
  std::array<int32_t, 3> expression_numbers{};  // AcDbEvalExpr
  ExpressionValue value;
  int32_t expression_node_number = 0;
  std::string element_name;  // AcDbBlockElement
  std::array<int32_t, 3> element_numbers{};
  std::array<bool, 2> parameter_flags{};  // AcDbBlockParameter
  Vector3 definition_point;               // AcDbBlock1PtParameter
  std::vector<BlockParameterConnection> first_connections;
  std::vector<BlockParameterConnection> second_connections;
  int32_t connection_number = 0;
  bool leading_visibility_flag = false;  // AcDbBlockVisibilityParameter
  std::string visibility_name;
  std::string visibility_description;
  bool trailing_visibility_flag = false;
  std::vector<Handle> entity_handles;
  std::vector<BlockVisibilityState> states;

  friend bool operator==(const BlockVisibilityParameterData&, const BlockVisibilityParameterData&) = default;
};

}  // namespace korvidan
