#include "control/view/paint_plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "preview/scene.h"

namespace orvane::control {
namespace {

// Ends farther than this from the origin are not rounded for stamps (a stamp never lies there).
constexpr double kStampReach = 1 << 28;

// Half away from zero, as SaturatingRound, for values well inside 32 bits.
int32_t RoundPixel(double v) {
  return static_cast<int32_t>(v + std::copysign(0.49999999999999994, v));
}

// The pixels whose centres lie within `radius` of the segment a-b, row by row: calls
// row(y, x_first, x_last) for each row that has any. Pixel (x, y) has its centre at (x, y). The
// shape is convex, so each row holds one run: the union of the runs of the two round ends and of the
// band along the segment.
template <class Row>
void ForEachCapsuleRow(ViewPoint a, ViewPoint b, double radius, Row row) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  const double reach = radius * std::sqrt(length2);
  const double top = std::ceil(std::min(a.y, b.y) - radius);
  const double bottom = std::floor(std::max(a.y, b.y) + radius);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (double y = top; y <= bottom; y += 1.0) {
    double lo = kInf, hi = -kInf;
    for (const ViewPoint& end : {a, b}) {
      const double h = radius * radius - (y - end.y) * (y - end.y);
      if (h < 0) continue;
      const double half = std::sqrt(h);
      lo = std::min(lo, end.x - half);
      hi = std::max(hi, end.x + half);
    }
    if (length2 > 0) {
      const double ry = y - a.y;
      double band_lo = -kInf, band_hi = kInf;
      // Within the radius of the line: |dx * ry - dy * (x - a.x)| <= radius * length.
      if (dy != 0) {
        const double u = (dx * ry - reach) / dy + a.x, v = (dx * ry + reach) / dy + a.x;
        band_lo = std::min(u, v);
        band_hi = std::max(u, v);
      } else if (!(std::fabs(ry) <= radius)) {
        band_lo = kInf;
      }
      // Along the segment: 0 <= (x - a.x) * dx + ry * dy <= length2.
      if (dx != 0) {
        const double u = -ry * dy / dx + a.x, v = (length2 - ry * dy) / dx + a.x;
        band_lo = std::max(band_lo, std::min(u, v));
        band_hi = std::min(band_hi, std::max(u, v));
      } else if (!(ry * dy >= 0 && ry * dy <= length2)) {
        band_lo = kInf;
      }
      if (band_lo <= band_hi) {
        lo = std::min(lo, band_lo);
        hi = std::max(hi, band_hi);
      }
    }
    const double first = std::ceil(lo), last = std::floor(hi);
    if (first <= last) row(y, first, last);
  }
}

std::vector<PlanPoint> DiscStamp(int32_t width, int32_t dx, int32_t dy) {
  if (width <= 1) return {PlanPoint{0, 0}};
  if (dx == 0 && dy == 0) dx = 1;
  std::vector<PlanPoint> stamp;
  // Centres on the rim of the pen are left out, as a fill leaves out what only touches its edge.
  const double radius = width * 0.5 - 1e-9;
  ForEachCapsuleRow({0, 0}, {static_cast<double>(dx), static_cast<double>(dy)}, radius,
                    [&](double y, double first, double last) {
                      for (double x = first; x <= last; x += 1.0)
                        stamp.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
                    });
  return stamp;
}

// The pen and colour of the last segment, worked out again only when its fields change.
struct PenCache {
  uint32_t scene_color = 0;
  int32_t lineweight = 0;
  double width = std::numeric_limits<double>::quiet_NaN();
  uint32_t color = 0;
  int32_t pen = 1;
};

// Builds the lines of a plan: polylines batched by pen, and with level of detail a line that starts
// where the last one of its pen ended continues it.
class LineWriter {
 public:
  LineWriter(PaintPlan& plan, bool join) : plan_(plan), join_(join) {}

  // The line from p to q (q == p is a dot: drawn towards the pixel on the right).
  void Add(PlanPoint p, PlanPoint q, uint32_t color, int32_t pen) {
    const bool dot = p == q;
    if (dot) q = {p.x == std::numeric_limits<int32_t>::max() ? p.x : p.x + 1, p.y};
    if (plan_.batches.empty() || plan_.batches.back().color != color || plan_.batches.back().width != pen) {
      plan_.batches.push_back({color, pen, static_cast<uint32_t>(plan_.polyline_sizes.size()), 0});
      open_ = false;
    }
    if (join_ && open_ && plan_.points.back() == p) {
      plan_.points.push_back(q);
      ++plan_.polyline_sizes.back();
    } else {
      plan_.points.push_back(p);
      plan_.points.push_back(q);
      plan_.polyline_sizes.push_back(2);
      ++plan_.batches.back().polylines;
    }
    // A dot's second point is not where the segment ended, so nothing continues from it.
    open_ = !dot;
    ++plan_.line_segments;
  }
  // After the lines so far were sent on: the next line starts a new batch.
  void Flushed() { open_ = false; }

 private:
  PaintPlan& plan_;
  bool join_;
  bool open_ = false;
};

}  // namespace

ScreenMapping ScreenMapping::Of(const ViewState& view, ViewClient client) {
  const ViewTurn turn = TurnOf(view.rotation);
  const double ox = client.width * 0.5, oy = client.height * 0.5;
  return ScreenMapping{view.centre_x,      view.centre_y,     view.scale, turn.cos, turn.sin, ox, oy,
                       view.centre_rest_x, view.centre_rest_y};
}

const PenStamp& PenStamps::Get(int32_t width, int32_t dx, int32_t dy) {
  const size_t slot = static_cast<size_t>(std::clamp(width, 1, kMaxStampWidth) - 1) * 9 +
                      static_cast<size_t>((dy + 1) * 3 + (dx + 1));
  if (known_[slot] == 0) {
    PenStamp& stamp = stamps_[slot];
    if (source_ != nullptr) stamp.pixels = source_(context_, width, dx, dy);
    if (stamp.pixels.empty()) stamp.pixels = DiscStamp(width, dx, dy);  // no source, or it failed
    stamp.min_x = stamp.min_y = std::numeric_limits<int32_t>::max();
    stamp.max_x = stamp.max_y = std::numeric_limits<int32_t>::min();
    for (const PlanPoint& p : stamp.pixels) {
      stamp.min_x = std::min(stamp.min_x, p.x);
      stamp.min_y = std::min(stamp.min_y, p.y);
      stamp.max_x = std::max(stamp.max_x, p.x);
      stamp.max_y = std::max(stamp.max_y, p.y);
    }
    if (stamp.pixels.empty()) stamp.min_x = stamp.min_y = 1, stamp.max_x = stamp.max_y = 0;
    known_[slot] = 1;
  }
  return stamps_[slot];
}

void PixelLayer::Reset(int32_t w, int32_t h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w != width_ || h != height_) {
    width_ = w;
    height_ = h;
    tile_columns_ = (w + kTile - 1) / kTile;
    words_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    tile_touched_.assign(static_cast<size_t>(tile_columns_) * ((h + kTile - 1) / kTile), 0);
    touched_.clear();
    return;
  }
  Drop();
}

void PixelLayer::Touch(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t ty = y0 / kTile; ty <= y1 / kTile; ++ty) {
    for (int32_t tx = x0 / kTile; tx <= x1 / kTile; ++tx) {
      const uint32_t tile = static_cast<uint32_t>(ty * tile_columns_ + tx);
      if (tile_touched_[tile] != 0) continue;
      tile_touched_[tile] = 1;
      touched_.push_back(tile);
    }
  }
}

bool PixelLayer::Touches(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
  if (touched_.empty()) return false;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_ - 1);
  y1 = std::min(y1, height_ - 1);
  for (int32_t ty = y0 / kTile; y0 <= y1 && ty <= y1 / kTile; ++ty) {
    for (int32_t tx = x0 / kTile; x0 <= x1 && tx <= x1 / kTile; ++tx) {
      if (tile_touched_[static_cast<size_t>(ty) * tile_columns_ + tx] != 0) return true;
    }
  }
  return false;
}

void PixelLayer::Drop() {
  for (const uint32_t tile : touched_) {
    tile_touched_[tile] = 0;
    const int32_t x0 = static_cast<int32_t>(tile % tile_columns_) * kTile;
    const int32_t y0 = static_cast<int32_t>(tile / tile_columns_) * kTile;
    const int32_t x1 = std::min(x0 + kTile, width_);
    for (int32_t y = y0; y < y0 + kTile && y < height_; ++y) {
      uint32_t* row = words_.data() + static_cast<size_t>(y) * width_;
      std::fill(row + x0, row + x1, 0u);
    }
  }
  touched_.clear();
}

uint64_t PixelLayer::Compose(uint32_t* pixels) const {
  uint64_t written = 0;
  ForEachSet([&](int32_t x, int32_t y, uint32_t color) {
    // COLORREF keeps red in the low byte, the DIB blue.
    pixels[static_cast<size_t>(y) * width_ + x] =
        ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    ++written;
  });
  return written;
}

namespace {

enum class Place { kInside, kAcross, kOutside };

// What planning a paint shares between its two ways (segment by segment, or from a band): the
// clip box and the layer's rectangle, the lines, the stamps, and the order in which both are handed
// on. Segment by segment, the stamps so far are handed on before a line that would cover them;
// from a band, whose stamps come in no order of the scene, a line takes back the stamps of earlier
// segments that lie within its pen, and the band is handed on whole at the end.
class Planner {
 public:
  Planner(const PlanSettings& settings, PaintPlan& plan, bool from_band)
      : settings_(settings), plan_(plan), clip_{settings.clip}, lines_(plan, settings.level_of_detail) {
    plan.points.clear();
    plan.polyline_sizes.clear();
    plan.batches.clear();
    plan.segments = plan.line_segments = plan.stamps = 0;
    plan.from_band = from_band;
    const ClipBox& box = settings.clip;
    valid_ = box.left < box.right && box.top < box.bottom;
    const int64_t window_pixels = int64_t{std::max(settings.width, 0)} * std::max(settings.height, 0);
    stamping_ = settings.level_of_detail && valid_ && window_pixels > 0 && window_pixels <= kMaxLayerPixels;
    plan.layer.Reset(stamping_ ? settings.width : 0, stamping_ ? settings.height : 0);
    // The ranks are all 0 between plans: a plan clears those it set when it ends.
    if (from_band && stamping_) {
      if (plan.ranks.size() != static_cast<size_t>(window_pixels)) plan.ranks.assign(window_pixels, 0);
      ranks_ = plan.ranks.data();
    }
    left_ = static_cast<int32_t>(std::clamp<double>(box.left, 0, settings.width));
    top_ = static_cast<int32_t>(std::clamp<double>(box.top, 0, settings.height));
    right_ = static_cast<int32_t>(std::clamp<double>(box.right, 0, settings.width)) - 1;
    bottom_ = static_cast<int32_t>(std::clamp<double>(box.bottom, 0, settings.height)) - 1;
    words_ = plan.layer.words();
    stride_ = static_cast<size_t>(std::max(settings.width, 0));
  }
  Planner(const Planner&) = delete;
  Planner& operator=(const Planner&) = delete;

  bool valid() const { return valid_; }
  bool stamping() const { return stamping_; }

  // Where a stamp at (ax, ay) lies against the clip box.
  Place PlaceOf(const PenStamp& stamp, int32_t ax, int32_t ay) const {
    const int32_t x0 = ax + stamp.min_x, x1 = ax + stamp.max_x;
    const int32_t y0 = ay + stamp.min_y, y1 = ay + stamp.max_y;
    if (x1 < left_ || x0 > right_ || y1 < top_ || y0 > bottom_) return Place::kOutside;
    return x0 >= left_ && x1 <= right_ && y0 >= top_ && y1 <= bottom_ ? Place::kInside : Place::kAcross;
  }

  // Sets the stamp's pixels inside the clip box to `color` (from a band: where no later segment's
  // stamp set them). False when it lies wholly outside, where GDI would clip it all.
  bool Stamp(const PenStamp& stamp, int32_t ax, int32_t ay, uint32_t color, uint32_t rank) {
    const int32_t x0 = ax + stamp.min_x, x1 = ax + stamp.max_x;
    const int32_t y0 = ay + stamp.min_y, y1 = ay + stamp.max_y;
    if (x1 < left_ || x0 > right_ || y1 < top_ || y0 > bottom_) return false;
    const uint32_t word = 0xFF000000u | color;
    const bool inside = x0 >= left_ && x1 <= right_ && y0 >= top_ && y1 <= bottom_;
    for (const PlanPoint& o : stamp.pixels) {
      const int32_t x = ax + o.x, y = ay + o.y;
      if (!inside && (x < left_ || x > right_ || y < top_ || y > bottom_)) continue;
      const size_t at = static_cast<size_t>(y) * stride_ + x;
      if (ranks_ != nullptr) {
        if (ranks_[at] > rank) continue;
        ranks_[at] = rank;
      }
      words_[at] = word;
    }
    plan_.layer.Touch(std::max(x0, left_), std::max(y0, top_), std::min(x1, right_), std::min(y1, bottom_));
    return true;
  }

  // The segment from a to b on the screen as a line: clipped, rounded, added. False when nothing of
  // it is left.
  bool Line(ViewPoint a, ViewPoint b, uint32_t color, int32_t pen, uint32_t rank) {
    double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    if (!clip_.ClipSegment(x1, y1, x2, y2, pen)) return false;
    const PlanPoint p{SaturatingRound(x1), SaturatingRound(y1)};
    const PlanPoint q{SaturatingRound(x2), SaturatingRound(y2)};
    if (!plan_.layer.empty()) {
      if (ranks_ != nullptr) {
        TakeBack(p, q, pen, rank);
      } else if (settings_.flush != nullptr && Covers(p, q, color, pen)) {
        Flush();
      }
    }
    lines_.Add(p, q, color, pen);
    // Without a receiver the plan keeps every line, however many.
    if (settings_.flush != nullptr && ranks_ == nullptr && plan_.points.size() >= kFlushPoints) Flush();
    return true;
  }

  // Hands on what is left; from a band, clears the ranks it set first.
  void Finish() {
    // A rank is set only with its pixel, and taken back with it.
    if (ranks_ != nullptr) {
      plan_.layer.ForEachSet(
          [&](int32_t x, int32_t y, uint32_t) { ranks_[static_cast<size_t>(y) * stride_ + x] = 0; });
    }
    if (settings_.flush != nullptr && (!plan_.points.empty() || !plan_.layer.empty())) Flush();
  }

 private:
  void Flush() {
    settings_.flush(settings_.flush_context, plan_);
    plan_.points.clear();
    plan_.polyline_sizes.clear();
    plan_.batches.clear();
    plan_.layer.Drop();
    lines_.Flushed();
  }

  // Whether the line p-q of `color` may cover a pixel stamped in another colour since the layer was
  // last handed on: then the stamp must reach the picture before the line does. Under a line of
  // its own colour a stamp may come first or after alike. The line's pixels lie within half its pen
  // and half a pixel of the segment; a pixel more is looked at.
  bool Covers(PlanPoint p, PlanPoint q, uint32_t color, int32_t pen) const {
    const uint32_t word = 0xFF000000u | color;
    const ViewPoint from{static_cast<double>(p.x), static_cast<double>(p.y)};
    const ViewPoint to = p == q ? ViewPoint{from.x + 1, from.y}
                                : ViewPoint{static_cast<double>(q.x), static_cast<double>(q.y)};
    bool covers = false;
    ForEachCapsuleRow(from, to, std::max(pen, 1) * 0.5 + 1, [&](double y, double first, double last) {
      if (covers || y < top_ || y > bottom_) return;
      const uint32_t* row = words_ + static_cast<size_t>(y) * stride_;
      const int32_t x1 = static_cast<int32_t>(std::min<double>(last, right_));
      for (int32_t x = static_cast<int32_t>(std::max<double>(first, left_)); x <= x1; ++x) {
        if (row[x] != 0 && row[x] != word) {
          covers = true;
          return;
        }
      }
    });
    return covers;
  }

  // Takes back the stamped pixels within the line's pen (from a band: those of earlier segments).
  // Clipped, a line's ends lie within half a pen of the clip box, so its rows stay few.
  void TakeBack(PlanPoint p, PlanPoint q, int32_t pen, uint32_t rank) {
    const double radius = std::max(pen, 1) * 0.5;
    const ViewPoint from{static_cast<double>(p.x), static_cast<double>(p.y)};
    const ViewPoint to = p == q ? ViewPoint{from.x + 1, from.y}
                                : ViewPoint{static_cast<double>(q.x), static_cast<double>(q.y)};
    ForEachCapsuleRow(from, to, radius, [&](double y, double first, double last) {
      if (y < top_ || y > bottom_) return;
      const int32_t x0 = static_cast<int32_t>(std::max<double>(first, left_));
      const int32_t x1 = static_cast<int32_t>(std::min<double>(last, right_));
      const size_t row = static_cast<size_t>(y) * stride_;
      for (int32_t x = x0; x <= x1; ++x) {
        if (ranks_ != nullptr) {
          if (ranks_[row + x] > rank) continue;
          ranks_[row + x] = 0;
        }
        words_[row + x] = 0;
      }
    });
  }

  const PlanSettings& settings_;
  PaintPlan& plan_;
  PaintClip clip_;
  LineWriter lines_;
  bool valid_ = false;
  bool stamping_ = false;
  int32_t left_ = 0, top_ = 0, right_ = -1, bottom_ = -1;
  uint32_t* words_ = nullptr;
  uint32_t* ranks_ = nullptr;
  size_t stride_ = 0;
};

}  // namespace

void PlanSegments(const SegmentSpan& segments, std::span<const ItemRun> runs,
                  std::span<const uint8_t> layer_shown, const PlanSettings& settings, PenStamps& stamps,
                  PaintPlan& plan) {
  Planner planner(settings, plan, false);
  if (!planner.valid()) return;
  const bool stamping = planner.stamping();
  const ScreenMapping& map = settings.map;
  PenCache pen;
  // The last stamp, which a short segment that repeats it with nothing drawn since need not set again.
  struct LastStamp {
    int32_t x, y, dx, dy, pen;
    uint32_t color;
    bool valid;
  } last{0, 0, 0, 0, 0, 0, false};
  // The second end of the last segment on screen: where a chain of segments goes on, its next
  // segment starts there and is not mapped again.
  double chain_x = std::numeric_limits<double>::quiet_NaN(), chain_y = chain_x;
  ViewPoint chain_end;
  // The style of the last segment: consecutive segments nearly always share theirs, so whether its
  // layer is hidden and its pen are worked out once per run of it.
  uint32_t style_number = UINT32_MAX;
  bool hidden = false;
  StyleCursor styles(segments);

  for (const ItemRun& run : runs) {
    const uint32_t end = static_cast<uint32_t>(std::min<size_t>(run.end, segments.size()));
    for (uint32_t i = run.first; i < end; ++i) {
      const SegmentEnds& s = segments.ends[i];
      if (const uint32_t number = styles.style_number(i); number != style_number) {
        style_number = number;
        const SegmentStyle& style = segments.styles[style_number];
        hidden = style.layer < layer_shown.size() && layer_shown[style.layer] == 0;
        if (style.color != pen.scene_color || style.lineweight != pen.lineweight ||
            !(style.width == pen.width)) {
          pen = {style.color, style.lineweight, style.width, MapDisplayColor(style.color, settings.colors),
                 SegmentPenWidth(settings.show_line_weights, style.width, style.lineweight, settings.scale)};
        }
      }
      if (hidden) continue;
      if (s.x1 == s.x2 && s.y1 == s.y2) continue;
      const ViewPoint a = s.x1 == chain_x && s.y1 == chain_y ? chain_end : map(s.x1, s.y1);
      const ViewPoint b = map(s.x2, s.y2);
      chain_x = s.x2, chain_y = s.y2, chain_end = b;
      // A non-finite end in the drawing gives one on the screen too.
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
      if (stamping && pen.pen <= kMaxStampWidth && std::fabs(a.x) < kStampReach &&
          std::fabs(a.y) < kStampReach && std::fabs(b.x) < kStampReach && std::fabs(b.y) < kStampReach) {
        const int32_t ax = RoundPixel(a.x), ay = RoundPixel(a.y);
        const int32_t dx = RoundPixel(b.x) - ax, dy = RoundPixel(b.y) - ay;
        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
          if (last.valid && last.x == ax && last.y == ay && last.dx == dx && last.dy == dy &&
              last.pen == pen.pen && last.color == pen.color) {
            ++plan.segments;
            continue;
          }
          const PenStamp& stamp = stamps.Get(pen.pen, dx, dy);
          const Place place = planner.PlaceOf(stamp, ax, ay);
          if (place == Place::kOutside) continue;  // GDI would clip all of it
          if (place == Place::kInside) {
            planner.Stamp(stamp, ax, ay, pen.color, 0);
            ++plan.segments;
            ++plan.stamps;
            last = {ax, ay, dx, dy, pen.pen, pen.color, true};
            continue;
          }
          // Across the edge of the clip box: drawn as a line, clipped as GDI takes it.
        }
      }
      if (!planner.Line(a, b, pen.color, pen.pen, 0)) continue;
      ++plan.segments;
      last.valid = false;
    }
  }
  planner.Finish();
}

int32_t SegmentBand::BandOf(double scale) {
  return static_cast<int32_t>(std::floor(-2.0 * std::log2(scale)));
}

namespace {

// The largest scale of band `band` (the smallest pixel size), and the side of its cells: 0.7 of
// that pixel, so that at every scale of the band a cell is at most 0.7 pixel on a side, and its
// centre lies within half a pixel of every point in it however the view is turned.
double BandTopScale(int32_t band) {
  return std::exp2(-0.5 * band);
}

}  // namespace

bool SegmentBand::Fits(const SegmentSpan& segments, std::span<const uint8_t> layer_shown,
                       bool show_line_weights, double scale) const {
  return !cells_.empty() && segments.ends == segments_ && segments.size() == segment_count_ &&
         show_line_weights == show_line_weights_ && BandOf(scale) == band_ &&
         std::equal(layer_shown.begin(), layer_shown.end(), layer_shown_.begin(), layer_shown_.end());
}

void SegmentBand::Clear() {
  segments_ = nullptr;
  segment_count_ = 0;
  columns_ = rows_ = 0;
  std::vector<uint32_t>().swap(cells_);
  std::vector<Pen>().swap(pens_);
  std::vector<uint32_t>().swap(lines_);
  std::vector<uint8_t>().swap(layer_shown_);
}

size_t SegmentBand::HeldBytes() const {
  return (cells_.capacity() + lines_.capacity()) * sizeof(uint32_t) + pens_.capacity() * sizeof(Pen) +
         layer_shown_.capacity();
}

bool SegmentBand::Build(const SegmentSpan& segments, std::span<const uint8_t> layer_shown,
                        bool show_line_weights, const ItemBox& frame, double scale) {
  Clear();
  if (!ViewportIndex::IsFiniteBox(frame) || !(scale > 0) || !std::isfinite(scale)) return false;
  const int32_t band = BandOf(scale);
  const double top_scale = BandTopScale(band);
  const double cell = 0.7 / top_scale;
  const double columns = std::floor((0.5 * frame.max_x - 0.5 * frame.min_x) / (0.5 * cell)) + 1;
  const double rows = std::floor((0.5 * frame.max_y - 0.5 * frame.min_y) / (0.5 * cell)) + 1;
  if (!(columns * rows <= static_cast<double>(kMaxBandCells))) return false;
  columns_ = static_cast<uint32_t>(columns);
  rows_ = static_cast<uint32_t>(rows);
  origin_x_ = frame.min_x;
  origin_y_ = frame.min_y;
  cell_ = cell;
  band_ = band;
  cells_.assign(static_cast<size_t>(columns_) * rows_, 0);

  // A cell word holds the segment's rank in its upper 24 bits and its pen's number in the lower 8:
  // a scene of more than 255 pens is drawn segment by segment.
  pen_bits_ = 8;
  const uint32_t count_bits = static_cast<uint32_t>(std::bit_width(segments.size() + 1));
  rank_shift_ = count_bits > 32 - pen_bits_ ? count_bits - (32 - pen_bits_) : 0;
  struct PenKey {
    uint32_t color;
    int32_t lineweight;
    uint64_t width_bits;
    bool operator==(const PenKey&) const = default;
  };
  struct PenHash {
    size_t operator()(const PenKey& k) const {
      return std::hash<uint64_t>()((uint64_t{k.color} << 32 | static_cast<uint32_t>(k.lineweight)) ^
                                   (k.width_bits * 0x9E3779B97F4A7C15ull));
    }
  };
  // unkeyed-hash: it holds at most 255 pens, so a lookup compares at most 255 keys
  std::unordered_map<PenKey, uint32_t, PenHash> numbers;
  // Whether each pen's stamp is kept at the band's largest scale (and so at all its scales).
  std::vector<uint8_t> stamped_pen(1, 0);
  // The number of a segment's pen (from 1), looked up only when it differs from the last segment's;
  // 0 once there are too many.
  PenKey last_key{};
  uint32_t last_number = 0;
  const auto number_of = [&](const SegmentStyle& s) -> uint32_t {
    const PenKey key{s.color, s.lineweight, std::bit_cast<uint64_t>(s.width)};
    if (last_number != 0 && key == last_key) return last_number;
    const auto found = numbers.find(key);
    if (found != numbers.end()) {
      last_number = found->second;
    } else {
      if (pens_.size() >= (1u << pen_bits_) - 1) return 0;
      pens_.push_back({s.color, s.lineweight, s.width});
      stamped_pen.push_back(SegmentPenWidth(show_line_weights, s.width, s.lineweight, top_scale) <=
                            kMaxStampWidth);
      last_number = static_cast<uint32_t>(pens_.size());
      numbers.emplace(key, last_number);
    }
    last_key = key;
    return last_number;
  };
  const double per_half_cell = 2.0 / cell;
  // Halved before the subtraction, which overflows for a frame wider than the largest double, and
  // held to the grid before the conversion, which a value beyond it would make undefined.
  const auto cell_of = [&](double v, double origin, uint32_t n) -> uint32_t {
    const double t = (0.5 * v - 0.5 * origin) * per_half_cell;
    if (!(t > 0)) return 0;
    return t < static_cast<double>(n - 1) ? static_cast<uint32_t>(t) : n - 1;
  };
  // The style of the last segment, whether its layer is hidden, and its pen's number once a segment
  // of it has needed one.
  uint32_t style_number = UINT32_MAX, numbered_style = UINT32_MAX, number = 0;
  bool hidden = false;
  StyleCursor styles(segments);
  for (size_t i = 0; i < segments.size(); ++i) {
    const SegmentEnds& s = segments.ends[i];
    if (const uint32_t found = styles.style_number(i); found != style_number) {
      style_number = found;
      const uint32_t layer = segments.styles[style_number].layer;
      hidden = layer < layer_shown.size() && layer_shown[layer] == 0;
    }
    if (hidden) continue;
    if (s.x1 == s.x2 && s.y1 == s.y2) continue;
    if (!std::isfinite(s.x1) || !std::isfinite(s.y1) || !std::isfinite(s.x2) || !std::isfinite(s.y2))
      continue;
    if (style_number != numbered_style) {
      number = number_of(segments.styles[style_number]);
      numbered_style = style_number;
    }
    if (number == 0) {
      Clear();
      return false;
    }
    const bool stamped = stamped_pen[number] != 0;
    const uint32_t c1 = cell_of(s.x1, origin_x_, columns_), r1 = cell_of(s.y1, origin_y_, rows_);
    const uint32_t c2 = cell_of(s.x2, origin_x_, columns_), r2 = cell_of(s.y2, origin_y_, rows_);
    const int64_t dc = int64_t{c2} - c1, dr = int64_t{r2} - r1;
    const int64_t steps = std::max(std::abs(dc), std::abs(dr));
    // Ends outside the frame fall into its border cells: only a segment that lies inside is dots.
    const bool inside = s.x1 >= frame.min_x && s.x1 <= frame.max_x && s.y1 >= frame.min_y &&
                        s.y1 <= frame.max_y && s.x2 >= frame.min_x && s.x2 <= frame.max_x &&
                        s.y2 >= frame.min_y && s.y2 <= frame.max_y;
    if (!stamped || !inside || steps > kBandDotCells) {
      lines_.push_back(static_cast<uint32_t>(i));
      continue;
    }
    // The cells from the first end towards the second, the second's own left out as GDI leaves out
    // a line's last pixel; a segment within one cell's step is a dot.
    const uint32_t word = ((static_cast<uint32_t>(i + 1) >> rank_shift_) << pen_bits_) | number;
    cells_[static_cast<size_t>(r1) * columns_ + c1] = word;
    for (int64_t k = 1; k < steps; ++k) {
      const double t = static_cast<double>(k) / static_cast<double>(steps);
      const int64_t c = c1 + static_cast<int64_t>(std::floor(t * static_cast<double>(dc) + 0.5));
      const int64_t r = r1 + static_cast<int64_t>(std::floor(t * static_cast<double>(dr) + 0.5));
      cells_[static_cast<size_t>(r) * columns_ + static_cast<size_t>(c)] = word;
    }
  }
  segments_ = segments.ends;
  segment_count_ = segments.size();
  layer_shown_.assign(layer_shown.begin(), layer_shown.end());
  show_line_weights_ = show_line_weights;
  return true;
}

void PlanBand(const SegmentBand& band, const SegmentSpan& segments, const ItemBox& visible,
              const PlanSettings& settings, PenStamps& stamps, PaintPlan& plan) {
  Planner planner(settings, plan, true);
  if (!planner.valid() || band.cells_.empty()) return;
  // The pens at this scale: colour on the screen and width.
  std::vector<uint32_t> colors(band.pens_.size() + 1, 0);
  std::vector<int32_t> widths(band.pens_.size() + 1, 1);
  for (size_t k = 0; k < band.pens_.size(); ++k) {
    const SegmentBand::Pen& pen = band.pens_[k];
    colors[k + 1] = MapDisplayColor(pen.color, settings.colors);
    widths[k + 1] = SegmentPenWidth(settings.show_line_weights, pen.width, pen.lineweight, settings.scale);
  }
  const uint32_t pen_mask = (1u << band.pen_bits_) - 1;
  if (planner.stamping()) {
    // Distances from the frame's edge are halved, as when the band was built: the frame may be wider
    // than the largest double.
    const double half_cell = 0.5 * band.cell_;
    // The cells that `visible` meets; their centres step evenly across the screen.
    const auto range = [&](double lo, double hi, double origin, uint32_t n, uint32_t& first, uint32_t& last) {
      const double a = std::floor((0.5 * lo - 0.5 * origin) / half_cell);
      const double b = std::floor((0.5 * hi - 0.5 * origin) / half_cell);
      if (!(b >= 0) || !(a <= n - 1.0)) return false;
      first = a > 0 ? static_cast<uint32_t>(a) : 0;
      last = b < n - 1.0 ? static_cast<uint32_t>(b) : n - 1;
      return true;
    };
    uint32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    if (range(visible.min_x, visible.max_x, band.origin_x_, band.columns_, c0, c1) &&
        range(visible.min_y, visible.max_y, band.origin_y_, band.rows_, r0, r1)) {
      const ScreenMapping& map = settings.map;
      // Half of the point `cells` cells from the frame's edge.
      const auto half_at = [&](double origin, double cells) { return 0.5 * origin + cells * half_cell; };
      const double x0 = half_at(band.origin_x_, c0 + 0.5), x1 = half_at(band.origin_x_, c0 + 1.5);
      const double y0 = half_at(band.origin_y_, r0 + 0.5), y1 = half_at(band.origin_y_, r0 + 1.5);
      const ViewPoint base = map.Halved(x0, y0);
      const ViewPoint right = map.Halved(x1, y0);
      const ViewPoint up = map.Halved(x0, y1);
      const double ux = right.x - base.x, uy = right.y - base.y, vx = up.x - base.x, vy = up.y - base.y;
      for (uint32_t r = r0; r <= r1; ++r) {
        const uint32_t* row = band.cells_.data() + static_cast<size_t>(r) * band.columns_;
        const double k = r - r0;
        for (uint32_t c = c0; c <= c1; ++c) {
          const uint32_t word = row[c];
          if (word == 0) continue;
          const double j = c - c0;
          const double x = base.x + j * ux + k * vx, y = base.y + j * uy + k * vy;
          const uint32_t pen = word & pen_mask;
          const uint32_t rank = word >> band.pen_bits_;
          if (planner.Stamp(stamps.Get(widths[pen], 0, 0), RoundPixel(x), RoundPixel(y), colors[pen], rank)) {
            ++plan.stamps;
          }
        }
      }
    }
  }
  plan.segments = plan.stamps;
  const ScreenMapping& map = settings.map;
  StyleCursor styles(segments);  // the lines are in rising order
  for (const uint32_t i : band.lines_) {
    if (i >= segments.size()) break;
    const SegmentEnds& s = segments.ends[i];
    const SegmentStyle& style = styles.style_of(i);
    const ViewPoint a = map(s.x1, s.y1), b = map(s.x2, s.y2);
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
    const uint32_t color = MapDisplayColor(style.color, settings.colors);
    const int32_t width =
        SegmentPenWidth(settings.show_line_weights, style.width, style.lineweight, settings.scale);
    if (planner.Line(a, b, color, width, (i + 1) >> band.rank_shift_)) ++plan.segments;
  }
  planner.Finish();
}

}  // namespace orvane::control
