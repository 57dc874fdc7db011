#pragma once

// What a preview scene shows of a drawing, and two scenes compared as a viewer would compare them:
// the geometry law of the entity operations takes its verdict from the preview's own drawing.
//
// A drawing is its segments, fill rings, text runs and placed pictures, seen from above. Two
// drawings are the same when
// - every drawn point of the segments (and of the fill rings) of one lies on those of the other,
//   within the flattening of the other: a curve is cut into pieces whose places depend on how it is
//   stored and drawn, so its pieces are compared as a curve, each point of one within the sag of the
//   nearest piece of the other (four times that of a circular arc turning as much as the piece turns
//   against its neighbours, at most a quarter turn; a piece between two straight neighbours has
//   none). A drawing of straight lines alone is compared with no sag, the middles of its segments
//   too;
// - the points that a record holds (`held`: vertices, ends, corners) are drawn points of both,
//   within 1e-9 of the drawing's size;
// - segment widths agree where the segments do;
// - the text runs agree one by one: characters, position, one height along and one up the glyphs
//   (reading direction, width factor, slant, height), the layout's anchors and an aligned or fit
//   text's span; a run whose glyphs are flat within their tolerance counts as none, as the preview
//   draws none for a text seen on edge;
// - the pictures agree corner by corner.
// Colours and layers are not compared.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/entities/entity.h"
#include "korvidan/geometry/matrix.h"
#include "preview/scene.h"
#include "preview/scene_builder.h"
#include "preview/tests/scene_fixture.h"
#include "preview/tests/test_support.h"

namespace orvane::preview::geometry_law_scene {

using korvidan::Matrix4;
using korvidan::Vector3;

struct P2 {
  double x = 0, y = 0;
};
inline P2 operator-(P2 a, P2 b) {
  return {a.x - b.x, a.y - b.y};
}
inline double norm(P2 v) {
  return std::hypot(v.x, v.y);
}
inline double distance(P2 a, P2 b) {
  return norm(a - b);
}

struct DrawnSegment {
  P2 a, b;
  double width = 0;
};

struct DrawnRun {
  std::u16string chars;
  P2 at, along, up;  // one text height along the glyph baseline and up the glyphs
  double anchor_x = 0, anchor_y = 0;
  double span = 0;  // the length an aligned or fit text is stretched to; 0 for none
  bool scales_height = false;
};

struct DrawnPicture {
  P2 origin, u_corner, v_corner;
};

struct Drawing {
  std::vector<DrawnSegment> segments;
  std::vector<std::vector<P2>> rings;
  std::vector<DrawnRun> runs;
  std::vector<DrawnPicture> pictures;

  bool empty() const { return segments.empty() && rings.empty() && runs.empty() && pictures.empty(); }
};

inline Drawing drawing_of(const CadTqDocument& scene) {
  Drawing d;
  for (std::size_t i = 0; i < scene.segments.size(); ++i) {
    const CadTqSegment s = scene.segments[i];
    d.segments.push_back({{s.x1, s.y1}, {s.x2, s.y2}, s.width});
  }
  std::vector<P2> ring;
  for (const CadTqPoint& p : scene.fill_points) {
    if (std::isnan(p.x) && std::isnan(p.y)) {
      d.rings.push_back(ring);
      ring.clear();
    } else {
      ring.push_back({p.x, p.y});
    }
  }
  for (const CadTqText& t : scene.texts) {
    DrawnRun r;
    r.chars.assign(scene.text_chars.begin() + t.text_start,
                   scene.text_chars.begin() + t.text_start + t.text_len);
    r.at = {t.x, t.y};
    const testing::GlyphVectors g = testing::glyph_vectors(scene, t);
    r.along = {g.along_x, g.along_y};
    r.up = {g.up_x, g.up_y};
    if (const auto layout = scene.text_layouts.find(t.text_start); layout != scene.text_layouts.end()) {
      r.anchor_x = layout->second.anchor_x;
      r.anchor_y = layout->second.anchor_y;
    }
    if (const auto span = scene.text_spans.find(t.text_start); span != scene.text_spans.end()) {
      r.span = span->second.length;
      r.scales_height = span->second.scales_height;
    }
    d.runs.push_back(r);
  }
  for (const CadTqImage& p : scene.images.placements) {
    d.pictures.push_back(
        {{p.origin_x, p.origin_y}, {p.u_corner_x, p.u_corner_y}, {p.v_corner_x, p.v_corner_y}});
  }
  return d;
}

// A map of the scene's plane: (x, y) to (a x + c y + e, b x + d y + f).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  P2 point(P2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  P2 vector(P2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
};

// Whether the map shows in the scene as a map of the scene's plane: seen from above, where it puts a
// point does not depend on the point's height.
inline bool seen_flat(const Matrix4& m) {
  return m(0, 2) == 0 && m(1, 2) == 0 && m(3, 0) == 0 && m(3, 1) == 0 && m(3, 2) == 0 && m(3, 3) == 1;
}

inline Affine flat_part(const Matrix4& m) {
  return {m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3)};
}

// A drawing under a map of the scene's plane, as the preview would draw it through that map: a
// segment's width is scaled across the segment (the distance between the images of two lines along
// it, one unit apart).
inline Drawing mapped(const Drawing& in, const Affine& t) {
  Drawing out;
  const double det = std::fabs(t.a * t.d - t.b * t.c);
  for (const DrawnSegment& s : in.segments) {
    const P2 along = s.b - s.a;
    const double image = norm(t.vector(along));
    const double across = norm(along) > 0 && image > 0 ? det * norm(along) / image : std::sqrt(det);
    out.segments.push_back({t.point(s.a), t.point(s.b), s.width * across});
  }
  for (const std::vector<P2>& ring : in.rings) {
    std::vector<P2>& r = out.rings.emplace_back();
    for (P2 p : ring) r.push_back(t.point(p));
  }
  for (const DrawnRun& run : in.runs) {
    DrawnRun r = run;
    r.at = t.point(run.at);
    r.along = t.vector(run.along);
    r.up = t.vector(run.up);
    // The span runs along the glyphs.
    if (run.span > 0 && norm(run.along) > 0) r.span = run.span * norm(r.along) / norm(run.along);
    out.runs.push_back(r);
  }
  for (const DrawnPicture& p : in.pictures)
    out.pictures.push_back({t.point(p.origin), t.point(p.u_corner), t.point(p.v_corner)});
  return out;
}

// The size of a drawing: the largest coordinate or extent of its points.
inline double size_of(const Drawing& d) {
  double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x, most = 0;
  auto add = [&](P2 p) {
    lo_x = std::min(lo_x, p.x), lo_y = std::min(lo_y, p.y), hi_x = std::max(hi_x, p.x),
    hi_y = std::max(hi_y, p.y);
    most = std::max({most, std::fabs(p.x), std::fabs(p.y)});
  };
  for (const DrawnSegment& s : d.segments) add(s.a), add(s.b);
  for (const auto& ring : d.rings)
    for (P2 p : ring) add(p);
  for (const DrawnRun& r : d.runs) {
    add(r.at);
    most = std::max({most, norm(r.along), norm(r.up)});
  }
  for (const DrawnPicture& p : d.pictures) add(p.origin), add(p.u_corner), add(p.v_corner);
  if (!(hi_x >= lo_x)) return most;
  return std::max({most, hi_x - lo_x, hi_y - lo_y});
}

inline double point_segment_distance(P2 p, P2 a, P2 b) {
  const P2 ab = b - a;
  const double l2 = ab.x * ab.x + ab.y * ab.y;
  double t = l2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return distance(p, {a.x + t * ab.x, a.y + t * ab.y});
}

// Polylines of a drawing with the sag each piece may have: the pieces of its segments (joined where
// one ends exactly where the next begins) and of its rings (closed).
struct Piece {
  P2 a, b;
  double sag = 0;
};

inline double turn_between(P2 u, P2 v) {
  const double cross = u.x * v.y - u.y * v.x;
  const double dot = u.x * v.x + u.y * v.y;
  return std::fabs(std::atan2(cross, dot));
}

// The pieces of a run of points (a chain or a ring): each may lie off the curve it stands for by
// four times the sag of a circular arc through its ends that turns as much as it turns against its
// neighbours (a quarter turn at most): the preview's pieces turn unevenly along a curve seen
// askew. A drawing of straight lines (`straight`) has none.
inline void add_pieces(std::vector<Piece>& out, const std::vector<P2>& points, bool closed, bool straight) {
  const std::size_t n = points.size();
  if (n < 2) return;
  const std::size_t pieces = closed ? n : n - 1;
  auto piece = [&](std::size_t i) { return points[(i + 1) % n] - points[i % n]; };
  for (std::size_t i = 0; i < pieces; ++i) {
    double turn = 0;
    auto consider = [&](P2 u, P2 v) {
      if (straight || !(norm(u) > 0) || !(norm(v) > 0)) return;
      turn = std::max(turn, std::min(turn_between(u, v), std::numbers::pi / 2));
    };
    if (closed || i > 0) consider(piece((i + pieces - 1) % pieces), piece(i));
    if (closed || i + 1 < pieces) consider(piece(i), piece((i + 1) % pieces));
    const P2 d = piece(i);
    out.push_back({points[i % n], points[(i + 1) % n], norm(d) * std::tan(turn / 2)});
  }
}

inline std::vector<Piece> pieces_of(const Drawing& d, bool straight) {
  std::vector<Piece> out;
  std::vector<P2> chain;
  for (std::size_t i = 0; i < d.segments.size(); ++i) {
    const DrawnSegment& s = d.segments[i];
    if (chain.empty()) chain.push_back(s.a);
    chain.push_back(s.b);
    const bool joined =
        i + 1 < d.segments.size() && d.segments[i + 1].a.x == s.b.x && d.segments[i + 1].a.y == s.b.y;
    if (!joined) {
      const bool closed =
          chain.size() > 2 && chain.front().x == chain.back().x && chain.front().y == chain.back().y;
      if (closed) chain.pop_back();
      add_pieces(out, chain, closed, straight);
      chain.clear();
    }
  }
  return out;
}

inline std::vector<Piece> ring_pieces_of(const Drawing& d) {
  std::vector<Piece> out;
  for (const std::vector<P2>& ring : d.rings) {
    std::vector<P2> r = ring;
    if (r.size() > 2 && r.front().x == r.back().x && r.front().y == r.back().y) r.pop_back();
    add_pieces(out, r, true, false);
  }
  return out;
}

// Pieces filed by the cells of a grid over their boxes (widened by their sag), so that a point is
// looked for among the pieces near it only: about one piece a cell, in one flat list.
class PieceGrid {
 public:
  PieceGrid(const std::vector<Piece>& pieces, double strict) : pieces_(pieces), strict_(strict) {
    for (const Piece& q : pieces) {
      for (P2 p : {q.a, q.b}) {
        lo_.x = std::min(lo_.x, p.x), lo_.y = std::min(lo_.y, p.y);
        hi_.x = std::max(hi_.x, p.x), hi_.y = std::max(hi_.y, p.y);
      }
    }
    cells_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::sqrt(static_cast<double>(pieces.size()))),
                                     1, 32);
    const double n = static_cast<double>(cells_);
    cell_ = std::max({(hi_.x - lo_.x) / n, (hi_.y - lo_.y) / n, std::numeric_limits<double>::min()});
    starts_.assign(cells_ * cells_ + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::size_t> next(starts_.begin(), starts_.end() - 1);
      if (pass == 1) filed_.resize(starts_.back());
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& q = pieces[i];
        const double reach = q.sag + strict;
        const std::size_t x0 = column(std::min(q.a.x, q.b.x) - reach),
                          x1 = column(std::max(q.a.x, q.b.x) + reach);
        const std::size_t y0 = row(std::min(q.a.y, q.b.y) - reach), y1 = row(std::max(q.a.y, q.b.y) + reach);
        for (std::size_t y = y0; y <= y1; ++y) {
          for (std::size_t x = x0; x <= x1; ++x) {
            if (pass == 0) {
              ++starts_[y * cells_ + x + 1];
            } else {
              filed_[next[y * cells_ + x]++] = i;
            }
          }
        }
      }
      if (pass == 0)
        for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    }
  }

  // Whether p lies on a piece, within its sag and `strict`; `off` is how far beyond the nearest
  // piece it lies otherwise.
  bool holds(P2 p, double& off) const {
    off = std::numeric_limits<double>::infinity();
    const bool inside =
        p.x >= lo_.x - cell_ && p.x <= hi_.x + cell_ && p.y >= lo_.y - cell_ && p.y <= hi_.y + cell_;
    if (inside) {
      const std::size_t c = row(p.y) * cells_ + column(p.x);
      for (std::size_t k = starts_[c]; k < starts_[c + 1]; ++k) {
        if (distance_to(filed_[k], p, off)) return true;
      }
    }
    // Not near any: how far beyond the nearest, for the message.
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
      if (distance_to(i, p, off)) return true;
    }
    return false;
  }

 private:
  bool distance_to(std::size_t i, P2 p, double& off) const {
    const Piece& q = pieces_[i];
    const double d = point_segment_distance(p, q.a, q.b);
    off = std::min(off, d - q.sag);
    return d <= strict_ + q.sag;
  }
  std::size_t index(double v, double lo) const {
    const double k = std::floor((v - lo) / cell_);
    return static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(cells_ - 1)));
  }
  std::size_t column(double x) const { return index(x, lo_.x); }
  std::size_t row(double y) const { return index(y, lo_.y); }

  const std::vector<Piece>& pieces_;
  double strict_;
  P2 lo_{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  P2 hi_{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  std::size_t cells_ = 1;
  double cell_ = 1;
  std::vector<std::size_t> starts_;  // the first filed piece of each cell, and the end
  std::vector<std::size_t> filed_;
};

inline std::string text_of(P2 p) {
  std::ostringstream s;
  s.precision(17);
  s << "(" << p.x << ", " << p.y << ")";
  return s.str();
}

inline ::testing::AssertionResult curves_agree(const std::vector<P2>& points, const std::vector<Piece>& other,
                                               double strict, const char* what) {
  if (points.empty()) return ::testing::AssertionSuccess();
  const PieceGrid grid(other, strict);
  for (P2 p : points) {
    double off = 0;
    if (!grid.holds(p, off)) {
      return ::testing::AssertionFailure()
             << what << ": " << text_of(p) << " lies " << off << " beyond the other drawing's curves";
    }
  }
  return ::testing::AssertionSuccess();
}

// The ends of the segments and, for a drawing of straight lines, their middles, which tie the ends
// together as the drawing does.
inline std::vector<P2> segment_points(const Drawing& d, bool straight) {
  std::vector<P2> out;
  for (const DrawnSegment& s : d.segments) {
    out.push_back(s.a), out.push_back(s.b);
    if (straight) out.push_back({(s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2});
  }
  return out;
}

inline std::vector<P2> ring_points(const Drawing& d) {
  std::vector<P2> out;
  for (const auto& ring : d.rings) out.insert(out.end(), ring.begin(), ring.end());
  return out;
}

inline std::vector<P2> all_points(const Drawing& d) {
  std::vector<P2> out = segment_points(d, false);
  const std::vector<P2> rings = ring_points(d);
  out.insert(out.end(), rings.begin(), rings.end());
  for (const DrawnRun& r : d.runs) out.push_back(r.at);
  for (const DrawnPicture& p : d.pictures)
    out.push_back(p.origin), out.push_back(p.u_corner), out.push_back(p.v_corner);
  return out;
}

inline bool near2(P2 a, P2 b, double tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// The tolerance of a run's glyph vectors: 1e-9 of the glyphs' size beyond the drawing's own.
inline double glyph_tolerance(const DrawnRun& r, double strict) {
  return strict + 1e-9 * std::max(norm(r.along), norm(r.up));
}

// The runs of a drawing that have a body at the precision of the comparison. A run whose glyphs are
// flat within their tolerance (no longer along their baseline, or no higher across it, than that)
// is the limit that the preview draws as nothing, as it draws a text whose plane is seen on edge:
// it counts as none. Rounding leaves such runs where a map turns a plane on edge but for a few
// units of the 16th digit.
inline std::vector<DrawnRun> bodied_runs(const Drawing& d, double strict) {
  std::vector<DrawnRun> out;
  for (const DrawnRun& r : d.runs) {
    const double tolerance = glyph_tolerance(r, strict);
    const double along = norm(r.along);
    if (!(along > tolerance) || !(std::fabs(r.along.x * r.up.y - r.along.y * r.up.x) > tolerance * along))
      continue;
    out.push_back(r);
  }
  return out;
}

// How two drawings are compared beyond the common rules.
struct Comparison {
  // The drawings are of straight lines only: their pieces have no sag, and their segments must
  // agree from end to end.
  bool straight = false;
};

// Whether two drawings are the same, as the header says. `held` are scene points that both must
// draw.
inline ::testing::AssertionResult same_drawing(const Drawing& got, const Drawing& want,
                                               const std::vector<P2>& held = {}, Comparison how = {}) {
  const bool straight = how.straight;
  const double size = std::max(size_of(got), size_of(want));
  const double strict = 1e-9 * std::max(size, std::numeric_limits<double>::min());
  if (got.segments.empty() != want.segments.empty()) {
    return ::testing::AssertionFailure()
           << "segments: " << got.segments.size() << " drawn, " << want.segments.size() << " wanted";
  }
  const std::vector<Piece> got_pieces = pieces_of(got, straight);
  const std::vector<Piece> want_pieces = pieces_of(want, straight);
  if (auto r = curves_agree(segment_points(got, straight), want_pieces, strict, "a drawn segment point"); !r)
    return r;
  if (auto r = curves_agree(segment_points(want, straight), got_pieces, strict, "a wanted segment point"); !r)
    return r;
  // Widths, where the segments are: each drawn piece against the wanted one nearest its middle. A
  // segment seen end on (drawn as a point) has no direction to be across.
  auto wide = [](const Drawing& d) {
    return std::any_of(d.segments.begin(), d.segments.end(),
                       [](const DrawnSegment& s) { return s.width != 0; });
  };
  const bool widths = wide(got) || wide(want);
  for (const DrawnSegment& s : got.segments) {
    if (!widths) break;
    const P2 middle{(s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2};
    if (!(distance(s.a, s.b) > 1e-6 * size)) continue;
    const DrawnSegment* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const DrawnSegment& w : want.segments) {
      const double d = point_segment_distance(middle, w.a, w.b);
      if (d < best) best = d, nearest = &w;
    }
    if (nearest == nullptr) continue;
    const P2 u = s.b - s.a, v = nearest->b - nearest->a;
    const bool parallel = std::fabs(u.x * v.y - u.y * v.x) <= 1e-9 * norm(u) * norm(v);
    const double tolerance = (parallel ? 1e-9 : 0.05) * std::max(s.width, nearest->width) + strict;
    if (std::fabs(s.width - nearest->width) > tolerance) {
      return ::testing::AssertionFailure() << "the segment at " << text_of(middle) << " is " << s.width
                                           << " wide, the wanted one there " << nearest->width;
    }
  }
  if (got.rings.size() != want.rings.size()) {
    return ::testing::AssertionFailure()
           << "fill rings: " << got.rings.size() << " drawn, " << want.rings.size() << " wanted";
  }
  if (auto r = curves_agree(ring_points(got), ring_pieces_of(want), strict, "a drawn ring point"); !r)
    return r;
  if (auto r = curves_agree(ring_points(want), ring_pieces_of(got), strict, "a wanted ring point"); !r)
    return r;
  const std::vector<DrawnRun> got_runs = bodied_runs(got, strict);
  const std::vector<DrawnRun> want_runs = bodied_runs(want, strict);
  if (got_runs.size() != want_runs.size()) {
    return ::testing::AssertionFailure()
           << "text runs: " << got_runs.size() << " drawn, " << want_runs.size() << " wanted";
  }
  for (std::size_t i = 0; i < got_runs.size(); ++i) {
    const DrawnRun& g = got_runs[i];
    const DrawnRun& w = want_runs[i];
    const double glyph = glyph_tolerance(w, strict);
    if (g.chars != w.chars) return ::testing::AssertionFailure() << "run " << i << ": other characters";
    if (!near2(g.at, w.at, strict)) {
      return ::testing::AssertionFailure()
             << "run " << i << " at " << text_of(g.at) << ", wanted at " << text_of(w.at);
    }
    if (!near2(g.along, w.along, glyph) || !near2(g.up, w.up, glyph)) {
      return ::testing::AssertionFailure()
             << "run " << i << ": glyphs along " << text_of(g.along) << " and up " << text_of(g.up)
             << ", wanted along " << text_of(w.along) << " and up " << text_of(w.up);
    }
    if (g.anchor_x != w.anchor_x || g.anchor_y != w.anchor_y) {
      return ::testing::AssertionFailure() << "run " << i << ": anchors (" << g.anchor_x << ", " << g.anchor_y
                                           << "), wanted (" << w.anchor_x << ", " << w.anchor_y << ")";
    }
    if (std::fabs(g.span - w.span) > strict || g.scales_height != w.scales_height) {
      return ::testing::AssertionFailure() << "run " << i << ": span " << g.span << ", wanted " << w.span;
    }
  }
  if (got.pictures.size() != want.pictures.size())
    return ::testing::AssertionFailure()
           << "pictures: " << got.pictures.size() << " drawn, " << want.pictures.size();
  for (std::size_t i = 0; i < got.pictures.size(); ++i) {
    const DrawnPicture& g = got.pictures[i];
    const DrawnPicture& w = want.pictures[i];
    if (!near2(g.origin, w.origin, strict) || !near2(g.u_corner, w.u_corner, strict) ||
        !near2(g.v_corner, w.v_corner, strict)) {
      return ::testing::AssertionFailure()
             << "picture " << i << " at " << text_of(g.origin) << ", " << text_of(g.u_corner) << ", "
             << text_of(g.v_corner) << "; wanted " << text_of(w.origin) << ", " << text_of(w.u_corner) << ", "
             << text_of(w.v_corner);
    }
  }
  const std::vector<P2> got_points = all_points(got);
  const std::vector<P2> want_points = all_points(want);
  for (P2 h : held) {
    auto drawn_in = [&](const std::vector<P2>& points) {
      return std::any_of(points.begin(), points.end(), [&](P2 p) { return near2(p, h, strict); });
    };
    if (!drawn_in(got_points))
      return ::testing::AssertionFailure() << "the held point " << text_of(h) << " is not drawn";
    if (!drawn_in(want_points))
      return ::testing::AssertionFailure()
             << "the held point " << text_of(h) << " is not in the wanted drawing";
  }
  return ::testing::AssertionSuccess();
}

// The frame of a normal by the arbitrary-axis rule, worked out here: columns x, y and the unit normal.
struct Frame {
  Vector3 x, y, n;
  Vector3 world(Vector3 p) const { return x * p.x + y * p.y + n * p.z; }
  Vector3 local(Vector3 p) const { return {dot(p, x), dot(p, y), dot(p, n)}; }
};

inline Vector3 unit(Vector3 v) {
  const double l = std::sqrt(dot(v, v));
  return l > 0 ? v * (1 / l) : v;
}

inline Frame frame_of(Vector3 normal) {
  const Vector3 n = unit(normal);
  const Vector3 w =
      std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64 ? Vector3{0, 1, 0} : Vector3{0, 0, 1};
  const Vector3 x = unit(cross(w, n));
  return {x, unit(cross(n, x)), n};
}

inline Vector3 linear(const Matrix4& m, Vector3 v) {
  return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
          m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

inline P2 seen(Vector3 p) {
  return {p.x, p.y};
}

// A 3x3 turn as the object frame of a normal turned about it: the reference's normal and rotation
// that give it (the turn maps z to the normal and x to the frame's x axis turned by the rotation).
struct TurnAsReference {
  Vector3 normal;
  double rotation = 0;
};

inline TurnAsReference as_reference(const std::array<Vector3, 3>& columns) {
  const Frame f = frame_of(columns[2]);
  return {columns[2], std::atan2(dot(columns[0], f.y), dot(columns[0], f.x))};
}

// The 3x3 part of m as U diag(s) V^T, U and V turns (their determinants +1), a reflection among the
// signs of s: from the eigenvectors of m^T m (Jacobi's rotations), the columns of U by the images of
// V's.
struct Decomposition {
  std::array<Vector3, 3> u, v;  // columns
  std::array<double, 3> s{};
};

inline Decomposition decompose(const Matrix4& m) {
  double a[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) a[i][j] += m(k, i) * m(k, j);
  double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int sweep = 0; sweep < 60; ++sweep) {
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (std::fabs(a[p][q]) <= 1e-300) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 3; ++k) {
          const double kp = a[k][p], kq = a[k][q];
          a[k][p] = c * kp - s * kq;
          a[k][q] = s * kp + c * kq;
        }
        for (int k = 0; k < 3; ++k) {
          const double pk = a[p][k], qk = a[q][k];
          a[p][k] = c * pk - s * qk;
          a[q][k] = s * pk + c * qk;
        }
        for (int k = 0; k < 3; ++k) {
          const double kp = v[k][p], kq = v[k][q];
          v[k][p] = c * kp - s * kq;
          v[k][q] = s * kp + c * kq;
        }
      }
    }
  }
  Decomposition d;
  for (int j = 0; j < 3; ++j) d.v[j] = {v[0][j], v[1][j], v[2][j]};
  if (dot(cross(d.v[0], d.v[1]), d.v[2]) < 0) d.v[2] = d.v[2] * -1;
  const Vector3 m0 = linear(m, d.v[0]), m1 = linear(m, d.v[1]), m2 = linear(m, d.v[2]);
  d.u[0] = unit(m0);
  d.u[1] = unit(m1 - d.u[0] * dot(d.u[0], m1));
  d.u[2] = cross(d.u[0], d.u[1]);
  d.s = {dot(d.u[0], m0), dot(d.u[1], m1), dot(d.u[2], m2)};
  return d;
}

// The references through which the entities of `block` are drawn where the affine map m puts them:
// a reference to a block of its own ("VIEW ..."), which holds a reference to `block`. The inner one
// turns by V^T, the outer one scales by s, turns by U and moves (the parts of decompose). The
// preview multiplies the placements of nested references into one map, so the drawing is the
// preview's own picture of the block's entities under m, seen from above.
struct ReferencesThrough {
  std::string view;
  korvidan::Insert inner, outer;
};

inline ReferencesThrough references_through(const std::string& block, const Matrix4& m) {
  const Decomposition d = decompose(m);
  const std::array<Vector3, 3> vt{Vector3{d.v[0].x, d.v[1].x, d.v[2].x},
                                  Vector3{d.v[0].y, d.v[1].y, d.v[2].y},
                                  Vector3{d.v[0].z, d.v[1].z, d.v[2].z}};
  const TurnAsReference inner_turn = as_reference(vt);
  korvidan::Insert inner(block, {0, 0, 0});
  inner.normal = inner_turn.normal;
  inner.rotation = inner_turn.rotation;
  const std::string view = "VIEW " + block;
  const TurnAsReference outer_turn = as_reference(d.u);
  const Frame f = frame_of(outer_turn.normal);
  korvidan::Insert outer(view, f.local({m(0, 3), m(1, 3), m(2, 3)}));
  outer.normal = outer_turn.normal;
  outer.rotation = outer_turn.rotation;
  outer.x_scale = d.s[0];
  outer.y_scale = d.s[1];
  outer.z_scale = d.s[2];
  return {view, inner, outer};
}

// A document that many drawings are made in: a document takes milliseconds to make and an entity
// microseconds to add, so the blocks stay and the model space is set anew for each drawing. The model
// space always holds a point, which draws nothing: a model space without content would make the
// preview draw the blocks instead.
class Stage {
 public:
  Stage() { testing::add(doc_, testing::point(0, 0)); }

  korvidan::Document& document() { return doc_; }

  // A block of these entities (its name new, or its entities replaced); returns its record's handle.
  korvidan::Handle set_block(const std::string& name, const std::vector<korvidan::Entity>& entities) {
    korvidan::BlockRecord* record = doc_.block_records.get_mut(name);
    const korvidan::Handle handle = record != nullptr ? record->handle : testing::add_block(doc_, name);
    doc_.block_records.get_mut(name)->entity_handles.clear();
    for (korvidan::Entity e : entities) {
      e.as_ops().set_handle(0);
      testing::add(doc_, std::move(e), handle);
    }
    return handle;
  }

  // The drawing of a model space of the anchor point and these entities.
  Drawing draw(const std::vector<korvidan::Entity>& model) {
    std::vector<korvidan::Handle>& handles = doc_.block_records.get_mut("*Model_Space")->entity_handles;
    handles.resize(1);
    for (korvidan::Entity e : model) {
      e.as_ops().set_handle(0);
      e.common_mut().owner = 0;
      testing::add(doc_, std::move(e));
    }
    // The segment list of the last drawing is handed back to the next build, which refills it.
    BuiltScene built = build_scene(doc_, std::nullopt, {}, std::move(spare_));
    Drawing d = drawing_of(built.scene);
    spare_ = std::move(built.scene.segments);
    return d;
  }

  // The preview's drawing of the entities of `block` through the affine map m (references_through):
  // the references are set anew for each map.
  Drawing draw_through(const std::string& block, const Matrix4& m) {
    const ReferencesThrough r = references_through(block, m);
    set_block(r.view, {korvidan::Entity(r.inner)});
    return draw({korvidan::Entity(r.outer)});
  }

 private:
  korvidan::Document doc_;
  SegmentStore spare_;
};

}  // namespace orvane::preview::geometry_law_scene
