// Every DXF drawing of the corpus reads without an error, with the version, layer count, block count
// and model-space entities that an independent reader found. That reader adds a layer "Defpoints" to
// drawings that have none, so its count is one more than the LAYER records of such a file. The binary
// files are compared with their text twins.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "testing/corpus.h"
#include "testing/corpus_reference.h"

namespace korvidan {
namespace dxf_corpus_test {

TEST(DxfCorpusTest, EveryDrawingReadsWithItsVersionAndLayers) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dxf", ".dxf");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const std::filesystem::path& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes);
    Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
    ASSERT_TRUE(reader) << reader.error().to_string();
    Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    EXPECT_TRUE(outcome->end_marker_seen);
    const std::optional<orvane::testing::TablesReference> reference =
        orvane::testing::dxf_tables_reference(path.stem().string());
    ASSERT_TRUE(reference) << "no reference figures for this drawing";
    EXPECT_EQ(outcome->version_text, reference->version);
    const std::size_t extra = outcome->document.layers.get("Defpoints") ? 0 : 1;
    std::string names;
    for (const Layer& layer : outcome->document.layers) names += "'" + layer.name + "' ";
    EXPECT_EQ(outcome->document.layers.size() + extra, reference->layers) << names;
  }
}

// The entity kinds read by their own readers, by the DXF type the reference counts them under.
// Every other record of model space is counted together with the others.
std::string own_type_name(const Entity& entity) {
  switch (entity.kind()) {
    case EntityKind::Point:
      return "POINT";
    case EntityKind::Line:
      return "LINE";
    case EntityKind::Ray:
      return "RAY";
    case EntityKind::XLine:
      return "XLINE";
    case EntityKind::Circle:
      return "CIRCLE";
    case EntityKind::Arc:
      return "ARC";
    case EntityKind::Ellipse:
      return "ELLIPSE";
    case EntityKind::Text:
      return "TEXT";
    case EntityKind::AttributeDefinition:
      return "ATTDEF";
    case EntityKind::MText:
      return "MTEXT";
    case EntityKind::Insert:
      return "INSERT";
    case EntityKind::LwPolyline:
      return "LWPOLYLINE";
    case EntityKind::Polyline2D:
    case EntityKind::Polyline3D:
    case EntityKind::PolygonMesh:
    case EntityKind::PolyfaceMesh:
      return "POLYLINE";
    case EntityKind::ExtendedEntity:
      if (entity.get_if<ExtendedEntity>()->kind == ExtendedEntityKind::ProxyEntity) {
        return "ACAD_PROXY_ENTITY";
      }
      return "other";
    default:
      return "other";
  }
}

std::map<std::string, std::size_t> expected_counts(const std::string& by_type) {
  static const std::vector<std::string> kOwn = {"POINT",  "LINE",       "RAY",     "XLINE",  "CIRCLE",
                                                "ARC",    "ELLIPSE",    "TEXT",    "ATTDEF", "MTEXT",
                                                "INSERT", "LWPOLYLINE", "POLYLINE"};
  // The extended entity records that the reference counts under their own names.
  static const std::vector<std::string> kOwnExtended = {"ACAD_PROXY_ENTITY"};
  std::map<std::string, std::size_t> counts;
  std::istringstream items(by_type);
  std::string item;
  while (std::getline(items, item, ',')) {
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    std::string type = item.substr(0, colon);
    type.erase(0, type.find_first_not_of(' '));
    const std::size_t count = std::stoul(item.substr(colon + 1));
    const bool own = std::find(kOwn.begin(), kOwn.end(), type) != kOwn.end() ||
                     std::find(kOwnExtended.begin(), kOwnExtended.end(), type) != kOwnExtended.end();
    counts[own ? type : "other"] += count;
  }
  return counts;
}

DxfReadOutcome read_corpus_drawing(const std::filesystem::path& path) {
  std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
  EXPECT_TRUE(reader);
  if (!reader) return {};
  Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
  EXPECT_TRUE(outcome) << outcome.error().to_string();
  return outcome ? std::move(*outcome) : DxfReadOutcome{};
}

// The handle of the model space's block record, found by its name in every drawing (example_r14
// calls it "*U" and keeps the true name in extended data; the R12 file calls it "$MODEL_SPACE").
Handle model_space_handle(const Document& document) {
  const BlockRecord* model = document.block_record("*Model_Space");
  EXPECT_TRUE(model) << "no block record \"*Model_Space\"";
  if (model == nullptr) return 0;
  EXPECT_EQ(model->handle, document.header.model_space_block_handle);
  return model->handle;
}

// Model-space entities by type: those owned by the model space's record, and those outside paper
// space whose owner is no block record (the document lists such entities in model space).
std::map<std::string, std::size_t> model_space_counts(const Document& document) {
  const Handle model = model_space_handle(document);
  std::set<Handle> records;
  for (const BlockRecord& record : document.block_records) records.insert(record.handle);
  std::map<std::string, std::size_t> counts;
  for (const SharedEntity& entity : document.entities) {
    const EntityCommon& common = entity->common();
    const bool unowned = !records.contains(common.owner) && common.entity_mode != std::optional<uint8_t>(1);
    if (common.owner == model || unowned) ++counts[own_type_name(*entity)];
  }
  return counts;
}

TEST(DxfCorpusTest, ModelSpaceEntitiesAndBlocksMatchTheReference) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dxf", ".dxf");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const std::filesystem::path& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    // From the corpus README: the blocks and the model-space entities by DXF type of each text
    // drawing; the binary twins are compared below.
    const std::optional<orvane::testing::ModelSpaceReference> reference =
        orvane::testing::dxf_model_space_reference(path.stem().string());
    if (!reference) continue;
    const DxfReadOutcome outcome = read_corpus_drawing(path);
    EXPECT_EQ(outcome.document.block_records.size(), orvane::testing::own_block_count(path.stem().string()));
    const std::map<std::string, std::size_t> counts = model_space_counts(outcome.document);
    EXPECT_EQ(counts, expected_counts(std::string(reference->by_type)));
    std::size_t total = 0;
    for (const auto& [type, count] : counts) total += count;
    EXPECT_EQ(total, reference->entities);
  }
}

TEST(DxfCorpusTest, BinaryDrawingReadsLikeItsTextTwin) {
  const std::optional<std::filesystem::path> dir = orvane::testing::corpus_dir();
  if (!dir || !std::filesystem::exists(*dir / "dxf" / "example_2000_binary.dxf")) {
    GTEST_SKIP() << orvane::testing::kCorpusMissing;
  }
  const DxfReadOutcome binary = read_corpus_drawing(*dir / "dxf" / "example_2000_binary.dxf");
  const DxfReadOutcome text = read_corpus_drawing(*dir / "dxf" / "example_2000.dxf");
  EXPECT_EQ(binary.document.block_records.size(), text.document.block_records.size());
  EXPECT_EQ(model_space_counts(binary.document), model_space_counts(text.document));
  EXPECT_EQ(binary.document.entities.size(), text.document.entities.size());
}

}  // namespace
}  // namespace korvidan
