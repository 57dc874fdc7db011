#include "preview/hatch_fill.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "korvidan/entities/hatch.h"
#include "preview/hatch_loops.h"

namespace orvane::preview {
namespace {

using korvidan::Vector2;

constexpr std::size_t kRingLimit = 1024;
constexpr double kTiny = 1e-10;
constexpr double kDot = 1e-12;  // a dash element shorter than this is a dot, which draws nothing

double dot2(Vector2 a, Vector2 b) {
  return a.x * b.x + a.y * b.y;
}

// A loop edge with its two ends' offsets along the normal of a pattern line family.
struct SweepEdge {
  double lo, hi;  // the smaller and the larger offset
  double ha, hq;  // the offsets of a and q
  Vector2 a, q;
};

int64_t saturating_i64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// How the sweep of a family compares its lines with the edges of the loops. The crossing test
// takes a line's offset along n as computed, c = n.(base + k offset) rounded at every step, and the
// sweep compares that same offset: an edge joins at the first line that passes its near end by the
// crossing test's own comparison, and leaves at the first line after which no line can pass its
// far end. Where the computed offsets never go back as k grows (never forward, for a falling
// family) no margin is needed: an edge is active on exactly the lines that can cross it. Where
// they may go back (the two products of n.offset of opposite signs) a computed offset strays from
// the exact one, which moves evenly with k, by at most E(k) = 8u (A + |k| B): u the unit
// roundoff, A = |n.x base.x| + |n.y base.y|, B = |n.x offset.x| + |n.y offset.y| (five roundings,
// each within u of a magnitude below A + |k| B). While the spacing outruns the growth of E, 8u B
// a line, no line lies more than 2 E(k) behind line k, and the margin is that and the rounding of
// the comparison itself: a few units of the last place of the magnitudes compared. A spacing lost
// in the rounding of the offsets takes a margin that holds for every line of the family, and a
// family whose origins could overflow keeps every edge it has reached, and so visits every line.
struct SweepOrder {
  bool rising = true;
  bool exact = false;
  double fixed = 0;     // the margin at line 0, beyond the comparison's own rounding
  double per_line = 0;  // its growth with |k|

  // The margin at line k of offset c, compared with an edge's end.
  double margin(double k, double c, double end) const {
    if (exact) return 0;
    constexpr double u = 0x1p-53;
    return fixed + per_line * std::fabs(k) + 2 * u * (std::fabs(c) + std::fabs(end)) + 1e-24;
  }
  // Whether the line of offset c may have passed an edge's near end (its lower end, or its upper
  // one for a falling family): with no margin, the crossing test's own comparison of that end. An
  // offset that is not a number has reached every edge.
  bool reached(double end, double c, double margin) const {
    return rising ? !(end - c > kTiny + margin) : !(end - c <= kTiny - margin);
  }
  // Whether no line from the one of offset c on can cross an edge of this far end.
  bool passed(double end, double c, double margin) const {
    return rising ? end - c <= kTiny - margin : end - c > kTiny + margin;
  }
};

// The sweep of a family of lines k from `first` to `last`, whose spacing n.offset is `spacing`.
SweepOrder sweep_order(const korvidan::HatchPatternLine& line, Vector2 n, double spacing, int64_t first,
                       int64_t last) {
  constexpr double u = 0x1p-53;
  SweepOrder order;
  order.rising = spacing > 0;
  const double widest = std::max(std::fabs(static_cast<double>(first)), std::fabs(static_cast<double>(last)));
  const Vector2 base = line.base_point;
  const Vector2 offset = line.offset;
  const double reach =
      std::fabs(base.x) + std::fabs(offset.x) * widest + std::fabs(base.y) + std::fabs(offset.y) * widest;
  if (!(reach <= std::numeric_limits<double>::max() / 4)) {
    order.fixed = std::numeric_limits<double>::infinity();
    return order;
  }
  // Each product of c moves one way with k, the way of the signs of its factors, or not at all:
  // where neither moves against the other, c never goes back (and their way is the spacing's).
  const auto way = [](double a, double b) {
    return a == 0 || b == 0 ? 0 : std::signbit(a) == std::signbit(b) ? 1 : -1;
  };
  if (way(n.x, offset.x) * way(n.y, offset.y) >= 0) {
    order.exact = true;
    return order;
  }
  const double a = std::fabs(n.x * base.x) + std::fabs(n.y * base.y);
  const double b = std::fabs(n.x * offset.x) + std::fabs(n.y * offset.y);
  if (std::fabs(spacing) >= 16 * u * b) {
    // The exact spacing is at least 13u B (the computed one strays by 2u B at most): a later line
    // lies at most 2 E(k) behind line k.
    order.fixed = 16 * u * a;
    order.per_line = 16 * u * b;
  } else {
    // No line lies more than 2 E(widest) behind another, beyond what the exact offsets move over
    // the family's 2 widest + 1 lines at most: less than 19u B a line.
    order.fixed = 128 * u * (a + (widest + 1) * b);
  }
  return order;
}

// The first line at or after `from`, of those up to `last`, where `reaches` holds, or none: found by
// steps that double from `from`, then halve, on the understanding that the lines before one where
// it fails can be stepped over. The lines tried are counted in `probes`: at most 129.
template <class Reaches>
std::optional<uint64_t> first_reaching(uint64_t from, uint64_t last, uint64_t& probes, Reaches reaches) {
  ++probes;
  if (reaches(from)) return from;
  uint64_t miss = from;
  uint64_t hit = last;
  for (uint64_t step = 1;; step = step > UINT64_MAX / 2 ? UINT64_MAX : 2 * step) {
    if (miss == last) return std::nullopt;
    const uint64_t to = step > last - miss ? last : miss + step;
    ++probes;
    if (reaches(to)) {
      hit = to;
      break;
    }
    miss = to;
  }
  while (hit - miss > 1) {
    const uint64_t mid = miss + (hit - miss) / 2;
    ++probes;
    if (reaches(mid)) {
      hit = mid;
    } else {
      miss = mid;
    }
  }
  return hit;
}

// `simplify`: rings of more than 1024 points are simplified once mapped; the loops of a hatch of a
// block come simplified already (KeptHatch), so that a copy only maps them. `ring` is scratch that
// the hatches of a build share, so that a copy allocates nothing.
void solid_fill(SceneBuilder& b, const Affine2& p, const korvidan::Hatch& hatch,
                const std::vector<HatchLoop>& loops, bool simplify, std::vector<Vector2>& ring) {
  const uint32_t kind = hatch.boundary_paths.size() < 2 || hatch.hatch_style == 2 ? 1 : 0;
  std::vector<CadTqPoint>& points = b.scene.fill_points;
  const std::size_t start = points.size();
  uint64_t stored = 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // `ring`: the loop mapped, its points that are not finite left out.
  for (const HatchLoop& loop : loops) {
    // Each point mapped is charged its work, and each kept its room below.
    if (!b.charge_work(loop.size() * kOutputWork.fill_point)) break;
    ring.clear();
    for (const Vector2 q : loop) {
      const double x = p.map_x(q.x, q.y);
      const double y = p.map_y(q.x, q.y);
      if (std::isfinite(x) && std::isfinite(y)) ring.push_back({x, y});
    }
    if (simplify && ring.size() > kRingLimit) {
      nurbs::WorkBudget work = b.work_budget();
      ring = simplify_ring(ring, &work);
      if (!b.charge_work(work)) break;
    }
    if (ring.empty()) continue;
    if (!b.take_fill_points(ring.size() + 1)) break;
    for (const Vector2 q : ring) {
      points.push_back({q.x, q.y});
      b.widen(q.x, q.y);
    }
    stored += ring.size();
    points.push_back({nan, nan});
  }
  if (stored >= 3) {
    b.scene.fills.push_back(SceneFill{static_cast<uint32_t>(start),
                                      static_cast<uint32_t>(points.size() - start), b.pen.pen_color,
                                      b.pen.pen_layer, kind});
  }
}

// Stores one pattern piece the way push_segment stores a segment of width 0.
void pattern_piece(SceneBuilder& b, const Affine2& p, Vector2 from, Vector2 to) {
  push_segment(b, p, from.x, from.y, to.x, to.y, 0.0);
}

// The dash list of a pattern line, laid out once per line: where each element begins within a
// period, and which elements can draw. A dash no longer than 1e-10 never gives a piece (a piece
// must be longer than that), nor do gaps and dots; a walk along a line visits the drawable dashes
// alone and steps over everything between them by these sums, so that its cost follows the pieces
// it draws, not the elements of the list or the periods of a span.
struct DashPeriod {
  std::vector<double> starts;         // starts[i]: |e_0| + ... + |e_(i-1)|; starts[m]: the period
  std::vector<std::size_t> drawable;  // the drawable dashes, in list order
  double total() const { return starts.back(); }

  explicit DashPeriod(const std::vector<double>& dashes) {
    starts.reserve(dashes.size() + 1);
    starts.push_back(0.0);
    for (std::size_t i = 0; i < dashes.size(); ++i) {
      starts.push_back(starts.back() + std::fabs(dashes[i]));
      if (dashes[i] > kTiny) drawable.push_back(i);
    }
  }
};

// The walk of the dashes along one span (s0, s1) of a dashed line whose origin is at position 0.
// The dash pattern is anchored at the origin, so every span of a line shares its phase: the element
// under s0 is the first whose end lies more than 1e-12 beyond the phase fmod(s0, period) (element
// 0 with phase 0 when there is none). That element is drawn from s0, the drawable dashes after it
// where they begin, each cut at s1; the walk ends once an element would reach within 1e-10 of s1.
// `piece` stores a piece and says whether more may follow. Returns the dashes visited.
template <class StorePiece>
uint64_t walk_dashes(const std::vector<double>& dashes, const DashPeriod& period, double s0, double s1,
                     StorePiece piece) {
  const double total = period.total();
  double phase = std::fmod(s0, total);
  if (phase < 0) phase += total;
  const std::vector<double>& starts = period.starts;
  // The elements that the phase passes: a prefix, since their ends only grow.
  const auto passed =
      std::partition_point(starts.begin() + 1, starts.end(), [&](double end) { return phase >= end - kDot; });
  std::size_t current = static_cast<std::size_t>(passed - (starts.begin() + 1));
  double into = current < dashes.size() ? phase - starts[current] : 0.0;  // how far into the element
  if (current == dashes.size()) current = 0;
  if (!(s1 - kTiny > s0)) return 0;
  // The element under s0, drawn from there.
  const double length = dashes[current];
  if (std::fabs(length) >= kDot) {
    const double e = std::min(s0 + std::fabs(length) - into, s1);
    if (length > 0 && e - s0 > kTiny && !piece(s0, e)) return 1;
    if (!(e < s1 - kTiny)) return 1;
  }
  // Then the drawable dashes after it, period after period. A drawable dash gives a piece unless its
  // length vanishes against the size of its position; a whole period in which every dash vanishes
  // ends the walk, since every later period lies farther out (and may not even move on).
  double period_start = s0 - into - starts[current];
  const std::vector<std::size_t>& drawable = period.drawable;
  std::size_t next = static_cast<std::size_t>(std::upper_bound(drawable.begin(), drawable.end(), current) -
                                              drawable.begin());
  bool drew = true;  // in the period under way; the first, partly walked already, counts as drawn
  uint64_t visited = 1;
  for (;; ++visited) {
    if (next == drawable.size()) {
      if (!drew) return visited;
      drew = false;
      next = 0;
      period_start += total;
    }
    const std::size_t d = drawable[next++];
    const double start = period_start + starts[d];
    if (!(start < s1 - kTiny)) return visited;  // the elements before it reach the span's end
    const double e = std::min(start + dashes[d], s1);
    if (e - start > kTiny) {
      drew = true;
      if (!piece(start, e)) return visited;
    }
    if (!(e < s1 - kTiny)) return visited;
  }
}

// The pattern pieces of a hatch, in its plane, each handed to `store` (from, to) as it is made, in
// the order of the output; `store` says whether more may follow (false once the build is cut, or
// once what keeps the pieces is refused its room). Every line of every family is drawn and every
// dash of every span: nothing but the work meter bounds them, which every line, edge, crossing and
// dash visited is charged to, and every piece where it is stored. The lines visited are those that
// cross a loop's edges and about one more a run of them (or the few within the sweep's margin,
// SweepOrder), besides the lines probed to find each run: no line between the loops.
template <class Store>
void pattern_lines(SceneBuilder& b, const korvidan::Hatch& hatch, const std::vector<HatchLoop>& loops,
                   Store store) {
  if (loops.empty() || hatch.pattern_lines.empty()) return;
  double lo_x = std::numeric_limits<double>::infinity();
  double lo_y = lo_x;
  double hi_x = -lo_x;
  double hi_y = -lo_x;
  uint64_t loop_points = 0;
  for (const HatchLoop& loop : loops) {
    loop_points += loop.size();
    for (const Vector2 q : loop) {
      lo_x = std::fmin(lo_x, q.x);
      lo_y = std::fmin(lo_y, q.y);
      hi_x = std::fmax(hi_x, q.x);
      hi_y = std::fmax(hi_y, q.y);
    }
  }
  if (!b.charge_work(loop_points)) return;
  if (!std::isfinite(lo_x) || !std::isfinite(lo_y) || !std::isfinite(hi_x) || !std::isfinite(hi_y)) return;
  const Vector2 corners[4] = {{lo_x, lo_y}, {hi_x, lo_y}, {lo_x, hi_y}, {hi_x, hi_y}};

  std::vector<double> positions;
  std::vector<SweepEdge> edges;
  std::vector<std::size_t> active;
  // The edges as sorted for the last family: families of one direction (and one side) share them.
  std::optional<std::pair<uint64_t, bool>> sorted_for;
  for (const korvidan::HatchPatternLine& line : hatch.pattern_lines) {
    if (!b.charge_work(1 + line.dash_lengths.size())) return;
    const DashPeriod period(line.dash_lengths);
    // A dashed line none of whose elements can draw draws nothing, whatever it crosses (a pattern
    // element that is not a number makes every position of the walk one).
    const bool dashed = !line.dash_lengths.empty();
    if (dashed && (period.drawable.empty() || std::isnan(period.total()))) continue;
    const Vector2 d{std::cos(line.angle), std::sin(line.angle)};
    const Vector2 n{-std::sin(line.angle), std::cos(line.angle)};
    const double spacing = dot2(n, line.offset);
    if (!(std::fabs(spacing) >= kTiny)) continue;
    const double base = dot2(n, line.base_point);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const Vector2 c : corners) {
      lo = std::min(lo, dot2(n, c));
      hi = std::max(hi, dot2(n, c));
    }
    const double t1 = (lo - base) / spacing;
    const double t2 = (hi - base) / spacing;
    const int64_t kmin = saturating_i64(std::floor(std::min(t1, t2)));
    const int64_t kmax = saturating_i64(std::ceil(std::max(t1, t2)));
    if (kmin == std::numeric_limits<int64_t>::min() || kmax == std::numeric_limits<int64_t>::max()) continue;
    // The lines kmin - 1 .. kmax + 1, taken as their offsets 0 .. last from the first of them, in
    // unsigned 64-bit arithmetic: both ends are representable, so nothing overflows. A line's origin
    // and its offset along n are computed one way wherever they are needed.
    const int64_t first = kmin - 1;
    const uint64_t last = static_cast<uint64_t>(kmax) - static_cast<uint64_t>(kmin) + 2;
    const auto line_at = [&](uint64_t i) { return static_cast<int64_t>(static_cast<uint64_t>(first) + i); };
    const auto origin_at = [&](uint64_t i) {
      return line.base_point + line.offset * static_cast<double>(line_at(i));
    };
    // The edges that a line can cross are found by a sweep over the lines, which come in the order
    // of their offset along n (SweepOrder): an edge joins once a line reaches its near end and
    // leaves once no line to come can reach its far end. The crossing test is the exact one; the
    // sweep keeps every edge that could pass it.
    const bool rising = spacing > 0;
    const SweepOrder order = sweep_order(line, n, spacing, first, kmax + 1);
    const std::pair<uint64_t, bool> direction{std::bit_cast<uint64_t>(line.angle), rising};
    if (sorted_for != direction) {
      edges.clear();
      for (const HatchLoop& loop : loops) {
        for (std::size_t i = 0; i + 1 < loop.size(); ++i) {
          const double ha = dot2(n, loop[i]);
          const double hq = dot2(n, loop[i + 1]);
          if (std::isnan(ha) || std::isnan(hq)) continue;  // a NaN never crosses
          edges.push_back({std::min(ha, hq), std::max(ha, hq), ha, hq, loop[i], loop[i + 1]});
        }
      }
      // The edges gathered, then sorted: log2 n steps an edge.
      if (!b.charge_work(loop_points + edges.size() * std::bit_width(edges.size()))) return;
      std::sort(edges.begin(), edges.end(), [rising](const SweepEdge& a, const SweepEdge& b) {
        return rising ? a.lo < b.lo : a.hi > b.hi;
      });
      sorted_for = direction;
    }
    std::size_t next_edge = 0;
    active.clear();
    for (uint64_t i = 0;; ++i) {
      // No line crosses a loop while no edge is active: the edges behind cross no line from here on,
      // and the next one no line before the first that reaches it. The sweep goes on there, found in
      // at most 129 probes however far (or stops once every edge is behind it), so that it visits the
      // lines that cross the loops and, where the offsets may go back, the few within the margin.
      if (active.empty()) {
        if (next_edge == edges.size()) break;
        const double ahead = rising ? edges[next_edge].lo : edges[next_edge].hi;
        uint64_t probes = 0;
        const std::optional<uint64_t> at = first_reaching(i, last, probes, [&](uint64_t j) {
          const double c = dot2(n, origin_at(j));
          return order.reached(ahead, c, order.margin(static_cast<double>(line_at(j)), c, ahead));
        });
        if (!b.charge_work(probes)) return;
        if (!at) break;
        i = *at;
      }
      const Vector2 origin = origin_at(i);
      const double cn = dot2(n, origin);
      const double cd = dot2(d, origin);
      const double k = static_cast<double>(line_at(i));
      const std::size_t joined = next_edge;
      const auto near_end = [&](const SweepEdge& e) { return rising ? e.lo : e.hi; };
      const auto far_end = [&](const SweepEdge& e) { return rising ? e.hi : e.lo; };
      while (next_edge < edges.size() && order.reached(near_end(edges[next_edge]), cn, 0)) {
        active.push_back(next_edge++);
      }
      std::erase_if(active, [&](std::size_t e) {
        const double end = far_end(edges[e]);
        return order.passed(end, cn, order.margin(k, cn, end));
      });
      positions.clear();
      for (const std::size_t e : active) {
        const SweepEdge& edge = edges[e];
        const double ha = edge.ha - cn;
        const double hq = edge.hq - cn;
        if ((ha > kTiny) == (hq > kTiny)) continue;
        const double t = ha / (ha - hq);
        const Vector2 a = edge.a;
        const Vector2 q = edge.q;
        const Vector2 x{a.x + t * (q.x - a.x), a.y + t * (q.y - a.y)};
        const double position = dot2(d, x) - cd;
        if (!std::isnan(position)) positions.push_back(position);  // only orderable positions
      }
      // The line, the edges that joined and those it tested (each left or stayed), its crossings.
      if (!b.charge_work(1 + (next_edge - joined) + 2 * active.size() + positions.size())) return;
      std::sort(positions.begin(), positions.end());
      std::size_t kept = 0;
      for (const double v : positions) {
        if (kept > 0 && std::fabs(v - positions[kept - 1]) < 1e-8) continue;
        positions[kept++] = v;
      }
      if (kept % 2 == 1) --kept;

      bool more = true;
      auto piece = [&](double from, double to) {
        more = store(origin + d * from, origin + d * to);
        return more;
      };
      uint64_t walked = 0;  // the spans and their dashes
      for (std::size_t i = 0; i + 1 < kept && more; i += 2) {
        const double s0 = positions[i];
        const double s1 = positions[i + 1];
        ++walked;
        if (s1 - s0 < kTiny) continue;
        if (dashed) {
          walked += walk_dashes(line.dash_lengths, period, s0, s1, piece);
        } else {
          piece(s0, s1);
        }
      }
      // A scene cut short takes no more pieces: the lines left would be walked for nothing.
      if (!b.charge_work(walked) || !more) return;
      if (i == last) break;
    }
  }
}

}  // namespace

std::vector<Vector2> simplify_ring(const std::vector<Vector2>& ring, nurbs::WorkBudget* budget) {
  if (ring.size() <= kRingLimit) return ring;
  double lo_x = std::numeric_limits<double>::infinity();
  double lo_y = lo_x;
  double hi_x = -lo_x;
  double hi_y = -lo_x;
  for (const Vector2 q : ring) {
    lo_x = std::min(lo_x, q.x);
    lo_y = std::min(lo_y, q.y);
    hi_x = std::max(hi_x, q.x);
    hi_y = std::max(hi_y, q.y);
  }
  const double diag = std::hypot(hi_x - lo_x, hi_y - lo_y);
  if (!std::isfinite(diag) || diag <= 1e-12) return {ring.front(), ring.back()};
  double tolerance = std::max(diag * 1e-9, 1e-10);
  const double cap = diag * 1e-4;
  std::vector<char> keep(ring.size());
  std::vector<std::pair<std::size_t, std::size_t>> work;
  for (;;) {
    std::fill(keep.begin(), keep.end(), 0);
    keep.front() = keep.back() = 1;
    work.assign(1, {0, ring.size() - 1});
    const double tolerance2 = tolerance * tolerance;
    while (!work.empty()) {
      auto [i, j] = work.back();
      work.pop_back();
      while (j > i + 1) {
        const Vector2 a = ring[i];
        const Vector2 b = ring[j];
        const double vx = b.x - a.x;
        const double vy = b.y - a.y;
        const double len2 = vx * vx + vy * vy;
        std::size_t farthest = i + 1;
        double far_d2 = -1.0;
        if (budget != nullptr && !budget->take(j - i)) return {ring.front(), ring.back()};
        for (std::size_t k = i + 1; k < j; ++k) {
          double px = ring[k].x - a.x;
          double py = ring[k].y - a.y;
          if (len2 > 1e-30) {
            const double u = std::clamp((px * vx + py * vy) / len2, 0.0, 1.0);
            px -= u * vx;
            py -= u * vy;
          }
          const double d2 = px * px + py * py;
          if (d2 > far_d2) {
            far_d2 = d2;
            farthest = k;
          }
        }
        if (!(far_d2 > tolerance2)) break;
        keep[farthest] = 1;
        work.emplace_back(farthest, j);
        j = farthest;
      }
    }
    std::vector<Vector2> out;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      if (keep[k] != 0) out.push_back(ring[k]);
    }
    if (tolerance >= cap || out.size() <= kRingLimit) return out;
    tolerance = std::min(tolerance * 4, cap);
  }
}

// The boundary loops of a hatch, and the points they were cut into.
struct HatchBoundary {
  std::vector<HatchLoop> loops;
  uint64_t points = 0;
};

namespace {

// The points the boundary is cut into are held while the hatch is drawn (a hatch of a block's for
// the whole build): each is charged the room of a fill point, as work, and no more are made than
// the meter holds, nor than the scene's fills may hold beside the points that other boundaries
// hold already (`held`); the work of cutting and joining them comes out of the meter too. A
// boundary cut short by the meter spends it; one cut short by the fill points cuts the build there.
HatchBoundary boundary_of(SceneBuilder& builder, const korvidan::Hatch& hatch, uint64_t held = 0) {
  constexpr uint64_t kPointRoom = room_steps(kOutputMemory.fill_point);
  nurbs::WorkBudget work = builder.work_budget();
  const uint64_t by_meter = work.allowed * kShareWork / kPointRoom;
  const uint64_t fill_points = builder.limits.budget.fill_points;
  const uint64_t allowed = std::min(by_meter, fill_points - std::min(held, fill_points));
  uint64_t allowance = allowed;
  HatchBoundary boundary{hatch_boundary_loops(hatch.boundary_paths, &allowance, &work), allowed - allowance};
  const bool edges = std::any_of(hatch.boundary_paths.begin(), hatch.boundary_paths.end(),
                                 [](const korvidan::HatchBoundaryPath& path) { return !path.edges.empty(); });
  if (allowance == 0 && edges) {
    if (allowed == by_meter) {
      builder.charge_work(UINT64_MAX);
    } else {
      builder.cut = true;
    }
  }
  if (builder.charge_work(work)) builder.charge_work(boundary.points * kPointRoom);
  return boundary;
}

}  // namespace

// A hatch of a block: its boundary, and the pattern pieces in its plane once they are made, kept for
// every copy of it. Copies differ by their placement alone: the boundary and the pattern do not.
struct KeptHatch {
  HatchBoundary boundary;
  // A solid hatch's rings: the loops' finite points, a ring of more than 1024 of them simplified in
  // the hatch's plane, as the copies map them.
  std::optional<std::vector<HatchLoop>> rings;
  std::optional<std::vector<std::pair<Vector2, Vector2>>> pieces;
};

struct BlockHatches {
  // unkeyed-hash: keyed by address
  std::unordered_map<const korvidan::Hatch*, KeptHatch> by_hatch;
  std::vector<Vector2> ring;  // the scratch of solid_fill
  // What the kept hatches hold together: boundary points, and pattern pieces, which each copy draws
  // as segments (so no more are kept than the scene's segments: a copy could draw no more).
  uint64_t points = 0;
  uint64_t pieces = 0;
};

namespace {

// The hatches' state of the build, made on first use.
BlockHatches& hatches(SceneBuilder& builder) {
  if (!builder.block_hatches) builder.block_hatches.reset(new BlockHatches);
  return *builder.block_hatches;
}

// The rings of a solid hatch of a block in its plane: each loop's finite points (a point that is not
// finite maps to none), simplified when there are more than 1024. Simplifying in the plane keeps
// the points that simplifying each copy's image would keep under a turn with an even scale, and a
// copy then costs what it draws.
std::vector<HatchLoop> plane_rings(SceneBuilder& b, const std::vector<HatchLoop>& loops) {
  std::vector<HatchLoop> rings;
  for (const HatchLoop& loop : loops) {
    if (!b.charge_work(loop.size())) break;
    HatchLoop ring;
    for (const Vector2 q : loop) {
      if (std::isfinite(q.x) && std::isfinite(q.y)) ring.push_back(q);
    }
    if (ring.size() > kRingLimit) {
      nurbs::WorkBudget work = b.work_budget();
      ring = simplify_ring(ring, &work);
      if (!b.charge_work(work)) break;
    }
    rings.push_back(std::move(ring));
  }
  return rings;
}

}  // namespace

void BlockHatchesDeleter::operator()(BlockHatches* hatches) const {
  delete hatches;
}

namespace {

// The hatch of a block as its copies draw it, made on its first request and kept: its boundary, then
// a solid hatch's rings or a pattern hatch's pieces. Null where the build was cut before the
// boundary, or the pieces, were made.
KeptHatch* kept_hatch(SceneBuilder& builder, const korvidan::Hatch& hatch) {
  BlockHatches& kept = hatches(builder);
  const auto [at, added] = kept.by_hatch.try_emplace(&hatch);
  KeptHatch& copy = at->second;
  if (added) {
    copy.boundary = boundary_of(builder, hatch, kept.points);
    kept.points += copy.boundary.points;
  }
  if (builder.cut) return nullptr;
  if (hatch.solid_fill) {
    if (!copy.rings) copy.rings = plane_rings(builder, copy.boundary.loops);
  } else if (!copy.pieces) {
    // The pieces are held for the whole build: each is charged the room it takes, as work, and the
    // copy its list makes of it as it grows, so that no more are made than the meter holds; and the
    // kept hatches hold no more pieces than the scene's segments, the most a copy can draw: past
    // them the build is cut as at the segment budget.
    using Piece = std::pair<Vector2, Vector2>;
    constexpr uint64_t kPieceRoom = room_steps(sizeof(Piece));
    std::vector<Piece> pieces;
    std::size_t growth_charged = 0;
    const uint64_t segments = builder.limits.budget.segments;
    const uint64_t room = segments - std::min(kept.pieces, segments);
    pattern_lines(builder, hatch, copy.boundary.loops, [&](Vector2 from, Vector2 to) {
      if (pieces.size() >= room) {
        builder.segment_budget_spent = true;
        builder.cut = true;
        return false;
      }
      if (!builder.charge_growth(pieces, 1, sizeof(Piece), growth_charged) ||
          !builder.charge_work(kPieceRoom))
        return false;
      pieces.emplace_back(from, to);
      return true;
    });
    // Cut short by the meter or the segments: nothing more can be drawn.
    if (builder.cut) return nullptr;
    kept.pieces += pieces.size();
    copy.pieces = std::move(pieces);
  }
  return &copy;
}

}  // namespace

void hatch_fill(SceneBuilder& builder, const Placement& p, const korvidan::Hatch& hatch) {
  // The map from the hatch's plane to the scene, made once per hatch.
  const Affine2 placement = p.plane(hatch.normal, hatch.elevation);
  const std::size_t segments = builder.scene.segments.size();
  const std::size_t fills = builder.scene.fills.size();
  // A piece stored, charged where it enters the scene; none follows once the build is cut.
  auto store = [&](Vector2 from, Vector2 to) {
    pattern_piece(builder, placement, from, to);
    return !builder.cut;
  };
  if (!builder.drawing_copies) {
    const HatchBoundary boundary = boundary_of(builder, hatch);
    if (builder.meter.spent) return;
    if (hatch.solid_fill) {
      solid_fill(builder, placement, hatch, boundary.loops, true, hatches(builder).ring);
    } else {
      pattern_lines(builder, hatch, boundary.loops, store);
    }
  } else {
    const KeptHatch* copy = kept_hatch(builder, hatch);
    if (copy == nullptr) return;
    if (hatch.solid_fill) {
      solid_fill(builder, placement, hatch, *copy->rings, false, hatches(builder).ring);
    } else {
      // Each copy maps the pieces: a step a piece, kept or dropped, where it is stored.
      for (const auto& [from, to] : *copy->pieces) {
        if (!store(from, to)) break;
      }
    }
  }
  builder.hatch_output += (builder.scene.segments.size() - segments) + (builder.scene.fills.size() - fills);
}

bool block_hatch_box(SceneBuilder& builder, const korvidan::Hatch& hatch, SceneBox& box) {
  const KeptHatch* copy = kept_hatch(builder, hatch);
  if (copy == nullptr) return false;
  box = SceneBox{};
  // What a copy maps: the rings' points (all finite), or the pieces' ends, of which a piece with an
  // end that is not finite is drawn through no placement.
  if (copy->rings) {
    for (const HatchLoop& ring : *copy->rings) {
      if (!builder.charge_work(ring.size())) return false;
      for (const Vector2 q : ring) box.widen(q.x, q.y);
    }
  }
  if (copy->pieces) {
    if (!builder.charge_work(copy->pieces->size())) return false;
    for (const auto& [from, to] : *copy->pieces) {
      if (std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(to.x) && std::isfinite(to.y)) {
        box.widen(from.x, from.y);
        box.widen(to.x, to.y);
      }
    }
  }
  return true;
}

}  // namespace orvane::preview
