#pragma once

// The readers of FIELD and FIELDLIST records. They take the record positioned after its common data
// and never fail: short data reads as zeros and the record keeps the values as read.

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/objects/field_record.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan::dwg_class {

// The expression, the two handle counts, the format text (drawings before R2007 only), the
// evaluation flags and error, the value and its text, the child values, then the child-field and
// object handles. Each list holds every entry the streams it reads from still hold, whatever
// its count claims.
FieldData read_field(ObjectRecordReader& record, DwgFormatClass format_class);

// The count, the list flag, then the field handles (every one the handle stream holds, up to the
// count).
FieldListData read_field_list(ObjectRecordReader& record);

}  // namespace korvidan::dwg_class
