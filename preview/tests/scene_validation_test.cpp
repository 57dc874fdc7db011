/*
 * Checks the rules that decide whether a built scene may be previewed. The table-driven test
 * starts each row from a fresh scene that passes, applies the row's one change and compares the
 * verdict of the whole validation, so a rejected row points at what it changed. Every rejection
 * must carry the same fixed message, which is why a row brings its own description. The last test
 * calls two of the partial checks directly, on a good scene and then on a broken one.
 */
#include "preview/scene_validation.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "preview/tests/test_support.h"

namespace orvane::preview {
namespace scene_validation_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Segment 0 of the scene, changed by `change`.
template <class Change>
void change_segment(CadTqDocument& s, Change change) {
  // The edit is made on a local copy, so it reaches the scene only through the `set` below;
  // without that call the change would be lost and the row would test the unchanged scene.
  CadTqSegment g = s.segments[0];
  change(g);
  s.segments.set(0, g);
}

// A scene that passes: one layer, a segment, a text with its layout, a fill with two rings and one
// placed picture.
CadTqDocument valid_scene() {
  // Nothing below adds a layer: the single one that the items refer to as layer 0, and that a row
  // edits as `layers[0]`, comes from this call.
  CadTqDocument s = testing::empty_drawing_scene();
  s.segments.push_back(CadTqSegment{0, 0, 1, 1, 0xFF, 0, 25, 0});
  s.text_chars = {u'h', u'i'};
  s.texts.push_back(CadTqText{0, 0, 2.5, 0, 0, 2, 0xFF, 0});
  // The key is the position in `text_chars` where the text starts, here 0.
  s.text_layouts[0] = WebTextLayout{0.5, 1.0, 1.0, 0.0, false};
  // Each ring of three points ends with a NaN pair as its separator: 3 + 1 + 3 + 1 = 8 points, the
  // count the fill below gives.
  s.fill_points = {{0, 0}, {1, 0}, {1, 1}, {kNaN, kNaN}, {2, 2}, {3, 2}, {3, 3}, {kNaN, kNaN}};
  s.fills.push_back(SceneFill{0, 8, 0xFF, 0, 1});
  // 2 x 1 pixels at 4 bytes each: a stride of 8 and 8 bytes in all.
  s.images.assets.push_back(EmbeddedImagePixels{2, 1, 8, std::vector<uint8_t>(8, 9)});
  // The corners are (0, 1), (2, 1) and (0, 0); the size 2 x 1 and the stride 8 repeat the asset's,
  // which the validation compares.
  s.images.placements.push_back(CadTqImage{0, 1, 2, 1, 0, 0, 2, 1, 8, 0});
  // Runs parallel to the placements, one entry for each, so both lists must grow together.
  s.images.asset_indexes.push_back(0);
  return s;
}

// `change` is a plain function pointer, so a row's lambda can't capture anything.
struct Case {
  void (*change)(CadTqDocument&);
  bool valid;
  const char* why;
};

TEST(ValidatePreviewDocument, Rules) {
  // Limits are tested from both sides where a row can sit exactly on them. The row with layout key
  // 77 also adds a second text, since two layouts for one text would be rejected for their number
  // alone.
  const Case cases[] = {
      {[](CadTqDocument&) {}, true, "the valid scene"},
      {[](CadTqDocument& s) { s.raster_pixels.push_back(1); }, false, "a drawing scene with one raster byte"},
      {[](CadTqDocument& s) {
         // 32768 pixels x 4 bytes = 131072 a row, and 1024 rows make 134217728 bytes (128 MiB).
         s.raster_width = 32768, s.raster_height = 1024, s.raster_stride = 131072;
         s.raster_pixels.assign(134217728, 0);
       },
       true, "the largest raster"},
      {[](CadTqDocument& s) {
         // Stride and byte count agree with the size, so only the extra row can cause the
         // rejection.
         s.raster_width = 32768, s.raster_height = 1025, s.raster_stride = 131072;
         s.raster_pixels.assign(size_t{131072} * 1025, 0);
       },
       false, "one row too many"},
      {[](CadTqDocument& s) {
         // The 24 bytes do match 2 rows of 12; what fails is the stride, which must be exactly 2 x
         // 4 = 8.
         s.raster_width = 2, s.raster_height = 2, s.raster_stride = 12;
         s.raster_pixels.assign(24, 0);
       },
       false, "padded raster rows"},
      {[](CadTqDocument& s) { s.extents = {0, 0, 0, 0}; }, true, "empty extents"},
      {[](CadTqDocument& s) { s.extents = {2, 0, 1, 1}; }, false, "min x above max x"},
      {[](CadTqDocument& s) { s.extents.max_y = kNaN; }, false, "a NaN side"},
      {[](CadTqDocument& s) {
         s.images.placements.assign(100000, s.images.placements[0]);
         s.images.asset_indexes.assign(100000, 0);
       },
       true, "100000 placements"},
      {[](CadTqDocument& s) {
         s.images.placements.assign(100001, s.images.placements[0]);
         s.images.asset_indexes.assign(100001, 0);
       },
       false, "100001 placements"},
      {[](CadTqDocument& s) {
         s.images.placements.assign(100000, s.images.placements[0]);
         s.images.asset_indexes.assign(99999, 0);
       },
       false, "one asset index missing"},
      {[](CadTqDocument& s) {
         // 4096 x 4096 x 4 = 67108864 bytes, twice that being the whole budget. The placement is
         // resized with its asset, or the mismatch would reject the scene first.
         s.images.assets.assign(2, EmbeddedImagePixels{4096, 4096, 16384, std::vector<uint8_t>(67108864)});
         s.images.placements[0].width = s.images.placements[0].height = 4096, s.images.placements[0].stride = 16384;
       },
       true, "two assets of 64 MiB"},
      {[](CadTqDocument& s) {
         s.images.assets.assign(2, EmbeddedImagePixels{4096, 4096, 16384, std::vector<uint8_t>(67108864)});
         s.images.assets.push_back(EmbeddedImagePixels{1, 1, 4, std::vector<uint8_t>(4)});
         s.images.placements[0].width = s.images.placements[0].height = 4096, s.images.placements[0].stride = 16384;
       },
       false, "four bytes beyond the asset budget"},
      {[](CadTqDocument& s) { s.images.placements[0].v_corner_x = 4, s.images.placements[0].v_corner_y = 1; }, false,
       "three corners on one line"},
      {[](CadTqDocument& s) { s.images.placements[0].width = 3; }, false, "width differs from the asset's"},
      {[](CadTqDocument& s) { s.images.asset_indexes[0] = 1; }, false, "asset index past the assets"},
      {[](CadTqDocument& s) { s.images.placements[0].layer = 1; }, false, "placement on a missing layer"},
      {[](CadTqDocument& s) { s.images.assets[0].stride = 12; }, false, "asset stride not 4 x width"},
      {[](CadTqDocument& s) { s.text_layouts[0].anchor_x = 1.0; }, true, "anchor 1"},
      {[](CadTqDocument& s) { s.text_layouts[0].anchor_x = 1.0000001; }, false, "anchor past 1"},
      {[](CadTqDocument& s) { s.text_layouts[0].width_factor = kInf; }, false, "infinite width factor"},
      {[](CadTqDocument& s) { s.text_layouts[77] = WebTextLayout{}; s.texts.push_back(s.texts[0]); }, true,
       "a layout key that no text starts at"},
      {[](CadTqDocument& s) { s.text_layouts[77] = WebTextLayout{}; }, false, "more layouts than texts"},
      {[](CadTqDocument& s) { s.layers[0].name_len = 2; }, false, "layer name past the pool"},
      {[](CadTqDocument& s) { s.texts[0].text_len = 3; }, false, "text past the pool"},
      {[](CadTqDocument& s) { s.texts[0].height = kNaN; }, false, "NaN text height"},
      {[](CadTqDocument& s) { change_segment(s, [](CadTqSegment& g) { g.layer = 1; }); }, false,
       "segment layer equal to the layer count"},
      {[](CadTqDocument& s) { change_segment(s, [](CadTqSegment& g) { g.width = kInf; }); }, false,
       "infinite segment width"},
      {[](CadTqDocument& s) {
         change_segment(s, [](CadTqSegment& g) { g.color = 0xFFFFFFFF, g.lineweight = -123; });
       },
       true, "any colour and line weight"},
      {[](CadTqDocument& s) { s.fills[0].point_count = 9; }, false, "fill past the point pool"},
      {[](CadTqDocument& s) { s.fills[0].kind = 2; }, false, "fill rule 2"},
      {[](CadTqDocument& s) { s.fill_points[0] = {kNaN, 0}; }, false, "half a separator"},
      {[](CadTqDocument& s) { s.fill_points[0] = {kInf, kNaN}; }, false, "infinity and NaN"},
      {[](CadTqDocument& s) { s.images.omitted_count = 4294967295u; }, true, "omitted count is not checked"},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so no change leaks into the next, and the largest buffers are
    // released before the next row runs.
    CadTqDocument scene = valid_scene();
    c.change(scene);
    TextResult<void> result = validate_preview_document(scene);
    EXPECT_EQ(result.has_value(), c.valid) << c.why;
    if (!result) {
      EXPECT_EQ(result.error(), kInvalidSceneMessage) << c.why;
    }
  }
}

TEST(ValidatePreviewDocument, PartialChecksNameTheirRule) {
  CadTqDocument scene = valid_scene();
  // The partial checks answer the other way round from the full validation: a result that tests
  // true means a broken rule.
  EXPECT_FALSE(check_texts(scene));
  EXPECT_FALSE(check_segments(scene));
  scene.texts[0].rotation = kInf;
  change_segment(scene, [](CadTqSegment& g) { g.x2 = kNaN; });
  EXPECT_TRUE(check_texts(scene));
  EXPECT_TRUE(check_segments(scene));
}

}  // namespace
}  // namespace orvane::preview
