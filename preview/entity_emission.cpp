#include "preview/entity_emission.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity.h"
#include "nurbs/fit_points.h"
#include "nurbs/nurbs.h"
#include "preview/block_program.h"
#include "preview/curve_tally.h"
#include "preview/embedded_images.h"
#include "preview/hatch_fill.h"
#include "preview/text_emission.h"

namespace orvane::preview {
namespace {

using korvidan::EntityKind;
using korvidan::kind_index;
using korvidan::Vector3;

constexpr double kPiOver16 = 0.19634954084936207;
constexpr int32_t kDefaultLineweight = 25;

PaletteEntry rgb_of(const korvidan::EntityColor& color, PaletteEntry fallback) {
  if (color.kind == korvidan::EntityColorKind::Rgb) return {color.r, color.g, color.b};
  if (color.kind == korvidan::EntityColorKind::Index && color.index != 0)
    return color_index_palette[color.index];
  return fallback;
}

void resolve_pen(SceneBuilder& builder, ResolvedLayer& drawn_layer, const korvidan::EntityColor& color,
                 const korvidan::LineWeight& line_weight) {
  const korvidan::Layer* layer = drawn_layer.layer;
  const PaletteEntry layer_rgb =
      layer != nullptr ? rgb_of(layer->color, {255, 255, 255}) : PaletteEntry{255, 255, 255};
  const PaletteEntry rgb = rgb_of(color, layer_rgb);
  builder.pen.pen_color = color_word(rgb[0], rgb[1], rgb[2]);
  if (!drawn_layer.scene_layer)
    drawn_layer.scene_layer =
        intern_layer(builder, drawn_layer.name, color_word(layer_rgb[0], layer_rgb[1], layer_rgb[2]), 0);
  builder.pen.pen_layer = *drawn_layer.scene_layer;
  const korvidan::LineWeight weight = line_weight.kind == korvidan::LineWeightKind::Value || layer == nullptr
                                          ? line_weight
                                          : layer->line_weight;
  builder.pen.pen_lineweight = weight.kind == korvidan::LineWeightKind::Value
                                   ? static_cast<int32_t>(static_cast<int16_t>(weight.value))
                                   : kDefaultLineweight;
}

// What an entity had produced before it was drawn, so that the clip test can take it back.
struct Marks {
  std::size_t segments, texts, text_chars, fill_points, fills, placements, asset_indexes, text_layouts,
      text_spans;
  SceneBox kept_extents;

  friend bool operator==(const Marks&, const Marks&) = default;
};

Marks marks_of(const SceneBuilder& b) {
  const CadTqDocument& s = b.scene;
  return {s.segments.size(),
          s.texts.size(),
          s.text_chars.size(),
          s.fill_points.size(),
          s.fills.size(),
          s.images.placements.size(),
          s.images.asset_indexes.size(),
          s.text_layouts.size(),
          s.text_spans.size(),
          b.kept_extents};
}

// Closed intervals; a comparison with NaN fails.
bool touches(const ClipWindow& r, double x0, double y0, double x1, double y1) {
  return r.max_y >= y0 && r.max_x >= x0 && x1 >= r.min_x && y1 >= r.min_y;
}

bool output_touches(const SceneBuilder& b, const Marks& m, const ClipWindow& r) {
  const CadTqDocument& s = b.scene;
  if (s.segments.size() > m.segments) {
    SceneBox box;
    const std::vector<SegmentEnds>& ends = s.segments.ends();
    for (std::size_t i = m.segments; i < ends.size(); ++i) {
      box.widen(ends[i].x1, ends[i].y1);
      box.widen(ends[i].x2, ends[i].y2);
    }
    if (touches(r, box.min_x, box.min_y, box.max_x, box.max_y)) return true;
  }
  for (std::size_t i = m.texts; i < s.texts.size(); ++i) {
    const CadTqText& t = s.texts[i];
    const double half = (std::max<double>(t.text_len, 1) + 2) * std::fabs(t.height);
    if (touches(r, t.x - half, t.y - half, t.x + half, t.y + half)) return true;
  }
  if (s.fill_points.size() > m.fill_points) {
    SceneBox box;
    for (std::size_t i = m.fill_points; i < s.fill_points.size(); ++i)
      box.widen(s.fill_points[i].x, s.fill_points[i].y);
    if (touches(r, box.min_x, box.min_y, box.max_x, box.max_y)) return true;
  }
  for (std::size_t i = m.placements; i < s.images.placements.size(); ++i) {
    const CadTqImage& p = s.images.placements[i];
    SceneBox box;
    box.widen(p.origin_x, p.origin_y);
    box.widen(p.u_corner_x, p.u_corner_y);
    box.widen(p.v_corner_x, p.v_corner_y);
    box.widen(p.u_corner_x + p.v_corner_x - p.origin_x, p.u_corner_y + p.v_corner_y - p.origin_y);
    if (touches(r, box.min_x, box.min_y, box.max_x, box.max_y)) return true;
  }
  return false;
}

void take_back(SceneBuilder& b, const Marks& m) {
  CadTqDocument& s = b.scene;
  s.segments.truncate(m.segments);
  s.texts.resize(m.texts);
  s.fill_points.resize(m.fill_points);
  s.images.placements.resize(m.placements);
  if (s.text_chars.size() > m.text_chars) s.text_chars.resize(m.text_chars);
  if (s.fills.size() > m.fills) s.fills.resize(m.fills);
  if (s.images.asset_indexes.size() > m.placements) s.images.asset_indexes.resize(m.placements);
  b.kept_extents = m.kept_extents;
  if (s.text_layouts.size() > m.text_layouts) retain_text_layouts(s.text_layouts, m.text_chars);
  if (s.text_spans.size() > m.text_spans) retain_keys_below(s.text_spans, m.text_chars);
  b.bytes = b.held_bytes();
  b.memory = b.held_memory();
}

// A segment between each two vertices that `visit` hands over, in order, and from the last of them
// back to the first when the polyline is closed and at least two are handed over. The vertices
// (world points) are read where they are: drawing a polyline allocates nothing.
template <class Visit>
void emit_polyline_points(SceneBuilder& b, const Placement& t, Visit visit, bool closed) {
  const Vector3* first = nullptr;
  const Vector3* previous = nullptr;
  visit([&](const auto& v) {
    if (b.cut) return;  // a cut scene takes no more
    const Vector3& p = v.location;
    if (previous != nullptr) {
      push_placed_segment(b, t, *previous, p);
    } else {
      first = &p;
    }
    previous = &p;
  });
  if (closed && previous != first) push_placed_segment(b, t, *previous, *first);
}

// Bulge segments in the plane of the normal: from each vertex that `visit` hands over to the next,
// and from the last back to the first when the polyline is closed (one alone is closed on itself).
// A segment takes its first vertex's bulge and the mean of its widths, each width that is exactly 0
// replaced by the default. Drawn through the map of the plane, a bulge follows the arc's image and
// a width the map across each piece.
template <class Vertex, class Visit>
void emit_bulge_polyline(SceneBuilder& b, const Placement& t, Visit visit, bool closed, double default_width,
                         Vector3 normal, double elevation) {
  const Affine2 l = t.plane(normal, elevation);
  auto segment = [&](const Vertex& p, const Vertex& q) {
    const double s = p.start_width == 0.0 ? default_width : p.start_width;
    const double e = p.end_width == 0.0 ? default_width : p.end_width;
    push_bulge_segment(b, l, p.location.x, p.location.y, q.location.x, q.location.y, p.bulge,
                       (std::fabs(s) + std::fabs(e)) / 2);
  };
  const Vertex* first = nullptr;
  const Vertex* previous = nullptr;
  visit([&](const Vertex& v) {
    if (b.cut) return;  // a cut scene takes no more
    if (previous != nullptr) {
      segment(*previous, v);
    } else {
      first = &v;
    }
    previous = &v;
  });
  if (closed && previous != nullptr) segment(*previous, *first);
}

// Hands each vertex to `draw`: all of them, or those at the picked indexes.
template <class Vertex>
struct VertexVisit {
  const std::vector<Vertex>& vertices;
  std::span<const uint32_t> picked;
  bool picking = false;

  template <class Draw>
  void operator()(Draw draw) const {
    if (!picking) {
      for (const Vertex& v : vertices) draw(v);
      return;
    }
    for (const uint32_t i : picked) draw(vertices[i]);
  }
};

// The vertices of a fitted polyline outside blocks that are drawn, its frame left out: a step a
// vertex looked at.
template <class Vertex>
VertexVisit<Vertex> fitted_visit(SceneBuilder& b, const std::vector<Vertex>& vertices,
                                 std::vector<uint32_t>& picked) {
  picked.clear();
  if (!holds_fitted_vertices(vertices)) return {vertices, {}, false};
  b.charge_work(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    if (!is_frame_vertex(vertices[i])) picked.push_back(static_cast<uint32_t>(i));
  }
  return {vertices, picked, true};
}

// A normal divided by its length when that is finite and above 1e-12, else (0, 0, 1).
Vector3 unit_normal(Vector3 n) {
  const double length = korvidan::length(n);
  return std::isfinite(length) && length > 1e-12 ? n * (1.0 / length) : Vector3{0, 0, 1};
}

void emit_ellipse(SceneBuilder& b, const Placement& t, const korvidan::Ellipse& e) {
  double sweep = e.end_parameter - e.start_parameter;
  if (!(e.start_parameter <= e.end_parameter)) sweep += kTwoPi;
  const uint64_t n = piece_count(sweep / kPiOver24);
  const Vector3 minor = korvidan::cross(unit_normal(e.normal), e.major_axis) * e.ratio;
  if (!t.has_z()) {
    push_ellipse_arc(b, t.xy, e.start_parameter, sweep, n, {e.center.x, e.center.y},
                     {e.major_axis.x, e.major_axis.y}, {minor.x, minor.y});
    return;
  }
  // The images of the centre and the two axes span the drawn ellipse: the unit circle through the
  // map whose columns they are, whose stretch is the drawn ellipse's largest radius.
  const korvidan::Vector2 c = t.point(e.center);
  const korvidan::Vector2 major = t.direction(e.major_axis);
  const korvidan::Vector2 other = t.direction(minor);
  push_ellipse_arc(b, Affine2{major.x, major.y, other.x, other.y, c.x, c.y}, e.start_parameter, sweep, n,
                   {0, 0}, {1, 0}, {0, 1});
}

// The layer, colour and line weight an entity is drawn with. The entities of a block take their
// reference's where they are on layer "0" (its layer) or ByBlock (its colour, its line weight); the
// reference's own are those it took in turn when it lies in a block itself.
struct Inherited {
  ResolvedLayer* layer;
  korvidan::EntityColor color;
  korvidan::LineWeight line_weight;
};

Inherited drawn_pen(const PenSource& own, const Inherited& from) {
  const korvidan::EntityCommon& c = *own.common;
  return {own.layer != nullptr ? own.layer : from.layer,
          c.color.kind == korvidan::EntityColorKind::ByBlock ? from.color : c.color,
          c.line_weight.kind == korvidan::LineWeightKind::ByBlock ? from.line_weight : c.line_weight};
}

// An entity, or a record drawn like one (an attribute of a block reference), whose layer is resolved:
// skipped when that layer is off or frozen; otherwise drawn by `draw` with its pen, the caller's pen
// put back, and its output taken back when none of it touches the clip window. `repeated`: the
// record lies in a block, and is drawn for every copy of it.
template <class Draw>
void draw_with_pen(SceneBuilder& builder, const Inherited& drawn, bool repeated, Draw draw) {
  ResolvedLayer& drawn_layer = *drawn.layer;
  const korvidan::Layer* layer = drawn_layer.layer;
  if (layer != nullptr && (layer->off || layer->frozen)) return;

  const Marks marks = marks_of(builder);
  const Pen saved = builder.pen;
  const bool saved_repeated = builder.drawing_copies;
  builder.drawing_copies = repeated;
  resolve_pen(builder, drawn_layer, drawn.color, drawn.line_weight);
  draw();
  builder.drawing_copies = saved_repeated;
  builder.pen = saved;
  if (!builder.clip_window) return;
  // The clip test reads what the entity made: a step a segment, text and fill point.
  const CadTqDocument& s = builder.scene;
  builder.charge_work((s.segments.size() - marks.segments) + (s.texts.size() - marks.texts) +
                      (s.fill_points.size() - marks.fill_points));
  if (!output_touches(builder, marks, *builder.clip_window)) {
    // Taking output back costs its steps; the room the output held is given back.
    if (!(marks_of(builder) == marks)) {
      ++builder.clip_rollbacks;
      builder.charge_work(kTakeBackWork);
    }
    take_back(builder, marks);
  }
}

// What drawing any entity costs beyond its own loops and its output (its pen, the marks of the clip
// test and the test itself): some tens of nanoseconds. False when the entity is not drawn.
bool take_entity(SceneBuilder& builder, uint64_t depth) {
  return depth <= kMaxBlockDepth && !builder.cut && builder.charge_work(kEntityWork);
}

void emit_one(SceneBuilder& builder, const korvidan::Entity& entity, const Placement& t, uint64_t depth);
void emit_program_entity(SceneBuilder& b, BlockProgram& program, const ProgramEntity& e, const Placement& t,
                         uint64_t depth, const Inherited& inherited);

}  // namespace

// The points of a block's spline in block coordinates, cut once per tolerance class (see
// tolerance_class) and mapped by each copy's placement, instead of the curve being built and cut for
// every copy. The splines are keyed by their records, which the drawing holds for the whole build.
// What is kept is charged the room it takes, as work, when it is kept; points that are not kept are
// cut into `scratch`.
struct BlockSplinePoints {
  std::map<std::pair<const korvidan::Spline*, int32_t>, std::vector<korvidan::Vector3>> by_class;
  std::vector<korvidan::Vector3> scratch;
  uint64_t held = 0;  // the points kept, all classes together
};

struct BlockExpansions {
  BlockSplinePoints spline_points;
};

void BlockExpansionsDeleter::operator()(BlockExpansions* expansions) const {
  delete expansions;
}

namespace {

// Where the copies of a block draw, gathered entity by entity (ProgramReach): points whose box,
// through a copy's placement, holds every point the copy draws, and how far its texts reach.
struct ReachFold {
  SpaceBox box;
  double reach = 0.0;
  double floor = 0.0;
  bool bounded = true;

  // A point that bounds what a copy draws; one that is not finite leaves the bound unknown.
  void add(Vector3 p) {
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
      box.widen(p);
    } else {
      bounded = false;
    }
  }
  void add(const SpaceBox& b) {
    if (b.empty()) return;
    add(b.lo);
    add(b.hi);
  }
  // A point of the plane of `normal`: object x and y at the height `elevation`.
  void add(Vector3 normal, double x, double y, double elevation) {
    add(plane_point(normal, x, y, elevation));
  }
  // The rectangle from (x0, y0) to (x1, y1) of that plane.
  void add(Vector3 normal, double x0, double y0, double x1, double y1, double elevation) {
    for (const double x : {x0, x1}) {
      for (const double y : {y0, y1}) add(normal, x, y, elevation);
    }
  }
  void add(const TextReach& texts) {
    reach = std::max(reach, texts.reach);
    floor = std::max(floor, texts.floor);
  }
};

// The runs of compiled texts: their places, and how far they reach from them.
void add_texts(ReachFold& fold, const CompiledTexts& texts, const TextRange& range) {
  TextReach reach;
  if (!text_reach(texts, range, reach, [&](Vector3 at) { fold.add(at); })) fold.bounded = false;
  fold.add(reach);
}

// The least and greatest value of a cos(u) + b sin(u) for u from `start` through `sweep` (either
// way): its values at the ends, and its extremes, +-hypot(a, b) at atan2(b, a) and half a turn on,
// where the sweep passes them or comes within a billionth of a radian (the angles of the pieces are
// rounded). A sweep of a turn or more takes both extremes. Not finite where a value is not.
std::pair<double, double> wave_range(double a, double b, double start, double sweep) {
  constexpr double kNear = 1e-9;
  if (sweep < 0) {
    start += sweep;
    sweep = -sweep;
  }
  const double amplitude = std::hypot(a, b);
  if (!(sweep < kTwoPi - kNear)) return {-amplitude, amplitude};
  const double v0 = a * std::cos(start) + b * std::sin(start);
  const double v1 = a * std::cos(start + sweep) + b * std::sin(start + sweep);
  double least = std::min(v0, v1);
  double greatest = std::max(v0, v1);
  // The first angle of the extreme at or after the start, a turn at a time.
  const auto passes = [&](double at) {
    const double first = at + kTwoPi * std::ceil((start - kNear - at) / kTwoPi);
    return first <= start + sweep + kNear;
  };
  const double top = std::atan2(b, a);
  if (passes(top)) greatest = amplitude;
  if (passes(top + std::numbers::pi)) least = -amplitude;
  if (!std::isfinite(least) || !std::isfinite(greatest)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  return {least, greatest};
}

// A bulged polyline in the plane of `normal` at `elevation`, as emit_bulge_polyline draws it. The arc
// of a bulge b from p to q turns by 4 atan b, so that it lies off the chord by at most |b| |q - p| / 2:
// up to a half turn (|b| at most 1) within the chord's rectangle of that height on its side (the
// right of p to q where b is above 0), beyond it within that far of the chord's middle every way. A
// fitted polyline drawn through some of its vertices joins any two of them: its arcs lie within
// that far of the box of those vertices, the chord at most its diagonal.
template <class Vertex>
void add_bulge_polyline(ReachFold& fold, const std::vector<Vertex>& vertices,
                        std::span<const uint32_t> picked, bool picking, bool closed, Vector3 normal,
                        double elevation) {
  const auto arc = [&](korvidan::Vector2 p, korvidan::Vector2 q, double bulge) {
    if (bulge == 0.0) return;
    const korvidan::Vector2 d{q.x - p.x, q.y - p.y};
    if (std::fabs(bulge) <= 1.0) {
      const korvidan::Vector2 h{bulge / 2 * d.y, -bulge / 2 * d.x};
      for (const korvidan::Vector2 c :
           {korvidan::Vector2{p.x + h.x, p.y + h.y}, korvidan::Vector2{q.x + h.x, q.y + h.y}})
        fold.add(normal, c.x, c.y, elevation);
      return;
    }
    const double r = std::fabs(bulge) * std::hypot(d.x, d.y) / 2;
    const double mx = (p.x + q.x) / 2;
    const double my = (p.y + q.y) / 2;
    fold.add(normal, mx - r, my - r, mx + r, my + r, elevation);
  };
  if (picking) {
    double lo_x = std::numeric_limits<double>::infinity();
    double lo_y = lo_x;
    double hi_x = -lo_x;
    double hi_y = -lo_x;
    double most_bulge = 0.0;
    for (const uint32_t i : picked) {
      const Vertex& v = vertices[i];
      fold.add(normal, v.location.x, v.location.y, elevation);
      lo_x = std::min(lo_x, v.location.x);
      lo_y = std::min(lo_y, v.location.y);
      hi_x = std::max(hi_x, v.location.x);
      hi_y = std::max(hi_y, v.location.y);
      if (v.bulge != 0.0) most_bulge = std::max(most_bulge, std::max(1.0, std::fabs(v.bulge)));
    }
    if (most_bulge > 0.0 && !picked.empty()) {
      const double r = most_bulge * std::hypot(hi_x - lo_x, hi_y - lo_y) / 2;
      fold.add(normal, lo_x - r, lo_y - r, hi_x + r, hi_y + r, elevation);
    }
    return;
  }
  const std::size_t n = vertices.size();
  for (std::size_t i = 0; i < n && fold.bounded; ++i) {
    const Vertex& v = vertices[i];
    fold.add(normal, v.location.x, v.location.y, elevation);
    if (i + 1 == n && !closed) break;
    const Vertex& w = vertices[(i + 1) % n];
    arc({v.location.x, v.location.y}, {w.location.x, w.location.y}, v.bulge);
  }
}

// A spline of a block, as emit_block_spline draws it: points of its curve, which lies within the
// box of its control points where every weight is above 0 (a blend of them with weights that are not
// negative), or the straight pieces between its fit points (or control points) where no curve is
// drawn through them.
void add_spline(SceneBuilder& b, const korvidan::Spline& spline, ReachFold& fold) {
  const auto hull = [&](const std::vector<Vector3>& points, const std::vector<double>& weights) {
    for (const double w : weights) {
      if (!(w > 0.0)) fold.bounded = false;
    }
    for (const Vector3& p : points) fold.add(p);
  };
  if (uses_control_points(spline)) {
    // Weights as control_point_curve takes them: of the control points' count, or all 1; one within
    // 1e-12 of 0 counts as 1.
    std::vector<double> weights;
    if (spline.weights.size() == spline.control_points.size()) {
      for (const double w : spline.weights) weights.push_back(std::fabs(w) < 1e-12 ? 1.0 : w);
    }
    hull(spline.control_points, weights);
    return;
  }
  nurbs::WorkBudget work = b.work_budget();
  const nurbs::NurbsCurve* curve =
      b.fit_point_curves != nullptr ? b.fit_point_curves->of(spline, work) : nullptr;
  if (!b.charge_work(work) || work.spent()) {
    fold.bounded = false;
    return;
  }
  if (curve != nullptr) {
    hull(curve->control_points(), curve->weights());
  } else {
    const std::vector<Vector3>& source =
        spline.fit_points.size() >= 2 ? spline.fit_points : spline.control_points;
    for (const Vector3& p : source) fold.add(p);
  }
}

const ProgramReach& program_reach(SceneBuilder& b, BlockProgram& program, uint64_t depth);

// Where a copy of a block entity draws, as emit_program_entity draws it.
void add_entity_reach(SceneBuilder& b, BlockProgram& program, const ProgramEntity& pe, uint64_t depth,
                      ReachFold& fold) {
  const korvidan::Entity& e = *pe.entity;
  switch (e.kind()) {
    case EntityKind::Line: {
      const auto& r = *e.get_if<kind_index(EntityKind::Line)>();
      fold.add(r.start);
      fold.add(r.end);
      return;
    }
    case EntityKind::Circle: {
      // The square of the circle, in the plane of the normal at the centre's height.
      const auto& r = *e.get_if<kind_index(EntityKind::Circle)>();
      const double radius = std::fabs(r.radius);
      fold.add(r.normal, r.center.x - radius, r.center.y - radius, r.center.x + radius, r.center.y + radius,
               r.center.z);
      return;
    }
    case EntityKind::Arc: {
      // The box of the arc's points, as push_arc takes them, in the plane of the normal.
      const auto& r = *e.get_if<kind_index(EntityKind::Arc)>();
      const double sweep = korvidan::arc_sweep(r.start_angle, r.end_angle);
      const auto [x0, x1] = wave_range(r.radius, 0.0, r.start_angle, sweep);
      const auto [y0, y1] = wave_range(0.0, r.radius, r.start_angle, sweep);
      fold.add(r.normal, r.center.x + x0, r.center.y + y0, r.center.x + x1, r.center.y + y1, r.center.z);
      return;
    }
    case EntityKind::Ellipse: {
      // The centre plus a cosine of the major axis and a sine of the minor one, as emit_ellipse takes
      // them, over its parameters: the box of each coordinate's wave.
      const auto& r = *e.get_if<kind_index(EntityKind::Ellipse)>();
      const Vector3 minor = korvidan::cross(unit_normal(r.normal), r.major_axis) * r.ratio;
      double sweep = r.end_parameter - r.start_parameter;
      if (!(r.start_parameter <= r.end_parameter)) sweep += kTwoPi;
      const auto [x0, x1] = wave_range(r.major_axis.x, minor.x, r.start_parameter, sweep);
      const auto [y0, y1] = wave_range(r.major_axis.y, minor.y, r.start_parameter, sweep);
      const auto [z0, z1] = wave_range(r.major_axis.z, minor.z, r.start_parameter, sweep);
      fold.add(r.center + Vector3{x0, y0, z0});
      fold.add(r.center + Vector3{x1, y1, z1});
      return;
    }
    case EntityKind::Polyline:
      for (const auto& v : e.get_if<kind_index(EntityKind::Polyline)>()->vertices) fold.add(v.location);
      return;
    case EntityKind::Polyline3D:
      for (const auto& v : e.get_if<kind_index(EntityKind::Polyline3D)>()->vertices) fold.add(v.location);
      return;
    case EntityKind::Polyline2D: {
      const auto& r = *e.get_if<kind_index(EntityKind::Polyline2D)>();
      const std::span<const uint32_t> picked(program.vertices.data() + pe.first_vertex, pe.vertex_count);
      add_bulge_polyline(fold, r.vertices, picked, pe.picked_vertices, (r.flags & 1) != 0, r.normal,
                         r.elevation);
      return;
    }
    case EntityKind::LwPolyline: {
      const auto& r = *e.get_if<kind_index(EntityKind::LwPolyline)>();
      add_bulge_polyline(fold, r.vertices, {}, false, r.closed, r.normal, r.elevation);
      return;
    }
    case EntityKind::Spline:
      add_spline(b, *e.get_if<kind_index(EntityKind::Spline)>(), fold);
      return;
    case EntityKind::Hatch: {
      const auto& r = *e.get_if<kind_index(EntityKind::Hatch)>();
      SceneBox plane;
      if (!block_hatch_box(b, r, plane)) {
        fold.bounded = false;
      } else if (plane.min_x <= plane.max_x) {
        fold.add(r.normal, plane.min_x, plane.min_y, plane.max_x, plane.max_y, r.elevation);
      }
      return;
    }
    case EntityKind::Solid: {
      const auto& r = *e.get_if<kind_index(EntityKind::Solid)>();
      const korvidan::Matrix3 plane = korvidan::ocs_to_wcs_matrix(unit_normal(r.normal));
      for (const Vector3& c : {r.first_corner, r.second_corner, r.third_corner, r.fourth_corner})
        fold.add(plane.to_world(c));
      return;
    }
    case EntityKind::Face3D: {
      const auto& r = *e.get_if<kind_index(EntityKind::Face3D)>();
      for (const Vector3& c : {r.first_corner, r.second_corner, r.third_corner, r.fourth_corner}) fold.add(c);
      return;
    }
    case EntityKind::Text:
    case EntityKind::MText:
    case EntityKind::Attribute:
      add_texts(fold, program.texts, pe.texts);
      return;
    case EntityKind::Insert: {
      // Its attributes, in the block's space; its block in each cell, which lies within the images
      // of the block's box through the corner cells (the cells are translations of one another
      // along the array's rows and columns). A reference to the block itself is never expanded in
      // its copies.
      const ProgramInsert& compiled = program.inserts[pe.insert];
      for (const ProgramAttribute& a : compiled.attributes) add_texts(fold, program.texts, a.texts);
      if (compiled.record == nullptr || compiled.record == program.record) return;
      const korvidan::BlockPlacement placement(*compiled.insert);
      if (placement.rows() == 0 || placement.columns() == 0) return;
      const auto found = b.block_programs->by_block.find(compiled.record);
      if (found == b.block_programs->by_block.end()) {
        fold.bounded = false;
        return;
      }
      const ProgramReach& inner = program_reach(b, *found->second, depth + 1);
      if (!inner.bounded) {
        fold.bounded = false;
        return;
      }
      for (const uint64_t row : {uint64_t{0}, placement.rows() - 1}) {
        for (const uint64_t column : {uint64_t{0}, placement.columns() - 1}) {
          const korvidan::Matrix4 m = placement.cell_matrix(row, column);
          fold.add(image_box(m, inner.box));
          if (inner.reach > 0.0) fold.reach = std::max(fold.reach, stretch_bound(m) * inner.reach);
          if (!std::isfinite(fold.reach)) fold.bounded = false;
        }
      }
      fold.floor = std::max(fold.floor, inner.floor);
      return;
    }
    case EntityKind::Ole2Frame:
      // Drawn by the OLE frame pass before the entities, never by a copy.
      if (!b.ole_frames_collected) fold.bounded = false;
      return;
    default:  // the kinds that draw nothing
      return;
  }
}

// Where the copies of a block draw, found once a build: from each entity that can draw, the blocks
// its references expand found first. Unknown for a block met again while it is being found (a
// cycle of references), or below kMaxBlockDepth levels of them.
const ProgramReach& program_reach(SceneBuilder& b, BlockProgram& program, uint64_t depth) {
  static const ProgramReach kUnknown;
  if (program.reach) return *program.reach;
  if (program.reaching || depth > kMaxBlockDepth) return kUnknown;
  program.reaching = true;
  ReachFold fold;
  for (const uint32_t i : program.drawing) {
    if (!b.charge_work(1)) fold.bounded = false;
    if (!fold.bounded) break;
    add_entity_reach(b, program, program.entities[i], depth, fold);
  }
  program.reaching = false;
  program.reach = fold.bounded ? ProgramReach{true, fold.box, fold.reach, fold.floor} : ProgramReach{};
  return *program.reach;
}

// Where the copies of the block draw, for asking whether copies can be seen: none where its layers
// may not all have their places among the scene's yet (program_settled), or its reach is not known.
const ProgramReach* sight_reach(SceneBuilder& b, BlockProgram& program) {
  if (!b.charge_work(kSightWork) || !program_settled(b, program)) return nullptr;
  const ProgramReach& reach = program_reach(b, program, 0);
  return reach.bounded ? &reach : nullptr;
}

// The scene box that copies of the block through the placements lie within (the box of what each
// draws, grown as ProgramReach says): none where it is not finite. The empty box where the copies
// draw nothing.
std::optional<SceneBox> copies_region(const ProgramReach& reach, std::span<const Placement> placements) {
  SceneBox region;
  if (reach.box.empty()) return region;
  for (const Placement& p : placements) {
    if (!p.finite()) return std::nullopt;
    const double grow = (reach.reach > 0.0 ? stretch_bound(p) * reach.reach : 0.0) + reach.floor;
    const SceneBox image = image_box(p, reach.box, grow);
    if (!image.all_finite()) return std::nullopt;
    region.widen(image.min_x, image.min_y);
    region.widen(image.max_x, image.max_y);
  }
  return region;
}

// The slack of the window's magnitude, by which the questions below give way.
double window_slack(const ClipWindow& w) {
  return kImageSlack *
         std::max({std::fabs(w.min_x), std::fabs(w.min_y), std::fabs(w.max_x), std::fabs(w.max_y)});
}

// Whether, on each side of the window that the region reaches beyond, the drawn extents have passed
// already, with the window's slack: copies within the region would then move them past no side
// they have not passed (the clip rules read which sides they pass).
bool sides_passed(const SceneBuilder& b, const SceneBox& region) {
  const ClipWindow& w = *b.clip_window;
  const double slack = window_slack(w);
  const SceneBox& d = b.drawn_extents;
  return (region.max_x + slack <= w.max_x || d.max_x > w.max_x + slack) &&
         (region.min_x - slack >= w.min_x || d.min_x < w.min_x - slack) &&
         (region.max_y + slack <= w.max_y || d.max_y > w.max_y + slack) &&
         (region.min_y - slack >= w.min_y || d.min_y < w.min_y - slack);
}

// Whether copies lying within the region may be passed over with the scene left as drawing them
// would leave it: they draw nothing the clip test could keep (the region lies outside the window,
// with its slack), and the drawn extents have passed the sides it reaches beyond (sides_passed).
bool out_of_sight(const SceneBuilder& b, const SceneBox& region) {
  if (!b.clip_window) return false;
  if (!(region.min_x <= region.max_x)) return true;  // the copies draw nothing
  const ClipWindow& w = *b.clip_window;
  const double slack = window_slack(w);
  if (touches(w, region.min_x - slack, region.min_y - slack, region.max_x + slack, region.max_y + slack))
    return false;
  return sides_passed(b, region);
}

// Whether no box `first` moved by s d1 + u d2, for s and u from 0 to 1, touches the window grown by
// `slack`: the offsets that bring the box onto the window form a box, the moves a parallelogram, and
// two convex figures of the plane that do not meet are parted along a normal of a side of one of
// them (x, y, or across d1 or d2). A comparison with NaN parts nothing.
bool sweep_misses(const ClipWindow& w, const SceneBox& first, korvidan::Vector2 d1, korvidan::Vector2 d2,
                  double slack) {
  const double qx0 = w.min_x - slack - first.max_x;
  const double qx1 = w.max_x + slack - first.min_x;
  const double qy0 = w.min_y - slack - first.max_y;
  const double qy1 = w.max_y + slack - first.min_y;
  // The least and greatest of s a + u b over the parallelogram.
  const auto span = [](double a, double b) {
    return std::pair{std::min(a, 0.0) + std::min(b, 0.0), std::max(a, 0.0) + std::max(b, 0.0)};
  };
  const auto parted = [](std::pair<double, double> p, double q0, double q1) {
    return p.second < q0 || p.first > q1;
  };
  if (parted(span(d1.x, d2.x), qx0, qx1) || parted(span(d1.y, d2.y), qy0, qy1)) return true;
  const double cx = qx0 / 2 + qx1 / 2;
  const double cy = qy0 / 2 + qy1 / 2;
  const double hx = qx1 / 2 - qx0 / 2;
  const double hy = qy1 / 2 - qy0 / 2;
  for (const korvidan::Vector2 n : {korvidan::Vector2{-d1.y, d1.x}, korvidan::Vector2{-d2.y, d2.x}}) {
    if (n.x == 0.0 && n.y == 0.0) continue;
    const double centre = cx * n.x + cy * n.y;
    const double half = hx * std::fabs(n.x) + hy * std::fabs(n.y);
    if (parted(span(d1.x * n.x + d1.y * n.y, d2.x * n.x + d2.y * n.y), centre - half, centre + half))
      return true;
  }
  return false;
}

// Whether the box lies within the window: a copy lying so keeps all it draws.
bool within(const ClipWindow& w, const SceneBox& box) {
  return box.min_x >= w.min_x && box.max_x <= w.max_x && box.min_y >= w.min_y && box.max_y <= w.max_y;
}

// The tree of the boxes of the program's entities (ReachTree), built on first request from the same
// fold that ProgramReach is found by, one entity at a time: none where the block holds fewer than two
// entities that draw, its layers may not all have their places among the scene's yet
// (program_settled), or the reach of an entity is not known.
ReachTree* reach_tree(SceneBuilder& b, BlockProgram& program) {
  if (program.drawing.size() < 2 || !program_settled(b, program)) return nullptr;
  if (!program.tree_built) {
    program.tree_built = true;
    if (!program_reach(b, program, 0).bounded) return nullptr;
    std::vector<EntityBox> boxes;
    for (const uint32_t i : program.drawing) {
      if (!b.charge_work(1)) return nullptr;
      ReachFold fold;
      add_entity_reach(b, program, program.entities[i], 0, fold);
      if (!fold.bounded) return nullptr;
      // What draws no point is in no node: a copy passes it over.
      if (!fold.box.empty()) boxes.push_back({i, fold.box, fold.reach, fold.floor});
    }
    build_reach_tree(b, boxes, program.tree);
  }
  return program.tree.nodes.empty() ? nullptr : &program.tree;
}

// One copy of the block through the placement `cell`: its entities in block order, each charged a
// step as it is walked. Under a clip window, once the block's boxes are known (reach_tree), a copy
// that reaches beyond the window asks its tree which entities can be seen: a node whose box, mapped
// through the placement, is out of sight (out_of_sight) is passed over with every entity below it,
// a node within the window, or a leaf, gives its entities; those are drawn in block order (sorted,
// a step for each and for each halving of their count). The entities passed over would keep
// nothing and leave the drawn extents on the sides they pass, so the scene, and what the build
// reports, are what drawing them all would leave. A copy within the window, or one whose walk
// passes nothing over, walks the block's list as it stands.
void draw_copy(SceneBuilder& b, BlockProgram& program, const Placement& cell, uint64_t depth,
               const Inherited& inherited) {
  const auto visit = [&](const ProgramEntity& e) {
    if (!b.charge_work(1)) return false;
    emit_program_entity(b, program, e, cell, depth + 1, inherited);
    return true;
  };
  ReachTree* tree =
      b.clip_window && program.first_walked && !program.tree_walking ? reach_tree(b, program) : nullptr;
  if (tree == nullptr) {
    walk_program(*b.block_programs, program, visit);
    return;
  }
  const ClipWindow& w = *b.clip_window;
  const double stretch = stretch_bound(cell);
  // The region of a node's entities, and whether they can be passed over or are all in view.
  const auto region = [&](const ReachNode& n) {
    return image_box(cell, n.box, (n.reach > 0.0 ? stretch * n.reach : 0.0) + n.floor);
  };
  if (!b.charge_work(kSightWork)) return;
  const SceneBox whole = region(tree->nodes[0]);
  const bool finite = whole.all_finite();
  if (finite && out_of_sight(b, whole)) return;
  if (!finite || within(w, whole) || tree->nodes[0].second == 0) {
    walk_program(*b.block_programs, program, visit);
    return;
  }
  std::vector<uint32_t>& gathered = tree->gathered;
  gathered.clear();
  bool passed = false;
  std::array<uint32_t, kMaxReachTreeDepth + 1> pending;
  std::size_t top = 0;
  pending[top++] = tree->nodes[0].second;
  pending[top++] = 1;
  while (top > 0) {
    const uint32_t at = pending[--top];
    const ReachNode& n = tree->nodes[at];
    if (!b.charge_work(kSightWork)) return;
    const SceneBox seen = region(n);
    const bool known = seen.all_finite();
    if (known && out_of_sight(b, seen)) {
      passed = true;
      continue;
    }
    if (n.second == 0 || (known && within(w, seen))) {
      gathered.insert(gathered.end(), tree->order.begin() + n.first, tree->order.begin() + n.first + n.count);
      continue;
    }
    pending[top++] = n.second;
    pending[top++] = at + 1;
  }
  if (!passed) {
    walk_program(*b.block_programs, program, visit);
    return;
  }
  if (!b.charge_work(gathered.size() * std::bit_width(gathered.size()))) return;
  std::sort(gathered.begin(), gathered.end());
  program.tree_walking = true;
  for (const uint32_t i : gathered) {
    if (!visit(program.entities[i])) break;
  }
  program.tree_walking = false;
}

// The cells of an array that can meet the clip window, found from the placement: the cells are
// translations of cell (0, 0) by r R + c C in the scene (R and C the images of the row and column
// spacings), so the cells whose region (cell (0, 0)'s, moved) touches the window are those whose
// (r, c) meets four half-planes, with 0 <= c < columns. The rows holding any such cell are one
// interval (the set is convex; its shadow on r is found by eliminating c), and in each row the
// columns holding one are one interval. Both are taken a cell wider on each side than the real
// ones, for the rounding of the cells' own matrices; being a plan of where to ask, not an answer,
// a plan that is wrong costs questions, never a copy.
struct ArrayPlan {
  // a r + b c <= d, for the four sides of the window.
  struct Side {
    double a, b, d;
  };
  std::array<Side, 4> sides{};
  uint64_t rows = 0;
  uint64_t columns = 0;
  uint64_t first_row = 1;  // the rows that can hold a cell in view; none when first_row > last_row
  uint64_t last_row = 0;

  // The cells k of [0, count) with lo - 1 <= k <= hi + 1: false when there are none.
  static bool cells(double lo, double hi, uint64_t count, uint64_t& first, uint64_t& last) {
    const double f = std::max(std::ceil(lo) - 1, 0.0);
    const double l = std::min(std::floor(hi) + 1, static_cast<double>(count - 1));
    if (!(lo <= hi) || !(f <= l)) return false;
    first = static_cast<uint64_t>(f);
    last = static_cast<uint64_t>(l);
    return true;
  }

  // The columns of row r that can hold a cell in view; false when none can.
  bool row_columns(uint64_t r, uint64_t& first, uint64_t& last) const {
    if (r < first_row || r > last_row) return false;
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    const double row = static_cast<double>(r);
    for (const Side& s : sides) {
      const double rest = s.d - s.a * row;
      // A bound that cannot be computed bounds nothing: the interval is only wider.
      if (!std::isfinite(rest)) continue;
      if (s.b > 0.0) {
        hi = std::min(hi, rest / s.b);
      } else if (s.b < 0.0) {
        lo = std::max(lo, rest / s.b);
      } else if (rest < 0.0) {
        return false;
      }
    }
    return cells(lo, hi, columns, first, last);
  }
};

// The plan of the array (ArrayPlan) for the region of cell (0, 0), `origin` its placement, and the
// placements of its last cell in the first column and in the first row; none where a value is not
// finite.
std::optional<ArrayPlan> plan_array(const ClipWindow& w, const SceneBox& origin_region,
                                    const Placement& origin, const Placement& last_row,
                                    const Placement& last_column, uint64_t rows, uint64_t columns) {
  const double r_count = static_cast<double>(rows - 1);
  const double c_count = static_cast<double>(columns - 1);
  const double rx = rows > 1 ? (last_row.xy.e - origin.xy.e) / r_count : 0.0;
  const double ry = rows > 1 ? (last_row.xy.f - origin.xy.f) / r_count : 0.0;
  const double cx = columns > 1 ? (last_column.xy.e - origin.xy.e) / c_count : 0.0;
  const double cy = columns > 1 ? (last_column.xy.f - origin.xy.f) / c_count : 0.0;
  const SceneBox& o = origin_region;
  ArrayPlan plan;
  plan.rows = rows;
  plan.columns = columns;
  // Copies that draw nothing: no cell is in view.
  if (!(o.min_x <= o.max_x)) return plan;
  // The window grown by the rounding of what enters the cells' regions.
  const double slack =
      kImageSlack *
      (std::max({std::fabs(w.min_x), std::fabs(w.min_y), std::fabs(w.max_x), std::fabs(w.max_y),
                 std::fabs(o.min_x), std::fabs(o.min_y), std::fabs(o.max_x), std::fabs(o.max_y)}) +
       (std::fabs(rx) + std::fabs(ry)) * r_count + (std::fabs(cx) + std::fabs(cy)) * c_count);
  plan.sides = {{{rx, cx, w.max_x + slack - o.min_x},
                 {-rx, -cx, o.max_x - (w.min_x - slack)},
                 {ry, cy, w.max_y + slack - o.min_y},
                 {-ry, -cy, o.max_y - (w.min_y - slack)}}};
  for (const ArrayPlan::Side& s : plan.sides) {
    if (!std::isfinite(s.a) || !std::isfinite(s.b) || !std::isfinite(s.d)) return std::nullopt;
  }
  // The rows: c eliminated from each pair of bounds on it of opposite signs, with 0 <= c <= columns
  // - 1 among them; what bounds r alone bounds it directly.
  std::array<ArrayPlan::Side, 6> all{plan.sides[0],
                                     plan.sides[1],
                                     plan.sides[2],
                                     plan.sides[3],
                                     ArrayPlan::Side{0.0, 1.0, c_count},
                                     ArrayPlan::Side{0.0, -1.0, 0.0}};
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  bool none = false;
  const auto bound_r = [&](double a, double d) {
    if (!std::isfinite(a) || !std::isfinite(d)) return;  // bounds nothing: the interval is only wider
    if (a > 0.0) {
      hi = std::min(hi, d / a);
    } else if (a < 0.0) {
      lo = std::max(lo, d / a);
    } else if (d < 0.0) {
      none = true;
    }
  };
  for (const ArrayPlan::Side& s : all) {
    if (s.b == 0.0) bound_r(s.a, s.d);
  }
  for (const ArrayPlan::Side& p : all) {
    if (!(p.b > 0.0)) continue;
    for (const ArrayPlan::Side& q : all) {
      if (!(q.b < 0.0)) continue;
      bound_r(p.a * -q.b + q.a * p.b, p.d * -q.b + q.d * p.b);
    }
  }
  if (none || !ArrayPlan::cells(lo, hi, rows, plan.first_row, plan.last_row)) {
    plan.first_row = 1;
    plan.last_row = 0;
  }
  return plan;
}

// Draws the block's program in every cell of the placement, cell after cell: each entity is drawn
// from its compiled form through the placement `t` of the reference composed with the cell's
// matrix, so that the maps of nested references multiply into one and a shear or a tilt they make
// together reaches every kind. No count of copies bounds them: the reference, each cell placed and
// each copy walked cost the work meter their steps, and what an entity draws is charged where it
// enters the scene, so that the copies stop where the meter or a cap of the scene budget stops the
// build. A block that draws nothing once its first copy has met every entity (and given their
// layers their places) has nothing to copy in the other cells.
//
// Every copy is drawn, also of an entity whose copy in another cell drew nothing: the copies differ
// by a translation, and one can bring into range what another could not hold (a line to x = 1e308
// in a cell at x = 1e308 ends beyond the largest double, its copy one cell back at x = 0 does not),
// as it can bring a copy inside the clip window. Only copies known to keep nothing, and to change
// nothing that the build reports, are passed over before they are drawn: those that lie wholly
// outside the clip window by the block's box (out_of_sight); and within a copy, the entities whose
// boxes lie so (draw_copy).
//
// Under a clip window the cells are asked in runs, once the block's box is known: the plan of the
// array (ArrayPlan) splits the cells, in the order they are drawn, into those that can meet the
// window and the runs between them that cannot (the rows before and after the rows that can, and in
// each of those the columns before and after the ones that can), each run asked once. A run is
// part of a row or whole rows, so that its cells are its first cell moved across a parallelogram
// (the cells are translations of one another): it is out of sight when no cell of it touches the
// window (sweep_misses; the box of its corners cannot tell, where the array is turned it reaches far
// beyond the cells) and the box of its corner cells' regions, which is that of all its cells',
// reaches beyond no side of the window that the drawn extents have not passed. A run, or a cell,
// that is out of sight is passed over whole; one that is not (a side the drawn extents have not
// passed yet) has its first cell drawn and puts off the next question by twice as many cells as the
// last one did, so that cells in sight cost few questions, and no more cells out of sight are drawn
// before the next question than were drawn since the last one that passed a cell over. So an array
// costs the rows that can meet the window, and a few questions more, whatever its size.
void expand_block(SceneBuilder& b, const korvidan::BlockRecord& record, BlockProgram& program,
                  const korvidan::BlockPlacement& placement, const Placement& t, uint64_t depth,
                  const Inherited& inherited) {
  if (!b.charge_work(kReferenceWork)) return;
  const auto copies_left = [&] { return !b.cut && !(program.first_walked && program.drawing.empty()); };
  const uint64_t rows = placement.rows();
  const uint64_t columns = placement.columns();
  const uint64_t cells = rows * columns;  // both are 16-bit counts
  const auto place = [&](uint64_t at) { return t.after(placement.cell_matrix(at / columns, at % columns)); };
  uint64_t next_question = 0;
  uint64_t put_off = 1;
  std::optional<ArrayPlan> plan;
  bool planned = false;
  // The row whose columns in view are known, and those columns (none: first > last).
  uint64_t row_known = UINT64_MAX;
  uint64_t first_column = 1;
  uint64_t last_column = 0;
  // The last cell of the run from cell `at` that cannot meet the window, by the plan: the rest of
  // its row, or from the start of a row, the rows up to the first that can meet it or to the last
  // row; in a row that can, the columns before or after those that can. None when the cell can meet
  // it, or there is no plan.
  const auto run_end = [&](uint64_t at) -> std::optional<uint64_t> {
    if (!plan) return std::nullopt;
    const uint64_t r = at / columns;
    const uint64_t c = at % columns;
    const bool before = r < plan->first_row;
    if (before || r > plan->last_row || plan->first_row > plan->last_row) {
      if (c > 0) return r * columns + columns - 1;
      return before ? plan->first_row * columns - 1 : cells - 1;
    }
    if (r != row_known) {
      row_known = r;
      if (!plan->row_columns(r, first_column, last_column)) {
        first_column = columns;
        last_column = columns - 1;
      }
    }
    if (c < first_column) return r * columns + first_column - 1;
    if (c > last_column) return r * columns + columns - 1;
    return std::nullopt;
  };
  // Whether the run of cells from `at` to `last` (part of a row, or whole rows) is out of sight: its
  // first cell's region moved across the parallelogram of its corners touches the window nowhere,
  // and the box of its corner cells' regions reaches beyond no side the drawn extents have not
  // passed. The slack of the magnitudes that enter them covers the rounding of the cells between.
  const auto run_passed = [&](const ProgramReach& reach, uint64_t at, uint64_t last) {
    const uint64_t r0 = at / columns;
    const uint64_t r1 = last / columns;
    std::array<Placement, 4> corners{place(at), place(last)};
    std::size_t n = 2;
    if (r1 > r0) {
      corners[n++] = place(r0 * columns + columns - 1);
      corners[n++] = place(r1 * columns);
    }
    const std::optional<SceneBox> region =
        copies_region(reach, std::span<const Placement>(corners.data(), n));
    const std::optional<SceneBox> first = copies_region(reach, std::span<const Placement>(corners.data(), 1));
    if (!region || !first) return false;
    if (!(region->min_x <= region->max_x)) return true;  // the copies draw nothing
    const korvidan::Vector2 d1{(r1 > r0 ? corners[2] : corners[1]).xy.e - corners[0].xy.e,
                               (r1 > r0 ? corners[2] : corners[1]).xy.f - corners[0].xy.f};
    const korvidan::Vector2 d2 =
        r1 > r0 ? korvidan::Vector2{corners[3].xy.e - corners[0].xy.e, corners[3].xy.f - corners[0].xy.f}
                : korvidan::Vector2{0, 0};
    const ClipWindow& w = *b.clip_window;
    const double slack = std::max(
        window_slack(w), kImageSlack * std::max({std::fabs(region->min_x), std::fabs(region->min_y),
                                                 std::fabs(region->max_x), std::fabs(region->max_y)}));
    return sweep_misses(w, *first, d1, d2, slack) && sides_passed(b, *region);
  };
  b.block_stack.push_back(record.handle);
  for (uint64_t at = 0; at < cells && copies_left();) {
    const ProgramReach* reach = nullptr;
    if (b.clip_window && at >= next_question) {
      reach = sight_reach(b, program);
      // Not known yet: asked again at the next cell.
      if (reach == nullptr) next_question = at + 1;
      if (reach != nullptr && !planned && cells > 1) {
        planned = true;
        const Placement origin = place(0);
        const std::optional<SceneBox> region = copies_region(*reach, std::span<const Placement>(&origin, 1));
        if (region && b.charge_work(kSightWork))
          plan = plan_array(*b.clip_window, *region, origin, place((rows - 1) * columns), place(columns - 1),
                            rows, columns);
      }
    }
    const std::optional<uint64_t> run = run_end(at);
    if (run && reach != nullptr) {
      if (run_passed(*reach, at, *run)) {
        put_off = 1;
        next_question = *run + 1;
        at = *run + 1;
        continue;
      }
      next_question = at + put_off;
      put_off = std::min<uint64_t>(put_off * 2, uint64_t{1} << 32);
    }
    if (!b.charge_work(kCellWork)) break;
    const Placement cell = place(at);
    const uint64_t here = at++;
    // A cell whose placement is not finite draws nothing.
    if (!cell.finite()) continue;
    if (reach != nullptr && !run) {
      const std::optional<SceneBox> region = copies_region(*reach, std::span<const Placement>(&cell, 1));
      if (region && out_of_sight(b, *region)) {
        put_off = 1;
        next_question = here + 1;
        continue;
      }
      next_question = here + put_off;
      put_off = std::min<uint64_t>(put_off * 2, uint64_t{1} << 32);
    }
    draw_copy(b, program, cell, depth, inherited);
  }
  b.block_stack.pop_back();
}

// The cells of a block reference: its block in each, within the limits. The spacings of an array run
// along the insert's own x and y axes, turned by its rotation.
void expand_reference(SceneBuilder& b, const korvidan::Insert& insert, const korvidan::BlockRecord* record,
                      const Placement& t, uint64_t depth, const Inherited& own) {
  const bool inside_itself = record != nullptr && std::find(b.block_stack.begin(), b.block_stack.end(),
                                                            record->handle) != b.block_stack.end();
  if (record == nullptr || inside_itself || depth >= kMaxBlockDepth || b.cut) return;
  const korvidan::BlockPlacement placement(insert);
  if (placement.rows() > 0 && placement.columns() > 0)
    expand_block(b, *record, block_program(b, *record), placement, t, depth, own);
}

// A block reference outside blocks drawn through the placement `t`: its block in each cell, then its
// attributes, which lie in that space too and keep their own layer and colours. Under a placement
// that is not finite nothing can be drawn (every point it maps is not finite): such a reference,
// however many cells and attributes it has, costs a step.
void emit_insert(SceneBuilder& b, const korvidan::Insert& insert, const Placement& t, uint64_t depth,
                 const Inherited& own) {
  if (!t.finite()) return;
  expand_reference(b, insert, resolve_block(b, insert.block_name), t, depth, own);
  for (const korvidan::Attribute& attribute : insert.attributes) {
    if (!b.charge_work(1)) break;
    if (attribute.common.invisible || !take_entity(b, depth + 1)) continue;
    const Inherited pen{&resolve_layer(b, attribute.common.layer, false), attribute.common.color,
                        attribute.common.line_weight};
    draw_with_pen(b, pen, false, [&] {
      if (!attribute.invisible) emit_attribute_text(b, t, attribute);
    });
  }
}

// A block reference that lies in a block, drawn for one copy of it: as a reference outside blocks,
// from its compiled form. The attributes that draw nothing are met by the first copy alone, which
// gives their layers their places.
void emit_program_insert(SceneBuilder& b, BlockProgram& program, ProgramInsert& compiled, const Placement& t,
                         uint64_t depth, const Inherited& own) {
  if (!t.finite()) return;
  expand_reference(b, *compiled.insert, compiled.record, t, depth, own);
  const auto draw = [&](const ProgramAttribute& attribute) {
    if (!take_entity(b, depth + 1)) return;
    const Inherited pen{attribute.pen.layer, attribute.pen.common->color, attribute.pen.common->line_weight};
    draw_with_pen(b, pen, true, [&] { place_texts(b, t, program.texts, attribute.texts); });
  };
  // The copies after the first walk the attributes that draw alone, however many others there are.
  if (!compiled.first_walked) {
    compiled.first_walked = true;
    for (const ProgramAttribute& attribute : compiled.attributes) draw(attribute);
    return;
  }
  for (const uint32_t i : compiled.drawing) draw(compiled.attributes[i]);
}

void emit_block_spline(SceneBuilder& b, const Placement& t, const korvidan::Spline& spline);

// The kinds whose geometry is drawn from the record as it stands, outside blocks and in every copy
// of a block alike: each point of it mapped through the placement. False for the other kinds.
template <class Visit2D, class Visit3D>
bool emit_geometry(SceneBuilder& b, const korvidan::Entity& e, const Placement& t, bool in_block,
                   Visit2D visit_2d, Visit3D visit_3d) {
  switch (e.kind()) {
    case EntityKind::Line: {
      const auto& r = *e.get_if<kind_index(EntityKind::Line)>();
      push_placed_segment(b, t, r.start, r.end);
      return true;
    }
    // Circles and arcs are drawn in the plane of their normal through the map of that plane: where
    // the map is not a turn with an even scale, their pieces follow the ellipse it makes of them.
    case EntityKind::Circle: {
      const auto& r = *e.get_if<kind_index(EntityKind::Circle)>();
      const Affine2 plane = t.plane(r.normal, r.center.z);
      if (!in_block) {
        push_circle(b, plane, r.center.x, r.center.y, r.radius);
      } else {
        // A circle of a block takes the pieces of a full ellipse, as the scene budget counts it.
        push_ellipse_arc(b, plane, 0.0, kTwoPi, piece_count(kTwoPi / kPiOver24), {r.center.x, r.center.y},
                         {r.radius, 0}, {0, r.radius});
      }
      return true;
    }
    case EntityKind::Arc: {
      const auto& r = *e.get_if<kind_index(EntityKind::Arc)>();
      // Angles further apart than a turn count modulo a turn: an arc never sweeps round twice.
      const double sweep = korvidan::arc_sweep(r.start_angle, r.end_angle);
      push_arc(b, t.plane(r.normal, r.center.z), r.start_angle, sweep, piece_count(sweep / kPiOver24),
               r.center.x, r.center.y, r.radius);
      return true;
    }
    case EntityKind::Ellipse:
      emit_ellipse(b, t, *e.get_if<kind_index(EntityKind::Ellipse)>());
      return true;
    case EntityKind::Polyline: {
      const auto& r = *e.get_if<kind_index(EntityKind::Polyline)>();
      emit_polyline_points(b, t, VertexVisit<korvidan::PolylinePoint>{r.vertices, {}, false}, false);
      return true;
    }
    case EntityKind::Polyline2D: {
      const auto& r = *e.get_if<kind_index(EntityKind::Polyline2D)>();
      const double width = (std::fabs(r.default_start_width) + std::fabs(r.default_end_width)) / 2;
      emit_bulge_polyline<korvidan::Polyline2DVertex>(b, t, visit_2d(r.vertices), (r.flags & 1) != 0, width,
                                                      r.normal, r.elevation);
      return true;
    }
    case EntityKind::Polyline3D: {
      const auto& r = *e.get_if<kind_index(EntityKind::Polyline3D)>();
      emit_polyline_points(b, t, visit_3d(r.vertices), r.closed);
      return true;
    }
    case EntityKind::LwPolyline: {
      const auto& r = *e.get_if<kind_index(EntityKind::LwPolyline)>();
      emit_bulge_polyline<korvidan::LwPolylineVertex>(
          b, t, VertexVisit<korvidan::LwPolylineVertex>{r.vertices, {}, false}, r.closed, r.constant_width,
          r.normal, r.elevation);
      return true;
    }
    case EntityKind::Spline:
      if (in_block) {
        emit_block_spline(b, t, *e.get_if<kind_index(EntityKind::Spline)>());
      } else {
        emit_spline(b, t, *e.get_if<kind_index(EntityKind::Spline)>());
      }
      return true;
    case EntityKind::Hatch:
      hatch_fill(b, t, *e.get_if<kind_index(EntityKind::Hatch)>());
      return true;
    case EntityKind::Solid: {
      // The corners are points of the plane of the normal (a TRACE's too), each at its own height.
      const auto& r = *e.get_if<kind_index(EntityKind::Solid)>();
      const korvidan::Matrix3 plane = korvidan::ocs_to_wcs_matrix(unit_normal(r.normal));
      const Vector3 c[4] = {plane.to_world(r.first_corner), plane.to_world(r.second_corner),
                            plane.to_world(r.fourth_corner), plane.to_world(r.third_corner)};
      for (int i = 0; i < 4; ++i) push_placed_segment(b, t, c[i], c[(i + 1) % 4]);
      return true;
    }
    case EntityKind::Face3D: {
      const auto& r = *e.get_if<kind_index(EntityKind::Face3D)>();
      const Vector3 c[4] = {r.first_corner, r.second_corner, r.third_corner, r.fourth_corner};
      for (int i = 0; i < 4; ++i) push_placed_segment(b, t, c[i], c[(i + 1) % 4]);
      return true;
    }
    case EntityKind::Ole2Frame:
      if (!b.ole_frames_collected) emit_image_entity(b, t, *e.get_if<kind_index(EntityKind::Ole2Frame)>());
      return true;
    default:
      return false;
  }
}

// An entity outside blocks, drawn once.
void emit_by_kind(SceneBuilder& b, const korvidan::Entity& e, const Placement& t, uint64_t depth,
                  const Inherited& own) {
  std::vector<uint32_t> picked;
  const auto visit_2d = [&](const std::vector<korvidan::Polyline2DVertex>& v) {
    return fitted_visit(b, v, picked);
  };
  const auto visit_3d = [&](const std::vector<korvidan::Polyline3DVertex>& v) {
    return fitted_visit(b, v, picked);
  };
  if (emit_geometry(b, e, t, false, visit_2d, visit_3d)) return;
  switch (e.kind()) {
    case EntityKind::Text:
      emit_text_layout(b, t, *e.get_if<kind_index(EntityKind::Text)>());
      break;
    case EntityKind::MText:
      emit_mtext(b, t, *e.get_if<kind_index(EntityKind::MText)>());
      break;
    case EntityKind::Insert:
      emit_insert(b, *e.get_if<kind_index(EntityKind::Insert)>(), t, depth, own);
      break;
    case EntityKind::AttributeDefinition: {
      const auto& r = *e.get_if<kind_index(EntityKind::AttributeDefinition)>();
      if (!r.invisible) emit_attribute_text(b, t, r);
      break;
    }
    case EntityKind::Attribute: {
      const auto& r = *e.get_if<kind_index(EntityKind::Attribute)>();
      if (!r.invisible) emit_attribute_text(b, t, r);
      break;
    }
    // Every other kind draws nothing here. They are named one by one, without a default, so that a
    // new kind fails to compile until it is drawn or added to this list.
    case EntityKind::Line:
    case EntityKind::Circle:
    case EntityKind::Arc:
    case EntityKind::Ellipse:
    case EntityKind::Polyline:
    case EntityKind::Polyline2D:
    case EntityKind::Polyline3D:
    case EntityKind::LwPolyline:
    case EntityKind::Spline:
    case EntityKind::Hatch:
    case EntityKind::Solid:
    case EntityKind::Face3D:
    case EntityKind::Ole2Frame:  // drawn as geometry above
    case EntityKind::Point:
    case EntityKind::Helix:
    case EntityKind::Dimension:
    case EntityKind::Block:
    case EntityKind::BlockEnd:
    case EntityKind::Ray:
    case EntityKind::XLine:
    case EntityKind::Viewport:
    case EntityKind::Leader:
    case EntityKind::MultiLeader:
    case EntityKind::MLine:
    case EntityKind::Mesh:
    case EntityKind::RasterImage:
    case EntityKind::Solid3D:
    case EntityKind::Region:
    case EntityKind::Body:
    case EntityKind::Surface:
    case EntityKind::Table:
    case EntityKind::Tolerance:
    case EntityKind::PolyfaceMesh:
    case EntityKind::Wipeout:
    case EntityKind::Shape:
    case EntityKind::Underlay:
    case EntityKind::SequenceEnd:
    case EntityKind::PolygonMesh:
    case EntityKind::Light:
    case EntityKind::SectionLine:
    case EntityKind::DrawingView:
    case EntityKind::ExtendedEntity:
    case EntityKind::UnknownEntity:
      break;
  }
}

void emit_one(SceneBuilder& builder, const korvidan::Entity& entity, const Placement& t, uint64_t depth) {
  const korvidan::EntityCommon& common = entity.common();
  if (common.invisible || !take_entity(builder, depth)) return;
  const Inherited own{&resolve_layer(builder, common.layer, false), common.color, common.line_weight};
  draw_with_pen(builder, own, false, [&] { emit_by_kind(builder, entity, t, depth, own); });
}

// One copy of a block entity, from its compiled form: its geometry from its record, its texts and
// references as compiled.
void emit_program_entity(SceneBuilder& b, BlockProgram& program, const ProgramEntity& e, const Placement& t,
                         uint64_t depth, const Inherited& inherited) {
  if (!take_entity(b, depth)) return;
  const Inherited drawn = drawn_pen(e.pen, inherited);
  draw_with_pen(b, drawn, true, [&] {
    const std::span<const uint32_t> picked(program.vertices.data() + e.first_vertex, e.vertex_count);
    const auto visit_2d = [&](const std::vector<korvidan::Polyline2DVertex>& v) {
      return VertexVisit<korvidan::Polyline2DVertex>{v, picked, e.picked_vertices};
    };
    const auto visit_3d = [&](const std::vector<korvidan::Polyline3DVertex>& v) {
      return VertexVisit<korvidan::Polyline3DVertex>{v, picked, e.picked_vertices};
    };
    if (emit_geometry(b, *e.entity, t, true, visit_2d, visit_3d)) return;
    switch (e.entity->kind()) {
      case EntityKind::Text:
      case EntityKind::MText:
      case EntityKind::Attribute:
        place_texts(b, t, program.texts, e.texts);
        break;
      case EntityKind::Insert:
        emit_program_insert(b, program, program.inserts[e.insert], t, depth, drawn);
        break;
      default:  // the kinds that draw nothing
        break;
    }
  });
}

}  // namespace

void emit_entity(SceneBuilder& builder, const korvidan::Entity& entity, const Affine2& t, uint64_t depth) {
  emit_one(builder, entity, Placement(t), depth);
}

namespace {

// The samples of a curve become segments: no more of them than the scene budget still allows.
std::size_t sample_budget(const SceneBuilder& builder) {
  const uint64_t held = builder.scene.segments.size();
  const uint64_t left = builder.limits.budget.segments - std::min(held, builder.limits.budget.segments);
  return static_cast<std::size_t>(std::min<uint64_t>(left, SIZE_MAX - 1) + 1);
}

// A spline's points: sampled with the angular tolerance pi/16; when curves are cut by their size,
// the fewest pieces a knot span (at least four) that stray from the curve by no more than the
// tolerance once the points are drawn through a map that lengthens vectors by at most `stretch`,
// unless that takes more than kMostSpanPieces: then sampled with the turn whose chord error on a
// curve as large as the spline's points stays within it ((chord / 2) tan(turn / 2) with the chord at
// most that size), never finer than pi/16.
std::vector<Vector3> cut_spline(const SceneBuilder& builder, double stretch, const nurbs::NurbsCurve& curve,
                                const std::vector<Vector3>& points, nurbs::WorkBudget& work) {
  if (!builder.coarse_tolerance) return curve.sample(kPiOver16, sample_budget(builder), &work);
  const double tolerance = *builder.coarse_tolerance;
  if (const uint64_t pieces = spline_span_pieces(tolerance, curve.span_chord_error(4) * stretch))
    return curve.sample_spans(pieces, &work);
  SceneBox box;
  for (const Vector3& p : points) box.widen(p.x, p.y);
  const double size = std::hypot(box.max_x - box.min_x, box.max_y - box.min_y) * stretch;
  const double turn = 2 * std::atan(2 * tolerance / size);
  return curve.sample(std::isfinite(turn) ? std::clamp(turn, kPiOver16, std::numbers::pi / 2) : kPiOver16,
                      sample_budget(builder), &work);
}

// The points of cut_spline, its work charged to the build's meter: none once the meter is spent.
std::vector<Vector3> sample_spline(SceneBuilder& builder, double stretch, const nurbs::NurbsCurve& curve,
                                   const std::vector<Vector3>& points) {
  nurbs::WorkBudget work = builder.work_budget();
  std::vector<Vector3> samples = cut_spline(builder, stretch, curve, points, work);
  if (!builder.charge_work(work)) samples.clear();
  return samples;
}

// A spline stored by its fit points alone is the curve of its degree (3 when that is not usable)
// through them, with its stored end tangents; the knot parameterisation of the record (1 square
// roots of the chord lengths, 2 even steps) spaces the parameters, chord lengths otherwise.
std::optional<nurbs::NurbsCurve> fit_point_curve(const korvidan::Spline& spline, nurbs::WorkBudget& work) {
  if (spline.fit_points.size() < 2) return std::nullopt;
  nurbs::FitPoints fit;
  fit.points = spline.fit_points;
  fit.degree = spline.degree >= 1 && static_cast<std::size_t>(spline.degree) <= nurbs::kMaxDegree
                   ? static_cast<std::size_t>(spline.degree)
                   : 3;
  fit.start_tangent = spline.start_tangent;
  fit.end_tangent = spline.end_tangent;
  if (spline.knot_parameter == 1) fit.parameterisation = nurbs::FitParameterisation::SquareRootChordLength;
  if (spline.knot_parameter == 2) fit.parameterisation = nurbs::FitParameterisation::Uniform;
  return nurbs::interpolate_fit_points(fit, &work);
}

// What cannot be interpolated (a single distinct point, values that are not finite): eight straight
// pieces between each two fit points (or control points, with fewer than two fit points).
std::vector<Vector3> straight_pieces(const korvidan::Spline& spline) {
  const std::vector<Vector3>& source =
      spline.fit_points.size() >= 2 ? spline.fit_points : spline.control_points;
  std::vector<Vector3> points;
  for (std::size_t i = 0; i + 1 < source.size(); ++i) {
    const Vector3 a = source[i];
    const Vector3 d = source[i + 1] - a;
    for (int k = 0; k < 8; ++k) points.push_back(a + d * (k / 8.0));
  }
  if (!source.empty()) points.push_back(source.back());
  return points;
}

// A segment between each two points (world points drawn through the placement), and one back to the
// first of a closed or periodic spline whose points do not end where they begin in the scene.
void push_spline_points(SceneBuilder& builder, const Placement& t, const korvidan::Spline& spline,
                        const std::vector<Vector3>& points) {
  for (std::size_t i = 0; i + 1 < points.size() && !builder.cut; ++i)
    push_placed_segment(builder, t, points[i], points[i + 1]);
  if (!(spline.closed || spline.periodic) || points.size() <= 2) return;
  const korvidan::Vector2 first = t.point(points.front());
  const korvidan::Vector2 last = t.point(points.back());
  if (!(last.x == first.x && last.y == first.y))
    push_placed_segment(builder, t, points.back(), points.front());
}

// A spline stored by its fit points, drawn as the curve through them: the build's own when it keeps
// the curves, else one interpolated for this call into `fresh`. Null when there is none.
// The solve is charged to the build's meter.
const nurbs::NurbsCurve* curve_through_fit_points(SceneBuilder& builder, const korvidan::Spline& spline,
                                                  std::optional<nurbs::NurbsCurve>& fresh) {
  nurbs::WorkBudget work = builder.work_budget();
  const nurbs::NurbsCurve* curve = nullptr;
  if (builder.fit_point_curves != nullptr) {
    curve = builder.fit_point_curves->of(spline, work);
  } else {
    fresh = fit_point_curve(spline, work);
    if (fresh) curve = &*fresh;
  }
  return builder.charge_work(work) ? curve : nullptr;
}

// The points a spline is drawn through, in its own coordinates, cut for a map that lengthens vectors
// by at most `stretch`: the samples of its curve (from its control data, or through its fit points),
// the straight pieces where the fit points cannot be interpolated, none where its control data makes
// no curve.
std::vector<Vector3> spline_points(SceneBuilder& builder, double stretch, const korvidan::Spline& spline) {
  if (uses_control_points(spline)) {
    const std::optional<nurbs::NurbsCurve> curve = control_point_curve(spline);
    return curve ? sample_spline(builder, stretch, *curve, spline.control_points) : std::vector<Vector3>{};
  }
  std::optional<nurbs::NurbsCurve> fresh;
  const nurbs::NurbsCurve* curve = curve_through_fit_points(builder, spline, fresh);
  return curve != nullptr ? sample_spline(builder, stretch, *curve, spline.fit_points)
                          : straight_pieces(spline);
}

// The tolerance class of a copy drawn through a map of the given stretch: its key, and the stretch
// its points are cut for. When curves are cut by their size, the copies whose tolerance in block
// units (the build's tolerance divided by the stretch) lies in the same quarter of an octave share
// their points, cut for the lower end of it, so that each keeps within the build's tolerance
// through its own map and takes at most a tenth more pieces than its own stretch would ask for.
// Otherwise every copy shares one class: the angular step does not depend on the size.
struct ToleranceClass {
  int32_t key = 0;
  double stretch = 1.0;
};

constexpr int kClassesPerOctave = 4;

ToleranceClass tolerance_class(const SceneBuilder& builder, double stretch) {
  if (!builder.coarse_tolerance) return {0, stretch};
  const double tolerance = *builder.coarse_tolerance;
  const double in_block = tolerance / stretch;
  if (!(in_block > 0.0) || !std::isfinite(in_block)) return {INT32_MAX, stretch};
  // Within +-1075 octaves, so the key fits.
  auto key = static_cast<int32_t>(std::floor(std::log2(in_block) * kClassesPerOctave));
  double lower = std::exp2(static_cast<double>(key) / kClassesPerOctave);
  if (lower > in_block) lower = std::exp2(static_cast<double>(--key) / kClassesPerOctave);  // rounding
  return {key, tolerance / lower};
}

// A spline of a block: its points in block coordinates, cut once per tolerance class and kept, each
// copy drawing them through its own placement. Points cut while the budgets held fewer than the
// sampler wanted are not kept: a later copy may find more room. The kept points of all splines
// together are no more than the scene's segments: past them, a copy cuts its points for itself.
void emit_block_spline(SceneBuilder& b, const Placement& t, const korvidan::Spline& spline) {
  if (!b.block_expansions) b.block_expansions.reset(new BlockExpansions);
  BlockSplinePoints& kept = b.block_expansions->spline_points;
  const ToleranceClass c = tolerance_class(b, t.stretch());
  const auto key = std::make_pair(&spline, c.key);
  if (const auto found = kept.by_class.find(key); found != kept.by_class.end()) {
    push_spline_points(b, t, spline, found->second);
    return;
  }
  const std::size_t room = sample_budget(b);
  std::vector<Vector3> points = spline_points(b, c.stretch, spline);
  // Held for the whole build: charged the room of the points and of their entry in the map, as work.
  constexpr uint64_t kEntryBytes = 96;
  if (points.size() < room &&
      points.size() <= b.limits.budget.segments - std::min(kept.held, b.limits.budget.segments) &&
      b.charge_work(room_steps(kEntryBytes + points.size() * sizeof(Vector3)))) {
    kept.held += points.size();
    const std::vector<Vector3>& held = kept.by_class.emplace(key, std::move(points)).first->second;
    push_spline_points(b, t, spline, held);
    return;
  }
  kept.scratch = std::move(points);
  push_spline_points(b, t, spline, kept.scratch);
}

}  // namespace

const nurbs::NurbsCurve* FitPointCurves::of(const korvidan::Spline& spline, nurbs::WorkBudget& work) {
  if (const auto found = by_spline.find(&spline); found != by_spline.end())
    return found->second ? &*found->second : nullptr;
  std::optional<nurbs::NurbsCurve> curve = fit_point_curve(spline, work);
  // A solve the budget refused is not an answer: it is not kept.
  if (work.spent()) return nullptr;
  const auto at = by_spline.emplace(&spline, std::move(curve)).first;
  return at->second ? &*at->second : nullptr;
}

bool uses_control_points(const korvidan::Spline& spline) {
  const std::size_t n = spline.control_points.size();
  return n > 1 && spline.degree > 0 && static_cast<std::size_t>(spline.degree) < n;
}

std::optional<nurbs::NurbsCurve> control_point_curve(const korvidan::Spline& spline) {
  // Every curve point blends some control points, and a blend with a non-finite coordinate is not
  // finite in that coordinate, whatever the weights: when each control point has an x or a y that
  // is not finite, so has every point, and no segment would be kept. Such curves come from damaged
  // block references, copied by the thousand; they are not made.
  if (std::all_of(spline.control_points.begin(), spline.control_points.end(),
                  [](const Vector3& c) { return !std::isfinite(c.x) || !std::isfinite(c.y); })) {
    return std::nullopt;
  }
  const std::size_t n = spline.control_points.size();
  std::optional<std::vector<double>> weights;
  if (spline.weights.size() == n) {
    weights = spline.weights;
    for (double& w : *weights) {
      if (std::fabs(w) < 1e-12) w = 1.0;
    }
  }
  return nurbs::NurbsCurve::create(static_cast<std::size_t>(spline.degree), spline.control_points,
                                   spline.knots, std::move(weights));
}

void emit_spline(SceneBuilder& builder, const Placement& t, const korvidan::Spline& spline) {
  push_spline_points(builder, t, spline, spline_points(builder, t.stretch(), spline));
}

}  // namespace orvane::preview
