#pragma once

// The reader of table content (TABLECONTENT objects, and the grid embedded in newer table
// entities): columns, rows of cells with their typed values, contents, styles and geometry, field
// handles, merged ranges and the table style.
//
// Every count (negative as 0) is held to what the rest of the record can hold at the fewest bits
// one element of its list takes, so nested counts of a short record never multiply into millions
// of cells. What the lists keep is charged against a budget per byte of the record that no element
// can spend at its smallest encoding (a cell without geometry takes a few bytes of the record and a
// few hundred of memory), so every element of a record that holds what its counts claim is read.
// A list that claims more than the record holds, or more than the budget pays for, cuts the record:
// the lists end there and nothing after the cut is read.

#include <cstdint>

#include "korvidan/objects/object_records.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// The budget: the most memory any element of the lists takes per byte of the record at its fewest
// bits (a content of six bits and some 540 bytes on 64-bit builds).
extern const uint64_t kTableContentBytesPerRecordByte;

// The content's own fields; handle, owner, extension dictionary and reactors are left to the
// caller. `format_class` goes to every cell value read. `cut`, when given, says whether the record
// claimed more than it holds and was read only up to there.
TableContent read_table_content(ObjectRecordReader& record, DwgFormatClass format_class, bool* cut = nullptr);

}  // namespace korvidan::object_reader
