// The scene builder: palette, layers, the model space and the fallback over the other blocks, the
// extents, and the limits that bound a build.
#include "preview/scene_builder.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/insert_explode.h"
#include "preview/scene_validation.h"
#include "preview/snapshot_reader.h"
#include "preview/tests/scene_fixture.h"
#include "preview/tests/test_support.h"
#include "preview/utf16.h"
#include "testing/dxf_read.h"

namespace orvane::preview {
namespace scene_builder_test {

using namespace orvane::preview::testing;

std::string layer_name(const CadTqDocument& scene, uint32_t index) {
  const SceneLayer& l = scene.layers.at(index);
  return utf8_from_utf16(std::u16string(scene.layer_name_chars.begin() + l.name_start,
                                        scene.layer_name_chars.begin() + l.name_start + l.name_len));
}

TEST(ColorIndexPalette, TellingRows) {
  struct Row {
    int index;
    PaletteEntry rgb;
  } rows[] = {{0, {0, 0, 0}},        {1, {255, 0, 0}},       {7, {255, 255, 255}},   {8, {128, 128, 128}},
              {9, {192, 192, 192}},  {10, {255, 0, 0}},      {11, {255, 127, 127}},  {12, {165, 0, 0}},
              {13, {165, 82, 82}},   {21, {255, 159, 127}},  {22, {165, 41, 0}},     {27, {76, 47, 38}},
              {40, {255, 191, 0}},   {60, {191, 255, 0}},    {90, {0, 255, 0}},      {130, {0, 255, 255}},
              {170, {0, 0, 255}},    {210, {255, 0, 255}},   {249, {38, 19, 23}},    {250, {51, 51, 51}},
              {251, {91, 91, 91}},   {252, {132, 132, 132}}, {253, {173, 173, 173}}, {254, {214, 214, 214}},
              {255, {255, 255, 255}}};
  for (const Row& r : rows) EXPECT_EQ(color_index_palette[r.index], r.rgb) << "index " << r.index;
}

TEST(SceneBuilder, LayersOfTheTableComeFirstInTableOrder) {
  korvidan::Document doc;
  add_layer(doc, "Walls", 5, /*off=*/true, /*frozen=*/false, /*locked=*/true);
  add_layer(doc, "Ice", 3, false, /*frozen=*/true);
  add_layer(doc, "Blue", 5);
  add(doc, line(0, 0, 1, 1, "walls"));  // on a layer that is off: nothing
  add(doc, line(0, 0, 1, 1, "BLUE"));   // another spelling: a scene layer of its own
  add(doc, line(0, 0, 1, 1, "nowhere"));

  const BuiltScene built = build_scene(doc, std::nullopt);
  const CadTqDocument& s = built.scene;
  ASSERT_EQ(s.layers.size(), 6u);
  EXPECT_EQ(layer_name(s, 0), "0");
  EXPECT_EQ(layer_name(s, 1), "Walls");
  EXPECT_EQ(s.layers[1].flags, kLayerOff | kLayerLocked);
  EXPECT_EQ(s.layers[1].color, 0x00FF0000u) << "index 5 is blue";
  EXPECT_EQ(s.layers[2].flags, kLayerFrozen);
  EXPECT_EQ(layer_name(s, 4), "BLUE");
  EXPECT_EQ(s.layers[4].color, 0x00FF0000u) << "the colour of the table layer found without regard to case";
  EXPECT_EQ(s.layers[4].flags, 0u);
  EXPECT_EQ(layer_name(s, 5), "nowhere");
  EXPECT_EQ(s.layers[5].color, kSceneWhite);
  EXPECT_EQ(s.segments.size(), 2u) << "the entity on the layer that is off draws nothing";

  korvidan::Document no_layers;
  no_layers.layers.clear();
  const BuiltScene bare = build_scene(no_layers, std::nullopt);
  ASSERT_EQ(bare.scene.layers.size(), 1u);
  EXPECT_EQ(layer_name(bare.scene, 0), "0");
  EXPECT_EQ(bare.scene.layers[0].color, kSceneWhite);
}

TEST(SceneBuilder, AnEmptyBuildAndTheFallbackOverOtherBlocks) {
  const BuiltScene empty = build_scene(empty_document(), std::nullopt);
  EXPECT_EQ(empty.scene.extents.min_x, 0);
  EXPECT_EQ(empty.scene.extents.max_x, 1);
  EXPECT_EQ(empty.scene.extents.max_y, 1);
  EXPECT_EQ(empty.drawn_extents, SceneBox{});
  EXPECT_TRUE(validate_preview_document(empty.scene).has_value());

  struct Case {
    const char* why;
    void (*fill_model)(korvidan::Document&);
    size_t segments;
  } cases[] = {
      {"an empty model space: the other blocks are drawn, the paper space not", [](korvidan::Document&) {},
       1},
      {"a hatch that draws nothing is no content",
       [](korvidan::Document& d) { add(d, korvidan::Entity(korvidan::Hatch{})); }, 1},
      {"a point on a frozen layer is content",
       [](korvidan::Document& d) {
         add_layer(d, "F", 1, false, true);
         korvidan::Entity p = point(0, 0);
         p.common_mut().layer = "F";
         add(d, p);
       },
       0},
  };
  for (const Case& c : cases) {
    korvidan::Document doc;
    c.fill_model(doc);
    add(doc, line(0, 0, 5, 5), add_block(doc, "Other"));
    add(doc, line(0, 0, 7, 7), doc.block_record("*Paper_Space")->handle);
    EXPECT_EQ(build_scene(doc, std::nullopt).scene.segments.size(), c.segments) << c.why;
  }

  // Without a model space every block is drawn but those whose names begin with the two space
  // names in exactly these capitals.
  korvidan::Document no_model;
  no_model.block_records.clear();
  add(no_model, line(0, 0, 1, 0), add_block(no_model, "*paper_space"));
  add(no_model, line(0, 0, 2, 0), add_block(no_model, "*Paper_Space7"));
  add(no_model, line(0, 0, 3, 0), add_block(no_model, "*Model_Space_copy"));
  const BuiltScene fallback = build_scene(no_model, std::nullopt);
  ASSERT_EQ(fallback.scene.segments.size(), 1u);
  EXPECT_EQ(fallback.scene.segments[0].x2, 1.0);
  EXPECT_EQ(fallback.model_drawn_extents, SceneBox{});
}

TEST(SceneBuilder, ACulledEntityLeavesOnlyTheDrawnExtents) {
  korvidan::Document doc;
  add(doc, line(0, 0, 1, 1));
  add(doc, line(50, 50, 60, 60));
  const BuiltScene built = build_scene(doc, ClipWindow{-1, -1, 2, 2});
  ASSERT_EQ(built.scene.segments.size(), 1u);
  EXPECT_EQ(built.scene.extents.max_x, 1.0);
  EXPECT_EQ(built.drawn_extents.max_x, 60.0);
}

TEST(SceneBuilder, BlockReferencesAreBoundedByOneBudget) {
  // A block that inserts itself: walked once per path, the inner reference not expanded.
  korvidan::Document self;
  const korvidan::Handle b = add_block(self, "Loop");
  add(self, line(0, 0, 1, 0), b);
  add(self, insert("Loop", 10, 0), b);
  add(self, insert("Loop", 0, 0));
  const BuiltScene looped = build_scene(self, std::nullopt);
  EXPECT_EQ(looped.scene.segments.size(), 1u);
  EXPECT_FALSE(looped.cut);
  EXPECT_FALSE(looped.scene.budget_cut);
  EXPECT_EQ(looped.scene.images.omitted_count, 0u) << "a scene drawn whole leaves nothing out";

  // A block holding two references to a block holding two references ..., 40 levels: 2^32
  // expansions, which the allowance stops.
  korvidan::Document nested;
  for (int level = 0; level < 40; ++level) {
    const korvidan::Handle h = add_block(nested, "L" + std::to_string(level));
    add(nested, line(0, 0, 1, 0), h);
    if (level + 1 < 40) {
      add(nested, insert("L" + std::to_string(level + 1), 0, 0), h);
      add(nested, insert("L" + std::to_string(level + 1), 0, 1), h);
    }
  }
  add(nested, insert("L0", 0, 0));
  BuildLimits limits;
  limits.work = 1'000'000;
  const BuiltScene deep = build_scene(nested, std::nullopt, limits);
  EXPECT_TRUE(deep.work_spent);
  EXPECT_TRUE(deep.cut);
  EXPECT_EQ(deep.work_used + deep.room, 1'000'000u);
  EXPECT_GT(deep.scene.segments.size(), 0u);
  EXPECT_LT(deep.scene.segments.size(), 1'000'000u);
  EXPECT_TRUE(deep.scene.budget_cut) << "the cut scene tells its callers";
  EXPECT_EQ(deep.scene.images.omitted_count, 1u);

  // A MINSERT of 65535 x 65535 cells is drawn cell by cell until the allowance is spent.
  korvidan::Document array;
  add(array, line(0, 0, 1, 0), add_block(array, "Cell"));
  korvidan::Insert minsert("Cell", {0, 0, 0});
  minsert.is_minsert = true;
  minsert.column_count = 65535;
  minsert.row_count = 65535;
  minsert.column_spacing = 2;
  minsert.row_spacing = 2;
  add(array, korvidan::Entity(minsert));
  limits.work = 100'000;
  const BuiltScene cells = build_scene(array, std::nullopt, limits);
  EXPECT_TRUE(cells.work_spent);
  ASSERT_GT(cells.scene.segments.size(), 2u);
  EXPECT_EQ(cells.scene.segments[1].x1, 2.0) << "the cells of row 0, one at a time";

  // The same array of a block that draws nothing has nothing to copy after its first cell: built
  // without an allowance, it ends.
  korvidan::Document hollow;
  add(hollow, point(0, 0), add_block(hollow, "Nothing"));
  minsert.block_name = "Nothing";
  add(hollow, korvidan::Entity(minsert));
  const BuiltScene none = build_scene(hollow, std::nullopt);
  EXPECT_FALSE(none.cut);
  EXPECT_TRUE(none.scene.segments.empty());
}

// The points a hatch's boundary is cut into are charged to the allowance, and the pools hold their
// limits.
TEST(SceneBuilder, HatchBoundariesAndPoolsAreBounded) {
  // A small hatch of many boundary edges (200 full circles of 65 points each): the points its
  // boundary is cut into come out of the allowance.
  korvidan::Document circles;
  korvidan::Hatch hatch;
  korvidan::HatchBoundaryPath path;
  for (int i = 0; i < 200; ++i) path.edges.push_back(korvidan::HatchCircularArcEdge{{0, 0}, 1, 0, 7, true});
  hatch.boundary_paths.push_back(path);
  add(circles, korvidan::Entity(hatch));
  BuildLimits limits;
  limits.work = 10'000;
  const BuiltScene spent = build_scene(circles, std::nullopt, limits);
  EXPECT_TRUE(spent.cut);
  EXPECT_TRUE(spent.work_spent);
  EXPECT_TRUE(validate_preview_document(spent.scene).has_value());

  // Pools: a text whose units would carry the pool past its limit is left out, and so is a layer
  // name; entities on such a layer go to layer index 0.
  korvidan::Document pools;
  add(pools, text("123456", 0, 0, 1));
  add(pools, text("1234", 0, 0, 1));
  add(pools, line(0, 0, 1, 1, "a-long-layer-name"));
  BuildLimits small;
  small.pool_units = 8;
  const BuiltScene full = build_scene(pools, std::nullopt, small);
  EXPECT_TRUE(full.text_pool_full);
  EXPECT_TRUE(full.layer_pool_full);
  EXPECT_TRUE(full.scene.budget_cut);
  EXPECT_EQ(full.scene.images.omitted_count, 1u);
  ASSERT_EQ(full.scene.texts.size(), 1u);
  EXPECT_EQ(full.scene.text_chars.size(), 6u);
  ASSERT_EQ(full.scene.segments.size(), 1u);
  EXPECT_EQ(full.scene.segments[0].layer, 0u);
  EXPECT_TRUE(validate_preview_document(full.scene).has_value());
}

// The work meter: a build whose loops take more steps than its allowance stops where the allowance
// ran out, as it stops at the caps of the scene budget, and says so; the allowance of a small file
// holds the same build whole.
TEST(SceneBuilder, TheWorkMeterStopsABuildAndSaysSo) {
  korvidan::Document doc;
  korvidan::HatchPolylineEdge rectangle;
  rectangle.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 100, 0}, {0, 100, 0}};
  rectangle.closed = true;
  korvidan::Hatch hatch;
  hatch.solid_fill = false;
  hatch.boundary_paths.emplace_back().edges.push_back(rectangle);
  hatch.pattern_lines.push_back(korvidan::HatchPatternLine{{1, -1}, 0.0, {0, 0.5}, {0, 1}});
  add(doc, korvidan::Entity(hatch));  // 100 lines of 5 dashes
  add(doc, line(0, 0, 1, 1));

  BuildLimits limits;
  limits.work = 100;
  const BuiltScene cut = build_scene(doc, std::nullopt, limits);
  EXPECT_TRUE(cut.work_spent);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.work_used + cut.room, 100u);
  EXPECT_LT(cut.scene.segments.size(), 100u) << "neither all the dashes nor the line after the hatch";
  EXPECT_EQ(cut.scene.images.omitted_count, 1u);
  EXPECT_TRUE(validate_preview_document(cut.scene).has_value());

  limits.work = scene_allowance(limits.budget);
  const BuiltScene whole = build_scene(doc, std::nullopt, limits);
  EXPECT_FALSE(whole.work_spent);
  EXPECT_GT(whole.work_used, 0u);
  EXPECT_EQ(whole.scene.segments.size(), 501u);
  EXPECT_EQ(whole.scene.images.omitted_count, 0u);
}

TEST(SceneBuilder, ADimensionFollowsItsBlockReferenceLikeTheLineBesideIt) {
  // Block "D": a LINE from (1, 0) to (4, 0) and a linear DIMENSION measuring it; the reference turns
  // by 90 degrees, scales by 2 and mirrors x. Dimensions draw nothing, so what is compared is where
  // the explosion that the emission draws from puts them.
  korvidan::Document doc;
  const korvidan::Handle block = add_block(doc, "D");
  add(doc, line(1, 0, 4, 0), block);
  korvidan::LinearDimension measure;
  measure.first_extension_point = {1, 0, 0};
  measure.second_extension_point = {4, 0, 0};
  measure.dimension_line_point = {4, 1, 0};
  add(doc, korvidan::Entity(korvidan::Dimension(measure)), block);
  korvidan::Insert turned("D", {10, 10, 0});
  turned.rotation = std::numbers::pi / 2;
  turned.x_scale = -2;
  turned.y_scale = 2;

  const korvidan::InsertExplosion copies = korvidan::explode_insert(doc, turned);
  ASSERT_EQ(copies.entities.size(), 2u);
  const auto& moved_line = *copies.entities[0].get_if<korvidan::kind_index(korvidan::EntityKind::Line)>();
  const auto& moved_dimension =
      *copies.entities[1].get_if<korvidan::kind_index(korvidan::EntityKind::Dimension)>();
  const auto& k = std::get<korvidan::LinearDimension>(moved_dimension.record);
  auto close_to = [](korvidan::Vector3 a, korvidan::Vector3 b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
  };
  EXPECT_TRUE(close_to(moved_line.start, {10, 8, 0})) << "(1, 0) scaled to (-2, 0), turned to (0, -2)";
  EXPECT_TRUE(close_to(k.first_extension_point, moved_line.start));
  EXPECT_TRUE(close_to(k.second_extension_point, moved_line.end));
  EXPECT_TRUE(close_to(k.dimension_line_point, {8, 2, 0}));

  add(doc, korvidan::Entity(turned));
  const BuiltScene built = build_scene(doc, std::nullopt);
  ASSERT_EQ(built.scene.segments.size(), 1u) << "the dimension draws nothing";
  EXPECT_NEAR(built.scene.segments[0].y2, 2.0, 1e-9);
}

// A drawing read from DXF: block "Dots" of 20 circles of radius 0.5 inserted 100 times over a
// square 9,000 across, and in the model space one circle of radius 4000, one of radius 20, a quarter
// arc of radius 4000, a half circle of radius 20 as a polyline bulge and a small spline through
// three fit points. With the fixed counts: 100 x 20 x 48 + 96 + 96 + 12 + 24 and the spline's samples.
// The references may scale the block, and one may be placed on its side.
korvidan::Document dots_drawing(double scale = 1, double y_scale = 1) {
  orvane::testing::DxfBuilder b;
  b.section("BLOCKS").add(0, "BLOCK").add(8, "0").add(2, "Dots").add(70, "0").add_point(10, 0, 0, 0);
  for (int i = 0; i < 20; ++i) b.add(0, "CIRCLE").add(8, "0").add_point(10, i, 0, 0).add_real(40, 0.5);
  b.add(0, "ENDBLK").add(8, "0").end_section();
  b.section("ENTITIES");
  for (int i = 0; i < 100; ++i) {
    b.add(0, "INSERT").add(8, "0").add(2, "Dots").add_point(10, (i % 10) * 1000.0, (i / 10) * 1000.0, 0);
    b.add_real(41, scale).add_real(42, i == 0 ? y_scale : scale).add_real(50, i == 0 ? 90 : 0);
  }
  b.add(0, "CIRCLE").add(8, "0").add_point(10, 5000, 5000, 0).add_real(40, 4000);
  b.add(0, "CIRCLE").add(8, "0").add_point(10, 5000, 5000, 0).add_real(40, 20);
  b.add(0, "ARC")
      .add(8, "0")
      .add_point(10, 5000, 5000, 0)
      .add_real(40, 4000)
      .add_real(50, 0)
      .add_real(51, 90);
  b.add(0, "LWPOLYLINE").add(8, "0").add_int(90, 2).add_int(70, 0);
  b.add_point(10, 4980, 3000, 0, true).add_real(42, 1).add_point(10, 5020, 3000, 0, true);
  b.add(0, "SPLINE").add(8, "0").add_int(70, 8).add_int(71, 3).add_int(74, 3);
  b.add_point(11, 100, 100, 0).add_point(11, 101, 101, 0).add_point(11, 102, 100, 0);
  b.end_section().eof();
  korvidan::Result<korvidan::DxfReadOutcome> read = orvane::testing::read_dxf_groups(b);
  EXPECT_TRUE(read.has_value());
  korvidan::Document doc = std::move(read->document);
  doc.apply_block_base_points();
  return doc;
}

BuildLimits with_segment_budget(uint64_t segments) {
  BuildLimits limits;
  limits.budget.segments = segments;
  return limits;
}

// The pieces of each curve of the scene, in drawing order: a run of segments that join end to end
// is one curve (the circles of the drawing do not touch).
std::vector<std::size_t> pieces_per_curve(const CadTqDocument& s) {
  std::vector<std::size_t> pieces;
  for (std::size_t i = 0; i < s.segments.size(); ++i) {
    if (i == 0 || s.segments[i].x1 != s.segments[i - 1].x2 || s.segments[i].y1 != s.segments[i - 1].y2)
      pieces.push_back(0);
    ++pieces.back();
  }
  return pieces;
}

TEST(SceneBudget, CurvesAreCutBySizeWhenTheFixedCountsWouldNotFit) {
  const korvidan::Document doc = dots_drawing();
  const BuiltScene today = build_scene(doc, std::nullopt);
  const std::size_t fixed = today.scene.segments.size();
  ASSERT_GT(fixed, 96'204u);
  EXPECT_FALSE(today.coarse);

  // Within the budget, to the segment: the scene of the fixed counts, bit for bit.
  const BuiltScene within = build_scene(doc, std::nullopt, with_segment_budget(fixed));
  EXPECT_FALSE(within.coarse);
  EXPECT_TRUE(same_scene(within.scene, today.scene));

  // One segment over: every curve is cut by its size, to the finest tolerance at which the scene
  // keeps within 85 percent of the budget (81,7xx segments). A small circle (radius 0.5) in n pieces
  // strays by 0.5 (1 - cos(pi / n)): 2000 of them in 40 pieces take 80,000 segments and leave room
  // for the rest, in 41 they would take 82,000. At that tolerance (about 0.0015) the other curves ask
  // for more than their fixed counts and keep them; the spline takes 4 to 32 pieces in each of its
  // two spans.
  const BuiltScene over = build_scene(doc, std::nullopt, with_segment_budget(fixed - 1));
  EXPECT_TRUE(over.coarse);
  EXPECT_EQ(over.scene.images.omitted_count, 0u) << "nothing is left out";
  EXPECT_TRUE(validate_preview_document(over.scene).has_value());
  std::vector<std::size_t> pieces = pieces_per_curve(over.scene);
  ASSERT_EQ(pieces.size(), 2005u);
  for (std::size_t i = 0; i < 2000; ++i) ASSERT_EQ(pieces[i], 40u) << "small circle " << i;
  EXPECT_EQ(pieces[2000], 96u) << "the large circle";
  EXPECT_EQ(pieces[2001], 96u) << "the circle of radius 20";
  EXPECT_EQ(pieces[2002], 12u) << "the arc";
  EXPECT_EQ(pieces[2003], 24u) << "the half circle";
  EXPECT_GE(pieces[2004], 8u) << "the spline";
  EXPECT_LE(pieces[2004], 64u) << "the spline";
  EXPECT_LE(over.scene.segments.size(), (fixed - 1) / 20 * 17);

  // With less room than the quarter-pixel rule needs in 85 percent of the budget, curves are cut by
  // that rule, never coarser. A quarter pixel of a window 4096 pixels across the drawing (9,020
  // units) is a chord error of 0.55: the small circles keep their least, 8 pieces; the circle of
  // radius 20 takes the fewest pieces that keep within it; the large circle and the arc keep the
  // fixed counts, which are fewer than their size asks for.
  const SceneExtents& e = today.scene.extents;
  const double tolerance = std::max(e.max_x - e.min_x, e.max_y - e.min_y) / 4096 / 4;
  const BuiltScene tight = build_scene(doc, std::nullopt, with_segment_budget(18'000));
  EXPECT_TRUE(tight.coarse);
  EXPECT_EQ(tight.scene.images.omitted_count, 0u) << "nothing is left out";
  pieces = pieces_per_curve(tight.scene);
  ASSERT_EQ(pieces.size(), 2005u);
  for (std::size_t i = 0; i < 2000; ++i) ASSERT_EQ(pieces[i], 8u) << "small circle " << i;
  EXPECT_EQ(pieces[2000], 96u) << "the large circle";
  const auto chord_error = [](double radius, std::size_t n) {
    return radius * (1 - std::cos(std::numbers::pi / n));
  };
  EXPECT_LE(chord_error(20, pieces[2001]), tolerance) << "the circle of radius 20";
  EXPECT_GT(chord_error(20, pieces[2001] - 1), tolerance) << "in as few pieces as that allows";
  EXPECT_EQ(pieces[2002], 12u) << "the arc";
  EXPECT_LE(chord_error(20, 2 * pieces[2003]), tolerance) << "the half circle";
  EXPECT_GT(chord_error(20, 2 * pieces[2003] - 2), tolerance);
  EXPECT_GE(pieces[2003], 4u);
  EXPECT_EQ(pieces[2004], 8u) << "the spline: its least, four pieces a span";
  EXPECT_EQ(tight.scene.segments.size(), 2000u * 8 + 96 + pieces[2001] + 12 + pieces[2003] + 8);
  EXPECT_EQ(tight.scene.extents.max_x, today.scene.extents.max_x);

  // When even the cut curves do not fit, the scene stops at the budget and says so.
  const BuiltScene cut = build_scene(doc, std::nullopt, with_segment_budget(10'000));
  EXPECT_TRUE(cut.coarse);
  EXPECT_EQ(cut.scene.segments.size(), 10'000u);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.scene.images.omitted_count, 1u);
}

// Curves of blocks are counted as large as their references draw them. The block scaled 4 times
// draws circles of radius 2, which take more pieces at a tolerance than the block's own of radius
// 0.5; one reference stretches its circles unevenly into ellipses of half axes 2 and 12, turned a
// quarter, counted at the larger. In 85 percent of the budget (81,7xx segments): 1,980 circles in 40
// pieces, 20 ellipses in their fixed 48 and the 228 to 292 segments of the model space's curves
// take 80,388 to 80,452; in 41 pieces the circles alone would take 81,180 and all 82,368. Counted
// at the block's size, the circles would be cut to 80 pieces and held to 48: 96,000 segments, past
// the budget.
TEST(SceneBudget, BlockCurvesCountAtTheSizeTheyAreDrawn) {
  const korvidan::Document doc = dots_drawing(4, 24);
  const std::size_t fixed = build_scene(doc, std::nullopt).scene.segments.size();
  const BuiltScene over = build_scene(doc, std::nullopt, with_segment_budget(fixed - 1));
  EXPECT_TRUE(over.coarse);
  EXPECT_EQ(over.scene.images.omitted_count, 0u) << "nothing is left out";
  EXPECT_LE(over.scene.segments.size(), (fixed - 1) / 20 * 17);
  const std::vector<std::size_t> pieces = pieces_per_curve(over.scene);
  ASSERT_EQ(pieces.size(), 2005u);
  for (std::size_t i = 0; i < 20; ++i) ASSERT_EQ(pieces[i], 48u) << "ellipse " << i;
  for (std::size_t i = 20; i < 2000; ++i) ASSERT_EQ(pieces[i], 40u) << "small circle " << i;
}

// The budget of a 64-bit build is what the control's snapshot reader accepts, and the bytes it
// leaves to the primitives keep the file within the reader's size with the pictures at their limits.
TEST(SceneBudget, TheSnapshotBudgetIsWhatTheControlAccepts) {
  EXPECT_EQ(kSnapshotSceneBudget.segments, kMaxSnapshotSegments);
  EXPECT_EQ(kSnapshotSceneBudget.texts, kMaxSnapshotTexts);
  EXPECT_EQ(kSnapshotSceneBudget.fill_points, kMaxSnapshotFillPoints);
  EXPECT_LE(kSnapshotSceneBudget.bytes + kMaxAssetPixelBytes + kMaxPlacements * (64 + 4) + kMaxAssets * 20,
            kMaxSnapshotBytes);
  if constexpr (sizeof(void*) >= 8) {
    EXPECT_EQ(BuildLimits{}.budget.segments, kSnapshotSceneBudget.segments);
  } else {
    EXPECT_EQ(BuildLimits{}.budget.segments, kDirectLoadSceneBudget.segments);
  }
}

// Texts, fill points and the snapshot's bytes are held to the budget like segments: what passes it
// is left out, and the scene says so.
TEST(SceneBudget, TextsFillPointsAndBytes) {
  korvidan::Document doc;
  add(doc, text("one", 0, 0, 1));
  add(doc, text("two", 0, 5, 1));
  korvidan::Hatch hatch;
  for (const double x : {0.0, 10.0}) {
    korvidan::HatchPolylineEdge square;
    square.vertices = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
    square.closed = true;
    korvidan::HatchBoundaryPath path;
    path.edges.push_back(square);
    hatch.boundary_paths.push_back(path);
  }
  add(doc, korvidan::Entity(hatch));
  for (int i = 0; i < 50; ++i) add(doc, line(i, 0, i, 1));

  BuildLimits one_text;
  one_text.budget.texts = 1;
  const BuiltScene texts = build_scene(doc, std::nullopt, one_text);
  EXPECT_EQ(texts.scene.texts.size(), 1u);
  EXPECT_TRUE(texts.cut);
  EXPECT_EQ(texts.scene.images.omitted_count, 1u);

  BuildLimits one_ring;
  one_ring.budget.fill_points = 6;  // a closed square of five points and its separator
  const BuiltScene fills = build_scene(doc, std::nullopt, one_ring);
  ASSERT_EQ(fills.scene.texts.size(), 2u);
  EXPECT_EQ(fills.scene.fill_points.size(), 6u) << "the first ring";
  EXPECT_EQ(fills.scene.fills.size(), 1u);
  EXPECT_TRUE(fills.cut) << "the second did not fit";
  EXPECT_TRUE(fills.scene.segments.empty()) << "and nothing after it was drawn";

  BuildLimits few_bytes;
  few_bytes.budget.bytes = 2000;
  const BuiltScene bytes = build_scene(doc, std::nullopt, few_bytes);
  EXPECT_TRUE(bytes.cut);
  const CadTqDocument& s = bytes.scene;
  const uint64_t held = 52 * s.segments.size() + (48 + 37) * s.texts.size() + 2 * s.text_chars.size() +
                        16 * s.fill_points.size() + 20 * s.fills.size() + 16 * s.layers.size() +
                        2 * s.layer_name_chars.size();
  EXPECT_LE(held, 2000u);
  EXPECT_GT(held + 52, 2000u) << "filled up to the last segment that fits";
}

}  // namespace scene_builder_test
}  // namespace orvane::preview
