/*
 * Checks the flat preview_ functions that hand out the parts of a CadTqDocument through plain
 * pointers, counts and out-parameters. The scenes are filled by hand on the stack, so no parser is
 * involved. Outputs are preset to a marker such as 7 or NAN, which tells a value the call wrote
 * from one it left alone. The two per-text functions return 0 on success and -1 for a null scene,
 * an index past the last text or a null output.
 */
#include "preview/scene_accessors.h"

#include <cmath>

#include <gtest/gtest.h>

#include "preview/scene.h"

// The flat functions the control reads its scene through: answers without a scene, the layout of one
// text with and without a stored layout, and the extents written only where a pointer is given.

namespace orvane::control {
namespace scene_accessors_test {

TEST(SceneAccessors, WithoutASceneEveryAnswerIsZeroOrNull) {
  const CadTqDocument* none = nullptr;
  EXPECT_EQ(preview_segment_count(none), 0u);
  EXPECT_EQ(preview_segments(none), nullptr);
  EXPECT_EQ(preview_segment_style_runs(none), nullptr);
  EXPECT_EQ(preview_segment_style_run_count(none), 0u);
  EXPECT_EQ(preview_segment_style_count(none), 0u);
  EXPECT_EQ(preview_segment_styles(none), nullptr);
  EXPECT_EQ(preview_text_count(none), 0u);
  EXPECT_EQ(preview_texts(none), nullptr);
  EXPECT_EQ(preview_text_chars(none), nullptr);
  EXPECT_EQ(preview_layer_count(none), 0u);
  EXPECT_EQ(preview_layers(none), nullptr);
  EXPECT_EQ(preview_layer_name_chars(none), nullptr);
  EXPECT_EQ(preview_fill_count(none), 0u);
  EXPECT_EQ(preview_fills(none), nullptr);
  EXPECT_EQ(preview_fill_points(none), nullptr);
  EXPECT_EQ(preview_raster_width(none), 0u);
  EXPECT_EQ(preview_raster_height(none), 0u);
  EXPECT_EQ(preview_raster_stride(none), 0u);
  EXPECT_EQ(preview_raster_pixels(none), nullptr);
  PreviewTextLayout layout{7, 7, 7, 7, 7};
  EXPECT_EQ(preview_text_layout(none, 0, &layout), -1);
  EXPECT_EQ(layout.anchor_x, 7.0) << "the output stays untouched";
  double x = 5, y = 6, u = 7, v = 8;
  preview_get_extents(none, &x, &y, &u, &v);
  // 5 + 6 + 7 + 8 = 26, so a zero written to any one of them would change the sum.
  EXPECT_EQ(x + y + u + v, 26.0) << "nothing written";
}

TEST(SceneAccessors, TextLayoutsStoredAndDefault) {
  CadTqDocument scene;
  scene.text_chars = {'A', 'B', 'C'};
  // Both texts draw on the one character array: the first has start 0 and count 2, "AB", and the
  // second start 2 and count 1, "C".
  scene.texts = {{0, 0, 1, 0, 0, 2, kSceneWhite, 0}, {0, 0, 1, 0, 2, 1, kSceneWhite, 0}};
  // Key 2 is the start of the text at index 1. Start and index differ here on purpose, so a lookup
  // by index would miss the entry.
  scene.text_layouts[2] = WebTextLayout{0.5, 1.0, 2.0, 0.25, true};  // keyed by text_start
  PreviewTextLayout layout{7, 7, 7, 7, 7};
  ASSERT_EQ(preview_text_layout(&scene, 1, &layout), 0);
  EXPECT_EQ(layout.anchor_x, 0.5);
  EXPECT_EQ(layout.anchor_y, 1.0);
  EXPECT_EQ(layout.width_factor, 2.0);
  EXPECT_EQ(layout.oblique, 0.25);
  EXPECT_EQ(layout.cjk_font, 1);
  // The same struct is passed again while it still holds the stored layout, so each field has to
  // be overwritten with its default. The width factor defaults to 1, since 0 would collapse the
  // text.
  ASSERT_EQ(preview_text_layout(&scene, 0, &layout), 0) << "a text without a stored layout";
  EXPECT_EQ(layout.anchor_x, 0.0);
  EXPECT_EQ(layout.anchor_y, 0.0);
  EXPECT_EQ(layout.width_factor, 1.0);
  EXPECT_EQ(layout.oblique, 0.0);
  EXPECT_EQ(layout.cjk_font, 0);
  layout.anchor_x = 7;
  EXPECT_EQ(preview_text_layout(&scene, 2, &layout), -1) << "an index equal to the text count";
  EXPECT_EQ(layout.anchor_x, 7.0);
  EXPECT_EQ(preview_text_layout(&scene, 0, nullptr), -1) << "no output";
}

TEST(SceneAccessors, TextSpansStoredAndAbsent) {
  CadTqDocument scene;
  scene.text_chars = {'A', 'B', 'C'};
  scene.texts = {{0, 0, 1, 0, 0, 2, kSceneWhite, 0}, {0, 0, 1, 0, 2, 1, kSceneWhite, 0}};
  // As with the layouts, this belongs to the text at index 1, whose characters start at 2.
  scene.text_spans[2] = TextSpan{12.5, true};  // keyed by text_start
  PreviewTextSpan span{7, 7};
  ASSERT_EQ(preview_text_span(&scene, 1, &span), 0);
  EXPECT_EQ(span.length, 12.5);
  EXPECT_EQ(span.scales_height, 1);
  // The span still holds 12.5 and 1 from the call before, so success must mean that both fields
  // were reset.
  ASSERT_EQ(preview_text_span(&scene, 0, &span), 0) << "a text that is not stretched";
  EXPECT_EQ(span.length, 0.0);
  EXPECT_EQ(span.scales_height, 0);
  span.length = 7;
  EXPECT_EQ(preview_text_span(&scene, 2, &span), -1) << "an index equal to the text count";
  EXPECT_EQ(span.length, 7.0);
  EXPECT_EQ(preview_text_span(nullptr, 0, &span), -1);
  EXPECT_EQ(preview_text_span(&scene, 0, nullptr), -1);
}

TEST(SceneAccessors, ExtentsGoOnlyWhereAPointerIsGiven) {
  CadTqDocument scene;
  scene.extents = {-1, -2, 3, 4};
  // NAN equals nothing, not even itself, so an output left unwritten fails its comparison.
  double min_x = NAN, max_y = NAN;
  preview_get_extents(&scene, &min_x, nullptr, nullptr, &max_y);
  EXPECT_EQ(min_x, -1.0);
  EXPECT_EQ(max_y, 4.0);
  double min_y = NAN, max_x = NAN;
  // The complement of the first call: together they pass each of the four pointers once as given
  // and once as null.
  preview_get_extents(&scene, nullptr, &min_y, &max_x, nullptr);
  EXPECT_EQ(min_y, -2.0);
  EXPECT_EQ(max_x, 3.0);
  preview_get_extents(&scene, nullptr, nullptr, nullptr, nullptr);  // nothing to write, no fault
}

}  // namespace scene_accessors_test
}  // namespace orvane::control
