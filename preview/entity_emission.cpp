#include "preview/entity_emission.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity.h"
#include "nurbs/fit_points.h"
#include "nurbs/nurbs.h"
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

void resolve_pen(SceneBuilder& builder, const korvidan::EntityCommon& common, const korvidan::Layer* layer) {
  const PaletteEntry layer_rgb =
      layer != nullptr ? rgb_of(layer->color, {255, 255, 255}) : PaletteEntry{255, 255, 255};
  const PaletteEntry rgb = rgb_of(common.color, layer_rgb);
  builder.pen.pen_color = color_word(rgb[0], rgb[1], rgb[2]);
  builder.pen.pen_layer =
      intern_layer(builder, common.layer, color_word(layer_rgb[0], layer_rgb[1], layer_rgb[2]), 0);
  const korvidan::LineWeight weight =
      common.line_weight.kind == korvidan::LineWeightKind::Value || layer == nullptr ? common.line_weight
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
}

void emit_polyline_points(SceneBuilder& b, const Affine2& t, const std::vector<Vector3>& points,
                          bool closed) {
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    push_segment(b, t, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, 0.0);
  }
  if (closed && points.size() >= 2) {
    push_segment(b, t, points.back().x, points.back().y, points.front().x, points.front().y, 0.0);
  }
}

struct BulgeVertex {
  double x, y, bulge, start_width, end_width;
};

void emit_bulge_polyline(SceneBuilder& b, const Affine2& t, const std::vector<BulgeVertex>& v, bool closed,
                         double default_width, Vector3 normal, double elevation) {
  const Affine2 l = compose_affine(t, ocs_affine(normal, elevation));
  const std::size_t m = v.size();
  const std::size_t count = m == 0 ? 0 : closed ? m : m - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const BulgeVertex& p = v[i];
    const BulgeVertex& q = v[(i + 1) % m];
    const double s = p.start_width == 0.0 ? default_width : p.start_width;
    const double e = p.end_width == 0.0 ? default_width : p.end_width;
    push_bulge_segment(b, l, p.x, p.y, q.x, q.y, p.bulge, (std::fabs(s) + std::fabs(e)) / 2);
  }
}

// Vertex flags of a fitted polyline: 8 a vertex the fitting made, 16 a control point of the frame it
// was fitted to. The curve is drawn through the fitted vertices; the frame is not part of it.
constexpr unsigned kFittedVertex = 8;
constexpr unsigned kFrameVertex = 16;

template <class Vertex>
bool is_frame_vertex(const Vertex& v) {
  return (v.flags & kFrameVertex) != 0;
}

template <class Vertex>
bool holds_fitted_vertices(const std::vector<Vertex>& vertices) {
  return std::any_of(vertices.begin(), vertices.end(),
                     [](const Vertex& v) { return (v.flags & kFittedVertex) != 0; });
}

// A normal divided by its length when that is finite and above 1e-12, else (0, 0, 1).
Vector3 unit_normal(Vector3 n) {
  const double length = korvidan::length(n);
  return std::isfinite(length) && length > 1e-12 ? n * (1.0 / length) : Vector3{0, 0, 1};
}

void emit_ellipse(SceneBuilder& b, const Affine2& t, const korvidan::Ellipse& e) {
  double sweep = e.end_parameter - e.start_parameter;
  if (!(e.start_parameter <= e.end_parameter)) sweep += kTwoPi;
  const uint64_t n = piece_count(sweep / kPiOver24);
  const Vector3 minor = korvidan::cross(unit_normal(e.normal), e.major_axis) * e.ratio;
  push_ellipse_arc(b, t, e.start_parameter, sweep, n, {e.center.x, e.center.y},
                   {e.major_axis.x, e.major_axis.y}, {minor.x, minor.y});
}

// Whether exploding a block reference can copy anything: some handle of the block names an entity
// that is not BLOCK, ENDBLK or ATTDEF.
bool block_has_copies(const korvidan::Document& document, const korvidan::BlockRecord& record) {
  return std::any_of(record.entity_handles.begin(), record.entity_handles.end(), [&](korvidan::Handle h) {
    const korvidan::Entity* e = document.entity(h);
    return e != nullptr && e->kind() != EntityKind::Block && e->kind() != EntityKind::BlockEnd &&
           e->kind() != EntityKind::AttributeDefinition;
  });
}

void emit_insert(SceneBuilder& b, const korvidan::Insert& insert, const Affine2& t, uint64_t depth) {
  const korvidan::Document& document = *b.document;
  const korvidan::BlockRecord* record = document.block_record(insert.block_name);
  const bool inside_itself = record != nullptr && std::find(b.block_stack.begin(), b.block_stack.end(),
                                                            record->handle) != b.block_stack.end();
  if (record != nullptr && !inside_itself && depth < kMaxBlockDepth && !b.block_copies_exhausted &&
      block_has_copies(document, *record)) {
    b.block_stack.push_back(record->handle);
    // One cell at a time: a cell is the insert without array and attributes, at the cell's point
    // (the spacings run along the insert's own x and y axes, turned by its rotation).
    korvidan::Insert cell = insert;
    cell.attributes.clear();
    cell.column_count = 1;
    cell.row_count = 1;
    cell.is_minsert = false;
    const bool is_array = insert.is_minsert || insert.column_count > 1 || insert.row_count > 1;
    const uint64_t rows = is_array ? insert.row_count : 1;
    const uint64_t columns = is_array ? insert.column_count : 1;
    for (uint64_t r = 0; r < rows && !b.block_copies_exhausted; ++r) {
      for (uint64_t c = 0; c < columns && !b.block_copies_exhausted; ++c) {
        if (is_array) cell.insertion_point = korvidan::array_cell_point(insert, r, c);
        const uint64_t left = b.limits.block_copies - b.block_copies;
        korvidan::InsertExplosion copies = korvidan::explode_insert(
            document, cell, static_cast<std::size_t>(std::min<uint64_t>(left, SIZE_MAX)));
        b.block_copies += copies.entities.size();
        for (const korvidan::Entity& copy : copies.entities) emit_entity(b, copy, t, depth + 1);
        if (copies.cut) b.block_copies_exhausted = true;
      }
    }
    b.block_stack.pop_back();
  }
  for (const korvidan::Attribute& attribute : insert.attributes) {
    emit_entity(b, korvidan::Entity(attribute), t, depth + 1);
  }
}

void emit_by_kind(SceneBuilder& b, const korvidan::Entity& e, const Affine2& t, uint64_t depth) {
  switch (e.kind()) {
    case EntityKind::Line: {
      const auto& r = *e.get_if<kind_index(EntityKind::Line)>();
      push_segment(b, t, r.start.x, r.start.y, r.end.x, r.end.y, 0.0);
      break;
    }
    case EntityKind::Circle: {
      const auto& r = *e.get_if<kind_index(EntityKind::Circle)>();
      push_circle(b, compose_affine(t, ocs_affine(r.normal, r.center.z)), r.center.x, r.center.y, r.radius);
      break;
    }
    case EntityKind::Arc: {
      const auto& r = *e.get_if<kind_index(EntityKind::Arc)>();
      double sweep = r.end_angle - r.start_angle;
      if (sweep < 0) sweep += kTwoPi;
      push_arc(b, compose_affine(t, ocs_affine(r.normal, r.center.z)), r.start_angle, sweep,
               piece_count(sweep / kPiOver24), r.center.x, r.center.y, r.radius);
      break;
    }
    case EntityKind::Ellipse:
      emit_ellipse(b, t, *e.get_if<kind_index(EntityKind::Ellipse)>());
      break;
    case EntityKind::Polyline: {
      const auto& r = *e.get_if<kind_index(EntityKind::Polyline)>();
      std::vector<Vector3> points;
      points.reserve(r.vertices.size());
      for (const korvidan::PolylinePoint& v : r.vertices) points.push_back(v.location);
      emit_polyline_points(b, t, points, false);
      break;
    }
    case EntityKind::Polyline2D: {
      const auto& r = *e.get_if<kind_index(EntityKind::Polyline2D)>();
      const bool fitted = holds_fitted_vertices(r.vertices);
      std::vector<BulgeVertex> v;
      v.reserve(r.vertices.size());
      for (const korvidan::Polyline2DVertex& p : r.vertices) {
        if (fitted && is_frame_vertex(p)) continue;
        v.push_back({p.location.x, p.location.y, p.bulge, p.start_width, p.end_width});
      }
      const double width = (std::fabs(r.default_start_width) + std::fabs(r.default_end_width)) / 2;
      emit_bulge_polyline(b, t, v, (r.flags & 1) != 0, width, r.normal, r.elevation);
      break;
    }
    case EntityKind::Polyline3D: {
      const auto& r = *e.get_if<kind_index(EntityKind::Polyline3D)>();
      const bool fitted = holds_fitted_vertices(r.vertices);
      std::vector<Vector3> points;
      points.reserve(r.vertices.size());
      for (const korvidan::Polyline3DVertex& v : r.vertices) {
        if (!(fitted && is_frame_vertex(v))) points.push_back(v.location);
      }
      emit_polyline_points(b, t, points, r.closed);
      break;
    }
    case EntityKind::LwPolyline: {
      const auto& r = *e.get_if<kind_index(EntityKind::LwPolyline)>();
      std::vector<BulgeVertex> v;
      v.reserve(r.vertices.size());
      for (const korvidan::LwPolylineVertex& p : r.vertices) {
        v.push_back({p.location.x, p.location.y, p.bulge, p.start_width, p.end_width});
      }
      emit_bulge_polyline(b, t, v, r.closed, r.constant_width, r.normal, r.elevation);
      break;
    }
    case EntityKind::Text:
      emit_text_layout(b, t, *e.get_if<kind_index(EntityKind::Text)>());
      break;
    case EntityKind::MText:
      emit_mtext(b, t, *e.get_if<kind_index(EntityKind::MText)>());
      break;
    case EntityKind::Spline:
      emit_spline(b, t, *e.get_if<kind_index(EntityKind::Spline)>());
      break;
    case EntityKind::Hatch:
      hatch_fill(b, t, *e.get_if<kind_index(EntityKind::Hatch)>());
      break;
    case EntityKind::Solid: {
      // The corners are points of the plane of the normal (a TRACE's too), each at its own height.
      const auto& r = *e.get_if<kind_index(EntityKind::Solid)>();
      const korvidan::Matrix3 plane = korvidan::ocs_to_wcs_matrix(unit_normal(r.normal));
      const Vector3 c[4] = {plane.to_world(r.first_corner), plane.to_world(r.second_corner),
                            plane.to_world(r.fourth_corner), plane.to_world(r.third_corner)};
      for (int i = 0; i < 4; ++i) push_segment(b, t, c[i].x, c[i].y, c[(i + 1) % 4].x, c[(i + 1) % 4].y, 0.0);
      break;
    }
    case EntityKind::Face3D: {
      const auto& r = *e.get_if<kind_index(EntityKind::Face3D)>();
      const Vector3 c[4] = {r.first_corner, r.second_corner, r.third_corner, r.fourth_corner};
      for (int i = 0; i < 4; ++i) push_segment(b, t, c[i].x, c[i].y, c[(i + 1) % 4].x, c[(i + 1) % 4].y, 0.0);
      break;
    }
    case EntityKind::Insert:
      emit_insert(b, *e.get_if<kind_index(EntityKind::Insert)>(), t, depth);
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
    case EntityKind::Ole2Frame:
      if (!b.ole_frames_collected) emit_image_entity(b, t, *e.get_if<kind_index(EntityKind::Ole2Frame)>());
      break;
    // Every other kind draws nothing here. They are named one by one, without a default, so that a
    // new kind fails to compile until it is drawn or added to this list.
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

}  // namespace

void emit_entity(SceneBuilder& builder, const korvidan::Entity& entity, const Affine2& t, uint64_t depth) {
  if (depth > kMaxBlockDepth || builder.primitives_exhausted) return;
  const korvidan::EntityCommon& common = entity.common();
  if (common.invisible) return;
  const korvidan::Layer* layer = builder.document->layer(common.layer);
  if (layer != nullptr && (layer->off || layer->frozen)) return;

  const Marks marks = marks_of(builder);
  const Pen saved = builder.pen;
  resolve_pen(builder, common, layer);
  emit_by_kind(builder, entity, t, depth);
  builder.pen = saved;
  if (builder.clip_window && !output_touches(builder, marks, *builder.clip_window)) take_back(builder, marks);
}

namespace {

// The samples of a curve become segments: no more of them than the build's budgets still allow.
std::size_t sample_budget(const SceneBuilder& builder) {
  const uint64_t held = builder.scene.segments.size();
  const uint64_t segments_left =
      builder.limits.budget.segments - std::min(held, builder.limits.budget.segments);
  const uint64_t left = std::min(builder.limits.primitives - builder.primitives, segments_left);
  return static_cast<std::size_t>(std::min<uint64_t>(left, SIZE_MAX - 1) + 1);
}

// A spline's points: sampled with the angular tolerance pi/16; when curves are cut by their size,
// its fewest pieces (four a knot span) where they stray from the curve by no more than the
// tolerance, else sampled with the turn whose chord error on a curve as large as the spline's points
// stays within it ((chord / 2) tan(turn / 2) with the chord at most that size), never finer than
// pi/16.
std::vector<Vector3> sample_spline(const SceneBuilder& builder, const Affine2& t,
                                   const nurbs::NurbsCurve& curve, const std::vector<Vector3>& points) {
  if (!builder.coarse_tolerance) return curve.sample(kPiOver16, sample_budget(builder));
  const double tolerance = *builder.coarse_tolerance;
  const double stretch = t.stretch();
  if (curve.span_chord_error(4) * stretch <= tolerance) return curve.sample_spans(4);
  SceneBox box;
  for (const Vector3& p : points) box.widen(p.x, p.y);
  const double size = std::hypot(box.max_x - box.min_x, box.max_y - box.min_y) * stretch;
  const double turn = 2 * std::atan(2 * tolerance / size);
  return curve.sample(std::isfinite(turn) ? std::clamp(turn, kPiOver16, std::numbers::pi / 2) : kPiOver16,
                      sample_budget(builder));
}

// A spline stored by its fit points alone is the curve of its degree (3 when that is not usable)
// through them, with its stored end tangents; the knot parameterisation of the record (1 square
// roots of the chord lengths, 2 even steps) spaces the parameters, chord lengths otherwise.
std::optional<nurbs::NurbsCurve> fit_point_curve(const korvidan::Spline& spline) {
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
  return nurbs::interpolate_fit_points(fit);
}

}  // namespace

void emit_spline(SceneBuilder& builder, const Affine2& t, const korvidan::Spline& spline) {
  const std::size_t n = spline.control_points.size();
  const int32_t p = spline.degree;
  std::vector<Vector3> points;
  if (n > 1 && p > 0 && static_cast<std::size_t>(p) < n) {
    // Every curve point blends some control points, and a blend with a non-finite coordinate is
    // not finite in that coordinate, whatever the weights: when each control point has an x or a
    // y that is not finite, so has every point, and no segment would be kept. Such curves come
    // from damaged block references, copied by the thousand; they are not sampled.
    if (std::all_of(spline.control_points.begin(), spline.control_points.end(),
                    [](const Vector3& c) { return !std::isfinite(c.x) || !std::isfinite(c.y); })) {
      return;
    }
    std::optional<std::vector<double>> weights;
    if (spline.weights.size() == n) {
      weights = spline.weights;
      for (double& w : *weights) {
        if (std::fabs(w) < 1e-12) w = 1.0;
      }
    }
    const std::optional<nurbs::NurbsCurve> curve = nurbs::NurbsCurve::create(
        static_cast<std::size_t>(p), spline.control_points, spline.knots, std::move(weights));
    if (!curve) return;
    points = sample_spline(builder, t, *curve, spline.control_points);
  } else if (const std::optional<nurbs::NurbsCurve> fitted = fit_point_curve(spline)) {
    points = sample_spline(builder, t, *fitted, spline.fit_points);
  } else {
    // What cannot be interpolated (a single distinct point, values that are not finite) is drawn
    // as straight pieces.
    const std::vector<Vector3>& source =
        spline.fit_points.size() >= 2 ? spline.fit_points : spline.control_points;
    for (std::size_t i = 0; i + 1 < source.size(); ++i) {
      const Vector3 a = source[i];
      const Vector3 d = source[i + 1] - a;
      for (int k = 0; k < 8; ++k) points.push_back(a + d * (k / 8.0));
    }
    if (!source.empty()) points.push_back(source.back());
  }
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    push_segment(builder, t, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, 0.0);
  }
  if ((spline.closed || spline.periodic) && points.size() > 2 &&
      !(points.back().x == points.front().x && points.back().y == points.front().y)) {
    push_segment(builder, t, points.back().x, points.back().y, points.front().x, points.front().y, 0.0);
  }
}

}  // namespace orvane::preview
