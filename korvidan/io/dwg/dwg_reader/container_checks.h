#pragma once

// The check values a DWG container carries, computed and compared: the 16-bit CRC of the R13-R2000
// file header and of the header, classes and handles sections (all versions), the CRC-32 of the
// R2004 inner header, and the checksum of R2004-style system and data pages. A value that does not
// match is damage the read survives: a warning note and a "checksum-mismatch" diagnostic, and the
// read goes on with the bytes as they are. R2007 blocks and pages are checked by their
// Reed-Solomon codes (reed_solomon.h); the notes of what those found are pushed here too, and so
// are those of sections and system pages cut by the read's allowance of decoded bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "korvidan/io/dwg/read_input.h"
#include "korvidan/io/dwg/reed_solomon.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {

// The 16-bit CRC of the format (reflected polynomial 0xA001) over `bytes`, starting from `seed`.
uint16_t dwg_crc16(uint16_t seed, std::span<const uint8_t> bytes);

// The common CRC-32 (reflected polynomial 0xEDB88320, inverted in and out) over `bytes`.
uint32_t dwg_crc32(std::span<const uint8_t> bytes);

// The checksum of R2004-style pages: two running sums modulo 0xFFF1 seeded by the low and high
// halves of `seed`, the second sum in the high half of the result.
uint32_t ac18_page_checksum(uint32_t seed, std::span<const uint8_t> bytes);

// The value the R13-R2000 file header's CRC is XORed with for its number of locator records; none
// for counts whose value is not known (the CRC is then not compared).
std::optional<uint16_t> r13_file_header_crc_mask(int32_t record_count);

// Pushes the warning note and the "checksum-mismatch" diagnostic of a check value that does not
// match: "{what}: CRC checksum mismatch: expected {stored}, got {computed}". `stage` and `section`
// as for any section diagnostic.
void note_checksum_mismatch(DwgReadInput& input, uint8_t stage, std::optional<std::string_view> section,
                            const std::string& what, uint32_t stored, uint32_t computed);

// What the Reed-Solomon code of an R2007 block or page (`what`, e.g. "AC1021 page map") found: an
// informational note for damage it corrected; for codewords damaged beyond what it corrects, a
// warning note and a "page-damaged" diagnostic (their bytes go on as read). Nothing for a clean one.
void note_reed_solomon_check(DwgReadInput& input, uint8_t stage, std::optional<std::string_view> section,
                             const std::string& what, const ReedSolomonCheck& check);

// The read's allowance (read_input.h) is spent: `what` (a section, or a system page) keeps `kept`
// of its `size` bytes, and `pages` of its pages are not decoded. When the read has not said that it
// was cut yet, a warning note and an "allowance-cut" diagnostic: "{what} keeps {kept} of its {size}
// bytes[, {pages} of its pages not decoded]: the read has reached its allowance of {n} bytes for a
// file of {n} bytes; what follows is not read"; later cuts of the same read say nothing more.
void note_allowance_cut(DwgReadInput& input, uint8_t stage, std::optional<std::string_view> section,
                        const std::string& what, uint64_t kept, uint64_t size, uint64_t pages);

// The stage of a section's diagnostics: 1 classes, 2 header, 3 handles, 4 objects, 5 any other.
uint8_t section_stage(std::string_view section_name);

// The CRC of a framed header or classes section (start sentinel, size, the high size word where
// the version has one, data, CRC, end sentinel): compared when the frame holds its CRC and end
// sentinel; a frame too short for them is left to the section's reader.
void check_framed_section_crc(DwgReadInput& input, std::string_view section_name,
                              std::span<const uint8_t> section, DwgVersion version,
                              uint8_t maintenance_version);

// What the CRCs after the blocks of the handles section show: the blocks checked, those that fail,
// and the first that fails.
struct HandleBlockCrcs {
  uint64_t blocks = 0;
  uint64_t failing = 0;
  uint64_t first_offset = 0;
  uint16_t first_stored = 0;
  uint16_t first_computed = 0;
};

// The CRC after every block of the handles section (the block's size and entries), until the
// block that ends the list. It touches nothing but the section, so it runs beside the map's read.
HandleBlockCrcs check_handle_block_crcs(std::span<const uint8_t> section);
// One note tells how many blocks fail and where the first one lies; none when every block passes.
void note_handle_block_crcs(DwgReadInput& input, const HandleBlockCrcs& crcs);

}  // namespace korvidan
