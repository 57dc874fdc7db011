#pragma once

// Where a DXF code reader stands, for the locations of diagnostics, and the rule that keeps the
// record type and handle of the record being read up to date.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "korvidan/io/dxf/reader/code_pair.h"
#include "korvidan/support/error.h"

namespace korvidan {

// A copy of where the reader stands.
struct ReaderLocation {
  std::optional<uint64_t> byte_offset;     // first byte of the latest pair (text: its code line)
  std::optional<uint64_t> line;            // 1-based code line of the latest pair; text files only
  std::optional<Handle> handle;            // handle of the record being read (group 5 or 105)
  std::optional<std::string> record_type;  // value of the latest group 0 ("LINE", "SECTION" ...)
};

// Where a reader hands the handle of every record it reads (every good group 5 but those of
// DIMSTYLE records, and every group 105), when it is given one: the read driver keeps them for the
// whole read, so that no handle it hands out is one that a record of the file holds.
class RecordHandleSink {
 public:
  virtual ~RecordHandleSink() = default;
  virtual void hold(Handle handle) = 0;
};

// The location as a reader keeps it while it reads; the record type is a view into the reader's
// stable text, so no pair costs a copy.
struct LocationState {
  std::optional<uint64_t> byte_offset;
  std::optional<uint64_t> line;
  std::optional<Handle> handle;
  std::optional<std::string_view> record_type;
  RecordHandleSink* handles = nullptr;  // kept when the location is forgotten

  ReaderLocation snapshot() const;
};

// Hands a record's handle to the location's sink.
void hold_record_handle(const LocationState& location, Handle handle);

// Updates the location after a pair was read: the offset and line of the pair; a group 0 names a
// new record and forgets the handle; the record's first good group 5 sets the handle (a later one
// is data of the record) except inside DIMSTYLE records, whose group 5 is a block name; group 105
// (the DIMSTYLE handle) always sets it. Each of these groups goes to the sink, when there is one.
// Inline: it runs for every pair, and called out of line its optional arguments went through memory,
// a byte and a word stored and read back at once as one word, which the processor cannot forward.
inline void note_record_context(LocationState& location, const CodePair& pair,
                                std::optional<uint64_t> start_offset, std::optional<uint64_t> line) {
  location.byte_offset = start_offset;
  location.line = line;
  switch (pair.code) {
    case 0:
      location.record_type = pair.value;
      location.handle.reset();
      break;
    case 5: {
      if (location.record_type && *location.record_type == "DIMSTYLE") break;
      if (location.handle && location.handles == nullptr) break;
      const std::optional<Handle> h = pair.handle_value();  // parsed once, for both
      if (!location.handle) location.handle = h;
      if (location.handles != nullptr && h && *h != 0) hold_record_handle(location, *h);
      break;
    }
    case 105:
      location.handle = pair.handle_value();
      if (location.handles != nullptr && location.handle && *location.handle != 0)
        hold_record_handle(location, *location.handle);
      break;
    default:
      break;
  }
}

}  // namespace korvidan
