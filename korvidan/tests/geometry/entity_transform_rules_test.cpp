// The rules that many kinds share, one table per rule: defining points follow the point rule, axis
// directions stay unit vectors, normals follow the inverse transpose, the sizes of kinds without a
// plane of their own scale by the length of the mapped X axis.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/tests/geometry/geometry_test_support.h"

namespace korvidan {
namespace entity_transform_rules_test {

using testing::near;
using testing::record_of;

// A non-uniform scale with a move: x by 2, y by 3, z by 4, then (1, 2, 3).
Matrix4 stretch_and_move() {
  Matrix4 m = Matrix4::scaling({2, 3, 4});
  m(0, 3) = 1;
  m(1, 3) = 2;
  m(2, 3) = 3;
  return m;
}

struct FieldCase {
  Entity entity;
  std::function<Vector3(const Entity&)> field;
  const char* why;
};

TEST(EntityTransformRules, DefiningPointsFollowThePointRule) {
  const Vector3 p{1, 1, 1};
  Polyline polyline;
  polyline.vertices.push_back({p, 7.0});
  Polyline3D polyline3d;
  polyline3d.vertices.emplace_back().location = p;
  PolygonMesh mesh;
  mesh.vertices.emplace_back().location = p;
  Light light;
  light.target = p;
  Ole2Frame frame;
  frame.lower_right = p;
  Leader leader;
  leader.vertices = {p};
  MLine mline;
  mline.vertices.emplace_back().position = p;
  Table table;
  table.insertion_point = p;
  Viewport viewport;
  viewport.center = p;
  Wipeout wipeout;
  wipeout.insertion_point = p;
  Helix helix;
  helix.start_point = p;
  helix.spline.fit_points = {p};
  const std::vector<FieldCase> cases = {
      {Entity(polyline), [](const Entity& e) { return record_of<Polyline>(e).vertices[0].location; },
       "polyline"},
      {Entity(polyline3d), [](const Entity& e) { return record_of<Polyline3D>(e).vertices[0].location; },
       "3D polyline"},
      {Entity(mesh), [](const Entity& e) { return record_of<PolygonMesh>(e).vertices[0].location; },
       "polygon mesh"},
      {Entity(Block("B", p)), [](const Entity& e) { return record_of<Block>(e).base_point; }, "block base"},
      {Entity(light), [](const Entity& e) { return record_of<Light>(e).target; }, "light target"},
      {Entity(frame), [](const Entity& e) { return record_of<Ole2Frame>(e).lower_right; },
       "OLE frame corner"},
      {Entity(leader), [](const Entity& e) { return record_of<Leader>(e).vertices[0]; }, "leader vertex"},
      {Entity(mline), [](const Entity& e) { return record_of<MLine>(e).vertices[0].position; },
       "mline vertex"},
      {Entity(table), [](const Entity& e) { return record_of<Table>(e).insertion_point; }, "table"},
      {Entity(viewport), [](const Entity& e) { return record_of<Viewport>(e).center; }, "viewport centre"},
      {Entity(wipeout), [](const Entity& e) { return record_of<Wipeout>(e).insertion_point; }, "wipeout"},
      {Entity(helix), [](const Entity& e) { return record_of<Helix>(e).start_point; }, "helix start"},
      {Entity(helix), [](const Entity& e) { return record_of<Helix>(e).spline.fit_points[0]; },
       "helix curve"},
  };
  for (const FieldCase& c : cases) {
    Entity e = c.entity;
    EXPECT_TRUE(e.as_ops().transform(stretch_and_move()));
    EXPECT_TRUE(near(c.field(e), {3, 5, 7})) << c.why;
  }
}

TEST(EntityTransformRules, DirectionsStayUnitVectors) {
  const Vector3 d{1, 1, 0};  // (2, 3, 0) after the stretch, then normalised
  const double k = 1 / std::sqrt(13.0);
  Tolerance tolerance;
  tolerance.direction = d;
  Table table;
  table.horizontal_direction = d;
  MLine mline;
  mline.vertices.emplace_back().miter = d;
  Leader leader;
  leader.horizontal_direction = d;
  Helix helix;
  helix.axis_vector = d;
  const std::vector<FieldCase> cases = {
      {make_entity<EntityKind::XLine>(Vector3{}, d),
       [](const Entity& e) { return record_of<Ray>(e).direction; }, "xline direction"},
      {Entity(tolerance), [](const Entity& e) { return record_of<Tolerance>(e).direction; },
       "tolerance X axis"},
      {Entity(table), [](const Entity& e) { return record_of<Table>(e).horizontal_direction; },
       "table direction"},
      {Entity(mline), [](const Entity& e) { return record_of<MLine>(e).vertices[0].miter; }, "mline miter"},
      {Entity(leader), [](const Entity& e) { return record_of<Leader>(e).horizontal_direction; }, "leader"},
      {Entity(helix), [](const Entity& e) { return record_of<Helix>(e).axis_vector; }, "helix axis"},
  };
  for (const FieldCase& c : cases) {
    Entity e = c.entity;
    EXPECT_TRUE(e.as_ops().transform(stretch_and_move()));
    EXPECT_TRUE(near(c.field(e), {2 * k, 3 * k, 0})) << c.why;
  }
}

TEST(EntityTransformRules, NormalsFollowTheInverseTranspose) {
  // The plane x + y = 0 stretched by (2, 3, 4) holds (2, -3, 0) and (0, 0, 1): its normal becomes
  // (3, 2, 0) / sqrt 13, at right angles to both, not the image (2, 3, 0) of the normal.
  const Vector3 n{1, 1, 0};
  const double k = 1 / std::sqrt(13.0);
  Point point;
  point.normal = n;
  Underlay underlay(UnderlayKind::Pdf);
  underlay.normal = n;
  Leader leader;
  leader.normal = n;
  Spline spline;
  spline.normal = n;
  const std::vector<FieldCase> cases = {
      {Entity(point), [](const Entity& e) { return record_of<Point>(e).normal; }, "point"},
      {Entity(underlay), [](const Entity& e) { return record_of<Underlay>(e).normal; }, "underlay"},
      {Entity(leader), [](const Entity& e) { return record_of<Leader>(e).normal; }, "leader"},
      {Entity(spline), [](const Entity& e) { return record_of<Spline>(e).normal; }, "spline"},
  };
  for (const FieldCase& c : cases) {
    Entity e = c.entity;
    EXPECT_TRUE(e.as_ops().transform(stretch_and_move()));
    EXPECT_TRUE(near(c.field(e), {3 * k, 2 * k, 0})) << c.why;
  }
}

struct SizeCase {
  Entity entity;
  std::function<double(const Entity&)> size;
  double after;
  const char* why;
};

// Under the stretch (2, 3, 4): a viewport, which stays upright, takes the X scale; the sizes of the
// kinds that keep their own axes take the stretch of the axis they run along (a tolerance's text
// and a table's rows run up its y axis, an underlay's z scale along z).
TEST(EntityTransformRules, SizesFollowTheStretchOfTheirOwnAxis) {
  Viewport viewport;
  Tolerance tolerance;
  Table table = Table::with_size({}, 1, 1);
  Underlay underlay(UnderlayKind::Dwf);
  const std::vector<SizeCase> cases = {
      {Entity(viewport), [](const Entity& e) { return record_of<Viewport>(e).height; }, 2 * 210,
       "viewport height"},
      {Entity(tolerance), [](const Entity& e) { return record_of<Tolerance>(e).dimension_gap; }, 3 * 0.09,
       "tolerance gap"},
      {Entity(table), [](const Entity& e) { return record_of<Table>(e).rows[0].height; }, 3 * 0.25, "table row"},
      {Entity(table), [](const Entity& e) { return record_of<Table>(e).columns[0].width; }, 2 * 2.5,
       "table column"},
      {Entity(underlay), [](const Entity& e) { return record_of<Underlay>(e).z_scale; }, 4, "underlay z scale"},
  };
  for (const SizeCase& c : cases) {
    Entity e = c.entity;
    EXPECT_TRUE(e.as_ops().transform(stretch_and_move()));
    EXPECT_DOUBLE_EQ(c.size(e), c.after) << c.why;
  }
}

}  // namespace
}  // namespace korvidan
