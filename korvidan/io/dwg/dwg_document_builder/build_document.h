#pragma once

// The DWG document builder's entry: turns the records of the objects section into the content of
// the document the read driver created.

#include <cstdint>
#include <memory>

#include "korvidan/document/diagnostics.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dwg/dwg_reader/read_input.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan {

// Handed over by the read driver and consumed by the build.
struct DwgBuildInput {
  ObjectReader reader;
  ReaderNotes notes;
  std::shared_ptr<const ProgressCallback> progress;
  bool fail_safe = false;
};

// Stores the callback in the input, releasing any held before.
void set_progress_callback(DwgBuildInput& input, std::shared_ptr<const ProgressCallback> callback);

struct DwgBuildResult {
  ReaderNotes notes;        // the input's notes, then the build's
  Diagnostics diagnostics;  // the build's own, capped like every list of diagnostics
  uint64_t converted = 0;
  uint64_t skipped = 0;
};

// Frames every record of the map in ascending handle order, in chunks of 512 on the current pool,
// and converts each (this body reads the common data and keeps nothing yet). A record that cannot
// be framed, or whose conversion fails, is skipped with a level-3 note and a diagnostic (stage 5,
// section "AcDb:AcDbObjects", its handle, offset and type). Progress: 55, 75, 110, per batch up to
// 870, 875, 925. Never fails.
DwgBuildResult build_document(DwgBuildInput input, Document& document);

}  // namespace korvidan
