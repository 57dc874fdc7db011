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

// The location as a reader keeps it while it reads; the record type is a view into the reader's
// stable text, so no pair costs a copy.
struct LocationState {
  std::optional<uint64_t> byte_offset;
  std::optional<uint64_t> line;
  std::optional<Handle> handle;
  std::optional<std::string_view> record_type;

  ReaderLocation snapshot() const;
};

// Updates the location after a pair was read: the offset and line of the pair; a group 0 names a
// new record and forgets the handle; group 5 sets the handle except inside DIMSTYLE records, whose
// group 5 is a block name; group 105 (the DIMSTYLE handle) always sets it.
void note_record_context(LocationState& location, const CodePair& pair, std::optional<uint64_t> start_offset,
                         std::optional<uint64_t> line);

}  // namespace korvidan
