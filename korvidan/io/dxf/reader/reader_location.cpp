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

void note_record_context(LocationState& location, const CodePair& pair, std::optional<uint64_t> start_offset,
                         std::optional<uint64_t> line) {
  location.byte_offset = start_offset;
  location.line = line;
  switch (pair.code) {
    case 0:
      location.record_type = pair.value;
      location.handle.reset();
      break;
    case 5:
      if (location.record_type && *location.record_type == "DIMSTYLE") break;
      location.handle = pair.handle_value();
      break;
    case 105:
      location.handle = pair.handle_value();
      break;
    default:
      break;
  }
}

}  // namespace korvidan
