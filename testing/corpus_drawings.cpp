/*
 * Reads each DWG file of the corpus into a document and keeps those the library accepts until the
 * program ends.
 */
#include "testing/corpus_drawings.h"

#include <utility>

#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "testing/corpus.h"

namespace orvane::testing {

const std::vector<CorpusDrawing>& corpus_dwg_drawings() {
  // The static's initialiser runs once, on the first call, even with several threads.
  static const std::vector<CorpusDrawing> read = [] {
    std::vector<CorpusDrawing> out;
    for (const auto& path : corpus_files("dwg", ".dwg")) {
      const auto bytes = read_file(path);
      if (!bytes) continue;
      korvidan::DwgReadInput input;
      input.data = *bytes;
      korvidan::Result<korvidan::DwgReadResult> result = korvidan::read_dwg(std::move(input));
      if (!result) continue;
      out.push_back({path.filename().string(), std::move(result->document)});
    }
    return out;
  }();
  return read;
}

}  // namespace orvane::testing
