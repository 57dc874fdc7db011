#pragma once

// The reader of the associative-framework objects of the OBJECTS section (the names that
// is_assoc_object_name accepts).

#include <string_view>

#include "korvidan/document/diagnostics.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/section_reader/subclass_pairs.h"
#include "korvidan/objects/assoc_records.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan {

// Reads the record's pairs up to the next group 0 (given back) and builds the payload of its name.
// A list whose count claims more entries than the record's pairs hold keeps those they hold, and
// the record gets one note in `notes` (list_past_end_note). Fails only with the code reader's error.
[[nodiscard]] Result<dxf_assoc::AssocObjectRecord> read_associative_objects(DxfCodeReader& reader,
                                                                            std::string_view object_name,
                                                                            DwgVersion document_version,
                                                                            ReaderNotes& notes);

// The payload of an upper-cased associative object name from its collected pairs.
dxf_assoc::AssocObjectData read_assoc_payload(const SubclassPairs& pairs, std::string_view upper_name,
                                              DwgVersion document_version);

}  // namespace korvidan
