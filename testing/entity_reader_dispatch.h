#pragma once

// Runs the entity reader of a record's kind, as the record conversion will, for the corpus test,
// the fuzz target and the benchmark of the entity readers: fixed type codes by number, class
// entities by their class's DXF name. HELIX also reads the helix fields that follow its spline.

#include <cstdint>
#include <optional>
#include <string_view>

#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace orvane::testing {

struct DecodedEntity {
  std::string_view dxf_name;  // the DXF type the record is counted under ("DIMENSION" for all seven)
};

// The DXF type that records of this type are counted under, when an entity reader of the library
// reads them; none otherwise.
std::optional<std::string_view> entity_dxf_name(int16_t type_code, std::string_view class_dxf_name);

// True when records counted under this DXF type are read by an entity reader of the library.
bool entity_dxf_name_is_read(std::string_view dxf_name);

// The record must stand after its common data. None when no entity reader of the library reads
// records of this type.
std::optional<DecodedEntity> decode_entity_record(korvidan::ObjectRecordReader& record, int16_t type_code,
                                                  std::string_view class_dxf_name,
                                                  korvidan::DwgFormatClass format_class,
                                                  korvidan::DwgVersion version);

// The class objects whose whole record the readers here decode (MLEADERSTYLE and the multileader
// context data, after the header the conversion reads of it); the record must stand after its
// common object data. False for any other class. (The section view style reader reads only the
// leading part of its record.)
bool decode_object_record(korvidan::ObjectRecordReader& record, std::string_view class_dxf_name,
                          korvidan::DwgFormatClass format_class, korvidan::DwgVersion version);

}  // namespace orvane::testing
