#pragma once

// The reader of the VISUALSTYLE object: a description, a type and a list of typed property values
// whose layout depends on the format class (fixed fields before R2010, values each followed by their
// flags from R2010, thirty more from R2013).

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// One property value; the alternatives are in the order of their kind tags: short, integer,
// double, boolean, colour, text.
struct VisualStyleProperty {
  std::variant<int16_t, int32_t, double, bool, EntityColor, std::string> value;
  uint16_t flags = 1;
};

struct VisualStyleData {
  std::string description;
  uint16_t type = 0;  // the low 16 bits of the BL read
  std::vector<VisualStyleProperty> properties;
  // s0 to s2 hold 16 bits, s3 to s5 32.
  std::array<int32_t, 6> summary{};
  uint16_t lead_value = 2;
  bool flag = false;
};

VisualStyleData read_visual_style(ObjectRecordReader& record, DwgFormatClass format_class,
                                  DwgVersion version);

}  // namespace korvidan::object_reader
