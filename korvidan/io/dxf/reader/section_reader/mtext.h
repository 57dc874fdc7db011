#pragma once

// The MTEXT record reader, called by the ENTITIES and BLOCKS dispatch after the 0/"MTEXT" pair.

#include "korvidan/entities/texts.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"

namespace korvidan {

// Reads one MTEXT record up to the next group 0, which it gives back to the reader.
[[nodiscard]] Result<MText> read_mtext(DxfCodeReader& reader);

}  // namespace korvidan
