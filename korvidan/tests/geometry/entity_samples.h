#pragma once
// Points sampled on entity records as the preview draws them, worked out here from the records' own
// fields (the arbitrary-axis frame, the glyph axes, the bulge arcs, the text frame of an MTEXT and
// the cells of an array written out again, not taken from the library), so that a test can compare
// a transformed entity with the matrix applied to the entity before.
//
// A record gives samples that correspond one to one (polyline vertices at their elevation, the
// corners of a solid, the glyph frame of a text, the axes and cells of a block reference), unit
// directions (tangents, axes), vectors (offsets between points), points of which only x and y are
// kept, lengths drawn in a plane (widths), and for a circle, arc or ellipse the curve itself, whose
// parameters a transformation may shift, so that its points are compared by lying on the other
// curve. Each sample says under which maps the record can hold its image (docs/geometry-limits.md):
// most under every map, some only under maps that keep a shape the record cannot store otherwise.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/entities/entity.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/tests/geometry/geometry_test_support.h"

namespace korvidan::testing {

// The object frame of a normal by the arbitrary-axis rule.
struct SampleFrame {
  Vector3 x, y, n;
  Vector3 world(Vector3 p) const { return x * p.x + y * p.y + n * p.z; }
};

inline Vector3 unit_or_zero(Vector3 v) {
  const double s = std::sqrt(dot(v, v));
  return s > 0 ? v * (1 / s) : v;
}

inline SampleFrame sample_frame(Vector3 normal) {
  const Vector3 n = unit_or_zero(normal);
  const Vector3 w =
      (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? Vector3{0, 1, 0} : Vector3{0, 0, 1};
  const Vector3 x = unit_or_zero(cross(w, n));
  return {x, unit_or_zero(cross(n, x)), n};
}

inline Vector3 linear_part(const Matrix4& m, Vector3 v) {
  return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
          m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

// The maps under which a record holds the image of a sample (the rows of docs/geometry-limits.md).
struct HeldWhen {
  enum Kind {
    kAlways,
    kConformalOn,  // the map keeps the shapes of the plane of normal `a` (a circle stays a circle)
    kRightAngles,  // the images of the axes a, b and c stay at right angles (c may be zero)
    kHorizontal,   // as kRightAngles for a and b, and a horizontal plane stays horizontal
    kUpright,      // the world x and y axes keep their directions and one common scale
    kAxisAligned,  // the world x and y axes keep their directions
  } kind = kAlways;
  Vector3 a, b, c;

  bool holds(const Matrix4& m) const {
    auto right_angle = [&](Vector3 u, Vector3 v) {
      const Vector3 mu = linear_part(m, u), mv = linear_part(m, v);
      return std::fabs(dot(mu, mv)) <= 1e-10 * std::sqrt(dot(mu, mu) * dot(mv, mv));
    };
    switch (kind) {
      case kAlways:
        return true;
      case kConformalOn: {
        const SampleFrame f = sample_frame(a);
        const Vector3 u = linear_part(m, f.x), v = linear_part(m, f.y);
        const double su = std::sqrt(dot(u, u)), sv = std::sqrt(dot(v, v));
        return std::fabs(su - sv) <= 1e-10 * std::max(su, sv) && std::fabs(dot(u, v)) <= 1e-10 * su * sv;
      }
      case kRightAngles:
        return right_angle(a, b) && (dot(c, c) == 0 || (right_angle(a, c) && right_angle(b, c)));
      case kHorizontal:
        return m(2, 0) == 0 && m(2, 1) == 0 && right_angle(a, b);
      case kUpright:
        return m(0, 1) == 0 && m(1, 0) == 0 && m(2, 0) == 0 && m(2, 1) == 0 && m(0, 0) > 0 && m(0, 0) == m(1, 1);
      case kAxisAligned:
        return m(0, 1) == 0 && m(1, 0) == 0 && m(0, 0) > 0 && m(1, 1) > 0;
    }
    return true;
  }
};

inline constexpr HeldWhen kHeld{};
inline HeldWhen conformal_on(Vector3 normal) {
  return {HeldWhen::kConformalOn, normal, {}, {}};
}

struct Sample {
  Vector3 v;
  HeldWhen when;
};

// A length drawn in the plane of `normal` (a width): it follows the scale of that plane, the square
// root of the factor of its areas.
struct PlaneLength {
  double value;
  Vector3 normal;
};

// The curve c + cos t a + sin t b for t from t0 on through the sweep (2 pi for a closed curve).
struct SampledCurve {
  Vector3 c, a, b;
  double t0 = 0;
  double sweep = 2 * std::numbers::pi;
  bool closed = true;
  Vector3 at(double t) const { return c + a * std::cos(t) + b * std::sin(t); }
};

struct EntitySamples {
  std::vector<Sample> points;
  std::vector<Sample> directions;  // compared as unit vectors
  std::vector<Sample> vectors;     // mapped by the 3x3 part alone
  std::vector<Sample> xy_points;   // only x and y are kept
  std::vector<PlaneLength> lengths;
  std::optional<SampledCurve> curve;
};

// The sweep from start to end counter-clockwise: end - start brought into (0, 2 pi].
inline double sweep_of(double start, double end) {
  double s = std::fmod(end - start, 2 * std::numbers::pi);
  if (s <= 0) s += 2 * std::numbers::pi;
  return s;
}

// The glyph frame of a text in its plane: the insertion point, and the ends of one height along the
// baseline (width factor and the backward flag included) and up the glyphs (slant and the
// upside-down flag included).
inline void glyph_samples(std::vector<Sample>& out, const SampleFrame& f, Vector3 at, double height,
                          double rotation, double width, double oblique, bool backward, bool upside_down) {
  const Vector3 x{std::cos(rotation), std::sin(rotation), 0};
  const Vector3 y{-x.y, x.x, 0};
  const Vector3 along = x * (height * width * (backward ? -1 : 1));
  const Vector3 up = (x * std::tan(oblique) + y) * (height * (upside_down ? -1 : 1));
  out.push_back({f.world(at), kHeld});
  out.push_back({f.world(at + along), kHeld});
  out.push_back({f.world(at + up), kHeld});
}

template <class T>
void text_samples(std::vector<Sample>& out, const T& r) {
  glyph_samples(out, sample_frame(r.normal), r.insertion_point, r.height, r.rotation,
                r.width_factor == 0 ? 1 : r.width_factor, r.oblique_angle, (r.generation_flags & 2) != 0,
                (r.generation_flags & 4) != 0);
}

// The middle of the arc from p to q of bulge b (the tangent of a quarter of its sweep, positive
// counter-clockwise): its centre lies left of the chord, |pq| / (2 tan(sweep / 2)) from its middle.
inline Vector2 bulge_middle(Vector2 p, Vector2 q, double b) {
  const Vector2 chord = q - p;
  const double sweep = 4 * std::atan(b);
  const double d = std::hypot(chord.x, chord.y) / (2 * std::tan(sweep / 2));
  const Vector2 mid = (p + q) * 0.5;
  const Vector2 left = Vector2{-chord.y, chord.x} * (1 / std::hypot(chord.x, chord.y));
  const Vector2 c = mid + left * d;
  const double r = std::hypot(p.x - c.x, p.y - c.y);
  const double a = std::atan2(p.y - c.y, p.x - c.x) + sweep / 2;
  return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

// The vertices of a polyline drawn in the plane of `normal` at `elevation`, and the middles of its
// bulged segments, which the record holds as arcs only under maps that keep circles circles.
template <class Vertices, class Xy>
void plane_polyline_samples(EntitySamples& s, const Vertices& vertices, bool closed, Vector3 normal,
                            double elevation, Xy xy) {
  const SampleFrame f = sample_frame(normal);
  const std::size_t n = vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vector2 p = xy(vertices[i]);
    s.points.push_back({f.world({p.x, p.y, elevation}), kHeld});
    if (vertices[i].bulge == 0 || (i + 1 == n && !closed)) continue;
    const Vector2 q = xy(vertices[(i + 1) % n]);
    const Vector2 m = bulge_middle(p, q, vertices[i].bulge);
    s.points.push_back({f.world({m.x, m.y, elevation}), conformal_on(normal)});
  }
}

// The x axis of an MTEXT: its rotation is the angle of the axis seen from above (the direction of
// the plane that is seen at that angle); in a plane seen on edge, the angle from the plane's own X
// axis.
inline Vector3 mtext_axis(Vector3 normal, double rotation) {
  const Vector3 n = unit_or_zero(normal);
  const double c = std::cos(rotation), s = std::sin(rotation);
  if (std::fabs(n.z) > 1e-12) return unit_or_zero({c, s, -(n.x * c + n.y * s) / n.z});
  const SampleFrame f = sample_frame(n);
  return f.x * c + f.y * s;
}

// A frame of an x direction and a normal (MTEXT, TOLERANCE, ACAD_TABLE): the point, and `along`
// down the x axis and `up` up the axis at right angles to it in the plane.
inline void frame_samples(EntitySamples& s, Vector3 at, Vector3 x_axis, Vector3 normal, double along,
                          double up) {
  const Vector3 x = unit_or_zero(x_axis);
  const Vector3 y = cross(unit_or_zero(normal), x);
  s.points.push_back({at, kHeld});
  s.directions.push_back({x, kHeld});
  s.points.push_back({at + x * along, conformal_on(normal)});
  s.points.push_back({at + y * up, conformal_on(normal)});
}

template <class R>
const R* sample_record(const Entity& e) {
  return find_record<R>(e, std::make_index_sequence<kEntityKindCount>{});
}

inline void modeler_samples(EntitySamples& s, Vector3 reference, const std::vector<AcisWire>& wires) {
  s.points.push_back({reference, kHeld});
  for (const AcisWire& w : wires)
    for (Vector3 p : w.points) s.points.push_back({p, kHeld});
}

inline void spline_samples(EntitySamples& s, const Spline& r) {
  for (Vector3 p : r.control_points) s.points.push_back({p, kHeld});
  for (Vector3 p : r.fit_points) s.points.push_back({p, kHeld});
  for (Vector3 t : {r.start_tangent, r.end_tangent})
    if (dot(t, t) > 0) s.directions.push_back({t, kHeld});
}

// Samples of every kind (BLOCK's base point included; ENDBLK, SEQEND and UNKNOWN have none).
inline EntitySamples entity_samples(const Entity& e) {
  EntitySamples s;
  auto add = [&](Vector3 p) { s.points.push_back({p, kHeld}); };
  if (const auto* r = sample_record<Point>(e)) {
    add(r->location);
  } else if (const auto* r = sample_record<Line>(e)) {
    add(r->start);
    add(r->end);
  } else if (const auto* r = sample_record<Circle>(e)) {
    const SampleFrame f = sample_frame(r->normal);
    s.curve = SampledCurve{f.world(r->center), f.x * r->radius, f.y * r->radius};
  } else if (const auto* r = sample_record<Arc>(e)) {
    const SampleFrame f = sample_frame(r->normal);
    s.curve = SampledCurve{f.world(r->center),
                           f.x * r->radius,
                           f.y * r->radius,
                           r->start_angle,
                           sweep_of(r->start_angle, r->end_angle),
                           false};
  } else if (const auto* r = sample_record<Ellipse>(e)) {
    const Vector3 minor = cross(unit_or_zero(r->normal), r->major_axis) * r->ratio;
    const double sweep = r->end_parameter - r->start_parameter;
    const bool closed = std::fabs(sweep - 2 * std::numbers::pi) < 1e-10;
    s.curve = SampledCurve{r->center,
                           r->major_axis,
                           minor,
                           r->start_parameter,
                           closed ? sweep : sweep_of(r->start_parameter, r->end_parameter),
                           closed};
  } else if (const auto* r = sample_record<Polyline>(e)) {
    for (const PolylinePoint& v : r->vertices) add(v.location);
  } else if (const auto* r = sample_record<LwPolyline>(e)) {
    plane_polyline_samples(s, r->vertices, r->closed, r->normal, r->elevation,
                           [](const LwPolylineVertex& v) { return v.location; });
    for (const LwPolylineVertex& v : r->vertices) {
      s.lengths.push_back({v.start_width, r->normal});
      s.lengths.push_back({v.end_width, r->normal});
    }
    s.lengths.push_back({r->constant_width, r->normal});
  } else if (const auto* r = sample_record<Polyline2D>(e)) {
    // Drawn at its elevation, whatever height its vertices hold.
    plane_polyline_samples(s, r->vertices, (r->flags & 1) != 0, r->normal, r->elevation,
                           [](const Polyline2DVertex& v) { return Vector2{v.location.x, v.location.y}; });
    for (const Polyline2DVertex& v : r->vertices) {
      s.lengths.push_back({v.start_width, r->normal});
      s.lengths.push_back({v.end_width, r->normal});
    }
    s.lengths.push_back({r->default_start_width, r->normal});
    s.lengths.push_back({r->default_end_width, r->normal});
  } else if (const auto* r = sample_record<Polyline3D>(e)) {
    for (const Polyline3DVertex& v : r->vertices) add(v.location);
  } else if (const auto* r = sample_record<PolygonMesh>(e)) {
    for (const PolygonMeshVertex& v : r->vertices) add(v.location);
  } else if (const auto* r = sample_record<PolyfaceMesh>(e)) {
    for (const PolyfaceVertex& v : r->vertices) add(v.location);
  } else if (const auto* r = sample_record<Mesh>(e)) {
    for (Vector3 p : r->vertices) add(p);
  } else if (const auto* r = sample_record<Text>(e)) {
    text_samples(s.points, *r);
    if (r->alignment_point) add(sample_frame(r->normal).world(*r->alignment_point));
  } else if (const auto* r = sample_record<Attribute>(e)) {
    text_samples(s.points, *r);
    add(sample_frame(r->normal).world(r->alignment_point));
  } else if (const auto* r = sample_record<AttributeDefinition>(e)) {
    text_samples(s.points, *r);
    add(sample_frame(r->normal).world(r->alignment_point));
  } else if (const auto* r = sample_record<Shape>(e)) {
    glyph_samples(s.points, sample_frame(r->normal), r->insertion_point, r->size, r->rotation, r->width_factor,
                  r->oblique_angle, false, false);
  } else if (const auto* r = sample_record<MText>(e)) {
    frame_samples(s, r->insertion_point, mtext_axis(r->normal, r->rotation), r->normal, r->rect_width,
                  r->height);
    if (r->x_axis_direction) s.directions.push_back({*r->x_axis_direction, kHeld});
  } else if (const auto* r = sample_record<Tolerance>(e)) {
    frame_samples(s, r->insertion_point, r->direction, r->normal, r->text_height, r->text_height);
  } else if (const auto* r = sample_record<Table>(e)) {
    double width = 0, height = 0;
    for (const TableColumn& c : r->columns) width += c.width;
    for (const TableRow& row : r->rows) height += row.height;
    frame_samples(s, r->insertion_point, r->horizontal_direction, r->normal, width, -height);
  } else if (const auto* r = sample_record<Spline>(e)) {
    spline_samples(s, *r);
  } else if (const auto* r = sample_record<Helix>(e)) {
    spline_samples(s, r->spline);
    add(r->axis_base_point);
    add(r->start_point);
    s.directions.push_back({r->axis_vector, kHeld});
  } else if (const auto* r = sample_record<Dimension>(e)) {
    const DimensionBase& b = r->base();
    add(b.definition_point);
    add(sample_frame(b.normal).world(b.text_midpoint));
    if (const auto* k = std::get_if<LinearDimension>(&r->record)) {
      add(k->first_extension_point);
      add(k->second_extension_point);
      add(k->dimension_line_point);
    }
  } else if (const auto* r = sample_record<Hatch>(e)) {
    const SampleFrame f = sample_frame(r->normal);
    auto at = [&](Vector2 p) { return f.world({p.x, p.y, r->elevation}); };
    for (const HatchBoundaryPath& path : r->boundary_paths) {
      for (const HatchEdge& edge : path.edges) {
        if (const auto* line = std::get_if<HatchLineEdge>(&edge)) {
          add(at(line->start));
          add(at(line->end));
        } else if (const auto* poly = std::get_if<HatchPolylineEdge>(&edge)) {
          plane_polyline_samples(s, poly->vertices, poly->closed, r->normal, r->elevation,
                                 [](const HatchPolylineVertex& v) { return Vector2{v.x, v.y}; });
        }
      }
    }
    for (const Vector2& p : r->seed_points) add(at(p));
    // Each pattern line from its base point: the next line of its family, and the end of its first
    // dash along the line.
    for (const HatchPatternLine& line : r->pattern_lines) {
      add(at(line.base_point));
      add(at(line.base_point + line.offset));
      if (!line.dash_lengths.empty()) {
        const double d = std::fabs(line.dash_lengths[0]);
        add(at(line.base_point + Vector2{std::cos(line.angle), std::sin(line.angle)} * d));
      }
    }
  } else if (const auto* r = sample_record<Solid>(e)) {
    const SampleFrame f = sample_frame(r->normal);
    for (Vector3 p : {r->first_corner, r->second_corner, r->third_corner, r->fourth_corner}) add(f.world(p));
  } else if (const auto* r = sample_record<Face3D>(e)) {
    for (Vector3 p : {r->first_corner, r->second_corner, r->third_corner, r->fourth_corner}) add(p);
  } else if (const auto* r = sample_record<Insert>(e)) {
    // The block's origin and axes (scaled), and the origins of the cells of an array: the columns
    // step along the block's x axis, the rows along its y axis. The record holds a placement whose
    // axes stay at right angles; the origin, the x axis and the first row always.
    const SampleFrame f = sample_frame(r->normal);
    const double c = std::cos(r->rotation), sn = std::sin(r->rotation);
    const Vector3 x = f.x * c + f.y * sn, y = f.y * c - f.x * sn, z = f.n;
    const HeldWhen square{HeldWhen::kRightAngles, x, y, z};
    const Vector3 o = f.world(r->insertion_point);
    add(o);
    add(o + x * r->x_scale);
    s.points.push_back({o + y * r->y_scale, square});
    s.points.push_back({o + z * r->z_scale, square});
    const bool array = r->column_count >= 2 || r->row_count >= 2 || r->is_minsert;
    for (int i = 0; array && i < r->row_count; ++i)
      for (int j = 0; j < r->column_count; ++j)
        s.points.push_back({o + x * (j * r->column_spacing) + y * (i * r->row_spacing), i == 0 ? kHeld : square});
    for (const Attribute& a : r->attributes) text_samples(s.points, a);
  } else if (const auto* r = sample_record<Block>(e)) {
    add(r->base_point);
  } else if (const auto* r = sample_record<Ray>(e)) {
    add(r->base_point);
    s.directions.push_back({r->direction, kHeld});
  } else if (const auto* r = sample_record<Viewport>(e)) {
    add(r->center);
    const HeldWhen upright{HeldWhen::kUpright, {}, {}, {}};
    for (Vector3 corner : {Vector3{-r->width / 2, -r->height / 2, 0}, Vector3{r->width / 2, r->height / 2, 0}})
      s.points.push_back({r->center + corner, upright});
  } else if (const auto* r = sample_record<Leader>(e)) {
    for (Vector3 p : r->vertices) add(p);
    s.vectors.push_back({r->block_offset, kHeld});
    s.vectors.push_back({r->annotation_offset, kHeld});
    s.directions.push_back({r->horizontal_direction, kHeld});
  } else if (const auto* r = sample_record<MultiLeader>(e)) {
    const MultiLeaderContext& c = r->context;
    for (Vector3 p : {c.content_base_point, c.text_location, c.block_content_location, c.plane_origin}) add(p);
    for (const MultiLeaderRoot& root : c.roots) {
      add(root.connection_point);
      for (const MultiLeaderLine& line : root.lines)
        for (Vector3 p : line.vertices) add(p);
    }
    s.directions.push_back({c.text_direction, kHeld});
  } else if (const auto* r = sample_record<MLine>(e)) {
    // Each element starts its first parameter along the miter from the vertex.
    add(r->start_point);
    for (const MLineVertex& v : r->vertices) {
      add(v.position);
      for (const MLineElementParams& element : v.element_params)
        if (!element.params.empty()) add(v.position + unit_or_zero(v.miter) * element.params[0]);
      s.directions.push_back({v.direction, kHeld});
    }
  } else if (const auto* r = sample_record<RasterImage>(e)) {
    for (Vector3 p : {r->insertion_point, r->insertion_point + r->u_vector * r->width,
                      r->insertion_point + r->v_vector * r->height})
      add(p);
  } else if (const auto* r = sample_record<Wipeout>(e)) {
    for (Vector3 p : {r->insertion_point, r->insertion_point + r->u_vector * r->width,
                      r->insertion_point + r->v_vector * r->height})
      add(p);
  } else if (const auto* r = sample_record<Solid3D>(e)) {
    modeler_samples(s, r->reference_point, r->wires);
  } else if (const auto* r = sample_record<Surface>(e)) {
    modeler_samples(s, r->reference_point, r->wires);
  } else if (const auto* r = sample_record<Underlay>(e)) {
    // The clip lies in the horizontal plane of the insertion point, turned and scaled along its
    // own axes.
    add(r->insertion_point);
    const double c = std::cos(r->rotation), sn = std::sin(r->rotation);
    const HeldWhen flat{HeldWhen::kHorizontal, {c, sn, 0}, {-sn, c, 0}, {}};
    for (Vector2 q : r->clip_boundary) {
      s.points.push_back({r->insertion_point + Vector3{c * r->x_scale * q.x - sn * r->y_scale * q.y,
                                                       sn * r->x_scale * q.x + c * r->y_scale * q.y, 0},
                          flat});
    }
  } else if (const auto* r = sample_record<Ole2Frame>(e)) {
    add(r->upper_left);
    add(r->lower_right);
  } else if (const auto* r = sample_record<Light>(e)) {
    add(r->position);
    add(r->target);
  } else if (const auto* r = sample_record<SectionLine>(e)) {
    for (const SectionLineSegment& seg : r->segments) {
      add({seg.first_point.x, seg.first_point.y, seg.second_point.x});
      s.vectors.push_back({{seg.values[0], seg.values[1], seg.values[2]}, kHeld});
    }
    s.xy_points.push_back({{r->start_point.x, r->start_point.y, 0}, kHeld});
    s.xy_points.push_back({{r->end_point.x, r->end_point.y, 0}, kHeld});
  } else if (const auto* r = sample_record<DrawingView>(e)) {
    s.xy_points.push_back({{r->base_point.x, r->base_point.y, 0}, kHeld});
    const HeldWhen aligned{HeldWhen::kAxisAligned, {}, {}, {}};
    s.xy_points.push_back({{r->first_corner.x, r->first_corner.y, 0}, aligned});
    s.xy_points.push_back({{r->second_corner.x, r->second_corner.y, 0}, aligned});
  } else if (const auto* r = sample_record<ExtendedEntity>(e)) {
    if (const auto* section = std::get_if<SectionObjectData>(&r->data)) {
      for (Vector3 p : section->vertices) add(p);
      for (Vector3 p : section->back_line_vertices) add(p);
    }
  }
  return s;
}

// Whether p lies on the curve, within its sweep: p - c = x a + y b with x² + y² = 1 and the angle of
// (x, y) inside the sweep, each to within `tolerance`.
inline ::testing::AssertionResult on_curve(const SampledCurve& k, Vector3 p, double tolerance) {
  const Vector3 d = p - k.c;
  const double aa = dot(k.a, k.a), ab = dot(k.a, k.b), bb = dot(k.b, k.b);
  const double det = aa * bb - ab * ab;
  if (!(std::fabs(det) > 0)) return ::testing::AssertionFailure() << "a flat curve";
  const double x = (bb * dot(k.a, d) - ab * dot(k.b, d)) / det;
  const double y = (aa * dot(k.b, d) - ab * dot(k.a, d)) / det;
  const Vector3 off = d - k.a * x - k.b * y;
  std::ostringstream where;
  where << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  if (std::sqrt(dot(off, off)) > tolerance)
    return ::testing::AssertionFailure() << where.str() << " off the plane";
  if (std::fabs(std::hypot(x, y) - 1) > tolerance)
    return ::testing::AssertionFailure() << where.str() << " off the curve";
  if (!k.closed) {
    double t = std::fmod(std::atan2(y, x) - k.t0, 2 * std::numbers::pi);
    if (t < -tolerance) t += 2 * std::numbers::pi;
    if (t > k.sweep + tolerance && t < 2 * std::numbers::pi - tolerance)
      return ::testing::AssertionFailure() << where.str() << " outside the sweep";
  }
  return ::testing::AssertionSuccess();
}

// The factor of lengths in the plane of `normal` under m: the square root of the factor of its
// areas (the factor of every length when the map keeps the plane's shapes).
inline double plane_scale(const Matrix4& m, Vector3 normal) {
  const SampleFrame f = sample_frame(normal);
  const Vector3 area = cross(linear_part(m, f.x), linear_part(m, f.y));
  return std::sqrt(std::sqrt(dot(area, area)));
}

// Whether `after` is `before` mapped by m, sample by sample: each sample that the record holds under
// m equals the matrix applied to the sample before (points with the whole matrix, vectors with its
// 3x3 part, directions as unit vectors, xy points in x and y); widths follow the scale of their
// plane; every mapped point of the curve before lies on the curve after, and for an open curve the
// ends after are the mapped ends before (in either order: a reflection reverses the run of the
// curve). `tolerance` is relative to the size of the values compared.
inline void expect_mapped_samples(const Entity& before, const Entity& after, const Matrix4& m,
                                  double tolerance = 1e-9) {
  const EntitySamples was = entity_samples(before);
  const EntitySamples is = entity_samples(after);
  auto tol = [&](Vector3 v) { return tolerance * std::max(1.0, std::sqrt(dot(v, v))); };
  ASSERT_EQ(is.points.size(), was.points.size());
  for (std::size_t i = 0; i < was.points.size(); ++i) {
    if (!was.points[i].when.holds(m)) continue;
    const Vector3 want = m.transform_point(was.points[i].v);
    EXPECT_TRUE(near(is.points[i].v, want, tol(want))) << "point " << i;
  }
  ASSERT_EQ(is.directions.size(), was.directions.size());
  for (std::size_t i = 0; i < was.directions.size(); ++i) {
    if (!was.directions[i].when.holds(m)) continue;
    EXPECT_TRUE(near(unit_or_zero(is.directions[i].v), unit_or_zero(linear_part(m, was.directions[i].v)),
                     tolerance))
        << "direction " << i;
  }
  ASSERT_EQ(is.vectors.size(), was.vectors.size());
  for (std::size_t i = 0; i < was.vectors.size(); ++i) {
    const Vector3 want = linear_part(m, was.vectors[i].v);
    EXPECT_TRUE(near(is.vectors[i].v, want, tol(want))) << "vector " << i;
  }
  ASSERT_EQ(is.xy_points.size(), was.xy_points.size());
  for (std::size_t i = 0; i < was.xy_points.size(); ++i) {
    if (!was.xy_points[i].when.holds(m)) continue;
    Vector3 want = m.transform_point(was.xy_points[i].v);
    want.z = 0;
    EXPECT_TRUE(near(is.xy_points[i].v, want, tol(want))) << "xy point " << i;
  }
  ASSERT_EQ(is.lengths.size(), was.lengths.size());
  for (std::size_t i = 0; i < was.lengths.size(); ++i) {
    const double want = was.lengths[i].value * plane_scale(m, was.lengths[i].normal);
    EXPECT_NEAR(is.lengths[i].value, want, tolerance * std::max(1.0, std::fabs(want))) << "length " << i;
  }
  ASSERT_EQ(is.curve.has_value(), was.curve.has_value());
  if (!was.curve) return;
  const double curve_tolerance = tol(m.transform_point(was.curve->c)) + tol(linear_part(m, was.curve->a));
  for (int i = 0; i <= 12; ++i) {
    const double t = was.curve->t0 + was.curve->sweep * i / 12;
    EXPECT_TRUE(on_curve(*is.curve, m.transform_point(was.curve->at(t)), curve_tolerance)) << "sample " << i;
  }
  EXPECT_EQ(is.curve->closed, was.curve->closed);
  if (was.curve->closed || is.curve->closed) return;
  const Vector3 start = m.transform_point(was.curve->at(was.curve->t0));
  const Vector3 end = m.transform_point(was.curve->at(was.curve->t0 + was.curve->sweep));
  const Vector3 got_start = is.curve->at(is.curve->t0);
  const Vector3 got_end = is.curve->at(is.curve->t0 + is.curve->sweep);
  const bool same = near(got_start, start, curve_tolerance) && near(got_end, end, curve_tolerance);
  const bool swapped = near(got_start, end, curve_tolerance) && near(got_end, start, curve_tolerance);
  EXPECT_TRUE(same || swapped) << "the ends of the curve";
}

}  // namespace korvidan::testing
