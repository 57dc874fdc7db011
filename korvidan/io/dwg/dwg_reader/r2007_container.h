#pragma once

// The container of "AC1021" files: a Reed-Solomon coded file header block at 0x80, and a page area
// from 0x480 in which every page is coded and usually compressed, found through the page map and
// the section map. The Reed-Solomon codes check and correct the header block and every coded page
// (a warning note for damage beyond them). The CRCs, checksums and seeds are reported in notes
// only: how they are computed is not known, none of them could be reproduced from real drawings.

#include <cstdint>
#include <string_view>
#include <vector>

#include "korvidan/io/dwg/dwg_reader/container_state.h"
#include "korvidan/io/dwg/read_input.h"
#include "korvidan/support/error.h"

namespace korvidan {

// Pages lie at this file offset plus their page offset.
inline constexpr uint64_t kAc21PageAreaOffset = 0x480;
// The most data bytes one page may hold after Reed-Solomon decoding.
inline constexpr uint64_t kAc21MaxPaddedSize = 100'000'000;
// The largest decompressed system page (page map, section map) accepted.
inline constexpr uint64_t kAc21MaxSystemPageSize = kAc21MaxPaddedSize;
// The compressed header data that fits after its 32-byte head in the 717 decoded header bytes.
inline constexpr int32_t kAc21MaxHeaderDataLength = 685;

// The layout of one page in the page area.
struct Ac21PageGeometry {
  uint64_t aligned_size = 0;    // byte count rounded up to 8, on its low 32 bits
  uint64_t padded_size = 0;     // aligned size x factor: data bytes after de-interleaving
  uint64_t codeword_count = 0;  // padded size / data bytes per codeword, rounded up
  uint64_t encoded_size = 0;    // codeword count x 255: bytes in the file
};

// Fails with "Invalid page buffer size: {} (compressed={}, factor={}, aligned={})" when the padded
// size is 0, above kAc21MaxPaddedSize, or does not fit in 64 bits.
[[nodiscard]] Result<Ac21PageGeometry> ac21_page_geometry(uint64_t byte_count, uint64_t factor,
                                                          uint64_t data_bytes_per_codeword);

// The file header block at the input's position (0x80): checks and corrects its three codewords
// (with a note of what the code found), decodes the 272-byte metadata record into the state with
// the three header words, pushes the CRC notes, then reads the page map and the section map.
// Errors: end of data, a header data length above 685 ("Invalid AC1021 header data length: {}"),
// header data that does not decompress within its buffers ("Invalid AC1021 header data: compressed
// data runs past its buffers"), and the errors of the two map readers.
[[nodiscard]] Result<void> read_ac21_file_header(DwgReadInput& input, DwgContainerState& state);

// The encoded bytes of a page that starts at `file_offset`: those the file holds (`held` of them),
// completed with zeros when the file ends inside the page, as a damaged file may. A page that would
// need more zeros than the file has bytes is an invalid-format error, so that no buffer is sized
// from a page map's claim alone. Leaves input.position after the bytes taken.
struct Ac21EncodedPage {
  std::vector<uint8_t> bytes;
  uint64_t held = 0;
};
[[nodiscard]] Result<Ac21EncodedPage> read_ac21_encoded_page(DwgReadInput& input, uint64_t file_offset,
                                                             uint64_t encoded_size);

// Reads and decodes one system page (k = 239). Pages that run past the end of the file read as
// zeros, as read_ac21_encoded_page gives them. The page's codewords are checked and corrected;
// what the code found is noted under `page_name` (note_reed_solomon_check). Besides the geometry
// error, a negative or oversized uncompressed size, one above what the page's bytes in the file can
// expand to, a page whose buffers (encoded, de-interleaved and decompressed bytes) take more than
// is left of the read's allowance of decoded bytes (read_input.h), or a compressed stream that
// runs outside its buffers, is an invalid-format error.
[[nodiscard]] Result<std::vector<uint8_t>> read_ac21_system_page(
    DwgReadInput& input, uint64_t page_offset, uint64_t compressed_size, uint64_t uncompressed_size,
    uint64_t factor, std::string_view page_name = "AC1021 system page");

// Fills the page map: page id (absolute value, low 32 bits) -> (offset from 0x480, size). A record
// cut short fails with the end-of-data error.
[[nodiscard]] Result<void> read_ac21_page_map(DwgReadInput& input, DwgContainerState& state,
                                              const Ac21Metadata& metadata);

// Appends the named sections with their pages; entries cut off at the end are dropped silently.
// Fails with "Section map page ID {} not found in page records" or the system page's error.
[[nodiscard]] Result<void> read_ac21_section_map(DwgReadInput& input, DwgContainerState& state,
                                                 const Ac21Metadata& metadata);

}  // namespace korvidan
