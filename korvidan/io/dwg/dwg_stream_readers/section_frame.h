#pragma once

// The frame that the header and classes sections share: a 16-byte start sentinel, a signed 32-bit
// size, for some versions a high size word, then the section's data.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan {

// Where the data of a framed section begins: offset 24 for R2018, and for R2010 and R2013 when the
// maintenance version is 4 or more (a high size word follows the size); 20 otherwise.
uint64_t section_data_start(DwgVersion version, uint8_t maintenance_version);

// The data of a framed section. A size that is negative or runs past `available` bytes after the
// data start is damage: the parse error "{what} data truncated".
[[nodiscard]] Result<std::span<const uint8_t>> section_data(std::span<const uint8_t> section,
                                                            DwgVersion version, uint8_t maintenance_version,
                                                            uint64_t trailer, const std::string& what);

}  // namespace korvidan
