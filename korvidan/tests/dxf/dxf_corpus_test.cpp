// Every DXF drawing of the corpus reads without an error, with the version and layer count that an
// independent reader found. That reader adds a layer "Defpoints" to drawings that have none, so its
// count is one more than the LAYER records of such a file. The binary files are compared with their
// text twins.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "testing/corpus.h"

namespace korvidan {
namespace {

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

}  // namespace
}  // namespace korvidan
