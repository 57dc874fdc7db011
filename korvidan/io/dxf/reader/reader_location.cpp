/*
 * Turns a reader's live location into a self-owned copy and passes record handles to its sink.
 */
#include "korvidan/io/dxf/reader/reader_location.h"

namespace korvidan {

ReaderLocation LocationState::snapshot() const {
  ReaderLocation copy;
  copy.byte_offset = byte_offset;
  copy.line = line;
  copy.handle = handle;
  if (record_type) copy.record_type = std::string(*record_type);
  return copy;
}

void hold_record_handle(const LocationState& location, Handle handle) {
  // Precondition: `handles` is not null; note_record_context checks that, and skips handle 0,
  // before calling.
  location.handles->hold(handle);
}

}  // namespace korvidan
