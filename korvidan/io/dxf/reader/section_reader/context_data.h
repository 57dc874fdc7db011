#pragma once

// The annotation context-data records of the OBJECTS section: one record per annotative object and
// annotation scale, holding the scale and the object's geometry at that scale.

#include <string_view>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/section_reader/grouped_values.h"
#include "korvidan/objects/object.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The kind a context-data record name gives (compared after upper-casing); none for another name.
std::optional<ObjectContextKind> object_context_kind(std::string_view name);

// Reads one context-data record from behind its group 0 (`name`) up to the next group 0, which it
// gives back, or the end of the input. A multileader record reads its context block from the 300
// "CONTEXT_DATA" group. Missing and malformed values read as 0; a count from the file makes no more
// entries than the record holds values for. Angles are kept in radians. A dimension's block, named
// in the record, is the handle of the document's block record of that name (0 when it has none).
// A list that ends before its count gives the record one note in `notes` (list_past_end_note).
// Errors are those of the code reader.
[[nodiscard]] Result<ObjectContextData> read_object_context(DxfCodeReader& reader, std::string_view name,
                                                            const Document& document, ReaderNotes& notes);

// The hatch part of a hatch context-data record, taken from the values under
// "AcDbHatchObjectContextData". Never fails; counts are held to the values the record holds, and a
// list they end before its count marks `values` (GroupedValues::lists_past_end).
dxf_objects::HatchContextData read_hatch_context_data(GroupedValues& values);

// Maps the handle of every context-data object with an annotation scale to that scale.
void index_context_scales(Document& document);

}  // namespace korvidan
