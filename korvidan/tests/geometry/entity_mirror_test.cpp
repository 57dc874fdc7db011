// The rotate, scale and mirror operations of the entity table, and the repairs of the mirrored
// transformation.
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/tests/geometry/geometry_test_support.h"

namespace korvidan {
namespace entity_mirror_test {

using testing::near;
using testing::record_of;

constexpr double kPi = std::numbers::pi;

// The six coordinates all differ and none is 0, so a swapped axis, a missed sign or a mixed-up end
// point shows in the result.
Entity line_entity() {
  Line l;
  l.start = {1, 2, 3};
  l.end = {4, 5, 6};
  return Entity(l);
}

struct LineCase {
  std::function<void(Entity&)> op;
  Vector3 start, end;
  const char* why;
};

// Operations that return a bool are checked inside their lambdas, since LineCase::op returns
// nothing; the three axis mirrors are called without a result to check.
TEST(EntityMirror, MatricesReachTheLine) {
  const LineCase cases[] = {
      {[](Entity& e) { e.as_ops().mirror_x(); }, {-1, 2, 3}, {-4, 5, 6}, "mirror x"},
      {[](Entity& e) { e.as_ops().mirror_y(); }, {1, -2, 3}, {4, -5, 6}, "mirror y"},
      {[](Entity& e) { e.as_ops().mirror_z(); }, {1, 2, -3}, {4, 5, -6}, "mirror z"},
      {[](Entity& e) {
         // The z of 7 plays no part: in plan the line is y = x, which swaps x and y, so (1, 2, 3)
         // becomes (2, 1, 3).
         EXPECT_TRUE(e.as_ops().mirror_about_line({0, 0, 0}, {1, 1, 7}));
       },
       {2, 1, 3},
       {5, 4, 6},
       "plan-view line"},
      {[](Entity& e) {
         // Heights map to 2 * 1 - z, so 3 becomes -1 and 6 becomes -4. The normal of length 2 must
         // give the same result as a unit one.
         EXPECT_TRUE(e.as_ops().mirror_about_plane({0, 0, 1}, {0, 0, 2}));
       },
       {1, 2, -1},
       {4, 5, -4},
       "plane z = 1"},
      {[](Entity& e) {
         // A quarter turn about z takes (x, y) to (-y, x), so (1, 2) becomes (-2, 1). An axis used
         // without normalising would distort the line.
         EXPECT_TRUE(e.as_ops().rotate({0, 0, 5}, kPi / 2));
       },
       {-2, 1, 3},
       {-5, 4, 6},
       "rotation, axis normalised"},
      {[](Entity& e) {
         // Without an axis only the cosine term of the rotation remains, and cos(pi) = -1 negates
         // every coordinate. The operation still reports success.
         EXPECT_TRUE(e.as_ops().rotate({0, 0, 0}, kPi));
       },
       {-1, -2, -3},
       {-4, -5, -6},
       "zero axis scales by cos"},
      {[](Entity& e) { EXPECT_TRUE(e.as_ops().scale(2)); }, {2, 4, 6}, {8, 10, 12}, "uniform scale"},
      {[](Entity& e) {
         // A factor of 0 is accepted: it flattens the line into the plane y = 0 and the call still
         // returns true.
         EXPECT_TRUE(e.as_ops().scale_xyz({1, 0, -1}));
       },
       {1, 0, -3},
       {4, 0, -6},
       "per-axis scale"},
      {[](Entity& e) {
         // Each coordinate becomes base + 2 * (value - base), so the end's x goes from 4 to 1 + 2
         // * 3 = 7, while the start coincides with the base and stays.
         EXPECT_TRUE(e.as_ops().scale_about({2, 2, 2}, {1, 2, 3}));
       },
       {1, 2, 3},
       {7, 8, 9},
       "the base point stays"},
  };
  for (const LineCase& c : cases) {
    // A new line for each case, because the operations change the entity in place and would
    // otherwise add up.
    Entity e = line_entity();
    c.op(e);
    EXPECT_TRUE(near(record_of<Line>(e).start, c.start)) << c.why;
    EXPECT_TRUE(near(record_of<Line>(e).end, c.end)) << c.why;
  }
}

// Entities whose mirrored transformation repairs an orientation, and a view of that orientation.
struct Oriented {
  // The view flattens whatever carries the orientation into doubles, so one comparison serves
  // records as different as a text and a mesh.
  Entity entity;
  std::function<std::vector<double>(const Entity&)> orientation;
  const char* name;
};

// The order of this list is fixed: ReflectionsRepairOrientation pairs it by position with its
// expected values. The names matter too, since NoReflectionNoRepair selects its exceptions by
// them.
std::vector<Oriented> oriented_entities() {
  Text text;
  text.oblique_angle = 0.2;
  Shape shape;
  shape.width_factor = 1;
  shape.oblique_angle = 0.2;
  // A unit square each: a SOLID is drawn through its corners 1, 2, 4, 3, a 3DFACE through 1, 2, 3,
  // 4, whose side 1 (from corner 1 to corner 2) is hidden.
  Solid solid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  Face3D face({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  // Bit 0 stands for side 1, bit 3 for side 4, so the value 1 hides only the side from corner 1 to
  // corner 2.
  face.invisible_edges = 1;
  Ellipse ellipse;
  ellipse.start_parameter = 0.5;
  ellipse.end_parameter = 2.0;
  PolyfaceMesh polyface;
  // The sign of an index marks the side that starts at that vertex as hidden, and a 0 in the
  // fourth place leaves a triangle.
  polyface.faces.emplace_back().vertex_indices = {1, 2, 3, 4};
  polyface.faces.emplace_back().vertex_indices = {1, 2, 3, 0};
  polyface.faces.emplace_back().vertex_indices = {1, -2, 3, 4};  // the side from 2 to 3 hidden
  polyface.faces.emplace_back().vertex_indices = {-1, 2, 3, 0};  // the side from 1 to 2 hidden
  Mesh mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  mesh.faces = {{0, 1, 2, 3}};
  // The outline as drawn, corner by corner.
  auto outline = [](std::initializer_list<Vector3> corners) {
    // Only x and y are kept, which is enough because the squares lie in the plane z = 0.
    std::vector<double> out;
    for (Vector3 c : corners) out.insert(out.end(), {c.x, c.y});
    return out;
  };
  return {
      {Entity(text), [](const Entity& e) { return std::vector<double>{record_of<Text>(e).oblique_angle}; },
       "text"},
      {Entity(shape),
       [](const Entity& e) {
         return std::vector<double>{record_of<Shape>(e).width_factor, record_of<Shape>(e).oblique_angle};
       },
       "shape"},
      {Entity(solid),
       [outline](const Entity& e) {
         // Corners are read in drawing order, 1, 2, 4, 3, so a wrong repair shows as a crossed
         // outline and not merely as swapped fields.
         const Solid& r = record_of<Solid>(e);
         return outline({r.first_corner, r.second_corner, r.fourth_corner, r.third_corner});
       },
       "solid"},
      {Entity(face),
       [outline](const Entity& e) {
         const Face3D& r = record_of<Face3D>(e);
         std::vector<double> out =
             outline({r.first_corner, r.second_corner, r.third_corner, r.fourth_corner});
         out.push_back(r.invisible_edges);
         return out;
       },
       "3dface"},
      {Entity(ellipse),
       [](const Entity& e) {
         return std::vector<double>{record_of<Ellipse>(e).start_parameter,
                                    record_of<Ellipse>(e).end_parameter};
       },
       "ellipse"},
      {Entity(polyface),
       [](const Entity& e) {
         std::vector<double> out;
         for (const PolyfaceFace& f : record_of<PolyfaceMesh>(e).faces)
           for (int16_t i : f.vertex_indices) out.push_back(i);
         return out;
       },
       "polyface"},
      {Entity(mesh),
       [](const Entity& e) {
         std::vector<double> out;
         for (uint64_t i : record_of<Mesh>(e).faces[0]) out.push_back(static_cast<double>(i));
         return out;
       },
       "mesh"},
  };
}

// For the SOLID the repair amounts to swapping corners 2 and 3, for the 3DFACE corners 2 and 4. On
// the 3DFACE, side 1 then becomes side 4 and the edge mask goes from 1 to 8. The ellipse's range
// 0.5 to 2.0 is negated and its ends swapped, giving -2.0 to -0.5.
TEST(EntityMirror, ReflectionsRepairOrientation) {
  const std::vector<std::vector<double>> after_mirror_x = {
      {-0.2},      // oblique angle negated
      {-1, -0.2},  // mirrored glyphs: width factor and oblique angle negated, no half turn
      // The mirrored square, run the other way round as the original runs: no bow tie.
      {0, 0, 0, 1, -1, 1, -1, 0},
      {0, 0, 0, 1, -1, 1, -1, 0, 8},  // the hidden side, from (0, 0) to (-1, 0), is now side 4
      {-2.0, -0.5},                   // an open ellipse runs the other way
      // Faces reordered; each hidden side keeps its mark: 3 to 2, 2 to 1.
      {4, 3, 2, 1, 3, 2, 1, 0, 4, -3, 2, 1, 3, -2, 1, 0},
      {3, 2, 1, 0},  // the face list reversed
  };
  const std::vector<Oriented> entities = oriented_entities();
  for (std::size_t i = 0; i < entities.size(); ++i) {
    Entity e = entities[i].entity;
    e.as_ops().mirror_x();
    // The comparison is exact; a coordinate that comes out as -0 still equals 0.
    EXPECT_EQ(entities[i].orientation(e), after_mirror_x[i]) << entities[i].name;
    Entity twice = entities[i].entity;
    // The line is the y axis, so this is the same mirror as mirror_x but reached through the
    // general entry. Two passes must undo both the geometry and the repair.
    EXPECT_TRUE(twice.as_ops().mirror_about_line({0, 0, 0}, {0, 1, 0}));
    EXPECT_TRUE(twice.as_ops().mirror_about_line({0, 0, 0}, {0, 1, 0}));
    EXPECT_EQ(entities[i].orientation(twice), entities[i].orientation(entities[i].entity))
        << "mirroring twice restores " << entities[i].name;
  }
}

TEST(EntityMirror, NoReflectionNoRepair) {
  // Degenerate mirrors build the identity; rotations and scales go through the plain transform;
  // a mirrored transform with a matrix that does not reflect needs no repair.
  const std::function<void(Entity&)> operations[] = {
      [](Entity& e) {
        EXPECT_TRUE(e.as_ops().mirror_about_line({1, 2, 3}, {1, 2, 3}));
      },
      [](Entity& e) {
        EXPECT_TRUE(e.as_ops().mirror_about_line({1, 2, 0}, {1, 2, 9}));
      },
      [](Entity& e) {
        EXPECT_TRUE(e.as_ops().mirror_about_plane({1, 2, 3}, {0, 0, 0}));
      },
      [](Entity& e) { EXPECT_TRUE(e.as_ops().transform_mirrored(Matrix4::identity())); },
      [](Entity& e) {
        EXPECT_TRUE(e.as_ops().transform_mirrored(Matrix4::translation({0, 0, 0})));
      },
      [](Entity& e) { EXPECT_TRUE(e.as_ops().scale(-1)); },
      [](Entity& e) {
        EXPECT_TRUE(e.as_ops().scale_xyz({-1, 1, 1}));
      },
  };
  for (const Oriented& o : oriented_entities()) {
    for (std::size_t k = 0; k < std::size(operations); ++k) {
      // Each operation starts from an untouched copy, so a failure names exactly one entity and
      // one operation.
      Entity e = o.entity;
      const std::string_view name = o.name;
      // The last two are reflections through the plain transformation, which a text, a shape and an
      // ellipse take in whole (glyphs read backwards, an ellipse running the other way): they change.
      if (k >= 5 && (name == "text" || name == "shape" || name == "ellipse")) continue;
      operations[k](e);
      // The expected value is the view of the entity before the operation. Indices of a polyface
      // or mesh do not depend on where the vertices move, so they compare directly even under the
      // scales.
      std::vector<double> want = o.orientation(o.entity);
      std::vector<double> got = o.orientation(e);
      if (k >= 5 && (name == "solid" || name == "3dface")) {
        // The corners themselves move under the scales; only their order must stay.
        for (double& v : got) v = std::fabs(v);
        for (double& v : want) v = std::fabs(v);
      }
      EXPECT_EQ(got, want) << o.name << ", operation " << k;
    }
  }
}

// A full ellipse must keep its range from 0 to 2 pi; negating and swapping, as for an open one,
// would turn it into -2 pi to 0.
TEST(EntityMirror, ClosedEllipseAndRepeatedIndex) {
  Ellipse full;
  Entity closed(full);
  closed.as_ops().mirror_y();
  EXPECT_EQ(record_of<Ellipse>(closed).start_parameter, 0);
  EXPECT_EQ(record_of<Ellipse>(closed).end_parameter, 2 * kPi);
  PolyfaceMesh p;
  // Repeating the third index in the fourth place is another way to write a triangle, so only the
  // first three indices are reversed and the last stays 3.
  p.faces.emplace_back().vertex_indices = {1, 2, 3, 3};
  p.faces.emplace_back().vertex_indices = {1, -2, 3, -3};
  Entity polyface(p);
  polyface.as_ops().mirror_x();
  // The reference looks into the entity's own record, so the check after the second mirror below
  // reads the updated indices.
  const auto& faces = record_of<PolyfaceMesh>(polyface).faces;
  EXPECT_EQ(faces[0].vertex_indices, (std::array<int16_t, 4>{3, 2, 1, 3})) << "a repeated fourth index";
  EXPECT_EQ(faces[1].vertex_indices, (std::array<int16_t, 4>{-3, 2, -1, 3}))
      << "the marks follow their sides: 2 to 3 is now 3 to 2, 3 to 1 now 1 to 3";
  // After the first mirror the fourth index repeats the first and no longer the third, so all four
  // are reversed: 3, 2, 1, 3 becomes 3, 1, 2, 3. The triangle runs as it did originally but starts
  // at another vertex.
  polyface.as_ops().mirror_x();
  EXPECT_EQ(faces[0].vertex_indices, (std::array<int16_t, 4>{3, 1, 2, 3})) << "does not come back";
}

// The fourth corner must follow the third. Swapping corners 2 and 3 alone would leave the fourth
// at (0, 1, 0), apart from the third at (-1, 0, 0), and the triangle would no longer be written
// with its last two corners equal.
TEST(EntityMirror, ATriangleSolidKeepsItsRepeatedCorner) {
  Entity triangle{Solid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0})};
  triangle.as_ops().mirror_x();
  const Solid& s = record_of<Solid>(triangle);
  EXPECT_TRUE(near(s.second_corner, {0, 1, 0}));
  EXPECT_TRUE(near(s.third_corner, {-1, 0, 0}));
  EXPECT_TRUE(near(s.fourth_corner, {-1, 0, 0})) << "still three corners, run the other way";
}

// Mirrors negate the text rotation, while turning and scaling leave it at 0.5, even when the
// dimension itself turns by 1 radian.
TEST(EntityMirror, DimensionsTurnWithTheOperations) {
  LinearDimension linear;
  linear.first_extension_point = {2, 1, 1};
  linear.text_rotation = 0.5;
  struct {
    std::function<void(Entity&)> op;
    Vector3 want;
    double text_rotation;
    const char* why;
  } cases[] = {
      {[](Entity& e) { e.as_ops().mirror_y(); }, {2, -1, 1}, -0.5, "mirrored in y"},
      {[](Entity& e) {
         // The point's x of 2 lies 1 beyond the plane and lands 1 before it, at 0.
         EXPECT_TRUE(e.as_ops().mirror_about_plane({1, 0, 0}, {1, 0, 0}));
       },
       {0, 1, 1},
       -0.5,
       "mirrored in the plane x = 1"},
      {[](Entity& e) {
         EXPECT_TRUE(e.as_ops().rotate({0, 0, 1}, 1.0));
       },
       {2 * std::cos(1.0) - std::sin(1.0), 2 * std::sin(1.0) + std::cos(1.0), 1},
       0.5,
       "turned about z"},
      {[](Entity& e) {
         // Only x differs from the base, so it alone changes: 1 + 2 * (2 - 1) = 3.
         EXPECT_TRUE(e.as_ops().scale_about({2, 2, 2}, {1, 1, 1}));
       },
       {3, 1, 1},
       0.5,
       "scaled about a base"},
  };
  for (const auto& c : cases) {
    // The braces matter: with parentheses the line would declare a function taking a Dimension
    // named linear.
    Entity e{Dimension(linear)};
    c.op(e);
    // std::get throws if the record has stopped being a linear dimension, so a changed alternative
    // fails the test too.
    const auto& d = std::get<LinearDimension>(record_of<Dimension>(e).record);
    EXPECT_TRUE(near(d.first_extension_point, c.want)) << c.why;
    EXPECT_EQ(d.text_rotation, c.text_rotation) << c.why;
  }
}

TEST(EntityMirror, RecordsWithoutGeometryIgnoreEveryOperation) {
  // Taken by value because the elements of an initializer list are const, and the operations need
  // an entity they may change.
  for (Entity e : {Entity(BlockEnd{}), Entity(SequenceEnd{}), Entity(UnknownEntity("X"))}) {
    const auto ops = e.as_ops();
    ops.mirror_x();
    // Having nothing to move counts as success: the operations return true, including the mirrored
    // transform with a matrix that does reflect, and the box stays the empty default.
    EXPECT_TRUE(ops.mirror_about_plane({1, 1, 1}, {1, 0, 0}));
    EXPECT_TRUE(ops.rotate({0, 0, 1}, 1));
    EXPECT_TRUE(ops.scale_about({2, 2, 2}, {1, 1, 1}));
    EXPECT_TRUE(ops.transform_mirrored(Matrix4::scaling({-1, 1, 1})));
    EXPECT_EQ(ops.bounding_box(), BoundingBox{});
  }
}

}  // namespace entity_mirror_test
}  // namespace korvidan

namespace korvidan {
namespace entity_mirror_test {

// An entity of kind I with its record's defaults (constructor arguments where the record needs
// them).
template <std::size_t I>
Entity default_entity() {
  using R = EntityRecord<I>;
  // Branches not taken are discarded at compile time, so each kind instantiates only the
  // constructor call that its record supports.
  if constexpr (std::is_default_constructible_v<R>) {
    return Entity(std::in_place_index<I>);
  } else if constexpr (std::is_same_v<R, Ray>) {
    return Entity(std::in_place_index<I>, Vector3{1, 2, 3}, Vector3{0, 1, 0});
  } else if constexpr (std::is_same_v<R, Solid> || std::is_same_v<R, Face3D>) {
    return Entity(std::in_place_index<I>, Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 1, 0},
                  Vector3{0, 1, 0});
  } else if constexpr (std::is_same_v<R, Insert> || std::is_same_v<R, Block>) {
    return Entity(std::in_place_index<I>, "B", Vector3{1, 2, 3});
  } else if constexpr (std::is_same_v<R, Attribute>) {
    return Entity(std::in_place_index<I>, "T", "V");
  } else if constexpr (std::is_same_v<R, AttributeDefinition>) {
    return Entity(std::in_place_index<I>, "T", "P", "V");
  } else if constexpr (std::is_same_v<R, RasterImage>) {
    return Entity(std::in_place_index<I>, "i.png", Vector3{1, 2, 3}, 4.0, 5.0);
  } else if constexpr (std::is_same_v<R, Surface>) {
    return Entity(std::in_place_index<I>, SurfaceKind::Swept);
  } else if constexpr (std::is_same_v<R, Underlay>) {
    return Entity(std::in_place_index<I>, UnderlayKind::Dgn);
  } else if constexpr (std::is_same_v<R, UnknownEntity>) {
    return Entity(std::in_place_index<I>, std::string("X"));
  } else {
    // A new kind whose record has no default constructor stops the build here until it gets a
    // branch of its own.
    static_assert(std::is_same_v<R, Dimension>);
    return Entity(std::in_place_index<I>, uint8_t{1});
  }
}

template <std::size_t... I>
std::vector<Entity> one_of_each_kind(std::index_sequence<I...>) {
  // The pack expands in index order, giving one entity for each index of the sequence.
  return {default_entity<I>()...};
}

// Where the other tests check results, this one checks that each operation can be called on each
// kind and, where it returns a bool, succeeds.
TEST(EntityGeometrySlots, EveryKindAnswersEverySlot) {
  // Each table must reach its own kind's record: a slot wired to another kind fails at once.
  for (Entity e : one_of_each_kind(std::make_index_sequence<kEntityKindCount>{})) {
    const auto ops = e.as_ops();
    // The box is taken before any move, as the reference for the round trip.
    const BoundingBox box = ops.bounding_box();
    EXPECT_TRUE(ops.translate({1, 2, 3}));
    // The way back goes through the general transform and not through translate, so the two must
    // agree on the same record for the box to return.
    EXPECT_TRUE(ops.transform(Matrix4::translation({-1, -2, -3})));
    EXPECT_TRUE(near(ops.bounding_box(), box, 1e-9))
        << "a move there and back, kind " << static_cast<int>(e.kind());
    // From here on the changes pile up on one entity, so the uneven scale meets a record that is
    // already turned. Only success is required; no coordinates are compared.
    EXPECT_TRUE(ops.rotate({0, 0, 1}, 0.5));
    EXPECT_TRUE(ops.scale(2));
    EXPECT_TRUE(ops.scale_xyz({1, 2, 3}));
    EXPECT_TRUE(ops.scale_about({2, 2, 2}, {1, 1, 1}));
    EXPECT_TRUE(ops.transform_mirrored(Matrix4::scaling({-1, 1, 1})));
    ops.mirror_x();
    ops.mirror_y();
    ops.mirror_z();
    EXPECT_TRUE(ops.mirror_about_line({0, 0, 0}, {1, 2, 0}));
    EXPECT_TRUE(ops.mirror_about_plane({1, 0, 0}, {1, 1, 1}));
  }
}

}  // namespace entity_mirror_test
}  // namespace korvidan
