#pragma once

// The paged container of "AC1018", "AC1024", "AC1027" and "AC1032" files: the scrambled inner
// header at 0x80, the page map, the section map and the header of a data page. The inner header's
// CRC and the system pages' checksums are compared; a mismatch is noted and the read goes on. A
// system page's bytes take their size from the read's allowance of decoded bytes (read_input.h):
// past it the page ends early, with an "allowance-cut" note, and its map is read from what it keeps.

#include <cstdint>
#include <span>

#include "korvidan/io/dwg/dwg_reader/container_state.h"
#include "korvidan/io/dwg/read_input.h"
#include "korvidan/support/error.h"

namespace korvidan {

// A system page or a data page holds at most this many data bytes.
inline constexpr uint32_t kAc18MaxPageDataSize = 10'000'000;

// XORs the bytes in place with the format's pseudo-random header sequence; its own inverse.
void descramble_r2004_header(std::span<uint8_t> bytes);

// The inner header at 0x80 (position on entry), then the page map and the section map. Sets the
// state's r2004_layout flag and pushes "AC18 inner header: ...". Errors: end of data, "Invalid AC18
// inner file header identifier", and those of the two map readers.
[[nodiscard]] Result<void> read_ac18_inner_header(DwgReadInput& input, DwgContainerState& state);

// The page map system page at `file_offset`: page number -> file offset, pages following each other
// from 0x100. Errors: end of data, "Invalid AC18 page map compressed size: {}", and a negative or
// oversized decompressed size ("Invalid AC18 page map decompressed size: {}").
[[nodiscard]] Result<void> read_ac18_page_map(DwgReadInput& input, DwgContainerState& state,
                                              uint64_t file_offset);

// The section map in the page `section_map_id`: descriptors with a non-empty name are appended to
// the state's sections. Errors: "AC18 section map page {} not found in page records", end of data,
// "Invalid AC18 section map compressed size: {}" and "Invalid AC18 section map decompressed size: {}".
[[nodiscard]] Result<void> read_ac18_section_map(DwgReadInput& input, DwgContainerState& state,
                                                 uint32_t section_map_id);

inline constexpr uint64_t kAc18DataPageHeaderSize = 32;

// The fields of a data page header (32 bytes at the page's file offset) that the extraction uses.
struct Ac18DataPageHeader {
  uint32_t data_size = 0;     // data bytes after the header
  uint64_t start_offset = 0;  // where the page's data goes in its section
  uint32_t header_checksum = 0;
  uint32_t data_checksum = 0;  // of the data bytes, seeded with 0
  uint32_t computed_header_checksum = 0;
};

// Undoes the header's mask (0x4164536B XOR the low 32 bits of the page's file offset) and computes
// the header's checksum.
Ac18DataPageHeader decode_ac18_data_page_header(std::span<const uint8_t> header, uint64_t file_offset);

}  // namespace korvidan
