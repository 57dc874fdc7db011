#pragma once

// How much physical memory the machine has: what a read may hold is sized from it (the read's
// allowance, korvidan/io/dwg/read_input.h).

#include <cstdint>
#include <optional>

namespace korvidan {

// The bytes of physical memory the system reports, or none where it reports none.
std::optional<uint64_t> physical_memory_bytes();

}  // namespace korvidan
