#pragma once

// The reader of table content (TABLECONTENT objects, and the grid embedded in newer table
// entities): columns, rows of cells with their typed values, contents, styles and geometry, field
// handles, merged ranges and the table style.
//
// Every count (negative as 0) is held to what the rest of the record can hold at the fewest bits
// one element of its list takes, so nested counts of a short record never multiply
// into millions of cells. What the lists keep is charged against a budget of
// kTableContentBytesPerRecordByte per byte of the record, with the texts it keeps: an element can
// take a few bits and hundreds of bytes (a column, a cell with its content part, a custom item),
// while reading a real table allocates 7 to 17 bytes per record byte in all. Once the budget is
// spent, or the data stream has ended, the lists end.

#include <cstdint>

#include "korvidan/objects/object_records.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

inline constexpr uint64_t kTableContentBytesPerRecordByte = 32;

// The content's own fields; handle, owner, extension dictionary and reactors are left to the
// caller. `format_class` goes to every cell value read.
TableContent read_table_content(ObjectRecordReader& record, DwgFormatClass format_class);

}  // namespace korvidan::object_reader
