#pragma once

// 3DSOLID, REGION and BODY: ACIS modeler data with the wireframe that DWG files store beside it,
// and the modeler part of a DWG record as read, which those entities and some objects are made of.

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

  friend bool operator==(const AcisWire&, const AcisWire&) = default;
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

  friend bool operator==(const AcisSilhouette&, const AcisSilhouette&) = default;
};

// One entry of the handle list that a DWG modeler record of R2007 on stores after its wireframe.
struct ModelerHandleEntry {
  int32_t first_value = 0;
  int32_t second_value = 0;
  Handle handle = 0;
  bool handle_present = false;

  friend bool operator==(const ModelerHandleEntry&, const ModelerHandleEntry&) = default;
};

// R2013+ values after the handle entries, kept as read.
struct ModelerTailData {
  bool flag = false;
  int32_t first_long = 0;
  int16_t first_short = 0;
  int16_t second_short = 0;
  uint64_t raw_value = 0;
  int32_t second_long = 0;

  friend bool operator==(const ModelerTailData&, const ModelerTailData&) = default;
};

// The modeler part of a DWG record as the reader returns it: the ACIS data and the wireframe of
// REGION, 3DSOLID, BODY and the surfaces, which objects of other kinds (an associative ASM-body
// parameter) keep whole.
struct ModelerGeometryData {
  bool acis_empty = false;
  uint16_t format_version = 0;  // 1 SAT, 2 SAB; 2 for data-store records; 0 when nothing was read
  AcisData acis;                // its format_version and flags are filled by the entity conversion
  bool wireframe_present = false;
  bool point_present = false;
  Vector3 point_of_reference;
  uint32_t isoline_count = 0;
  bool wires_present = false;
  std::vector<AcisWire> wires;
  std::vector<AcisSilhouette> silhouettes;
  bool end_flag = false;
  std::vector<ModelerHandleEntry> handle_entries;  // R2007+
  ModelerTailData tail;                            // R2013+
  std::optional<AcisData> second_acis;             // surfaces only

  friend bool operator==(const ModelerGeometryData&, const ModelerGeometryData&) = default;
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
