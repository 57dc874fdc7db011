#pragma once

// The readers of FIELDLIST records (and, with the table cell value reader, of FIELD records). They
// take the record positioned after its common data and never fail.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/objects/field_record.h"

namespace korvidan::dwg_class {

// The count, the list flag, then the field handles (at most 20,000, and no more than the handle
// stream holds).
FieldListData read_field_list(ObjectRecordReader& record);

}  // namespace korvidan::dwg_class
