#pragma once

// The "AcDb:SummaryInfo" section: the drawing's properties (title, author, ... and the custom
// name/value pairs).

#include <cstdint>
#include <span>
#include <string>

#include "korvidan/document/summary_info.h"
#include "korvidan/support/byte_cursor.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

// Eight texts, 24 skipped bytes, then as many property pairs as the 16-bit count names and the
// section holds (a pair of two empty texts ends them). Wide texts (R2007 and later) are UTF-16LE;
// narrow ones are the drawing's code page, like every other narrow text of the file. Never fails: a
// short section gives empty texts and fewer properties.
SummaryInfo read_summary_info(std::span<const uint8_t> section, bool wide, TextEncoding encoding);

// One text: a 16-bit length, then that many units (2 bytes each when wide), as far as the data
// goes; trailing NULs removed. Fewer than 2 bytes left: empty, and the cursor goes to the end.
std::string read_summary_text(ByteCursor& cursor, bool wide, TextEncoding encoding);

}  // namespace korvidan
