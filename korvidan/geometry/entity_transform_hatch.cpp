// Transformation of a HATCH. Its boundary, seed points and pattern are plane values in the object
// coordinate system of its normal at the height of its elevation: each is carried through the
// matrix into the plane of the new normal. A reflection reverses the sense of curved edges and
// bulges; a map that is not conformal in the hatch plane turns circular arcs into elliptic ones.
#include <cmath>

#include "korvidan/geometry/angles.h"
#include "korvidan/geometry/ellipse_axes.h"
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/transform_rules.h"

namespace korvidan {

namespace {

// An angle brought into [0, 2 pi).
double wrap(double angle) {
  const double r = std::fmod(angle, kTwoPi);
  return r < 0 ? r + kTwoPi : r;
}

double length2(Vector2 v) {
  return std::hypot(v.x, v.y);
}

Vector2 unit_in_plane(Vector2 v) {
  const double l = length2(v);
  return l > 0 ? v * (1.0 / l) : v;
}

// What the whole hatch shares: the map of its plane (the object coordinate rule at the height of
// its elevation, the new normal at right angles to the image of the plane), the length of the image
// of the plane's X axis, and whether the map is conformal in the plane and whether it reflects it.
// Computed once per hatch.
class HatchPlaneMap {
 public:
  HatchPlaneMap(const Matrix4& m, const Hatch& hatch) : ocs_(m, hatch.normal), elevation_(hatch.elevation) {
    const Vector2 u = ocs_.plane_direction({1, 0});
    const Vector2 v = ocs_.plane_direction({0, 1});
    s_u_ = length2(u);
    mirrored_ = u.x * v.y < u.y * v.x;
  }

  Vector2 point(Vector2 p) const {
    const Vector3 q = ocs_({p.x, p.y, elevation_});
    return {q.x, q.y};
  }
  Vector2 direction(Vector2 d) const { return ocs_.plane_direction(d); }
  double angle(double a) const { return ocs_.angle(a); }
  // The new elevation: the height of the mapped origin of the old plane.
  double elevation() const { return ocs_({0, 0, elevation_}).z; }

  Vector3 new_normal() const { return ocs_.new_normal(); }
  double s_u() const { return s_u_; }
  double length_scale() const { return ocs_.length_scale(); }
  bool conformal() const { return ocs_.conformal(); }
  bool mirrored() const { return mirrored_; }

 private:
  OcsPointMap ocs_;
  double elevation_;
  double s_u_ = 0;
  bool mirrored_ = false;
};

// An elliptic edge's point at parameter t is c + cos t A + sin t B, B the minor axis a quarter turn
// counter-clockwise from A; a clockwise edge stores the negated parameters of the points it runs
// through. Both axes follow the map to two conjugate half-diameters, which are turned to the image's
// own axes, moving the parameters by that turn. When the images turn the other way round (the map
// mirrors the plane), the curve runs through its parameters the other way: the sense is inverted and
// the stored angles, being negated once more by it, stay as they were.
void map_elliptic_arc(const HatchPlaneMap& map, HatchEllipticArcEdge& e) {
  const double sweep = e.end_angle - e.start_angle;
  e.center = map.point(e.center);
  const Vector2 a = e.major_axis;
  const double a_len = length2(a);
  Vector2 b{-a.y, a.x};
  if (a_len * a_len > 0) b = b * (1.0 / a_len);
  b = b * (e.minor_ratio * a_len);
  const Vector2 a2 = map.direction(a);
  const Vector2 b2 = map.direction(b);
  const PrincipalAxes<Vector2> axes = principal_axes(a2, b2);
  const double t0 = e.counterclockwise ? e.start_angle - axes.turn : e.start_angle + axes.turn;
  if (a2.x * b2.y - a2.y * b2.x < 0) e.counterclockwise = !e.counterclockwise;
  const double major_len = length2(axes.major);
  e.major_axis = axes.major;
  e.minor_ratio = major_len <= 1e-12 ? 1.0 : length2(axes.minor) / major_len;
  e.start_angle = wrap(t0);
  e.end_angle = sweep + e.start_angle;
}

// A circular arc stays circular under a conformal map; otherwise it becomes the elliptic arc of
// its image. Returns the edge that takes its place.
HatchEdge map_circular_arc(const HatchPlaneMap& map, const HatchCircularArcEdge& arc) {
  if (!map.conformal()) {
    // The circle as an ellipse of ratio 1 with its major axis along the plane's X axis: its
    // parameters are the arc's angles, stored the same way for either sense.
    HatchEllipticArcEdge out;
    out.center = arc.center;
    out.major_axis = {arc.radius, 0};
    out.minor_ratio = 1.0;
    out.start_angle = arc.start_angle;
    out.end_angle = arc.end_angle;
    out.counterclockwise = arc.counterclockwise;
    map_elliptic_arc(map, out);
    return out;
  }
  const double sweep = arc.end_angle - arc.start_angle;
  const double a = arc.counterclockwise ? arc.start_angle : -arc.start_angle;
  const bool ccw = arc.counterclockwise != map.mirrored();
  double turned = map.angle(a);
  if (turned < 0) turned += kTwoPi;
  HatchCircularArcEdge out = arc;
  out.center = map.point(arc.center);
  out.start_angle = ccw ? wrap(turned) : wrap(-turned);
  out.end_angle = out.start_angle + sweep;
  out.radius = arc.radius * map.s_u();
  out.counterclockwise = ccw;
  return out;
}

}  // namespace

void apply_matrix(Hatch& r, const Matrix4& m) {
  const HatchPlaneMap map(m, r);
  for (HatchBoundaryPath& path : r.boundary_paths) {
    for (HatchEdge& edge : path.edges) {
      if (auto* line = std::get_if<HatchLineEdge>(&edge)) {
        line->start = map.point(line->start);
        line->end = map.point(line->end);
      } else if (auto* poly = std::get_if<HatchPolylineEdge>(&edge)) {
        for (HatchPolylineVertex& v : poly->vertices) {
          const Vector2 p = map.point({v.x, v.y});
          v.x = p.x;
          v.y = p.y;
          v.bulge = transform_bulge(v.bulge, map.mirrored());
        }
      } else if (auto* spline = std::get_if<HatchSplineEdge>(&edge)) {
        for (HatchControlPoint& c : spline->control_points) {
          const Vector2 p = map.point({c.x, c.y});
          c.x = p.x;
          c.y = p.y;
        }
        for (Vector2& p : spline->fit_points) p = map.point(p);
        spline->start_tangent = map.direction(spline->start_tangent);
        spline->end_tangent = map.direction(spline->end_tangent);
      } else if (auto* arc = std::get_if<HatchCircularArcEdge>(&edge)) {
        edge = map_circular_arc(map, *arc);
      } else if (auto* ellipse = std::get_if<HatchEllipticArcEdge>(&edge)) {
        map_elliptic_arc(map, *ellipse);
      }
    }
  }
  for (Vector2& p : r.seed_points) p = map.point(p);
  r.pattern_angle = map.angle(r.pattern_angle);
  r.pattern_scale *= map.length_scale();
  r.pixel_size *= map.length_scale();
  for (HatchPatternLine& line : r.pattern_lines) {
    line.base_point = map.point(line.base_point);
    // A dash runs along its own line: it follows the stretch of the plane along that line.
    const double along = length2(map.direction({std::cos(line.angle), std::sin(line.angle)}));
    line.angle = map.angle(line.angle);
    line.offset = map.direction(line.offset);
    for (double& dash : line.dash_lengths) dash *= along;
  }
  r.gradient_angle = map.angle(r.gradient_angle);
  r.x_direction = unit_in_plane(map.direction(r.x_direction));
  r.elevation = map.elevation();
  r.normal = map.new_normal();
}

}  // namespace korvidan
