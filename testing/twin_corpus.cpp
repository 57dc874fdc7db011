#include "testing/twin_corpus.h"

#include <string>

#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "testing/corpus.h"

namespace orvane::testing {

std::vector<std::pair<std::filesystem::path, std::filesystem::path>> twin_drawings() {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> out;
  for (const std::filesystem::path& dwg : corpus_files("dwg", ".dwg")) {
    const std::string stem = dwg.stem().string();
    if (stem == "example_r13" || stem == "example_r14") continue;
    const std::filesystem::path dxf = dwg.parent_path().parent_path() / "dxf" / (stem + ".dxf");
    if (std::filesystem::exists(dxf)) out.emplace_back(dwg, dxf);
  }
  return out;
}

std::optional<korvidan::Document> read_dwg_file(const std::filesystem::path& path) {
  std::optional<std::vector<unsigned char>> bytes = read_file(path);
  if (!bytes) return std::nullopt;
  korvidan::DwgReadInput input;
  input.data = *bytes;
  korvidan::Result<korvidan::DwgReadResult> read = korvidan::read_dwg(std::move(input));
  if (!read) return std::nullopt;
  return std::move(read->document);
}

std::optional<korvidan::Document> read_dxf_file(const std::filesystem::path& path) {
  std::optional<std::vector<unsigned char>> bytes = read_file(path);
  if (!bytes) return std::nullopt;
  korvidan::Result<korvidan::DxfCodeReader> reader = korvidan::DxfCodeReader::open(std::move(*bytes));
  if (!reader) return std::nullopt;
  korvidan::Result<korvidan::DxfReadOutcome> read =
      korvidan::read_dxf(korvidan::DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
  if (!read) return std::nullopt;
  return std::move(read->document);
}

}  // namespace orvane::testing
