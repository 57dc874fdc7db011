#include "control/view/paint_plan.h"

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "preview/scene.h"

namespace orvane::control {
namespace paint_plan_test {

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kYellow = 0x00FFFF;

// A segment given in window pixels: the mapping of these tests turns drawing (x, y) into pixel
// (x, -y), so the drawing's y is the pixel's negated.
CadTqSegment Seg(double x1, double y1, double x2, double y2, uint32_t color, uint32_t layer = 0,
                 int32_t lineweight = 0, double width = 0.0) {
  return CadTqSegment{x1, -y1, x2, -y2, color, layer, lineweight, width};
}

SegmentStore Stored(const std::vector<CadTqSegment>& segments) {
  SegmentStore store;
  for (const CadTqSegment& s : segments) store.push_back(s);
  return store;
}

struct Planner {
  PlanSettings settings;
  PenStamps stamps;
  PaintPlan plan;
  std::vector<uint8_t> shown{1, 0};  // layer 1 is hidden

  explicit Planner(bool level_of_detail) {
    settings.map = ScreenMapping{0, 0, 1, 1, 0, 0, 0};
    settings.show_line_weights = false;
    settings.colors.colored = true;
    settings.clip = {0, 0, 100, 80};
    settings.width = 100;
    settings.height = 80;
    settings.level_of_detail = level_of_detail;
  }
  void Run(const std::vector<CadTqSegment>& segments) {
    const ItemRun all{0, static_cast<uint32_t>(segments.size())};
    const SegmentStore store = Stored(segments);
    PlanSegments(store.span(), std::span<const ItemRun>(&all, 1), shown, settings, stamps, plan);
  }
  // The points of polyline k.
  std::vector<PlanPoint> Polyline(size_t k) const {
    size_t first = 0;
    for (size_t i = 0; i < k; ++i) first += plan.polyline_sizes[i];
    return {plan.points.begin() + first, plan.points.begin() + first + plan.polyline_sizes[k]};
  }
  uint32_t Pixel(int32_t x, int32_t y) const { return plan.layer.At(x, y) & 0x00FFFFFF; }
  bool Set(int32_t x, int32_t y) const { return plan.layer.At(x, y) != 0; }
};

using Points = std::vector<PlanPoint>;

// Without level of detail every segment is a line of its own, as with one GDI call per segment; a
// segment within one pixel is a dot drawn towards the pixel on its right.
TEST(PaintPlan, WithoutLevelOfDetailEverySegmentIsALine) {
  Planner p(false);
  p.Run({
      Seg(10, 10, 40, 10, kRed),
      Seg(40, 10, 40, 30, kRed),           // continues the first: still a line of its own
      Seg(50.2, 50.2, 50.4, 50.1, kBlue),  // within one pixel: a dot
      Seg(10, 60, 90, 60, kRed, 1),        // on the hidden layer
      Seg(NAN, 60, 90, 60, kRed),          // a non-finite end
      Seg(20, 20, 20, 20, kRed),           // both ends equal
      Seg(-50, 200, 150, 200, kRed),       // below the clip box
      Seg(60, 70, 62, 70, kRed),
  });
  EXPECT_EQ(p.plan.segments, 4u);
  EXPECT_EQ(p.plan.stamps, 0u);
  EXPECT_TRUE(p.plan.layer.empty());
  ASSERT_EQ(p.plan.batches.size(), 3u) << "a new pen at each change of colour, in scene order";
  EXPECT_EQ(p.plan.batches[0].polylines, 2u);
  EXPECT_EQ(p.plan.batches[1].color, kBlue);
  EXPECT_EQ(p.plan.batches[2].color, kRed);
  EXPECT_EQ(p.Polyline(0), (Points{{10, 10}, {40, 10}}));
  EXPECT_EQ(p.Polyline(1), (Points{{40, 10}, {40, 30}}));
  EXPECT_EQ(p.Polyline(2), (Points{{50, 50}, {51, 50}}));
  EXPECT_EQ(p.Polyline(3), (Points{{60, 70}, {62, 70}}));
}

// What a plan hands on, part by part: its polylines, and its stamped pixels as (x, y, colour).
struct Parts {
  struct Part {
    std::vector<std::vector<PlanPoint>> polylines;
    std::vector<std::array<uint32_t, 3>> pixels;
  };
  std::vector<Part> parts;
  static void Take(void* context, const PaintPlan& plan) {
    Part& part = static_cast<Parts*>(context)->parts.emplace_back();
    size_t first = 0;
    for (const uint32_t size : plan.polyline_sizes) {
      part.polylines.emplace_back(plan.points.begin() + first, plan.points.begin() + first + size);
      first += size;
    }
    plan.layer.ForEachSet([&](int32_t x, int32_t y, uint32_t color) {
      part.pixels.push_back({static_cast<uint32_t>(x), static_cast<uint32_t>(y), color});
    });
  }
};

// With level of detail a chain of one pen is one polyline and a segment within a pixel sets its
// stamp. Lines and stamps reach the picture in scene order: before a line over stamped pixels, the
// stamps so far are handed on (with the lines before them), and a later stamp comes after the line.
TEST(PaintPlan, LevelOfDetailStampsJoinsInSceneOrder) {
  Planner p(true);
  Parts got;
  p.settings.flush = &Parts::Take;
  p.settings.flush_context = &got;
  p.Run({
      Seg(10, 10, 40, 10, kRed),             // a line
      Seg(40, 10, 40, 30, kRed),             // joins the first
      Seg(60.2, 20.1, 60.6, 20.4, kBlue),    // first end (60, 20), second (61, 20): stamp at (60, 20)
      Seg(70.1, 70.2, 70.2, 69.9, kBlue),    // within one pixel: stamp at (70, 70)
      Seg(50, 20, 65, 20, kGreen),           // a line over (60, 20): the stamps go first
      Seg(55.4, 19.6, 55.1, 19.8, kYellow),  // on the green line, later: after it
      Seg(45, 45, 45.3, 45.3, kRed, 1),      // hidden
  });
  EXPECT_EQ(p.plan.segments, 6u);
  EXPECT_EQ(p.plan.stamps, 3u);
  EXPECT_EQ(p.plan.line_segments, 3u);
  using Pixels = std::vector<std::array<uint32_t, 3>>;
  ASSERT_EQ(got.parts.size(), 2u);
  EXPECT_EQ(got.parts[0].polylines, (std::vector<Points>{{{10, 10}, {40, 10}, {40, 30}}}));
  EXPECT_EQ(got.parts[0].pixels, (Pixels{{60, 20, kBlue}, {70, 70, kBlue}}));
  EXPECT_EQ(got.parts[1].polylines, (std::vector<Points>{{{50, 20}, {65, 20}}}));
  EXPECT_EQ(got.parts[1].pixels, (Pixels{{55, 20, kYellow}}));
  EXPECT_TRUE(p.plan.points.empty() && p.plan.layer.empty()) << "everything handed on";

  std::vector<uint32_t> dib(100 * 80, 0x00123456);
  Planner q(true);
  q.Run({Seg(70.1, 20.2, 70.2, 19.9, kBlue)});
  EXPECT_EQ(q.plan.layer.Compose(dib.data()), 1u) << "without a receiver the plan keeps its stamps";
  EXPECT_EQ(dib[20 * 100 + 70], 0x000000FFu) << "COLORREF blue is the DIB's low byte";
  EXPECT_EQ(dib[20 * 100 + 71], 0x00123456u);
}

// Many segments on one pixel (a small circle far from the eye) set it once, with the stamp of its
// pen. A short segment whose stamp reaches across the clip box is drawn as a line, which GDI clips,
// and one wholly outside is not drawn at all.
TEST(PaintPlan, CrowdedAndClippedStamps) {
  Planner p(true);
  p.settings.show_line_weights = true;
  std::vector<CadTqSegment> circle;
  for (int k = 0; k < 64; ++k) {
    const double a = k * 2 * M_PI / 64, b = (k + 1) * 2 * M_PI / 64;
    circle.push_back(Seg(30 + 0.2 * std::cos(a), 30 + 0.2 * std::sin(a), 30 + 0.2 * std::cos(b),
                         30 + 0.2 * std::sin(b), kRed, 0, 211));  // a 13-pixel pen
  }
  p.Run(circle);
  EXPECT_EQ(p.plan.segments, 64u);
  EXPECT_EQ(p.plan.stamps, 1u);
  EXPECT_EQ(p.Pixel(30, 30), kRed);
  EXPECT_EQ(p.Pixel(37, 30), kRed) << "the disc of 13 pixels from (30, 30) to (31, 30) reaches 6 beyond";
  EXPECT_EQ(p.Pixel(30, 24), kRed);
  EXPECT_FALSE(p.Set(30, 23));

  p.Run({Seg(2.2, 40, 2.4, 40, kBlue, 0, 211),      // its stamp reaches across the left edge
         Seg(-20, 40, -20.3, 40, kBlue, 0, 211)});  // beyond the reach of its pen
  EXPECT_EQ(p.plan.segments, 1u);
  EXPECT_EQ(p.plan.stamps, 0u);
  EXPECT_EQ(p.Polyline(0), (Points{{2, 40}, {3, 40}}));
  EXPECT_EQ(p.plan.batches[0].width, 13);
}

// Stamps are kept for pens up to kMaxStampWidth; a wider pen draws even a short segment as a line.
TEST(PaintPlan, WidePensDrawLines) {
  Planner p(true);
  p.settings.show_line_weights = true;
  p.settings.scale = 1;
  p.Run({Seg(20.1, 20.1, 20.3, 20.2, kRed, 0, 0, kMaxStampWidth + 1.0)});
  EXPECT_EQ(p.plan.stamps, 0u);
  ASSERT_EQ(p.plan.batches.size(), 1u);
  EXPECT_EQ(p.plan.batches[0].width, kMaxStampWidth + 1);
  EXPECT_EQ(p.Polyline(0), (Points{{20, 20}, {21, 20}}));
}

// The lines of a big plan go out in pieces; together they are the lines of one plan.
TEST(PaintPlan, LinesSentInPiecesAddUp) {
  std::vector<CadTqSegment> zigzag;
  for (int k = 0; k < 70000; ++k) zigzag.push_back(Seg(10 + k % 2 * 50, 10, 10 + (k + 1) % 2 * 50, 10, kRed));
  struct Sent {
    uint64_t calls = 0, segments = 0;
    static void Flush(void* context, const PaintPlan& plan) {
      auto& sent = *static_cast<Sent*>(context);
      ++sent.calls;
      sent.segments += plan.points.size() - plan.polyline_sizes.size();
    }
  } sent;
  Planner p(true);
  p.settings.flush = &Sent::Flush;
  p.settings.flush_context = &sent;
  p.Run(zigzag);
  EXPECT_GE(sent.calls, 2u);
  EXPECT_EQ(sent.segments, 70000u);
  EXPECT_EQ(p.plan.line_segments, 70000u);
}

// Without a receiver a plan keeps all its lines, also past the point count at which a receiver gets
// them in pieces: 40,000 separate lines are 80,000 points.
TEST(PaintPlan, WithoutAReceiverEveryLineIsKept) {
  std::vector<CadTqSegment> rows;
  for (int k = 0; k < 40000; ++k) rows.push_back(Seg(10, 10 + k % 2 * 10, 60, 10 + k % 2 * 10, kRed));
  for (const bool level_of_detail : {false, true}) {
    Planner p(level_of_detail);
    p.Run(rows);
    EXPECT_EQ(p.plan.points.size(), 80000u) << level_of_detail;
    EXPECT_EQ(p.plan.polyline_sizes.size(), 40000u) << level_of_detail;
    EXPECT_EQ(p.plan.line_segments, 40000u) << level_of_detail;
    EXPECT_EQ(p.Polyline(39999), (Points{{10, 20}, {60, 20}})) << level_of_detail;
  }
}

// Pixels set in layer `a` that `b` does not set within one pixel (ink), or not in the same colour
// (colour).
int FarApart(const PixelLayer& a, const PixelLayer& b, bool colour) {
  int apart = 0;
  for (int32_t y = 0; y < a.height(); ++y) {
    for (int32_t x = 0; x < a.width(); ++x) {
      if (a.At(x, y) == 0) continue;
      bool within = false;
      for (int32_t v = std::max(y - 1, 0); v <= std::min(y + 1, b.height() - 1); ++v) {
        for (int32_t u = std::max(x - 1, 0); u <= std::min(x + 1, b.width() - 1); ++u)
          within |= colour ? b.At(u, v) == a.At(x, y) : b.At(u, v) != 0;
      }
      apart += within ? 0 : 1;
    }
  }
  return apart;
}

// A band of a dense scene (dots of four colours, several per pixel) sets the pixels the plan of each
// segment sets, within one pixel, turned or not. Where dots of several colours share a cell (under
// 0.7 pixel) only the latest shows: the band's colours differ from each segment's no more than
// each segment's own colours differ once the view moves by a fraction of a pixel. Of two dots on
// one place the later wins.
TEST(SegmentBand, StampsWithinAPixelOfThePlanOfEachSegment) {
  std::vector<CadTqSegment> segments;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> at(5, 95);
  const uint32_t colors[] = {kRed, kGreen, kBlue, kYellow};
  for (int k = 0; k < 60000; ++k) {
    const double x = at(random), y = at(random);
    segments.push_back({x, y, x + 0.3, y + 0.2, colors[k % 4], static_cast<uint32_t>(k % 5 == 0), 0, 0.0});
  }
  segments.push_back({50.1, 50.1, 50.2, 50.2, kRed, 0, 0, 0.0});
  segments.push_back({50.1, 50.1, 50.2, 50.2, kBlue, 0, 0, 0.0});  // on top of the red one
  const SegmentStore store = Stored(segments);
  const SegmentSpan stored = store.span();
  const std::vector<uint8_t> shown{1, 0};
  const ItemBox extents{0, 0, 100, 100};
  for (const double rotation : {0.0, 0.5}) {
    PlanSettings settings;
    settings.map = ScreenMapping{50, 50, 1.1, std::cos(rotation), std::sin(rotation), 60, 60};
    settings.scale = 1.1;
    settings.show_line_weights = false;
    settings.clip = {0, 0, 120, 120};
    settings.width = settings.height = 120;
    PlanSettings moved = settings;
    moved.map.ox += 0.4;
    moved.map.oy += 0.3;
    PenStamps stamps;
    PaintPlan each, each_moved, from_band;
    const ItemRun all{0, static_cast<uint32_t>(segments.size())};
    PlanSegments(stored, std::span<const ItemRun>(&all, 1), shown, settings, stamps, each);
    PlanSegments(stored, std::span<const ItemRun>(&all, 1), shown, moved, stamps, each_moved);
    SegmentBand band;
    ASSERT_TRUE(band.Build(stored, shown, false, extents, settings.scale));
    ASSERT_TRUE(band.Fits(stored, shown, false, settings.scale * 1.2)) << "one band spans a factor of sqrt 2";
    EXPECT_FALSE(band.Fits(stored, shown, false, settings.scale * 2));
    EXPECT_FALSE(band.Fits(stored, std::vector<uint8_t>{1, 1}, false, settings.scale))
        << "other layers shown";
    PlanBand(band, stored, extents, settings, stamps, from_band);
    EXPECT_TRUE(from_band.points.empty()) << "no segment is long enough for a line";
    EXPECT_EQ(FarApart(each.layer, from_band.layer, false), 0) << rotation;
    EXPECT_EQ(FarApart(from_band.layer, each.layer, false), 0) << rotation;
    EXPECT_LE(FarApart(each.layer, from_band.layer, true), FarApart(each.layer, each_moved.layer, true))
        << rotation;
    EXPECT_LE(FarApart(from_band.layer, each.layer, true), FarApart(each_moved.layer, each.layer, true))
        << rotation;
    const ViewPoint middle = settings.map(50.15, 50.15);
    const int32_t mx = static_cast<int32_t>(std::lround(middle.x)),
                  my = static_cast<int32_t>(std::lround(middle.y));
    EXPECT_EQ(each.layer.At(mx, my) & 0xFFFFFF, kBlue) << "the later dot wins";
    bool blue_near = false;
    for (int32_t v = my - 1; v <= my + 1; ++v) {
      for (int32_t u = mx - 1; u <= mx + 1; ++u) blue_near |= (from_band.layer.At(u, v) & 0xFFFFFF) == kBlue;
    }
    EXPECT_TRUE(blue_near) << "the later dot wins";
  }
}

// A frame wider than the largest double (from -1.5e308 to 1.5e308): the distance of a far point
// from the frame's left edge is no double, yet every dot lands in its own cell, in a view of the whole
// frame as in one of its right part only.
TEST(SegmentBand, AFrameWiderThanTheLargestDouble) {
  constexpr double kScale = 5e-307;  // the frame is 150 pixels wide
  std::vector<CadTqSegment> segments;
  for (int k = 0; k < 20000; ++k) {
    const double x = (k - 10000) * 1.4e304;
    segments.push_back({x, 0, x + 1e305, 0, kRed, 0, 0, 0.0});
  }
  const SegmentStore store = Stored(segments);
  const SegmentSpan stored = store.span();
  const ItemBox frame{-1.5e308, -1, 1.5e308, 1};
  PlanSettings settings;
  settings.map = ScreenMapping{0, 0, kScale, 1, 0, 100, 10};
  settings.scale = kScale;
  settings.show_line_weights = false;
  settings.clip = {0, 0, 200, 20};
  settings.width = 200;
  settings.height = 20;
  PenStamps stamps;
  PaintPlan each;
  const ItemRun all{0, static_cast<uint32_t>(segments.size())};
  PlanSegments(stored, std::span<const ItemRun>(&all, 1), {}, settings, stamps, each);
  ASSERT_EQ(each.segments, 20000u);  // dots from pixel 30 to pixel 170 of row 10
  SegmentBand band;
  ASSERT_TRUE(band.Build(stored, {}, false, frame, kScale));
  PaintPlan whole;
  PlanBand(band, stored, frame, settings, stamps, whole);
  EXPECT_EQ(FarApart(each.layer, whole.layer, false), 0);
  EXPECT_EQ(FarApart(whole.layer, each.layer, false), 0);

  // The right part, from drawing x 4e307 (pixel 120) on: its left edge too lies farther from the
  // frame's than the largest double.
  PaintPlan right;
  PlanBand(band, stored, ItemBox{4e307, -1, 1.5e308, 1}, settings, stamps, right);
  int missing = 0;
  for (int32_t x = 122; x <= 168; ++x) missing += right.layer.At(x, 10) == 0 ? 1 : 0;
  EXPECT_EQ(missing, 0);
}

// From a band as segment by segment, a line takes back the stamps of earlier segments it covers and
// leaves those of later ones.
TEST(SegmentBand, LinesTakeBackOnlyEarlierStamps) {
  const SegmentStore store = Stored({
      {20.1, 10.1, 20.2, 10.2, kBlue, 0, 0, 0.0},  // under the line, earlier
      {10, 10, 30, 10, kGreen, 0, 0, 0.0},         // the line
      {25.1, 10.1, 25.2, 10.2, kRed, 0, 0, 0.0},   // on the line, later
  });
  const SegmentSpan segments = store.span();
  PlanSettings settings;
  settings.map = ScreenMapping{0, 20, 1, 1, 0, 0, 0};  // pixel (x, 20 - y)
  settings.show_line_weights = false;
  settings.clip = {0, 0, 40, 20};
  settings.width = 40;
  settings.height = 20;
  PenStamps stamps;
  SegmentBand band;
  ASSERT_TRUE(band.Build(segments, {}, false, ItemBox{0, 0, 40, 20}, 1));
  PaintPlan plan;
  PlanBand(band, segments, ItemBox{0, 0, 40, 20}, settings, stamps, plan);
  ASSERT_EQ(plan.polyline_sizes.size(), 1u);
  EXPECT_EQ(plan.layer.At(20, 10), 0u) << "taken back";
  EXPECT_EQ(plan.layer.At(25, 10) & 0xFFFFFF, kRed);
}

}  // namespace paint_plan_test
}  // namespace orvane::control
