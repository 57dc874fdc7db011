#pragma once
// Points sampled on entity records, worked out here from the records' own fields (the
// arbitrary-axis frame and the glyph axes written out again, not taken from the library), so that a
// test can compare a transformed entity with the matrix applied to the entity before.
//
// A record gives two kinds of samples: points that correspond one to one (polyline vertices, the
// corners of a solid, the glyph frame of a text), and for a circle, arc or ellipse the curve itself,
// whose parameters a transformation may shift (an ellipse turned to its own axes), so that its
// points are compared by lying on the other curve.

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

// The curve c + cos t a + sin t b for t from t0 on through the sweep (2 pi for a closed curve).
struct SampledCurve {
  Vector3 c, a, b;
  double t0 = 0;
  double sweep = 2 * std::numbers::pi;
  bool closed = true;
  Vector3 at(double t) const { return c + a * std::cos(t) + b * std::sin(t); }
};

struct EntitySamples {
  std::vector<Vector3> points;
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
inline void glyph_samples(std::vector<Vector3>& out, const SampleFrame& f, Vector3 at, double height,
                          double rotation, double width, double oblique, bool backward, bool upside_down) {
  const Vector3 x{std::cos(rotation), std::sin(rotation), 0};
  const Vector3 y{-x.y, x.x, 0};
  const Vector3 along = x * (height * width * (backward ? -1 : 1));
  const Vector3 up = (x * std::tan(oblique) + y) * (height * (upside_down ? -1 : 1));
  out.push_back(f.world(at));
  out.push_back(f.world(at + along));
  out.push_back(f.world(at + up));
}

template <class R>
const R* sample_record(const Entity& e) {
  return find_record<R>(e, std::make_index_sequence<kEntityKindCount>{});
}

// Samples of the kinds the plane tests look at; other kinds give none.
inline EntitySamples entity_samples(const Entity& e) {
  EntitySamples s;
  if (const auto* r = sample_record<Circle>(e)) {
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
  } else if (const auto* r = sample_record<LwPolyline>(e)) {
    const SampleFrame f = sample_frame(r->normal);
    for (const LwPolylineVertex& v : r->vertices)
      s.points.push_back(f.world({v.location.x, v.location.y, r->elevation}));
  } else if (const auto* r = sample_record<Polyline2D>(e)) {
    // The vertices at their own heights, and again at the polyline's elevation, which places the
    // drawn plane.
    const SampleFrame f = sample_frame(r->normal);
    for (const Polyline2DVertex& v : r->vertices) s.points.push_back(f.world(v.location));
    for (const Polyline2DVertex& v : r->vertices)
      s.points.push_back(f.world({v.location.x, v.location.y, r->elevation}));
  } else if (const auto* r = sample_record<Solid>(e)) {
    const SampleFrame f = sample_frame(r->normal);
    for (Vector3 p : {r->first_corner, r->second_corner, r->third_corner, r->fourth_corner})
      s.points.push_back(f.world(p));
  } else if (const auto* r = sample_record<Text>(e)) {
    const SampleFrame f = sample_frame(r->normal);
    glyph_samples(s.points, f, r->insertion_point, r->height, r->rotation,
                  r->width_factor == 0 ? 1 : r->width_factor, r->oblique_angle,
                  (r->generation_flags & 2) != 0, (r->generation_flags & 4) != 0);
    if (r->alignment_point) s.points.push_back(f.world(*r->alignment_point));
  } else if (const auto* r = sample_record<Shape>(e)) {
    const SampleFrame f = sample_frame(r->normal);
    glyph_samples(s.points, f, r->insertion_point, r->size, r->rotation, r->width_factor, r->oblique_angle,
                  false, false);
  } else if (const auto* r = sample_record<Hatch>(e)) {
    const SampleFrame f = sample_frame(r->normal);
    auto at = [&](double x, double y) { s.points.push_back(f.world({x, y, r->elevation})); };
    for (const HatchBoundaryPath& path : r->boundary_paths) {
      for (const HatchEdge& edge : path.edges) {
        if (const auto* line = std::get_if<HatchLineEdge>(&edge)) {
          at(line->start.x, line->start.y);
          at(line->end.x, line->end.y);
        } else if (const auto* poly = std::get_if<HatchPolylineEdge>(&edge)) {
          for (const HatchPolylineVertex& v : poly->vertices) at(v.x, v.y);
        }
      }
    }
    for (const Vector2& p : r->seed_points) at(p.x, p.y);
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

// Whether `after` is `before` mapped by m, sample by sample: the corresponding points equal the
// matrix applied to the points before; every mapped point of the curve before lies on the curve
// after, and for an open curve the ends after are the mapped ends before (in either order: a
// reflection reverses the run of the curve).
inline void expect_mapped_samples(const Entity& before, const Entity& after, const Matrix4& m,
                                  double tolerance = 1e-9) {
  const EntitySamples was = entity_samples(before);
  const EntitySamples is = entity_samples(after);
  ASSERT_EQ(is.points.size(), was.points.size());
  for (std::size_t i = 0; i < was.points.size(); ++i)
    EXPECT_TRUE(near(is.points[i], m.transform_point(was.points[i]), tolerance)) << "point " << i;
  ASSERT_EQ(is.curve.has_value(), was.curve.has_value());
  if (!was.curve) return;
  for (int i = 0; i <= 12; ++i) {
    const double t = was.curve->t0 + was.curve->sweep * i / 12;
    EXPECT_TRUE(on_curve(*is.curve, m.transform_point(was.curve->at(t)), tolerance)) << "sample " << i;
  }
  EXPECT_EQ(is.curve->closed, was.curve->closed);
  if (was.curve->closed || is.curve->closed) return;
  const Vector3 start = m.transform_point(was.curve->at(was.curve->t0));
  const Vector3 end = m.transform_point(was.curve->at(was.curve->t0 + was.curve->sweep));
  const Vector3 got_start = is.curve->at(is.curve->t0);
  const Vector3 got_end = is.curve->at(is.curve->t0 + is.curve->sweep);
  const bool same = near(got_start, start, tolerance) && near(got_end, end, tolerance);
  const bool swapped = near(got_start, end, tolerance) && near(got_end, start, tolerance);
  EXPECT_TRUE(same || swapped) << "the ends of the curve";
}

}  // namespace korvidan::testing
