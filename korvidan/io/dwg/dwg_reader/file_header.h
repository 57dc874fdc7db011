#pragma once

// The file header step of a DWG read: the version code, the header fields and, by format class,
// the container layout (R13-R2000 locator records here; the paged layouts in r2004_container and
// r2007_container).

#include "korvidan/io/dwg/dwg_reader/container_state.h"
#include "korvidan/io/dwg/read_input.h"
#include "korvidan/support/error.h"

namespace korvidan {

// Reads the version code at offset 0, pushes the note "Reading DWG file version: {} ({})" and
// reads the layout of the version's format class into a new container state. Fails with the
// end-of-data error for a file shorter than a header field, "Unsupported CAD version: {}" with the
// code for a code that is not one of the 16 known ones, or the error of the layout step.
[[nodiscard]] Result<DwgContainerState> read_dwg_file_header(DwgReadInput& input);

// The common header fields of the paged layouts, from offset 6 up to 0x80 (the position ends at
// 0x80). A file that ends inside them fails with the end-of-data error.
[[nodiscard]] Result<void> read_file_header_prefix(DwgReadInput& input, DwgContainerState& state);

// The R13-R2000 header from offset 6: maintenance release, preview address, code page and at most
// six locator records, which fill the section directory. The objects section, which has no locator
// of its own, runs from the end of the last located section before the handles section (at least
// from the end of the file header) to the handles section. Pushes "AC15 file header: ..."; when no
// handles section is located, a section runs into it or no room is left before it, the objects
// get no entry, a failure note says why and the state keeps the reason for the extraction. The CRC
// after the records is compared for three to six records; a mismatch is a warning note and a
// "checksum-mismatch" diagnostic in the input. Fails only when the file ends inside a field or
// record. Offsets and sizes are not range-checked here;
// the extraction is.
[[nodiscard]] Result<void> read_r13_file_header(DwgReadInput& input, DwgContainerState& state);

}  // namespace korvidan
