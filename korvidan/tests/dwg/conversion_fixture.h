#pragma once

// Records for the record-conversion tests: a record written with the test writers, framed in an
// objects section of its own and opened as the record pass opens it.

#include <cstdint>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "testing/record_writer.h"

namespace korvidan::conversion_fixture {

struct OpenedRecord {
  ObjectReader reader;
  ObjectRecordReader record;
  int16_t type = 0;
};

// Frames the finished record at the start of an objects section under `handle`.
inline OpenedRecord open_written(const orvane::testing::RecordWriter& writer, uint16_t type,
                                 uint64_t handle = 0x200) {
  orvane::testing::ObjectsSectionWriter section;
  section.add(handle, writer.finish(type));
  ObjectMap map(section.offsets().begin(), section.offsets().end());
  Result<ObjectReader> reader = ObjectReader::create(section.bytes(), writer.version(), map, TextEncoding());
  Result<std::pair<int16_t, ObjectRecordReader>> opened = open_object_record(*reader, map.at(handle));
  return OpenedRecord{std::move(*reader), std::move(opened->second), opened->first};
}

// An object record opened and positioned after its common data.
inline OpenedRecord open_object_after_common(const orvane::testing::RecordWriter& writer, uint16_t type,
                                             uint64_t handle = 0x200) {
  OpenedRecord opened = open_written(writer, type, handle);
  (void)read_object_common_data(opened.reader, opened.record, opened.type);
  return opened;
}

}  // namespace korvidan::conversion_fixture
