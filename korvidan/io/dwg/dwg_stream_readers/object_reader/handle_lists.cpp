#include "korvidan/io/dwg/dwg_stream_readers/object_reader/handle_lists.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"

namespace korvidan::object_reader {

std::vector<Handle> read_handle_list(ObjectRecordReader& record, uint32_t count, bool keep_null) {
  std::vector<Handle> handles;
  reserve_claimed(handles, handle_reserve_bound(count, record));
  BitReader& stream = record.handle_stream();
  // Each handle kept takes its size from the read's allowance, as every list does, before it is
  // read (a null handle that is not kept leaves its share to the next); once that is spent the
  // record's read ends there.
  bool paid = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t before = stream.bit_position();
    if (stream.bits_remaining() == 0) {
      record.list_past_end(kRecordHandleStream);
      break;
    }
    if (!paid && !record.keep_list_element(sizeof(Handle))) break;
    paid = true;
    const Handle handle = read_handle_ref(record);
    if (stream.bit_position() == before) {  // read wholly past the end
      record.list_past_end(kRecordHandleStream);
      break;
    }
    if (handle == 0 && !keep_null) continue;
    handles.push_back(handle);
    paid = false;
  }
  return handles;
}

}  // namespace korvidan::object_reader
