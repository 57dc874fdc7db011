// Entity emission: what each kind draws, the pen, block references and the clip test.
#include "preview/entity_emission.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nurbs/fit_points.h"
#include "preview/tests/allocation_probe.h"
#include "preview/tests/scene_fixture.h"

namespace orvane::preview {
namespace entity_emission_test {

using namespace orvane::preview::testing;

constexpr double kPi = std::numbers::pi;

// The scene of a document whose model space holds `entities`, built without a clip window.
CadTqDocument scene_of(std::vector<korvidan::Entity> entities) {
  korvidan::Document doc;
  for (korvidan::Entity& e : entities) add(doc, std::move(e));
  return build_scene(doc, std::nullopt).scene;
}

korvidan::Entity arc(double start, double end) {
  korvidan::Arc a;
  a.radius = 2;
  a.start_angle = start;
  a.end_angle = end;
  return korvidan::Entity(a);
}

korvidan::Entity lwpolyline(int vertices, bool closed, double constant_width) {
  korvidan::LwPolyline p;
  for (int i = 0; i < vertices; ++i)
    p.vertices.push_back({{static_cast<double>(i), i % 2 * 1.0}, 0.0, 0.0, 0.0, 0});
  p.closed = closed;
  p.constant_width = constant_width;
  return korvidan::Entity(p);
}

korvidan::Entity spline(int degree, int control_points, int fit_points) {
  korvidan::Spline s;
  s.degree = degree;
  for (int i = 0; i < control_points; ++i)
    s.control_points.push_back({static_cast<double>(i), 1.0 * (i % 2), 0});
  for (int i = 0; i < fit_points; ++i) s.fit_points.push_back({static_cast<double>(i), 5.0, 0});
  return korvidan::Entity(s);
}

korvidan::Entity spline_over(int degree, std::vector<korvidan::Vector3> control_points) {
  korvidan::Spline s;
  s.degree = degree;
  s.control_points = std::move(control_points);
  return korvidan::Entity(s);
}

TEST(EntityEmission, SegmentCountsByKind) {
  korvidan::Ellipse full;
  full.major_axis = {3, 0, 0};
  korvidan::Polyline2D wide;
  for (int i = 0; i < 3; ++i) wide.vertices.push_back(korvidan::Polyline2DVertex{{1.0 * i, 0, 0}});
  wide.default_start_width = 1;
  wide.default_end_width = 3;
  korvidan::Solid solid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  struct Case {
    korvidan::Entity entity;
    size_t segments;
    double width;
    const char* why;
  } cases[] = {
      {arc(1.0, 1.0), 4, 0, "an arc with equal angles: sweep 0, four pieces of length 0"},
      {arc(350 * kPi / 180, 10 * kPi / 180), 4, 0, "350 to 10 degrees: a sweep of 20 degrees"},
      {korvidan::Entity(full), 48, 0, "a full ellipse"},
      {circle(0, 0, 1), 96, 0, "a circle"},
      {lwpolyline(3, true, 0), 3, 0, "a closed LWPOLYLINE of 3 vertices"},
      {lwpolyline(3, false, 0), 2, 0, "an open one"},
      {lwpolyline(2, false, 2), 1, 2, "the constant width stands for vertex widths of 0"},
      {korvidan::Entity(wide), 2, 2, "default widths 1 and 3 give 2"},
      {korvidan::Entity(solid), 4, 0, "a SOLID: corners 1, 2, 4, 3"},
      {spline(3, 3, 2), 4, 0, "no usable control data: the curve through the fit points, here straight"},
      {spline(3, 3, 0), 16, 0, "... or between the control points"},
      {spline_over(3, std::vector<korvidan::Vector3>(6, {2, 2, 0})), 0, 0,
       "control points that all coincide: one point, no segment"},
      {spline_over(1, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 8, 0,
       "a span whose control points coincide adds nothing to the four pieces of each span beside it"},
      {point(0, 0), 0, 0, "a POINT draws nothing"},
      {korvidan::Entity(korvidan::Dimension(0)), 0, 0, "nor does a DIMENSION"},
      {korvidan::Entity(korvidan::RasterImage("img", {0, 0, 0}, 10, 10)), 0, 0, "nor an IMAGE"},
  };
  for (Case& c : cases) {
    const CadTqDocument s = scene_of({c.entity});
    ASSERT_EQ(s.segments.size(), c.segments) << c.why;
    if (!s.segments.empty()) {
      EXPECT_EQ(s.segments[0].width, c.width) << c.why;
    }
  }
  const CadTqDocument closed = scene_of({lwpolyline(3, true, 0)});
  EXPECT_EQ(closed.segments[2].x1, 2.0) << "the closing segment runs from the last vertex";
  EXPECT_EQ(closed.segments[2].x2, 0.0);
  const CadTqDocument quad = scene_of({korvidan::Entity(solid)});
  EXPECT_EQ(quad.segments[1].x2, 1.0) << "second corner to fourth";
  EXPECT_EQ(quad.segments[1].y2, 1.0);
}

// A spline whose every control point has an x or a y that is not finite has no finite point, so
// it draws nothing; one bad control point costs only the spans that blend it.
TEST(EntityEmission, SplinesWithNonFiniteControlPoints) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  korvidan::Spline none;
  none.degree = 2;
  none.control_points = {{nan, 0, 0}, {1, inf, 0}, {-inf, 2, 0}, {nan, nan, 0}};
  EXPECT_TRUE(scene_of({korvidan::Entity(none)}).segments.empty());

  korvidan::Spline one_bad;
  one_bad.degree = 1;
  one_bad.control_points = {{0, 0, 0}, {1, 0, 0}, {2, nan, 0}, {3, 0, 0}};
  const CadTqDocument s = scene_of({korvidan::Entity(one_bad)});
  ASSERT_FALSE(s.segments.empty()) << "the first span blends finite control points only";
  for (const CadTqSegment& g : s.segments) {
    EXPECT_EQ(g.y1, 0.0);
    EXPECT_EQ(g.y2, 0.0);
    EXPECT_LE(g.x2, 1.0) << "on the first leg";
  }
}

TEST(EntityEmission, ThePen) {
  korvidan::Document doc;
  add_layer(doc, "Blue", 5);
  korvidan::Entity red = line(0, 0, 1, 0, "Blue");
  red.common_mut().color = korvidan::EntityColor::from_index(1);
  korvidan::Entity by_block = line(0, 0, 1, 0, "Blue");
  by_block.common_mut().color = korvidan::EntityColor::by_block();
  korvidan::Entity stray = line(0, 0, 1, 0, "Stray");
  korvidan::Entity heavy = line(0, 0, 1, 0, "Stray");
  heavy.common_mut().line_weight = korvidan::LineWeight::of_value(50);
  for (korvidan::Entity* e : {&red, &by_block, &stray, &heavy}) add(doc, *e);
  const CadTqDocument s = build_scene(doc, std::nullopt).scene;
  ASSERT_EQ(s.segments.size(), 4u);
  EXPECT_EQ(s.segments[0].color, 0x000000FFu) << "index 1 on a blue layer is red";
  EXPECT_EQ(s.segments[1].color, 0x00FF0000u) << "ByBlock in the model space takes the layer's colour";
  EXPECT_EQ(s.segments[2].color, kSceneWhite) << "a layer the table lacks is white";
  EXPECT_EQ(s.segments[2].lineweight, 25);
  EXPECT_EQ(s.segments[3].lineweight, 50);
  EXPECT_EQ(s.segments[2].layer, s.segments[3].layer);
}

TEST(EntityEmission, BlockReferencesAndAttributes) {
  // Forty levels of blocks, each holding a line and a reference to the next: levels 0 to 32 draw.
  korvidan::Document nested;
  for (int level = 0; level < 40; ++level) {
    const korvidan::Handle h = add_block(nested, "N" + std::to_string(level));
    add(nested, line(level, 0, level, 1), h);
    if (level + 1 < 40) add(nested, insert("N" + std::to_string(level + 1), 0, 0), h);
  }
  add(nested, insert("N0", 0, 0));
  EXPECT_EQ(build_scene(nested, std::nullopt).scene.segments.size(), 32u)
      << "the model-space INSERT is depth 0, the line of block N0 depth 1, ... of N31 depth 32";

  // A missing block still draws the attributes; an invisible attribute draws nothing.
  korvidan::Insert lonely("Missing", {0, 0, 0});
  korvidan::Attribute shown("T", "shown");
  korvidan::Attribute hidden("H", "hidden");
  hidden.invisible = true;
  lonely.attributes = {shown, hidden};
  const CadTqDocument s = scene_of({korvidan::Entity(lonely)});
  ASSERT_EQ(s.texts.size(), 1u);
  EXPECT_EQ(s.texts[0].text_len, 5u);
}

TEST(EntityEmission, TheClipTest) {
  korvidan::Document doc;
  add(doc, line(20, 20, 30, 30));  // wholly outside
  add(doc, line(-5, 5, 15, 5));    // crossing
  add(doc, text("ab", 14, 5, 1));  // (2 + 2) x 1 beyond the window: kept
  add(doc, text("ab", 15, 5, 1));  // just beyond that
  const BuiltScene built = build_scene(doc, ClipWindow{0, 0, 10, 10});
  ASSERT_EQ(built.scene.segments.size(), 1u);
  EXPECT_EQ(built.scene.segments[0].x1, -5.0) << "a line crossing the window is kept whole";
  ASSERT_EQ(built.scene.texts.size(), 1u);
  EXPECT_EQ(built.scene.texts[0].x, 14.0);
  EXPECT_EQ(built.scene.text_layouts.size(), 1u) << "the layout of the text taken back goes too";
  EXPECT_EQ(built.scene.text_chars.size(), 2u);
}

// Where the drawing puts things: a spline stored by its fit points is the smooth curve through them,
// a spline-fit polyline is drawn through its fitted vertices and not its frame, an aligned or fit
// text starts at its first point, and a turned MINSERT lays its cells out along its turned axes.
TEST(EntityEmission, PlacesWhatTheDrawingPlaces) {
  // Through (0, 0), (1, 1), (2, 0) without end tangents: the natural cubic, y = 1.5 x - 0.5 x^3 on
  // the first half and its mirror image on the second (the straight pieces of y = x missed it).
  korvidan::Spline fitted;
  fitted.fit_points = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  const CadTqDocument curve = scene_of({korvidan::Entity(fitted)});
  ASSERT_GT(curve.segments.size(), 8u);
  for (const CadTqSegment& g : curve.segments) {
    const double x = std::min(g.x2, 2 - g.x2);
    EXPECT_NEAR(g.y2, 1.5 * x - 0.5 * x * x * x, 1e-9) << "at x = " << g.x2;
  }
  korvidan::Spline one_point = fitted;
  one_point.fit_points = {{3, 3, 0}, {3, 3, 0}};
  EXPECT_EQ(scene_of({korvidan::Entity(one_point)}).segments.size(), 8u)
      << "one distinct fit point: the straight pieces";

  // A spline-fit polyline: its frame (vertex flag 16) at y = 10, the fitted vertices (flag 8) at y = 5.
  korvidan::Polyline2D flat;
  flat.flags = 4;
  korvidan::Polyline3D fitted_3d;
  fitted_3d.spline_fit = true;
  for (int i = 0; i < 4; ++i) {
    const double x = i;
    flat.vertices.push_back(korvidan::Polyline2DVertex{{x, 10, 0}, 0, 0, 0, 0, 0, 16});
    fitted_3d.vertices.push_back(korvidan::Polyline3DVertex{"0", 0, {x, 10, 0}, 16 | 32});
  }
  for (int i = 0; i < 7; ++i) {
    const double x = i * 0.5;
    flat.vertices.push_back(korvidan::Polyline2DVertex{{x, 5, 0}, 0, 0, 0, 0, 0, 8});
    fitted_3d.vertices.push_back(korvidan::Polyline3DVertex{"0", 0, {x, 5, 0}, 8 | 32});
  }
  for (const korvidan::Entity& e : {korvidan::Entity(flat), korvidan::Entity(fitted_3d)}) {
    const CadTqDocument s = scene_of({e});
    ASSERT_EQ(s.segments.size(), 6u) << "between the seven fitted vertices";
    for (const CadTqSegment& g : s.segments) {
      EXPECT_EQ(g.y1, 5.0);
      EXPECT_EQ(g.y2, 5.0);
    }
  }
  korvidan::Polyline2D frame_only;
  for (int i = 0; i < 3; ++i)
    frame_only.vertices.push_back(korvidan::Polyline2DVertex{{1.0 * i, 10, 0}, 0, 0, 0, 0, 0, 16});
  EXPECT_EQ(scene_of({korvidan::Entity(frame_only)}).segments.size(), 2u)
      << "a polyline without fitted vertices draws all it holds";

  // Aligned and fit texts run from their insertion point to their alignment point.
  for (const uint8_t alignment : {3, 5}) {
    korvidan::Text aligned;
    aligned.value = "xx";
    aligned.height = 1;
    aligned.insertion_point = {-4, 2, 0};
    aligned.alignment_point = korvidan::Vector3{500, 2, 0};
    aligned.horizontal_alignment = alignment;
    const CadTqDocument s = scene_of({korvidan::Entity(aligned)});
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(s.texts[0].x, -4.0) << "alignment " << int{alignment};
    EXPECT_EQ(s.text_layouts.at(0).anchor_x, 0.0);
  }

  // A MINSERT of three columns 10 apart turned by 90 degrees: the cells climb the y axis.
  korvidan::Document doc;
  add(doc, line(0, 0, 1, 0), add_block(doc, "Cell"));
  korvidan::Insert minsert("Cell", {0, 0, 0});
  minsert.is_minsert = true;
  minsert.column_count = 3;
  minsert.column_spacing = 10;
  minsert.rotation = kPi / 2;
  add(doc, korvidan::Entity(minsert));
  const CadTqDocument cells = build_scene(doc, std::nullopt).scene;
  ASSERT_EQ(cells.segments.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(cells.segments[i].x1, 0.0, 1e-9) << "cell " << i;
    EXPECT_NEAR(cells.segments[i].y1, 10.0 * i, 1e-9) << "cell " << i;
    EXPECT_NEAR(cells.segments[i].y2, 10.0 * i + 1, 1e-9) << "the block turns with it";
  }
}

// A hatch whose one boundary path the fill passes over (flag 8): ten spline edges of eleven control
// points each, copied with every copy of it and never traced.
korvidan::Entity hatch_drawing_nothing() {
  korvidan::Hatch h;
  korvidan::HatchBoundaryPath path;
  path.flags = 8;
  for (int e = 0; e < 10; ++e) {
    korvidan::HatchSplineEdge edge;
    edge.degree = 3;
    for (int i = 0; i < 11; ++i) edge.control_points.push_back({1.0 * i, 1.0 * e, 1});
    path.edges.push_back(edge);
  }
  h.boundary_paths.push_back(path);
  return korvidan::Entity(h);
}

// A solid hatch of a circle of radius 1: a ring of 65 points.
korvidan::Entity filled_circle() {
  korvidan::Hatch h;
  h.solid_fill = true;
  h.boundary_paths.emplace_back().edges.push_back(
      korvidan::HatchCircularArcEdge{{0, 0}, 1, 0, 6.283185307179586, true});
  return korvidan::Entity(h);
}

// A polyline of points that are not finite: none of its segments is kept.
korvidan::Entity polyline_drawing_nothing() {
  korvidan::LwPolyline p;
  for (int i = 0; i < 8; ++i) p.vertices.push_back({{std::nan(""), 1.0 * i}, 0.0, 0.0, 0.0, 0});
  return korvidan::Entity(p);
}

// How many memory blocks a build asks for, with the allowance given.
std::size_t blocks_asked_for(const korvidan::Document& doc, uint64_t allowance, bool& spent) {
  BuildLimits limits;
  limits.work = allowance;
  AllocationCount count;
  const BuiltScene built = build_scene(doc, std::nullopt, limits);
  spent = built.work_spent;
  return count.blocks();
}

// Block copies do not allocate, whether they draw or not: a build whose allowance lets it make a
// hundred times more copies of the same blocks asks for no more memory blocks than the scene's lists
// take growing by doubling (style runs for each copy's line and polyline, fill points and fills for
// its filled circle: seven doublings each for a hundred times as many). The copies that draw
// nothing (a hatch whose boundary is passed over, a polyline of points that are not finite, an
// array of a block of such) cost some 5 KB each before, and a filled circle the 4 KB of its ring.
TEST(EntityEmission, BlockCopiesAllocateNothing) {
  if (!AllocationCount::available()) GTEST_SKIP() << "allocations are counted under the address sanitizer";
  korvidan::Document blank;
  const korvidan::Handle inner = add_block(blank, "Inner");
  add(blank, hatch_drawing_nothing(), inner);
  add(blank, polyline_drawing_nothing(), inner);
  const korvidan::Handle outer = add_block(blank, "Outer");
  korvidan::Insert inner_array("Inner", {0, 0, 0});
  inner_array.is_minsert = true;
  inner_array.column_count = 4;
  inner_array.row_count = 4;
  add(blank, korvidan::Entity(inner_array), outer);
  add(blank, hatch_drawing_nothing(), outer);
  add(blank, polyline_drawing_nothing(), outer);

  korvidan::Document drawn;
  const korvidan::Handle shape = add_block(drawn, "Outer");
  add(drawn, line(0, 0, 1, 0), shape);
  add(drawn, lwpolyline(3, true, 0.5), shape);
  add(drawn, hatch_drawing_nothing(), shape);
  add(drawn, filled_circle(), shape);

  struct Case {
    const korvidan::Document* doc;
    const char* why;
  };
  const Case cases[] = {{&blank, "copies that draw nothing"}, {&drawn, "copies of a line and a polyline"}};
  for (const Case& c : cases) {
    korvidan::Document doc = *c.doc;
    korvidan::Insert array("Outer", {0, 0, 0});
    array.is_minsert = true;
    array.column_count = 200;
    array.row_count = 300;
    array.column_spacing = 10;
    array.row_spacing = 10;
    add(doc, korvidan::Entity(array));
    add(doc, line(0, 0, 5, 5));
    bool spent_small = false;
    bool spent_large = false;
    const std::size_t small = blocks_asked_for(doc, 100'000, spent_small);
    const std::size_t large = blocks_asked_for(doc, 10'000'000, spent_large);
    EXPECT_TRUE(spent_small && spent_large) << c.why << ": both builds make all the copies they may";
    EXPECT_LE(large, small + 3 * 7) << c.why;
  }
}

// Copies that draw nothing are charged as they are walked, as copies that draw are: a 10 x 10 array
// of a block holding a 4 x 4 array of a block that draws nothing, then a 100-cell array of a line.
// An allowance of what the copies that draw nothing take alone leaves nothing for the lines; one of
// what the lines take too draws them all.
TEST(EntityEmission, CopiesThatDrawNothingAreCharged) {
  korvidan::Document doc;
  add(doc, polyline_drawing_nothing(), add_block(doc, "Inner"));
  korvidan::Insert inner("Inner", {0, 0, 0});
  inner.is_minsert = true;
  inner.column_count = 4;
  inner.row_count = 4;
  add(doc, korvidan::Entity(inner), add_block(doc, "Outer"));
  korvidan::Insert outer("Outer", {0, 0, 0});
  outer.is_minsert = true;
  outer.column_count = 10;
  outer.row_count = 10;
  add(doc, korvidan::Entity(outer));
  const auto spent = [&] {
    const BuiltScene built = build_scene(doc, std::nullopt);
    return built.work_used + built.room;
  };
  const uint64_t nothing = spent();
  EXPECT_GT(nothing, 1'700u) << "100 x (1 + 16) copies walked, a step at least each";
  add(doc, line(0, 0, 1, 0), add_block(doc, "Line"));
  korvidan::Insert lines("Line", {0, 0, 0});
  lines.is_minsert = true;
  lines.column_count = 100;
  lines.column_spacing = 2;
  add(doc, korvidan::Entity(lines));
  const uint64_t everything = spent();

  struct Case {
    uint64_t allowance;
    std::size_t lines;
    bool cut;
  };
  const Case cases[] = {{nothing, 0, true}, {everything, 100, false}};
  for (const Case& c : cases) {
    BuildLimits limits;
    limits.work = c.allowance;
    const BuiltScene built = build_scene(doc, std::nullopt, limits);
    EXPECT_EQ(built.scene.segments.size(), c.lines) << c.allowance;
    EXPECT_EQ(built.cut, c.cut) << c.allowance;
  }
}

// A clipped scene takes back a copy outside its window; the copies of the same entity in the other
// cells of the array may lie inside it and are drawn. (A long line drawn first already covers the
// first cell, so the copy taken back there leaves the scene as it found it.)
TEST(EntityEmission, CopiesOutsideTheClipWindowLeaveTheOtherCellsDrawn) {
  korvidan::Document doc;
  add(doc, line(0, 0, 100, 0));
  add(doc, line(0, 0, 1, 0), add_block(doc, "Tick"));
  korvidan::Insert ticks("Tick", {0, 0, 0});
  ticks.is_minsert = true;
  ticks.column_count = 3;
  ticks.column_spacing = 10;
  add(doc, korvidan::Entity(ticks));
  const BuiltScene built = build_scene(doc, ClipWindow{15, -1, 25, 1});
  std::vector<double> starts;
  for (const CadTqSegment& s : built.scene.segments) starts.push_back(s.x1);
  EXPECT_EQ(starts, (std::vector<double>{0.0, 20.0})) << "the long line and the third cell's copy";
}

// The copies of a block entity in the cells of an array differ by a translation, which can bring into
// range what another cell could not hold: of two columns at x = 1e308 and x = 0 (spacing -1e308), a
// line of the block to (1e308, 0) ends beyond the largest double in the first cell and runs from 0 to
// 1e308 in the second; so does the line of a block the array's block refers to.
TEST(EntityEmission, ACopyThatDrewNothingInTheFirstCellIsDrawnInAnother) {
  for (const bool nested : {false, true}) {
    korvidan::Document doc;
    const korvidan::Handle array_block = add_block(doc, "Far");
    if (nested) {
      add(doc, line(0, 0, 1e308, 0), add_block(doc, "Line"));
      add(doc, korvidan::Entity(korvidan::Insert("Line", {0, 0, 0})), array_block);
    } else {
      add(doc, line(0, 0, 1e308, 0), array_block);
    }
    korvidan::Insert columns("Far", {1e308, 0, 0});
    columns.is_minsert = true;
    columns.column_count = 2;
    columns.column_spacing = -1e308;
    add(doc, korvidan::Entity(columns));
    const CadTqDocument s = build_scene(doc, std::nullopt).scene;
    ASSERT_EQ(s.segments.size(), 1u) << (nested ? "a line of a nested block" : "a line of the block");
    EXPECT_EQ(s.segments[0].x1, 0.0);
    EXPECT_EQ(s.segments[0].x2, 1e308);
    EXPECT_EQ(s.segments[0].y2, 0.0);
  }
}

// A spline stored by its fit points is interpolated once per build, however many copies of its
// block the build draws: what drawing it costs beyond drawing the same curve stored by its control
// points does not grow with the copies.
TEST(EntityEmission, AFitPointSplineIsInterpolatedOncePerBuild) {
  if (!AllocationCount::available()) GTEST_SKIP() << "allocations are counted under the address sanitizer";
  korvidan::Spline fitted;
  for (int i = 0; i < 200; ++i) fitted.fit_points.push_back({i + 0.3 * (i % 3), 2.0 * (i % 5), 0});
  nurbs::FitPoints fit;
  fit.points = fitted.fit_points;
  const std::optional<nurbs::NurbsCurve> curve = nurbs::interpolate_fit_points(fit);
  ASSERT_TRUE(curve.has_value());
  korvidan::Spline stored;
  stored.degree = 3;
  stored.knots = curve->knots();
  stored.control_points = curve->control_points();

  auto extra_for_fit_points = [&](uint16_t cells) {
    std::size_t blocks[2] = {};
    for (int form = 0; form < 2; ++form) {
      korvidan::Document doc;
      add(doc, korvidan::Entity(form == 0 ? fitted : stored), add_block(doc, "Curve"));
      korvidan::Insert array("Curve", {0, 0, 0});
      array.is_minsert = true;
      array.column_count = cells;
      array.row_spacing = 50;
      array.column_spacing = 300;
      add(doc, korvidan::Entity(array));
      AllocationCount count;
      const BuiltScene built = build_scene(doc, std::nullopt);
      blocks[form] = count.blocks();
      EXPECT_GT(built.scene.segments.size(), 600u * cells);
    }
    return static_cast<std::ptrdiff_t>(blocks[0]) - static_cast<std::ptrdiff_t>(blocks[1]);
  };
  const std::ptrdiff_t one = extra_for_fit_points(1);
  EXPECT_GT(one, 0) << "interpolating takes memory";
  EXPECT_EQ(extra_for_fit_points(20), one);
}

// A spline of a block is cut once per build (for its tolerance class), however many copies of its
// block the build draws: each copy maps the block's points. What drawing it costs beyond drawing the
// same points as a 3D polyline does not grow with the copies.
TEST(EntityEmission, ASplineOfABlockIsCutOncePerBlock) {
  if (!AllocationCount::available()) GTEST_SKIP() << "allocations are counted under the address sanitizer";
  korvidan::Spline curve;
  curve.degree = 3;
  for (int i = 0; i < 40; ++i) curve.control_points.push_back({1.0 * i, 2.0 * (i % 3), 0});
  // The points one copy is drawn through, placed at the origin.
  korvidan::Polyline3D same;
  {
    korvidan::Document doc;
    add(doc, korvidan::Entity(curve), add_block(doc, "Curve"));
    add(doc, insert("Curve", 0, 0));
    const CadTqDocument one = build_scene(doc, std::nullopt).scene;
    ASSERT_GT(one.segments.size(), 40u);
    same.vertices.emplace_back().location = {one.segments[0].x1, one.segments[0].y1, 0};
    for (const CadTqSegment& g : one.segments) same.vertices.emplace_back().location = {g.x2, g.y2, 0};
  }
  auto extra_for_the_spline = [&](uint16_t cells) {
    std::size_t blocks[2] = {};
    std::size_t segments[2] = {};
    for (int form = 0; form < 2; ++form) {
      korvidan::Document doc;
      add(doc, form == 0 ? korvidan::Entity(curve) : korvidan::Entity(same), add_block(doc, "Curve"));
      korvidan::Insert array("Curve", {0, 0, 0});
      array.is_minsert = true;
      array.column_count = cells;
      array.column_spacing = 100;
      add(doc, korvidan::Entity(array));
      AllocationCount count;
      const BuiltScene built = build_scene(doc, std::nullopt);
      blocks[form] = count.blocks();
      segments[form] = built.scene.segments.size();
    }
    EXPECT_EQ(segments[0], segments[1]) << cells;
    return static_cast<std::ptrdiff_t>(blocks[0]) - static_cast<std::ptrdiff_t>(blocks[1]);
  };
  EXPECT_EQ(extra_for_the_spline(20), extra_for_the_spline(1));
}

}  // namespace entity_emission_test
}  // namespace orvane::preview
