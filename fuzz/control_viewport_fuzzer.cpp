// Boxes, a query, a segment and a fill ring from arbitrary bytes: the viewport index must answer
// every query exactly as a test of every box would, a clipped segment must keep both ends inside the
// clip box widened by half its pen, and a clipped ring every point inside the reach of the window,
// whatever the coordinates (NaN, infinities, huge values).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "control/view/paint_math.h"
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
