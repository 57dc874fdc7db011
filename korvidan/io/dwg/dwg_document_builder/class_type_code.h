#pragma once

// The library's internal type codes for the record kinds that a drawing stores as registered
// classes, looked up by the class's DXF name.

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvidan {

// A 16-bit record-kind code, held as signed 16-bit: the fixed type numbers 1 to 82, the library's
// object codes 105, 106 and 120 to 142, the proxies 498 and 499, and the class-entity codes
// 0xFFE4 to 0xFFFF, which read as -28 to -1.
using InternalTypeCode = int16_t;

// The code of a class DXF name, matched whole after full Unicode upper-casing ("hatch" and
// "HATCH" give 78; " HATCH" gives none); none for every other name, fixed type names included.
std::optional<InternalTypeCode> class_type_code(std::string_view dxf_name);

}  // namespace korvidan
