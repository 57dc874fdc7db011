#pragma once

// UNKNOWN: an entity of a type the library does not model, kept with its raw data (DWG) or its
// groups (DXF).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"

namespace korvidan {

// One DXF group kept as read: its code and its value text.
struct TextGroup {
  int32_t code = 0;
  std::string value;

  friend bool operator==(const TextGroup&, const TextGroup&) = default;
};

struct UnknownEntity {
  EntityCommon common;
  // The type name as found: the DXF type name, or the DXF name of the DWG record's class, or
  // "DWG_TYPE_" and the type number when the record has no named class.
  std::string class_name;
  std::optional<std::vector<uint8_t>> raw_data;  // DWG: the record's whole data stream
  std::optional<std::vector<TextGroup>> groups;  // DXF: the groups no common code took
  uint64_t stream_value = 0;
  int16_t dwg_type = 0;
  uint8_t dwg_version = 255;  // 255: the record came from DXF

  explicit UnknownEntity(std::string class_name);
};

}  // namespace korvidan
