#pragma once

// Cuts one named section out of a DWG file, whichever of the three container layouts it uses:
// the located range of R13-R2000 files, or the pages of the paged layouts, decompressed or decoded
// on the shared work pool in batches and joined in page order.

#include <cstdint>
#include <string_view>
#include <vector>

#include "korvidan/io/dwg/dwg_reader/container_state.h"
#include "korvidan/io/dwg/read_input.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The section's complete bytes. The path follows the state: the section directory when it has
// entries, the R2004 pages when r2004_layout is set, the R2007 pages otherwise.
//
// Sizes taken from the file are refused where they are negative or more than the section's pages
// can fill; what is left of them, however large, is held by the read's allowance. Whatever the
// path, the section's bytes and every buffer a page is decoded into apart from them take their size
// from the read's allowance (read_input.h). Where it is spent the
// section ends early, with an "allowance-cut" warning: the located range is copied up to there; an
// R2004 section keeps its first bytes and decodes only the pages that start in them (when pages
// overlap, each also takes the bytes it writes again, and one not left them is not decoded); an
// R2007 section ends before the first page not left what its decoding fills.
//
// Errors (the state is only read; the input's position moves, and notes and diagnostics are
// pushed into the input):
// - locator: "Section '{}' not found in AC15 locator records", "Section '{}' has zero size", end of
//   data when the file does not hold the range; "AcDb:AcDbObjects" of a file whose objects section
//   could not be placed fails with "Section '{}' cannot be placed: {}" and the reason;
// - R2004: "Section '{}' not found in AC18 file", "AC18 page {} not found in page records for
//   section '{}'", end of data; a negative or oversized section or page size is an invalid-format
//   error. A page reads only the bytes the page map gives it and expands to at most the rest of
//   the section. Pages that cannot be read as written are skipped with a warning note and a
//   "page-damaged" diagnostic: a data size of 0 or above 10,000,000, a start offset not below the
//   section's size; a page whose data size reaches past its page is cut to it, with the same
//   report. A header or data checksum that does not match gives a warning note and a
//   "checksum-mismatch" diagnostic, and the page is read as it is;
// - R2007: pages follow one another; those listed after the section's end are not read, and one
//   warning note and "page-damaged" diagnostic counts them. Errors: "Section '{}' not found in
//   file", "Page {} not found in page map", end of data for a stored page cut short, the page
//   geometry error, a compressed page that runs past its buffers (Decompression error), negative
//   or oversized sizes (invalid format), and a compressed page
//   that declares more than the compressed bytes it has in the file can expand to (invalid
//   format). In fail-safe mode a page that fails is skipped instead: its place is filled with
//   zeros and notes say so. Every coded page is checked and corrected by its Reed-Solomon code:
//   an informational note for corrected damage, a warning note and a "page-damaged" diagnostic
//   for codewords beyond it (their bytes are used as read);
// Both paged layouts: a page listed twice in the section is an invalid-format error, and so is a
// section size larger than its pages can fill, counting only the bytes the page map gives them in
// the file that no page of an earlier section holds (an R2004 section may exceed that by 64 bytes,
// as tiny sections written without pages do). A compressed page that expands to less than its size, or less
// than the rest of the section when that is shorter, is a Decompression error; in fail-safe mode it is kept
// with zeros after its bytes, a warning note and a "page-damaged" diagnostic.
[[nodiscard]] Result<std::vector<uint8_t>> read_sections_parallel(DwgReadInput& input,
                                                                  std::string_view section_name,
                                                                  const DwgContainerState& state);

// True when the file names the section: a locator record, or a descriptor of the paged layouts.
bool has_section(const DwgContainerState& state, std::string_view section_name);

}  // namespace korvidan
