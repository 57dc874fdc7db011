#pragma once

// The DWG read driver: a DWG file held in memory becomes a Document and a summary of the read.
// Only the file header can fail a read; every later section that cannot be extracted or decoded
// becomes a diagnostic and a note, and the read goes on with what it has. So do the pages the
// container skips, check values that do not match, a handle map without entries, and a data store
// or summary info section that the file names but that cannot be extracted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "korvidan/document/diagnostics.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dwg/read_input.h"
#include "korvidan/support/error.h"

namespace korvidan {

struct DwgReadSummary {
  std::string version_text;
  Diagnostics diagnostics;          // every diagnostic of the read, in order
  uint64_t sections_extracted = 0;  // "AcDb:Handles" and "AcDb:AcDbObjects" when extracted
  uint64_t handle_count = 0;
  uint64_t records_built = 0;
  uint64_t records_skipped = 0;
  uint64_t entity_count = 0;  // entity records other than BLOCK and ENDBLK
  uint64_t object_count = 0;
  uint64_t table_record_count = 0;
  uint64_t failure_note_count = 0;  // level-3 notes plus the failures dropped from the notes
  bool fail_safe = false;
  bool header_read = false;
  bool objects_decoded = false;  // the object reader was created and the build ran
  uint8_t maintenance_version = 0;
  // The read's allowance (read_input.h): its limit, what the read holds of it at the end, and whether
  // it was spent, so that the read was cut (its "allowance-cut" diagnostic says where).
  uint64_t allowance_limit = 0;
  uint64_t allowance_charged = 0;
  bool allowance_cut = false;
  // Set by the retry rule when this fail-safe read stands in for a normal read that failed or lost
  // the drawing's objects: that read's error text or warning. What the fail-safe read then shows
  // is what could be saved of a damaged file.
  std::optional<std::string> recovered_from;
};

struct DwgReadResult {
  Document document;
  DwgReadSummary summary;
};

// Reads the file of `input` (whose notes move into the document). Normal mode fails only when the
// file header fails; fail-safe mode then returns a new document with the diagnostic
// "file-header-read-failed". Progress: 0, 20, 30, 40, 50, the build's, 930, 970, 1000. The time of
// each step goes to the input's phase timer when it has one.
[[nodiscard]] Result<DwgReadResult> read_dwg(DwgReadInput input);

// The counts of the summary taken from the document, with the driver's counters and flags.
struct DwgReadCounters {
  uint64_t sections_extracted = 0;
  uint64_t handle_count = 0;
  uint64_t records_built = 0;
  uint64_t records_skipped = 0;
  bool fail_safe = false;
  bool header_read = false;
  bool objects_decoded = false;
};
DwgReadSummary build_read_summary(const Document& document, const DwgReadCounters& counters,
                                  Diagnostics diagnostics);

// The warning of a read that lost the drawing's objects: no object was decoded and the handle map or
// the objects section could not be extracted or decoded ("handles-extract-failed",
// "handles-decode-failed", "objects-extract-failed" or "objects-init-failed"); null otherwise. The
// warning lives in the summary's diagnostics.
const Diagnostic* lost_objects_warning(const DwgReadSummary& summary);

// True when a fail-safe read found something to show: objects decoded, a handle map that is not
// empty and records built.
bool is_usable_fail_safe_read(const DwgReadSummary& summary);

// The loader's rule for one file: a normal read first. When it fails (the file header), a
// fail-safe read is used if it is usable, else the read fails with "initial read failed: {e1};
// recovery: {e2}" or "...; recovery found no usable source drawing records" (parse errors). When
// the normal read lost its objects section (lost_objects_warning), a fail-safe read
// replaces it only when usable; otherwise the first result stands. A fail-safe read that is taken
// carries the normal read's error text or warning in `recovered_from`. No read's storage is held
// while another runs: only the normal read's error text or warning stays during the fail-safe read,
// so when the first result stands after all, the file is read normally once more (a third read,
// only for a file that lost its objects and that fail-safe reading cannot bring back).
// `make_input(fail_safe)` gives a fresh input for each read.
[[nodiscard]] Result<DwgReadResult> read_dwg_with_fail_safe_retry(
    const std::function<DwgReadInput(bool fail_safe)>& make_input);

// The same rule over reads that the caller performs: `read(fail_safe)` reads the file once, normal
// or fail-safe (the preview maps the file afresh for each read).
[[nodiscard]] Result<DwgReadResult> read_dwg_with_fail_safe_retry_by(
    const std::function<Result<DwgReadResult>(bool fail_safe)>& read);

}  // namespace korvidan
