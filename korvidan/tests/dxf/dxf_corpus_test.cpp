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

namespace korvidan {
namespace dxf_corpus_test {

struct Reference {
  std::string version;  // the document's version code ("UNKNOWN" for versions before AC1012)
  std::size_t layers;
};

// From the corpus README: $ACADVER and layer count per drawing. Its reader reports the R13 and R14
// files as AC1015 (it upgrades old drawings on load); here they keep the version their HEADER names.
const std::map<std::string, Reference> kReferences = {
    {"2000_Constraints.dxf", {"AC1015", 2}},
    {"2000_Leader.dxf", {"AC1015", 2}},
    {"2000_PolyLine2D.dxf", {"AC1015", 2}},
    {"2000_PolyLine3D.dxf", {"AC1015", 2}},
    {"2000_entities-2d.dxf", {"AC1015", 2}},
    {"2000_entities-3d.dxf", {"AC1015", 2}},
    {"2007_Arc.dxf", {"AC1021", 2}},
    {"2007_Constraints.dxf", {"AC1021", 2}},
    {"2007_ConstructionLine.dxf", {"AC1021", 2}},
    {"2007_Donut.dxf", {"AC1021", 2}},
    {"2007_Ellipse.dxf", {"AC1021", 2}},
    {"2007_Helix.dxf", {"AC1021", 2}},
    {"2007_Leader.dxf", {"AC1021", 2}},
    {"2007_Line.dxf", {"AC1021", 2}},
    {"2007_Polygon.dxf", {"AC1021", 2}},
    {"2007_Polyline.dxf", {"AC1021", 2}},
    {"2007_RAY.dxf", {"AC1021", 2}},
    {"2007_Text.dxf", {"AC1021", 2}},
    {"2007_circle.dxf", {"AC1021", 2}},
    {"2018_Constraints.dxf", {"AC1032", 2}},
    {"2018_Leader.dxf", {"AC1032", 3}},
    {"example_2000.dxf", {"AC1015", 5}},
    {"example_2004.dxf", {"AC1018", 5}},
    {"example_2007.dxf", {"AC1021", 5}},
    {"example_2010.dxf", {"AC1024", 5}},
    {"example_2013.dxf", {"AC1027", 5}},
    {"example_2018.dxf", {"AC1032", 5}},
    {"example_r12.dxf", {"UNKNOWN", 5}},  // AC1009
    {"example_r13.dxf", {"AC1012", 5}},
    {"example_r14.dxf", {"AC1014", 5}},
    {"sample_2000.dxf", {"AC1015", 3}},
    {"sample_2004.dxf", {"AC1018", 3}},
    {"sample_2007.dxf", {"AC1021", 3}},
    {"sample_2010.dxf", {"AC1024", 3}},
    {"sample_2013.dxf", {"AC1027", 3}},
    {"sample_2018.dxf", {"AC1032", 3}},
    {"sample_r14.dxf", {"AC1014", 3}},
    // The binary saves are not in the README's table (its reader could not open them); these are
    // their own HEADER version and LAYER records, counted the same way. The 2018 binary is a smaller
    // save with three layers and no "Defpoints".
    {"example_2000_binary.dxf", {"AC1015", 5}},
    {"example_2018_binary.dxf", {"AC1032", 4}},
};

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
    const auto reference = kReferences.find(name);
    ASSERT_NE(reference, kReferences.end()) << "no reference figures for this drawing";
    EXPECT_EQ(outcome->version_text, reference->second.version);
    const std::size_t extra = outcome->document.layers.get("Defpoints") ? 0 : 1;
    std::string names;
    for (const Layer& layer : outcome->document.layers) names += "'" + layer.name + "' ";
    EXPECT_EQ(outcome->document.layers.size() + extra, reference->second.layers) << names;
  }
}

// From the corpus README: the blocks and the model-space entities by DXF type of each text drawing.
struct ModelSpaceReference {
  std::size_t blocks;
  std::size_t entities;
  std::string by_type;  // "ARC:1, LINE:2"
};

const std::map<std::string, ModelSpaceReference> kModelSpace = {
    {"2000_Constraints.dxf", {3, 2, "CIRCLE:1, LINE:1"}},
    {"2000_Leader.dxf", {4, 10, "IMAGE:5, LEADER:1, LINE:1, LWPOLYLINE:1, MTEXT:1, MULTILEADER:1"}},
    {"2000_PolyLine2D.dxf", {11, 0, ""}},
    {"2000_PolyLine3D.dxf", {3, 1, "POLYLINE:1"}},
    {"2000_entities-2d.dxf",
     {6, 13,
      "ARC:1, ATTDEF:1, CIRCLE:1, DIMENSION:1, INSERT:2, LINE:1, LWPOLYLINE:1, POINT:1, SHAPE:1, SOLID:1, "
      "TEXT:1, TRACE:1"}},
    {"2000_entities-3d.dxf",
     {6, 14,
      "3DFACE:1, ARC:1, ATTDEF:1, CIRCLE:1, DIMENSION:1, INSERT:2, LINE:1, LWPOLYLINE:1, POINT:1, SHAPE:1, "
      "SOLID:1, TEXT:1, TRACE:1"}},
    {"2007_Arc.dxf", {3, 1, "ARC:1"}},
    {"2007_Constraints.dxf", {3, 2, "CIRCLE:1, LINE:1"}},
    {"2007_ConstructionLine.dxf", {3, 1, "XLINE:1"}},
    {"2007_Donut.dxf", {3, 1, "LWPOLYLINE:1"}},
    {"2007_Ellipse.dxf", {3, 1, "ELLIPSE:1"}},
    {"2007_Helix.dxf", {3, 1, "HELIX:1"}},
    {"2007_Leader.dxf", {4, 10, "IMAGE:5, LEADER:1, LINE:1, LWPOLYLINE:1, MTEXT:1, MULTILEADER:1"}},
    {"2007_Line.dxf", {3, 1, "LINE:1"}},
    {"2007_Polygon.dxf", {3, 1, "LWPOLYLINE:1"}},
    {"2007_Polyline.dxf", {3, 1, "LWPOLYLINE:1"}},
    {"2007_RAY.dxf", {3, 1, "RAY:1"}},
    {"2007_Text.dxf", {3, 1, "MTEXT:1"}},
    {"2007_circle.dxf", {3, 1, "CIRCLE:1"}},
    {"2018_Constraints.dxf", {3, 2, "CIRCLE:1, LINE:1"}},
    {"2018_Leader.dxf", {4, 10, "IMAGE:5, LEADER:1, LINE:1, LWPOLYLINE:1, MTEXT:1, MULTILEADER:1"}},
    {"example_2000.dxf",
     {16, 68,
      "3DFACE:2, 3DSOLID:1, ACAD_TABLE:1, ARC:2, ARC_DIMENSION:1, ATTDEF:2, DIMENSION:9, ELLIPSE:1, HATCH:1, "
      "INSERT:10, LIGHT:1, LINE:8, LWPOLYLINE:11, MLINE:1, MTEXT:1, MULTILEADER:1, POINT:1, POLYLINE:2, "
      "RAY:1, REGION:2, SOLID:1, SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"example_2004.dxf",
     {16, 68,
      "3DFACE:2, 3DSOLID:1, ACAD_TABLE:1, ARC:2, ARC_DIMENSION:1, ATTDEF:2, DIMENSION:9, ELLIPSE:1, HATCH:1, "
      "INSERT:10, LIGHT:1, LINE:8, LWPOLYLINE:11, MLINE:1, MTEXT:1, MULTILEADER:1, POINT:1, POLYLINE:2, "
      "RAY:1, REGION:2, SOLID:1, SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"example_2007.dxf",
     {16, 68,
      "3DFACE:2, 3DSOLID:1, ACAD_TABLE:1, ARC:2, ARC_DIMENSION:1, ATTDEF:2, DIMENSION:9, ELLIPSE:1, HATCH:1, "
      "INSERT:10, LIGHT:1, LINE:8, LWPOLYLINE:11, MLINE:1, MTEXT:1, MULTILEADER:1, POINT:1, POLYLINE:2, "
      "RAY:1, REGION:2, SOLID:1, SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"example_2010.dxf",
     {16, 68,
      "3DFACE:2, 3DSOLID:1, ACAD_TABLE:1, ARC:2, ARC_DIMENSION:1, ATTDEF:2, DIMENSION:9, ELLIPSE:1, HATCH:1, "
      "INSERT:10, LIGHT:1, LINE:8, LWPOLYLINE:11, MLINE:1, MTEXT:1, MULTILEADER:1, POINT:1, POLYLINE:2, "
      "RAY:1, REGION:2, SOLID:1, SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"example_2013.dxf",
     {16, 68,
      "3DFACE:2, 3DSOLID:1, ACAD_TABLE:1, ARC:2, ARC_DIMENSION:1, ATTDEF:2, DIMENSION:9, ELLIPSE:1, HATCH:1, "
      "INSERT:10, LIGHT:1, LINE:8, LWPOLYLINE:11, MLINE:1, MTEXT:1, MULTILEADER:1, POINT:1, POLYLINE:2, "
      "RAY:1, REGION:2, SOLID:1, SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"example_2018.dxf",
     {16, 68,
      "3DFACE:2, 3DSOLID:1, ACAD_TABLE:1, ARC:2, ARC_DIMENSION:1, ATTDEF:2, DIMENSION:9, ELLIPSE:1, HATCH:1, "
      "INSERT:10, LIGHT:1, LINE:8, LWPOLYLINE:11, MLINE:1, MTEXT:1, MULTILEADER:1, POINT:1, POLYLINE:2, "
      "RAY:1, REGION:2, SOLID:1, SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"example_r12.dxf",
     {40, 64,
      "3DFACE:2, ARC:2, ATTDEF:2, DIMENSION:9, INSERT:19, LINE:10, POINT:1, POLYLINE:16, SOLID:1, TEXT:2"}},
    {"example_r13.dxf",
     {38, 67,
      "3DFACE:2, 3DSOLID:1, ARC:2, ATTDEF:2, DIMENSION:9, ELLIPSE:1, INSERT:14, LINE:8, MLINE:1, MTEXT:1, "
      "POINT:1, POLYLINE:13, RAY:1, REGION:2, SOLID:1, SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"example_r14.dxf",
     {37, 67,
      "3DFACE:2, 3DSOLID:1, ACAD_PROXY_ENTITY:1, ARC:2, ATTDEF:2, DIMENSION:9, ELLIPSE:1, HATCH:1, "
      "INSERT:12, LINE:8, LWPOLYLINE:11, MLINE:1, MTEXT:1, POINT:1, POLYLINE:2, RAY:1, REGION:2, SOLID:1, "
      "SPLINE:2, TEXT:2, TOLERANCE:1, WIPEOUT:2, XLINE:1"}},
    {"sample_2000.dxf", {3, 6, "CIRCLE:1, LINE:3, LWPOLYLINE:1, TEXT:1"}},
    {"sample_2004.dxf", {3, 6, "CIRCLE:1, LINE:3, LWPOLYLINE:1, TEXT:1"}},
    {"sample_2007.dxf", {3, 6, "CIRCLE:1, LINE:3, LWPOLYLINE:1, TEXT:1"}},
    {"sample_2010.dxf", {3, 6, "CIRCLE:1, LINE:3, LWPOLYLINE:1, TEXT:1"}},
    {"sample_2013.dxf", {3, 6, "CIRCLE:1, LINE:3, LWPOLYLINE:1, TEXT:1"}},
    {"sample_2018.dxf", {3, 6, "CIRCLE:1, LINE:3, LWPOLYLINE:1, TEXT:1"}},
    {"sample_r14.dxf", {22, 6, "CIRCLE:1, LINE:3, LWPOLYLINE:1, TEXT:1"}},
};

// The reference reader upgrades drawings older than AC1015 on load and reports the blocks of the
// upgraded drawing (20 or 21 more than the R13 and R14 files define). These are the block records the
// files themselves give, one per BLOCK definition. The R12 file has no BLOCK_RECORD table; its
// "$MODEL_SPACE" and "$PAPER_SPACE" are the two space records, so its count is the reference's.
const std::map<std::string, std::size_t> kBlocksOfOldDrawings = {
    {"example_r13.dxf", 18},
    {"example_r14.dxf", 16},
    {"sample_r14.dxf", 2},
};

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
    default:
      return "other";
  }
}

std::map<std::string, std::size_t> expected_counts(const std::string& by_type) {
  static const std::vector<std::string> kOwn = {"POINT",  "LINE",       "RAY",     "XLINE",  "CIRCLE",
                                                "ARC",    "ELLIPSE",    "TEXT",    "ATTDEF", "MTEXT",
                                                "INSERT", "LWPOLYLINE", "POLYLINE"};
  std::map<std::string, std::size_t> counts;
  std::istringstream items(by_type);
  std::string item;
  while (std::getline(items, item, ',')) {
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    std::string type = item.substr(0, colon);
    type.erase(0, type.find_first_not_of(' '));
    const std::size_t count = std::stoul(item.substr(colon + 1));
    const bool own = std::find(kOwn.begin(), kOwn.end(), type) != kOwn.end();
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
    const auto reference = kModelSpace.find(name);
    if (reference == kModelSpace.end()) continue;  // the binary twins: compared below
    const DxfReadOutcome outcome = read_corpus_drawing(path);
    const auto own_count = kBlocksOfOldDrawings.find(name);
    EXPECT_EQ(outcome.document.block_records.size(),
              own_count != kBlocksOfOldDrawings.end() ? own_count->second : reference->second.blocks);
    const std::map<std::string, std::size_t> counts = model_space_counts(outcome.document);
    EXPECT_EQ(counts, expected_counts(reference->second.by_type));
    std::size_t total = 0;
    for (const auto& [type, count] : counts) total += count;
    EXPECT_EQ(total, reference->second.entities);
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
