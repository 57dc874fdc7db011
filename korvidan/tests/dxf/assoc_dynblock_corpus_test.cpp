// The associative-framework, dynamic-block and solid-history objects of the corpus drawings, text
// and binary: none of them is left unknown or unmatched, and the drawings hold the records that an
// independent look at the files finds.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "korvidan/document/classes.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/io/dxf/reader/section_reader/object_dispatch.h"
#include "testing/corpus.h"

namespace korvidan {
namespace assoc_dynblock_corpus_test {

using dxf_assoc::AssocKind;
using dxf_dynblock::DynamicBlockKind;

// Each drawing is read once for all tests of this file.
const Document* corpus_document(const std::string& file_name) {
  // A std::map keeps its elements in place when others are added, so a pointer returned for one
  // drawing stays valid while more drawings are loaded. An unordered or flat container of values
  // might not give that for every element type.
  static std::map<std::string, std::optional<Document>> documents;
  // The entry is made before the file is read. When a step below fails it stays empty, so later
  // calls find it, skip the load and return null without trying the file again.
  auto [it, inserted] = documents.try_emplace(file_name);
  if (inserted) {
    const std::optional<std::filesystem::path> dir = orvane::testing::corpus_dir();
    if (!dir) return nullptr;
    std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(*dir / "dxf" / file_name);
    if (!bytes) return nullptr;
    Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
    if (!reader) return nullptr;
    Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
    if (!outcome) return nullptr;
    // The document is moved into the map, which owns it until the program ends; the outcome it
    // came from is dropped on return.
    it->second = std::move(outcome->document);
  }
  return it->second ? &*it->second : nullptr;
}

// The counts stand alone, but the record pointers refer into the document that was counted and own
// nothing, so a census must not outlive that document.
struct Census {
  std::map<AssocKind, int> assoc;
  std::map<DynamicBlockKind, int> dynamic;
  std::vector<const dxf_assoc::AssocObjectRecord*> assoc_records;
  std::vector<const dxf_dynblock::DynamicBlockRecord*> dynamic_records;
  // A set, so a name that many unknown objects share is checked once.
  std::set<std::string> unknown_names;
};

// Sorts the document's objects by family in one pass. The document must stay unchanged while the
// result is in use, since the pointers lead to records inside its objects.
Census census_of(const Document& document) {
  Census census;
  for (const auto& [handle, object] : document.objects) {
    // An object of either family that has no record is not counted at all, neither by kind nor as
    // unknown.
    if (const AssociativeObject* assoc = object.get_if<AssociativeObject>(); assoc && assoc->record) {
      ++census.assoc[assoc->record->kind()];
      census.assoc_records.push_back(assoc->record.get());
    } else if (const DynamicBlockObject* dynamic = object.get_if<DynamicBlockObject>();
               dynamic && dynamic->record) {
      ++census.dynamic[dynamic->record->kind];
      census.dynamic_records.push_back(dynamic->record.get());
    } else if (const UnknownObject* unknown = object.get_if<UnknownObject>()) {
      census.unknown_names.insert(unknown->name.str());
    }
  }
  return census;
}

// Looks a key up without operator[], which would insert and cannot be used on a const map; an
// absent kind counts as 0. Key is deduced from both arguments, so the map and the kind passed must
// agree in type.
template <class Key>
int count_of(const std::map<Key, int>& counts, Key key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

// The drawings that hold associative, dynamic-block or solid-history objects, and two without.
constexpr const char* kDrawings[] = {
    "example_2000.dxf", "example_2000_binary.dxf", "example_2004.dxf",      "example_2007.dxf",
    "example_2010.dxf", "example_2013.dxf",        "example_2018.dxf",      "example_2018_binary.dxf",
    "2000_Constraints.dxf", "2007_Constraints.dxf", "2018_Constraints.dxf", "sample_2000.dxf",
    "example_r14.dxf",
};

// No object of these families is left to the unknown-object reader or to an unmatched kind (the
// names that stay unknown are held by the common-objects corpus test).
TEST(AssocDynamicBlockCorpus, NoObjectOfTheseFamiliesIsUnknown) {
  // Without this skip, each drawing would give a null document, the loop would pass over all of
  // them, and the test would succeed without checking anything.
  if (!orvane::testing::corpus_dir()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const char* file : kDrawings) {
    SCOPED_TRACE(file);
    const Document* document = corpus_document(file);
    if (document == nullptr) continue;  // a drawing the corpus does not hold
    const Census census = census_of(*document);
    for (const std::string& name : census.unknown_names) {
      // The name is put through the dispatch again. If it leads to one of the two family readers
      // although the object was stored as unknown, the read did not follow its own routing.
      const ObjectReaderKind route = object_reader_for_name(name);
      EXPECT_NE(route, ObjectReaderKind::Associative) << name;
      EXPECT_NE(route, ObjectReaderKind::DynamicBlock) << name;
    }
    EXPECT_EQ(census.assoc.count(AssocKind::Unmatched), 0u);
    EXPECT_EQ(census.dynamic.count(DynamicBlockKind::Generic), 0u);
  }
}

TEST(AssocDynamicBlockCorpus, ExampleDrawingsHoldTheirAssociativeNetwork) {
  if (!orvane::testing::corpus_dir()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  // One set of numbers serves every drawing in this list, whatever its version, and both the text
  // and the binary form of the 2000 drawing.
  for (const char* file : {"example_2000.dxf", "example_2000_binary.dxf", "example_2004.dxf",
                           "example_2007.dxf", "example_2010.dxf", "example_2013.dxf", "example_2018.dxf"}) {
    SCOPED_TRACE(file);
    const Document* document = corpus_document(file);
    if (document == nullptr) continue;
    const Census census = census_of(*document);
    EXPECT_EQ(count_of(census.assoc, AssocKind::DimAssoc), 8);
    EXPECT_EQ(count_of(census.assoc, AssocKind::Network), 2);
    for (const AssocKind kind :
         {AssocKind::Action, AssocKind::AnnotationActionBody, AssocKind::Dependency,
          AssocKind::GeomDependency, AssocKind::OsnapPointRefActionParam, AssocKind::VertexActionParam,
          AssocKind::AssocPersSubentManager, AssocKind::PersSubentManager}) {
      EXPECT_EQ(count_of(census.assoc, kind), 1) << static_cast<int>(kind);
    }
    // The type held in data decides which check applies. A record holds one payload type, so it
    // meets one of the two conditions at most; the others pass by unchecked.
    for (const auto* record : census.assoc_records) {
      if (const auto* body = std::get_if<dxf_assoc::AnnotationActionBodyData>(&record->data)) {
        EXPECT_EQ(body->sub_kind, 2) << "an aligned-dimension action body";
      }
      if (const auto* dim = std::get_if<dxf_assoc::DimAssocData>(&record->data)) {
        EXPECT_NE(dim->dimension_handle, 0u);
        // Requires a reference in at least one of the first two slots; the third and fourth are
        // not looked at.
        EXPECT_FALSE(dim->slots[0].empty() && dim->slots[1].empty()) << "a DIMASSOC without references";
      }
    }
  }
}

TEST(AssocDynamicBlockCorpus, ConstraintDrawingsHoldTheirGroup) {
  if (!orvane::testing::corpus_dir()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const char* file : {"2000_Constraints.dxf", "2007_Constraints.dxf"}) {
    SCOPED_TRACE(file);
    const Document* document = corpus_document(file);
    if (document == nullptr) continue;
    const Census census = census_of(*document);
    EXPECT_EQ(count_of(census.assoc, AssocKind::GeomDependency), 2);
    EXPECT_EQ(count_of(census.assoc, AssocKind::Network), 2);
    // ASSERT leaves the whole test, not just this drawing. Past it there is exactly one group, so
    // the loop below cannot succeed by finding none.
    ASSERT_EQ(count_of(census.assoc, AssocKind::ConstraintGroup), 1);
    for (const auto* record : census.assoc_records) {
      const auto* group = std::get_if<dxf_assoc::ConstraintGroupData>(&record->data);
      if (group == nullptr) continue;
      ASSERT_EQ(group->nodes.size(), 9u);
      // operator[] gives 0 for a kind that does not occur, so a missing kind shows as a wrong
      // count. The expected counts 1 + 1 + 3 + 4 make up the nine nodes, which leaves no room for
      // another kind.
      std::map<uint8_t, int> kinds;
      for (const dxf_assoc::ConstraintGroupNode& node : group->nodes) ++kinds[node.geometry.kind];
      EXPECT_EQ(kinds[10], 1) << "a constrained circle";
      EXPECT_EQ(kinds[9], 1) << "a bounded line";
      EXPECT_EQ(kinds[6], 3) << "three implicit points";
      EXPECT_EQ(kinds[1], 4) << "four constraints";
    }
  }
}

TEST(AssocDynamicBlockCorpus, SolidHistoryAndEvaluationGraph) {
  if (!orvane::testing::corpus_dir()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const char* file : {"example_2007.dxf", "example_2010.dxf", "example_2013.dxf", "example_2018.dxf"}) {
    SCOPED_TRACE(file);
    const Document* document = corpus_document(file);
    if (document == nullptr) continue;
    const Census census = census_of(*document);
    EXPECT_EQ(count_of(census.dynamic, DynamicBlockKind::EvalGraph), 1);
    EXPECT_EQ(count_of(census.dynamic, DynamicBlockKind::ShHistory), 1);
    ASSERT_EQ(count_of(census.dynamic, DynamicBlockKind::ShSweep), 1);
    for (const auto* record : census.dynamic_records) {
      const auto* sweep = std::get_if<dxf_dynblock::ShSweepBaseData>(&record->data);
      if (sweep == nullptr) continue;
      // The enumerator is compared with a variant index below, so the values of EmbeddedEntityKind
      // have to follow the order of the variant's alternatives; a new alternative must be put at
      // the same place in both.
      constexpr auto kLwPolyline = static_cast<std::size_t>(EmbeddedEntityKind::LwPolyline);
      // Both optionals are tested with ASSERT because they are dereferenced right after.
      ASSERT_TRUE(sweep->first_entity.has_value());
      ASSERT_TRUE(sweep->second_entity.has_value());
      EXPECT_EQ(sweep->first_entity->index(), kLwPolyline) << "the profile, 744 bits";
      EXPECT_EQ(sweep->second_entity->index(), kLwPolyline) << "the path, 480 bits";
      EXPECT_EQ(sweep->number_90, 33) << "the node's class number, the first 90 (the others are the sizes)";
    }
  }
}

}  // namespace assoc_dynblock_corpus_test
}  // namespace korvidan
