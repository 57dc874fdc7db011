#pragma once

// The reader of complex-linetype records of the DWG class-name route: the definition (LSDEFINITION)
// and the components, whose kind a type code in the record chooses. The reader takes the record
// positioned after its common data and never fails; lists keep what the record holds: they
// stop where the streams they read from end (class_fields.h).

#include <optional>
#include <string_view>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/objects/linestyle_record.h"

namespace korvidan::dwg_class {

// Reads the common header first, then the definition for LSDEFINITION (ASCII letters compared
// without case) and a component for any other name; none for a component whose type code is not
// 1, 2, 3, 4 or 6 (the route keeps such a record as an unknown object). The route offers only the
// six linetype class names.
std::optional<LinestyleObjectData> read_linestyle_component(ObjectRecordReader& record,
                                                            std::string_view class_name);

}  // namespace korvidan::dwg_class
