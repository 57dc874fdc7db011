/*
 * Checks the bounding box of the entity kinds, mostly through tables of an entity, the wanted box
 * and a reason. Four functions build the tables, and one test runs them all through the
 * bounding_box operation. Many wanted boxes are conventions, not tight bounds: an arc counts as
 * its whole circle, and text is measured by its byte count. The last two tests check the helpers
 * for corner points and underlay clip points on their own.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/tests/geometry/geometry_test_support.h"

namespace korvidan {
namespace entity_bounds_test {

using testing::near;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Serves as the start value of an unfilled box: the minimum at the largest double and the maximum
// at its negative.
constexpr double kBig = std::numeric_limits<double>::max();

struct BoxCase {
  Entity entity;
  BoundingBox want;
  const char* why;
};

Entity text(std::string value, double height, Vector3 normal = {0, 0, 1}) {
  Text t;
  t.value = std::move(value);
  t.height = height;
  t.normal = normal;
  return Entity(std::move(t));
}

// Each inner list becomes one wire, so an empty inner list is a wire without points and differs
// from having no wires. A kind other than Region builds a 3D solid.
Entity modeler(EntityKind kind, std::vector<std::vector<Vector3>> wires) {
  Solid3D s;
  for (auto& points : wires) s.wires.emplace_back().points = std::move(points);
  if (kind == EntityKind::Region) return make_entity<EntityKind::Region>(std::move(s));
  return make_entity<EntityKind::Solid3D>(std::move(s));
}

std::vector<BoxCase> point_and_curve_cases() {
  Circle circle;
  circle.center = {1, 1, 0};
  circle.radius = 2;
  Arc arc;
  arc.center = {1, 1, 0};
  arc.radius = 2;
  arc.start_angle = 0;
  arc.end_angle = 10 * std::numbers::pi / 180;
  // A normal of (0, 0, -1) makes the object frame's X axis point along -X in the world. The span
  // from -1 to 3 therefore becomes -3 to 1, while y stays as it is.
  Arc flipped = arc;
  flipped.normal = {0, 0, -1};
  Ellipse ellipse;
  // The major axis has length 5, from 3 and 4, and that reach is used in both directions. The
  // ratio of 0.5 does not narrow the box.
  ellipse.major_axis = {3, 4, 0};
  ellipse.ratio = 0.5;
  Ellipse nan_ratio = ellipse;
  nan_ratio.ratio = kNaN;
  Spline fit_only;
  fit_only.fit_points = {{1, 2, 3}, {-1, 5, 0}};
  LwPolyline empty_lw;
  empty_lw.normal = {0, 0, -1};
  // The elevation and the normal are set so that the zero box is a real check: using either would
  // move it off z = 0.
  empty_lw.elevation = 7;
  LwPolyline lw;
  lw.elevation = 2;
  // The first segment has a bulge, but the box covers just the two vertices.
  lw.vertices = {{{1, 1}, 0.9}, {{3, -1}, 0, 0, 0, 0}};
  Line line;
  // The start point stays at the origin, so x comes from it alone and spans 0 to 0.
  line.end = {kNaN, 5, 5};
  Circle negative = circle;  // a negative radius, seen from below
  negative.radius = -2;
  negative.normal = {0, 0, -1};
  Circle unnormed = circle;
  unnormed.normal = {0, 0, 0};
  Polyline2D p2d;  // vertices at z = 0, as files write them, under an elevation of 10
  p2d.elevation = 10;
  // The elevation has to be added to the stored z of 0, giving a flat box at z = 10.
  for (Vector3 p : {Vector3{1, 2, 0}, Vector3{4, -1, 0}}) p2d.vertices.emplace_back().location = p;
  return {
      {Entity(line), {{0, 0, 0}, {0, 5, 5}}, "NaN gives way to the number"},
      {make_entity<EntityKind::Ray>(Vector3{0, 0, 0}, Vector3{1, 0, 0}),
       {{0, 0, 0}, {1e10, 0, 0}},
       "ray one way"},
      {make_entity<EntityKind::XLine>(Vector3{0, 0, 0}, Vector3{1, 0, 0}),
       {{-1e10, 0, 0}, {1e10, 0, 0}},
       "xline both"},
      {Entity(circle), {{-1, -1, 0}, {3, 3, 0}}, "circle square"},
      {Entity(arc), {{-1, -1, 0}, {3, 3, 0}}, "an arc measures its whole circle"},
      {Entity(flipped), {{-3, -1, 0}, {1, 3, 0}}, "through the object frame of (0, 0, -1)"},
      {Entity(negative), {{-3, -1, 0}, {1, 3, 0}}, "a negative radius, ordered, in world coordinates"},
      {Entity(unnormed), {{-1, -1, 0}, {3, 3, 0}}, "a zero normal stands for the world's plane"},
      {Entity(ellipse), {{-5, -5, 0}, {5, 5, 0}}, "ellipse by its major axis length"},
      {Entity(nan_ratio), {{-5, -5, 0}, {5, 5, 0}}, "a NaN ratio leaves the major axis"},
      {Entity(fit_only), {{-1, 2, 0}, {1, 5, 3}}, "spline without control points uses fit points"},
      {Entity(Spline{}), {}, "spline without points: zero box"},
      {Entity(empty_lw), {}, "empty lwpolyline: zero box, no object frame step"},
      {Entity(lw), {{1, -1, 2}, {3, 1, 2}}, "vertices at the elevation, bulges ignored"},
      {Entity(p2d), {{1, -1, 10}, {4, 2, 10}}, "2D polyline at its elevation, where it is drawn"},
  };
}

std::vector<BoxCase> text_cases() {
  Entity accented = text("\xC3\xA9", 1);  // é: two bytes
  Text backwards;  // a width factor of -1, seen from below: ordered, in world coordinates
  backwards.value = "AB";
  backwards.height = 2.5;
  // The width of -3 spans -3 to 0 in the object frame, and the flipped X axis turns that into 0 to
  // 3.
  backwards.width_factor = -1;
  backwards.normal = {0, 0, -1};
  MText mtext;
  mtext.insertion_point = {1, 1, 1};
  mtext.height = 2;
  // The box is 10 wide from x = 1 whatever the text. Without a rectangle height it is 2 * 2 = 4
  // high, reaching y = 5.
  mtext.rect_width = 10;
  MText with_rect = mtext;
  with_rect.rect_height = 3;
  Tolerance tolerance;
  tolerance.text = "ab^Jcd";
  tolerance.text_height = 1;
  Attribute attribute("TAG", "ABC");
  attribute.height = 1;
  attribute.insertion_point = {1, 0, 0};
  Shape shape;
  shape.insertion_point = {10, 10, 0};
  // A shape is centred on its insertion point: the width 2 * 3 = 6 gives x from 7 to 13, and the
  // size 2 gives y from 9 to 11.
  shape.size = 2;
  shape.width_factor = 3;
  shape.thickness = 4;
  Shape mirrored = shape;  // as a mirror leaves it, with a thickness pointing down
  mirrored.width_factor = -3;
  // A negative thickness has to swap the z limits, giving -4 to 0.
  mirrored.thickness = -4;
  Table table = Table::with_size({1, 2, 3}, 2, 3);
  return {
      {text("AB", 2.5), {{0, 0, 0}, {3, 2.5, 0}}, "text cells of 0.6 times the height"},
      {accented, {{0, 0, 0}, {1.2, 1, 0}}, "length in UTF-8 bytes"},
      {text("AB", 2.5, {0, 0, -1}), {{-3, 0, 0}, {0, 2.5, 0}}, "text through its object frame"},
      {Entity(backwards), {{0, 0, 0}, {3, 2.5, 0}}, "a negative width factor lays the text the other way"},
      {Entity(attribute), {{1, 0, 0}, {2.8, 1, 0}}, "attribute by its value, not its tag"},
      {Entity(mtext), {{1, 1, 1}, {11, 5, 1}}, "mtext twice the height without a rectangle height"},
      {Entity(with_rect), {{1, 1, 1}, {11, 4, 1}}, "mtext with a rectangle height"},
      {Entity(tolerance), {{-0.36, -1, 0}, {3.6, 1, 0}}, "two lines of tolerance text"},
      {Entity(shape), {{7, 9, 0}, {13, 11, 4}}, "shape by size, width factor and thickness"},
      {Entity(mirrored), {{7, 9, -4}, {13, 11, 0}}, "a mirrored shape's box is not inside out"},
      {Entity(table), {{1, 2, 3}, {8.5, 2.5, 3}}, "table: column widths and row heights"},
  };
}

std::vector<BoxCase> area_and_solid_cases() {
  // The fourth corner repeats the third, which is how a triangle is stored. The flipped X axis
  // turns 0 to 2 into -2 to 0.
  Solid triangle({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 1, 0});
  triangle.normal = {0, 0, -1};
  Face3D face({0, 0, 0}, {1, 1, 1}, {2, 0, 5}, {-1, 0, 0});
  RasterImage image("a.png", {0, 0, 0}, 640, 480);
  Wipeout wipeout;
  wipeout.insertion_point = {1, 1, 0};
  wipeout.u_vector = {2, 0, 0};
  wipeout.v_vector = {0, 3, 0};
  // Must not be multiplied in: the vectors already span the whole wipeout, and with this width x
  // would reach 201 instead of 3.
  wipeout.width = 100;
  Underlay underlay(UnderlayKind::Pdf);
  underlay.insertion_point = {10, 0, 5};
  underlay.x_scale = 2;
  underlay.y_scale = 3;
  underlay.rotation = std::numbers::pi / 2;
  // (1, 1) is scaled to (2, 3), turned to (-3, 2) and moved to (7, 2, 5). (0, 0) lands on the
  // insertion point.
  underlay.clip_boundary = {{1, 1}, {0, 0}};
  Underlay unclipped(UnderlayKind::Dgn);
  unclipped.insertion_point = {4, 5, 6};
  Hatch hatch;
  hatch.elevation = 2;
  HatchBoundaryPath path;
  HatchCircularArcEdge circle_edge;
  circle_edge.radius = 1;
  // The arc is short, yet the edge is taken as a full circle of radius 1.
  circle_edge.end_angle = 0.1;
  path.edges.push_back(circle_edge);
  HatchEllipticArcEdge ellipse_edge;
  ellipse_edge.center = {10, 0};
  // Length 5 around the centre x = 10 gives x from 5 to 15 and y from -5 to 5, whatever the minor
  // ratio.
  ellipse_edge.major_axis = {3, 4};
  ellipse_edge.minor_ratio = 0.1;
  path.edges.push_back(ellipse_edge);
  HatchSplineEdge spline;
  // The third number is no height: the box stays flat at the hatch elevation of 2.
  spline.control_points = {{-4, 0, 7}};
  // Far outside the wanted box, as the seed point is, so counting either one would fail the case.
  spline.fit_points = {{100, 100}};
  path.edges.push_back(spline);
  hatch.boundary_paths.push_back(path);
  hatch.seed_points = {{500, 500}};
  Surface surface(SurfaceKind::Plane);
  // A wire without points: the surface then keeps its start box, as a region does, instead of
  // falling back to zero.
  surface.wires.push_back(AcisWire{});
  return {
      {Entity(triangle), {{-2, 0, 0}, {0, 1, 0}}, "three corners, object frame"},
      {Entity(face), {{-1, 0, 0}, {2, 1, 5}}, "four world corners"},
      {Entity(image), {{0, 0, 0}, {640, 480, 0}}, "image scaled by its pixel size"},
      {Entity(wipeout), {{1, 1, 0}, {3, 4, 0}}, "wipeout vectors as stored"},
      {Entity(underlay), {{7, 0, 5}, {10, 2, 5}}, "clip points placed in the drawing"},
      {Entity(unclipped), {{4, 5, 6}, {4, 5, 6}}, "no clip boundary: the insertion point"},
      {Entity(hatch), {{-4, -5, 2}, {15, 5, 2}}, "arc squares, major-axis reach, control points"},
      {modeler(EntityKind::Solid3D, {{{1, 2, 3}}, {{-1, 0, 9}}}), {{-1, 0, 3}, {1, 2, 9}}, "wire points"},
      {modeler(EntityKind::Solid3D, {{}}), {}, "3DSOLID with an empty wire: zero box"},
      {modeler(EntityKind::Region, {{}}),
       {{kBig, kBig, kBig}, {-kBig, -kBig, -kBig}},
       "REGION keeps its start box"},
      {modeler(EntityKind::Region, {}), {}, "REGION without wires: zero box"},
      {Entity(surface), {{kBig, kBig, kBig}, {-kBig, -kBig, -kBig}}, "surface as a region"},
  };
}

std::vector<BoxCase> other_cases() {
  Viewport viewport;
  // The z of 9 is dropped, since the wanted box lies at z = 0.
  viewport.center = {5, 5, 9};
  viewport.width = 4;
  viewport.height = 2;
  SectionLine section;
  section.start_point = {1, 2};
  section.end_point = {-3, 4};
  SectionLine segmented = section;
  SectionLineSegment& segment = segmented.segments.emplace_back();
  segment.first_point = {1, 1};
  // Only 7 is used: the box is the single point (1, 1, 7), made of the first point and the x of
  // the second.
  segment.second_point = {7, 8};
  segment.values = {9, 9, 9};
  DrawingView view;
  // The corners are stored in descending order, and the wanted box keeps them so without sorting.
  view.first_corner = {5, 5};
  view.second_corner = {1, 1};
  MultiLeader leader;
  leader.context.content_base_point = {kNaN, 1, 2};
  // Copied before the vertex is added, so nothing fills the NaN in x and that axis stays at its
  // start values.
  MultiLeader empty_leader = leader;
  // The vertex is folded together with the base point: x comes from the vertex alone, y spans 1 to
  // 4 and z spans 2 to 5.
  leader.context.roots.emplace_back().lines.emplace_back().vertices = {{3, 4, 5}};
  ExtendedEntity rtext;
  rtext.kind = ExtendedEntityKind::RText;
  rtext.data = RTextData{};
  std::get<RTextData>(rtext.data).insertion_point = {1, 2, 3};
  ExtendedEntity section_object;
  section_object.kind = ExtendedEntityKind::SectionObject;
  section_object.data = SectionObjectData{};
  std::get<SectionObjectData>(section_object.data).back_line_vertices = {{1, 1, 1}, {0, 3, 0}};
  ExtendedEntity cloud;
  cloud.kind = ExtendedEntityKind::PointCloud;
  cloud.data = PointCloudData{};
  // Only the second and third of the four points are the extents. The outer two would widen the
  // box if they were counted.
  std::get<PointCloudData>(cloud.data).points = {{{100, 100, 100}, {1, 2, 3}, {4, 5, 6}, {-50, 0, 0}}};
  ExtendedEntity mislabelled = rtext;
  // Still holds the remote text data with its insertion point, but under the camera kind it must
  // give the zero box.
  mislabelled.kind = ExtendedEntityKind::Camera;
  ExtendedEntity camera;
  camera.kind = ExtendedEntityKind::Camera;
  camera.data = CameraData{};
  LinearDimension linear;
  // Far outside the other three points, so including it by mistake would fail the case.
  linear.definition_point = {100, 100, 100};
  linear.first_extension_point = {1, 0, 0};
  linear.second_extension_point = {5, 2, 0};
  linear.dimension_line_point = {3, -1, 0};
  Insert seen_from_below("B", {5, 0, 0});
  // The stored point is in the object frame, so x = 5 becomes -5 in the world.
  seen_from_below.normal = {0, 0, -1};
  Angular2LineDimension angular;
  angular.arc_point = {50, 50, 50};
  // The line points left unset stay at the origin and count too, which is why the wanted box
  // starts at y = 0.
  angular.first_line_start = {1, 1, 1};
  angular.second_line_end = {-1, 2, 0};
  return {
      {Entity(viewport), {{3, 4, 0}, {7, 6, 0}}, "viewport in the paper plane"},
      {Entity(section), {{-3, 2, 0}, {1, 4, 0}}, "section line without segments: its two points"},
      {Entity(segmented), {{1, 1, 7}, {1, 1, 7}}, "section line: the first three reals of a segment"},
      {Entity(view), {{5, 5, 0}, {1, 1, 0}}, "drawing view corners as stored"},
      {Entity(empty_leader),
       {{kBig, 1, 2}, {-kBig, 1, 2}},
       "NaN content base point starts from the range ends"},
      {Entity(leader), {{3, 1, 2}, {3, 4, 5}}, "leader line vertices"},
      {Entity(rtext), {{1, 2, 3}, {1, 2, 3}}, "remote text: its insertion point"},
      {Entity(section_object), {{0, 1, 0}, {1, 3, 1}}, "section object: back-line vertices"},
      {Entity(camera), {}, "camera: zero box"},
      {Entity(cloud), {{1, 2, 3}, {4, 5, 6}}, "point cloud: the corners of its extents"},
      {Entity(mislabelled), {}, "the kind decides, not the data"},
      {Entity(Dimension(linear)), {{1, -1, 0}, {5, 2, 0}}, "linear dimension: its own points only"},
      {Entity(Dimension(angular)), {{-1, 0, 0}, {1, 2, 1}}, "angular dimension: no arc point"},
      {Entity(Insert("B", {1, 2, 3})), {{1, 2, 3}, {1, 2, 3}}, "insert: the insertion point"},
      {Entity(seen_from_below), {{-5, 0, 0}, {-5, 0, 0}}, "insert seen from below: its point in the world"},
      {Entity(BlockEnd{}), {}, "end of block: zero box"},
      {Entity(UnknownEntity("X")), {}, "unknown: zero box"},
  };
}

TEST(EntityBoundingBox, ByKind) {
  for (auto cases : {point_and_curve_cases(), text_cases(), area_and_solid_cases(), other_cases()}) {
    for (const BoxCase& c : cases) {
      const BoundingBox got = c.entity.as_ops().bounding_box();
      // Boxes holding the start values must match exactly, with no tolerance. The rest allow for
      // rounding in turned or scaled coordinates.
      if (c.want.min.x == kBig || c.want.max.x == -kBig) {
        EXPECT_EQ(got, c.want) << c.why;
      } else {
        EXPECT_TRUE(near(got, c.want, 1e-9)) << c.why;
      }
    }
  }
}

// A fourth corner that falls on the third marks a triangle, so solids and faces then report three
// corners.
TEST(CornerPoints, FourthCornerWithinATenBillionthIsDropped) {
  const struct {
    double gap;
    std::size_t want;
  } cases[] = {{0, 3}, {1e-11, 3}, {1e-10, 4}};
  // In doubles, 1 + 1e-10 lies slightly more than 1e-10 above 1, so the last case is just past the
  // limit and does not show how an exact tie is treated.
  for (const auto& c : cases) {
    const Solid s({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1 + c.gap, 1, 0});
    EXPECT_EQ(corner_points(s).size(), c.want) << c.gap;
    const Face3D f({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1 + c.gap, 1, 0});
    EXPECT_EQ(corner_points(f).size(), c.want) << c.gap;
  }
}

TEST(UnderlayClipPoints, ScaledTurnedAndPlaced) {
  Underlay u(UnderlayKind::Dwf);
  u.rotation = std::numbers::pi / 2;
  u.x_scale = 2;
  u.y_scale = 3;
  u.insertion_point = {10, 0, 5};
  u.clip_boundary = {{1, 1}};
  const std::vector<Vector3> points = underlay_clip_points(u);
  ASSERT_EQ(points.size(), 1u);
  // The order of steps matters: turning before scaling would give (8, 3, 5) instead.
  EXPECT_TRUE(near(points[0], {7, 2, 5}));
}

}  // namespace
}  // namespace korvidan
