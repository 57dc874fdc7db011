#pragma once

// FIELD and FIELDLIST objects of the OBJECTS section. Each reader starts behind the record's group 0
// and stops at the next group 0, which it gives back, or at the end of the input. Only a failure of
// the code reader fails them, and then the record is dropped; missing, malformed or out-of-order
// groups leave their fields at the defaults.

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/object.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan {

// FIELD and ACDBFIELD: the record's groups are collected (handle 5 and the first non-zero owner 330
// taken out, 100 dropped) and then parsed in file order; the drawing's version decides whether
// group 4 is the format and how the values are laid out. The field's value is read where the record
// puts it: under its key 7 after the data sets, as saved files write it, or right after the error
// message with the data sets behind it. Counts fill a list only as far as the record holds its
// entries, so every entry it holds is kept.
[[nodiscard]] Result<Field> read_field_record(DxfCodeReader& reader, DwgVersion version);

// The entry of the document's field index for a field read from DXF: its handle and child fields.
FieldIndexEntry field_index_entry(const Field& field);

// FIELDLIST and ACDBFIELDLIST: owner from the first non-zero 330, then up to the count of group 90
// field handles from the later 330s (each one a group of the record, so the count costs no memory of
// its own); group 290 the flag.
[[nodiscard]] Result<FieldList> read_field_list_record(DxfCodeReader& reader);

}  // namespace korvidan
