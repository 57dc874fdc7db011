// The scene build's work meter on drawings whose loops once cost far more than the meter saw
// (work_drawings.h), at small sizes: each is read from DXF text and built through the clip rules as
// a load does, and the steps the load's one meter counted show what a copy costs. Expected bounds
// come from counting the drawing's copies, names and characters by hand.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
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
#include "preview/tests/allocation_probe.h"
#include "preview/tests/work_drawings.h"
#include "preview/utf16.h"
#include "testing/dxf_builder.h"

namespace scene_work_test {

using orvane::preview::BuildLimits;
using orvane::preview::BuiltScene;

korvidan::Document read(const std::string& text) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  korvidan::Result<korvidan::DxfReadOutcome> outcome = korvidan::read_dxf(
      korvidan::DxfReadRequest{std::nullopt, false, korvidan::DxfCodeReader::text(bytes), 16});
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
    names.push_back(orvane::preview::utf8_from_utf16(
        std::u16string(scene.layer_name_chars.begin() + l.name_start,
                       scene.layer_name_chars.begin() + l.name_start + l.name_len)));
  }
  return names;
}

// A compiled block keeps the layers its entities name, whatever reference first drew it: block "B"
// holds a LINE on layer "A" (red) and a reference of block "X" (empty) carrying an ATTRIB on layer
// "A"; the model space draws "B" through two references on the layers of the row, in order. Every
// copy of the line and of the attribute is on layer "A", red.
TEST(SceneWork, ACopyDrawsOnTheLayerItsEntityNames) {
  const struct {
    const char* first;
    const char* second;
  } cases[] = {{"A", "C"}, {"A", "0"}, {"0", "C"}};
  for (const auto& c : cases) {
    orvane::testing::DxfBuilder dxf;
    dxf.section("TABLES").table("LAYER");
    dxf.add(0, "LAYER").add(2, "A").add_int(70, 0).add_int(62, 1);
    dxf.add(0, "LAYER").add(2, "C").add_int(70, 0).add_int(62, 5);
    dxf.end_table().end_section();
    dxf.section("BLOCKS");
    dxf.add(0, "BLOCK").add(8, "0").add(2, "X").add_int(70, 0).add_point(10, 0, 0).add(3, "X");
    dxf.add(0, "ENDBLK").add(8, "0");
    dxf.add(0, "BLOCK").add(8, "0").add(2, "B").add_int(70, 0).add_point(10, 0, 0).add(3, "B");
    dxf.add(0, "LINE").add(8, "A").add_point(10, 0, 0).add_point(11, 1, 0);
    dxf.add(0, "INSERT").add(8, "0").add(2, "X").add_point(10, 0, 0).add_int(66, 1);
    dxf.add(0, "ATTRIB")
        .add(8, "A")
        .add_point(10, 0, 1)
        .add_real(40, 1)
        .add(1, "v")
        .add(2, "T")
        .add_int(70, 0);
    dxf.add(0, "SEQEND").add(8, "0");
    dxf.add(0, "ENDBLK").add(8, "0").end_section();
    dxf.section("ENTITIES");
    dxf.add(0, "INSERT").add(8, c.first).add(2, "B").add_point(10, 0, 0);
    dxf.add(0, "INSERT").add(8, c.second).add(2, "B").add_point(10, 5, 0);
    dxf.end_section().eof();
    const BuiltScene built = load(dxf.text());
    const std::string row = std::string(c.first) + " then " + c.second;
    const std::vector<std::string> names = layer_names(built.scene);
    const auto a = static_cast<uint32_t>(std::find(names.begin(), names.end(), "A") - names.begin());
    ASSERT_LT(a, names.size()) << row;
    ASSERT_EQ(built.scene.segments.size(), 2u) << row;
    ASSERT_EQ(built.scene.texts.size(), 2u) << row;
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(built.scene.segments[i].layer, a) << row << ", line " << i;
      EXPECT_EQ(built.scene.segments[i].color, 0x000000FFu) << row << ", line " << i;
      EXPECT_EQ(built.scene.texts[i].layer, a) << row << ", attribute " << i;
      EXPECT_EQ(built.scene.texts[i].color, 0x000000FFu) << row << ", attribute " << i;
    }
  }
}

// Drawing an entity costs the meter a few steps whatever it draws; expanding a reference and placing
// a cell some dozens, a copy outside the window a few more for its place; a text's place about a
// hundred. Cut or converted per copy, the drawings below would cost the many times more that each
// case names.
constexpr uint64_t kPerCopy = 80;
constexpr uint64_t kPerTextCopy = 160;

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
      {"bulged polyline under an overflowing placement", work_drawings::overflowing_bulge_copies(40, 2500),
       true, 2500, 2500 * kPerCopy + 10'000},
      // 400 references of 20 ellipses of 192 pieces (3,840 a copy).
      {"ellipses under an overflowing placement", work_drawings::overflowing_ellipse_copies(20, 400), true,
       400, 400 * kPerCopy + 10'000},
      // 400 references of an insert with 300 attributes (300 texts placed a copy).
      {"attributes under an overflowing placement", work_drawings::overflowing_attribute_copies(300, 400),
       true, 400, 400 * kPerCopy + 10'000},
      // Two layer names of 6,000 bytes on 2 x 15 x 15 copies: hashed once each for the count before
      // the build and once in it (24,000 steps), not for each copy (2,700,000).
      {"long layer names", work_drawings::long_layer_copies(6000, 15), false, 24'000,
       24'000 + 450 * kPerCopy + 10'000},
      // A block name of 6,000 bytes referenced from 15 x 15 copies: looked up once before the build
      // and once in it, not for each copy (1,350,000).
      {"long block name", work_drawings::long_block_name_copies(6000, 15), false, 12'000,
       12'000 + 450 * kPerCopy + 10'000},
      // A TEXT of 6,000 characters in 20 x 20 copies far outside the window: converted once in each
      // of the two builds (1,500 steps, a step for 4 bytes), each copy at most its place; not
      // 600,000 steps a build.
      {"long text copies outside the window", work_drawings::long_text_copies(6000, 20, 20), false, 3'000,
       2 * (1'500 + 400 * kPerTextCopy) + 10'000},
      // An MTEXT of 1,500 height codes (6,001 bytes) and one letter in the same copies: its codes resolved
      // once in each build, each copy its one line; not 2,400,000 steps a build.
      {"code-heavy MTEXT copies outside the window", work_drawings::code_heavy_mtext_copies(1500, 20, 20),
       false, 12'000, 2 * (6'001 + 400 * kPerTextCopy) + 10'000},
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
  // clip rules converts it once, 5,000 steps (a step for 4 bytes), which an allowance of 8,000 does
  // not hold for both (a run was once a step, whatever its length); an allowance of 100,000 holds
  // both builds.
  const std::string one_copy = work_drawings::long_text_copies(20'000, 1, 1);
  BuildLimits limits;
  limits.work = 8'000;
  const BuiltScene spent = load(one_copy, limits);
  EXPECT_TRUE(spent.work_spent);
  EXPECT_EQ(spent.scene.images.omitted_count, 1u) << "the cut scene says so";
  limits.work = 100'000;
  const BuiltScene whole = load(one_copy, limits);
  EXPECT_FALSE(whole.work_spent);
  EXPECT_EQ(whole.scene.segments.size(), 1u) << "the LINE";
}

TEST(SceneWork, TheCurveTallyAndTheOleFramePassChargeTheMeter) {
  // A segment budget of 0 makes the build cut curves by size, after the tally of 30 references of
  // a block of 40 placements (at 40 scales) of 50 arcs: 2,000 classes, added once for the 30
  // references of one scale; and it stops the emission at the model's LINE (the one build of the
  // clip rules), so what the meter counts is the tally's.
  BuildLimits limits;
  limits.budget.segments = 0;
  const BuiltScene tallied = load(work_drawings::scaled_arc_blocks(50, 40, 30, false), limits);
  // The build adds the 2,000 classes, sorts them (11 steps each) and weighs them at the 46
  // tolerances of the search; the classes added once per reference would be 60,000.
  EXPECT_GE(tallied.work_used, 2'000u);
  EXPECT_LE(tallied.work_used, 2'000u * 100) << "not the block's classes once per reference";

  // The OLE frame pass over 10 x 10 cells of a block holding an invisible frame and 10 INSERTs of
  // itself: 1 + 100 x 12 visits of some steps each, and the 3,000 bytes of the layer name looked up
  // once by the pass and once by each of the two counts before the build; not the name once per
  // visit (3,603,000). The emission stops at the LINE as above.
  const BuiltScene walked = load(work_drawings::self_nesting_frame_copies(3000, 10, 10), limits);
  EXPECT_GE(walked.work_used, 1'201u + 3 * 3'000u);
  EXPECT_LE(walked.work_used, 100 * 1'201u + 3 * 3'000u) << "not the name once per visit";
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
  const auto spent = [](const BuiltScene& built) { return built.work_used + built.room; };
  const uint64_t one_build = std::max(spent(orvane::preview::build_scene(document, grown)),
                                      spent(orvane::preview::build_scene(document, given_up)));
  ASSERT_GT(one_build, 0u);
  BuildLimits limits;
  limits.work = one_build * 3 / 2;
  const BuiltScene shared = orvane::preview::build_scene_with_clip_rules(document, limits);
  EXPECT_TRUE(shared.work_spent);
  EXPECT_EQ(spent(shared), limits.work);
  EXPECT_EQ(shared.scene.images.omitted_count, 1u) << "the cut scene says so";
}

// A block "B" holding what `content` writes for a hidden field of `size`, placed by a MINSERT of
// `copies` cells in one row inside the window; block "X" holds one LINE, and the layer table holds
// the frozen layer "FROZEN".
using BlockContent = std::function<void(orvane::testing::DxfBuilder&, uint32_t size)>;

std::string copies_of(const BlockContent& content, uint32_t size, uint32_t copies) {
  orvane::testing::DxfBuilder dxf;
  dxf.section("TABLES").table("LAYER");
  dxf.add(0, "LAYER").add(2, "FROZEN").add_int(70, 1).add_int(62, 7);
  dxf.end_table().end_section();
  dxf.section("BLOCKS");
  dxf.add(0, "BLOCK").add(8, "0").add(2, "X").add_int(70, 0).add_point(10, 0, 0).add(3, "X");
  dxf.add(0, "LINE").add(8, "0").add_point(10, 0, 0).add_point(11, 0.5, 0);
  dxf.add(0, "ENDBLK").add(8, "0");
  dxf.add(0, "BLOCK").add(8, "0").add(2, "B").add_int(70, 0).add_point(10, 0, 0).add(3, "B");
  content(dxf, size);
  dxf.add(0, "ENDBLK").add(8, "0").end_section();
  dxf.section("ENTITIES").add(0, "INSERT").add(8, "0").add(2, "B").add_point(10, 0, 0);
  dxf.add_int(70, copies).add_int(71, 1).add_real(44, 10).add_real(45, 10);
  dxf.end_section().eof();
  return dxf.text();
}

// `count` ATTRIBs after an INSERT that announced them (66 = 1), hidden by the entity's invisible
// flag or by the attribute flag, and the SEQEND.
void hidden_attributes(orvane::testing::DxfBuilder& dxf, uint32_t count, bool by_entity_flag) {
  for (uint32_t i = 0; i < count; ++i) {
    dxf.add(0, "ATTRIB").add(8, "0");
    if (by_entity_flag) dxf.add_int(60, 1);
    dxf.add_point(10, 0, 0).add_real(40, 1).add(1, "v").add(2, "T" + std::to_string(i));
    dxf.add_int(70, by_entity_flag ? 0 : 1);
  }
  dxf.add(0, "SEQEND").add(8, "0");
}

std::string cjk_name(uint32_t characters) {
  std::string name;
  for (uint32_t i = 0; i < characters; ++i) name += "\xE5\xAE\x97";  // U+5B97, next to the mark U+5B8B
  return name;
}

// What a build of the drawing charged and drew, and the blocks it allocated.
struct Charged {
  uint64_t steps = 0;   // its work
  uint64_t output = 0;  // the work of what it drew, at the prices of kOutputWork
  uint64_t growth = 0;  // the most the copies of its growing lists can cost
  uint64_t allocations = 0;
};

Charged charged(const std::string& drawing) {
  const korvidan::Document document = read(drawing);
  orvane::preview::testing::AllocationCount probe;
  const BuiltScene built = orvane::preview::build_scene(document, std::nullopt);
  const uint64_t allocations = probe.blocks();
  EXPECT_TRUE(orvane::preview::validate_preview_document(built.scene).has_value());
  EXPECT_FALSE(built.cut);
  using orvane::preview::kOutputWork;
  const CadTqDocument& s = built.scene;
  uint64_t units = 0;  // the steps of copying the texts' units, by run
  for (const CadTqText& t : s.texts)
    units += (t.text_len + kOutputWork.units_per_step - 1) / kOutputWork.units_per_step;
  return {built.work_used,
          kOutputWork.segment * s.segments.size() + kOutputWork.fill_point * s.fill_points.size() +
              kOutputWork.text_run * s.texts.size() + units,
          // A list that doubles has copied less than twice what it holds, a step for
          // kGrowthBytesPerStep bytes, rounded up at each of its growths (a few dozen at most).
          2 *
                  (32 * s.segments.size() + 16 * s.fill_points.size() + 48 * s.texts.size() +
                   2 * s.text_chars.size()) /
                  orvane::preview::kGrowthBytesPerStep +
              4 * 64,
          allocations};
}

TEST(SceneWork, ACopyIsChargedAConstantPlusWhatItDraws) {
  // For each kind a block may hold: the steps that four more copies of the block add (the build of 5
  // copies less the build of 1) are the work of what they draw (at the prices of kOutputWork), the
  // copies of the lists they grow (four steps a byte those hold, at most), and at most a constant a copy
  // beyond it: the steps of an entity drawn and of a copy walked and its cell placed, for the entity
  // and for the entities of a reference it nests, and the visits of the OLE frame pass. Where a
  // field of the block does not show in what a copy draws (a long layer or style
  // name, many hidden attributes, the attributes of an array reference that the OLE frame pass
  // walks), four more copies cost the same steps and make the same allocations whatever its size:
  // what does not depend on the copy is done once per block, and charged there, a step at least for
  // each byte, attribute or vertex more.
  constexpr uint64_t kPerCopy = 128;
  enum Field { kNone, kHidden, kShows };  // the row's field: none, one that does not show, one that does
  const struct {
    const char* what;
    BlockContent content;
    Field field;
  } cases[] = {
      {"a LINE on a layer of a long name",
       [](auto& d, uint32_t n) {
         d.add(0, "LINE").add(8, "L" + std::string(n, 'n')).add_point(10, 0, 0).add_point(11, 1, 1);
       },
       kHidden},
      {"a POINT, which draws nothing, on a layer of a long name",
       [](auto& d, uint32_t n) { d.add(0, "POINT").add(8, "P" + std::string(n, 'n')).add_point(10, 0, 0); },
       kHidden},
      {"a TEXT whose style is named by many CJK characters",
       [](auto& d, uint32_t n) {
         d.add(0, "TEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add(1, "abc").add(7, cjk_name(n));
       },
       kHidden},
      {"an MTEXT whose style is named by many CJK characters",
       [](auto& d, uint32_t n) {
         d.add(0, "MTEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add(1, "abc").add(7, cjk_name(n));
       },
       kHidden},
      {"an MTEXT of many format codes and one letter",
       [](auto& d, uint32_t n) {
         std::string codes;
         for (uint32_t i = 0; i < n; ++i) codes += "\\H1;";
         d.add(0, "MTEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add(1, codes + "x");
       },
       kHidden},
      {"an MTEXT of many empty lines and one letter",
       [](auto& d, uint32_t n) {
         std::string breaks;
         for (uint32_t i = 0; i < n; ++i) breaks += "\\P";
         d.add(0, "MTEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add(1, breaks + "x");
       },
       kHidden},
      {"a TEXT of many characters, charged by its units",
       [](auto& d, uint32_t n) {
         d.add(0, "TEXT").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add(1, std::string(n + 1, 'x'));
       },
       kShows},
      {"a LINE beside many attribute definitions, which give no copy",
       [](auto& d, uint32_t n) {
         for (uint32_t i = 0; i < n; ++i) {
           d.add(0, "ATTDEF").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add(1, "v").add(3, "P");
           d.add(2, "T" + std::to_string(i)).add_int(70, 0);
         }
         d.add(0, "LINE").add(8, "0").add_point(10, 0, 0).add_point(11, 1, 0);
       },
       kHidden},
      {"a reference carrying attributes hidden by the entity flag",
       [](auto& d, uint32_t n) {
         d.add(0, "INSERT").add(8, "0").add(2, "X").add_point(10, 0, 0).add_int(66, 1);
         hidden_attributes(d, n, true);
       },
       kHidden},
      {"a reference carrying attributes hidden by the attribute flag",
       [](auto& d, uint32_t n) {
         d.add(0, "INSERT").add(8, "0").add(2, "X").add_point(10, 0, 0).add_int(66, 1);
         hidden_attributes(d, n, false);
       },
       kHidden},
      {"an array reference carrying hidden attributes, walked by the OLE frame pass",
       [](auto& d, uint32_t n) {
         d.add(0, "INSERT").add(8, "0").add(2, "F").add_point(10, 0, 0).add_int(70, 2).add_int(71, 1);
         d.add_real(44, 1).add_int(66, 1);
         hidden_attributes(d, n, false);
       },
       kHidden},
      {"a fitted 2D POLYLINE whose frame has many vertices",
       [](auto& d, uint32_t n) {
         d.add(0, "POLYLINE").add(8, "0").add_int(66, 1).add_int(70, 2);
         for (uint32_t i = 0; i < n; ++i) d.add(0, "VERTEX").add(8, "0").add_point(10, i, 1).add_int(70, 16);
         for (int i = 0; i < 3; ++i) d.add(0, "VERTEX").add(8, "0").add_point(10, i, 0).add_int(70, 8);
         d.add(0, "SEQEND").add(8, "0");
       },
       kHidden},
      {"a CIRCLE",
       [](auto& d, uint32_t) { d.add(0, "CIRCLE").add(8, "0").add_point(10, 0, 0).add_real(40, 1); }, kNone},
      {"an ARC",
       [](auto& d, uint32_t) {
         d.add(0, "ARC").add(8, "0").add_point(10, 0, 0).add_real(40, 1).add_real(50, 0).add_real(51, 90);
       },
       kNone},
      {"an ELLIPSE",
       [](auto& d, uint32_t) {
         d.add(0, "ELLIPSE").add(8, "0").add_point(10, 0, 0).add_point(11, 2, 0).add_real(40, 0.5);
         d.add_real(41, 0).add_real(42, 6.283185307179586);
       },
       kNone},
      {"an LWPOLYLINE with a bulge and widths",
       [](auto& d, uint32_t) {
         d.add(0, "LWPOLYLINE").add(8, "0").add_int(90, 3).add_int(70, 1).add_real(43, 0.1);
         d.add_point(10, 0, 0, 0, true)
             .add_real(42, 0.5)
             .add_point(10, 1, 0, 0, true)
             .add_point(10, 1, 1, 0, true);
       },
       kNone},
      {"a SPLINE by its control points",
       [](auto& d, uint32_t) {
         d.add(0, "SPLINE").add(8, "0").add_int(70, 8).add_int(71, 3).add_int(72, 8).add_int(73, 4);
         for (const double k : {0, 0, 0, 0, 1, 1, 1, 1}) d.add_real(40, k);
         for (int i = 0; i < 4; ++i) d.add_point(10, i, i % 2);
       },
       kNone},
      {"a SPLINE by its fit points",
       [](auto& d, uint32_t) {
         d.add(0, "SPLINE").add(8, "0").add_int(70, 8).add_int(71, 3).add_int(74, 5);
         for (int i = 0; i < 5; ++i) d.add_point(11, i, i % 2);
       },
       kNone},
      {"a SOLID and a 3DFACE",
       [](auto& d, uint32_t) {
         d.add(0, "SOLID")
             .add(8, "0")
             .add_point(10, 0, 0)
             .add_point(11, 1, 0)
             .add_point(12, 0, 1)
             .add_point(13, 1, 1);
         d.add(0, "3DFACE")
             .add(8, "0")
             .add_point(10, 0, 0)
             .add_point(11, 1, 0)
             .add_point(12, 1, 1)
             .add_point(13, 0, 1);
       },
       kNone},
      {"a solid HATCH",
       [](auto& d, uint32_t) {
         d.add(0, "HATCH").add(8, "0").add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, "SOLID");
         d.add_int(70, 1).add_int(71, 0).add_int(91, 1).add_int(92, 2).add_int(72, 0).add_int(73, 1).add_int(
             93, 4);
         for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) d.add_point(10, x, y, 0, true);
         d.add_int(97, 0).add_int(75, 0).add_int(76, 1).add_int(98, 0);
       },
       kNone},
      {"a solid HATCH whose ring of many points is simplified",
       [](auto& d, uint32_t n) {
         d.add(0, "HATCH").add(8, "0").add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, "SOLID");
         d.add_int(70, 1).add_int(71, 0).add_int(91, 1).add_int(92, 2).add_int(72, 0).add_int(73, 1);
         d.add_int(93, n + 4);
         for (uint32_t i = 0; i < n + 4; ++i) {
           const double a = 6.283185307179586 * i / (n + 4);
           d.add_point(10, std::cos(a), std::sin(a), 0, true);
         }
         d.add_int(97, 0).add_int(75, 0).add_int(76, 1).add_int(98, 0);
       },
       kShows},
      {"a pattern HATCH",
       [](auto& d, uint32_t) {
         d.add(0, "HATCH").add(8, "0").add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, "LINES");
         d.add_int(70, 0).add_int(71, 0).add_int(91, 1).add_int(92, 2).add_int(72, 0).add_int(73, 1).add_int(
             93, 4);
         for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) d.add_point(10, x, y, 0, true);
         d.add_int(97, 0).add_int(75, 0).add_int(76, 1).add_real(52, 0).add_real(41, 1).add_int(77, 0);
         d.add_int(78, 1).add_real(53, 0).add_real(43, 0).add_real(44, 0).add_real(45, 0).add_real(46, 0.1);
         d.add_int(79, 0).add_int(98, 0);
       },
       kNone},
  };
  for (const auto& c : cases) {
    // The block "F" of the OLE frame row: a LINE, and an OLE2FRAME on a frozen layer, which the
    // pass walks to (and passes over there).
    const BlockContent content = [&](orvane::testing::DxfBuilder& d, uint32_t n) {
      c.content(d, n);
      d.add(0, "ENDBLK").add(8, "0");
      d.add(0, "BLOCK").add(8, "0").add(2, "F").add_int(70, 0).add_point(10, 0, 0).add(3, "F");
      d.add(0, "LINE").add(8, "0").add_point(10, 0, 0).add_point(11, 0, 0.5);
      d.add(0, "OLE2FRAME").add(8, "FROZEN").add_point(10, 0, 1).add_point(11, 1, 0);
    };
    Charged small_one;
    uint64_t small_steps = 0;
    uint64_t small_allocations = 0;
    for (const uint32_t size : {10u, 2000u}) {
      const Charged one = charged(copies_of(content, size, 1));
      const Charged five = charged(copies_of(content, size, 5));
      const uint64_t steps = five.steps - one.steps;
      const uint64_t output = five.output - one.output;
      EXPECT_GE(steps, output) << c.what << ", " << size << ": what the copies draw is charged";
      EXPECT_LE(steps, output + five.growth + 4 * kPerCopy) << c.what << ", " << size;
      if (c.field != kHidden) continue;
      const uint64_t allocations = five.allocations - one.allocations;
      if (size == 10) {
        small_one = one;
        small_steps = steps;
        small_allocations = allocations;
      } else {
        EXPECT_EQ(steps, small_steps)
            << c.what << ": the same steps for more copies, whatever the field's size";
        if (orvane::preview::testing::AllocationCount::available()) {
          EXPECT_EQ(allocations, small_allocations) << c.what << ": the same allocations for more copies";
        }
        EXPECT_GE(one.steps, small_one.steps + (2000 - 10))
            << c.what << ": the larger field is charged, once";
      }
    }
  }
}

// A budget of a two-hundredth of the snapshot budget's caps: a drawing that nearly fills it shows at
// a small size what one that nearly fills the snapshot budget shows at full size.
constexpr orvane::preview::SceneBudget kSmallBudget{orvane::preview::kSnapshotSceneBudget.segments / 200,
                                                    orvane::preview::kSnapshotSceneBudget.texts / 200,
                                                    orvane::preview::kSnapshotSceneBudget.fill_points / 200,
                                                    orvane::preview::kSnapshotSceneBudget.bytes / 200};

// What the items of a scene cost in one build at the prices that the allowance is derived from
// (SceneItemCost): their work, and their room once.
uint64_t items_cost(const CadTqDocument& s, uint64_t builds) {
  using namespace orvane::preview;
  const auto cost = [&](const SceneItemCost& item, uint64_t n) {
    return (n * (builds * item.work + item.room) + item.items - 1) / item.items;
  };
  return cost(kSegmentCost, s.segments.size()) + cost(kTextCost, s.texts.size()) +
         cost(kTextUnitCost, s.text_chars.size()) + cost(kFillPointCost, s.fill_points.size());
}

// Drawings as users draw them, loaded as a drawing file is, with the allowance derived from the
// scene budget (scene_allowance): each draws whole, says it is whole, and takes less than a tenth of
// its allowance; and, but for a few thousand steps of what a load does once (the count before a
// build, the blocks compiled, the layers), its builds cost no more than their items at the prices
// the allowance is derived from, so that the allowance of the caps holds a drawing that fills them.
// The counts are the drawings' own: copies times what a copy draws, or the pieces of the hatch's
// geometry.
TEST(SceneWork, HonestDrawingsDrawWholeWithinTheirAllowance) {
  constexpr uint64_t kOnce = 20'000;
  // What a load of a drawing of the same kind at another size may take beyond it: what the count
  // before the build does for a scene that does not fit its budget (a count of curves by size).
  constexpr uint64_t kFewSteps = 16;
  const struct {
    const char* what;
    std::string drawing;
    std::size_t segments;
    std::size_t texts;
    std::size_t fills;
    std::size_t fill_points;
    double min_x;          // of the scene's extents
    uint64_t builds;       // the builds of its load; 0: what its copies cost is not their items
    uint32_t omitted = 0;  // pictures left out
    std::size_t messages = 0;
    orvane::preview::SceneBudget budget = orvane::preview::kSnapshotSceneBudget;
    uint64_t most_per_item = 0;  // the most work of its load for each segment, text and fill point it keeps
    std::string costs_as = {};   // a drawing of its kind at a small size, whose load takes the same work
  } rows[] = {
      // 100 x 100 copies of a block of 10 LINEs at x >= 5,001, past header extents (0, 0) to (100,
      // 100): the two clipped builds take every copy back, and the third, without a window, draws
      // them all; what the first two made and took back holds no room the third needs.
      {"an array past its extents", work_drawings::array_beyond_extents(10, 100), 100'000, 0, 0, 0, 5001, 3},
      // 120 x 120 copies of a filled hole: a circle of 64 pieces, a ring of 65 points and its
      // separator. Fill points are charged like segments, and draw like them.
      {"an array of filled holes", work_drawings::filled_hole_array(120), 0, 0, 14'400, 14'400 * 66, -0.4, 1},
      // 10,000 references of a block of 200 LINEs: 2,000,000 copies, no count of them cuts.
      {"references of a block of lines", work_drawings::line_block_references(200, 10'000), 2'000'000, 0, 0,
       0, 0, 1},
      // A floor of 5,000 x 5,000 under dashes of 10 and gaps of 10 on lines 10 apart: 500 lines (at 5,
      // 15, ..., 4,995) of 250 dashes (from 0, 20, ..., 4,980), 125,000 pieces of one hatch, where
      // the first 32,768 once stood for them all.
      {"a dashed hatch over a floor", work_drawings::dashed_hatch_floor(5000, 10, 10), 125'000, 0, 0, 0, 0,
       1},
      // A slab of 30,000 x 30,000 under continuous lines at 45 degrees, 3.175 apart, one through the
      // corner at the origin: the lines k from -6,681 to 6,681 lie within the half diagonal, 21,213.2
      // (6,681 x 3.175 = 21,212.175; 6,682 x 3.175 = 21,215.35), 13,363 of one family, where every
      // second one once stood for them.
      {"a line hatch over a slab", work_drawings::diagonal_hatch_slab(30'000, 3.175), 13'363, 0, 0, 0, 0, 1},
      // 316 x 316 copies of a picture that cannot be shown, one record: every copy is left out and
      // counted, and the record's line is said once.
      {"an array of a picture that cannot be shown", work_drawings::frame_array(316), 0, 0, 0, 0, 0, 0,
       99'856, 1},
      // A MINSERT of 99 x 99 cells of a block of one TEXT, a file of some 200 bytes, under a budget
      // of a two-hundredth of the snapshot budget's caps: 9,801 texts of its 10,000, as 1,400 x 1,400
      // cells give 1,960,000 of the snapshot budget's 2,000,000, which the allowance once stopped at
      // 1,493,973.
      {"an array of texts", work_drawings::text_array(99), 0, 9'801, 0, 0, 0, 1, 0, 0, kSmallBudget},
      // Bricks of 32 x 10 over a band of 16,000 x 890, under a budget of a two-hundredth of the
      // snapshot budget's caps (50,000 segments): 89 courses (at y = 2.5, 12.5, ..., 882.5), and
      // 1,000 joints (at x = 8, 24, ..., 15,992) of 45 dashes each, 45,089 pieces that the count
      // before the build does not foresee, so that the segment list grows as they come; where the
      // copies of its growth were charged again and again (twice what it holds), a band that nearly
      // fills the budget, as 400,000 x 7,000 fills the snapshot budget's, was cut.
      {"a brick hatch over a long band", work_drawings::brick_hatch_band(16'000, 890, 2, 0), 45'089, 0, 0, 0,
       0, 1, 0, 0, kSmallBudget},
      // A user-defined hatch over two triangles 1 wide and 2,048 high, 2e9 apart: 2,048 lines cross
      // each, one piece each, 4,096 pieces; the two billion empty lines between are not visited.
      // The same 1e3 apart, and 2e15, 2e17 and 8e18 apart, where the sweep reaches the second
      // triangle in at most 129 probes however far it is and, at the triangles, visits the lines
      // that cross them and one more each. Past 2^53 a line's number is rounded to a double before
      // it places the line, to the nearest multiple of the doubles' spacing there, ties to the even
      // one, and the lines that cross the lower triangle begin at its first candidate, reach +
      // 2,049 below the origin. At 1e17 (doubles 16 apart) the lines from 1e17 - 8 to 1e17 + 2,039
      // cross the upper triangle (2,048) and those from -1e17 - 2,049 to -1e17 - 9 the lower
      // (2,041): 4,089 pieces. At 4e18 (512 apart): 4e18 - 256 to 4e18 + 1,791 (2,048) and -4e18 -
      // 2,049 to -4e18 - 257 (1,793): 3,841.
      {"a hatch over two triangles 2e9 apart", work_drawings::far_triangles_hatch(1e9), 4'096, 0, 0, 0, 0, 1},
      {"a hatch over two triangles 2e3 apart", work_drawings::far_triangles_hatch(1e3), 4'096, 0, 0, 0, 0, 1},
      {"a hatch over two triangles 2e15 apart", work_drawings::far_triangles_hatch(1e15), 4'096, 0, 0, 0, 0,
       1},
      {"a hatch over two triangles 2e17 apart", work_drawings::far_triangles_hatch(1e17), 4'089, 0, 0, 0, 0,
       1},
      {"a hatch over two triangles 8e18 apart", work_drawings::far_triangles_hatch(4e18), 3'841, 0, 0, 0, 0,
       1},
      // 300 references of a block of 500 references of a block of a LINE 0.001 long at its origin
      // and 1,000 arcs about (1e6, 1e6), inside header extents (0, 0) to (10, 10): every copy's box
      // reaches into the window, and every copy keeps its LINE, 150,001 with the model's. The first
      // copy draws its arcs (which carries the drawn extents past the window's right and upper
      // sides) and the build is made again with those margins given up: two builds. In each, a copy
      // that keeps its LINE costs its reference and cell (kReferenceWork, kCellWork), a few
      // questions of the boxes of its block's entities (kSightWork each), the LINE drawn and its
      // segment (some ten steps) and its share of its reference in "B": some 150 steps, not its
      // 1,000 arcs drawn and taken back (some 100,000 steps), which spent the allowance at 31,977
      // lines.
      {.what = "copies of a block whose arcs lie far outside the window beside its LINE",
       .drawing = work_drawings::arcs_beside_kept_lines(1000, 500, 300),
       .segments = 150'001,
       .texts = 0,
       .fills = 0,
       .fill_points = 0,
       .min_x = 1,
       .builds = 0,
       .most_per_item = 2 * 200},
      // A MINSERT of 11,000 x 11,000 cells of a LINE, the window around the last cell alone, in two
      // builds (the first cell, drawn before the block's box is known, reaches beyond the extents'
      // lower left): the cells before the window's row and column are asked as four runs (the rest
      // of the first row, the rows after it but the last two, the last but one, the last row's
      // cells but its last two, which are asked one by one) whatever their number, and the one
      // LINE is drawn for the work it takes
      // in an array of 4 x 4 cells, whose runs are the same, but for the count of curves by size
      // that a scene of 121 million segments takes before each build. Each cell asked on its own
      // cost the 121 million cells dozens of steps each, more than the allowance holds: the LINE
      // was never drawn.
      {.what = "an array that the window sees one cell of",
       .drawing = work_drawings::line_array_seen_at_last_cell(11'000),
       .segments = 1,
       .texts = 0,
       .fills = 0,
       .fill_points = 0,
       .min_x = 10'999,
       .builds = 2,
       .costs_as = work_drawings::line_array_seen_at_last_cell(4)},
  };
  for (const auto& row : rows) {
    BuildLimits limits;
    limits.budget = row.budget;
    limits.work = orvane::preview::scene_allowance(row.budget);
    const BuiltScene built = load(row.drawing, limits);
    EXPECT_EQ(built.scene.segments.size(), row.segments) << row.what;
    EXPECT_EQ(built.scene.texts.size(), row.texts) << row.what;
    EXPECT_EQ(built.scene.fills.size(), row.fills) << row.what;
    EXPECT_EQ(built.scene.fill_points.size(), row.fill_points) << row.what;
    if (row.segments + row.texts + row.fills > 0) {
      EXPECT_NEAR(built.scene.extents.min_x, row.min_x, 1e-9) << row.what;
    }
    EXPECT_FALSE(built.cut) << row.what;
    EXPECT_FALSE(built.scene.budget_cut) << row.what;
    EXPECT_EQ(built.scene.images.omitted_count, row.omitted) << row.what;
    EXPECT_EQ(built.image_messages.size(), row.messages) << row.what;
    EXPECT_LT(built.work_used + built.room, limits.work / 10) << row.what;
    if (row.builds > 0) {
      EXPECT_LE(built.work_used + built.room, items_cost(built.scene, row.builds) + kOnce) << row.what;
    }
    if (row.most_per_item > 0) {
      const uint64_t items =
          built.scene.segments.size() + built.scene.texts.size() + built.scene.fill_points.size();
      EXPECT_LE(built.work_used, row.most_per_item * items) << row.what;
    }
    if (!row.costs_as.empty()) {
      const BuiltScene small = load(row.costs_as, limits);
      EXPECT_LE(built.work_used, small.work_used + kFewSteps) << row.what << ": as much as at a small size";
    }
  }
}

// What a clipped build takes back holds no room: the first build of the array past its extents,
// clipped to the extents grown by 3 %, keeps nothing but its layer "0", and holds the room of that
// layer and the one unit of its name alone, whatever copies it made and took back. It made the first
// (which carried the drawn extents past the window's right side, at x = 5,001.9) and passed the
// 9,999 others over, all of them out of sight (at x = 5,002 to 5,100.9).
TEST(SceneWork, OutputTakenBackHoldsNoRoom) {
  const korvidan::Document document = read(work_drawings::array_beyond_extents(10, 100));
  const BuiltScene clipped =
      orvane::preview::build_scene(document, orvane::preview::ClipWindow{-3, -3, 103, 103});
  EXPECT_TRUE(clipped.scene.segments.empty());
  EXPECT_EQ(clipped.drawn_extents.max_x, 5001.9) << "the first copy was made, the others passed over";
  using orvane::preview::kOutputMemory;
  EXPECT_EQ(clipped.room, orvane::preview::room_steps(kOutputMemory.layer + kOutputMemory.unit));
}

// A block "B" holding what `content` writes, placed by a MINSERT of `cells` cells in one row from
// (10.5, 0), 1 apart; built once, clipped to (0, -10) to (10, 10). Each cell's copy lies
// right of the window by what it holds at its insertion point and beyond: only what the content
// reaches out to the left brings it into the window.
constexpr orvane::preview::ClipWindow kRightOfCopies{0, -10, 10, 10};
std::string copies_right_of_window(const BlockContent& content, uint32_t cells) {
  orvane::testing::DxfBuilder dxf;
  dxf.section("BLOCKS");
  dxf.add(0, "BLOCK").add(8, "0").add(2, "C").add_int(70, 0).add_point(10, 0, 0).add(3, "C");
  dxf.add(0, "LINE").add(8, "0").add_point(10, 0, 0).add_point(11, -4, 0);
  dxf.add(0, "ENDBLK").add(8, "0");
  dxf.add(0, "BLOCK").add(8, "0").add(2, "B").add_int(70, 0).add_point(10, 0, 0).add(3, "B");
  content(dxf, 0);
  dxf.add(0, "ENDBLK").add(8, "0").end_section();
  dxf.section("ENTITIES").add(0, "INSERT").add(8, "0").add(2, "B").add_point(10, 10.5, 0);
  dxf.add_int(70, cells).add_int(71, 1).add_real(44, 1).add_real(45, 1);
  dxf.end_section().eof();
  return dxf.text();
}

// Copies of a block that no cell brings near the clip window are passed over before they are drawn:
// the build draws what the cells that reach the window draw, exactly, and no more. Each row's block
// reaches out to the left of its insertion point by what its geometry sweeps out beyond its stored
// points (an arc's bulge, a circle's or an ellipse's side, a spline's hull, a text's box, a nested
// block, a hatch's boundary): its cells at x = 10.5, 11.5, ... reach the window up to the row's
// count, and every copy of those keeps all it draws (its pieces, texts or fill points). Copies whose
// stored points alone would be taken for what they draw would all be passed over after the first.
TEST(SceneWork, CopiesOutOfSightArePassedOverAndNoOthers) {
  const struct {
    const char* what;
    BlockContent content;
    std::size_t reaching;   // the cells that reach the window
    std::size_t segments;   // of each such copy
    std::size_t texts = 0;  // of each such copy
    std::size_t fill_points = 0;
  } rows[] = {
      // From (0, 4) to (0, 0) with bulge 1: a half turn counterclockwise, through (-2, 2): 24 pieces.
      {"a bulged polyline",
       [](auto& d, uint32_t) {
         d.add(0, "LWPOLYLINE").add(8, "0").add_int(90, 2).add_int(70, 0);
         d.add_point(10, 0, 4, 0, true).add_real(42, 1).add_point(10, 0, 0, 0, true);
       },
       2, 24},
      // Centre (0, 2), radius 2, from 90 to 270 degrees: 24 pieces out to x = -2.
      {"an arc",
       [](auto& d, uint32_t) {
         d.add(0, "ARC").add(8, "0").add_point(10, 0, 2).add_real(40, 2).add_real(50, 90).add_real(51, 270);
       },
       2, 24},
      // A circle of a block takes the 48 pieces of a full ellipse.
      {"a circle",
       [](auto& d, uint32_t) { d.add(0, "CIRCLE").add(8, "0").add_point(10, 0, 2).add_real(40, 2); }, 2, 48},
      // Major axis (0, 2), ratio 1: its minor axis (-2, 0) reaches x = -2; 48 pieces.
      {"an ellipse",
       [](auto& d, uint32_t) {
         d.add(0, "ELLIPSE").add(8, "0").add_point(10, 0, 2).add_point(11, 0, 2).add_real(40, 1);
         d.add_real(41, 0).add_real(42, 6.283185307179586);
       },
       2, 48},
      // A TEXT "abc" of height 1 at (2, 0): its box for the clip test reaches (3 + 2) heights either
      // way, to x = -3: the cells at 10.5, 11.5 and 12.5 reach the window.
      {"a text",
       [](auto& d, uint32_t) {
         d.add(0, "TEXT").add(8, "0").add_point(10, 2, 0).add_real(40, 1).add(1, "abc");
       },
       3, 0, 1},
      // An MTEXT of two lines "ab" and "cd", height 1, attached top left at (2, 0): its lines are
      // placed at (2, -1) and 5/3 lower, each reaching (2 + 2) heights either way, to x = -2.
      {"a two-line MTEXT",
       [](auto& d, uint32_t) {
         d.add(0, "MTEXT").add(8, "0").add_point(10, 2, 0).add_real(40, 1).add_int(71, 1).add(1, "ab\\Pcd");
       },
       2, 0, 2},
      // A reference at (2, 0) of block "C", a LINE from (0, 0) to (-4, 0): it reaches x = -2.
      {"a nested block",
       [](auto& d, uint32_t) { d.add(0, "INSERT").add(8, "0").add(2, "C").add_point(10, 2, 0); }, 2, 1},
      // A solid triangle (0, 0), (-2, 1), (0, 2): its ring of 3 points, closed (4), and a separator.
      {"a solid hatch",
       [](auto& d, uint32_t) {
         d.add(0, "HATCH").add(8, "0").add_point(10, 0, 0, 0).add_point(210, 0, 0, 1).add(2, "SOLID");
         d.add_int(70, 1).add_int(71, 0).add_int(91, 1).add_int(92, 2).add_int(72, 0).add_int(73, 1);
         d.add_int(93, 3);
         for (const auto& [x, y] : {std::pair{0, 0}, {-2, 1}, {0, 2}}) d.add_point(10, x, y, 0, true);
         d.add_int(97, 0).add_int(75, 0).add_int(76, 1).add_int(98, 0);
       },
       2, 0, 0, 5},
  };
  for (const auto& row : rows) {
    const korvidan::Document document = read(copies_right_of_window(row.content, 20));
    const BuiltScene built = orvane::preview::build_scene(document, kRightOfCopies);
    EXPECT_EQ(built.scene.segments.size(), row.reaching * row.segments) << row.what;
    EXPECT_EQ(built.scene.texts.size(), row.reaching * row.texts) << row.what;
    EXPECT_EQ(built.scene.fill_points.size(), row.reaching * row.fill_points) << row.what;
    EXPECT_FALSE(built.cut) << row.what;
  }

  // A spline of degree 2 through the control points (0, 0), (-4, 2), (0, 4): its middle, at x = -2,
  // brings the cells at 10.5 and 11.5 into the window, each copy sampled alike.
  const BlockContent spline = [](auto& d, uint32_t) {
    d.add(0, "SPLINE").add(8, "0").add_int(70, 8).add_int(71, 2).add_int(72, 6).add_int(73, 3);
    for (const double k : {0, 0, 0, 1, 1, 1}) d.add_real(40, k);
    for (const auto& [x, y] : {std::pair{0, 0}, {-4, 2}, {0, 4}}) d.add_point(10, x, y);
  };
  const BuiltScene one =
      orvane::preview::build_scene(read(copies_right_of_window(spline, 1)), kRightOfCopies);
  const BuiltScene twenty =
      orvane::preview::build_scene(read(copies_right_of_window(spline, 20)), kRightOfCopies);
  ASSERT_GT(one.scene.segments.size(), 0u);
  EXPECT_EQ(twenty.scene.segments.size(), 2 * one.scene.segments.size());
  EXPECT_NEAR(twenty.scene.extents.min_x, 8.5, 1e-9);

  // 10,000 copies of a block of 100 quarter arcs on a layer the table does not hold, all far right
  // of the window and reaching far above it (but not below: they rise from y = 1): the first copy is
  // drawn (placing the layer among the scene's, as every copy would, and carrying the drawn extents
  // past the window's right and upper sides) and taken back, the other 9,999 passed over, each at
  // the steps of placing its cell and asking (kCellWork, kSightWork): far less than the 400 steps
  // of drawing the arcs of one copy (kEntityWork each) would cost them. The first copy's arcs cost
  // less than 400 steps each (12 pieces, their clip test and their taking back).
  const BlockContent arcs = [](auto& d, uint32_t) {
    for (int i = 0; i < 100; ++i) {
      d.add(0, "ARC")
          .add(8, "ARCS")
          .add_point(10, 100, 1)
          .add_real(40, 1 + i)
          .add_real(50, 0)
          .add_real(51, 90);
    }
  };
  const BuiltScene distant =
      orvane::preview::build_scene(read(copies_right_of_window(arcs, 10'000)), kRightOfCopies);
  EXPECT_TRUE(distant.scene.segments.empty());
  EXPECT_THAT(layer_names(distant.scene), ::testing::Contains("ARCS"));
  using orvane::preview::kCellWork;
  using orvane::preview::kSightWork;
  EXPECT_LT(distant.work_used, 9'999u * 100 * orvane::preview::kEntityWork);
  EXPECT_LE(distant.work_used, 9'999u * (kCellWork + kSightWork) + 100 * 400)
      << "the steps of a cell a copy passed over";
}

// What a clipped build keeps of copies that reach into the window is what drawing every entity of
// every copy and taking back each that touches nothing keeps: of the unclipped build's segments and
// texts, those that touch the window, in the same order (a LINE draws one segment and a TEXT one
// text, so the clip test keeps each by its own box: a segment's ends, a text's square of (length +
// 2) heights about its place); and its drawn extents pass the same sides of the window (0, 0) to
// (10, 10). Each row's blocks hold entities in view and far out of it, interleaved, or lay out an
// array that the window sees part of. Where the window sees a small part of many copies, the
// clipped build costs less than a quarter of drawing them all.
namespace seen_copies {

using Dxf = orvane::testing::DxfBuilder;
constexpr orvane::preview::ClipWindow kWindow{0, 0, 10, 10};

void line(Dxf& d, double x0, double y0, double x1, double y1) {
  d.add(0, "LINE").add(8, "0").add_point(10, x0, y0).add_point(11, x1, y1);
}
void text(Dxf& d, double x, double y, const char* value) {
  d.add(0, "TEXT").add(8, "0").add_point(10, x, y).add_real(40, 1).add(1, value);
}

// An INSERT of the block at (x, y): an array of columns x rows cells `across` and `up` apart when
// not 1 x 1, turned by `degrees`, mirrored when `mirrored`.
struct Cells {
  uint32_t columns = 1;
  uint32_t rows = 1;
  double across = 0;
  double up = 0;
  double degrees = 0;
  bool mirrored = false;
};
void insert(Dxf& d, const char* block, double x, double y, const Cells& cells = {}) {
  d.add(0, "INSERT").add(8, "0").add(2, block).add_point(10, x, y);
  if (cells.mirrored) d.add_real(41, -1);
  if (cells.degrees != 0) d.add_real(50, cells.degrees);
  if (cells.columns != 1 || cells.rows != 1) {
    d.add_int(70, cells.columns).add_int(71, cells.rows).add_real(44, cells.across).add_real(45, cells.up);
  }
}

// The blocks that `blocks` writes, and the model space that `model` writes.
template <class Blocks, class Model>
std::string drawing(Blocks blocks, Model model) {
  Dxf d;
  d.section("BLOCKS");
  blocks(d);
  d.end_section().section("ENTITIES");
  model(d);
  d.end_section().eof();
  return d.text();
}
Dxf& begin_block(Dxf& d, const char* name) {
  return d.add(0, "BLOCK").add(8, "0").add(2, name).add_int(70, 0).add_point(10, 0, 0).add(3, name);
}
Dxf& end_block(Dxf& d) {
  return d.add(0, "ENDBLK").add(8, "0");
}

// A block "L" of one LINE from (0, 0) to (0.5, 0.2).
void short_line_block(Dxf& d) {
  begin_block(d, "L");
  line(d, 0, 0, 0.5, 0.2);
  end_block(d);
}

bool touches(double x0, double y0, double x1, double y1) {
  return kWindow.max_y >= y0 && kWindow.max_x >= x0 && x1 >= kWindow.min_x && y1 >= kWindow.min_y;
}

// The sides of the window that the box passes: left, bottom, right, top.
std::array<bool, 4> sides_passed(const orvane::preview::SceneBox& d) {
  return {d.min_x<kWindow.min_x, d.min_y<kWindow.min_y, d.max_x> kWindow.max_x, d.max_y> kWindow.max_y};
}

TEST(SceneWork, CopiesInSightKeepWhatDrawingEveryEntityKeeps) {
  const struct {
    const char* what;
    std::string drawing;
    bool small_part;  // the window sees a small part of many copies
  } rows[] = {
      // 20 short LINEs in view and 20 far out of it in block order by turns, right and above or right
      // and below: 3 x 4 copies across the window's right and upper sides (the cells at x = 10 and y
      // = 10 touch them), then a mirrored copy, whose far lines lie left, beyond a side that no copy
      // passed before it.
      {"lines in view and far out of it by turns",
       drawing(
           [](Dxf& d) {
             begin_block(d, "B");
             for (int i = 0; i < 40; ++i) {
               if (i % 2 == 0) {
                 line(d, 0.1 * i, 0, 0.1 * i, 1);
               } else if (i % 4 == 1) {
                 line(d, 500 + i, 500, 501 + i, 500);
               } else {
                 line(d, 800, -300 - i, 800, -301 - i);
               }
             }
             end_block(d);
           },
           [](Dxf& d) {
             insert(d, "B", 4, 1, {3, 4, 3, 3});
             insert(d, "B", 6, 2, {.mirrored = true});
           }),
       false},
      // TEXTs "abc" at (-3, 2), reaching the window (to x = 2), and at (-8, 2), not reaching it (to x
      // = -3); a TEXT "a" at (13, 5), reaching it at x = 10; a LINE far above, one in view: in two
      // copies, 4 apart.
      {"texts outside the window whose squares reach into it",
       drawing(
           [](Dxf& d) {
             begin_block(d, "T");
             text(d, -3, 2, "abc");
             line(d, 600, 600, 601, 600);
             text(d, -8, 2, "abc");
             line(d, 1, 1, 2, 2);
             text(d, 13, 5, "a");
             end_block(d);
           },
           [](Dxf& d) {
             insert(d, "T", 0, 0);
             insert(d, "T", 0, 4);
           }),
       false},
      // A block of a LINE in view, an array of 4 x 4 references of "I" (a LINE 1 long) in view, and
      // single references of "I" far right and far left and a LINE far above, by turns, in 2 x 2
      // copies 5 apart.
      {"references nested in the copies",
       drawing(
           [](Dxf& d) {
             begin_block(d, "I");
             line(d, 0, 0, 1, 0);
             end_block(d);
             begin_block(d, "B");
             line(d, 0.5, 0.5, 1, 1);
             insert(d, "I", 700, 700);
             insert(d, "I", 0, 0, {4, 4, 2, 2});
             insert(d, "I", -700, 3);
             line(d, 0, 900, 1, 900);
             end_block(d);
           },
           [](Dxf& d) {
             insert(d, "B", 1, 1, {2, 2, 5, 5});
           }),
       false},
      // 60 x 60 cells 0.7 apart, turned by 30 degrees and mirrored, from (-2.5, -23): the window lies
      // about the middle of the array, some 200 of its 3,600 cells.
      {"a turned, mirrored array seen about its middle",
       drawing(short_line_block,
               [](Dxf& d) {
                 insert(d, "L", -2.5, -23, {60, 60, 0.7, 0.7, 30, true});
               }),
       true},
      // One row of 2,000 cells 0.25 apart from (-250, 5): the window sees some 40 of them.
      {"an array one row high",
       drawing(short_line_block,
               [](Dxf& d) {
                 insert(d, "L", -250, 5, {2000, 1, 0.25, 1});
               }),
       true},
      // 3 columns 0 apart (one on another) and 200 rows stepping 1.5 down from (5, 250): the window
      // sees the rows from y = 9.99... down to 0, 7 of them.
      {"an array whose rows step down and whose columns stand still",
       drawing(short_line_block,
               [](Dxf& d) {
                 insert(d, "L", 5, 250, {3, 200, 0, -1.5});
               }),
       true},
  };
  for (const auto& row : rows) {
    const korvidan::Document document = read(row.drawing);
    const BuiltScene all = orvane::preview::build_scene(document, std::nullopt);
    const BuiltScene clipped = orvane::preview::build_scene(document, kWindow);
    ASSERT_FALSE(all.cut) << row.what;
    ASSERT_FALSE(clipped.cut) << row.what;
    std::vector<CadTqSegment> expected;
    for (const CadTqSegment s : all.scene.segments) {
      if (touches(std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2), std::max(s.y1, s.y2)))
        expected.push_back(s);
    }
    ASSERT_GT(expected.size(), 0u) << row.what;
    ASSERT_LT(expected.size(), all.scene.segments.size()) << row.what;
    ASSERT_EQ(clipped.scene.segments.size(), expected.size()) << row.what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const CadTqSegment s = clipped.scene.segments[i];
      EXPECT_TRUE(s.x1 == expected[i].x1 && s.y1 == expected[i].y1 && s.x2 == expected[i].x2 &&
                  s.y2 == expected[i].y2)
          << row.what << ", segment " << i;
    }
    std::vector<CadTqText> texts;
    for (const CadTqText& t : all.scene.texts) {
      const double half = (std::max<double>(t.text_len, 1) + 2) * std::fabs(t.height);
      if (touches(t.x - half, t.y - half, t.x + half, t.y + half)) texts.push_back(t);
    }
    ASSERT_EQ(clipped.scene.texts.size(), texts.size()) << row.what;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_TRUE(clipped.scene.texts[i].x == texts[i].x && clipped.scene.texts[i].y == texts[i].y)
          << row.what << ", text " << i;
    }
    EXPECT_EQ(sides_passed(clipped.drawn_extents), sides_passed(all.drawn_extents)) << row.what;
    if (row.small_part) {
      EXPECT_LT(clipped.work_used, all.work_used / 4) << row.what;
    }
  }
}

}  // namespace seen_copies

// A drawing of 2.5 KB that asks for far more than any allowance (arrays of a 100-vertex polyline, a
// 100-line MTEXT and a filled circle reaching past its extents: 9.9 million segments, 2 million
// texts and 14.7 million fill points in each of the two builds of the clip rules): its load stops
// where the allowance is spent, no build follows, and the scene says it was cut; its work and room
// together are the allowance, never more. Here at an allowance of 20 million steps, and of 50 and
// 2,000, which the first build spends early.
TEST(SceneWork, ALoadThatSpendsItsAllowanceStopsAndSaysSo) {
  for (const uint64_t allowance : {uint64_t{50}, uint64_t{2'000}, uint64_t{20'000'000}}) {
    BuildLimits limits;
    limits.work = allowance;
    const BuiltScene built = load(work_drawings::mixed_arrays({}), limits);
    EXPECT_TRUE(built.work_spent) << allowance;
    EXPECT_TRUE(built.cut) << allowance;
    EXPECT_EQ(built.work_used + built.room, limits.work) << allowance;
    EXPECT_TRUE(built.scene.budget_cut) << allowance;
    EXPECT_GE(built.scene.images.omitted_count, 1u) << allowance;
  }
  // 10,000 LINEs far right of the header extents (0, 0) to (10, 10): the first build draws them and
  // takes them back, and the count before the second (whose window gives the right margin up)
  // spends what the first left, 5,000 steps, a step a LINE; the second build's layer then takes no
  // room, as no output does once the meter is spent.
  orvane::testing::DxfBuilder dxf;
  dxf.section("HEADER").add(9, "$EXTMIN").add_point(10, 0, 0, 0).add(9, "$EXTMAX").add_point(10, 10, 10, 0);
  dxf.end_section().section("ENTITIES");
  for (int i = 0; i < 10'000; ++i)
    dxf.add(0, "LINE").add(8, "0").add_point(10, 1000 + i, 1).add_point(11, 1001 + i, 1);
  dxf.end_section().eof();
  const korvidan::Document document = read(dxf.text());
  const BuiltScene first =
      orvane::preview::build_scene(document, orvane::preview::ClipWindow{-0.3, -0.3, 10.3, 10.3});
  BuildLimits limits;
  limits.work = first.work_used + 5'000;
  const BuiltScene built = orvane::preview::build_scene_with_clip_rules(document, limits);
  EXPECT_TRUE(built.work_spent);
  EXPECT_EQ(built.work_used + built.room, limits.work);
  EXPECT_TRUE(built.scene.budget_cut);
}

// The direct load's budget (the 32-bit build's) cuts a drawing of 1,200,000 segments (6,000
// references of a block of 20 closed polylines of 10 segments) at its 1,000,000, and the scene says
// so; the snapshot budget, which the parser service builds to, draws it whole.
TEST(SceneWork, TheDirectLoadsBudgetCutsAndSaysSo) {
  const std::string drawing = work_drawings::polyline_block_references(20, 6'000);
  BuildLimits limits;
  limits.budget = orvane::preview::kDirectLoadSceneBudget;
  limits.work = orvane::preview::scene_allowance(limits.budget);
  const BuiltScene direct = load(drawing, limits);
  EXPECT_EQ(direct.scene.segments.size(), 1'000'000u);
  EXPECT_TRUE(direct.cut);
  EXPECT_TRUE(direct.scene.budget_cut);
  EXPECT_EQ(direct.scene.images.omitted_count, 1u);
  limits.budget = orvane::preview::kSnapshotSceneBudget;
  limits.work = orvane::preview::scene_allowance(limits.budget);
  const BuiltScene whole = load(drawing, limits);
  EXPECT_EQ(whole.scene.segments.size(), 1'200'000u);
  EXPECT_FALSE(whole.scene.budget_cut);
}

TEST(SceneWork, AHighDegreeSplineThroughFitPointsDrawsWithinItsAllowance) {
  // A SPLINE of degree 31 through 200 fit points in 10 copies, loaded with the allowance of a budget
  // of a two-hundredth of the snapshot budget's caps, its pictures' part left out: the solve (a band
  // of 94 columns over 200 rows) and the sampling of its 169 knot spans (4 pieces each at least),
  // once for all copies, fit it, and every copy draws them.
  const std::string drawing = work_drawings::high_degree_fit_spline_copies(200, 10);
  BuildLimits limits;
  limits.budget = kSmallBudget;
  limits.work = orvane::preview::scene_output_allowance(limits.budget);
  const BuiltScene built = load(drawing, limits);
  EXPECT_FALSE(built.work_spent);
  EXPECT_EQ(built.scene.images.omitted_count, 0u);
  EXPECT_GE(built.scene.segments.size(), 1 + 10u * 169 * 4);
}

}  // namespace scene_work_test
