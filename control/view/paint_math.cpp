#include "control/view/paint_math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace orvane::control {
namespace {

uint32_t Red(uint32_t c) {
  return c & 0xFF;
}
uint32_t Green(uint32_t c) {
  return (c >> 8) & 0xFF;
}
uint32_t Blue(uint32_t c) {
  return (c >> 16) & 0xFF;
}
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

// Line weights in millimetres and their pens: each bound belongs to the row that names it.
struct WeightRow {
  double up_to_mm;
  int32_t pixels;
};
constexpr WeightRow kWeightRows[] = {{0.15, 1}, {0.25, 2}, {0.40, 3}, {0.53, 4},  {0.70, 5}, {0.80, 6},
                                     {1.06, 7}, {1.20, 8}, {1.40, 9}, {1.58, 10}, {2.00, 12}};

}  // namespace

bool PaintClip::ClipSegment(double& x1, double& y1, double& x2, double& y2, int32_t pen_width) const {
  const double d = std::max(pen_width, 1) * 0.5;
  double xlo = box.left - d;
  double xhi = box.right - 1 + d;
  double ylo = box.top - d;
  double yhi = box.bottom - 1 + d;
  const auto inside = [&](double x, double y) { return x >= xlo && x <= xhi && y >= ylo && y <= yhi; };
  if (inside(x1, y1) && inside(x2, y2)) return true;

  double ax = x1, ay = y1, bx = x2, by = y2;
  double unit = 1.0;
  if (!std::isfinite(bx - ax) || !std::isfinite(by - ay)) {
    // Work on halves, whose differences are finite. Halving is exact for the box's bounds, so an end
    // clipped to an edge lands on it; divided by the largest magnitude, the bounds fell among the
    // subnormal numbers and came back a rounding past the edge.
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return false;
    unit = 2.0;
    ax *= 0.5, ay *= 0.5, bx *= 0.5, by *= 0.5;
    xlo *= 0.5, xhi *= 0.5, ylo *= 0.5, yhi *= 0.5;
  }
  const double dx = bx - ax;
  const double dy = by - ay;
  if (dx == 0 && dy == 0) return false;
  const bool x_main = std::fabs(dx) >= std::fabs(dy);
  const double m1 = x_main ? ax : ay;
  const double m2 = x_main ? bx : by;
  const double o1 = x_main ? ay : ax;
  const double mlo = x_main ? xlo : ylo;
  const double mhi = x_main ? xhi : yhi;
  const double olo = x_main ? ylo : xlo;
  const double ohi = x_main ? yhi : xhi;
  const double k = (x_main ? dy : dx) / (x_main ? dx : dy);
  const double c = std::fma(-k, m1, o1);
  if (!std::isfinite(k) || !std::isfinite(c)) return false;

  double ta = std::max(std::min(m1, m2), mlo);
  double tb = std::min(std::max(m1, m2), mhi);
  if (!(ta <= tb)) return false;
  if (k == 0) {
    if (c < olo || c > ohi) return false;
  } else {
    double t_lo = (olo - c) / k;
    double t_hi = (ohi - c) / k;
    if (t_lo > t_hi) std::swap(t_lo, t_hi);
    ta = std::max(ta, t_lo);
    tb = std::min(tb, t_hi);
  }
  if (!(ta <= tb) || !std::isfinite(ta) || !std::isfinite(tb)) return false;
  // The end nearer the first input point comes first.
  const double first = m1 <= m2 ? ta : tb;
  const double second = m1 <= m2 ? tb : ta;
  // Rounding in k * t + c may step a hair outside the other range; the clamp keeps the promise.
  const double first_other = std::clamp(std::fma(k, first, c), olo, ohi);
  const double second_other = std::clamp(std::fma(k, second, c), olo, ohi);
  double nx1 = x_main ? first : first_other;
  double ny1 = x_main ? first_other : first;
  double nx2 = x_main ? second : second_other;
  double ny2 = x_main ? second_other : second;
  if (unit != 1.0) {
    nx1 *= unit, ny1 *= unit, nx2 *= unit, ny2 *= unit;
    xlo *= unit, xhi *= unit, ylo *= unit, yhi *= unit;
  }
  x1 = std::clamp(nx1, xlo, xhi);
  y1 = std::clamp(ny1, ylo, yhi);
  x2 = std::clamp(nx2, xlo, xhi);
  y2 = std::clamp(ny2, ylo, yhi);
  return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2);
}

int32_t SegmentPenWidth(bool show_line_weights, double width, int32_t lineweight, double scale) {
  if (!show_line_weights) return 1;
  if (width > 0) {
    const double p = std::fabs(width * scale);
    if (!std::isfinite(p) || p >= 256) return 256;
    return std::max(static_cast<int32_t>(p + 0.5), 1);
  }
  if (lineweight < 1) return 1;
  const double mm = lineweight / 100.0;
  for (const WeightRow& row : kWeightRows) {
    if (mm <= row.up_to_mm) return row.pixels;
  }
  return 13;
}

bool IsLightBackground(uint32_t b) {
  return 299 * Red(b) + 587 * Green(b) + 114 * Blue(b) >= 186001;
}

uint32_t MapDisplayColor(uint32_t color, const DisplayColorSettings& settings) {
  uint32_t r = color & 0x00FFFFFF;
  if (!settings.colored || settings.draw_mode == kDrawModeBlack) {
    r = settings.foreground & 0x00FFFFFF;
  } else if (settings.draw_mode == kDrawModeGray) {
    const uint32_t g = (30 * Red(color) + 59 * Green(color) + 11 * Blue(color)) / 100;
    r = Rgb(g, g, g);
  }
  if (IsLightBackground(settings.background) && Red(r) >= 236 && Green(r) >= 236 && Blue(r) >= 236) {
    r = Rgb(20, 20, 20);
  }
  return r;
}

int32_t SaturatingRound(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

ClipBox PolygonReach(int32_t w, int32_t h) {
  return ClipBox{-kPolygonReach, -kPolygonReach, w + kPolygonReach, h + kPolygonReach};
}

namespace {

// One side of the clip box: points with `coordinate` on the kept side of `bound` are inside.
struct BoxSide {
  double ViewPoint::*coordinate;
  double ViewPoint::*other;
  double bound;
  bool keep_above;
  bool Inside(const ViewPoint& p) const {
    return keep_above ? p.*coordinate >= bound : p.*coordinate <= bound;
  }
  // Where the edge p-q meets the side; p and q lie on different sides of it. The differences are
  // taken of halves, which cannot overflow, and the result is held between the two ends.
  ViewPoint Crossing(const ViewPoint& p, const ViewPoint& q) const {
    const double t = (0.5 * bound - 0.5 * (p.*coordinate)) / (0.5 * (q.*coordinate) - 0.5 * (p.*coordinate));
    const double along = (p.*other) + (t * (0.5 * (q.*other) - 0.5 * (p.*other))) * 2.0;
    ViewPoint at;
    at.*coordinate = bound;
    at.*other = std::clamp(along, std::min(p.*other, q.*other), std::max(p.*other, q.*other));
    return at;
  }
};

}  // namespace

void ClipRing(std::vector<ViewPoint>& ring, const ClipBox& box, std::vector<ViewPoint>& scratch) {
  const BoxSide sides[] = {{&ViewPoint::x, &ViewPoint::y, box.left, true},
                           {&ViewPoint::x, &ViewPoint::y, box.right, false},
                           {&ViewPoint::y, &ViewPoint::x, box.top, true},
                           {&ViewPoint::y, &ViewPoint::x, box.bottom, false}};
  for (const BoxSide& side : sides) {
    if (ring.empty()) return;
    scratch.clear();
    const ViewPoint* previous = &ring.back();
    for (const ViewPoint& point : ring) {
      const bool inside = side.Inside(point);
      if (inside != side.Inside(*previous)) scratch.push_back(side.Crossing(*previous, point));
      if (inside) scratch.push_back(point);
      previous = &point;
    }
    ring.swap(scratch);
  }
}

}  // namespace orvane::control
