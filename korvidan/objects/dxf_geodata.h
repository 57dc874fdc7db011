#pragma once

// Geographic data as a DXF GEODATA record gives it: the values by their group, the mesh of
// corresponding points with its faces, and the block of civil-engineering values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// The civil-engineering values between "CIVIL3D_DATA_BEGIN" and "CIVIL3D_DATA_END", by group.
struct GeoCivilValues {
  // Groups 14, 24, 15, 25, 16, 26, 17, 27, 54 and 140.
  std::array<double, 10> reals{};
  int32_t value_93 = 0;
  int32_t value_94 = 0;
  bool value_292 = false;
  bool value_293 = false;

  friend bool operator==(const GeoCivilValues&, const GeoCivilValues&) = default;
};

struct DxfGeoData {
  Handle owner = 0;          // the first 330 outside a reactor group
  Handle second_handle = 0;  // the last of the later ones
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  int32_t version = 2;                          // 90
  int16_t coordinate_type = 0;                  // 70
  std::array<int32_t, 3> values{};              // 91, 92, 95
  Vector3 design_point{};                       // 10
  Vector3 reference_point{};                    // 11
  Vector2 north_direction{};                    // 12
  Vector3 up_direction{};                       // 210
  double horizontal_unit_scale = 1;             // 40
  double vertical_unit_scale = 1;               // 41
  std::array<double, 3> scales{1.0, 0.0, 0.0};  // 141, 142, 143
  bool value_294 = false;
  // The 301 and 303 pieces joined in file order (303 only unless the version is 1).
  std::string coordinate_system_definition{};
  std::string text_303{};              // version 1 only
  std::array<std::string, 5> texts{};  // 302, 304, 305, 306, 307
  // Source x, source y, destination x, destination y.
  std::vector<std::array<double, 4>> mesh_points{};
  std::vector<std::array<int32_t, 3>> mesh_faces{};  // vertex indexes, not checked
  bool civil_data_present = false;
  GeoCivilValues civil{};

  friend bool operator==(const DxfGeoData&, const DxfGeoData&) = default;
};

}  // namespace korvidan
