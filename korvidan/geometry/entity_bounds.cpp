// Bounding boxes of entity records: cheap extents from the points a record stores. Curves are not
// sampled, texts are rectangles of a fixed character width, several kinds report only their
// insertion point, and boxes measured in an object coordinate system end in world coordinates.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/ocs_extents.h"

namespace korvidan {

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kRayLength = 1e10;
constexpr double kCharacterWidth = 0.6;  // a character cell is 0.6 times the text height wide

// Folds points with the NaN-aware minimum and maximum, starting from the first one; the zero box
// when no point came.
class PointFold {
 public:
  void add(Vector3 p) {
    if (!any_) {
      box_ = BoundingBox::of_point(p);
      any_ = true;
    } else {
      box_.add(p);
    }
  }
  bool any() const { return any_; }
  BoundingBox result() const { return any_ ? box_ : BoundingBox{}; }

 private:
  BoundingBox box_;
  bool any_ = false;
};

// A fold result in the object coordinate system of `normal`, carried to world coordinates; the
// zero box of an empty fold stays as it is.
BoundingBox through_ocs(const PointFold& fold, Vector3 normal) {
  return fold.any() ? ocs_box_to_world(fold.result(), normal) : BoundingBox{};
}

BoundingBox box_of(Vector3 a, Vector3 b) {
  PointFold f;
  f.add(a);
  f.add(b);
  return f.result();
}

// The box between two corners of a rectangle given by formula, each coordinate ordered: a
// negative size lays the rectangle the other way from its first corner. A NaN coordinate stays
// where the formula put it (no comparison with it holds), so that NaN is carried through.
BoundingBox ordered_box(Vector3 a, Vector3 b) {
  auto lo = [](double u, double v) { return v < u ? v : u; };
  auto hi = [](double u, double v) { return v < u ? u : v; };
  return {{lo(a.x, b.x), lo(a.y, b.y), lo(a.z, b.z)}, {hi(a.x, b.x), hi(a.y, b.y), hi(a.z, b.z)}};
}

// The text rectangle: between P and (P.x + n h 0.6 f, P.y + h, P.z), n the text's byte length. A
// negative width factor or height lays it the other way from P: the box is ordered.
BoundingBox text_box(Vector3 p, double height, double width_factor, std::string_view value) {
  const double n = static_cast<double>(value.size());
  return ordered_box(p, {p.x + n * height * kCharacterWidth * width_factor, p.y + height, p.z});
}

// The square of a circle of centre c and radius r, ordered for a negative radius too.
BoundingBox circle_box(Vector3 c, double r) {
  return ordered_box({c.x - r, c.y - r, c.z}, {c.x + r, c.y + r, c.z});
}

// Wires of a modeler entity, wire by wire.
void fold_wires(PointFold& fold, const std::vector<AcisWire>& wires) {
  for (const AcisWire& wire : wires)
    for (const Vector3& p : wire.points) fold.add(p);
}

// REGION, BODY and SURFACE: the fold starts from a box that no point is inside.
BoundingBox start_box_of_wires(const std::vector<AcisWire>& wires) {
  if (wires.empty()) return {};
  BoundingBox box{{kLargest, kLargest, kLargest}, {-kLargest, -kLargest, -kLargest}};
  for (const AcisWire& wire : wires)
    for (const Vector3& p : wire.points) box.add(p);
  return box;
}

// The three reals that a section line segment stores first: its point.
Vector3 segment_point(const SectionLineSegment& s) {
  return {s.first_point.x, s.first_point.y, s.second_point.x};
}

double clamp_finite(double v, double nan_value) {
  if (std::isnan(v)) return nan_value;
  return std::clamp(v, -kLargest, kLargest);
}

}  // namespace

std::vector<Vector3> corner_points(const Solid& solid) {
  if (length(solid.third_corner - solid.fourth_corner) < 1e-10) {
    return {solid.first_corner, solid.second_corner, solid.third_corner};
  }
  return {solid.first_corner, solid.second_corner, solid.third_corner, solid.fourth_corner};
}

std::vector<Vector3> corner_points(const Face3D& face) {
  if (length(face.third_corner - face.fourth_corner) < 1e-10) {
    return {face.first_corner, face.second_corner, face.third_corner};
  }
  return {face.first_corner, face.second_corner, face.third_corner, face.fourth_corner};
}

std::vector<Vector3> underlay_clip_points(const Underlay& u) {
  const double c = std::cos(u.rotation);
  const double s = std::sin(u.rotation);
  const Vector3 p = u.insertion_point;
  std::vector<Vector3> points;
  points.reserve(u.clip_boundary.size());
  for (const Vector2& q : u.clip_boundary) {
    points.push_back({c * u.x_scale * q.x - s * u.y_scale * q.y + p.x,
                      s * u.x_scale * q.x + c * u.y_scale * q.y + p.y, p.z});
  }
  return points;
}

BoundingBox bounding_box(const Point& r) {
  return BoundingBox::of_point(r.location);
}
BoundingBox bounding_box(const Line& r) {
  return box_of(r.start, r.end);
}

BoundingBox bounding_box(const Circle& r) {
  return ocs_box_to_world(circle_box(r.center, r.radius), r.normal);
}

BoundingBox bounding_box(const Arc& r) {
  // The whole circle, whatever the angles.
  return ocs_box_to_world(circle_box(r.center, r.radius), r.normal);
}

BoundingBox bounding_box(const Ellipse& r) {
  const double major = length(r.major_axis);
  const double reach = nan_max(major, std::fabs(r.ratio) * major);
  const Vector3 c = r.center;
  return {{c.x - reach, c.y - reach, c.z}, {c.x + reach, c.y + reach, c.z}};
}

BoundingBox bounding_box(const Polyline& r) {
  PointFold f;
  for (const PolylinePoint& v : r.vertices) f.add(v.location);
  return f.result();
}

BoundingBox bounding_box(const Polyline2D& r) {
  PointFold f;
  // At the elevation, where the polyline is drawn.
  for (const Polyline2DVertex& v : r.vertices) f.add({v.location.x, v.location.y, r.elevation});
  return through_ocs(f, r.normal);
}

BoundingBox bounding_box(const Polyline3D& r) {
  PointFold f;
  for (const Polyline3DVertex& v : r.vertices) f.add(v.location);
  return f.result();
}

BoundingBox bounding_box(const LwPolyline& r) {
  PointFold f;
  for (const LwPolylineVertex& v : r.vertices) f.add({v.location.x, v.location.y, r.elevation});
  return through_ocs(f, r.normal);
}

BoundingBox bounding_box(const Text& r) {
  return ocs_box_to_world(text_box(r.insertion_point, r.height, r.width_factor, r.value), r.normal);
}

BoundingBox bounding_box(const MText& r) {
  const Vector3 p = r.insertion_point;
  const double h = r.rect_height ? *r.rect_height : 2.0 * r.height;
  return ordered_box(p, {p.x + r.rect_width, p.y + h, p.z});
}

BoundingBox bounding_box(const Spline& r) {
  PointFold f;
  if (!r.control_points.empty()) {
    for (const Vector3& p : r.control_points) f.add(p);
  } else {
    for (const Vector3& p : r.fit_points) f.add(p);
  }
  return f.result();
}

BoundingBox bounding_box(const Helix& r) {
  return bounding_box(r.spline);
}

BoundingBox bounding_box(const Dimension& r) {
  PointFold f;
  for_each_kind_point(r, [&](const Vector3& p) { f.add(p); });
  return f.result();
}

BoundingBox bounding_box(const Hatch& r) {
  PointFold f;
  const double z = r.elevation;
  for (const HatchBoundaryPath& path : r.boundary_paths) {
    for (const HatchEdge& edge : path.edges) {
      if (const auto* line = std::get_if<HatchLineEdge>(&edge)) {
        f.add({line->start.x, line->start.y, z});
        f.add({line->end.x, line->end.y, z});
      } else if (const auto* arc = std::get_if<HatchCircularArcEdge>(&edge)) {
        // The whole circle's square, whatever the angles.
        f.add({arc->center.x - arc->radius, arc->center.y - arc->radius, z});
        f.add({arc->center.x + arc->radius, arc->center.y + arc->radius, z});
      } else if (const auto* ellipse = std::get_if<HatchEllipticArcEdge>(&edge)) {
        const double l = std::hypot(ellipse->major_axis.x, ellipse->major_axis.y);
        f.add({ellipse->center.x - l, ellipse->center.y - l, z});
        f.add({ellipse->center.x + l, ellipse->center.y + l, z});
      } else if (const auto* spline = std::get_if<HatchSplineEdge>(&edge)) {
        for (const HatchControlPoint& p : spline->control_points) f.add({p.x, p.y, z});
      } else if (const auto* poly = std::get_if<HatchPolylineEdge>(&edge)) {
        for (const HatchPolylineVertex& v : poly->vertices) f.add({v.x, v.y, z});
      }
    }
  }
  return through_ocs(f, r.normal);
}

BoundingBox bounding_box(const Solid& r) {
  PointFold f;
  for (const Vector3& p : corner_points(r)) f.add(p);
  return through_ocs(f, r.normal);
}

BoundingBox bounding_box(const Face3D& r) {
  PointFold f;
  for (const Vector3& p : corner_points(r)) f.add(p);
  return f.result();
}

BoundingBox bounding_box(const Insert& r) {
  // The insertion point lies in the object coordinate system of the normal, where the reference
  // is drawn.
  return ocs_box_to_world(BoundingBox::of_point(r.insertion_point), r.normal);
}
BoundingBox bounding_box(const Block& r) {
  return BoundingBox::of_point(r.base_point);
}
BoundingBox bounding_box(const BlockEnd&) {
  return {};
}
BoundingBox bounding_box(const Ray& r) {
  return box_of(r.base_point, r.base_point + kRayLength * r.direction);
}

BoundingBox xline_bounding_box(const Ray& r) {
  return box_of(r.base_point - kRayLength * r.direction, r.base_point + kRayLength * r.direction);
}

BoundingBox bounding_box(const Viewport& r) {
  // z is 0 whatever the centre's z: the box lies in the paper plane.
  return ordered_box({r.center.x - r.width / 2, r.center.y - r.height / 2, 0},
                     {r.center.x + r.width / 2, r.center.y + r.height / 2, 0});
}

BoundingBox bounding_box(const AttributeDefinition& r) {
  return ocs_box_to_world(text_box(r.insertion_point, r.height, r.width_factor, r.value), r.normal);
}

BoundingBox bounding_box(const Attribute& r) {
  return ocs_box_to_world(text_box(r.insertion_point, r.height, r.width_factor, r.value), r.normal);
}

BoundingBox bounding_box(const Leader& r) {
  PointFold f;
  for (const Vector3& p : r.vertices) f.add(p);
  return f.result();
}

BoundingBox bounding_box(const MultiLeader& r) {
  // The content base point always counts, each coordinate held to the finite range; a NaN
  // coordinate leaves its minimum at the largest and its maximum at the smallest value.
  const Vector3 b = r.context.content_base_point;
  BoundingBox box{{clamp_finite(b.x, kLargest), clamp_finite(b.y, kLargest), clamp_finite(b.z, kLargest)},
                  {clamp_finite(b.x, -kLargest), clamp_finite(b.y, -kLargest), clamp_finite(b.z, -kLargest)}};
  for (const MultiLeaderRoot& root : r.context.roots)
    for (const MultiLeaderLine& line : root.lines)
      for (const Vector3& p : line.vertices) box.add(p);
  return box;
}

BoundingBox bounding_box(const MLine& r) {
  PointFold f;
  for (const MLineVertex& v : r.vertices) f.add(v.position);
  return f.result();
}

BoundingBox bounding_box(const Mesh& r) {
  PointFold f;
  for (const Vector3& p : r.vertices) f.add(p);
  return f.result();
}

BoundingBox bounding_box(const RasterImage& r) {
  const Vector3 p = r.insertion_point;
  const Vector3 u = r.width * r.u_vector;
  const Vector3 v = r.height * r.v_vector;
  BoundingBox box = BoundingBox::of_point(p);
  box.add(p + u);
  box.add(p + u + v);
  box.add(p + v);
  return box;
}

BoundingBox bounding_box(const Solid3D& r) {
  PointFold f;
  fold_wires(f, r.wires);
  return f.result();
}

BoundingBox region_bounding_box(const Solid3D& r) {
  return start_box_of_wires(r.wires);
}
BoundingBox bounding_box(const Surface& r) {
  return start_box_of_wires(r.wires);
}

BoundingBox bounding_box(const Table& r) {
  double width = -0.0;
  for (const TableColumn& c : r.columns) width += c.width;
  double height = -0.0;
  for (const TableRow& row : r.rows) height += row.height;
  const Vector3 p = r.insertion_point;
  return ordered_box(p, {p.x + width, p.y + height, p.z});
}

BoundingBox bounding_box(const Tolerance& r) {
  const std::string_view text = r.text;
  double pieces = 1;
  for (std::size_t at = text.find("^J"); at != std::string_view::npos; at = text.find("^J", at + 2))
    pieces += 1;
  const double w = kCharacterWidth * static_cast<double>(text.size()) * r.text_height;
  const double h = pieces * r.text_height;
  const Vector3 p = r.insertion_point;
  return ordered_box({p.x - 0.1 * w, p.y - h / 2, p.z}, {p.x + w, p.y + h / 2, p.z});
}

BoundingBox bounding_box(const PolyfaceMesh& r) {
  PointFold f;
  for (const PolyfaceVertex& v : r.vertices) f.add(v.location);
  return f.result();
}

BoundingBox bounding_box(const Wipeout& r) {
  // The stored vectors span one pixel each; unlike an image, the size does not scale them.
  const Vector3 p = r.insertion_point;
  PointFold f;
  f.add(p);
  f.add(p + r.u_vector);
  f.add(p + r.u_vector + r.v_vector);
  f.add(p + r.v_vector);
  return f.result();
}

BoundingBox bounding_box(const Shape& r) {
  const Vector3 p = r.insertion_point;
  const double half_width = r.width_factor * r.size / 2;
  // A mirrored shape keeps a negative width factor, and a thickness may point down: the box is
  // ordered.
  return ocs_box_to_world(
      box_of({p.x - half_width, p.y - r.size / 2, p.z}, {p.x + half_width, p.y + r.size / 2, p.z + r.thickness}),
      r.normal);
}

BoundingBox bounding_box(const Underlay& r) {
  if (r.clip_boundary.empty()) return BoundingBox::of_point(r.insertion_point);
  PointFold f;
  for (const Vector3& p : underlay_clip_points(r)) f.add(p);
  return f.result();
}

BoundingBox bounding_box(const SequenceEnd&) {
  return {};
}
BoundingBox bounding_box(const Ole2Frame& r) {
  return box_of(r.upper_left, r.lower_right);
}

BoundingBox bounding_box(const PolygonMesh& r) {
  PointFold f;
  for (const PolygonMeshVertex& v : r.vertices) f.add(v.location);
  return f.result();
}

BoundingBox bounding_box(const Light& r) {
  return BoundingBox::of_point(r.position);
}

BoundingBox bounding_box(const SectionLine& r) {
  if (r.segments.empty())
    return box_of({r.start_point.x, r.start_point.y, 0}, {r.end_point.x, r.end_point.y, 0});
  PointFold f;
  for (const SectionLineSegment& s : r.segments) f.add(segment_point(s));
  return f.result();
}

BoundingBox bounding_box(const DrawingView& r) {
  return {{r.first_corner.x, r.first_corner.y, 0}, {r.second_corner.x, r.second_corner.y, 0}};
}

BoundingBox bounding_box(const ExtendedEntity& r) {
  // By kind; the point clouds measure the two corners of their extents (their second and third
  // points). Every other kind has the zero box.
  PointFold f;
  const auto* section = std::get_if<SectionObjectData>(&r.data);
  const auto* arc_text = std::get_if<ArcAlignedTextData>(&r.data);
  const auto* rtext = std::get_if<RTextData>(&r.data);
  const auto* marker = std::get_if<GeoPositionMarkerData>(&r.data);
  const auto* cloud = std::get_if<PointCloudData>(&r.data);
  const auto* cloud_ex = std::get_if<PointCloudExData>(&r.data);
  if (r.kind == ExtendedEntityKind::SectionObject && section) {
    for (const Vector3& p : section->vertices) f.add(p);
    for (const Vector3& p : section->back_line_vertices) f.add(p);
  } else if (r.kind == ExtendedEntityKind::ArcAlignedText && arc_text) {
    f.add(arc_text->center);
  } else if (r.kind == ExtendedEntityKind::RText && rtext) {
    f.add(rtext->insertion_point);
  } else if (r.kind == ExtendedEntityKind::GeoPositionMarker && marker) {
    f.add(marker->position);
  } else if (r.kind == ExtendedEntityKind::PointCloud && cloud) {
    f.add(cloud->points[1]);
    f.add(cloud->points[2]);
  } else if (r.kind == ExtendedEntityKind::PointCloudEx && cloud_ex) {
    f.add(cloud_ex->points[1]);
    f.add(cloud_ex->points[2]);
  }
  return f.result();
}

BoundingBox bounding_box(const UnknownEntity&) {
  return {};
}

}  // namespace korvidan
