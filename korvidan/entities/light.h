#pragma once

// LIGHT with its optional photometric part.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// The photometric part of a light: the web file and the values of the photometric groups that
// follow it, named after their DXF group codes because the format gives them no further meaning
// that the library uses.
struct LightPhotometric {
  std::string web_file;
  double value_40 = 0.0;
  double value_41 = 0.0;
  double value_42 = 0.0;
  Vector3 vector_43{1, 1, 1};  // DXF 43/53/63
  double value_46 = 0.0;
  double value_47 = 0.0;
  double value_48 = 0.0;
  double value_49 = 0.0;
  std::array<double, 5> further_reals{};
  int16_t value_70 = 0;
  int16_t value_71 = 0;
  int16_t value_72 = 0;
  int16_t value_73 = 0;
  int16_t value_74 = 0;
  int16_t value_75 = 0;
  int16_t value_76 = 0;
  int16_t further_value = 0;
  bool flag_290 = false;
};

struct Light {
  EntityCommon common;
  std::string name;
  std::optional<LightPhotometric> photometric;
  Vector3 position;
  Vector3 target;
  double intensity = 1.0;
  double attenuation_start = 0.0;
  double attenuation_end = 0.0;
  double hotspot_angle = 0.0;  // radians
  double falloff_angle = 0.0;  // radians
  EntityColor color = EntityColor::from_index(7);
  int32_t version = 1;
  int32_t light_type = 2;
  int32_t attenuation_type = 0;
  int32_t shadow_type = 0;
  int16_t shadow_map_size = 0;
  bool is_on = true;
  bool plot_glyph = false;
  bool use_attenuation_limits = false;
  bool cast_shadows = false;
  bool has_photometric_data = false;
  uint8_t shadow_map_softness = 0;
};

}  // namespace korvidan
