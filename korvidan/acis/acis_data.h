#pragma once

// The ACIS modeler payload of 3DSOLID, REGION, BODY and SURFACE entities as the entity holds it:
// SAT text or SAB bytes, with the values of the DWG modeler record that are kept as read.

#include <cstdint>
#include <string>
#include <vector>

namespace korvidan {

struct AcisData {
  std::string sat_text;            // valid when is_binary is false; line ends "\n", no end marker
  std::vector<uint8_t> sab_bytes;  // valid when is_binary is true
  uint8_t format_version = 1;      // 1 beside SAT text, 2 beside SAB bytes
  bool is_binary = false;

  // Values of the DWG modeler record kept as read; nothing in the library interprets them.
  bool acis_empty = false;
  bool wireframe_present = false;
  bool point_present = false;
  uint32_t isoline_count = 0;
  bool end_flag = false;

  friend bool operator==(const AcisData&, const AcisData&) = default;
};

}  // namespace korvidan
