#pragma once

// 3DSOLID, REGION and BODY: ACIS modeler data with the wireframe that DWG files store beside it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/acis/acis_data.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// One wire of a DWG modeler wireframe.
struct AcisWire {
  uint8_t wire_type = 0;  // 0..4
  int32_t selection_marker = 0;
  EntityColor color;
  int32_t acis_index = 0;
  std::vector<Vector3> points;
  bool transform_present = false;
  std::array<double, 9> axes{1, 0, 0, 0, 1, 0, 0, 0, 1};  // 3x3, row by row
  Vector3 translation;
  Vector3 scale{1, 1, 1};
  std::array<bool, 3> transform_flags{};
};

// A silhouette of a DWG modeler wireframe: a view and the wires seen from it.
struct AcisSilhouette {
  int64_t viewport_id = 0;
  Vector3 target;
  Vector3 view_direction;
  Vector3 up_direction;
  bool perspective = false;
  bool wires_present = false;
  std::vector<AcisWire> wires;
};

// The record of 3DSOLID; REGION and BODY carry the same record.
struct Solid3D {
  EntityCommon common;
  uint64_t spare_word = 0;
  std::string guid;  // R2013+: "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (DXF 2); empty before
  AcisData acis;
  std::vector<AcisWire> wires;
  std::vector<AcisSilhouette> silhouettes;
  Vector3 reference_point;
  std::optional<Handle> history_handle;  // DWG R2007+: the solid's history object
};

}  // namespace korvidan
