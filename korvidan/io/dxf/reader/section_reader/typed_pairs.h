#pragma once

// Groups of records that no reader models field by field, kept as typed values, and the class
// names of such records by their record names. Shared by the entity and object readers.

#include <string_view>

#include "korvidan/entities/typed_value.h"
#include "korvidan/io/dxf/reader/code_pair.h"

namespace korvidan {

// The pair as a TypedPair under `marker` (shared, not copied), its value typed by the value kind
// of its code: text untrimmed; a boolean, byte, 16-, 32- or 64-bit integer from the parsed number
// (its low bits; 0 when the text did not parse as one); a real (0 when it did not parse); a handle
// (CodePair::handle_value, 0 for none); bytes of the hexadecimal text (hex_text_to_bytes). Codes of
// no value kind keep their text.
TypedPair pair_to_typed_value(const Name& marker, const CodePair& pair);

// The class name of a record kept without a model, by its record name compared after full
// upper-casing; "AcDbObject" for a name outside the table.
std::string_view class_info_for_dxf_name(std::string_view record_name);

}  // namespace korvidan
