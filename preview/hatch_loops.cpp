#include "preview/hatch_loops.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <utility>

#include "korvidan/geometry/bulge_segment.h"
#include "nurbs/nurbs.h"
#include "preview/chain_endpoint_index.h"
#include "preview/primitives.h"

namespace orvane::preview {
namespace {

using korvidan::Vector2;
using Piece = std::vector<Vector2>;

constexpr double kPiOver32 = 0.09817477042468103;
constexpr double kJoinLimit = 0.001;  // squared distance up to which two ends join
constexpr double kSamePoint = 1e-18;  // squared distance of a joint point that is dropped
constexpr double kClosedWithin = 1e-7;
constexpr uint64_t kIndexedPieces = 128;

uint64_t arc_pieces(double sweep) {
  const double q = std::ceil(std::fabs(sweep) / kPiOver32);
  uint64_t n = 0;
  if (q >= 18446744073709551616.0) {
    n = UINT64_MAX;
  } else if (q > 0) {
    n = static_cast<uint64_t>(q);
  }
  return std::clamp<uint64_t>(n, 8, 128);
}

// Base angle and non-negative sweep of an arc; a clockwise arc runs from its end towards its start.
// None for a sweep that is not finite.
std::optional<std::pair<double, double>> base_and_sweep(double start, double end, bool counterclockwise) {
  double base = start;
  double sweep = end - start;
  if (!counterclockwise) {
    base = kTwoPi - end;
    sweep = (kTwoPi - start) - (kTwoPi - end);
  }
  if (!std::isfinite(sweep)) return std::nullopt;
  if (sweep < 0) {
    sweep = std::fmod(sweep, kTwoPi);
    if (sweep < 0) sweep += kTwoPi;
  }
  return std::pair{base, sweep};
}

Piece circular_arc(const korvidan::HatchCircularArcEdge& e) {
  const auto angles = base_and_sweep(e.start_angle, e.end_angle, e.counterclockwise);
  if (!angles) return {};
  const auto [base, sweep] = *angles;
  const uint64_t n = arc_pieces(sweep);
  Piece points;
  points.reserve(n + 1);
  for (uint64_t i = 0; i <= n; ++i) {
    const double angle = (static_cast<double>(i) * sweep) / static_cast<double>(n) + base;
    points.push_back({e.center.x + e.radius * std::cos(angle), e.center.y + e.radius * std::sin(angle)});
  }
  return points;
}

Piece elliptic_arc(const korvidan::HatchEllipticArcEdge& e) {
  const auto angles = base_and_sweep(e.start_angle, e.end_angle, e.counterclockwise);
  if (!angles) return {};
  const auto [base, sweep] = *angles;
  const uint64_t n = arc_pieces(sweep);
  const Vector2 major = e.major_axis;
  const Vector2 minor{-e.minor_ratio * major.y, e.minor_ratio * major.x};
  Piece points;
  points.reserve(n + 1);
  for (uint64_t i = 0; i <= n; ++i) {
    const double t = (static_cast<double>(i) * sweep) / static_cast<double>(n) + base;
    const double c = std::cos(t);
    const double s = std::sin(t);
    points.push_back({(major.x * c + e.center.x) + minor.x * s, (major.y * c + e.center.y) + minor.y * s});
  }
  return points;
}

Piece spline(const korvidan::HatchSplineEdge& e, uint64_t most_points, nurbs::WorkBudget* work) {
  const std::size_t n = e.control_points.size();
  if (n >= 2 && e.degree >= 1 && e.degree < n) {
    std::vector<korvidan::Vector3> points;
    points.reserve(n);
    for (const korvidan::HatchControlPoint& p : e.control_points) points.push_back({p.x, p.y, 0});
    std::optional<std::vector<double>> weights;
    if (e.rational) {
      weights.emplace();
      weights->reserve(n);
      for (const korvidan::HatchControlPoint& p : e.control_points) {
        weights->push_back(std::fabs(p.weight) < 1e-12 ? 1.0 : p.weight);
      }
    }
    const std::optional<nurbs::NurbsCurve> curve =
        nurbs::NurbsCurve::create(e.degree, std::move(points), e.knots, std::move(weights));
    if (!curve) return {};
    const auto most = static_cast<std::size_t>(std::min<uint64_t>(most_points, SIZE_MAX));
    const std::vector<korvidan::Vector3> samples = curve->sample(kPiOver32, most, work);
    Piece piece;
    piece.reserve(samples.size());
    for (const korvidan::Vector3& p : samples) piece.push_back({p.x, p.y});
    return piece;
  }
  return e.fit_points;
}

Piece polyline(const korvidan::HatchPolylineEdge& e) {
  const std::vector<korvidan::HatchPolylineVertex>& v = e.vertices;
  const std::size_t m = v.size();
  const std::size_t count = m == 0 ? 0 : e.closed ? m : m - 1;
  Piece piece;
  for (std::size_t i = 0; i < count; ++i) {
    const korvidan::HatchPolylineVertex& p = v[i];
    const korvidan::HatchPolylineVertex& q = v[(i + 1) % m];
    Piece segment;
    if (!std::isfinite(p.bulge) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) ||
        !std::isfinite(q.y)) {
      continue;
    }
    if (p.bulge == 0.0) {
      segment = {{p.x, p.y}, {q.x, q.y}};
    } else if (p.x == q.x && p.y == q.y) {
      segment = {{p.x, p.y}};
    } else {
      const std::optional<korvidan::BulgeSegment> arc =
          korvidan::BulgeSegment::new_segment({p.x, p.y}, {q.x, q.y}, p.bulge);
      if (!arc) continue;
      const uint64_t n = arc_pieces(arc->sweep_angle());
      for (uint64_t k = 0; k < n; ++k)
        segment.push_back(arc->point_at(static_cast<double>(k) / static_cast<double>(n)));
      segment.push_back(arc->point_at(1.0));
    }
    piece.insert(piece.end(), segment.begin() + (piece.empty() ? 0 : 1), segment.end());
  }
  return piece;
}

bool finite_end(Vector2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

double distance2(Vector2 a, Vector2 b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The candidate chosen for the next join: its live-list position, and how it attaches.
struct Candidate {
  double squared_distance = 0.0;
  std::size_t position = 0;
  bool at_start = false;
  bool reversed = false;
  bool found = false;
};

// The plain scan: positions in order, within a piece the candidates end-to-first, end-to-last,
// start-to-last, start-to-first; only a strictly smaller distance replaces the best. In the
// single-loop pass only distances below the largest finite value count.
Candidate plain_search(const std::vector<Piece>& pieces, const std::vector<uint64_t>& live, Vector2 first,
                       Vector2 last, bool limited) {
  Candidate best;
  for (std::size_t pos = 0; pos < live.size(); ++pos) {
    const Piece& piece = pieces[live[pos]];
    const Vector2 a = piece.front();
    const Vector2 b = piece.back();
    const struct {
      double d2;
      bool at_start;
      bool reversed;
    } candidates[4] = {{distance2(last, a), false, false},
                       {distance2(last, b), false, true},
                       {distance2(first, b), true, false},
                       {distance2(first, a), true, true}};
    for (const auto& c : candidates) {
      if (!limited && !(c.d2 < DBL_MAX)) continue;
      if (!best.found || c.d2 < best.squared_distance) best = {c.d2, pos, c.at_start, c.reversed, true};
    }
  }
  return best;
}

// The search through the index; the nodes it looked at are added to `visited`.
Candidate indexed_search(const ChainEndpointIndex& index, Vector2 first, Vector2 last, bool limited,
                         uint64_t& visited) {
  NearestEndpoint best;
  nearest_endpoint(index, index.root, last, 0, best);
  nearest_endpoint(index, index.root, first, 1, best);
  visited += best.visited;
  if (best.reverse == 2 || (!limited && !(best.squared_distance < DBL_MAX))) return {};
  return {best.squared_distance, static_cast<std::size_t>(best.owner), best.side == 1, best.reverse == 1,
          true};
}

// A piece as a chain holds it: which piece, in which direction, and whether its point at the joint
// is left out because it lies on the chain's end (at the chain's end: the piece's first point as
// attached; at its start: its last).
struct Link {
  uint64_t piece = 0;
  bool reversed = false;
  bool skip_joint = false;
};

// A chain names its pieces rather than copying their points, so that a path's points are held by its
// pieces until its loops are made, once, from them.
struct Chain {
  std::vector<Link> front;  // attached at the start, in the order attached: the last comes first
  Link first;               // the piece the chain began with
  std::vector<Link> back;   // attached at the end, in order
  Vector2 first_point;
  Vector2 last_point;
  uint64_t points = 0;
};

// The points of a piece as a link attaches them, in order: reversed when it says so, without the
// joint point it leaves out (the last when attached at the start, the first at the end).
template <class Out>
void link_points(const Piece& piece, const Link& link, bool at_start, Out out) {
  std::size_t from = 0;
  std::size_t to = piece.size();
  if (link.skip_joint) {
    if (at_start) {
      --to;
    } else {
      ++from;
    }
  }
  for (std::size_t i = from; i < to; ++i) out(piece[link.reversed ? piece.size() - 1 - i : i]);
}

// Joins the pieces into chains. Limited: chains end where the nearest end lies farther than the
// join limit. Unlimited: every piece joins the one chain. Every search and join is taken from the
// work budget; once it is overdrawn the joining stops where it is.
std::vector<Chain> join_pieces(const std::vector<Piece>& pieces, bool limited, nurbs::WorkBudget& work) {
  std::vector<uint64_t> live(pieces.size());
  for (std::size_t i = 0; i < live.size(); ++i) live[i] = i;
  std::optional<ChainEndpointIndex> index;
  if (pieces.size() >= kIndexedPieces) {
    index = build_endpoint_index(pieces, pieces.size());
    if (!work.take(2 * pieces.size())) return {};
  }

  auto take = [&](std::size_t position) {
    const uint64_t piece = live[position];
    live[position] = live.back();
    live.pop_back();
    if (index) {
      set_endpoint_owner(*index, piece, kNoEndpoint);
      if (position < live.size()) set_endpoint_owner(*index, live[position], position);
    }
    return piece;
  };

  std::vector<Chain> chains;
  while (!live.empty()) {
    Chain chain;
    chain.first.piece = take(0);
    const Piece& start = pieces[chain.first.piece];
    chain.first_point = start.front();
    chain.last_point = start.back();
    chain.points = start.size();
    while (!live.empty()) {
      uint64_t searched = live.size();
      Candidate c;
      if (index) {
        searched = 0;
        c = indexed_search(*index, chain.first_point, chain.last_point, limited, searched);
      } else {
        c = plain_search(pieces, live, chain.first_point, chain.last_point, limited);
      }
      if (!work.take(searched)) return chains;
      if (limited && (!c.found || c.squared_distance > kJoinLimit)) break;
      if (!c.found)
        c = Candidate{0.0, 0, false, false, true};  // the single-loop pass takes position 0 as it is
      const Link link{take(c.position), c.reversed, false};
      const Piece& piece = pieces[link.piece];
      const Vector2 head = c.reversed ? piece.back() : piece.front();  // its first point as attached
      const Vector2 tail = c.reversed ? piece.front() : piece.back();
      if (c.at_start) {
        Link& added = chain.front.emplace_back(link);
        added.skip_joint = distance2(tail, chain.first_point) < kSamePoint;
        if (piece.size() > (added.skip_joint ? 1u : 0u)) chain.first_point = head;
        chain.points += piece.size() - (added.skip_joint ? 1 : 0);
      } else {
        Link& added = chain.back.emplace_back(link);
        added.skip_joint = distance2(head, chain.last_point) < kSamePoint;
        if (piece.size() > (added.skip_joint ? 1u : 0u)) chain.last_point = tail;
        chain.points += piece.size() - (added.skip_joint ? 1 : 0);
      }
    }
    chains.push_back(std::move(chain));
    if (!limited) break;
  }
  return chains;
}

// The loop of a chain, closed, appended to `out`; a chain of fewer than three points gives none.
void close_and_append(const std::vector<Piece>& pieces, const Chain& chain, std::vector<HatchLoop>& out) {
  if (chain.points < 3) return;
  HatchLoop loop;
  loop.reserve(chain.points + 1);
  auto append = [&](Vector2 p) { loop.push_back(p); };
  for (auto link = chain.front.rbegin(); link != chain.front.rend(); ++link)
    link_points(pieces[link->piece], *link, true, append);
  link_points(pieces[chain.first.piece], chain.first, false, append);
  for (const Link& link : chain.back) link_points(pieces[link.piece], link, false, append);
  const Vector2 a = loop.front();
  const Vector2 b = loop.back();
  if (std::hypot(a.x - b.x, a.y - b.y) > kClosedWithin) loop.push_back(a);
  out.push_back(std::move(loop));
}

}  // namespace

std::vector<Vector2> tessellate_hatch_edge(const korvidan::HatchEdge& edge, uint64_t most_points,
                                           nurbs::WorkBudget* work) {
  if (const auto* line = std::get_if<korvidan::HatchLineEdge>(&edge)) return {line->start, line->end};
  if (const auto* arc = std::get_if<korvidan::HatchCircularArcEdge>(&edge)) return circular_arc(*arc);
  if (const auto* ellipse = std::get_if<korvidan::HatchEllipticArcEdge>(&edge)) return elliptic_arc(*ellipse);
  if (const auto* curve = std::get_if<korvidan::HatchSplineEdge>(&edge))
    return spline(*curve, most_points, work);
  return polyline(std::get<korvidan::HatchPolylineEdge>(edge));
}

std::vector<HatchLoop> hatch_boundary_loops(std::span<const korvidan::HatchBoundaryPath> paths,
                                            uint64_t* point_allowance, nurbs::WorkBudget* work) {
  nurbs::WorkBudget unlimited;
  nurbs::WorkBudget& budget = work != nullptr ? *work : unlimited;
  std::vector<HatchLoop> loops;
  for (const korvidan::HatchBoundaryPath& path : paths) {
    if ((path.flags & (8u | 32u)) != 0) continue;
    std::vector<Piece> pieces;
    for (const korvidan::HatchEdge& edge : path.edges) {
      if (point_allowance != nullptr && *point_allowance == 0) break;
      Piece piece =
          tessellate_hatch_edge(edge, point_allowance != nullptr ? *point_allowance : UINT64_MAX, &budget);
      if (point_allowance != nullptr) {
        if (piece.size() > *point_allowance) piece.resize(static_cast<std::size_t>(*point_allowance));
        *point_allowance -= piece.size();
      }
      // The edge's points, and the edge itself when it gives none.
      if (!budget.take(piece.size() + 1)) return loops;
      // A piece whose first or last point is not finite joins nothing: no distance to it compares,
      // and the fill and the pattern lines drop such points anyway. Kept, it would make every join
      // of its path give up the endpoint index for the quadratic scan.
      if (!piece.empty() && finite_end(piece.front()) && finite_end(piece.back()))
        pieces.push_back(std::move(piece));
    }
    if (pieces.empty()) continue;
    std::vector<Chain> chains = join_pieces(pieces, true, budget);
    if (!budget.spent() && chains.size() < 3) chains = join_pieces(pieces, false, budget);
    if (budget.spent()) return loops;
    for (const Chain& chain : chains) {
      if (!budget.take(chain.points)) return loops;
      close_and_append(pieces, chain, loops);
    }
  }
  return loops;
}

}  // namespace orvane::preview
