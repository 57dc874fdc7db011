#pragma once

// The reader of XRECORD: a byte area of typed items (group code, value), parsed without ever
// reading outside it, then the object handles the items of groups 330 to 369 stand for.

#include <cstdint>
#include <span>
#include <vector>

#include "korvidan/objects/object_records.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

struct XRecordItem {
  int16_t code = 0;    // as stored
  XRecordValue value;  // the alternatives in the order of the kinds: text, double, ... binary
};

enum class XRecordHandleKind : uint8_t { Other, SoftOwner, HardOwner, SoftPointer, HardPointer };

struct XRecordObjectHandle {
  Handle handle = 0;
  XRecordHandleKind kind = XRecordHandleKind::Other;
};

struct XRecordData {
  std::vector<uint8_t> raw_data;
  std::vector<XRecordItem> items;
  std::vector<XRecordObjectHandle> object_handles;
  uint32_t byte_count = 0;  // the bytes actually read
  // From AC1015 on; before it a record stores none and keeps existing records (1), as a
  // dictionary of those versions does and as their DXF reads.
  int16_t cloning_flag = 1;
  bool complete = false;  // the items took the byte area exactly
};

// The items of a byte area; `complete` tells whether the parse ended exactly at its end. Texts are
// UTF-16 from R2007, else a length, a code page byte and the bytes. Given the record, the items
// kept are held to the read's allowance (ObjectRecordReader::keep_list_element), each with its text
// or its bytes: an item takes a few bytes of the area and tens of memory, and the parse ends,
// incomplete, at the first the allowance cannot take.
std::vector<XRecordItem> parse_xrecord_items(std::span<const uint8_t> bytes, DwgVersion version,
                                             bool& complete, ObjectRecordReader* record = nullptr);

XRecordData read_xrecord(ObjectRecordReader& record);

}  // namespace korvidan::object_reader
