#pragma once

// The readers of objects that a drawing stores as registered classes and that the library knows by
// name: the associative framework, index and table support, dynamic blocks, solid history, complex
// linetype components, the miscellaneous classes and fields. Each takes the record after its common
// data and the upper-cased DXF class name, and gives a record, or none for a name it does not
// handle, leaving the streams to the next step of the route. A reader that does not decode its
// classes yet answers none for every name, and the route keeps such records as unknown objects.

#include <optional>
#include <string_view>

#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan::dwg_class {

struct AssocObjectRecord {};
struct IndexTableObjectData {};
struct DynamicBlockObjectData {};
struct SolidHistoryData {};
struct LinestyleObjectData {};
struct FieldData {};
struct FieldListData {};

std::optional<AssocObjectRecord> read_assoc_object(ObjectRecordReader& record, std::string_view upper_name,
                                                   DwgFormatClass format_class, DwgVersion version);
std::optional<IndexTableObjectData> read_index_and_table_objects(ObjectRecordReader& record,
                                                                 std::string_view upper_name);
std::optional<DynamicBlockObjectData> read_dynamic_block_object(ObjectRecordReader& record,
                                                                std::string_view upper_name);
std::optional<SolidHistoryData> read_solid_history_object(ObjectRecordReader& record,
                                                          std::string_view upper_name,
                                                          DwgFormatClass format_class, DwgVersion version);
std::optional<LinestyleObjectData> read_linestyle_component(ObjectRecordReader& record,
                                                            std::string_view upper_name);
// read_misc_class_object: class_object_readers/misc_class_object.h.
std::optional<FieldData> read_field(ObjectRecordReader& record, DwgFormatClass format_class);
std::optional<FieldListData> read_field_list(ObjectRecordReader& record);

}  // namespace korvidan::dwg_class
