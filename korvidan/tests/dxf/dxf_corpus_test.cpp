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

#include "korvidan/acis/sat_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "testing/corpus.h"
#include "testing/corpus_reference.h"

namespace korvidan {
namespace dxf_corpus_test {

// Drawings are found through the corpus helpers, read strictly from their bytes and compared with
// figures looked up by file stem. For the entity comparison, model_space_counts turns a document
// into counts by DXF type name, expected_counts turns the reference string into the same form, and
// the two maps must be equal. Both sides put kinds without a name of their own under "other", so
// own_type_name and the name lists in expected_counts have to change together. Drawings named
// "example_20" plus two digits also get a closer check of hatches, dimensions, tables and other
// entities. The binary drawing passes through the same helpers as its text twin.
TEST(DxfCorpusTest, EveryDrawingReadsWithItsVersionAndLayers) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dxf", ".dxf");
  // Without this skip an absent corpus would leave the loop empty and the test would pass without
  // having read a drawing.
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const std::filesystem::path& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
    // An ASSERT ends the whole test at the first drawing that fails it, while the EXPECT checks
    // below let the remaining drawings run. The trace above puts the file name into either kind of
    // message.
    ASSERT_TRUE(bytes);
    Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
    ASSERT_TRUE(reader) << reader.error().to_string();
    Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    EXPECT_TRUE(outcome->end_marker_seen);
    // The lookup goes by the stem, so a drawing added to the corpus needs reference figures as
    // well, or the assertion below fails.
    const std::optional<orvane::testing::TablesReference> reference =
        orvane::testing::dxf_tables_reference(path.stem().string());
    ASSERT_TRUE(reference) << "no reference figures for this drawing";
    EXPECT_EQ(outcome->version_text, reference->version);
    // A drawing with five LAYER records and no "Defpoints" gives 5 + 1 = 6, the figure the
    // reference holds. With a "Defpoints" record of its own nothing is added.
    const std::size_t extra = outcome->document.layers.get("Defpoints") ? 0 : 1;
    // The names serve only the failure message, where they show which layer is surplus or lacking;
    // the quotes make blanks in a name visible.
    std::string names;
    for (const Layer& layer : outcome->document.layers) names += "'" + layer.name + "' ";
    EXPECT_EQ(outcome->document.layers.size() + extra, reference->layers) << names;
    // The lists of the drawings hold what their counts claim: none is noted as cut short.
    for (const ReaderNote& note : outcome->document.notes.entries) {
      EXPECT_EQ(note.text.find("a list claims more entries"), std::string::npos) << note.text;
    }
  }
}

// The DXF type name that the reference counts an entity under. Kinds whose reader is not built yet
// are counted together as "other".
std::string own_type_name(const Entity& entity) {
  // A case that returns a new name needs the same name in the lists of expected_counts. Otherwise
  // this side counts the entity under its name and the expected side under "other", and the maps
  // differ.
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
    // Four kinds of entity share one record name in DXF, so the reference can only count them
    // together.
    case EntityKind::Polyline2D:
    case EntityKind::Polyline3D:
    case EntityKind::PolygonMesh:
    case EntityKind::PolyfaceMesh:
      return "POLYLINE";
    // One kind covers several records here, and the kind inside the record tells them apart. Just
    // the proxy entity has a name in the reference counts, which is why expected_counts lists it
    // separately in kOwnExtended.
    case EntityKind::ExtendedEntity:
      if (entity.get_if<ExtendedEntity>()->kind == ExtendedEntityKind::ProxyEntity) {
        return "ACAD_PROXY_ENTITY";
      }
      return "other";
    case EntityKind::Solid:
      // TRACE and SOLID are read into the same type, so the flag has to bring back the record
      // name; the hatch case below does the same for MPOLYGON.
      return entity.get<Solid>().is_trace ? "TRACE" : "SOLID";
    case EntityKind::Face3D:
      return "3DFACE";
    case EntityKind::Shape:
      return "SHAPE";
    case EntityKind::Spline:
      return "SPLINE";
    case EntityKind::Helix:
      return "HELIX";
    case EntityKind::Mesh:
      return "MESH";
    case EntityKind::Solid3D:
      return "3DSOLID";
    case EntityKind::Region:
      return "REGION";
    case EntityKind::Body:
      return "BODY";
    case EntityKind::RasterImage:
      return "IMAGE";
    case EntityKind::Wipeout:
      return "WIPEOUT";
    case EntityKind::Ole2Frame:
      return "OLE2FRAME";
    case EntityKind::Table:
      return "ACAD_TABLE";
    case EntityKind::Hatch:
      return entity.get<Hatch>().is_mpolygon ? "MPOLYGON" : "HATCH";
    case EntityKind::Dimension: {
      // Arc and large radial dimensions have record names of their own, while the other dimension
      // kinds are all written as DIMENSION.
      const DimensionKind kind = entity.get<Dimension>().kind();
      return kind == DimensionKind::ArcDimension  ? "ARC_DIMENSION"
             : kind == DimensionKind::LargeRadial ? "LARGE_RADIAL_DIMENSION"
                                                  : "DIMENSION";
    }
    case EntityKind::Tolerance:
      return "TOLERANCE";
    case EntityKind::Leader:
      return "LEADER";
    case EntityKind::MultiLeader:
      return "MULTILEADER";
    case EntityKind::MLine:
      return "MLINE";
    case EntityKind::Viewport:
      return "VIEWPORT";
    case EntityKind::Light:
      return "LIGHT";
    default:
      return "other";
  }
}

// Parses a list such as "LINE:3, CIRCLE:2, FOO:4" into {CIRCLE: 2, LINE: 3, other: 4}. The result
// has the form that model_space_counts gives, so the two can be compared as whole maps.
std::map<std::string, std::size_t> expected_counts(const std::string& by_type) {
  static const std::vector<std::string> kOwn = {
      "POINT",     "LINE",      "RAY",           "XLINE",
      "CIRCLE",    "ARC",       "ELLIPSE",       "TEXT",
      "ATTDEF",    "MTEXT",     "INSERT",        "LWPOLYLINE",
      "POLYLINE",  "SOLID",     "TRACE",         "3DFACE",
      "SHAPE",     "SPLINE",    "HELIX",         "MESH",
      "3DSOLID",   "REGION",    "BODY",          "IMAGE",
      "WIPEOUT",   "OLE2FRAME", "ACAD_TABLE",    "HATCH",
      "MPOLYGON",  "DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION",
      "TOLERANCE", "LEADER",    "MULTILEADER",   "MLINE",
      "VIEWPORT",  "LIGHT"};
  // The extended entity records that the reference counts under their own names.
  static const std::vector<std::string> kOwnExtended = {"ACAD_PROXY_ENTITY"};
  std::map<std::string, std::size_t> counts;
  std::istringstream items(by_type);
  std::string item;
  while (std::getline(items, item, ',')) {
    const std::size_t colon = item.find(':');
    // A piece without a colon carries no count and is passed over, so an empty list gives an empty
    // map.
    if (colon == std::string::npos) continue;
    std::string type = item.substr(0, colon);
    // The blank after a comma would otherwise stay in the name, and " CIRCLE" would match no list
    // entry and be counted as "other".
    type.erase(0, type.find_first_not_of(' '));
    // std::stoul throws when no digits follow the colon, so a malformed reference ends the test
    // with an exception instead of a wrong count.
    const std::size_t count = std::stoul(item.substr(colon + 1));
    const bool own = std::find(kOwn.begin(), kOwn.end(), type) != kOwn.end() ||
                     std::find(kOwnExtended.begin(), kOwnExtended.end(), type) != kOwnExtended.end();
    // Adding matters for "other", where several types meet: FOO:4 and BAR:2 must give 6, not the
    // last value.
    counts[own ? type : "other"] += count;
  }
  return counts;
}

// Reads one drawing strictly. An ASSERT cannot be used in a function that returns a value, so each
// failed step is recorded with EXPECT and an empty outcome is returned. The caller then goes on,
// and its comparisons may fail as a consequence of the first message.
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
  // EXPECT_TRUE does not leave the function, so the null pointer has to be caught before the
  // handle is read.
  if (model == nullptr) return 0;
  // The header and the named record must agree because the helpers differ: model_space_counts goes
  // by the record's handle, model_records by the header's.
  EXPECT_EQ(model->handle, document.header.model_space_block_handle);
  return model->handle;
}

// Model-space entities by type: those owned by the model space's record, and those outside paper
// space whose owner is no block record (the document lists such entities in model space).
std::map<std::string, std::size_t> model_space_counts(const Document& document) {
  const Handle model = model_space_handle(document);
  std::set<Handle> records;
  // All block records are gathered first, since an entity is unowned only if its owner is none of
  // them.
  for (const BlockRecord& record : document.block_records) records.insert(record.handle);
  std::map<std::string, std::size_t> counts;
  for (const SharedEntity& entity : document.entities) {
    const EntityCommon& common = entity->common();
    // Entity mode 1 marks paper space. An absent mode is unequal to 1, so an entity with neither a
    // known owner nor a mode counts as model space.
    const bool unowned = !records.contains(common.owner) && common.entity_mode != std::optional<uint8_t>(1);
    if (common.owner == model || unowned) ++counts[own_type_name(*entity)];
  }
  return counts;
}

// Every record whose name has a reader of its own is read by it, in model space, paper space and
// blocks alike: the only unknown entity of the corpus is the proxy entity of example_r14.
void expect_no_unknown_entities(const Document& document) {
  for (const SharedEntity& entity : document.entities) {
    if (const UnknownEntity* unknown = entity->get_if<UnknownEntity>()) {
      EXPECT_EQ(unknown->class_name, "ACAD_PROXY_ENTITY") << "a record left unknown";
    }
  }
}

// Collects the model-space entities of kind K as pointers into the document, which must outlive
// them. The kind has to be compared, as one record type can serve two kinds: solids and regions
// are both Solid3D. Unlike model_space_counts, this leaves out entities whose owner is no block
// record.
template <EntityKind K>
std::vector<const EntityRecord<kind_index(K)>*> model_records(const Document& document) {
  const Handle model = document.header.model_space_block_handle;
  std::vector<const EntityRecord<kind_index(K)>*> records;
  for (const SharedEntity& entity : document.entities) {
    if (entity->kind() == K && entity->common().owner == model)
      records.push_back(&entity->get<kind_index(K)>());
  }
  return records;
}

// The figures an independent reader gave for the drawing of example_2000 to example_2018.
void expect_example_figures(const std::string& stem, const Document& document) {
  // An ASSERT in this helper returns from the helper alone. The checks after it are dropped, but
  // the calling test continues.
  const std::vector<const Hatch*> hatches = model_records<EntityKind::Hatch>(document);
  ASSERT_EQ(hatches.size(), 1u);
  const Hatch& hatch = *hatches[0];
  EXPECT_EQ(hatch.pattern_name, "ANGLE");
  ASSERT_EQ(hatch.boundary_paths.size(), 1u);
  ASSERT_EQ(hatch.boundary_paths[0].edges.size(), 6u);
  for (const HatchEdge& edge : hatch.boundary_paths[0].edges)
    EXPECT_EQ(hatch_edge_kind(edge), HatchEdgeKind::Line);
  EXPECT_EQ(hatch.pattern_lines.size(), 2u);
  EXPECT_EQ(hatch.seed_points.size(), 1u);

  std::map<DimensionKind, int> dimensions;
  for (const Dimension* dimension : model_records<EntityKind::Dimension>(document)) {
    ++dimensions[dimension->kind()];
  }
  // Comparing whole maps also catches a dimension of a kind not listed here. The expected total is
  // 4 + 3 + 1 + 1 + 1 = 10.
  const std::map<DimensionKind, int> expected_dimensions = {{DimensionKind::Linear, 4},
                                                            {DimensionKind::Ordinate, 3},
                                                            {DimensionKind::Aligned, 1},
                                                            {DimensionKind::Angular2Line, 1},
                                                            {DimensionKind::ArcDimension, 1}};
  EXPECT_EQ(dimensions, expected_dimensions);

  const std::vector<const Table*> tables = model_records<EntityKind::Table>(document);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0]->rows.size(), 20u);
  EXPECT_EQ(tables[0]->columns.size(), 9u);
  // Summing over the rows shows that the cells were really read: 20 rows of 9 columns make 180.
  std::size_t cells = 0;
  for (const TableRow& row : tables[0]->rows) cells += row.cells.size();
  EXPECT_EQ(cells, 180u);
  if (stem == "example_2000") {
    ASSERT_TRUE(tables[0]->common.graphics_data());
    EXPECT_EQ(tables[0]->common.graphics_data()->size(), 4576u);
  }

  const std::vector<const Spline*> splines = model_records<EntityKind::Spline>(document);
  ASSERT_EQ(splines.size(), 2u);
  // A multiset leaves the order of the splines open but keeps duplicates. Each pair is control
  // points and knots; 7 + 4 = 11 and 8 + 4 = 12 fit the rule for cubic splines, knots = points +
  // degree + 1.
  std::multiset<std::pair<std::size_t, std::size_t>> spline_sizes;
  for (const Spline* spline : splines)
    spline_sizes.emplace(spline->control_points.size(), spline->knots.size());
  EXPECT_EQ(spline_sizes, (std::multiset<std::pair<std::size_t, std::size_t>>{{7, 11}, {8, 12}}));

  const std::vector<const MLine*> mlines = model_records<EntityKind::MLine>(document);
  ASSERT_EQ(mlines.size(), 1u);
  EXPECT_EQ(mlines[0]->vertices.size(), 4u);

  std::multiset<std::size_t> wipeout_sizes;
  for (const Wipeout* wipeout : model_records<EntityKind::Wipeout>(document)) {
    wipeout_sizes.insert(wipeout->clip_boundary.size());
  }
  EXPECT_EQ(wipeout_sizes, (std::multiset<std::size_t>{5, 13}));

  const std::vector<const MultiLeader*> leaders = model_records<EntityKind::MultiLeader>(document);
  ASSERT_EQ(leaders.size(), 1u);
  ASSERT_EQ(leaders[0]->context.roots.size(), 1u);
  EXPECT_EQ(leaders[0]->context.roots[0].lines.size(), 1u);

  // The stems have equal length and end in a year, so comparing them as text orders them by year:
  // "example_2007" passes and "example_2013" does not.
  if (stem <= "example_2010") {
    std::vector<const Solid3D*> bodies = model_records<EntityKind::Solid3D>(document);
    // Regions use the same record type as solids, so both go into one list and have their SAT text
    // parsed in the same loop.
    for (const Solid3D* region : model_records<EntityKind::Region>(document)) bodies.push_back(region);
    ASSERT_EQ(bodies.size(), 3u);
    for (const Solid3D* body : bodies) {
      const auto model = parse_sat(body->acis.sat_text);
      ASSERT_TRUE(model) << model.error().message;
      EXPECT_GT(model->record_count, 0u);
    }
  }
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
    // Drawings without model-space figures, such as the binary twins, are passed over here.
    if (!reference) continue;
    const DxfReadOutcome outcome = read_corpus_drawing(path);
    EXPECT_EQ(outcome.document.block_records.size(), orvane::testing::own_block_count(path.stem().string()));
    const std::map<std::string, std::size_t> counts = model_space_counts(outcome.document);
    EXPECT_EQ(counts, expected_counts(std::string(reference->by_type)));
    // The total is checked against a separate figure of the reference, so a type left out of its
    // list by type would show even if the maps agreed.
    std::size_t total = 0;
    for (const auto& [type, count] : counts) total += count;
    EXPECT_EQ(total, reference->entities);
    expect_no_unknown_entities(outcome.document);
    const std::string stem = path.stem().string();
    // "example_20" has 10 characters and two digits make 12, so "example_2000" is taken and a
    // longer stem such as "example_2000_binary" is not.
    if (stem.starts_with("example_20") && stem.size() == 12) expect_example_figures(stem, outcome.document);
  }
}

TEST(DxfCorpusTest, BinaryDrawingReadsLikeItsTextTwin) {
  const std::optional<std::filesystem::path> dir = orvane::testing::corpus_dir();
  // The file itself is looked for as well, so a corpus without the binary drawing skips the test
  // instead of failing it.
  if (!dir || !std::filesystem::exists(*dir / "dxf" / "example_2000_binary.dxf")) {
    GTEST_SKIP() << orvane::testing::kCorpusMissing;
  }
  const DxfReadOutcome binary = read_corpus_drawing(*dir / "dxf" / "example_2000_binary.dxf");
  const DxfReadOutcome text = read_corpus_drawing(*dir / "dxf" / "example_2000.dxf");
  EXPECT_EQ(binary.document.block_records.size(), text.document.block_records.size());
  EXPECT_EQ(model_space_counts(binary.document), model_space_counts(text.document));
  // This count covers paper space and block contents too, which the model-space comparison leaves
  // out.
  EXPECT_EQ(binary.document.entities.size(), text.document.entities.size());
  expect_no_unknown_entities(binary.document);
  // Passing the text twin's stem turns on the checks that depend on it: the 4576 bytes of table
  // graphics and the SAT texts.
  expect_example_figures("example_2000", binary.document);
}

}  // namespace dxf_corpus_test
}  // namespace korvidan
