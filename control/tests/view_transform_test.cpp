#include "control/view/view_transform.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "control/view/paint_plan.h"

namespace orvane::control {
namespace view_transform_test {

constexpr ViewClient kClient{640, 480};

ViewNavigator NavigatorWithScene(double min_x = 0, double min_y = 0, double max_x = 100, double max_y = 50,
                                 ViewClient client = kClient) {
  ViewNavigator navigator;
  navigator.set_has_scene(true);
  navigator.ResetForScene(min_x, min_y, max_x, max_y, client);
  return navigator;
}

TEST(ViewTransform, ScreenToCadInvertsCadToScreenAtAnyRotation) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(-1e6, 1e6);
  std::uniform_real_distribution<double> angle(0, 360);
  for (int round = 0; round < 200; ++round) {
    ViewState view;
    view.min_x = coordinate(random);
    view.min_y = coordinate(random);
    view.max_x = view.min_x + 500;
    view.max_y = view.min_y + 300;
    view.scale = std::ldexp(1.0, static_cast<int>(round % 40) - 20);
    view.centre_x = view.min_x + coordinate(random) * 1e-3;
    view.centre_y = view.min_y + coordinate(random) * 1e-3;
    view.rotation = round < 8 ? round * 45.0 : angle(random);
    const double x = view.min_x + coordinate(random) * 1e-3;
    const double y = view.min_y + coordinate(random) * 1e-3;
    const ViewPoint screen = view.CADToScreen(x, y, kClient);
    const ViewPoint back = view.ScreenToCAD(screen.x, screen.y, kClient);
    const double tolerance = 1e-9 * (std::fabs(x) + std::fabs(y) + 1) + 1e-9 / view.scale;
    EXPECT_NEAR(back.x, x, tolerance) << "rotation " << view.rotation;
    EXPECT_NEAR(back.y, y, tolerance) << "rotation " << view.rotation;
  }
}

TEST(ViewTransform, PositiveRotationTurnsThePictureClockwise) {
  ViewState view;  // extents (0, 0)-(1, 1), scale 1
  view.rotation = 90;
  const ViewPoint right_of_centre = view.CADToScreen(0.5 + 10, 0.5, kClient);
  EXPECT_NEAR(right_of_centre.x, 320, 1e-9);
  EXPECT_NEAR(right_of_centre.y, 250, 1e-9);  // below the window centre
}

TEST(ViewTransform, FitScaleEdges) {
  struct Case {
    double w, h, cw, ch;
    std::optional<double> want;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 640, 480, 1.0, "a single point fits at scale 1"},
      {100, 50, 640, 480, 640 * 0.92 / 100, "the width decides"},
      {100, 100, 640, 480, 480 * 0.92 / 100, "the height decides"},
      {1e300, 1e300, 640, 480, 480 * 0.92 / 1e300, "huge extents stay finite"},
      {1e308, 1e308, 640, 480, kMinScale, "a scale below the bound is raised to it"},
      {-1, 5, 640, 480, std::nullopt, "negative width"},
      {5, 5, 0, 480, std::nullopt, "empty window"},
      {NAN, 5, 640, 480, std::nullopt, "NaN width"},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = FitScale(c.w, c.h, c.cw, c.ch, kFitMargin, 0);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.why;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.want) << c.why;
    }
  }
  EXPECT_EQ(ClampScale(NAN), kMinScale);
  EXPECT_EQ(ClampScale(-3), kMinScale);
  EXPECT_EQ(ClampScale(INFINITY), kMaxScale);
}

TEST(ViewTransform, PointDrawingSitsAtTheWindowCentreAndEmptyWindowFitsAsOnePixel) {
  ViewNavigator navigator = NavigatorWithScene(5, 5, 5, 5);
  EXPECT_EQ(navigator.state().scale, 1.0);
  const ViewPoint centre = navigator.state().CADToScreen(5, 5, kClient);
  EXPECT_EQ(centre.x, 320);
  EXPECT_EQ(centre.y, 240);

  ViewNavigator tiny = NavigatorWithScene();
  tiny.ZoomExtents(false, ViewClient{0, 0});
  EXPECT_DOUBLE_EQ(tiny.state().scale, 0.92 / 100);
}

TEST(ViewTransform, ZoomInTwiceAndOutTwiceReturnsWithTheCentreFixed) {
  ViewNavigator navigator = NavigatorWithScene();
  navigator.PanBy(13, -7);
  const ViewState before = navigator.state();
  const ViewPoint centre_before = before.ScreenToCAD(320, 240, kClient);
  ASSERT_TRUE(navigator.ZoomAt(kZoomStepIn, -1, -1, kClient));
  ASSERT_TRUE(navigator.ZoomAt(kZoomStepIn, -1, -1, kClient));
  ASSERT_TRUE(navigator.ZoomAt(kZoomStepOut, -1, -1, kClient));
  ASSERT_TRUE(navigator.ZoomAt(kZoomStepOut, -1, -1, kClient));
  EXPECT_NEAR(navigator.state().scale, before.scale, 1e-12 * before.scale);
  const ViewPoint centre_after = navigator.state().ScreenToCAD(320, 240, kClient);
  EXPECT_NEAR(centre_after.x, centre_before.x, 1e-9);
  EXPECT_NEAR(centre_after.y, centre_before.y, 1e-9);
  EXPECT_EQ(navigator.history().size(), 5u);  // the pan and four zooms
}

TEST(ViewTransform, ZoomAtKeepsThePointUnderThePixel) {
  ViewNavigator navigator = NavigatorWithScene();
  navigator.RotateView(30);
  const ViewPoint under = navigator.state().ScreenToCAD(100, 400, kClient);
  ASSERT_TRUE(navigator.ZoomAt(1.6, 100, 400, kClient));
  const ViewPoint after = navigator.state().CADToScreen(under.x, under.y, kClient);
  EXPECT_NEAR(after.x, 100, 1e-9);
  EXPECT_NEAR(after.y, 400, 1e-9);
  EXPECT_NEAR(navigator.state().relative_zoom, 1.6, 1e-12);
}

TEST(ViewTransform, RejectedOperationsLeaveViewAndHistoryAlone) {
  ViewNavigator navigator = NavigatorWithScene();
  const ViewState before = navigator.state();
  for (double factor : {0.0, -2.0, double(NAN), double(INFINITY)})
    EXPECT_FALSE(navigator.ZoomAt(factor, -1, -1, kClient));
  const struct {
    double x1, y1, x2, y2;
    const char* why;
  } windows[] = {
      {3, 0, 3, 10, "zero width"},
      {0, 0, NAN, 10, "a corner that is no number"},
      {-1e308, 0, 1e308, 10, "a width that is not finite"},
      {0, -1e308, 10, 1e308, "a height that is not finite"},
  };
  for (const auto& w : windows) {
    EXPECT_FALSE(navigator.ZoomWindow(w.x1, w.y1, w.x2, w.y2, kClient)) << w.why;
    EXPECT_TRUE(navigator.history().empty()) << w.why;
    EXPECT_EQ(navigator.state().scale, before.scale) << w.why;
    EXPECT_EQ(navigator.state().centre_x, before.centre_x) << w.why;
    EXPECT_EQ(navigator.state().centre_y, before.centre_y) << w.why;
    EXPECT_EQ(navigator.state().relative_zoom, before.relative_zoom) << w.why;
  }
  ASSERT_TRUE(navigator.ZoomAt(2, -1, -1, kClient)) << "the view can still be zoomed";

  ViewNavigator empty;  // no scene
  EXPECT_FALSE(empty.ZoomAt(2, -1, -1, kClient));
  EXPECT_FALSE(empty.RotateView(90));
  EXPECT_FALSE(empty.SetView(0, 0, 1, 0, true, kClient));
  EXPECT_FALSE(empty.PanBy(1, 1));
  EXPECT_FALSE(empty.ZoomWindow(0, 0, 1, 1, kClient));
  empty.PushViewHistory();
  EXPECT_TRUE(empty.history().empty());
}

TEST(ViewTransform, AnglesAreNormalisedAndZoomHasAFloor) {
  ViewNavigator navigator = NavigatorWithScene();
  navigator.RotateView(-90);
  EXPECT_EQ(navigator.state().rotation, 270);
  navigator.SetView(10, 10, 2, 450, true, kClient);
  EXPECT_EQ(navigator.state().rotation, 90);
  navigator.SetView(10, 10, 0, -30, true, kClient);
  EXPECT_EQ(navigator.state().rotation, 330);
  EXPECT_EQ(navigator.state().relative_zoom, kMinRelativeZoom);
  navigator.SetView(10, 10, 0, -1e-20, true, kClient);
  EXPECT_EQ(navigator.state().rotation, 0) << "a turn a little short of 0 rounds to a whole turn: 0, not 360";
  const ViewPoint centre = navigator.state().CADToScreen(10, 10, kClient);
  EXPECT_NEAR(centre.x, 320, 1e-6);
  EXPECT_NEAR(centre.y, 240, 1e-6);
  for (const double zoom : {INFINITY, NAN}) {
    navigator.SetView(10, 10, zoom, 0, true, kClient);
    EXPECT_EQ(navigator.state().relative_zoom, kMinRelativeZoom) << zoom;
    EXPECT_TRUE(std::isfinite(navigator.state().scale)) << zoom;
  }
}

// A relative zoom whose product with the fit scale leaves the scale bounds is held to them like
// every other scale; a centre or angle that is not finite leaves the view as it was. Either way the
// view stays one that later zooms can change.
TEST(ViewTransform, SetViewKeepsTheScaleInBoundsAndTheCentreFinite) {
  ViewNavigator navigator = NavigatorWithScene();
  const double fit = navigator.state().scale;
  ASSERT_TRUE(navigator.SetView(10, 10, 1e308, 0, true, kClient));
  EXPECT_EQ(navigator.state().scale, kMaxScale);
  EXPECT_EQ(navigator.state().relative_zoom, kMaxScale / fit);
  const ViewPoint centre = navigator.state().CADToScreen(10, 10, kClient);
  EXPECT_EQ(centre.x, 320);
  EXPECT_EQ(centre.y, 240);
  ASSERT_TRUE(navigator.ZoomAt(0.5, -1, -1, kClient)) << "the view can still be zoomed";
  EXPECT_EQ(navigator.state().scale, kMaxScale * 0.5);

  const ViewState before = navigator.state();
  const size_t history = navigator.history().size();
  const struct {
    double x, y, rotation;
    const char* why;
  } refused[] = {
      {NAN, 10, 0, "a centre that is no number"},
      {10, 10, INFINITY, "an angle that is not finite"},
      {10, -INFINITY, 0, "a centre at infinity"},
      {1e300, 10, 0, "a centre so far out that the drawing is drawn past the largest double"},
  };
  for (const auto& row : refused) {
    EXPECT_FALSE(navigator.SetView(row.x, row.y, 1e308, row.rotation, true, kClient)) << row.why;
    EXPECT_EQ(navigator.history().size(), history) << row.why;
    EXPECT_EQ(navigator.state().scale, before.scale) << row.why;
    EXPECT_EQ(navigator.state().centre_x, before.centre_x) << row.why;
    EXPECT_EQ(navigator.state().centre_y, before.centre_y) << row.why;
  }
  // A centre far out is a view like any other while the drawing is drawn within the doubles' reach.
  ASSERT_TRUE(navigator.SetView(1e300, 10, 1e6, 0, true, kClient));
  const ViewPoint far = navigator.state().CADToScreen(1e300, 10, kClient);
  EXPECT_EQ(far.x, 320);
  EXPECT_EQ(far.y, 240);
}

TEST(ViewTransform, AViewFittedWithoutAWindowIsFittedAgainAtTheFirstRealSize) {
  const double fitted = 640 * 0.92 / 100;
  for (const ViewClient none : {ViewClient{0, 0}, ViewClient{1, 1}, ViewClient{1, 480}}) {
    ViewNavigator navigator = NavigatorWithScene(0, 0, 100, 50, none);
    EXPECT_FALSE(navigator.RefitForClient(ViewClient{1, 1})) << "still no real size";
    ASSERT_TRUE(navigator.RefitForClient(kClient));
    EXPECT_DOUBLE_EQ(navigator.state().scale, fitted);
    EXPECT_TRUE(navigator.history().empty()) << "a refit is no navigation";
    EXPECT_FALSE(navigator.RefitForClient(ViewClient{320, 200})) << "only the first real size refits";
  }
  ViewNavigator sized = NavigatorWithScene();
  EXPECT_FALSE(sized.RefitForClient(ViewClient{320, 200})) << "fitted to a real window";

  // A host that navigated keeps its view.
  const auto navigated = [](auto step) {
    ViewNavigator navigator = NavigatorWithScene(0, 0, 100, 50, ViewClient{0, 0});
    step(navigator);
    return navigator.RefitForClient(kClient);
  };
  EXPECT_FALSE(navigated([](ViewNavigator& n) { n.PanBy(5, 5); }));
  EXPECT_FALSE(navigated([](ViewNavigator& n) { n.DragBy(5, 5); }));
  EXPECT_FALSE(navigated([](ViewNavigator& n) { n.RotateView(90); }));
  EXPECT_FALSE(navigated([](ViewNavigator& n) { n.ZoomAt(2, -1, -1, ViewClient{0, 0}); }));
  EXPECT_FALSE(navigated([](ViewNavigator& n) { n.SetView(5, 5, 2, 0, true, ViewClient{0, 0}); }));
  EXPECT_FALSE(navigated([](ViewNavigator& n) { n.ZoomWindow(0, 0, 10, 10, ViewClient{0, 0}); }));
  EXPECT_TRUE(navigated([](ViewNavigator& n) {
    n.ZoomExtents(true, ViewClient{0, 0});
  })) << "a fit is no navigation";
}

TEST(ViewTransform, ZoomWindowFramesTheRectangle) {
  ViewNavigator navigator = NavigatorWithScene();
  ASSERT_TRUE(navigator.ZoomWindow(10, 10, 30, 20, kClient));
  EXPECT_DOUBLE_EQ(navigator.state().scale, 640 * 0.92 / 20);
  EXPECT_DOUBLE_EQ(navigator.state().relative_zoom, 5.0);  // 100 wide before, 20 now
  const ViewPoint centre = navigator.state().CADToScreen(20, 15, kClient);
  EXPECT_NEAR(centre.x, 320, 1e-9);
  EXPECT_NEAR(centre.y, 240, 1e-9);
}

// A drawing that lies wholly beyond x = 9e307, one line from (1e308, 0) to (1e308 + 1e300, 5e299):
// the sum of its extents is not finite, and a centre taken as (min + max) * 0.5 sent every point to
// (-inf, NaN), the painter's included, and made SetView and ZoomWindow refuse every request. Fitted
// into 640 x 480 pixels its scale is 640 * 0.92 / 1e300: its corners lie 294.4 pixels left and right
// of the window centre and 147.2 pixels above and below it.
TEST(ViewTransform, ADrawingBeyondHalfTheLargestDoubleIsShown) {
  const double min_x = 1e308, min_y = 0, max_x = 1e308 + 1e300, max_y = 5e299;
  const double centre_x = 1e308 + 0.5e300, centre_y = 2.5e299;
  ViewNavigator navigator = NavigatorWithScene(min_x, min_y, max_x, max_y);
  // The width is 1e300 to within the spacing of doubles near 1e308, some 2e292.
  ASSERT_NEAR(navigator.state().scale, 640 * 0.92 / 1e300, 1e-9 * 640 * 0.92 / 1e300);
  const struct {
    double x, y, sx, sy;
  } points[] = {{min_x, min_y, 25.6, 387.2}, {max_x, max_y, 614.4, 92.8}, {centre_x, centre_y, 320, 240}};
  for (const auto& p : points) {
    const ViewPoint at = navigator.state().CADToScreen(p.x, p.y, kClient);
    EXPECT_NEAR(at.x, p.sx, 1e-3) << p.x << ", " << p.y;
    EXPECT_NEAR(at.y, p.sy, 1e-3) << p.x << ", " << p.y;
    const ViewPoint painted = ScreenMapping::Of(navigator.state(), kClient)(p.x, p.y);
    EXPECT_NEAR(painted.x, p.sx, 1e-3) << "the painter maps as CADToScreen does";
    EXPECT_NEAR(painted.y, p.sy, 1e-3) << "the painter maps as CADToScreen does";
    const ViewPoint back = navigator.state().ScreenToCAD(p.sx, p.sy, kClient);
    EXPECT_NEAR(back.x, p.x, 1e-6 * 1e300);
    EXPECT_NEAR(back.y, p.y, 1e-6 * 1e300);
  }

  ASSERT_TRUE(navigator.SetView(max_x, max_y, 2, 0, true, kClient));
  const ViewPoint corner = navigator.state().CADToScreen(max_x, max_y, kClient);
  EXPECT_NEAR(corner.x, 320, 1e-3);
  EXPECT_NEAR(corner.y, 240, 1e-3);
  ASSERT_TRUE(navigator.ZoomWindow(min_x, min_y, centre_x, centre_y, kClient));
  EXPECT_NEAR(navigator.state().relative_zoom, 2.0, 1e-6) << "half the drawing's width";
  const ViewPoint middle = navigator.state().CADToScreen(1e308 + 0.25e300, 1.25e299, kClient);
  EXPECT_NEAR(middle.x, 320, 1e-3);
  EXPECT_NEAR(middle.y, 240, 1e-3);
}

// The 10 x 10 grid near the origin framed with ZoomWindow (0, 0)-(10, 10) in 640 x 480 pixels: at
// 480 * 0.92 / 10 = 44.16 pixels a unit about (5, 5).
ViewPoint Framed(double x, double y) {
  return {320 + (x - 5) * 44.16, 240 - (y - 5) * 44.16};
}

// Where a view looks, its points land where the exact map puts them however far the extents reach:
// the grid and one stray line far out along x. Mapped about the extents' centre and shifted back by a
// pan of some 2.2e17 pixels, two huge terms that cancel, the grid's ends landed up to 24 pixels off
// with the line at 1e16, and all on one point with the line at 1e300. Each row's map is worked out by
// hand from the steps; the painter's map must agree with it as CADToScreen does, and ScreenToCAD take
// it back.
TEST(ViewTransform, PointsLandWhereTheExactMapPutsThemWhereverTheExtentsReach) {
  using Steps = void (*)(ViewNavigator&);
  using Map = ViewPoint (*)(double x, double y);
  const struct {
    double max_x, max_y;  // the extents run from (0, 0); max_x is the stray line's
    Steps steps;
    Map want;
    const char* why;
  } rows[] = {
      {1e16, 10, [](ViewNavigator& n) { n.ZoomWindow(0, 0, 10, 10, kClient); }, Framed,
       "a stray line at 1e16"},
      {1e6, 10, [](ViewNavigator& n) { n.ZoomWindow(0, 0, 10, 10, kClient); }, Framed, "a stray line at 1e6"},
      {1e300, 10, [](ViewNavigator& n) { n.ZoomWindow(0, 0, 10, 10, kClient); }, Framed,
       "a stray line at 1e300"},
      {1e16, 10,
       [](ViewNavigator& n) {
         n.ZoomWindow(0, 0, 10, 10, kClient);
         n.PanBy(7, -3);
         n.ZoomAt(2, -1, -1, kClient);
       },
       [](double x, double y) {
         return ViewPoint{320 + ((x - 5) * 44.16 + 7) * 2, 240 + (-(y - 5) * 44.16 - 3) * 2};
       },
       "panned 7 pixels right and 3 up, then zoomed twice about the window centre"},
      {1e16, 10,
       [](ViewNavigator& n) {
         n.ZoomWindow(0, 0, 10, 10, kClient);
         n.ZoomAt(2, 100, 400, kClient);
       },
       [](double x, double y) {
         return ViewPoint{100 + (220 + (x - 5) * 44.16) * 2, 400 + (-160 - (y - 5) * 44.16) * 2};
       },
       "zoomed twice about the pixel (100, 400), which keeps its point"},
      {1e16, 10,
       [](ViewNavigator& n) {
         n.RotateView(90);
         n.ZoomWindow(0, 0, 10, 10, kClient);
       },
       [](double x, double y) {
         return ViewPoint{320 + (y - 5) * 44.16, 240 + (x - 5) * 44.16};
       },
       "turned a quarter clockwise: up on the drawing is right on the screen"},
      {1e16, 10,
       [](ViewNavigator& n) {
         n.ZoomWindow(0, 0, 10, 10, kClient);
         n.RotateView(-90);
         n.RotateView(90);
       },
       Framed, "turned a quarter about the extents' centre, 5e15 units away, and back"},
      {1e16, 10,
       [](ViewNavigator& n) {
         n.ZoomWindow(0, 0, 10, 10, kClient);
         n.PanBy(7, -3);
         n.RotateView(90);
         n.RotateView(-90);
       },
       [](double x, double y) {
         return ViewPoint{320 + (x - 5) * 44.16 + 7, 240 - (y - 5) * 44.16 - 3};
       },
       "panned, then turned a quarter and back: the turned centre, near (5e15, -5e15), lies between "
       "two doubles"},
      {100, 50,
       [](ViewNavigator& n) {
         n.PanBy(40, -20);
         n.RotateView(90);
       },
       // Fitted at 640 * 0.92 / 100 = 5.888 pixels a unit; the extents' centre (50, 25), drawn at
       // (360, 220) after the pan, stays there while the picture turns.
       [](double x, double y) {
         return ViewPoint{360 + (y - 25) * 5.888, 220 + (x - 50) * 5.888};
       },
       "panned, then turned a quarter about where the extents' centre is drawn"},
  };
  for (const auto& row : rows) {
    ViewNavigator navigator = NavigatorWithScene(0, 0, row.max_x, row.max_y);
    row.steps(navigator);
    const ScreenMapping painter = ScreenMapping::Of(navigator.state(), kClient);
    for (int i = 0; i <= 10; ++i) {
      // The ends of the grid's lines x = i and y = i.
      for (const ViewPoint p :
           {ViewPoint{i * 1.0, 0}, ViewPoint{i * 1.0, 10}, ViewPoint{0, i * 1.0}, ViewPoint{10, i * 1.0}}) {
        const ViewPoint want = row.want(p.x, p.y);
        const ViewPoint got = navigator.state().CADToScreen(p.x, p.y, kClient);
        EXPECT_NEAR(got.x, want.x, 1e-6) << row.why << " at " << p.x << ", " << p.y;
        EXPECT_NEAR(got.y, want.y, 1e-6) << row.why << " at " << p.x << ", " << p.y;
        const ViewPoint painted = painter(p.x, p.y);
        EXPECT_NEAR(painted.x, want.x, 1e-6) << row.why << ": the painter at " << p.x << ", " << p.y;
        EXPECT_NEAR(painted.y, want.y, 1e-6) << row.why << ": the painter at " << p.x << ", " << p.y;
        const ViewPoint back = navigator.state().ScreenToCAD(want.x, want.y, kClient);
        EXPECT_NEAR(back.x, p.x, 1e-9) << row.why << ": ScreenToCAD at " << p.x << ", " << p.y;
        EXPECT_NEAR(back.y, p.y, 1e-9) << row.why << ": ScreenToCAD at " << p.x << ", " << p.y;
      }
    }
  }
}

// A request that would leave the view without a finite map is refused as SetView refuses one, with
// nothing changed and no history entry: such a view paints nothing, or every point at (-inf, NaN),
// and makes every later zoom refuse. Two views to start from. Far: the drawing (1e308, 1e308)-(1.7e308,
// 1.7e308), fitted at the lower scale bound of 2^-1006 pixels a unit and centred on (-1e308, 1.35e308),
// where a pan of a million pixels moves the centre some 6.9e308 units and half a turn about the
// extents' centre would put it at x = 3.7e308. Near: the drawing (0, 0)-(100, 50) at 5.888 pixels a
// unit, panned once by 1e308 pixels, which draws it 1e308 pixels left of the window centre with a
// finite centre near x = 1.7e307: one more such pan, or a zoom in by 2 about the window centre,
// would draw it 2e308 pixels away, and a centre at 1.3e308 7.7e308 pixels away.
TEST(ViewTransform, RequestsWithoutAFiniteMapAreRefused) {
  ViewNavigator far = NavigatorWithScene(1e308, 1e308, 1.7e308, 1.7e308);
  ASSERT_TRUE(far.SetView(-1e308, 1.35e308, 1, 0, true, kClient));
  ViewNavigator near = NavigatorWithScene();
  ASSERT_TRUE(near.PanBy(-1e308, 0)) << "a picture 1e308 pixels away is still drawn somewhere";
  enum class Request { Move, Turn, Zoom, Centre };  // a move is tried as a pan and as a drag
  const struct {
    bool far;
    Request request;
    double a, b;
    const char* why;
  } rows[] = {
      {true, Request::Move, INFINITY, 0, "a pan to infinity"},
      {true, Request::Move, 0, -INFINITY, "a pan to minus infinity"},
      {true, Request::Move, NAN, 0, "a pan that is no number"},
      {true, Request::Move, 1e6, 0, "a pan that takes the centre past the largest double"},
      {true, Request::Turn, INFINITY, 0, "a turn by infinity"},
      {true, Request::Turn, NAN, 0, "a turn that is no number"},
      {true, Request::Turn, 180, 0, "a turn that takes the centre past the largest double"},
      {false, Request::Move, -1e308, 0, "a pan that draws the picture past the largest double"},
      {false, Request::Zoom, 2, 0, "a zoom that does"},
      {false, Request::Centre, 1.3e308, 0, "a finite centre that does"},
  };
  for (const auto& row : rows) {
    ViewNavigator& navigator = row.far ? far : near;
    const ViewState before = navigator.state();
    const size_t history = navigator.history().size();
    switch (row.request) {
      case Request::Move:
        EXPECT_FALSE(navigator.PanBy(row.a, row.b)) << row.why;
        EXPECT_FALSE(navigator.DragBy(row.a, row.b)) << row.why << ", as a drag";
        break;
      case Request::Turn:
        EXPECT_FALSE(navigator.RotateView(row.a)) << row.why;
        break;
      case Request::Zoom:
        EXPECT_FALSE(navigator.ZoomAt(row.a, -1, -1, kClient)) << row.why;
        break;
      case Request::Centre:
        EXPECT_FALSE(navigator.SetView(row.a, row.b, 1, 0, true, kClient)) << row.why;
        break;
    }
    EXPECT_EQ(navigator.history().size(), history) << row.why;
    EXPECT_EQ(navigator.state().centre_x, before.centre_x) << row.why;
    EXPECT_EQ(navigator.state().centre_y, before.centre_y) << row.why;
    EXPECT_EQ(navigator.state().scale, before.scale) << row.why;
    EXPECT_EQ(navigator.state().rotation, before.rotation) << row.why;
  }
  ASSERT_TRUE(far.ZoomAt(2, -1, -1, kClient)) << "the view can still be zoomed";
  ASSERT_TRUE(far.PanBy(1e3, 0)) << "and panned";
  ASSERT_TRUE(near.ZoomAt(0.5, -1, -1, kClient)) << "the picture can be brought nearer";
  const ViewPoint drawn = near.state().CADToScreen(50, 25, kClient);
  EXPECT_NEAR(drawn.x, 320 - 0.5e308, 1e293);
  EXPECT_NEAR(drawn.y, 240, 1e-6);

  ViewNavigator plain = NavigatorWithScene();
  EXPECT_TRUE(plain.RotateView(1e308)) << "a large finite turn is a turn";
  EXPECT_TRUE(std::isfinite(plain.state().rotation));
}

TEST(ViewTransform, HistoryKeepsTheLast32Views) {
  ViewNavigator navigator = NavigatorWithScene();
  for (int i = 0; i < 40; ++i) navigator.PanBy(1, 0);
  ASSERT_EQ(navigator.history().size(), kMaxViewHistory);
  for (size_t i = 0; i < kMaxViewHistory; ++i) ASSERT_TRUE(navigator.PrevScale());
  EXPECT_NEAR(navigator.state().CADToScreen(50, 25, kClient).x, 328, 1e-9)
      << "the oldest kept view is the one before the ninth pan";
  EXPECT_FALSE(navigator.PrevScale());
}

}  // namespace view_transform_test
}  // namespace orvane::control
