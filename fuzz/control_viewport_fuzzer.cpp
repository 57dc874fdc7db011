// Boxes, a query, a segment, a fill ring and a run of view requests from arbitrary bytes: the
// viewport index must answer every query exactly as a test of every box would, a clipped segment must
// keep both ends inside the clip box widened by half its pen, a clipped ring every point inside the
// reach of the window, and the view must keep a finite map through every request, a quarter turn and
// its inverse giving it back, whatever the coordinates (NaN, infinities, huge values).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "control/view/paint_math.h"
#include "control/view/paint_plan.h"
#include "control/view/view_transform.h"
#include "control/view/viewport_index.h"

namespace {

using orvane::control::ItemBox;
using orvane::control::ViewportIndex;

struct Reader {
  const uint8_t* data;
  size_t size;
  double next() {
    double v = 0;
    if (size >= sizeof v) {
      std::memcpy(&v, data, sizeof v);
      data += sizeof v;
      size -= sizeof v;
    }
    return v;
  }
};

bool Meets(const ItemBox& b, const ItemBox& q) {
  return b.max_x >= q.min_x && q.max_x >= b.min_x && b.max_y >= q.min_y && q.max_y >= b.min_y;
}

// Where the painter draws the extents' centre: finite for every view the navigator keeps.
bool DrawsTheExtentsFinitely(const orvane::control::ViewState& v, orvane::control::ViewClient client) {
  const orvane::control::ViewPoint p = orvane::control::ScreenMapping::Of(v, client).Halved(
      0.5 * orvane::control::Midpoint(v.min_x, v.max_x), 0.5 * orvane::control::Midpoint(v.min_y, v.max_y));
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// The same view up to the last bits of a centre held to twice the precision of a double. A turn
// moves each axis's part of the centre's offset from the extents' centre to the other, so the bits
// kept are counted against the reach of both axes: a plain double would lose some 1e-16 of it. Among
// the subnormal numbers, where halving loses bits, a few of their steps count as nothing.
bool SameView(const orvane::control::ViewState& a, const orvane::control::ViewState& b) {
  using orvane::control::Midpoint;
  const double reach = std::fabs(Midpoint(a.min_x, a.max_x)) + std::fabs(Midpoint(a.min_y, a.max_y)) +
                       std::fabs(a.centre_x) + std::fabs(a.centre_y);
  const auto near = [&](double high_a, double low_a, double high_b, double low_b) {
    return std::fabs((high_a - high_b) + (low_a - low_b)) <= 1e-27 * reach + 1e-320;
  };
  return near(a.centre_x, a.centre_rest_x, b.centre_x, b.centre_rest_x) &&
         near(a.centre_y, a.centre_rest_y, b.centre_y, b.centre_rest_y) && a.scale == b.scale &&
         a.rotation == b.rotation;
}

// A drawing's extents, then requests of the view, each a kind and two arguments.
void NavigateView(Reader& in) {
  using orvane::control::ViewClient;
  double min_x = in.next(), min_y = in.next(), max_x = in.next(), max_y = in.next();
  if (!std::isfinite(min_x) || !std::isfinite(min_y) || !std::isfinite(max_x) || !std::isfinite(max_y))
    return;
  if (min_x > max_x) std::swap(min_x, max_x);
  if (min_y > max_y) std::swap(min_y, max_y);
  const ViewClient client{640, 480};
  orvane::control::ViewNavigator navigator;
  navigator.set_has_scene(true);
  navigator.ResetForScene(min_x, min_y, max_x, max_y, client);
  if (!DrawsTheExtentsFinitely(navigator.state(), client)) std::abort();
  for (int i = 0; i < 12 && in.size >= 3 * sizeof(double); ++i) {
    const double kind = in.next(), a = in.next(), b = in.next();
    const int request = std::isfinite(kind) ? static_cast<int>(std::fmod(std::fabs(kind), 8.0)) : 0;
    const auto pixel = [](double v) {
      return std::isfinite(v) ? static_cast<int32_t>(std::fmod(v, 1000.0)) : -1;
    };
    switch (request) {
      case 0:
        navigator.PanBy(a, b);
        break;
      case 1:
        navigator.DragBy(a, b);
        break;
      case 2:
        navigator.ZoomAt(a, pixel(b), pixel(kind), client);
        break;
      case 3:
        navigator.SetView(a, b, std::fabs(kind), kind, false, client);
        break;
      case 4:
        navigator.ZoomWindow(a, b, a * 0.5, b * 0.25 + 1, client);
        break;
      case 5:
        navigator.RotateView(a);
        break;
      case 6: {
        // From a view standing at a whole quarter, a quarter turn and its inverse give it back.
        const orvane::control::ViewState before = navigator.state();
        const double quarter = a < 0 ? -90 : 90;
        if (std::fmod(before.rotation, 90.0) == 0 && navigator.RotateView(quarter)) {
          if (!navigator.RotateView(-quarter) || !SameView(before, navigator.state())) std::abort();
        }
        break;
      }
      default:
        navigator.PrevScale();
        break;
    }
    if (!DrawsTheExtentsFinitely(navigator.state(), client)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  // A segment against a clip box first.
  double x1 = in.next(), y1 = in.next(), x2 = in.next(), y2 = in.next();
  const double pen_value = in.next();
  const int32_t pen =
      std::isfinite(pen_value) ? static_cast<int32_t>(std::fmod(std::fabs(pen_value), 300.0)) : 1;
  const orvane::control::PaintClip clip{{0, 0, 640, 480}};
  if (clip.ClipSegment(x1, y1, x2, y2, pen)) {
    const double d = std::max(pen, 1) * 0.5;
    for (double x : {x1, x2}) {
      if (!(x >= -d && x <= 639 + d)) std::abort();
    }
    for (double y : {y1, y2}) {
      if (!(y >= -d && y <= 479 + d)) std::abort();
    }
  }
  // A ring of finite points (the painter drops the others) against the reach of the window.
  std::vector<orvane::control::ViewPoint> ring, scratch;
  for (int i = 0; i < 6; ++i) {
    const double x = in.next(), y = in.next();
    if (std::isfinite(x) && std::isfinite(y)) ring.push_back({x, y});
  }
  const orvane::control::ClipBox reach = orvane::control::PolygonReach(640, 480);
  orvane::control::ClipRing(ring, reach, scratch);
  for (const orvane::control::ViewPoint& p : ring) {
    if (!(p.x >= reach.left && p.x <= reach.right && p.y >= reach.top && p.y <= reach.bottom)) std::abort();
  }
  NavigateView(in);
  const ItemBox q{in.next(), in.next(), in.next(), in.next()};
  std::vector<ItemBox> boxes;
  while (in.size >= 4 * sizeof(double) && boxes.size() < 2000) {
    boxes.push_back({in.next(), in.next(), in.next(), in.next()});
  }
  ViewportIndex index;
  index.Build(static_cast<uint32_t>(boxes.size()), boxes);
  std::vector<uint32_t> got;
  index.Query(q, boxes, got);
  std::vector<uint32_t> want;
  if (ViewportIndex::IsFiniteBox(q)) {
    for (uint32_t i = 0; i < boxes.size(); ++i) {
      if (!ViewportIndex::IsFiniteBox(boxes[i]) || Meets(boxes[i], q)) want.push_back(i);
    }
  }
  if (got != want) std::abort();
  return 0;
}
