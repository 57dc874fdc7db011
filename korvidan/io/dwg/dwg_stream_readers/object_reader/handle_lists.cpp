#include "korvidan/io/dwg/dwg_stream_readers/object_reader/handle_lists.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"

namespace korvidan::object_reader {

std::vector<Handle> read_handle_list(ObjectRecordReader& record, uint32_t count, bool keep_null) {
  std::vector<Handle> handles;
  reserve_claimed(handles, handle_reserve_bound(count, record));
  BitReader& stream = record.handle_stream();
  // Each handle kept takes its size from the read's allowance, as every list does; once that is
  // spent the handles are still read, so that the fields after the list are read where they lie.
  bool keep = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t before = stream.bit_position();
    if (stream.bits_remaining() == 0) break;
    const Handle handle = read_handle_ref(record);
    if (stream.bit_position() == before) break;  // read wholly past the end
    if (handle == 0 && !keep_null) continue;
    keep = keep && record.keep_list_element(sizeof(Handle));
    if (keep) handles.push_back(handle);
  }
  return handles;
}

}  // namespace korvidan::object_reader
