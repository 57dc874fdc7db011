#pragma once

// Counted lists of handle references whose count comes from the file.

#include <cstdint>
#include <vector>

#include "korvidan/support/error.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// Up to `count` handle references (relative to the record's own handle), stopping where the
// handle stream ends: once a read no longer moves the stream every further one would give 0, so a
// damaged count costs no more than the stream holds, and says so (ObjectRecordReader::list_past_end).
// Null handles are kept only with `keep_null`. A handle the read's allowance cannot keep ends the
// record's read (ObjectRecordReader::keep_list_element).
std::vector<Handle> read_handle_list(ObjectRecordReader& record, uint32_t count, bool keep_null);

}  // namespace korvidan::object_reader
