#pragma once

// The reader of table content (TABLECONTENT objects, and the grid embedded in newer table
// entities): columns, rows of cells with their typed values, contents, styles and geometry, field
// handles, merged ranges and the table style.
//
// No count (negative as 0) is trusted to reserve anything: a list reads an element only while the
// data stream holds bits and has moved on since the element before, so nested counts of a short
// record never multiply into millions of cells. What the lists keep (each element, its texts and its
// styles) is charged to the read's allowance (ObjectRecordReader::keep_list_element). A list that
// claims more than the record holds, or more than the allowance pays for, cuts the record: the
// lists end there and nothing after the cut is read, since the fields after a nested list cannot
// be found without reading the elements it drops.

#include <cstdint>

#include "korvidan/objects/object_records.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// The content's own fields; handle, owner, extension dictionary and reactors are left to the
// caller. `format_class` goes to every cell value read. `cut`, when given, says whether the record
// claimed more than it holds and was read only up to there.
TableContent read_table_content(ObjectRecordReader& record, DwgFormatClass format_class, bool* cut = nullptr);

}  // namespace korvidan::object_reader
