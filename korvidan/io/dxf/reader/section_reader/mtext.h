#pragma once

// The MTEXT record reader, called by the ENTITIES and BLOCKS dispatch after the 0/"MTEXT" pair.

#include "korvidan/entities/texts.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"

namespace korvidan {

// Reads one MTEXT record up to the next group 0, which it gives back to the reader.
[[nodiscard]] Result<MText> read_mtext(DxfCodeReader& reader);

// Reads the MTEXT that an ATTRIB or ATTDEF embeds after its 101 group: the MTEXT's own groups (its
// text in 1 and 3, joined as written), up to the next group 0 or extended-data group (given back)
// or the end of the stream. Groups of the record's common data are not its own and are dropped.
[[nodiscard]] Result<MText> read_embedded_mtext(DxfCodeReader& reader);

}  // namespace korvidan
