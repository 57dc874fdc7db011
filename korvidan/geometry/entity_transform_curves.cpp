// Transformation of points, curves and polylines, and the short bodies of the kinds whose records
// are plain point lists (3D polylines, polygon meshes, blocks, lights, section lines, drawing views).
#include <algorithm>
#include <cmath>
#include <limits>

#include "korvidan/geometry/angles.h"
#include "korvidan/geometry/ellipse_axes.h"
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/transform_rules.h"

namespace korvidan {

namespace {

void scale_widths(double s, double& start, double& end) {
  start *= s;
  end *= s;
}

// A circle or arc of radius r centred at c in the plane of its normal, as the ELLIPSE of the same
// curve in world coordinates: major axis r along the plane's X axis, ratio 1, its parameters the
// arc's angles.
Ellipse ellipse_of_curve(const EntityCommon& common, Vector3 center, double radius, Vector3 normal,
                         double start, double end) {
  const Matrix3 frame = drawn_frame(normal);
  Ellipse e;
  e.common = common;
  e.center = frame.to_world(center);
  e.major_axis = frame.column(0) * radius;
  e.ratio = 1.0;
  e.start_parameter = start;
  e.end_parameter = end;
  e.normal = normal;
  return e;
}

}  // namespace

// A thickness extrudes along the normal: it follows the stretch of the normal (normal_stretch).
void apply_matrix(Point& r, const Matrix4& m) {
  const Vector3 normal = r.normal;
  map_point(m, r.location);
  map_normal(m, r.normal);
  scale_thickness(m, normal, r.normal, r.thickness);
  r.x_axis_angle = plane_angle(m, normal, r.normal, r.x_axis_angle);
}

void apply_matrix(Line& r, const Matrix4& m) {
  const Vector3 normal = r.normal;
  map_point(m, r.start);
  map_point(m, r.end);
  map_normal(m, r.normal);
  scale_thickness(m, normal, r.normal, r.thickness);
}

void apply_matrix(Ray& r, const Matrix4& m) {
  map_point(m, r.base_point);
  map_unit(m, r.direction);
}

Ellipse ellipse_of(const Circle& r) {
  return ellipse_of_curve(r.common, r.center, r.radius, r.normal, 0.0, kTwoPi);
}

Ellipse ellipse_of(const Arc& r) {
  // Angles further apart than a turn count modulo a turn, as the arc is drawn: the ellipse, which
  // would sweep round more than once, runs through the arc's own sweep.
  const double end = std::fabs(r.end_angle - r.start_angle) > kTwoPi
                         ? r.start_angle + arc_sweep(r.start_angle, r.end_angle)
                         : r.end_angle;
  return ellipse_of_curve(r.common, r.center, r.radius, r.normal, r.start_angle, end);
}

bool stays_circular(const Circle& r, const Matrix4& m) {
  return conformal_on_plane(m, r.normal);
}

bool stays_circular(const Arc& r, const Matrix4& m) {
  return conformal_on_plane(m, r.normal);
}

void apply_matrix(Circle& r, const Matrix4& m) {
  const OcsPointMap ocs(m, r.normal);
  r.center = ocs(r.center);
  r.radius *= ocs.length_scale();
  scale_thickness(ocs, r.thickness);
  r.normal = ocs.new_normal();
}

void apply_matrix(Arc& r, const Matrix4& m) {
  // The arc's image under a map conformal on its plane is an arc of the same sweep. Its angles are
  // directions of the plane: the start is the image of its direction, measured in the new plane,
  // and the end is the start plus the sweep it was drawn with (arc_end). Measuring the end afresh
  // too would lose a whole turn (its two ends are one point). A radius that a file gives negative
  // is drawn across the centre, and stays so: the radius is a length of the plane, scaled with its
  // sign, so measuring the angle from the mapped point would turn the arc half round. A reflection
  // reverses the run of the arc: it then starts at the image of its end, so that it still runs
  // counter-clockwise.
  const OcsPointMap ocs(m, r.normal);
  const double sweep = arc_sweep(r.start_angle, r.end_angle);
  r.start_angle = ocs.angle(reflects(m) ? r.end_angle : r.start_angle);
  r.end_angle = arc_end(r.start_angle, sweep);
  r.center = ocs(r.center);
  r.radius *= ocs.length_scale();
  scale_thickness(ocs, r.thickness);
  r.normal = ocs.new_normal();
}

void apply_matrix(Ellipse& r, const Matrix4& m) {
  // Both axes follow the matrix; their images are conjugate half-diameters of the new ellipse, whose
  // own axes they are turned to.
  const Vector3 a = r.major_axis;
  const Vector3 across = cross(drawn_normal(r.normal), a);
  const double across_squared = length_squared(across);
  Vector3 b = across * (length(a) * r.ratio);
  if (across_squared > 0.0) b = b * (1.0 / std::sqrt(across_squared));
  const Vector3 a2 = m.transform_direction(a);
  const Vector3 b2 = m.transform_direction(b);
  const PrincipalAxes<Vector3> axes = principal_axes(a2, b2);

  // The normal stays on the side of the mapped one. Under a reflection the mapped axes turn the
  // other way about it, so the curve runs through its parameters the other way: they are negated
  // and swapped, as an arc's ends are swapped. A closed ellipse keeps its range.
  const Vector3 plane = normalized_or_same(cross(a2, b2));
  const bool mirrored = reflects(m);
  const double sweep = r.end_parameter - r.start_parameter;
  const bool closed = std::fabs(sweep - kTwoPi) < 1e-10;
  if (length_squared(plane) > 0.0) {
    r.normal = mirrored ? -plane : plane;
    if (mirrored && !closed) {
      const double start = r.start_parameter;
      r.start_parameter = axes.turn - r.end_parameter;
      r.end_parameter = axes.turn - start;
    } else {
      r.start_parameter -= axes.turn;
      r.end_parameter -= axes.turn;
    }
  } else {
    map_unit(m, r.normal);  // the ellipse is flattened to a line: no plane to keep
  }
  const double major_length = length(axes.major);
  r.ratio = major_length > 1e-12 ? length(axes.minor) / major_length : 1.0;
  r.major_axis = axes.major;
  map_point(m, r.center);
}

void apply_matrix(Spline& r, const Matrix4& m) {
  for (Vector3& p : r.control_points) map_point(m, p);
  for (Vector3& p : r.fit_points) map_point(m, p);
  // The end tangents bend a curve through its fit points; they are directions, kept of unit length
  // (an unset, zero tangent stays unset).
  map_unit(m, r.start_tangent);
  map_unit(m, r.end_tangent);
  map_normal(m, r.normal);
  // Tolerances of space: distances with no direction of their own. The knot tolerance is one of the
  // curve's parameter, which no map changes.
  const double space = space_scale(m);
  r.control_point_tolerance *= space;
  r.fit_tolerance *= space;
}

// The helix winds about its axis: its radius is a length of the plane across the axis, its turn
// height a length along the axis, and a reflection turns a right-handed winding into a left-handed
// one.
void apply_matrix(Helix& r, const Matrix4& m) {
  apply_matrix(r.spline, m);
  map_extended_data(r.spline.common, m);
  map_point(m, r.axis_base_point);
  map_point(m, r.start_point);
  r.radius *= OcsPointMap(m, r.axis_vector).length_scale();
  r.turn_height *= stretch_along(m, r.axis_vector, space_scale(m));
  if (reflects(m)) r.right_handed = !r.right_handed;
  map_unit(m, r.axis_vector);
}

// The polylines drawn in the plane of their normal: the vertices by the object coordinate rule, the
// bulges by the reflection, the widths by the scale of the plane. The elevation is the height of
// the image of the old plane's origin in the new frame, which every vertex of the plane shares.
void apply_matrix(LwPolyline& r, const Matrix4& m) {
  const OcsPointMap ocs(m, r.normal);
  const bool mirrored = reflects(m);
  const double s = ocs.length_scale();
  for (LwPolylineVertex& v : r.vertices) {
    const Vector3 q = ocs({v.location.x, v.location.y, r.elevation});
    v.location = {q.x, q.y};
    v.bulge = transform_bulge(v.bulge, mirrored);
    scale_widths(s, v.start_width, v.end_width);
  }
  r.constant_width *= s;
  r.elevation = ocs({0, 0, r.elevation}).z;
  scale_thickness(ocs, r.thickness);
  r.normal = ocs.new_normal();
}

void apply_matrix(Polyline2D& r, const Matrix4& m) {
  const OcsPointMap ocs(m, r.normal);
  const bool mirrored = reflects(m);
  const double s = ocs.length_scale();
  // The polyline is drawn in the plane of its elevation, whatever height its vertices hold (files
  // write 0 there): each vertex is mapped where it is drawn and takes the new elevation.
  for (Polyline2DVertex& v : r.vertices) {
    v.location = ocs({v.location.x, v.location.y, r.elevation});
    v.bulge = transform_bulge(v.bulge, mirrored);
    v.tangent_direction = ocs.angle(v.tangent_direction);
    scale_widths(s, v.start_width, v.end_width);
  }
  scale_widths(s, r.default_start_width, r.default_end_width);
  r.elevation = ocs({0, 0, r.elevation}).z;
  scale_thickness(ocs, r.thickness);
  r.normal = ocs.new_normal();
}

void apply_matrix(PolyfaceMesh& r, const Matrix4& m) {
  for (PolyfaceVertex& v : r.vertices) {
    map_point(m, v.location);
    map_extended_data(v.common, m);
  }
  for (PolyfaceFace& f : r.faces) map_extended_data(f.common, m);
  map_normal(m, r.normal);
}

void apply_matrix(Mesh& r, const Matrix4& m) {
  for (Vector3& p : r.vertices) map_point(m, p);
}

void apply_reflection(Mesh& r, const Matrix4& m) {
  apply_matrix(r, m);
  for (MeshFace& face : r.faces) std::reverse(face.begin(), face.end());
}

void apply_matrix(Polyline& r, const Matrix4& m) {
  for (PolylinePoint& v : r.vertices) map_point(m, v.location);
}

void apply_matrix(Polyline3D& r, const Matrix4& m) {
  for (Polyline3DVertex& v : r.vertices) map_point(m, v.location);
  map_normal(m, r.normal);
}

void apply_matrix(PolygonMesh& r, const Matrix4& m) {
  for (PolygonMeshVertex& v : r.vertices) {
    map_point(m, v.location);
    map_extended_data(v.common, m);
  }
  map_normal(m, r.normal);
}

void apply_matrix(Block& r, const Matrix4& m) {
  map_point(m, r.base_point);
}
void apply_matrix(BlockEnd&, const Matrix4&) {}
void apply_matrix(SequenceEnd&, const Matrix4&) {}
void apply_matrix(UnknownEntity&, const Matrix4&) {}

void apply_matrix(Light& r, const Matrix4& m) {
  map_point(m, r.position);
  map_point(m, r.target);
  // The attenuation runs out from the light in every direction: its distances follow the scale of
  // space.
  const double space = space_scale(m);
  r.attenuation_start *= space;
  r.attenuation_end *= space;
}

void apply_matrix(SectionLine& r, const Matrix4& m) {
  for (SectionLineSegment& s : r.segments) {
    // Seven reals: the first three a point, the last three a direction; the fourth is neither.
    const Vector3 q{s.first_point.x, s.first_point.y, s.second_point.x};
    const Vector3 d{s.values[0], s.values[1], s.values[2]};
    const Vector3 q2 = m.transform_point(q);
    const Vector3 d2 = m.transform_point(q + d) - q2;
    s.first_point = {q2.x, q2.y};
    s.second_point.x = q2.z;
    s.values = {d2.x, d2.y, d2.z};
  }
  const Vector3 start = m.transform_point({r.start_point.x, r.start_point.y, 0});
  const Vector3 end = m.transform_point({r.end_point.x, r.end_point.y, 0});
  r.start_point = {start.x, start.y};
  r.end_point = {end.x, end.y};
}

void apply_matrix(DrawingView& r, const Matrix4& m) {
  // The border stays an axis-aligned rectangle: the one around the four mapped corners.
  constexpr double inf = std::numeric_limits<double>::infinity();
  const Vector2 a = r.first_corner;
  const Vector2 b = r.second_corner;
  const Vector2 corners[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
  Vector2 lo{inf, inf};
  Vector2 hi{-inf, -inf};
  for (const Vector2& c : corners) {
    const Vector3 p = m.transform_point({c.x, c.y, 0});
    lo = {nan_min(lo.x, p.x), nan_min(lo.y, p.y)};
    hi = {nan_max(hi.x, p.x), nan_max(hi.y, p.y)};
  }
  r.first_corner = lo;
  r.second_corner = hi;
  const Vector3 base = m.transform_point({r.base_point.x, r.base_point.y, 0});
  r.base_point = {base.x, base.y};
}

}  // namespace korvidan
