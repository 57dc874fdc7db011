#pragma once

// Object readers that take their record's groups from the code reader one at a time: the
// dictionary variable, the draw-order table and the record of an object kind the library does not
// read. Each starts behind the record's group 0 and stops at the next group 0, which it gives back,
// or at the end of the stream. Handle texts are read as they stand (an optional "+" and hexadecimal
// digits, nothing trimmed); a bad text leaves the field as it was. Only a failure of the code reader
// fails them, and then the record is dropped.

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/object_records.h"
#include "korvidan/objects/sort_entities_table.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan {

// DICTIONARYVAR: 1 the value and 5 the handle (the last good text of each), the owner the first good
// 330 outside a 102 group (those inside "{ACAD_REACTORS" are reactors), 280 the schema when it is an
// integer that fits 16 bits. Everything else is ignored.
[[nodiscard]] Result<DictionaryVar> read_owner_flag_object(DxfCodeReader& reader);

// SORTENTSTABLE: every group is kept in `pairs`. The first good 5 is the table's handle; a 331 makes
// its entity pending and the next good 5 gives that entity its sort handle. 330 is the block record
// whose entities the table orders. The version is the drawing's.
[[nodiscard]] Result<SortEntitiesTable> read_sort_ents_table_object(DxfCodeReader& reader,
                                                                    DwgVersion version);

// An object kind without a reader: the last good 5 is the handle; 330s outside a 102 group are tried
// as the owner until one gives a non-zero handle, and are not kept meanwhile; every other group, the
// 102 groups with the reactors inside them included, is kept in `pairs` (left absent when there is
// none). The caller gives the record its name.
[[nodiscard]] Result<UnknownObject> read_unknown_object(DxfCodeReader& reader);

}  // namespace korvidan
