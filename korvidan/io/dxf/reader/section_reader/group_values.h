#pragma once

// How the DXF record readers take a group's value into a field: a value of the wrong kind leaves the
// field as it was. Shared by the table, entity and object readers.

#include <cstdint>
#include <optional>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/io/dxf/reader/code_pair.h"

namespace korvidan {

inline constexpr double kRadiansPerDegree = 0.017453292519943295;

inline void set_real(const CodePair& pair, double& field) {
  if (const std::optional<double> v = pair.real_value()) field = *v;
}
// A real in degrees, stored in radians.
inline void set_radians(const CodePair& pair, double& field) {
  if (const std::optional<double> v = pair.real_value()) field = *v * kRadiansPerDegree;
}

// A point collected from its groups counts only when both X and Y were read; Z defaults to 0.
inline void take_point(const PointAccumulator& accumulator, Vector3& field) {
  if (accumulator.has_xy()) field = Vector3{*accumulator.x, *accumulator.y, accumulator.z.value_or(0.0)};
}

// A colour from a 32-bit true-colour value: red in bits 16-23, green 8-15, blue 0-7.
inline EntityColor true_color_of(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  return EntityColor::from_rgb(static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                               static_cast<uint8_t>(bits));
}

// DXF 370 and the other line-weight groups: -1 ByLayer, -2 ByBlock, -3 Default, any other number a
// weight of that many hundredths of a millimetre (kept as its 16 bits).
inline LineWeight line_weight_of(int16_t value) {
  switch (value) {
    case -1:
      return LineWeight::by_layer();
    case -2:
      return LineWeight::by_block();
    case -3:
      return LineWeight::default_weight();
    default:
      return LineWeight::of_value(static_cast<uint16_t>(value));
  }
}

}  // namespace korvidan
