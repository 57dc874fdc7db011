// The OLE frame pass: pictures placed through block references in draw order, their layers, MINSERT
// cells, and the limits of the pass.
#include "preview/ole_frame_pass.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/objects/dictionary.h"
#include "korvidan/objects/sort_entities_table.h"
#include "preview/tests/scene_fixture.h"
#include "preview/tests/test_support.h"
#include "preview/utf16.h"

namespace orvane::preview {
namespace ole_frame_pass_test {

using namespace orvane::preview::testing;

std::vector<uint8_t> picture() {
  return contents_payload(read_file(fixture("rgba_5x3.png")));
}

std::string layer_of(const CadTqDocument& s, const CadTqImage& p) {
  const SceneLayer& l = s.layers.at(p.layer);
  return utf8_from_utf16(std::u16string(s.layer_name_chars.begin() + l.name_start,
                                        s.layer_name_chars.begin() + l.name_start + l.name_len));
}

TEST(OleFramePass, LayersAndBlocks) {
  korvidan::Document doc;
  add_layer(doc, "L", 3);
  add_layer(doc, "Cold", 4, false, /*frozen=*/true);
  const korvidan::Handle block = add_block(doc, "Pic");
  add(doc, ole_frame(picture(), 0, 3, 5, 3), block);
  add(doc, insert("Pic", 0, 0), block);  // the block inside itself: not walked again
  add(doc, ole_frame(picture(), 100, 3, 5, 3));
  add(doc, insert("Pic", 10, 0, "L"));
  add(doc, insert("Pic", 20, 0, "Cold"));
  korvidan::Entity hidden = insert("Pic", 30, 0);
  hidden.common_mut().invisible = true;
  add(doc, hidden);

  const CadTqDocument s = build_scene(doc, std::nullopt).scene;
  ASSERT_EQ(s.images.placements.size(), 2u) << "the model-space frame, then the one through INSERT L";
  EXPECT_EQ(layer_of(s, s.images.placements[0]), "0");
  EXPECT_EQ(s.images.placements[0].origin_x, 100.0);
  EXPECT_EQ(layer_of(s, s.images.placements[1]), "L") << "layer 0 inside a block takes the INSERT's layer";
  EXPECT_EQ(s.images.placements[1].origin_x, 10.0);
  EXPECT_EQ(s.images.assets.size(), 2u) << "two frames, two handles";
  EXPECT_EQ(s.images.omitted_count, 0u);
}

TEST(OleFramePass, MinsertCellsAndDepth) {
  korvidan::Document doc;
  add(doc, ole_frame(picture(), 0, 3, 5, 3), add_block(doc, "Pic"));
  korvidan::Insert cells("Pic", {10, 20, 0});
  cells.is_minsert = true;
  cells.column_count = 3;
  cells.row_count = 2;
  cells.column_spacing = 100;
  cells.row_spacing = 50;
  cells.rotation = std::numbers::pi / 2;
  add(doc, korvidan::Entity(cells));
  korvidan::Insert none = cells;
  none.column_count = 0;
  add(doc, korvidan::Entity(none));
  // 33 levels of blocks around a frame.
  add(doc, ole_frame(picture(), 0, 3, 5, 3), add_block(doc, "Deep33"));
  for (int level = 32; level >= 1; --level) {
    add(doc, insert("Deep" + std::to_string(level + 1), 0, 0),
        add_block(doc, "Deep" + std::to_string(level)));
  }
  add(doc, insert("Deep1", 0, 0));

  const CadTqDocument s = build_scene(doc, std::nullopt).scene;
  ASSERT_EQ(s.images.placements.size(), 6u) << "3 x 2 cells; counts of 0 and 33 levels place nothing";
  // Row by row; the spacings move along the insert's own axes turned with it, as the picture turns:
  // its top row (block x) and the columns run along world y, the rows along world -x.
  const double want[6][2] = {{10, 20}, {10, 120}, {10, 220}, {-40, 20}, {-40, 120}, {-40, 220}};
  for (size_t i = 0; i < 6; ++i) {
    const CadTqImage& p = s.images.placements[i];
    EXPECT_NEAR(p.origin_x, want[i][0] - 3, 1e-9) << i;
    EXPECT_NEAR(p.origin_y, want[i][1], 1e-9) << i;
    EXPECT_NEAR(p.u_corner_y, want[i][1] + 5, 1e-9) << i;
  }
  EXPECT_EQ(s.images.omitted_count, 0u) << "a block nested too deep is left out without a count";
}

TEST(OleFramePass, DrawOrderTables) {
  korvidan::Document doc;
  const korvidan::Handle block = add_block(doc, "Pic");
  add(doc, ole_frame(picture(), 0, 3, 5, 3), block);
  const korvidan::Handle first = add(doc, insert("Pic", 1, 0));
  const korvidan::Handle second = add(doc, insert("Pic", 2, 0));
  const korvidan::Handle third = add(doc, insert("Pic", 3, 0));
  const korvidan::Handle model = doc.block_record("*Model_Space")->handle;
  // Table 0x900 orders second before first, table 0x800 (the smaller own handle) first before
  // second; neither lists third, which sorts by its own (smaller) handle, so first of all.
  korvidan::SortEntitiesTable named;
  named.handle = 0x900;
  named.block_owner = model;
  named.set_sort_handle(first, 0x200000);
  named.set_sort_handle(second, 0x100000);
  korvidan::SortEntitiesTable smaller = named;
  smaller.handle = 0x800;
  smaller.set_sort_handle(first, 0x100000);
  smaller.set_sort_handle(second, 0x200000);
  doc.objects.emplace(named.handle, korvidan::Object(named));
  doc.objects.emplace(smaller.handle, korvidan::Object(smaller));

  auto order = [&] {
    std::vector<double> xs;
    for (const CadTqImage& p : build_scene(doc, std::nullopt).scene.images.placements)
      xs.push_back(p.origin_x);
    return xs;
  };
  EXPECT_EQ(order(), (std::vector<double>{3, 1, 2})) << "the table with the smaller own handle";
  korvidan::Dictionary xdictionary;
  xdictionary.handle = 0xA00;
  xdictionary.entries.push_back({"acad_sortents", named.handle});
  doc.objects.emplace(xdictionary.handle, korvidan::Object(xdictionary));
  doc.record_xdictionaries[model] = xdictionary.handle;
  EXPECT_EQ(order(), (std::vector<double>{3, 2, 1})) << "the table the block's dictionary names";
  EXPECT_LT(third, 0x100000u);
}

TEST(OleFramePass, TheFrameLimitEndsThePass) {
  korvidan::Document doc;
  add(doc, ole_frame(picture(), 0, 3, 5, 3), add_block(doc, "Pic"));
  korvidan::Insert cells("Pic", {0, 0, 0});
  cells.is_minsert = true;
  cells.column_count = 50001;
  cells.row_count = 2;
  cells.column_spacing = 10;
  cells.row_spacing = 10;
  add(doc, korvidan::Entity(cells));
  const CadTqDocument s = build_scene(doc, std::nullopt).scene;
  EXPECT_EQ(s.images.placements.size(), 100000u);
  EXPECT_EQ(s.images.assets.size(), 1u);
  EXPECT_EQ(s.images.omitted_count, 1u) << "the cut pass counts once";
}

// Block references that can show no picture are not walked: each visit costs its steps, and a
// million of them used to end the pass before the frames that follow them.
TEST(OleFramePass, BlocksWithoutFramesUseNoVisits) {
  korvidan::Document doc;
  add(doc, insert("Missing", 0, 0), add_block(doc, "Plain"));
  korvidan::Insert cells("Plain", {0, 0, 0});
  cells.is_minsert = true;
  cells.column_count = 1000;
  cells.row_count = 501;  // two visits a cell: over a million
  add(doc, korvidan::Entity(cells));
  add(doc, ole_frame(picture(), 7, 3, 5, 3));
  BuildLimits limits;
  limits.work = scene_allowance(limits.budget);
  const BuiltScene built = build_scene(doc, std::nullopt, limits);
  const CadTqDocument& s = built.scene;
  ASSERT_EQ(s.images.placements.size(), 1u);
  EXPECT_EQ(s.images.placements[0].origin_x, 7.0);
  EXPECT_EQ(s.images.omitted_count, 0u) << "the pass left nothing out";
  EXPECT_LT(built.work_used, 1'000'000u) << "the cells were not visited";
}

// Each block's draw-order table is found with one walk over the objects: the blocks that keep no
// extension dictionary of their own used to walk every object each.
TEST(OleFramePass, DrawOrderTablesOfManyBlocks) {
  constexpr korvidan::Handle kBlocks = 12000;
  constexpr korvidan::Handle kFirstBlock = 0x10000;
  korvidan::Document doc;
  for (korvidan::Handle i = 0; i < kBlocks; ++i) {
    const korvidan::Handle block = kFirstBlock + i;
    korvidan::SortEntitiesTable table;
    table.block_owner = block;
    table.handle = 0x100000 + 2 * i;
    doc.objects.emplace(table.handle, korvidan::Object(table));
    table.handle += 1;
    doc.objects.emplace(table.handle, korvidan::Object(table));
    if (i % 2 == 1) {
      // A dictionary the block owns names the table with the larger handle.
      korvidan::Dictionary xdictionary;
      xdictionary.handle = 0x200000 + i;
      xdictionary.owner = block;
      xdictionary.entries.push_back({"ACAD_SORTENTS", table.handle});
      doc.objects.emplace(xdictionary.handle, korvidan::Object(xdictionary));
    }
  }
  const auto tables = collect_sort_tables(doc);
  ASSERT_EQ(tables.size(), kBlocks);
  for (korvidan::Handle i = 0; i < kBlocks; ++i) {
    const auto found = tables.find(kFirstBlock + i);
    ASSERT_NE(found, tables.end()) << i;
    EXPECT_EQ(found->second->handle, 0x100000 + 2 * i + i % 2) << i;
  }
}

// A block is put in draw order once, however many references walk it: each reference used to sort
// all of the block's entities again.
TEST(OleFramePass, ManyReferencesToALargeBlock) {
  constexpr int kLines = 10000;
  constexpr int kReferences = 10000;
  korvidan::Document doc;
  const korvidan::Handle block = add_block(doc, "Pic");
  for (int i = 0; i < kLines; ++i) add(doc, line(0, i, 1, i), block);
  add(doc, ole_frame(picture(), 0, 3, 5, 3), block);
  for (int i = 0; i < kReferences; ++i) add(doc, insert("Pic", 10.0 * i, 0));
  BuildLimits few_segments;  // the drawing of the lines is not what is tested
  few_segments.budget.segments = 10;
  const CadTqDocument s = build_scene(doc, std::nullopt, few_segments).scene;
  ASSERT_EQ(s.images.placements.size(), static_cast<std::size_t>(kReferences));
  EXPECT_EQ(s.images.placements.back().origin_x, 10.0 * (kReferences - 1));
  EXPECT_EQ(s.images.assets.size(), 1u);
}

}  // namespace ole_frame_pass_test
}  // namespace orvane::preview
