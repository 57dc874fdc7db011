#pragma once

// The DWG drawings of the corpus as documents, read once per test program, for the corpus tests of
// the readers that look at records across every drawing.

#include <string>
#include <vector>

#include "korvidan/document/document.h"

namespace orvane::testing {

struct CorpusDrawing {
  std::string name;  // the file name
  korvidan::Document document;
};

// Every drawing of the corpus's dwg folder that the library reads, in file-name order; the drawings
// it refuses are left out (the reader's own corpus tests check those). Empty when the corpus is
// absent.
const std::vector<CorpusDrawing>& corpus_dwg_drawings();

}  // namespace orvane::testing
