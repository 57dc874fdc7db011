// The law of the geometry operations for what the preview does not draw: for the kinds it draws
// nothing of and the fields no scene shows (a viewport's camera, a multileader's dogleg), the points
// sampled on the result of `transform` are the map applied to the points sampled on the entity
// before (entity_samples.h works them out from the records by hand), for a fixed set of maps and
// four planes. What the preview draws takes its verdict from the scene itself
// (preview/tests/geometry_law_scene_test.cpp). Where a record cannot hold the image,
// docs/geometry-limits.md names what it keeps, and the samples say so. The operations that build a
// matrix (translate, rotate, scale_about, the mirrors) and the explosion of an INSERT must agree
// with `transform` by their matrices, and no box may come out inside out.
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_matrices.h"
#include "korvidan/tests/geometry/entity_samples.h"
#include "korvidan/tests/geometry/geometry_test_support.h"

namespace korvidan {
namespace geometry_law_test {

using testing::SampleFrame;

constexpr double kPi = std::numbers::pi;

Matrix4 with_rows(std::array<double, 12> rows) {
  Matrix4 m;
  for (std::size_t i = 0; i < 12; ++i) m.m[i] = rows[i];
  return m;
}

struct NamedMap {
  const char* name;
  Matrix4 m;
};

// The fixed set of maps, and the two plain maps in which the faults were first measured.
std::vector<NamedMap> maps() {
  return {
      {"move", Matrix4::translation({3, -2, 1.5})},
      {"turn about a tilted axis", rotation_matrix({1, 2, 2}, 0.9)},
      {"even scale with a turn", matrix4_multiply(Matrix4::translation({1, 2, -1}),
                                                  matrix4_multiply(rotation_matrix({-1, 1, 3}, 2.2),
                                                                   Matrix4::scaling({2.5, 2.5, 2.5})))},
      {"mirror in a tilted plane", reflection_about_plane({1, 0, 2}, {2, 1, -1})},
      {"uneven scale with one negative factor", Matrix4::scaling({2, -1.5, 0.5})},
      {"shear", with_rows({1, 0, 0.5, 0, 0.3, 1, 0, 0, 0, 0, 1, 0})},
      {"general affine", with_rows({1.2, 0.4, -0.3, 2, -0.2, 0.9, 0.5, -1, 0.3, -0.6, 1.4, 0.5})},
      {"quarter turn about z", rotation_matrix({0, 0, 1}, kPi / 2)},
      {"mirror in x", Matrix4::scaling({-1, 1, 1})},
      {"1:2500 with a quarter turn about x",
       matrix4_multiply(Matrix4::scaling({1.0 / 2500, 1.0 / 2500, 1.0 / 2500}),
                        rotation_matrix({1, 0, 0}, kPi / 2))},
      {"(s, s, -s) at 1:2500", Matrix4::scaling({1.0 / 2500, 1.0 / 2500, -1.0 / 2500})},
  };
}

struct Plane {
  const char* name;
  Vector3 normal;
};

constexpr Plane kPlanes[] = {
    {"the XY plane", {0, 0, 1}},
    {"a tilted plane", {1.0 / 3, -2.0 / 3, 2.0 / 3}},
    {"the plane seen from below", {0, 0, -1}},
    {"a zero normal", {0, 0, 0}},
};

// One entity of every kind the preview does not draw, laid in the plane of `normal`: the kinds with
// a normal take it, the others get their points from the plane's frame (a zero normal stands for the
// world's plane).
std::vector<Entity> entities_in(Vector3 normal) {
  const SampleFrame f = testing::sample_frame(normal);
  auto at = [&](double x, double y, double z = 0.7) { return f.world({x, y, z}); };
  std::vector<Entity> all;

  Point point;
  point.location = at(1, 2);
  point.normal = normal;
  all.emplace_back(point);

  Spline control;  // a cubic by its control points
  control.degree = 3;
  control.control_points = {at(0, 0), at(1, 2), at(3, 2), at(4, 0)};
  control.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  control.normal = normal;
  Helix helix;
  helix.spline = control;
  helix.axis_base_point = at(0, 0);
  helix.start_point = at(1, 0);
  helix.axis_vector = f.n;
  all.emplace_back(helix);

  LinearDimension dimension;
  dimension.first_extension_point = at(1, 0, 0);
  dimension.second_extension_point = at(3, 0, 0);
  dimension.dimension_line_point = at(3, 2, 0);
  dimension.definition_point = at(3, 2, 0);
  dimension.text_midpoint = {2, 2, 0};
  dimension.normal = normal;
  all.emplace_back(Dimension(dimension));

  all.emplace_back(Block("B", at(1, 1)));
  all.emplace_back(BlockEnd{});
  all.push_back(make_entity<EntityKind::Ray>(at(1, 1), f.x * 0.6 + f.y * 0.8));
  all.push_back(make_entity<EntityKind::XLine>(at(1, 1), f.x * 0.8 - f.y * 0.6));

  // Its camera looks at model space from a direction of its own, with a UCS of its own.
  Viewport viewport;
  viewport.center = at(5, 5, 0);
  viewport.width = 4;
  viewport.height = 2;
  viewport.view_target = {1, 2, 3};
  viewport.view_direction = {0, 0.6, 0.8};
  viewport.ucs_origin = {4, 5, 6};
  viewport.ucs_x_axis = {0, 1, 0};
  viewport.ucs_y_axis = {-1, 0, 0};
  all.emplace_back(viewport);

  Leader leader;
  leader.vertices = {at(0, 0), at(2, 1), at(3, 1)};
  leader.block_offset = f.x * 0.5;
  leader.annotation_offset = f.y * 0.25;
  leader.horizontal_direction = f.x;
  leader.normal = normal;
  all.emplace_back(leader);

  MultiLeader multileader;
  multileader.context.content_base_point = at(3, 1);
  multileader.context.text_location = at(3.5, 1);
  multileader.context.text_direction = f.x;
  multileader.context.text_normal = normal;
  MultiLeaderRoot& root = multileader.context.roots.emplace_back();
  root.connection_point = at(3, 1);
  root.dogleg_vector = f.x;
  root.dogleg_length = 0.36;
  root.has_dogleg_vector = true;
  root.lines.emplace_back().vertices = {at(0, 0), at(1, 1)};
  all.emplace_back(multileader);

  // Two elements, 0.5 either side of the vertices, along the miters.
  MLine mline;
  mline.start_point = at(0, 0);
  mline.normal = normal;
  for (Vector2 p : {Vector2{0, 0}, Vector2{4, 0}, Vector2{4, 3}}) {
    MLineVertex& v = mline.vertices.emplace_back();
    v.position = at(p.x, p.y);
    v.direction = p.y == 3 ? f.y : f.x;
    v.miter = p.x == 4 ? (f.y - f.x) * (1 / std::numbers::sqrt2) : f.y;
    const double across = p.x == 4 ? std::numbers::sqrt2 : 1.0;
    v.element_params = {{{0.5 * across, 1.0}, {}}, {{-0.5 * across}, {0.25}}};
  }
  all.emplace_back(mline);

  Mesh mesh;
  mesh.vertices = {at(0, 0), at(1, 0), at(1, 1, 1)};
  mesh.faces = {{0, 1, 2}};
  all.emplace_back(mesh);

  RasterImage image("i.png", at(1, 1), 640, 480);
  image.u_vector = f.x * 0.01;
  image.v_vector = f.y * 0.01;
  all.emplace_back(image);

  Solid3D solid3d;
  solid3d.reference_point = at(1, 1);
  solid3d.wires.emplace_back().points = {at(0, 0), at(2, 0, 1)};
  all.push_back(make_entity<EntityKind::Solid3D>(solid3d));
  all.push_back(make_entity<EntityKind::Region>(solid3d));
  all.push_back(make_entity<EntityKind::Body>(solid3d));
  Surface surface(SurfaceKind::Generic);
  surface.reference_point = at(1, 1);
  surface.wires.emplace_back().points = {at(0, 1), at(1, 2)};
  all.emplace_back(surface);

  Table table = Table::with_size(at(1, 2), 2, 3);
  for (TableRow& row : table.rows) row.height = 0.75;
  for (TableColumn& column : table.columns) column.width = 2;
  table.horizontal_direction = f.x * 0.8 + f.y * 0.6;
  table.normal = normal;
  all.emplace_back(table);

  Tolerance tolerance;
  tolerance.insertion_point = at(1, 1);
  tolerance.direction = f.x * 0.6 - f.y * 0.8;
  tolerance.normal = normal;
  tolerance.text_height = 0.5;
  all.emplace_back(tolerance);

  PolyfaceMesh polyface;
  for (Vector3 p : {at(0, 0), at(1, 0), at(1, 1, 1)}) polyface.vertices.emplace_back().location = p;
  polyface.faces.emplace_back().vertex_indices = {1, 2, 3, 0};
  polyface.normal = normal;
  all.emplace_back(polyface);

  Wipeout wipeout;
  wipeout.insertion_point = at(1, 1);
  wipeout.u_vector = f.x * 2;
  wipeout.v_vector = f.y;
  all.emplace_back(wipeout);

  Shape shape;
  shape.insertion_point = {1, 2, 0.7};
  shape.size = 0.8;
  shape.rotation = 0.4;
  shape.width_factor = 0.9;
  shape.oblique_angle = 0.2;
  shape.normal = normal;
  all.emplace_back(shape);

  // Its clip lies in the horizontal plane of its insertion point.
  Underlay underlay(UnderlayKind::Pdf);
  underlay.insertion_point = at(10, 0);
  underlay.rotation = 0.3;
  underlay.x_scale = 2;
  underlay.y_scale = 3;
  underlay.clip_boundary = {{0, 0}, {5, 0}, {5, 4}, {0, 4}};
  all.emplace_back(underlay);

  all.emplace_back(SequenceEnd{});

  PolygonMesh polygon_mesh;
  for (Vector3 p : {at(0, 0), at(1, 0), at(0, 1), at(1, 1, 1)}) polygon_mesh.vertices.emplace_back().location = p;
  all.emplace_back(polygon_mesh);

  Light light;
  light.position = at(0, 0, 5);
  light.target = at(1, 1);
  all.emplace_back(light);

  SectionLine section;
  SectionLineSegment& segment = section.segments.emplace_back();
  const Vector3 q = at(1, 0);
  segment.first_point = {q.x, q.y};
  segment.second_point = {q.z, 42};
  const Vector3 d = f.y * 2;
  segment.values = {d.x, d.y, d.z};
  section.start_point = {q.x, q.y};
  section.end_point = {q.x + 3, q.y + 1};
  all.emplace_back(section);

  DrawingView view;
  view.first_corner = {0, 0};
  view.second_corner = {2, 1};
  view.base_point = {1, 1};
  all.emplace_back(view);

  ExtendedEntity extended;
  extended.kind = ExtendedEntityKind::SectionObject;
  SectionObjectData& data = extended.data.emplace<SectionObjectData>();
  data.vertices = {at(0, 0), at(2, 0)};
  data.back_line_vertices = {at(1, 1)};
  all.emplace_back(extended);

  all.push_back(make_entity<EntityKind::UnknownEntity>("ACME_WIDGET"));
  return all;
}

std::string what(const NamedMap& map, const Plane& plane, const Entity& e) {
  return std::string(e.as_ops().entity_type()) + " in " + plane.name + ", " + map.name;
}

::testing::AssertionResult not_inside_out(const Entity& e) {
  const BoundingBox b = e.as_ops().bounding_box();
  if (b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z) {
    return ::testing::AssertionFailure() << "an inside-out box: (" << b.min.x << ", " << b.min.y << ", "
                                         << b.min.z << ") to (" << b.max.x << ", " << b.max.y << ", "
                                         << b.max.z << ")";
  }
  return ::testing::AssertionSuccess();
}

// Planes and maps met in earlier rounds: planes at right angles to the world's, maps that keep the
// shapes of one plane and stretch another, a shear with a move.
struct PlaneAndMap {
  Vector3 normal;
  Matrix4 m;
  const char* why;
};

std::vector<PlaneAndMap> earlier_pairs() {
  return {
      {{0, 0, 1}, Matrix4::scaling({2, 1, 1}), "stretched along x in its own plane"},
      {{0, 0, 1}, Matrix4::scaling({-1, 1, 1}), "a negative scale through the plain transform"},
      {{1, 0, 0}, Matrix4::scaling({1, 2, 2}), "the plane x = 0, its shapes kept: radii double"},
      {{1, 0, 0}, Matrix4::scaling({1, 1, 3}), "the plane x = 0 stretched along z: its shapes not kept"},
      {{1, 0, 1}, Matrix4::scaling({2, 1, 1}), "a tilted plane stretched across its normal"},
      {{0, 0, -1}, reflection_about_plane({1, 2, 3}, {1, 1, 0}), "seen from below, mirrored"},
      {{0.2, -0.5, 0.8}, with_rows({1, 0.5, 0, 3, 0, 1, 0.25, -1, 0.3, 0, 2, 2}), "a shear with a move"},
      {{0, 0.6, 0.8},
       matrix4_multiply(Matrix4::translation({4, -2, 1}),
                        matrix4_multiply(rotation_matrix({1, 1, 1}, 0.7), Matrix4::scaling({3, 3, 3}))),
       "turned, scaled and moved"},
  };
}

// Two records the same: the samples of one are those of the other. Mirrors may hand the
// corners of a face round the other way, so points are matched in any order where `any_order`.
void expect_same_drawing(const Entity& a, const Entity& b, bool any_order) {
  const testing::EntitySamples x = testing::entity_samples(a);
  const testing::EntitySamples y = testing::entity_samples(b);
  ASSERT_EQ(x.points.size(), y.points.size());
  for (std::size_t i = 0; i < x.points.size(); ++i) {
    bool found = false;
    for (std::size_t j = 0; j < y.points.size() && !found; ++j) {
      if ((any_order || i == j) && testing::near(x.points[i].v, y.points[j].v, 1e-9)) found = true;
    }
    EXPECT_TRUE(found) << "point " << i;
  }
  ASSERT_EQ(x.directions.size(), y.directions.size());
  for (std::size_t i = 0; i < x.directions.size(); ++i)
    EXPECT_TRUE(testing::near(x.directions[i].v, y.directions[i].v, 1e-9)) << "direction " << i;
  ASSERT_EQ(x.vectors.size(), y.vectors.size());
  for (std::size_t i = 0; i < x.vectors.size(); ++i)
    EXPECT_TRUE(testing::near(x.vectors[i].v, y.vectors[i].v, 1e-9)) << "vector " << i;
  ASSERT_EQ(x.xy_points.size(), y.xy_points.size());
  for (std::size_t i = 0; i < x.xy_points.size(); ++i)
    EXPECT_TRUE(testing::near(x.xy_points[i].v, y.xy_points[i].v, 1e-9)) << "xy point " << i;
  ASSERT_EQ(x.fixed.size(), y.fixed.size());
  for (std::size_t i = 0; i < x.fixed.size(); ++i) EXPECT_EQ(x.fixed[i], y.fixed[i]) << "fixed value " << i;
}

// The table: every kind the preview does not draw, in every plane, under every map; and the copy that
// the explosion of an INSERT (a turned, unevenly scaled and mirrored one in a tilted plane) makes of
// each is the kind's own transform by the insert's matrix.
TEST(GeometryLaw, TransformLandsEveryKindWhereTheMapPutsIt) {
  Insert insert("B", {1, 2, 3});
  insert.normal = {1.0 / 3, -2.0 / 3, 2.0 / 3};
  insert.rotation = 0.7;
  insert.x_scale = 1.5;
  insert.y_scale = -0.8;
  insert.z_scale = 2;
  for (const Plane& plane : kPlanes) {
    const std::vector<Entity> before = entities_in(plane.normal);
    for (const Entity& e : before) {
      for (const NamedMap& map : maps()) {
        SCOPED_TRACE(what(map, plane, e));
        Entity after = e;
        after.as_ops().transform(map.m);
        testing::expect_mapped_samples(e, after, map.m);
        EXPECT_TRUE(not_inside_out(after));
      }
      const EntityKind kind = e.kind();
      if (kind == EntityKind::Block || kind == EntityKind::BlockEnd || kind == EntityKind::AttributeDefinition)
        continue;  // a block's definitions give no copy
      SCOPED_TRACE(std::string(e.as_ops().entity_type()) + " in " + plane.name + ", exploded");
      const Entity block[] = {e};
      const InsertExplosion out = transform_block_entities(insert, block);
      ASSERT_EQ(out.entities.size(), 1u);
      Entity transformed = e;
      transformed.as_ops().transform(insert_transform(insert));
      expect_same_drawing(out.entities[0], transformed, false);
    }
  }
  for (const PlaneAndMap& pair : earlier_pairs()) {
    for (const Entity& e : entities_in(pair.normal)) {
      SCOPED_TRACE(std::string(e.as_ops().entity_type()) + ", " + pair.why);
      Entity after = e;
      after.as_ops().transform(pair.m);
      testing::expect_mapped_samples(e, after, pair.m);
      EXPECT_TRUE(not_inside_out(after));
    }
  }
}

TEST(GeometryLaw, OperationsAgreeWithTransformByTheirMatrices) {
  const Vector3 offset{3, -2, 1.5};
  const Vector3 axis{1, 2, 2};
  const Vector3 factors{2, -1.5, 0.5};
  const Vector3 base{1, 2, 3};
  const Vector3 p1{1, 0, 5}, p2{3, 2, 7};
  const Vector3 plane_point{1, 0, 2}, plane_normal{2, 1, -1};
  struct Operation {
    const char* name;
    std::function<void(Entity&)> apply;
    Matrix4 m;
    bool mirror;
  };
  const Operation operations[] = {
      {"translate", [&](Entity& e) { e.as_ops().translate(offset); }, Matrix4::translation(offset), false},
      {"rotate", [&](Entity& e) { e.as_ops().rotate(axis, 0.9); }, rotation_matrix(axis, 0.9), false},
      {"scale", [](Entity& e) { e.as_ops().scale(-2); }, Matrix4::scaling({-2, -2, -2}), false},
      {"scale_xyz", [&](Entity& e) { e.as_ops().scale_xyz(factors); }, Matrix4::scaling(factors), false},
      {"scale_about", [&](Entity& e) { e.as_ops().scale_about(factors, base); },
       scale_about_matrix(factors, base), false},
      {"mirror_x", [](Entity& e) { e.as_ops().mirror_x(); }, Matrix4::scaling({-1, 1, 1}), true},
      {"mirror_y", [](Entity& e) { e.as_ops().mirror_y(); }, Matrix4::scaling({1, -1, 1}), true},
      {"mirror_z", [](Entity& e) { e.as_ops().mirror_z(); }, Matrix4::scaling({1, 1, -1}), true},
      {"mirror_about_line", [&](Entity& e) { e.as_ops().mirror_about_line(p1, p2); },
       reflection_about_line(p1, p2), true},
      {"mirror_about_plane", [&](Entity& e) { e.as_ops().mirror_about_plane(plane_point, plane_normal); },
       reflection_about_plane(plane_point, plane_normal), true},
  };
  for (const Plane& plane : kPlanes) {
    for (const Entity& e : entities_in(plane.normal)) {
      for (const Operation& op : operations) {
        SCOPED_TRACE(std::string(e.as_ops().entity_type()) + " in " + plane.name + ", " + op.name);
        Entity by_operation = e;
        op.apply(by_operation);
        Entity by_matrix = e;
        by_matrix.as_ops().transform(op.m);
        expect_same_drawing(by_operation, by_matrix, op.mirror);
        EXPECT_TRUE(not_inside_out(by_operation));
      }
    }
  }
}

}  // namespace geometry_law_test
}  // namespace korvidan
