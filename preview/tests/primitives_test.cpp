// Primitive tessellation: segments with their widths, bulges, arcs, elliptic arcs and circles.
#include "preview/primitives.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"

namespace orvane::preview {
namespace primitives_test {

// The builder points at the document beside it, so a copied Fixture would still refer to the
// original's document. The loops make a new one per case, starting from no segments.
struct Fixture {
  korvidan::Document document;
  SceneBuilder builder;
  Fixture() { builder.document = &document; }
};

TEST(Primitives, SegmentWidthsAndEnds) {
  const double inf = std::numeric_limits<double>::infinity();
  // For these segments along x, each finite width wanted is the size of width * determinant /
  // length of c0: doubling gives 1.5 * 4 / 2 = 3, and scales (2, 0.5) give 1 * 1 / 2 = 0.5.
  const Affine2 doubling{0, 2, -2, 0, 0, 0};  // c0 of length 2
  struct Case {
    Affine2 t;
    double width;
    double want;
    const char* why;
  } cases[] = {
      {doubling, 1.5, 3.0, "the length of c0 scales the width"},
      {Affine2{2, 0, 0, 0.5, 0, 0}, 1.0, 0.5, "under scales (2, 0.5) a width across x follows the y scale"},
      {Affine2{0.5, 0, 0, 2, 0, 0}, 1.0, 2.0, "and under (0.5, 2) too"},
      {Affine2{1, 0, 1, 1, 0, 0}, 1.0, 1.0, "a shear along the segment leaves it as wide"},
      {Affine2{}, -3.0, 3.0, "a negative width is stored as its size"},
      {Affine2{}, std::nan(""), 0.0, "a NaN width is stored as 0"},
      {Affine2{1e300, 0, 0, 1e300, 0, 0}, 1e300, 0.0, "so is one that overflows under the transform"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // A length of 1e-300 maps to about 1 under the 1e300 scale, so in the last case only the width
    // overflows and the segment must stay.
    push_segment(f.builder, c.t, 0, 0, 1e-300, 0, c.width);
    ASSERT_EQ(f.builder.scene.segments.size(), 1u) << c.why;
    EXPECT_EQ(f.builder.scene.segments[0].width, c.want) << c.why;
  }
  Fixture f;
  push_segment(f.builder, Affine2{1e300, 0, 0, 1e300, 0, 0}, 0, 0, 1e300, 0, 0);
  push_segment(f.builder, Affine2{}, 0, 0, inf, 0, 0);
  EXPECT_TRUE(f.builder.scene.segments.empty()) << "an end that maps to infinity drops the segment";
  // A dropped segment must leave both boxes as they began, or infinity would spread into the
  // extents.
  EXPECT_EQ(f.builder.kept_extents, SceneBox{});
  EXPECT_EQ(f.builder.drawn_extents, SceneBox{});
}

TEST(Primitives, PieceCounts) {
  // A bulge is the tangent of a quarter of the sweep: 1 means pi and tan(pi / 8) means pi / 2. At
  // 48 pieces a turn that gives 24 and 12, while 0.01 sweeps about 0.04, under one piece, and is
  // raised to 4.
  struct Case {
    double bulge;
    size_t pieces;
    const char* why;
  } bulges[] = {
      {1.0, 24, "a half circle"},
      {std::tan(std::numbers::pi / 8), 12, "a quarter circle"},
      {0.01, 4, "a flat arc takes the least count"},
  };
  for (const Case& c : bulges) {
    Fixture f;
    push_bulge_segment(f.builder, Affine2{}, 0, 0, 1, 0, c.bulge, 0);
    EXPECT_EQ(f.builder.scene.segments.size(), c.pieces) << c.why;
    // Compared exactly, because the last piece has to end on the given point for a following
    // segment to join it.
    EXPECT_EQ(f.builder.scene.segments.back().x2, 1.0) << c.why;
  }
  Fixture huge;
  push_bulge_segment(huge.builder, Affine2{}, 0, 0, 1, 0, 1e300, 0);
  EXPECT_LE(huge.builder.scene.segments.size(), 48u) << "however large the bulge, the sweep stays below 2 pi";

  Fixture same;
  push_bulge_segment(same.builder, Affine2{}, 2, 2, 2, 2, 0.5, 0);
  EXPECT_TRUE(same.builder.scene.segments.empty()) << "equal ends with a bulge draw nothing";
  push_bulge_segment(same.builder, Affine2{}, 2, 2, 2, 2, 0.0, 0);
  EXPECT_EQ(same.builder.scene.segments.size(), 1u) << "with bulge 0, one segment of length 0";

  Fixture arcs;
  push_arc(arcs.builder, Affine2{}, 1.0, 0.0, 4, 0, 0, 2);
  ASSERT_EQ(arcs.builder.scene.segments.size(), 4u);
  EXPECT_EQ(arcs.builder.scene.segments[3].x1, arcs.builder.scene.segments[3].x2) << "sweep 0: length 0";
  push_arc(arcs.builder, Affine2{}, 0.0, 1.0, 500, 0, 0, 2);
  EXPECT_EQ(arcs.builder.scene.segments.size(), 4u + 192u);

  Fixture circles;
  push_circle(circles.builder, Affine2{}, 5, 5, 0);
  push_circle(circles.builder, Affine2{}, 5, 5, 1);
  EXPECT_EQ(circles.builder.scene.segments.size(), 192u) << "96 pieces each, radius 0 included";
  EXPECT_EQ(piece_count(std::nan("")), 4u);
  EXPECT_EQ(piece_count(-5), 4u);
  // Converting a double beyond the integer's range is undefined in C++, so a count this large has
  // to be clamped before the cast.
  EXPECT_EQ(piece_count(1e300), UINT64_MAX);
}

TEST(Primitives, AffineTransforms) {
  const Affine2 rotate{0, 1, -1, 0, 0, 0};
  const Affine2 move{1, 0, 0, 1, 10, 20};
  // The right-hand argument acts first: (1, 0) turns to (0, 1), then moves to (10, 21). Swapped,
  // it would move to (11, 20) and turn to (-20, 11).
  const Affine2 both = compose_affine(move, rotate);  // rotate first, then move
  EXPECT_DOUBLE_EQ(both.map_x(1, 0), 10);
  EXPECT_DOUBLE_EQ(both.map_y(1, 0), 21);
  // A downward normal mirrors x; the elevation moves along the normal, which projects to nothing.
  const Affine2 down = ocs_affine({0, 0, -1}, 5);
  EXPECT_DOUBLE_EQ(down.map_x(1, 0), -1);
  EXPECT_DOUBLE_EQ(down.map_y(0, 1), 1);
  EXPECT_EQ(ocs_affine({0, 0, 0}, 0), Affine2{}) << "a zero normal counts as (0, 0, 1)";
  EXPECT_EQ(ocs_affine({std::nan(""), 0, 1}, 0), Affine2{});
}

}  // namespace primitives_test
}  // namespace orvane::preview
