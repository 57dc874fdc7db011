// Drawings made to cost time: each once kept the build busy for seconds or for ever. They are simply
// drawn here, so that a suite that does not end, or ends late, shows the cost coming back; what they
// draw is checked only as far as it shows that the work was done.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/entities/hatch.h"
#include "preview/hatch_fill.h"
#include "preview/hatch_loops.h"
#include "preview/scene_builder.h"
#include "preview/tests/scene_fixture.h"

namespace orvane::preview {
namespace crafted_input_test {

using korvidan::Vector2;

korvidan::HatchBoundaryPath square(double x, double y, double side) {
  korvidan::HatchPolylineEdge edge;
  edge.vertices = {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
  edge.closed = true;
  korvidan::HatchBoundaryPath path;
  path.edges.push_back(edge);
  return path;
}

// Two small islands 2^64 apart under a pattern line of spacing 1: the count of candidate lines,
// near 2^64, once wrapped when it was rounded up, and every one of them was visited for nothing;
// then the sweep visited the lines within a share of the coordinate of the upper island, until the
// allowance stopped the hatch. It steps from the one island to the other now, and draws both well
// within a small allowance. Doubles are 1,024 apart there, and a line's number rounds to the
// nearest of them, ties to the even one, before it places the line: the lower island, from y =
// -2^63 + 1,024 to -2^63 + 3,072, is crossed by the lines from its first candidate, -2^63 + 1,023,
// to -2^63 + 2,560, which lie at its bottom or 1,024 above, 1,538 of them; the upper, from y =
// 2^63 - 3,072 to 2^63 - 1,024, by those from 2^63 - 3,583 to 2^63 - 1,536, 2,048.
TEST(CraftedInputs, PatternLinesBetweenFarIslands) {
  const double distant = 9223372036854774784.0;  // 2^63 - 1024
  korvidan::Hatch hatch;
  hatch.solid_fill = false;
  hatch.boundary_paths = {square(0, distant - 2048, 2048), square(0, -distant, 2048)};
  hatch.pattern_lines.push_back(korvidan::HatchPatternLine{{}, 0.0, {0, 0}, {0, 1}});
  korvidan::Document document;
  SceneBuilder builder;
  builder.document = &document;
  builder.meter.allowance = 2'000'000;
  hatch_fill(builder, Affine2{}, hatch);
  EXPECT_FALSE(builder.meter.spent);
  EXPECT_FALSE(builder.cut);
  ASSERT_EQ(builder.scene.segments.size(), 1'538u + 2'048u);
  for (std::size_t i = 0; i < builder.scene.segments.size(); ++i) {
    const double bottom = i < 1'538 ? -distant : distant - 2048;
    ASSERT_GE(builder.scene.segments[i].y1, bottom) << i;
    ASSERT_LT(builder.scene.segments[i].y1, bottom + 2048) << i;
  }
}

// One boundary path of 40,000 line edges and one edge with a NaN end: the NaN once made both joins
// of the path give up the endpoint index for the scan of every pair of pieces.
TEST(CraftedInputs, ABoundaryPathWithOneNanEdge) {
  korvidan::HatchBoundaryPath path;
  const int n = 40'000;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.141592653589793 * i / n;
    const double b = 2 * 3.141592653589793 * (i + 1) / n;
    path.edges.push_back(korvidan::HatchLineEdge{{std::cos(a), std::sin(a)}, {std::cos(b), std::sin(b)}});
  }
  path.edges.push_back(korvidan::HatchLineEdge{{0, 0}, {std::nan(""), 0}});
  const std::vector<HatchLoop> loops = hatch_boundary_loops(std::span(&path, 1));
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(loops[0].size(), static_cast<std::size_t>(n) + 1) << "the circle, closed";
}

// 40,000 texts inside the clip window and 40,000 after them outside it: taking back each culled
// text once walked every layout kept so far.
TEST(CraftedInputs, ManyTextsTakenBackByTheClipWindow) {
  korvidan::Document doc;
  for (int i = 0; i < 40'000; ++i) testing::add(doc, testing::text("in", 0, i * 1e-3, 1));
  for (int i = 0; i < 40'000; ++i) testing::add(doc, testing::text("out", 1e6, i * 1e-3, 1));
  const BuiltScene built = build_scene(doc, ClipWindow{-10, -10, 100, 100});
  EXPECT_EQ(built.scene.texts.size(), 40'000u);
  EXPECT_EQ(built.scene.text_layouts.size(), 40'000u);
}

}  // namespace crafted_input_test
}  // namespace orvane::preview
