/*
 * Moves one entity of many kinds by a known offset and compares the fields of the result with
 * numbers worked out by hand. Two builder functions return tables of cases, and a parameterless
 * loop copies each entity, translates the copy and hands it to that case's own check. Separate
 * tests cover what does not fit the table: solids with modeler text, section lines and drawing
 * views, and records that hold no points. A move is made either by `translate` on the entity or by
 * `as_ops().translate`, and the two differ for some kinds, so each test's choice between them
 * matters.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/acis/acis_model.h"
#include "korvidan/acis/sat_reader.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/tests/geometry/geometry_test_support.h"

namespace korvidan {
namespace entity_translate_test {

using testing::near;

// One translation: the entity, the offset, and what must hold afterwards.
struct MoveCase {
  // The state before the move. The loop translates a copy, so the check sees only the result, and
  // each lambda spells out its expected numbers instead of comparing with this field.
  Entity entity;
  Vector3 offset;
  std::function<void(const Entity&)> check;
  const char* why;
};

// Reaches the entity's top record only. What lies in a variant inside it, such as a dimension's
// kind, a hatch edge or a marker's data, needs a further std::get in the check.
template <class R>
const R& as(const Entity& e) {
  return testing::record_of<R>(e);
}

// Fields not set here keep their defaults, and several checks count on that: the line's start is
// never assigned, so {5, 6, 7} is the origin plus the offset.
std::vector<MoveCase> world_and_object_cases() {
  Circle flipped;
  flipped.center = {1, 1, 1};
  // With this normal the object x axis is (-1, 0, 0), y stays (0, 1, 0) and the normal part runs
  // along -z. The offset (1, 2, 3) therefore reads (-1, 2, -3) in the circle's frame, and the
  // centre goes from (1, 1, 1) to (0, 3, -2).
  flipped.normal = {0, 0, -1};
  LwPolyline lw;
  lw.vertices = {{{1, 1}}, {{2, 2}}};
  lw.elevation = 10;
  Polyline2D p2d;
  // The vertex's own z of 5 disagrees with the elevation of 10. The check wants 10 + 3 = 13 and
  // not 5 + 3 = 8, so the z comes from the moved elevation.
  p2d.vertices.emplace_back().location = {1, 1, 5};
  p2d.elevation = 10;
  Text bare;
  Text aligned;
  aligned.alignment_point = Vector3{4, 4, 0};
  Attribute attribute("T", "V");
  Ellipse ellipse;
  ellipse.major_axis = {2, 0, 0};
  Line line;
  line.end = {1, 0, 0};
  Leader leader;
  leader.vertices = {{1, 1, 0}};
  leader.block_offset = {1, 2, 3};
  leader.annotation_offset = {-1, 0, 2};
  return {
      {Entity(line),
       {5, 6, 7},
       [](const Entity& e) {
         EXPECT_TRUE(near(as<Line>(e).start, {5, 6, 7}));
         EXPECT_TRUE(near(as<Line>(e).end, {6, 6, 7}));
       },
       "world points move by the offset"},
      {Entity(leader),
       {100, 200, 0},
       [](const Entity& e) {
         EXPECT_TRUE(near(as<Leader>(e).vertices[0], {101, 201, 0}));
         EXPECT_TRUE(near(as<Leader>(e).block_offset, {1, 2, 3}));
         EXPECT_TRUE(near(as<Leader>(e).annotation_offset, {-1, 0, 2}));
       },
       "a leader's offsets are vectors: a move leaves them"},
      {Entity(flipped),
       {1, 2, 3},
       [](const Entity& e) {
         EXPECT_TRUE(near(as<Circle>(e).center, {0, 3, -2}));
       },
       "an object-frame centre moves by the offset in that frame"},
      {Entity(lw),
       {1, 2, 3},
       [](const Entity& e) {
         EXPECT_TRUE(near(as<LwPolyline>(e).vertices[1].location, {3, 4}));
         EXPECT_EQ(as<LwPolyline>(e).elevation, 13);
       },
       "lwpolyline: plane part to the vertices, normal part to the elevation"},
      {Entity(p2d),
       {1, 2, 3},
       [](const Entity& e) {
         EXPECT_TRUE(near(as<Polyline2D>(e).vertices[0].location, {2, 3, 13}));
         EXPECT_EQ(as<Polyline2D>(e).elevation, 13);
       },
       "2D polyline: every vertex in the plane of the elevation, which moves"},
      {Entity(bare),
       {1, 0, 0},
       [](const Entity& e) { EXPECT_FALSE(as<Text>(e).alignment_point.has_value()); },
       "an absent alignment point stays absent"},
      {Entity(aligned),
       {1, 0, 0},
       [](const Entity& e) {
         EXPECT_TRUE(near(as<Text>(e).insertion_point, {1, 0, 0}));
         EXPECT_TRUE(near(*as<Text>(e).alignment_point, {5, 4, 0}));
       },
       "both text points move"},
      {Entity(attribute),
       {0, 1, 0},
       [](const Entity& e) {
         // No alignment point was set, so this is the default origin plus the offset. Unlike the
         // one in Text, the field is not optional and has no absent state to preserve.
         EXPECT_TRUE(near(as<Attribute>(e).alignment_point, {0, 1, 0}));
       },
       "an attribute always moves its alignment point"},
      {Entity(ellipse),
       {1, 1, 1},
       [](const Entity& e) {
         EXPECT_TRUE(near(as<Ellipse>(e).center, {1, 1, 1}));
         EXPECT_TRUE(near(as<Ellipse>(e).major_axis, {2, 0, 0}));
       },
       "relative vectors stay"},
      {make_entity<EntityKind::Ray>(Vector3{0, 0, 0}, Vector3{0, 1, 0}),
       {3, 0, 0},
       [](const Entity& e) {
         EXPECT_TRUE(near(as<Ray>(e).direction, {0, 1, 0}));
       },
       "directions stay"},
  };
}

std::vector<MoveCase> composite_cases() {
  Insert insert("B", {1, 1, 1});
  insert.normal = {0, 0, -1};
  // The two attributes differ only in their normals, apart from tag and value. From the same
  // default point, one offset must give (1, 2, 3) for the first and (-1, 2, -3) for the second,
  // whatever the normal of the insert that holds them.
  Attribute plain("A", "1");
  Attribute flipped("B", "2");
  flipped.normal = {0, 0, -1};
  insert.attributes = {plain, flipped};
  Hatch hatch;
  HatchBoundaryPath path;
  HatchEllipticArcEdge ellipse;
  ellipse.center = {1, 1};
  ellipse.major_axis = {3, 0};
  path.edges.push_back(ellipse);
  HatchPolylineEdge poly;
  poly.vertices = {{0, 0, 0.5}};
  path.edges.push_back(poly);
  hatch.boundary_paths.push_back(path);
  hatch.seed_points = {{2, 2}};
  LinearDimension linear;
  linear.first_extension_point = {1, 0, 0};
  linear.definition_point = {9, 9, 9};
  Angular2LineDimension angular;
  angular.normal = {0, 0, -1};  // object X axis (-1, 0, 0), normal part -z
  angular.arc_point = {5, 5, 5};
  angular.text_midpoint = {5, 5, 5};
  angular.clone_insertion_point = {5, 5, 0};
  angular.second_line_end = {1, 1, 1};
  ExtendedEntity marker;
  marker.kind = ExtendedEntityKind::GeoPositionMarker;
  marker.data.emplace<GeoPositionMarkerData>().notes.emplace(MText()).insertion_point = {1, 0, 0};
  MultiLeader leader;
  // This reference stays valid only while no further root is added, since growing the vector could
  // move its elements.
  MultiLeaderRoot& root = leader.context.roots.emplace_back();
  root.breaks.emplace_back();
  root.lines.emplace_back().vertices = {{1, 1, 1}};
  leader.context.text_direction = {1, 0, 0};
  return {
      {Entity(insert),
       {1, 2, 3},
       [](const Entity& e) {
         const Insert& i = as<Insert>(e);
         EXPECT_TRUE(near(i.insertion_point, {0, 3, -2}));
         EXPECT_TRUE(near(i.attributes[0].insertion_point, {1, 2, 3})) << "attribute in its own frame";
         EXPECT_TRUE(near(i.attributes[1].insertion_point, {-1, 2, -3}));
       },
       "insert and its attributes"},
      {Entity(hatch),
       {1, 2, 3},
       [](const Entity& e) {
         const Hatch& h = as<Hatch>(e);
         const auto& edge = std::get<HatchEllipticArcEdge>(h.boundary_paths[0].edges[0]);
         EXPECT_TRUE(near(edge.center, {2, 3}));
         EXPECT_TRUE(near(edge.major_axis, {3, 0})) << "the major-axis end is relative";
         const auto& p = std::get<HatchPolylineEdge>(h.boundary_paths[0].edges[1]);
         EXPECT_EQ(p.vertices[0].bulge, 0.5);
         EXPECT_TRUE(near(h.seed_points[0], {3, 4}));
         EXPECT_EQ(h.elevation, 3);
       },
       "hatch: plane points, elevation"},
      {Entity(Dimension(linear)),
       {1, 1, 1},
       [](const Entity& e) {
         const auto& d = std::get<LinearDimension>(as<Dimension>(e).record);
         EXPECT_TRUE(near(d.first_extension_point, {2, 1, 1}));
         EXPECT_TRUE(near(d.text_midpoint, {1, 1, 1}));
         // The point must move exactly once even though it is reachable twice: a second pass over
         // it would give 11 in place of 10.
         EXPECT_TRUE(near(d.definition_point, {10, 10, 10})) << "with its copy among the kind's points";
       },
       "linear dimension"},
      {Entity(Dimension(angular)),
       {1, 1, 1},
       [](const Entity& e) {
         const auto& d = std::get<Angular2LineDimension>(as<Dimension>(e).record);
         EXPECT_TRUE(near(d.second_line_end, {2, 2, 2})) << "a world point";
         // The offset (1, 1, 1) is (-1, 1, -1) in this frame, so (5, 5, 5) becomes (4, 6, 4),
         // while the world point above simply gains 1 on each axis.
         EXPECT_TRUE(near(d.arc_point, {4, 6, 4})) << "object points move by the offset in their frame";
         EXPECT_TRUE(near(d.text_midpoint, {4, 6, 4}));
         EXPECT_TRUE(near(d.clone_insertion_point, {4, 6, -1}));
       },
       "angular dimension seen from below"},
      {Entity(marker),
       {1, 2, 3},
       [](const Entity& e) {
         const auto& m = std::get<GeoPositionMarkerData>(as<ExtendedEntity>(e).data);
         EXPECT_TRUE(near(m.position, {1, 2, 3}));
         EXPECT_TRUE(near(m.notes->insertion_point, {2, 2, 3})) << "the embedded text goes along";
       },
       "position marker"},
      {Entity(leader),
       {0, 0, 1},
       [](const Entity& e) {
         const MultiLeaderContext& c = as<MultiLeader>(e).context;
         EXPECT_TRUE(near(c.roots[0].lines[0].vertices[0], {1, 1, 2}));
         // The break was added with default values, so its end shows the bare offset.
         EXPECT_TRUE(near(c.roots[0].breaks[0].end, {0, 0, 1}));
         EXPECT_TRUE(near(c.text_direction, {1, 0, 0}));
       },
       "multileader"},
  };
}

TEST(EntityTranslate, ByKind) {
  // The tables are taken by value because the elements of an initializer list are const, and the
  // inner loop binds a non-const reference.
  for (auto cases : {world_and_object_cases(), composite_cases()}) {
    for (MoveCase& c : cases) {
      Entity e = c.entity;
      EXPECT_TRUE(e.as_ops().translate(c.offset));
      // The trace lasts until the end of the iteration, so a failure inside the check's lambda is
      // reported with the case's reason.
      SCOPED_TRACE(c.why);
      c.check(e);
    }
  }
}

TEST(EntityTranslate, ModelerDataFollowsThroughItsTransformRecord) {
  Solid3D solid;
  // The transform record holds an identity rotation followed by the translation 10 0 0. Moving by
  // 10 along x must leave 20 there, so the offset is added to what the record already has and does
  // not replace it.
  solid.acis.sat_text =
      "700 0 1 0\n@1 a @1 b @1 c\n1 1e-06 1e-10\nbody $-1 -1 $-1 $1 $-1 $2 #\nlump $-1 -1 $-1 $-1 $-1 $0 #\n"
      "transform $-1 -1 1 0 0 0 1 0 0 0 1 10 0 0 1 rotate no_reflect no_shear #\n";
  solid.wires.emplace_back().points = {{1, 1, 1}};
  AcisSilhouette& s = solid.silhouettes.emplace_back();
  // A direction, so it must come out unchanged, while the silhouette's target, left at its
  // default, moves with the wires.
  s.view_direction = {0, 0, 1};
  s.wires.emplace_back().points = {{2, 2, 2}};
  Entity e = make_entity<EntityKind::Body>(solid);
  e.translate({10, 0, 0});
  const Solid3D& moved = as<Solid3D>(e);
  // The text is parsed again because the move shows up only inside the SAT string. The assertion
  // stops the test before an empty result is dereferenced.
  const auto model = parse_sat(moved.acis.sat_text);
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ(model->transform_record().translation, (std::array<double, 3>{20, 0, 0}));
  EXPECT_TRUE(near(moved.reference_point, {10, 0, 0}));
  EXPECT_TRUE(near(moved.wires[0].points[0], {11, 1, 1}));
  EXPECT_TRUE(near(moved.silhouettes[0].target, {10, 0, 0}));
  EXPECT_TRUE(near(moved.silhouettes[0].wires[0].points[0], {12, 2, 2}));
  EXPECT_TRUE(near(moved.silhouettes[0].view_direction, {0, 0, 1}));
}

TEST(EntityTranslate, SectionLinesAndDrawingViewsMoveOnlyThroughTheirOwnOperation) {
  SectionLine section;
  section.segments.emplace_back().first_point = {1, 1};
  section.segments[0].values = {1, 0, 0};
  section.start_point = {1, 1};
  DrawingView view;
  view.second_corner = {2, 2};
  for (const Entity& original : {Entity(section), Entity(view)}) {
    // Here `translate` on the entity itself must leave the box as it was; the same kinds do move
    // through `as_ops()` below.
    Entity through_entity = original;
    through_entity.translate({5, 5, 5});
    EXPECT_EQ(through_entity.as_ops().bounding_box(), original.as_ops().bounding_box());
  }
  Entity moved_view(view);
  EXPECT_TRUE(moved_view.as_ops().translate({5, 5, 5}));
  // The first corner starts at the origin and the second at (2, 2). The z part of the offset is
  // dropped, so both corners of the box keep z = 0.
  EXPECT_EQ(moved_view.as_ops().bounding_box(), (BoundingBox{{5, 5, 0}, {7, 7, 0}})) << "corners by (dx, dy)";
  Entity moved(section);
  EXPECT_TRUE(moved.as_ops().translate({1, 2, 3}));
  const SectionLine& s = as<SectionLine>(moved);
  EXPECT_TRUE(near(s.segments[0].first_point, {2, 3}));
  // The second point was never set, so its x starts at 0 and receives the offset's z of 3, not its
  // x of 1.
  EXPECT_EQ(s.segments[0].second_point.x, 3) << "the segment point's z is its third real";
  EXPECT_EQ(s.segments[0].values[0], 1) << "the direction stays";
  EXPECT_TRUE(near(s.start_point, {2, 3}));
}

TEST(EntityTranslate, RecordsWithoutPointsStay) {
  for (Entity e : {Entity(BlockEnd{}), Entity(SequenceEnd{}), Entity(UnknownEntity("ACAD_X"))}) {
    const Entity before = e;
    e.translate({1, 2, 3});
    // Having nothing to move still counts as success: the call must return true and leave the kind
    // and the default box as they were.
    EXPECT_TRUE(e.as_ops().translate({1, 2, 3}));
    EXPECT_EQ(e.index(), before.index());
    EXPECT_EQ(e.as_ops().bounding_box(), BoundingBox{});
  }
}

}  // namespace
}  // namespace korvidan
