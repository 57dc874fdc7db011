#pragma once

// The DWG document builder's entry: turns the records of the objects section into the content of
// the document the read driver created.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "korvidan/document/diagnostics.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/io/dwg/read_input.h"

namespace korvidan {

// Handed over by the read driver and consumed by the build.
struct DwgBuildInput {
  ObjectReader reader;
  ReaderNotes notes;
  std::shared_ptr<const ProgressCallback> progress;
  std::shared_ptr<const PhaseTimer> phase_timer;  // the build's steps (see PhaseTimer)
  bool fail_safe = false;
  // The read's allowance (read_input.h), from which every record kept and every element of its
  // lists takes its bytes; none: no bound (tests of the builder's phases). The size of the file,
  // which a note of a cut read names.
  std::shared_ptr<ReadAllowance> allowance;
  uint64_t file_size = 0;
};

// Stores the callback in the input, releasing any held before.
void set_progress_callback(DwgBuildInput& input, std::shared_ptr<const ProgressCallback> callback);

struct DwgBuildResult {
  ReaderNotes notes;        // the input's notes, then the build's
  Diagnostics diagnostics;  // the build's own, capped like every list of diagnostics
  uint64_t converted = 0;   // table records kept, records committed, polylines completed
  uint64_t skipped = 0;     // records that could not be catalogued, framed, read or decoded
};

// Fills the document (created for the file's version, holding its header variables and classes)
// from the objects section: catalogues every handle, reads the symbol tables, converts every other
// record in parallel and merges the results in handle order, links polylines, attributes and
// owners, makes the handle space safe for new handles, recovers a missing root dictionary and
// missing space block records, marks annotative styles, decodes the entities' extended data and
// lists the modeler entities whose ACIS data lies in the data store. A record that cannot be used
// is skipped with a level-3 note and a diagnostic (category 5, section "AcDb:AcDbObjects", offset
// key "object-section-byte"). Progress 55, 75, 110, up to 870 per batch, 875, 925; the time of each
// step goes to the input's phase timer when it has one. Where the read's allowance is spent, the
// record being read keeps its lists as far as the allowance goes, the records after it in handle
// order are not read, and the build says so once ("allowance-cut"); the result is the same with 1
// or N threads. Never fails.
DwgBuildResult build_document(DwgBuildInput input, Document& document);

// The same with another conversion of single records (tests hand in doubles).
DwgBuildResult build_document(DwgBuildInput input, Document& document, RecordConverter convert);

// Gives every entity but BLOCK, ENDBLK and ATTRIB an owner that is a block record (its owner link
// when given, else its own owner; none goes to paper space for paper-space entities when that
// exists, else to model space; an owner that is no block record goes to model space when that
// exists) and rebuilds every block record's entity list in the drawing's order: the order of the
// record's own owned-entity list when it has one, else of the record offsets when given, else the
// entity list's.
void assign_block_ownership(Document& document,
                            const KeyedHashMap<Handle, std::vector<Handle>>& owned_entities,
                            const KeyedHashMap<Handle, Handle>* owner_links,
                            const KeyedHashMap<Handle, uint64_t>* offsets);

}  // namespace korvidan
