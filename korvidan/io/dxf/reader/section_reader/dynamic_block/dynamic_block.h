#pragma once

// The reader of the dynamic-block and solid-history objects of the OBJECTS section.

#include <string_view>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/dynamic_block_records.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The kind and default subclass marker of an object name (exact, case-sensitive); Generic with
// "AcDbObject" for a name outside the 59 names of the family.
struct DynamicBlockName {
  dxf_dynblock::DynamicBlockKind kind = dxf_dynblock::DynamicBlockKind::Generic;
  std::string_view subclass_marker = "AcDbObject";
};
DynamicBlockName dynamic_block_name(std::string_view name);

// Reads the record's pairs up to the next group 0 (given back) and builds the data of its kind.
// Fails only with the code reader's error.
[[nodiscard]] Result<dxf_dynblock::DynamicBlockRecord> read_dynamic_block_objects(DxfCodeReader& reader,
                                                                                  std::string_view name,
                                                                                  DwgVersion version);

}  // namespace korvidan
