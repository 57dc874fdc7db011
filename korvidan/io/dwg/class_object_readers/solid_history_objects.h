#pragma once

// The fourth reader of the DWG class-name route: the sixteen solid-history classes (ACSH_*_CLASS).
// The reader takes the record positioned after its common data and never fails; lists and embedded
// entities keep what the record holds, no more (class_fields.h).

#include <optional>
#include <string_view>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/objects/solid_history_record.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan::dwg_class {

// The record of a solid-history class, or none, having read nothing, for any other name (compared
// exactly: the caller upper-cases it).
std::optional<SolidHistoryData> read_solid_history_object(ObjectRecordReader& record,
                                                          std::string_view class_name,
                                                          DwgFormatClass format_class, DwgVersion version);

}  // namespace korvidan::dwg_class
