#pragma once
// Points sampled on the records of the kinds the preview does not draw, and on the fields it does not
// draw from, worked out here from the records' own fields (the arbitrary-axis frame, the glyph axes of
// a shape, the frames of tolerances and tables, the camera of a viewport), so that a test can compare
// a transformed entity with the matrix applied to the entity before. What the preview draws is held
// to the law by its own scene (preview/tests/geometry_law_scene_test.cpp); these samples check what no
// scene shows.
//
// A record gives samples that correspond one to one (points, corners, the glyph frame of a shape, the
// frame of a table), unit directions (axes), vectors (offsets between points), points of which only
// x and y are kept, and values that no map moves (`fixed`). Each sample says under which maps the
// record can hold its image (docs/geometry-limits.md): most under every map, some only under maps
// that keep a shape the record cannot store otherwise.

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

// A normal without a direction stands for the world's plane, as the preview draws it.
inline SampleFrame sample_frame(Vector3 normal) {
  const Vector3 n = dot(normal, normal) > 0 ? unit_or_zero(normal) : Vector3{0, 0, 1};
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
    kHorizontal,   // the images of the axes a and b stay at right angles, and a horizontal plane
                   // stays horizontal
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

struct EntitySamples {
  std::vector<Sample> points;
  std::vector<Sample> directions;  // compared as unit vectors
  std::vector<Sample> vectors;     // mapped by the 3x3 part alone
  std::vector<Sample> xy_points;   // only x and y are kept
  std::vector<Vector3> fixed;      // values that no map moves
};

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

// A frame of an x direction and a normal (TOLERANCE, ACAD_TABLE): the point, and `along`
// down the x axis and `up` up the axis at right angles to it in the plane.
inline void frame_samples(EntitySamples& s, Vector3 at, Vector3 x_axis, Vector3 normal, double along,
                          double up) {
  const Vector3 x = unit_or_zero(x_axis);
  const Vector3 y = cross(sample_frame(normal).n, x);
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

// Samples of the kinds the preview does not draw (BLOCK's base point included; ENDBLK, SEQEND and
// UNKNOWN have none); the kinds it draws give none here.
inline EntitySamples entity_samples(const Entity& e) {
  EntitySamples s;
  auto add = [&](Vector3 p) { s.points.push_back({p, kHeld}); };
  if (const auto* r = sample_record<Point>(e)) {
    add(r->location);
  } else if (const auto* r = sample_record<PolygonMesh>(e)) {
    for (const PolygonMeshVertex& v : r->vertices) add(v.location);
  } else if (const auto* r = sample_record<PolyfaceMesh>(e)) {
    for (const PolyfaceVertex& v : r->vertices) add(v.location);
  } else if (const auto* r = sample_record<Mesh>(e)) {
    for (Vector3 p : r->vertices) add(p);
  } else if (const auto* r = sample_record<Shape>(e)) {
    glyph_samples(s.points, sample_frame(r->normal), r->insertion_point, r->size, r->rotation,
                  r->width_factor, r->oblique_angle, false, false);
  } else if (const auto* r = sample_record<Tolerance>(e)) {
    frame_samples(s, r->insertion_point, r->direction, r->normal, r->text_height, r->text_height);
  } else if (const auto* r = sample_record<Table>(e)) {
    double width = 0, height = 0;
    for (const TableColumn& c : r->columns) width += c.width;
    for (const TableRow& row : r->rows) height += row.height;
    frame_samples(s, r->insertion_point, r->horizontal_direction, r->normal, width, -height);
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
  } else if (const auto* r = sample_record<Block>(e)) {
    add(r->base_point);
  } else if (const auto* r = sample_record<Ray>(e)) {
    add(r->base_point);
    s.directions.push_back({r->direction, kHeld});
  } else if (const auto* r = sample_record<Viewport>(e)) {
    // The window lies in paper space; the camera it looks through, in model space, stays.
    add(r->center);
    const HeldWhen upright{HeldWhen::kUpright, {}, {}, {}};
    for (Vector3 corner : {Vector3{-r->width / 2, -r->height / 2, 0}, Vector3{r->width / 2, r->height / 2, 0}})
      s.points.push_back({r->center + corner, upright});
    for (Vector3 v : {r->view_target, r->view_direction, r->ucs_origin, r->ucs_x_axis, r->ucs_y_axis})
      s.fixed.push_back(v);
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
      // The dogleg runs from the connection point along its direction for its length.
      s.vectors.push_back({unit_or_zero(root.dogleg_vector) * root.dogleg_length, kHeld});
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

// Whether `after` is `before` mapped by m, sample by sample: each sample that the record holds under
// m equals the matrix applied to the sample before (points with the whole matrix, vectors with its
// 3x3 part, directions as unit vectors, xy points in x and y), and what no map moves stays as it
// was. `tolerance` is relative to the size of the values compared.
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
  ASSERT_EQ(is.fixed.size(), was.fixed.size());
  for (std::size_t i = 0; i < was.fixed.size(); ++i)
    EXPECT_EQ(is.fixed[i], was.fixed[i]) << "fixed value " << i;
}

}  // namespace korvidan::testing
