#pragma once

// The data every entity record begins with (EntityCommon) and its colour and line-weight types.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/entities/extended_data.h"
#include "korvidan/support/error.h"

namespace korvidan {

enum class EntityColorKind : uint8_t {
  ByLayer = 0,
  ByEntity = 1,
  ByBlock = 2,
  Index = 3,
  Rgb = 4,
};

// A colour as a kind and a payload: `index` for Index (1 to 255 from files, any value accepted),
// `r`, `g`, `b` for Rgb; the payload of the other kinds is zero. Layers use the same type.
struct EntityColor {
  EntityColorKind kind = EntityColorKind::ByLayer;
  uint8_t index = 0;
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  static constexpr EntityColor by_layer() { return {}; }
  static constexpr EntityColor by_entity() { return {EntityColorKind::ByEntity}; }
  static constexpr EntityColor by_block() { return {EntityColorKind::ByBlock}; }
  static constexpr EntityColor from_index(uint8_t i) { return {EntityColorKind::Index, i}; }
  static constexpr EntityColor from_rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return {EntityColorKind::Rgb, 0, red, green, blue};
  }

  // The colour that an indexed colour number gives (DXF 62 and the DWG colour numbers): 0 ByBlock,
  // 256 ByLayer, 257 ByEntity, 1..255 that index, a negative number (a layer switched off) the index
  // of its magnitude capped at 255, and any other number index 7.
  static EntityColor from_aci(int16_t number);

  friend constexpr bool operator==(const EntityColor&, const EntityColor&) = default;
};

enum class LineWeightKind : uint16_t {
  ByLayer = 0,
  ByBlock = 1,
  Default = 2,
  Value = 3,
};

// A line weight; `value` (hundredths of a millimetre) means something for kind Value only.
struct LineWeight {
  LineWeightKind kind = LineWeightKind::ByLayer;
  uint16_t value = 0;

  static constexpr LineWeight by_layer() { return {}; }
  static constexpr LineWeight by_block() { return {LineWeightKind::ByBlock}; }
  static constexpr LineWeight default_weight() { return {LineWeightKind::Default}; }
  static constexpr LineWeight of_value(uint16_t hundredths_mm) {
    return {LineWeightKind::Value, hundredths_mm};
  }

  friend constexpr bool operator==(const LineWeight&, const LineWeight&) = default;
};

// The common part of every entity record. The defaults are those of a freshly made record of any
// kind; readers overwrite what the file holds.
struct EntityCommon {
  Handle handle = 0;  // 0: not yet assigned
  Handle owner = 0;   // 0: none
  std::string layer = "0";
  std::string linetype;  // empty: by layer
  double linetype_scale = 1.0;
  EntityColor color;
  LineWeight line_weight;
  uint8_t transparency = 0;  // 0 opaque .. 255
  bool invisible = false;
  // The space of the entity: 0 owner given, 1 paper space, 2 model space; none when a DXF record
  // did not say.
  std::optional<uint8_t> entity_mode;
  bool has_binary_data = false;  // the ACIS data lies in the drawing's data-storage section
  uint8_t material_flags = 0;
  uint8_t shadow_flags = 0;  // stored unchanged; nothing in the library gives it a meaning
  uint8_t plot_style_flags = 0;
  std::optional<Handle> linetype_handle;
  std::optional<Handle> xdictionary;
  std::optional<Handle> color_handle;
  std::optional<Handle> full_visual_style;
  std::optional<Handle> face_visual_style;
  std::optional<Handle> edge_visual_style;
  std::optional<Handle> material;
  std::optional<Handle> plot_style;
  std::vector<Handle> reactors;
  std::vector<ExtendedDataEntry> extended_data;
  std::vector<ExtendedDataBlock> raw_extended_data;
  std::optional<std::string> color_name;
  std::optional<std::vector<uint8_t>> graphics_data;  // proxy graphics of a DWG record

  friend bool operator==(const EntityCommon&, const EntityCommon&) = default;
};

}  // namespace korvidan
