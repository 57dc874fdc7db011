#pragma once

// The object map of the "AcDb:Handles" section: where the record of each handle begins in the
// objects data. The same layout serves every version.

#include <cstdint>
#include <span>
#include <unordered_map>

#include "korvidan/support/error.h"

namespace korvidan {

// Handle -> offset of its record (in the file for R13-R2000, in the objects section otherwise).
// Iteration order means nothing; callers sort what they walk.
using ObjectMap = std::unordered_map<Handle, int64_t>;

// Reads the blocks of (handle delta, offset delta) pairs; both restart at 0 in every block. Never
// fails: a block size outside 3..2048 ends the map, data that ends inside a block ends it with
// the entry being read, and a modular char longer than any value needs ends it without that entry.
// Offsets are not checked against the objects data; the object reader checks them when used.
ObjectMap read_object_map(std::span<const uint8_t> bytes);

}  // namespace korvidan
