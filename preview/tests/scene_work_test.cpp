// The scene build's work meter on drawings whose loops once cost far more than the meter saw
// (work_drawings.h), at small sizes: each is read from DXF text and built through the clip rules as
// a load does, and the steps the load's one meter counted show what a copy costs. Expected bounds
// come from counting the drawing's copies, names and characters by hand.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "preview/load_input.h"
#include "preview/scene_builder.h"
#include "preview/scene_validation.h"
#include "preview/tests/work_drawings.h"
#include "preview/utf16.h"

namespace scene_work_test {

using orvane::preview::BuildLimits;
using orvane::preview::BuiltScene;

korvidan::Document read(const std::string& text) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  korvidan::Result<korvidan::DxfReadOutcome> outcome =
      korvidan::read_dxf(korvidan::DxfReadRequest{std::nullopt, false, korvidan::DxfCodeReader::text(bytes), 16});
  EXPECT_TRUE(outcome.has_value());
  if (!outcome) return {};
  outcome->document.apply_block_base_points();
  return std::move(outcome->document);
}

BuiltScene load(const std::string& text, const BuildLimits& limits = {}) {
  const korvidan::Document document = read(text);
  BuiltScene built = orvane::preview::build_scene_with_clip_rules(document, limits);
  EXPECT_TRUE(orvane::preview::validate_preview_document(built.scene).has_value());
  return built;
}

// The names of the scene's layers.
std::vector<std::string> layer_names(const CadTqDocument& scene) {
  std::vector<std::string> names;
  for (const SceneLayer& l : scene.layers) {
    names.push_back(orvane::preview::utf8_from_utf16(std::u16string(
        scene.layer_name_chars.begin() + l.name_start, scene.layer_name_chars.begin() + l.name_start + l.name_len)));
  }
  return names;
}

// Drawing an entity costs the meter 32 steps whatever it draws; a reference whose cell or placement
// is not finite adds a few more (its block's handles gathered, the cell), a copy outside the window
// a few for its place. Cut or converted per copy, the drawings below would cost the many times more
// that each case names.
constexpr uint64_t kPerCopy = 48;

TEST(SceneWork, CopiesCostWhatTheyDrawAndNamesAndTextsAreResolvedOnce) {
  const struct {
    const char* what;
    std::string drawing;
    bool overflowing;  // the copies lie under a placement that is not finite
    uint64_t least;    // the steps the load takes at least: what is charged once per block
    uint64_t most;     // and at most
  } cases[] = {
      // 2,500 references of a polyline of 40 bulged vertices (24 pieces each, 960 a copy) under a
      // placement that overflows: skipped, they draw nothing, not even their layer.
      {"bulged polyline under an overflowing placement", work_drawings::overflowing_bulge_copies(40, 2500), true,
       2500, 2500 * kPerCopy + 10'000},
      // 400 references of 20 ellipses of 192 pieces (3,840 a copy).
      {"ellipses under an overflowing placement", work_drawings::overflowing_ellipse_copies(20, 400), true, 400,
       400 * kPerCopy + 10'000},
      // 400 references of an insert with 300 attributes (300 texts placed a copy).
      {"attributes under an overflowing placement", work_drawings::overflowing_attribute_copies(300, 400), true,
       400, 400 * kPerCopy + 10'000},
      // Two layer names of 6,000 bytes on 2 x 15 x 15 copies: hashed once each for the count before
      // the build and once in it (24,000 steps), not for each copy (2,700,000).
      {"long layer names", work_drawings::long_layer_copies(6000, 15), false, 24'000,
       24'000 + 450 * kPerCopy + 10'000},
      // A block name of 6,000 bytes referenced from 15 x 15 copies: looked up once before the build
      // and once in it, not for each copy (1,350,000).
      {"long block name", work_drawings::long_block_name_copies(6000, 15), false, 12'000,
       12'000 + 450 * kPerCopy + 10'000},
      // A TEXT of 6,000 characters in 20 x 20 copies far outside the window: converted once in each
      // of the two builds, each copy its place; not 2,400,000 steps a build.
      {"long text copies outside the window", work_drawings::long_text_copies(6000, 20, 20), false, 12'000,
       2 * (6'000 + 400 * kPerCopy) + 10'000},
      // An MTEXT of 1,500 height codes (6,001 bytes) and one letter in the same copies: its codes resolved
      // once in each build, each copy its one line; not 2,400,000 steps a build.
      {"code-heavy MTEXT copies outside the window", work_drawings::code_heavy_mtext_copies(1500, 20, 20), false,
       12'000, 2 * (6'001 + 400 * kPerCopy) + 10'000},
  };
  for (const auto& c : cases) {
    const BuiltScene built = load(c.drawing);
    EXPECT_FALSE(built.work_spent) << c.what;
    EXPECT_GE(built.work_used, c.least) << c.what;
    EXPECT_LE(built.work_used, c.most) << c.what;
    if (c.overflowing) {
      EXPECT_EQ(built.scene.segments.size(), 1u) << c.what << ": the LINE alone";
      EXPECT_THAT(layer_names(built.scene), ::testing::Not(::testing::Contains("COPIES")))
          << c.what << ": no copy was drawn";
    }
  }
}

TEST(SceneWork, ALongRunIsChargedByItsLength) {
  // One copy of a TEXT of 20,000 characters, far outside the window: each of the two builds of the
  // clip rules converts it once, 20,000 steps, which an allowance of 10,000 does not hold (a run
  // was once a step, whatever its length); an allowance of 100,000 holds both builds.
  const std::string one_copy = work_drawings::long_text_copies(20'000, 1, 1);
  BuildLimits limits;
  limits.work = 10'000;
  const BuiltScene spent = load(one_copy, limits);
  EXPECT_TRUE(spent.work_spent);
  EXPECT_EQ(spent.scene.images.omitted_count, 1u) << "the cut scene says so";
  limits.work = 100'000;
  const BuiltScene whole = load(one_copy, limits);
  EXPECT_FALSE(whole.work_spent);
  EXPECT_EQ(whole.scene.segments.size(), 1u) << "the LINE";
}

TEST(SceneWork, TheCurveTallyAndTheOleFramePassChargeTheMeter) {
  // A budget of 100 segments makes the build cut curves by size, after the tally of 30 references
  // of a block of 40 placements (at 40 scales) of 50 arcs: 2,000 classes, added once for the 30
  // references of one scale. A primitive budget of 0 stops the emission at the model's LINE, so
  // what the meter counts is the tally's, in each of the builds.
  BuildLimits limits;
  limits.budget.segments = 100;
  limits.primitives = 0;
  const BuiltScene tallied = load(work_drawings::scaled_arc_blocks(50, 40, 30, false), limits);
  // Each of the two builds adds the 2,000 classes, sorts them (11 steps each) and weighs them at the
  // 46 tolerances of the search; the classes added once per reference would be 60,000 a build.
  EXPECT_GE(tallied.work_used, 2'000u);
  EXPECT_LE(tallied.work_used, 2 * 2'000u * 100) << "not the block's classes once per reference";

  // The OLE frame pass over 10 x 10 cells of a block holding an invisible frame and 10 INSERTs of
  // itself: 1 + 100 x 12 visits, and the 3,000 bytes of the layer name looked up once. The emission
  // stops at the LINE as above.
  limits = {};
  limits.primitives = 0;
  const BuiltScene walked = load(work_drawings::self_nesting_frame_copies(3000, 10, 10), limits);
  EXPECT_GE(walked.work_used, 1'201u + 3'000u);
  EXPECT_LE(walked.work_used, 3 * (1'201u + 2 * 3'000u + 1'000u)) << "not the name once per visit";
}

TEST(SceneWork, TheClipBuildsOfOneLoadShareOneAllowance) {
  // Copies of a pattern hatch outside the header extents (0, 0) to (10, 10): the build clipped to
  // the extents grown by 3 % draws the LINE alone and finds the drawing reaching far beyond the
  // extents' upper sides, so the clip rules build it again with a window that gives up the margin
  // there. An allowance of one and a half times what either build takes alone holds each build,
  // but not the load of both: one allowance for the load, not one for each build.
  const std::string drawing = work_drawings::hatch_pattern_copies(64, 40, 20, false);
  const korvidan::Document document = read(drawing);
  const orvane::preview::ClipWindow grown{-0.3, -0.3, 10.3, 10.3};
  const orvane::preview::ClipWindow given_up{-0.3, -0.3, 10, 10};
  const uint64_t one_build = std::max(orvane::preview::build_scene(document, grown).work_used,
                                      orvane::preview::build_scene(document, given_up).work_used);
  ASSERT_GT(one_build, 0u);
  BuildLimits limits;
  limits.work = one_build * 3 / 2;
  const BuiltScene shared = orvane::preview::build_scene_with_clip_rules(document, limits);
  EXPECT_TRUE(shared.work_spent);
  EXPECT_EQ(shared.work_used, limits.work);
  EXPECT_EQ(shared.scene.images.omitted_count, 1u) << "the cut scene says so";
}

}  // namespace scene_work_test
