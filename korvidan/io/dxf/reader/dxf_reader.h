#pragma once

// read_dxf: one DXF stream, text or binary, into a Document. It owns the outer structure of the
// file (the sections between 0/"SECTION" and 0/"ENDSEC", and the final 0/"EOF"), hands each section
// to its reader, and decides what an early end or a failed section means: an error in strict
// reading, a recorded problem in tolerant reading.

#include <cstdint>
#include <optional>
#include <string>

#include "korvidan/document/diagnostics.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"

namespace korvidan {

struct DxfReadRequest {
  // A code page name; when known, text values that are not UTF-8 are decoded with it.
  std::optional<std::string> encoding_override;
  // Tolerant reading: an early end or a failed section is recorded instead of failing the read.
  bool tolerate_truncation = false;
  // The pair source; dropped when the read ends.
  DxfCodeReader reader;
  // Expected number of entities (the preview passes the file size divided by 300, at least 16).
  uint64_t capacity_hint = 16;
};

struct DxfReadOutcome {
  Document document;
  std::string version_text;      // "AC1015", "UNKNOWN" ...
  Diagnostics diagnostics;       // problems of tolerant reading, located in the stream
  uint64_t sections_read = 0;    // TABLES, BLOCKS, ENTITIES, OBJECTS and ACDSDATA sections entered
  uint64_t records_read = 0;     // records those readers added
  uint64_t failed_sections = 0;  // sections whose reader failed under tolerant reading
  bool tolerate_truncation = false;
  bool end_marker_seen = false;  // the read ended at 0/"EOF"
  bool any_section_read = false;
};

// Reads the whole stream. A failed strict read returns only the error.
[[nodiscard]] Result<DxfReadOutcome> read_dxf(DxfReadRequest request);

// A diagnostic with the code, the severity and the message (cut to 2000 characters), located where
// the reader stands ("file-byte" offsets).
Diagnostic diagnostic_at_stream_offset(const DxfCodeReader& reader, std::string code,
                                       DiagnosticCategory severity, std::string message);

}  // namespace korvidan
