/*
 * Pairs the corpus drawings by file name and reads either format into a document, with any failure
 * reduced to an empty optional. Separately, it indexes the raw groups of a DXF file in one pass,
 * so that tests can ask what the file itself says, independent of how the reader interprets it.
 * That index is built by the first query and then shared by the later ones.
 */
#include "testing/twin_corpus.h"

#include <algorithm>
#include <string>

#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/support/hex_values.h"
#include "testing/corpus.h"

namespace orvane::testing {

std::vector<std::pair<std::filesystem::path, std::filesystem::path>> twin_drawings() {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> out;
  for (const std::filesystem::path& dwg : corpus_files("dwg", ".dwg")) {
    const std::string stem = dwg.stem().string();
    // The DXF is looked for in a sibling folder: <root>/dwg/a.dwg pairs with <root>/dxf/a.dxf.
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

void DxfRecordGroups::read() const {
  if (records_) return;
  // Set before the file is opened, so a file that does not read is tried once and then answers as
  // an empty one.
  records_.emplace();
  std::optional<std::vector<unsigned char>> bytes = read_file(path_);
  if (!bytes) return;
  korvidan::Result<korvidan::DxfCodeReader> reader = korvidan::DxfCodeReader::open(std::move(*bytes));
  if (!reader) return;
  Groups groups;
  std::optional<uint64_t> own;
  // Closes the record gathered so far. A record without a handle is dropped here, though its type
  // is already noted, and a repeated handle replaces the earlier record.
  const auto keep = [&] {
    if (!groups.empty() && groups.front().second == "CLASS") {
      // The class name is the first group 1. A class without one still adds an empty entry, since
      // the position in the list determines its number.
      const auto name =
          std::find_if(groups.begin(), groups.end(), [](const auto& g) { return g.first == 1; });
      classes_.push_back(name == groups.end() ? std::string() : name->second);
    }
    if (own) records_->insert_or_assign(*own, std::move(groups));
    groups.clear();
    own.reset();
  };
  for (;;) {
    korvidan::Result<std::optional<korvidan::CodePair>> pair = reader->next_pair();
    // The end of the file and a read error both stop the loop; the records gathered until then
    // stay available.
    if (!pair || !*pair) break;
    const korvidan::CodePair& group = **pair;
    if (group.code == 0) {
      keep();
      types_.emplace(group.value);
      groups.emplace_back(0, std::string(group.value));
      continue;
    }
    // Only the first handle counts, so later groups 5 or 105 in the same record do not change its
    // key.
    if (!own && (group.code == 5 || group.code == 105)) {
      if (const std::optional<korvidan::Handle> value = korvidan::parse_hex_digits(group.value)) own = *value;
    }
    groups.emplace_back(group.code, std::string(group.value));
  }
  // No 0 group follows the last record, so it is stored here.
  keep();
}

const DxfRecordGroups::Groups* DxfRecordGroups::of(uint64_t handle) const {
  read();
  const auto found = records_->find(handle);
  return found == records_->end() ? nullptr : &found->second;
}

bool DxfRecordGroups::writes_type(std::string_view type) const {
  read();
  return types_.find(type) != types_.end();
}

std::string_view DxfRecordGroups::class_name(int64_t number) const {
  read();
  // Number 500 is index 0 and 502 is index 2; 499 gives -1 and falls to the empty result.
  const int64_t index = number - 500;
  return index >= 0 && static_cast<uint64_t>(index) < classes_.size()
             ? std::string_view(classes_[static_cast<std::size_t>(index)])
             : std::string_view();
}

}  // namespace orvane::testing
