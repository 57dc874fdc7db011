// The law of the geometry operations, by hand-worked images of the fields that no scene shows: each
// case is one record, one operation as a host calls it (or the explosion of a reference holding the
// record), and the values the map makes of its fields, worked out here. Every field of every kind under
// every map is held to its role by field_roles_test.cpp; what the preview draws by
// preview/tests/geometry_law_scene_test.cpp. A map with a value that is not finite is refused by every
// operation, which leaves the entity as it was.
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/acis/sat_reader.h"
#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_matrices.h"
#include "korvidan/tests/geometry/geometry_test_support.h"
#include "testing/model_dump.h"

namespace korvidan {
namespace geometry_law_test {

using testing::near;
using testing::record_of;

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The one copy that a reference holding only `e` makes.
Entity exploded(const Entity& e, const Insert& reference) {
  const Entity block[] = {e};
  InsertExplosion out = transform_block_entities(reference, block);
  EXPECT_EQ(out.entities.size(), 1u);
  return out.entities.empty() ? e : out.entities[0];
}

Insert reference_at(Vector3 at, double rotation = 0, Vector3 scales = {1, 1, 1}) {
  Insert i("B", at);
  i.rotation = rotation;
  i.x_scale = scales.x;
  i.y_scale = scales.y;
  i.z_scale = scales.z;
  return i;
}

// A thickness extrudes along the normal and follows its stretch; a reference that only moves a
// circle or an arc gives a copy of the same kind, with its thickness.
TEST(GeometryLaw, AThicknessFollowsTheStretchOfItsNormal) {
  Line line;
  line.end = {1, 0, 0};
  line.thickness = 2;
  Circle circle;
  circle.thickness = 2;
  LwPolyline polyline;
  polyline.vertices = {{{0, 0}}, {{1, 0}}};
  polyline.thickness = 2;
  for (Entity e : {Entity(line), Entity(circle), Entity(polyline)}) {
    SCOPED_TRACE(std::string(e.as_ops().entity_type()));
    ASSERT_TRUE(e.as_ops().scale(3));
    const double thickness = e.kind() == EntityKind::Line     ? record_of<Line>(e).thickness
                             : e.kind() == EntityKind::Circle ? record_of<Circle>(e).thickness
                                                              : record_of<LwPolyline>(e).thickness;
    EXPECT_NEAR(thickness, 6, 1e-12);
  }

  // Along the normal (0, 0, 1): a stretch along x leaves it, a mirror in z keeps it pointing along the
  // mirrored normal.
  Entity stretched(line);
  ASSERT_TRUE(stretched.as_ops().scale_xyz({5, 1, 1}));
  EXPECT_NEAR(record_of<Line>(stretched).thickness, 2, 1e-12);
  Entity mirrored(circle);
  mirrored.as_ops().mirror_z();
  EXPECT_NEAR(record_of<Circle>(mirrored).thickness, 2, 1e-12);
  EXPECT_TRUE(near(record_of<Circle>(mirrored).normal, {0, 0, -1}));

  Arc arc;
  arc.thickness = 2;
  const Insert moving = reference_at({10, 0, 0});
  const Entity arc_copy = exploded(Entity(arc), moving);
  ASSERT_EQ(arc_copy.kind(), EntityKind::Arc);
  EXPECT_EQ(record_of<Arc>(arc_copy).thickness, 2);
  const Entity circle_copy = exploded(Entity(circle), moving);
  ASSERT_EQ(circle_copy.kind(), EntityKind::Circle);
  EXPECT_EQ(record_of<Circle>(circle_copy).thickness, 2);
  EXPECT_TRUE(near(record_of<Circle>(circle_copy).center, {10, 0, 0}));
}

// A helix's radius lies across its axis and its turn height along it; a reflection turns its hand.
TEST(GeometryLaw, AHelixKeepsItsRadiusTurnHeightAndHandAsTheMapMakesThem) {
  Helix helix;
  helix.radius = 2;
  helix.turn_height = 1;
  helix.right_handed = true;
  struct Case {
    const char* what;
    std::function<Entity(Entity)> apply;
    double radius, turn_height;
    bool right_handed;
  } cases[] = {
      {"scaled by 3",
       [](Entity e) {
         EXPECT_TRUE(e.as_ops().scale(3));
         return e;
       },
       6, 3, true},
      {"mirrored in x",
       [](Entity e) {
         e.as_ops().mirror_x();
         return e;
       },
       2, 1, false},
      {"in a reference scaled by 3",
       [](Entity e) {
         return exploded(e, reference_at({}, 0, {3, 3, 3}));
       },
       6, 3, true},
      {"stretched along its axis",
       [](Entity e) {
         EXPECT_TRUE(e.as_ops().scale_xyz({1, 1, 4}));
         return e;
       },
       2, 4, true},
  };
  for (const Case& c : cases) {
    const Entity after = c.apply(Entity(helix));
    const Helix& h = record_of<Helix>(after);
    EXPECT_NEAR(h.radius, c.radius, 1e-12) << c.what;
    EXPECT_NEAR(h.turn_height, c.turn_height, 1e-12) << c.what;
    EXPECT_EQ(h.right_handed, c.right_handed) << c.what;
  }
}

// A multileader's block content is placed where the leader goes: its matrix becomes the map times
// it, its rotation and normal follow. Its text frame turns over under a reflection, as an MTEXT's,
// so that the text reads from its back instead of upside down.
TEST(GeometryLaw, AMultileadersBlockAndTextFrameFollowTheMap) {
  MultiLeader leader;
  MultiLeaderContext& c = leader.context;
  c.block_content_location = {1, 2, 0};
  c.block_transform = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1};
  c.text_direction = {1, 0, 0};
  c.text_normal = {0, 0, 1};
  struct Case {
    const char* what;
    std::function<Entity(Entity)> apply;
    std::array<double, 16> block_transform;
    double block_rotation;
    Vector3 text_direction, text_normal;
  } cases[] = {
      {"moved by (10, 0, 0)",
       [](Entity e) {
         EXPECT_TRUE(e.as_ops().translate({10, 0, 0}));
         return e;
       },
       {1, 0, 0, 11, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1},
       0,
       {1, 0, 0},
       {0, 0, 1}},
      {"turned a quarter about z",
       [](Entity e) {
         EXPECT_TRUE(e.as_ops().rotate({0, 0, 1}, kPi / 2));
         return e;
       },
       {0, -1, 0, -2, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1},
       kPi / 2,
       {0, 1, 0},
       {0, 0, 1}},
      {"in a reference turned a quarter at (5, 0, 0)",
       [](Entity e) {
         return exploded(e, reference_at({5, 0, 0}, kPi / 2));
       },
       {0, -1, 0, 3, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1},
       kPi / 2,
       {0, 1, 0},
       {0, 0, 1}},
      {"mirrored in x",
       [](Entity e) {
         e.as_ops().mirror_x();
         return e;
       },
       {-1, 0, 0, -1, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1},
       kPi,
       {-1, 0, 0},
       {0, 0, -1}},
      {"in a reference of x scale -1",
       [](Entity e) {
         return exploded(e, reference_at({}, 0, {-1, 1, 1}));
       },
       {-1, 0, 0, -1, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1},
       kPi,
       {-1, 0, 0},
       {0, 0, -1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Entity after = k.apply(Entity(leader));
    const MultiLeaderContext& got = record_of<MultiLeader>(after).context;
    for (std::size_t i = 0; i < 16; ++i)
      EXPECT_NEAR(got.block_transform[i], k.block_transform[i], 1e-12) << i;
    EXPECT_NEAR(std::cos(got.block_rotation), std::cos(k.block_rotation), 1e-12);
    EXPECT_NEAR(std::sin(got.block_rotation), std::sin(k.block_rotation), 1e-12);
    EXPECT_TRUE(near(got.block_content_location, {k.block_transform[3], k.block_transform[7], 0}));
    EXPECT_TRUE(near(got.text_direction, k.text_direction));
    EXPECT_TRUE(near(got.text_normal, k.text_normal));
  }
}

// A length that runs along a direction of its own follows the stretch of that direction: a section's
// heights along its vertical direction, a radius dimension's leader along its chord.
TEST(GeometryLaw, ALengthFollowsTheStretchOfItsOwnDirection) {
  ExtendedEntity section;
  section.kind = ExtendedEntityKind::SectionObject;
  SectionObjectData& data = section.data.emplace<SectionObjectData>();
  data.vertical_direction = {0, 0, 1};
  data.top_height = 2;
  data.bottom_height = 1;
  // In the plane x = 0, with its chord along y.
  RadiusDimension radius;
  radius.normal = {1, 0, 0};
  radius.center = {0, 0, 0};
  radius.chord_point = {0, 1.5, 0};
  radius.leader_length = 1.5;
  struct Case {
    Vector3 factors;
    double top, bottom, leader;
  } cases[] = {
      {{1, 1, 3}, 6, 3, 1.5},
      {{3, 1, 1}, 2, 1, 1.5},
      {{2, 1, 1}, 2, 1, 1.5},
      {{1, 3, 3}, 6, 3, 4.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.factors.x) + ", " + std::to_string(c.factors.y) + ", " +
                 std::to_string(c.factors.z));
    Entity s(section);
    ASSERT_TRUE(s.as_ops().scale_xyz(c.factors));
    const auto& got = std::get<SectionObjectData>(record_of<ExtendedEntity>(s).data);
    EXPECT_NEAR(got.top_height, c.top, 1e-12);
    EXPECT_NEAR(got.bottom_height, c.bottom, 1e-12);
    Entity d{Dimension(radius)};
    ASSERT_TRUE(d.as_ops().scale_xyz(c.factors));
    EXPECT_NEAR(std::get<RadiusDimension>(record_of<Dimension>(d).record).leader_length, c.leader, 1e-12);
  }
}

// An arc that a file gives a negative radius is drawn across its centre: it stays where the map puts
// what was drawn, with its radius, whatever the turn.
TEST(GeometryLaw, AnArcOfANegativeRadiusStaysWhereItWasDrawn) {
  Arc arc;
  arc.center = {1, 2, 0};
  arc.radius = -1.5;
  arc.start_angle = 0.3;
  arc.end_angle = 2.0;
  auto drawn = [](const Arc& a, double angle) {
    return a.center + Vector3{std::cos(angle), std::sin(angle), 0} * a.radius;
  };
  for (const double turn : {0.0, kPi / 2, 2.5}) {
    SCOPED_TRACE(turn);
    Entity e(arc);
    ASSERT_TRUE(e.as_ops().rotate({0, 0, 1}, turn));
    const Arc& got = record_of<Arc>(e);
    const Matrix4 m = rotation_matrix({0, 0, 1}, turn);
    EXPECT_EQ(got.radius, -1.5);
    EXPECT_TRUE(near(drawn(got, got.start_angle), m.transform_point(drawn(arc, 0.3)), 1e-12));
    EXPECT_TRUE(near(drawn(got, got.end_angle), m.transform_point(drawn(arc, 2.0)), 1e-12));
    EXPECT_TRUE(near(drawn(got, got.start_angle + 0.85), m.transform_point(drawn(arc, 1.15)), 1e-12))
        << "the same side of the centre";
  }
}

// A map with a value that is not finite (an angle, a factor, a point, an axis or an entry of the
// matrix) is refused by every operation that takes it: an error, and the entity as it was, the ACIS
// model of a solid included. A reference whose placement is not finite gives no copies.
TEST(GeometryLaw, AMapThatIsNotFiniteIsRefusedAndTheEntityStays) {
  Line line;
  line.end = {1, 2, 3};
  Insert insert("B", {5, 0, 0});
  Solid3D solid;
  solid.acis.sat_text =
      "700 0 1 0\n@1 a @1 b @1 c\n1 1e-06 1e-10\nbody $-1 -1 $-1 $1 $-1 $2 #\nlump $-1 -1 $-1 $-1 $-1 $0 #\n"
      "transform $-1 -1 1 0 0 0 1 0 0 0 1 10 0 0 1 rotate no_reflect no_shear #\n";
  ASSERT_TRUE(parse_sat(solid.acis.sat_text).has_value());
  Matrix4 with_nan;
  with_nan(1, 2) = kNaN;
  struct Operation {
    const char* name;
    std::function<Result<void>(Entity&)> apply;
  } operations[] = {
      {"rotate(z, NaN)",
       [](Entity& e) {
         return e.as_ops().rotate({0, 0, 1}, kNaN);
       }},
      {"rotate about an axis of NaN",
       [](Entity& e) {
         return e.as_ops().rotate({kNaN, 0, 1}, 1);
       }},
      {"scale(inf)", [](Entity& e) { return e.as_ops().scale(kInf); }},
      {"scale_xyz with an infinite factor",
       [](Entity& e) {
         return e.as_ops().scale_xyz({1, -kInf, 1});
       }},
      {"scale_about a point of NaN",
       [](Entity& e) {
         return e.as_ops().scale_about({2, 2, 2}, {0, kNaN, 0});
       }},
      {"transform with a NaN entry", [&](Entity& e) { return e.as_ops().transform(with_nan); }},
      {"transform_mirrored with a NaN entry",
       [&](Entity& e) { return e.as_ops().transform_mirrored(with_nan); }},
      {"mirror_about_line through a point of NaN",
       [](Entity& e) {
         return e.as_ops().mirror_about_line({0, 0, 0}, {kNaN, 1, 0});
       }},
      {"mirror_about_plane of an infinite normal",
       [](Entity& e) {
         return e.as_ops().mirror_about_plane({0, 0, 0}, {kInf, 0, 0});
       }},
      {"translate by an infinite offset",
       [](Entity& e) {
         return e.as_ops().translate({kInf, 0, 0});
       }},
      {"Entity::translate by NaN",
       [](Entity& e) {
         return e.translate({0, 0, kNaN});
       }},
  };
  for (const Entity& before : {Entity(line), Entity(insert), make_entity<EntityKind::Solid3D>(solid),
                               make_entity<EntityKind::Arc>()}) {
    for (const Operation& op : operations) {
      SCOPED_TRACE(std::string(before.as_ops().entity_type()) + ", " + op.name);
      Entity e = before;
      const Result<void> result = op.apply(e);
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, ErrorKind::Other);
      EXPECT_EQ(orvane::testing::dump_entity(e), orvane::testing::dump_entity(before));
    }
  }

  Insert not_finite = reference_at({1, 2, 3}, 0, {kNaN, 1, 1});
  const Entity block[] = {Entity(line)};
  EXPECT_TRUE(transform_block_entities(not_finite, block).entities.empty());
  not_finite = reference_at({1, 2, 3});
  not_finite.column_count = 3;
  not_finite.column_spacing = 1.5e308;
  EXPECT_EQ(transform_block_entities(not_finite, block).entities.size(), 2u)
      << "the third column lies beyond the largest double";
  Entity copy;
  EXPECT_FALSE(BlockPlacement(insert).place(Entity(line), with_nan, copy));
}

}  // namespace geometry_law_test
}  // namespace korvidan
