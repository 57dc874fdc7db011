// Every field of every entity and object record survives a read, a copy, the copy-on-write step,
// the base-point pass and the INSERT explosion. The full dump of each corpus drawing (testing/
// model_dump.h) at three stages is compared with digests taken from the same dumps before the
// records were given their compact form; the dumps do not depend on how the model holds a field.
//
// When a reader starts to fill more fields, the digests change: set ORVANE_PRINT_DUMP_DIGESTS=1 to
// print the new table, and ORVANE_WRITE_DUMPS=<folder> to write the dumps themselves, so that two
// builds can be compared with diff.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/document/insert_explode.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "testing/corpus.h"
#include "testing/model_dump.h"

namespace korvidan {
namespace model_roundtrip_test {

using orvane::testing::dump_document;
using orvane::testing::dump_entity;

uint64_t fnv1a(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// The three dumps of one drawing: as read, after the base-point pass, and every INSERT of the
// document exploded (list order, after the pass).
struct Dumps {
  std::string read;
  std::string based;
  std::string exploded;
};

std::optional<Document> read_drawing(const std::filesystem::path& path) {
  std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
  if (!bytes) return std::nullopt;
  if (path.extension() == ".dwg") {
    DwgReadInput input;
    input.data = *bytes;
    Result<DwgReadResult> result = read_dwg(std::move(input));
    if (!result) return std::nullopt;
    return std::move(result->document);
  }
  Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
  if (!reader) return std::nullopt;
  Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
  if (!outcome) return std::nullopt;
  return std::move(outcome->document);
}

Dumps dumps_of(Document& document) {
  Dumps dumps;
  dumps.read = dump_document(document);
  document.apply_block_base_points();
  dumps.based = dump_document(document);
  for (const SharedEntity& entity : document.entities) {
    const Insert* insert = entity->get_if<Insert>();
    if (!insert) continue;
    for (const Entity& copy : explode_insert(document, *insert).entities) {
      dumps.exploded += dump_entity(copy);
      dumps.exploded += '\n';
    }
  }
  return dumps;
}

struct Digests {
  uint64_t read;
  uint64_t based;
  uint64_t exploded;
};

// Taken with the model as it was before its records were made compact (linux, release build), and
// again when the DWG record conversion and the readers' new fields came in (the DXF explosions kept
// their digests).
const std::map<std::string, Digests> kDigests = {
#include "korvidan/tests/document/model_dump_digests.inc"
};

std::vector<std::filesystem::path> corpus_drawings() {
  std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dxf", ".dxf");
  for (std::filesystem::path& path : orvane::testing::corpus_files("dwg", ".dwg"))
    files.push_back(std::move(path));
  return files;
}

TEST(ModelRoundTripTest, EveryCorpusDrawingDumpsAsBeforeAtEveryStage) {
  const std::vector<std::filesystem::path> files = corpus_drawings();
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  const bool print = std::getenv("ORVANE_PRINT_DUMP_DIGESTS") != nullptr;
  const char* write_folder = std::getenv("ORVANE_WRITE_DUMPS");
  for (const std::filesystem::path& path : files) {
    const std::string name = path.parent_path().filename().string() + "/" + path.filename().string();
    SCOPED_TRACE(name);
    std::optional<Document> document = read_drawing(path);
    if (!document) continue;  // versions the library refuses; the corpus tests check those
    const Dumps dumps = dumps_of(*document);
    const Digests got{fnv1a(dumps.read), fnv1a(dumps.based), fnv1a(dumps.exploded)};
    if (print) {
      std::printf("    {\"%s\", {0x%016llxull, 0x%016llxull, 0x%016llxull}},\n", name.c_str(),
                  static_cast<unsigned long long>(got.read), static_cast<unsigned long long>(got.based),
                  static_cast<unsigned long long>(got.exploded));
    }
    if (write_folder) {
      const std::filesystem::path stem = std::filesystem::path(write_folder) / path.filename();
      std::ofstream(stem.string() + ".read.txt") << dumps.read;
      std::ofstream(stem.string() + ".based.txt") << dumps.based;
      std::ofstream(stem.string() + ".exploded.txt") << dumps.exploded;
    }
    const auto want = kDigests.find(name);
    if (want == kDigests.end()) {
      ADD_FAILURE() << "no digests for this drawing";
      continue;
    }
    EXPECT_EQ(got.read, want->second.read) << "the document as read";
    EXPECT_EQ(got.based, want->second.based) << "after apply_block_base_points";
    EXPECT_EQ(got.exploded, want->second.exploded) << "the INSERT explosions";
  }
}

// A copy, a copy-on-write of a shared record and a move keep every field, boxed ones included; the
// other holder keeps the old record.
TEST(ModelRoundTripTest, CopiesAndCopyOnWriteKeepEveryField) {
  const std::vector<std::filesystem::path> files = corpus_drawings();
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::optional<Document> document = read_drawing(path);
    if (!document) continue;
    for (SharedEntity& element : document->entities) {
      const std::string before = dump_entity(*element);
      const Entity copy = *element;
      ASSERT_EQ(dump_entity(copy), before);
      const SharedEntity other_holder = element;
      Entity& exclusive = make_entity_mut(element);
      ASSERT_NE(&exclusive, other_holder.get());
      ASSERT_EQ(dump_entity(exclusive), before);
      exclusive.common_mut().handle += 1;
      ASSERT_EQ(dump_entity(*other_holder), before);
      Entity moved = std::move(exclusive);
      moved.common_mut().handle -= 1;
      ASSERT_EQ(dump_entity(moved), before);
      exclusive = std::move(moved);
    }
  }
}

}  // namespace model_roundtrip_test
}  // namespace korvidan
