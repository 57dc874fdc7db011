#pragma once

// The records of a DWG file apart from the read driver: the object reader over its objects section
// with the handle map, and its classes by number, for tests and benchmarks of the record readers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace orvane::testing {

struct DwgRecords {
  korvidan::ObjectReader reader;
  korvidan::KeyedHashMap<int16_t, std::string> class_dxf_names;  // class number -> DXF name
  // R13 to R2000, whose objects section lies in the file as stored: the file offset of its first
  // byte, so that a record's bytes in the file are its offset in the section plus this.
  std::optional<uint64_t> objects_file_offset;
};

// None when the file header, the handle map or the objects section cannot be read.
std::optional<DwgRecords> open_dwg_records(std::span<const uint8_t> file);

}  // namespace orvane::testing
