#pragma once

// The support objects of the OBJECTS section: INDEX, DUMMY, IDBUFFER, BREAKDATA, ACDSRECORD,
// ACDSSCHEMA, OBJECT_PTR, LAYER_INDEX, CELLSTYLEMAP, BREAKPOINTREF, TABLEGEOMETRY, LONG_TRANSACTION
// and PARTIAL_VIEWING_FILTER, all read into one IndexObject whose DXF data carries the kind.

#include <string_view>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/object.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The kind a record name gives (upper-cased first); names without a kind of their own give Other.
dxf_objects::SupportObjectKind support_object_kind(std::string_view name);

// Reads one support object from behind its group 0 up to the next group 0, which it gives back, or
// the end of the input. Handles are read with parse_handle_hex (0 when invalid); values of the wrong
// kind or width give 0. Only a failure of the code reader fails it, and then the record is dropped.
[[nodiscard]] Result<IndexObject> read_support_object(DxfCodeReader& reader, std::string_view name);

}  // namespace korvidan
