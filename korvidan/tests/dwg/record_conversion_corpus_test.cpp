// The record conversion on the drawings of the corpus, each read once through read_dwg: no record
// of a code that has a conversion of its own is left unknown, and the model space holds the
// entities of the drawing's DXF twin, type by type (the big drawing's figures are checked where
// the whole-read test reads it).

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "testing/corpus.h"
#include "testing/corpus_reference.h"
#include "testing/dwg_model_space.h"

namespace korvidan {
namespace record_conversion_corpus_test {

// Entity codes with an arm of their own.
bool entity_code_has_arm(int16_t code) {
  if ((code >= 1 && code <= 8) || (code >= 10 && code <= 41) || (code >= 43 && code <= 47)) return true;
  return code == 74 || code == 77 || code == 78 || code == 498 || (code >= -28 && code <= -1);
}

// Object codes with an arm of their own.
bool object_code_has_arm(int16_t code) {
  return code == 42 || (code >= 72 && code <= 82 && code != 74 && code != 77 && code != 78) || code == 105 ||
         code == 106 || (code >= 120 && code <= 142);
}

// Codes whose arms the library does not have yet: their records are kept unknown meanwhile (none
// at present; a code goes here while its arm waits for a reader).
const std::set<int16_t> kWaitingForReaders = {};

// The code an unknown object's name stands for: "DWG_OBJ_" and a number, or a class name.
std::optional<int16_t> unknown_object_code(std::string_view name) {
  constexpr std::string_view kPrefix = "DWG_OBJ_";
  if (name.starts_with(kPrefix))
    return static_cast<int16_t>(std::stoi(std::string(name.substr(kPrefix.size()))));
  return class_type_code(name);
}

bool is_older_than_r13(const std::string& name) {
  return name.starts_with("r9_") || name.starts_with("r11_") || name.starts_with("r2.10_");
}

struct CorpusRead {
  std::string stem;
  std::unique_ptr<DwgReadResult> read;
};

// Every supported drawing of the corpus's dwg folder, read once for every test of this file.
const std::vector<CorpusRead>& corpus_reads() {
  static const std::vector<CorpusRead> reads = [] {
    std::vector<CorpusRead> out;
    for (const auto& path : orvane::testing::corpus_files("dwg", ".dwg")) {
      const std::string name = path.filename().string();
      if (is_older_than_r13(name)) continue;
      const auto bytes = orvane::testing::read_file(path);
      if (!bytes) {
        ADD_FAILURE() << name << " does not read from disk";
        continue;
      }
      DwgReadInput input;
      input.data = *bytes;
      Result<DwgReadResult> read = read_dwg(std::move(input));
      if (!read) {
        ADD_FAILURE() << name << ": " << read.error().to_string();
        continue;
      }
      out.push_back({path.stem().string(), std::make_unique<DwgReadResult>(std::move(*read))});
    }
    return out;
  }();
  return reads;
}

// Entities a DWG read places in model space that its DXF twin has elsewhere.
struct DwgOnlyEntities {
  std::string_view stem;
  std::string_view type;
  std::size_t count;
};
constexpr DwgOnlyEntities kDwgOnly[] = {
    // Its class is flagged as an entity class, so the record is an entity; its owner is a
    // dictionary, and the builder moves an entity whose owner is no block record to model space.
    // The twin writes it among the objects.
    {"2000_PolyLine2D", "LAYOUTPRINTCONFIG", 1},
};

}  // namespace record_conversion_corpus_test

TEST(RecordConversionCorpus, NoRecordWithAnArmStaysUnknown) {
  namespace t = record_conversion_corpus_test;
  const auto& reads = t::corpus_reads();
  if (reads.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  std::map<int16_t, uint64_t> waiting;
  for (const t::CorpusRead& read : reads) {
    SCOPED_TRACE(read.stem);
    const Document& document = read.read->document;
    for (const SharedEntity& entity : document.entities) {
      const UnknownEntity* unknown = entity->get_if<kind_index(EntityKind::UnknownEntity)>();
      if (!unknown || !t::entity_code_has_arm(unknown->dwg_type)) continue;
      if (t::kWaitingForReaders.contains(unknown->dwg_type)) {
        ++waiting[unknown->dwg_type];
      } else {
        ADD_FAILURE() << "entity " << unknown->common.handle << " of code " << unknown->dwg_type << " ("
                      << unknown->class_name << ") stayed unknown";
      }
    }
    for (const auto& [handle, object] : document.objects) {
      const UnknownObject* unknown = object.get_if<UnknownObject>();
      if (!unknown || !unknown->dwg_record) continue;
      const std::optional<int16_t> code = t::unknown_object_code(unknown->name);
      if (!code || !t::object_code_has_arm(*code)) continue;
      if (t::kWaitingForReaders.contains(*code)) {
        ++waiting[*code];
      } else {
        ADD_FAILURE() << "object " << handle << " of code " << *code << " (" << unknown->name
                      << ") stayed unknown";
      }
    }
  }
  if (!waiting.empty()) {
    std::string codes;
    for (const auto& [code, count] : waiting)
      codes += " " + std::to_string(code) + "x" + std::to_string(count);
    GTEST_SKIP() << "records of codes whose readers have not landed stay unknown meanwhile:" << codes;
  }
}

// example_r13 and example_r14 are compared with their own figures (their twins were saved by a
// newer program that changed entity kinds); every other drawing with a twin in the README table
// with the twin's row.
TEST(RecordConversionCorpus, ModelSpaceByTypeEqualsTheDxfTwin) {
  namespace t = record_conversion_corpus_test;
  const auto& reads = t::corpus_reads();
  if (reads.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  int compared = 0;
  for (const t::CorpusRead& read : reads) {
    const std::optional<orvane::testing::ModelSpaceReference> reference =
        orvane::testing::dwg_model_space_reference(read.stem);
    if (!reference) continue;
    SCOPED_TRACE(read.stem);
    ++compared;
    std::map<std::string, std::size_t> expected = orvane::testing::counts_by_type(reference->by_type);
    for (const t::DwgOnlyEntities& extra : t::kDwgOnly) {
      if (extra.stem == read.stem) expected[std::string(extra.type)] += extra.count;
    }
    EXPECT_EQ(orvane::testing::dwg_model_space_counts(read.read->document), expected);
  }
  EXPECT_GT(compared, 30);
}

}  // namespace korvidan
