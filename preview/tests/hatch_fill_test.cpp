// Hatch fill: solid fills with their rings and fill rule, ring simplification, and pattern lines
// clipped to the loops and broken into dashes.
#include "preview/hatch_fill.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/entities/hatch.h"

namespace orvane::preview {
namespace hatch_fill_test {

using korvidan::Vector2;

struct Fixture {
  korvidan::Document document;
  SceneBuilder builder;
  Fixture() { builder.document = &document; }
};

korvidan::HatchBoundaryPath polygon(std::vector<Vector2> points) {
  korvidan::HatchPolylineEdge edge;
  for (const Vector2 p : points) edge.vertices.push_back({p.x, p.y, 0});
  edge.closed = true;
  korvidan::HatchBoundaryPath path;
  path.edges.push_back(edge);
  path.flags = 2;
  return path;
}

korvidan::HatchBoundaryPath rect(double x0, double y0, double x1, double y1) {
  return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

korvidan::Hatch solid(std::vector<korvidan::HatchBoundaryPath> paths, uint8_t style = 0) {
  korvidan::Hatch h;
  h.boundary_paths = std::move(paths);
  h.hatch_style = style;
  return h;
}

// Horizontal lines one unit apart, with the dashes given.
korvidan::Hatch pattern(std::vector<korvidan::HatchBoundaryPath> paths, std::vector<double> dashes = {},
                        double spacing = 1) {
  korvidan::Hatch h;
  h.solid_fill = false;
  h.boundary_paths = std::move(paths);
  h.pattern_lines.push_back(korvidan::HatchPatternLine{std::move(dashes), 0.0, {0, 0.5}, {0, spacing}});
  return h;
}

TEST(HatchFill, SolidFillsAndTheirRule) {
  struct Case {
    korvidan::Hatch hatch;
    uint32_t kind;
    uint32_t points;
    const char* why;
  } cases[] = {
      {solid({rect(0, 0, 1, 1)}, 0), 1, 6, "one path: nonzero winding, even for style 0"},
      {solid({rect(0, 0, 4, 4), rect(1, 1, 2, 2)}, 0), 0, 12,
       "two paths, style 0: alternate; two rings of 5 and separators"},
      {solid({rect(0, 0, 4, 4), rect(1, 1, 2, 2)}, 1), 0, 12, "style 1: alternate"},
      {solid({rect(0, 0, 4, 4), rect(1, 1, 2, 2)}, 2), 1, 12, "style 2: nonzero"},
  };
  for (const Case& c : cases) {
    Fixture f;
    hatch_fill(f.builder, Affine2{}, c.hatch);
    ASSERT_EQ(f.builder.scene.fills.size(), 1u) << c.why;
    EXPECT_EQ(f.builder.scene.fills[0].kind, c.kind) << c.why;
    EXPECT_EQ(f.builder.scene.fills[0].point_count, c.points) << c.why;
    EXPECT_TRUE(std::isnan(f.builder.scene.fill_points.back().x)) << c.why;
  }

  Fixture none;
  hatch_fill(none.builder, Affine2{}, solid({}));
  hatch_fill(none.builder, Affine2{}, pattern({}));
  EXPECT_TRUE(none.builder.scene.fill_points.empty()) << "no boundary paths: nothing";

  // Rings whose usable points are two in all: stored, boxes widened, but no fill record.
  Fixture two;
  const double nan = std::nan("");
  const Affine2 tenfold{10, 0, 0, 10, 0, 0};  // takes 1e308 to infinity
  hatch_fill(two.builder, tenfold, solid({polygon({{1e308, 0}, {0, 0}, {5, 5}, {1e308, 1}})}));
  EXPECT_TRUE(two.builder.scene.fills.empty());
  EXPECT_EQ(two.builder.scene.fill_points.size(), 3u) << "two points and a separator";
  EXPECT_EQ(two.builder.kept_extents.max_x, 50.0);

  // A normal that is zero or not finite counts as (0, 0, 1).
  for (const korvidan::Vector3 normal : {korvidan::Vector3{0, 0, 0}, korvidan::Vector3{nan, 0, 1}}) {
    Fixture f;
    korvidan::Hatch h = solid({rect(0, 0, 1, 1)});
    h.normal = normal;
    hatch_fill(f.builder, Affine2{}, h);
    ASSERT_FALSE(f.builder.scene.fill_points.empty());
    EXPECT_EQ(f.builder.scene.fill_points[1].x, 1.0);
  }
}

TEST(HatchFill, RingSimplification) {
  auto ring = [](size_t n, double size) {
    std::vector<Vector2> points;
    for (size_t i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
      points.push_back({size * std::cos(a), size * std::sin(a)});
    }
    return points;
  };
  EXPECT_EQ(simplify_ring(ring(1024, 10)).size(), 1024u) << "1024 points: unchanged";
  const std::vector<Vector2> simplified = simplify_ring(ring(1025, 10));
  EXPECT_LT(simplified.size(), 1025u) << "1025 points: simplified";
  EXPECT_EQ(simplified.front().x, 10.0);
  EXPECT_EQ(simplify_ring(ring(2000, 1e-13)).size(), 2u)
      << "a diagonal of at most 1e-12: first and last point";
}

TEST(HatchFill, PatternLines) {
  struct Case {
    korvidan::Hatch hatch;
    size_t segments;
    const char* why;
  } cases[] = {
      {pattern({rect(0, 0, 10, 3)}), 3, "a continuous family across a rectangle: lines at y 0.5, 1.5, 2.5"},
      {pattern({rect(0, 0, 10, 3), rect(4, 0.2, 6, 2.8)}), 6, "an island stays open"},
      {pattern({rect(0, 0, 10, 1)}, {1, -1}), 5, "dashes of 1 and gaps of 1 over a length of 10"},
      {pattern({rect(0, 0, 10, 1)}, {0, 0}), 0, "a pattern of dots only draws nothing"},
      {pattern({rect(0, 0, 10, 1)}, {0, 1, -1}), 5, "dots inside a pattern draw nothing"},
      {pattern({rect(1e17, 0, 1e17 + 1000, 1)}, {1, -1}), 0,
       "dashes that vanish against their position draw nothing, and the walk along them ends"},
      {pattern({rect(0, 0, 10, 3)}, {}, 0), 0, "an offset along the lines: no family"},
      {pattern({rect(0, 0, 10, 3), rect(4, 0.2, 6, 2.8)}, {}, -1), 6,
       "a negative spacing walks the family downwards"},
  };
  for (Case& c : cases) {
    Fixture f;
    hatch_fill(f.builder, Affine2{}, c.hatch);
    EXPECT_EQ(f.builder.scene.segments.size(), c.segments) << c.why;
    EXPECT_TRUE(f.builder.scene.fills.empty()) << c.why;
  }

  // A family of 20,000 lines draws every one of them: lines 0 to 19,999 of the tall rectangle (line -1
  // lies below it, and line 20,000 on its top edge, where no edge crosses it).
  Fixture dense;
  korvidan::Hatch tall = pattern({rect(0, 0, 1, 20000)}, {}, 1);
  tall.pattern_lines[0].base_point = {0, 0};
  hatch_fill(dense.builder, Affine2{}, tall);
  ASSERT_EQ(dense.builder.scene.segments.size(), 20000u);
  EXPECT_EQ(dense.builder.scene.segments[0].y1, 0.0);
  EXPECT_EQ(dense.builder.scene.segments[1].y1, 1.0);
  EXPECT_EQ(dense.builder.scene.segments[19999].y1, 19999.0);

  // Two boxes far apart across the lines: the sweep goes from the lines that cross the one to the
  // lines that cross the other, over the empty lines between, however many, upwards and downwards
  // alike: three pieces each, for a few steps a line drawn. Horizontal lines through y = 0.5 + k
  // cross rectangles of 10 x 3 at y = 0 and y = reach. Vertical lines, the one through x = 0.5 + j
  // with its origin at y = j / 2, whether j is the line's number or its negative, cross squares of 3
  // x 10 at x = 0 and x = reach: the two products of a line's offset along the normal (-1, 6e-17)
  // move against each other, so that the offsets as computed may go back by their rounding. The
  // line's turn from the vertical, a cosine of 6e-17, moves it by 0.03 over the 5e14 along it from
  // its origin to the far square.
  const auto vertical = [](double reach, double step) {
    korvidan::Hatch h = pattern({rect(0, 0, 3, 10), rect(reach, 0, reach + 3, 10)});
    h.pattern_lines[0] = korvidan::HatchPatternLine{{}, std::numbers::pi / 2, {0.5, 0}, {step, 0.5 * step}};
    return h;
  };
  const struct {
    const char* what;
    korvidan::Hatch hatch;
    double reach;
    std::size_t at;  // the piece farthest out, at reach + 2.5 across the lines: the first where the
                     // lines are numbered towards the near box, else the last
  } distant_cases[] = {
      {"up, 1e9", pattern({rect(0, 0, 10, 3), rect(0, 1e9, 10, 1e9 + 3)}, {}, 1), 1e9, 5},
      {"down, 1e9", pattern({rect(0, 0, 10, 3), rect(0, 1e9, 10, 1e9 + 3)}, {}, -1), 1e9, 0},
      {"up, 1e15", pattern({rect(0, 0, 10, 3), rect(0, 1e15, 10, 1e15 + 3)}, {}, 1), 1e15, 5},
      {"down, 1e15", pattern({rect(0, 0, 10, 3), rect(0, 1e15, 10, 1e15 + 3)}, {}, -1), 1e15, 0},
      {"vertical, numbered rightwards, 1e15", vertical(1e15, 1), 1e15, 5},
      {"vertical, numbered leftwards, 1e15", vertical(1e15, -1), 1e15, 0},
  };
  for (const auto& c : distant_cases) {
    Fixture distant;
    hatch_fill(distant.builder, Affine2{}, c.hatch);
    ASSERT_EQ(distant.builder.scene.segments.size(), 6u) << c.what;
    const CadTqSegment farthest = distant.builder.scene.segments[c.at];
    if (c.hatch.pattern_lines[0].angle == 0) {
      EXPECT_EQ(farthest.y1, c.reach + 2.5) << c.what;
    } else {
      EXPECT_NEAR(farthest.x1, c.reach + 2.5, 0.05) << c.what;
    }
    EXPECT_LT(distant.builder.meter.used, 1'000u) << c.what << ": the empty lines are not visited";
  }

  // A line through a vertex from one side to the other crosses once there.
  Fixture diamond;
  hatch_fill(diamond.builder, Affine2{}, pattern({polygon({{0, -1}, {1, 0.5}, {0, 2}, {-1, 0.5}})}));
  ASSERT_EQ(diamond.builder.scene.segments.size(), 3u);
  EXPECT_EQ(diamond.builder.scene.segments[1].x1, -1.0) << "the line through the side vertices";
  EXPECT_EQ(diamond.builder.scene.segments[1].x2, 1.0);

  // A dash list of one tiny gap can draw nothing: its 8,192 lines are not walked at all, and cost
  // the steps of the boundary and of the line alone, far fewer than a step a line.
  Fixture gap;
  hatch_fill(gap.builder, Affine2{}, pattern({rect(0, 0, 10, 10)}, {-1e-9}, 1e-6));
  EXPECT_TRUE(gap.builder.scene.segments.empty());
  EXPECT_LT(gap.builder.meter.used, 1'000u);

  // Runs of elements that cannot draw are stepped over whole: 100,000 gaps of 1e-9 and a dash of 1,
  // a period of 1.0001, give ten dashes over the span of 10, the first from 1e-4 to 1.0001, the last
  // from 9.001, cut at 10.
  std::vector<double> sparse(100'000, -1e-9);
  sparse.push_back(1);
  Fixture runs;
  hatch_fill(runs.builder, Affine2{}, pattern({rect(0, 0, 10, 1)}, sparse));
  ASSERT_EQ(runs.builder.scene.segments.size(), 10u);
  EXPECT_NEAR(runs.builder.scene.segments[0].x1, 1e-4, 1e-9);
  EXPECT_NEAR(runs.builder.scene.segments[0].x2, 1.0001, 1e-9);
  EXPECT_NEAR(runs.builder.scene.segments[9].x1, 9.001, 1e-9);
  EXPECT_EQ(runs.builder.scene.segments[9].x2, 10.0);

  // The lines and their dashes are charged to the work meter: a small allowance stops the hatch
  // where it ran out, and the build with it.
  Fixture metered;
  metered.builder.meter.allowance = 200;
  hatch_fill(metered.builder, Affine2{}, pattern({rect(0, 0, 10, 100)}, {1, -1}));
  EXPECT_TRUE(metered.builder.meter.spent);
  EXPECT_TRUE(metered.builder.cut);
  EXPECT_LT(metered.builder.scene.segments.size(), 500u) << "100 lines of 5 dashes, had it not stopped";

  // A hatch draws every piece, however many: 80 lines of 500 dashes each, 40,000 pieces, the last
  // from 998 to 999 on the line at 79.5.
  Fixture many;
  hatch_fill(many.builder, Affine2{}, pattern({rect(0, 0, 1000, 80)}, {1, -1}));
  ASSERT_EQ(many.builder.scene.segments.size(), 40'000u);
  EXPECT_EQ(many.builder.scene.segments[39'999].x1, 998.0);
  EXPECT_EQ(many.builder.scene.segments[39'999].x2, 999.0);
  EXPECT_EQ(many.builder.scene.segments[39'999].y1, 79.5);
  EXPECT_FALSE(many.builder.cut);
}

// Nothing but the allowance bounds a hatch's pieces: one line of 500 million dashes stops where the
// allowance of a million steps is spent, whether its pieces are stored as they come or kept for the
// copies of a block (each held piece charged the room it takes), and the build says it was cut.
TEST(HatchFill, TheAllowanceStopsAHatchOfEndlessDashes) {
  for (const bool copies : {false, true}) {
    Fixture f;
    f.builder.meter.allowance = 1'000'000;
    f.builder.drawing_copies = copies;
    hatch_fill(f.builder, Affine2{}, pattern({rect(0, 0, 1e9, 1)}, {1, -1}));
    EXPECT_TRUE(f.builder.meter.spent) << copies;
    EXPECT_TRUE(f.builder.cut) << copies;
    EXPECT_LT(f.builder.scene.segments.size(), 200'000u) << copies << ": five steps a piece at least";
  }
}

}  // namespace hatch_fill_test
}  // namespace orvane::preview
