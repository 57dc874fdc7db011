#pragma once

// What the conversion of records reads besides the record itself: the builder's class tables, and
// the output of one chunk of the record pass.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "korvidan/document/classes.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan {

// The builder's working state that record conversion reads; shared read-only by all record jobs.
struct DwgBuildContext {
  ClassTypeMap class_codes;                                     // class number -> internal type code
  std::unordered_set<int16_t> entity_class_numbers;             // classes (500+) flagged as entities
  std::unordered_map<int16_t, std::string> class_object_names;  // class number -> class name
  std::unordered_map<int16_t, std::string> class_dxf_names;     // class number -> DXF name
  Handle model_space_block = 0;
  Handle paper_space_block = 0;
  DwgVersion version = DwgVersion::AC1015;
};

// The set-up maps of the context, from the document's class list in list order (a later class with
// the same number replaces an earlier one's names). class_codes stays empty until classes are given
// internal type codes.
DwgBuildContext make_build_context(const Document& document);

// One record that a record job had to skip.
struct RecordDiagnostic {
  std::string message;
  const char* code = "";  // "record-read-failed" or "record-decode-panicked"
  Handle handle = 0;
  uint64_t offset = 0;
  int16_t type = 0;  // internal type code
};

// Everything one chunk of the record pass produces, merged by the builder in chunk order. The
// record job converts each record into a scratch output and absorbs it only when the conversion
// ends normally, so a record whose conversion failed leaves nothing behind; every member added here
// must be taken over by absorb().
struct RecordChunkOutput {
  std::vector<SharedEntity> entities;
  std::unordered_map<Handle, Object> objects;
  std::vector<RecordDiagnostic> failures;
  // Read-only copies for the conversion.
  Handle model_space_block = 0;
  Handle paper_space_block = 0;
  DwgVersion version = DwgVersion::AC1015;

  // Moves the entities and objects of `scratch` into this output (objects replace the same handle)
  // and leaves `scratch` empty with its copies intact.
  void absorb(RecordChunkOutput& scratch);
};

}  // namespace korvidan
