#pragma once

// The second reader of the DWG class-name route: index and table helper objects (INDEX, IDBUFFER,
// BREAKDATA, ACDSRECORD, ACDSSCHEMA, LAYER_INDEX, CELLSTYLEMAP, BREAKPOINTREF, TABLEGEOMETRY,
// LONG_TRANSACTION, PARTIAL_VIEWING_FILTER).
//
// The reader takes the record positioned after its common object data and never fails; lists keep
// what the record holds: they stop where the streams they read from end (class_fields.h).

#include <optional>
#include <string_view>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/objects/index_table_record.h"

namespace korvidan::dwg_class {

// The record of one of these classes, or none, having read nothing, for any other name (compared
// after full Unicode upper-casing).
std::optional<IndexTableObjectData> read_index_and_table_objects(ObjectRecordReader& record,
                                                                 std::string_view class_name);

}  // namespace korvidan::dwg_class
