/*
 * Maps drawing entities by matrices and compares the resulting records with values worked out by
 * hand. A test fills plain records, wraps each in an Entity, maps it through as_ops(), and reads
 * the record back with record_of, or kind_of for the kinds of dimension. Several tests hand a
 * table of such cases to run, which works on a copy of each entity, so one source record can serve
 * many matrices. The later tests cover what a single matrix cannot show in world axes: object
 * frames of other normals, values stored relative to another angle, and an arc that has to change
 * its kind.
 */
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/entity_matrices.h"
#include "korvidan/geometry/text_frame.h"
#include "korvidan/tests/geometry/geometry_test_support.h"

namespace korvidan {
namespace entity_transform_test {

using testing::near;
using testing::record_of;

constexpr double kPi = std::numbers::pi;

// The determinant is -1, so this map reverses the sense of turning in the plane z = 0: a direction
// at angle t goes to pi - t. That is what makes arcs swap ends and bulges change sign in the cases
// below.
const Matrix4 kMirrorX = Matrix4::scaling({-1, 1, 1});

// The same factor on each axis keeps angles and ratios, so a case that uses it isolates how
// lengths and points react.
Matrix4 uniform(double s) {
  return Matrix4::scaling({s, s, s});
}

// One row of a table: the check receives the entity after the map, and it must read the record
// type the entity has by then, not the one it started with.
struct TransformCase {
  Entity entity;
  Matrix4 m;
  std::function<void(const Entity&)> check;
  const char* why;
};

// The map is applied to a copy, so the row keeps its source entity. The trace is in scope while
// check runs, so a failing expectation inside a shared lambda still reports which row it belongs
// to.
void run(std::vector<TransformCase> cases) {
  for (TransformCase& c : cases) {
    Entity e = c.entity;
    EXPECT_TRUE(e.as_ops().transform(c.m));
    SCOPED_TRACE(c.why);
    c.check(e);
  }
}

TEST(EntityTransform, PointsCurvesAndPolylines) {
  // Row 3 gives w = 2 at the start (x = 0) and w = 5e-11 at the end (x = 1).
  Matrix4 projective;
  // The bottom row gives w = (5e-11 - 2) * x + 2, while the other rows stay the identity. The
  // start (0, 2, 4) is therefore changed by the division alone, and the two ends of one line take
  // different divisors.
  projective(3, 0) = 5e-11 - 2;
  projective(3, 3) = 2;
  Line line;
  line.start = {0, 2, 4};
  line.end = {1, 2, 4};
  Circle circle;
  circle.center = {1, 0, 0};
  circle.radius = 1;
  Arc arc;
  arc.radius = 1;
  arc.start_angle = 0;
  arc.end_angle = kPi / 2;
  Ellipse ellipse;
  ellipse.major_axis = {1, 0, 0};
  ellipse.ratio = 0.25;
  LwPolyline bulged;
  // The second vertex has a bulge of 0 on purpose: its sign after a reflection shows that the
  // bulge is negated without a special case for straight segments.
  bulged.vertices = {{{1, 0}, 0.5}, {{2, 0}, 0.0}};
  LwPolyline empty;
  // There is no vertex to take a height from, so the elevation itself has to be mapped: 5 + 2 = 7
  // under the move by 2.
  empty.elevation = 5;
  Polyline2D p2d;
  // The z of 3 is set to show that it is not used: the vertex is mapped at the polyline's
  // elevation, 0 here, and comes back as (-1, 2, 0).
  p2d.vertices.emplace_back().location = {1, 2, 3};
  p2d.vertices[0].bulge = 0.25;
  run({
      {Entity(line), projective,
       [](const Entity& e) {
         EXPECT_TRUE(near(record_of<Line>(e).start, {0, 1, 2})) << "w = 2 halves";
         EXPECT_TRUE(near(record_of<Line>(e).end, {1, 2, 4})) << "w below 1e-10 counts as 1";
       },
       "each point its own w"},
      {Entity(circle), uniform(2),
       [](const Entity& e) {
         EXPECT_TRUE(near(record_of<Circle>(e).center, {2, 0, 0}));
         EXPECT_EQ(record_of<Circle>(e).radius, 2);
         EXPECT_TRUE(near(record_of<Circle>(e).normal, {0, 0, 1}));
       },
       "circle under a uniform scale"},
      {Entity(arc), kMirrorX,
       [](const Entity& e) {
         // The end at pi/2 maps to itself and the start at 0 maps to pi. Keeping the order would
         // describe the sweep from pi to pi/2, three quarters of a circle, so the images trade
         // places and the arc stays a quarter.
         EXPECT_NEAR(record_of<Arc>(e).start_angle, kPi / 2, 1e-12);
         EXPECT_NEAR(record_of<Arc>(e).end_angle, kPi, 1e-12);
         EXPECT_TRUE(near(record_of<Arc>(e).normal, {0, 0, 1}));
       },
       "a mirrored arc swaps its ends and stays counter-clockwise"},
      {Entity(arc), rotation_matrix({0, 0, 1}, kPi),
       [](const Entity& e) {
         // The start lands where atan2 jumps between pi and -pi, so the sign of a y of rounding
         // size decides; pi is the value required here. The end, pi/2 + pi, comes back as -pi/2
         // and not as 3 pi/2, so the end may be less than the start.
         EXPECT_NEAR(record_of<Arc>(e).start_angle, kPi, 1e-12);
         EXPECT_NEAR(record_of<Arc>(e).end_angle, -kPi / 2, 1e-12) << "angles as atan2 gives them";
       },
       "arc turned half round"},
      {Entity(ellipse), uniform(3),
       [](const Entity& e) {
         // The major axis is a vector with a length, not a unit direction, so it takes the factor
         // 3. The ratio divides two lengths that both grow by 3, so the factor cancels.
         EXPECT_TRUE(near(record_of<Ellipse>(e).major_axis, {3, 0, 0}));
         EXPECT_EQ(record_of<Ellipse>(e).ratio, 0.25);
       },
       "ellipse axis scales, ratio stays"},
      {Entity(bulged), kMirrorX,
       [](const Entity& e) {
         EXPECT_EQ(record_of<LwPolyline>(e).vertices[0].bulge, -0.5);
         // The sign bit is tested because -0.0 == 0.0 holds, and an equality check could not tell
         // the two apart.
         EXPECT_TRUE(std::signbit(record_of<LwPolyline>(e).vertices[1].bulge)) << "0 becomes -0";
         EXPECT_TRUE(near(record_of<LwPolyline>(e).vertices[0].location, {-1, 0}));
       },
       "bulges change sign under a reflection"},
      {Entity(bulged), rotation_matrix({0, 0, 1}, 1.0),
       [](const Entity& e) { EXPECT_EQ(record_of<LwPolyline>(e).vertices[0].bulge, 0.5); },
       "not under a rotation"},
      {Entity(empty), Matrix4::translation({0, 0, 2}),
       [](const Entity& e) { EXPECT_EQ(record_of<LwPolyline>(e).elevation, 7); },
       "elevation of an empty lwpolyline"},
      {Entity(bulged), Matrix4::translation({0, 0, 2}),
       [](const Entity& e) {
         // The height goes into the elevation and the vertices stay two-dimensional, so the move
         // by 2 along z leaves their x and y alone.
         EXPECT_EQ(record_of<LwPolyline>(e).elevation, 2);
         EXPECT_TRUE(near(record_of<LwPolyline>(e).vertices[1].location, {2, 0}));
       },
       "elevation from the last vertex"},
      {Entity(p2d), kMirrorX,
       [](const Entity& e) {
         EXPECT_TRUE(near(record_of<Polyline2D>(e).vertices[0].location, {-1, 2, 0}))
             << "mapped where it is drawn, at the elevation";
         EXPECT_EQ(record_of<Polyline2D>(e).vertices[0].bulge, -0.25);
       },
       "2D polyline vertices in the object frame, bulges by the reflection"},
      {make_entity<EntityKind::Ray>(Vector3{1, 1, 1}, Vector3{0, 1, 0}), uniform(5),
       [](const Entity& e) {
         // The factor 5 shows in the base point only. The direction (0, 5, 0) is brought back to
         // length 1.
         EXPECT_TRUE(near(record_of<Ray>(e).direction, {0, 1, 0}));
         EXPECT_TRUE(near(record_of<Ray>(e).base_point, {5, 5, 5}));
       },
       "a ray keeps a unit direction"},
  });
}

TEST(EntityTransform, TextsAndAreas) {
  Text text;
  text.rotation = kPi / 2;
  text.oblique_angle = 0.3;
  text.height = 1;
  Text plain_text;
  Text flagged;
  flagged.generation_flags = kTextBackward | kTextUpsideDown;
  // A rotation of 4 lies beyond pi, so an angle read back through atan2 would be 4 - 2 pi, about
  // -2.28. The move has to return 4 itself, not just an equivalent angle.
  flagged.rotation = 4;
  flagged.width_factor = 0.8;
  flagged.oblique_angle = 0.2;
  Text style_width;
  style_width.width_factor = 0;
  Text upside_down;
  upside_down.generation_flags = kTextUpsideDown;
  Attribute attribute("T", "V");
  RasterImage image("i.png", {1, 0, 0}, 10, 10);
  image.u_vector = {0.01, 0, 0};
  Matrix4 edge_on;  // maps the X-Y plane onto the z axis
  // Together with the entries below this sends (x, y, z) to (0, 0, x + y + z). The text's
  // direction at pi/2, (0, 1, 0), becomes (0, 0, 1), which has no angle in x and y; atan2(0, 0)
  // would give 0 and lose the rotation.
  edge_on(0, 0) = 0;
  edge_on(1, 1) = 0;
  edge_on(2, 0) = 1;
  edge_on(2, 1) = 1;
  MultiLeader leader;
  MText mtext;
  mtext.rect_height = 2;
  run({
      {Entity(text), Matrix4::scaling({2, 3, 1}),
       [](const Entity& e) {
         // At rotation pi/2 the baseline runs along y and is stretched by 3, while the up axis
         // runs along x and is stretched by 2. The height becomes 1 * 2 and the width factor 3 / 2
         // = 1.5.
         EXPECT_EQ(record_of<Text>(e).height, 2);
         EXPECT_NEAR(record_of<Text>(e).width_factor, 1.5, 1e-12);
       },
       "a text running up: its height from the X scale, its width from the Y scale"},
      {Entity(plain_text), Matrix4::scaling({2, 0.5, 1}),
       [](const Entity& e) {
         // The up axis shrinks to 0.5 and the baseline doubles, so the width factor is 2 / 0.5 =
         // 4. Height times width factor is then 2, the stretch along the baseline.
         EXPECT_NEAR(record_of<Text>(e).height, 0.5, 1e-12);
         EXPECT_NEAR(record_of<Text>(e).width_factor, 4, 1e-12);
       },
       "stretched (2, 0.5): the height follows the text's own up axis, the width factor the ratio"},
      {Entity(flagged), Matrix4::translation({1, 2, 3}),
       [](const Entity& e) {
         const Text& t = record_of<Text>(e);
         // 6 is the two flags set above, or-ed together. Both must come through, since dropping
         // the pair and turning the text by pi would look alike but change the stored rotation.
         EXPECT_EQ(t.generation_flags, 6);
         EXPECT_NEAR(t.rotation, 4, 1e-12);
         EXPECT_NEAR(t.height, 1, 1e-12);
         EXPECT_NEAR(t.width_factor, 0.8, 1e-12);
         EXPECT_NEAR(t.oblique_angle, 0.2, 1e-12);
       },
       "a move keeps a text's flags, rotation, width and slant"},
      {Entity(style_width), uniform(2),
       [](const Entity& e) {
         // The zero has to stay exact, because any other number would no longer refer to the
         // style's width. Under a uniform scale the baseline and the height grow alike, so the
         // height carries the whole change.
         EXPECT_EQ(record_of<Text>(e).width_factor, 0);
         EXPECT_NEAR(record_of<Text>(e).height, 2, 1e-12);
       },
       "width factor 0, the style's, stays when the map does not stretch the text"},
      {Entity(plain_text), Matrix4::scaling({-1, 1, 1}),
       [](const Entity& e) {
         // The baseline direction (1, 0, 0) maps to (-1, 0, 0), which read alone would mean a
         // rotation of pi. The mirror is stored in the flag instead, so the angle stays 0 and the
         // width factor stays positive.
         EXPECT_EQ(record_of<Text>(e).generation_flags, kTextBackward);
         EXPECT_NEAR(record_of<Text>(e).rotation, 0, 1e-12);
         EXPECT_NEAR(record_of<Text>(e).width_factor, 1, 1e-12);
       },
       "mirrored in x: the same rotation, read backwards"},
      {Entity(upside_down), Matrix4::scaling({-1, 1, 1}),
       [](const Entity& e) {
         EXPECT_EQ(record_of<Text>(e).generation_flags, kTextUpsideDown | kTextBackward);
         EXPECT_NEAR(record_of<Text>(e).rotation, 0, 1e-12);
       },
       "upside down and mirrored in x: the upside-down flag stays and it reads backwards too, which is "
       "the text turned half round"},
      {Entity(text), edge_on, [](const Entity& e) { EXPECT_EQ(record_of<Text>(e).rotation, kPi / 2); },
       "a rotation direction without x and y keeps the angle"},
      {Entity(text), Matrix4::translation({1, 1, 1}),
       [](const Entity& e) { EXPECT_FALSE(record_of<Text>(e).alignment_point.has_value()); },
       "an absent alignment point stays absent"},
      {Entity(attribute), Matrix4::translation({1, 2, 3}),
       [](const Entity& e) {
         // The alignment point was never set on this attribute, yet it moves with the rest: the
         // origin goes to (1, 2, 3).
         EXPECT_TRUE(near(record_of<Attribute>(e).alignment_point, {1, 2, 3}));
       },
       "an attribute's alignment point is a point"},
      {Entity(image), uniform(2),
       [](const Entity& e) {
         // The vector is the step of one pixel, so the image is 0.01 * 10 = 0.1 wide before and
         // 0.02 * 10 = 0.2 after. Scaling the pixel count as well would apply the factor twice.
         EXPECT_TRUE(near(record_of<RasterImage>(e).u_vector, {0.02, 0, 0}));
         EXPECT_EQ(record_of<RasterImage>(e).width, 10);
       },
       "image vectors scale, pixel size stays"},
      {Entity(mtext), uniform(3),
       [](const Entity& e) {
         // The width was not set above, so 30 is 3 times the default of 10. The height is optional
         // and is read with * because the case gave it a value.
         EXPECT_EQ(*record_of<MText>(e).rect_height, 6);
         EXPECT_EQ(record_of<MText>(e).rect_width, 30);
       },
       "mtext sizes"},
      {Entity(leader), uniform(2),
       [](const Entity& e) {
         // No size of the leader is set above, so the expected numbers are twice the defaults, for
         // example 0.18 to 0.36 for the text height and 0.09 to 0.18 for the landing gap. A
         // changed default breaks these lines without any change in the mapping.
         const MultiLeader& l = record_of<MultiLeader>(e);
         EXPECT_DOUBLE_EQ(l.context.text_height, 0.36);
         EXPECT_DOUBLE_EQ(l.context.arrow_head_size, 0.36);
         EXPECT_DOUBLE_EQ(l.context.landing_gap, 0.18);
         EXPECT_DOUBLE_EQ(l.dogleg_length, 0.72);
         EXPECT_DOUBLE_EQ(l.arrow_size, 0.36);
         EXPECT_DOUBLE_EQ(l.attribute_width, 0.36);
         EXPECT_TRUE(near(l.block_content_scale, {2, 2, 2}));
       },
       "multileader sizes"},
  });
}

// A matrix and the placement expected after it. The attribute has its own expected point and
// normal because its insertion point is stored in the drawing, not relative to the insert, and has
// to be mapped by itself.
struct InsertCase {
  Matrix4 m;
  Vector3 insertion_point;
  double rotation;
  Vector3 scales;
  Vector3 normal;
  Vector3 attribute_point;
  Vector3 attribute_normal;
  const char* why;
};

TEST(EntityTransform, InsertKeepsItsPlacementAsRotationAndScale) {
  // The insert at (1, 0, 0), its attribute at (1, 2, 0), both in the plane z = 0 with normal (0, 0, 1).
  const InsertCase cases[] = {
      {kMirrorX,
       {-1, 0, 0},
       kPi,
       {1, -1, 1},
       {0, 0, 1},
       {-1, 2, 0},
       {0, 0, 1},
       "a reflection becomes rotation pi and scale (1, -1, 1)"},
      {uniform(2), {2, 0, 0}, 0, {2, 2, 2}, {0, 0, 1}, {2, 4, 0}, {0, 0, 1}, "uniform scale"},
      // The insert keeps its normal (the matrix is singular); the attribute's plane stays a plane,
      // so it keeps its normal too, and its points are where the matrix puts them.
      {Matrix4::scaling({1, 1, 0}),
       {1, 0, 0},
       0,
       {1, 1, 1e-12},
       {0, 0, 1},
       {1, 2, 0},
       {0, 0, 1},
       "flattened z: floor scale, normal kept"},
      {rotation_matrix({0, 0, 1}, kPi / 2),
       {0, 1, 0},
       kPi / 2,
       {1, 1, 1},
       {0, 0, 1},
       {-2, 1, 0},
       {0, 0, 1},
       "a turn about the normal"},
  };
  // In the mirrored row the block's x axis maps to (-1, 0, 0), which gives rotation pi. That
  // rotation alone would send the y axis to (0, -1, 0), but the mirror leaves it at (0, 1, 0), so
  // the y scale has to be -1.
  for (const InsertCase& c : cases) {
    Insert insert("B", {1, 0, 0});
    // A new insert is built for each row, so no row starts from the result of the one before. The
    // attribute stands 2 above the insertion point, which lets a turn show: (1, 2, 0) goes to (-2,
    // 1, 0) under the quarter turn.
    insert.attributes.emplace_back("T", "V").insertion_point = {1, 2, 0};
    Entity e(insert);
    EXPECT_TRUE(e.as_ops().transform(c.m));
    const Insert& got = record_of<Insert>(e);
    EXPECT_NEAR(got.rotation, c.rotation, 1e-12) << c.why;
    EXPECT_TRUE(near({got.x_scale, got.y_scale, got.z_scale}, c.scales)) << c.why;
    EXPECT_TRUE(near(got.normal, c.normal)) << c.why;
    EXPECT_TRUE(near(got.insertion_point, c.insertion_point)) << c.why;
    EXPECT_TRUE(near(got.attributes[0].insertion_point, c.attribute_point)) << "attribute: " << c.why;
    EXPECT_TRUE(near(got.attributes[0].normal, c.attribute_normal)) << "attribute: " << c.why;
  }
}

// An array of 2 rows and 3 columns at (1, 2) with column spacing 4 and row spacing 3: cell (1, 2)
// has its origin at (9, 5). Scaled by 2 it lies at (18, 10), so the steps double; mirrored in x the
// rows still step up by 3 (to y = 5), which along the block's y axis, turned round with rotation
// pi, is a spacing of -3.
TEST(EntityTransform, ArrayStepsFollowTheMatrix) {
  Insert array("B", {1, 2, 0});
  array.row_count = 2;
  array.column_count = 3;
  array.column_spacing = 4;
  array.row_spacing = 3;
  struct Case {
    Matrix4 m;
    double rotation, column_spacing, row_spacing;
    const char* why;
  };
  const Case cases[] = {
      {uniform(2), 0, 8, 6, "scaled by 2"},
      {kMirrorX, kPi, 4, -3, "mirrored in x"},
      {rotation_matrix({0, 0, 1}, kPi / 2), kPi / 2, 4, 3, "turned a quarter: the steps turn with the block"},
      {Matrix4::scaling({1, 2, 1}), 0, 4, 6, "stretched along y"},
  };
  for (const Case& c : cases) {
    Entity e(array);
    EXPECT_TRUE(e.as_ops().transform(c.m));
    const Insert& got = record_of<Insert>(e);
    EXPECT_NEAR(got.rotation, c.rotation, 1e-12) << c.why;
    // Spacings are drawing lengths measured along the block's own axes. The column step (4, 0, 0)
    // mirrored is (-4, 0, 0), and the block's x axis has turned to (-1, 0, 0) too, so the spacing
    // remains +4 where the row spacing changes sign.
    EXPECT_NEAR(got.column_spacing, c.column_spacing, 1e-12) << c.why;
    EXPECT_NEAR(got.row_spacing, c.row_spacing, 1e-12) << c.why;
  }
}

// A multiline whose elements lie 0.5 either side of its vertices along the miter (0, 1, 0), with a
// break 1 long along the direction (1, 0, 0): every length follows the stretch of its own axis.
TEST(EntityTransform, MultilineElementsFollowTheMatrix) {
  MLine mline;
  MLineVertex& v = mline.vertices.emplace_back();
  v.direction = {1, 0, 0};
  v.miter = {0, 1, 0};
  // The first number of params is the offset along the miter and the next runs along the
  // direction, so two numbers of one list can take different factors. The second element has no
  // fill numbers, which covers an empty list.
  v.element_params = {{{0.5, 1}, {2}}, {{-0.5}, {}}};
  Entity doubled(mline);
  EXPECT_TRUE(doubled.as_ops().scale(2));
  const MLine& d = record_of<MLine>(doubled);
  EXPECT_EQ(d.vertices[0].element_params[0].params, (std::vector<double>{1, 2})) << "2 wide, not 1";
  EXPECT_EQ(d.vertices[0].element_params[0].fill_params, (std::vector<double>{4}));
  EXPECT_EQ(d.vertices[0].element_params[1].params, (std::vector<double>{-1}));
  EXPECT_EQ(d.scale, 2);
  Entity stretched(mline);
  EXPECT_TRUE(stretched.as_ops().scale_xyz({1, 3, 1}));
  const MLine& s = record_of<MLine>(stretched);
  EXPECT_EQ(s.vertices[0].element_params[0].params, (std::vector<double>{1.5, 1})) << "across 3, along 1";
  // The miter's image (0, 3, 0) is made a unit vector again, since the factor 3 is already in the
  // offset of 1.5. Keeping it in both places would move the element out by 9 times.
  EXPECT_TRUE(near(s.vertices[0].miter, {0, 1, 0}));
}

// Entities whose points lie in the object frame of a normal other than (0, 0, 1). The expected
// values are worked out by hand from the arbitrary-axis frames:
//   normal (0, 0, -1):        X axis (-1, 0, 0), Y axis (0, 1, 0);
//   normal (0, 1, 1) / sqrt2: X axis (-1, 0, 0), Y axis (0, -a, a) with a = 1 / sqrt2.
// A frame taken as the identity, or an angle measured in world x and y, gives other values.
constexpr double kA = std::numbers::sqrt2 / 2;
// In this frame the object point (x, y, z) is the world point (-x, y, -z), and the same formula
// leads back. So (1, 2, 3) is (-1, 2, -3) in the world, a quarter turn about z makes it (-2, -1,
// -3), and in object coordinates that is (2, -1, 3), the value expected several times below.
const Vector3 kDown{0, 0, -1};
// Here the object point (x, y, z) is the world point (-x, a(z - y), a(y + z)). The components 0,
// a, a have length 1, so z is the true distance along the normal.
const Vector3 kTilted{0, kA, kA};

// A quarter turn about the world z axis: (x, y, z) to (-y, x, z). Seen from below, the plane of
// normal (0, 0, -1) turns the other way: object angles decrease by pi/2.
const Matrix4 kQuarterTurn = rotation_matrix({0, 0, 1}, kPi / 2);
// A quarter turn about the tilted normal itself: object points (x, y, z) go to (-y, x, z).
const Matrix4 kTurnInTiltedPlane = rotation_matrix({0, 1, 1}, kPi / 2);

struct OcsCase {
  Entity entity;
  Matrix4 m;
  std::function<void(const Entity&)> check;
  const char* why;
};

// Sets the three fields shared by texts, shapes, mtexts and inserts, on a copy that is returned.
// The point is stored as given: an MText reads it as a world point, the other kinds as coordinates
// in the frame of the normal.
template <class T>
T with_frame(T r, Vector3 normal, Vector3 insertion_point, double rotation) {
  r.normal = normal;
  r.insertion_point = insertion_point;
  r.rotation = rotation;
  return r;
}

TEST(EntityTransform, ObjectFramesOtherThanTheWorld) {
  const double r = 0.25;
  // The corners are object coordinates, all at height 1 along the tilted normal. A turn about that
  // normal must leave the height at 1.
  Solid tilted_solid({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1});
  tilted_solid.normal = kTilted;
  Solid down_solid({1, 0, 5}, {2, 0, 5}, {2, 1, 5}, {1, 1, 5});
  down_solid.normal = kDown;
  Insert down_insert = with_frame(Insert("B", {}), kDown, {1, 2, 3}, 0.0);
  Insert tilted_insert = with_frame(Insert("B", {}), kTilted, {1, 2, 3}, 0.0);
  auto text_at = [&](Vector3 normal) { return with_frame(Text(), normal, {1, 2, 3}, r); };
  // The returned check outlives this call, so it captures the expected values by copy; captured by
  // reference they would be gone when run calls it.
  auto expect_text = [](Vector3 point, double rotation, Vector3 normal) {
    return [=](const Entity& e) {
      EXPECT_TRUE(near(record_of<Text>(e).insertion_point, point));
      EXPECT_NEAR(record_of<Text>(e).rotation, rotation, 1e-12);
      EXPECT_TRUE(near(record_of<Text>(e).normal, normal));
    };
  };
  // The move (10, 20, 30) in the tilted frame is its dot product with each axis: -10 along X, -20a
  // + 30a = 10a along Y and 20a + 30a = 50a along the normal. These are the offsets in the row
  // that moves the text.
  run({
      {Entity(text_at(kDown)), kQuarterTurn, expect_text({2, -1, 3}, r - kPi / 2, kDown),
       "text seen from below, turned about world z"},
      {Entity(text_at(kTilted)), kTurnInTiltedPlane, expect_text({-2, 1, 3}, r + kPi / 2, kTilted),
       "text turned in its tilted plane"},
      {Entity(text_at(kTilted)), Matrix4::translation({10, 20, 30}),
       expect_text({1 - 10, 2 + 10 * kA, 3 + 50 * kA}, r, kTilted), "text moved: the offset in its frame"},
      {Entity(text_at({0, 0, 1})), Matrix4::scaling({1, 1, -1}),
       [=](const Entity& e) {
         // The world point (1, 2, -3) is (-1, 2, 3) in the frame of the downward normal. The
         // baseline keeps its world direction, which there has the angle pi - r; the record stores
         // the opposite direction, -r, and the backward flag makes up for the half turn.
         expect_text({-1, 2, 3}, -r, kDown)(e);
         EXPECT_EQ(record_of<Text>(e).generation_flags, kTextBackward);
       },
       "text mirrored in z: seen from below it reads backwards, and so looks from above as it did"},
      {Entity(with_frame(Shape(), kDown, {1, 2, 3}, r)), kQuarterTurn,
       [=](const Entity& e) {
         EXPECT_TRUE(near(record_of<Shape>(e).insertion_point, {2, -1, 3}));
         EXPECT_NEAR(record_of<Shape>(e).rotation, r - kPi / 2, 1e-12);
       },
       "shape seen from below"},
      {Entity(with_frame(MText(), kDown, {1, 2, 3}, r)), kQuarterTurn,
       [=](const Entity& e) {
         // The stored numbers are the same as the shape's in the row before, but here the turn
         // applies to them directly: (1, 2, 3) goes to (-2, 1, 3), and the angle grows by pi/2
         // where the shape's falls.
         EXPECT_TRUE(near(record_of<MText>(e).insertion_point, {-2, 1, 3})) << "a world point";
         EXPECT_NEAR(record_of<MText>(e).rotation, r + kPi / 2, 1e-12)
             << "its rotation is the angle of its x axis seen from above, which the turn adds to";
         EXPECT_TRUE(near(record_of<MText>(e).normal, kDown));
       },
       "mtext seen from below"},
      {Entity(tilted_solid), kTurnInTiltedPlane,
       [](const Entity& e) {
         // The corners follow (x, y, z) to (-y, x, z), for example (1, 0, 1) to (0, 1, 1). They
         // keep their order, so the outline is still drawn the same way round.
         const Solid& s = record_of<Solid>(e);
         EXPECT_TRUE(near(s.first_corner, {0, 0, 1}));
         EXPECT_TRUE(near(s.second_corner, {0, 1, 1}));
         EXPECT_TRUE(near(s.third_corner, {-1, 1, 1}));
         EXPECT_TRUE(near(s.fourth_corner, {-1, 0, 1}));
         EXPECT_TRUE(near(s.normal, kTilted));
       },
       "solid turned in its tilted plane"},
      {Entity(down_solid), Matrix4::translation({10, 20, 30}),
       [](const Entity& e) {
         // (1, 0, 5) is the world point (-1, 0, -5); moved it is (9, 20, 25), which reads (-9, 20,
         // -25) in the same frame. Adding the offset to the object coordinates directly would give
         // (11, 20, 35).
         EXPECT_TRUE(near(record_of<Solid>(e).first_corner, {-9, 20, -25}));
         EXPECT_TRUE(near(record_of<Solid>(e).third_corner, {-8, 21, -25}));
       },
       "solid seen from below, moved"},
      {Entity(down_insert), kQuarterTurn,
       [](const Entity& e) {
         const Insert& i = record_of<Insert>(e);
         EXPECT_TRUE(near(i.insertion_point, {2, -1, 3}));
         // The angle falls by pi/2 because the world z axis points against this normal. The scales
         // below must all stay 1: a pure turn may not leave a negative scale behind just because
         // the plane is seen from below.
         EXPECT_NEAR(i.rotation, -kPi / 2, 1e-12);
         EXPECT_TRUE(near(Vector3{i.x_scale, i.y_scale, i.z_scale}, {1, 1, 1}));
         EXPECT_TRUE(near(i.normal, kDown));
       },
       "insert seen from below"},
      {Entity(tilted_insert), kTurnInTiltedPlane,
       [](const Entity& e) {
         const Insert& i = record_of<Insert>(e);
         EXPECT_TRUE(near(i.insertion_point, {-2, 1, 3}));
         // The turn is about the plane's own normal, so here the angle grows, opposite to the
         // insert seen from below.
         EXPECT_NEAR(i.rotation, kPi / 2, 1e-12);
         EXPECT_TRUE(near(Vector3{i.x_scale, i.y_scale, i.z_scale}, {1, 1, 1}));
         EXPECT_TRUE(near(i.normal, kTilted));
       },
       "insert turned in its tilted plane"},
  });
}

// A linear dimension along the x axis: extension points (1, 0, 0) and (3, 0, 0), dimension line
// through (3, 2, 0), text at (2, 2, 0).
LinearDimension linear_dimension() {
  LinearDimension d;
  d.first_extension_point = {1, 0, 0};
  d.second_extension_point = {3, 0, 0};
  d.dimension_line_point = {3, 2, 0};
  // The same point is stored twice, here and in the line above, so a map has to move both copies
  // alike or the dimension contradicts itself.
  d.definition_point = {3, 2, 0};
  d.text_midpoint = {2, 2, 0};
  // This angle and the next are not zero, so that a reflection, which must negate them, can be
  // told from a map that leaves them alone.
  d.text_rotation = 0.5;
  d.extension_line_rotation = 0.2;
  return d;
}

// The entity holds a Dimension, which in turn holds one of several kinds in a variant. std::get
// throws std::bad_variant_access for another kind, so a map that changed the kind would fail the
// test here.
template <class K>
const K& kind_of(const Entity& e) {
  return std::get<K>(record_of<Dimension>(e).record);
}

TEST(EntityTransform, DimensionsFollowTheMatrix) {
  Matrix4 turn_and_move = kQuarterTurn;  // a quarter turn about the origin, then (5, 0, 0)
  // Writing the last column after the turn makes the move come second: (x, y, z) goes to (5 - y,
  // x, z), so (3, 2, 0) lands on (3, 3, 0).
  turn_and_move(0, 3) = 5;
  RadiusDimension radius;
  radius.center = {1, 1, 0};
  radius.chord_point = {2, 1, 0};
  radius.leader_length = 0.5;
  Angular2LineDimension angular;
  angular.normal = kDown;
  // This dimension mixes two systems: the arc point and the text point are object coordinates of
  // the downward normal, while the line start below is a world point. One rule for all three would
  // get some of them wrong.
  angular.arc_point = {1, 2, 3};
  angular.text_midpoint = {1, 2, 3};
  angular.first_line_start = {1, 0, 0};
  ArcDimension arc;
  arc.arc_center = {0, 0, 0};
  arc.start_angle = 0.1;
  arc.end_angle = 0.6;
  run({
      {Entity(Dimension(linear_dimension())), turn_and_move,
       [](const Entity& e) {
         const LinearDimension& d = kind_of<LinearDimension>(e);
         EXPECT_TRUE(near(d.first_extension_point, {5, 1, 0}));
         EXPECT_TRUE(near(d.second_extension_point, {5, 3, 0}));
         EXPECT_TRUE(near(d.dimension_line_point, {3, 3, 0}));
         EXPECT_TRUE(near(d.definition_point, {3, 3, 0})) << "both copies of point 10 agree";
         EXPECT_TRUE(near(d.text_midpoint, {3, 2, 0}));
         EXPECT_NEAR(d.rotation, kPi / 2, 1e-12) << "the dimension line turns";
         // The horizontal direction is stored with the opposite sign to the rotation, so a turn by
         // +pi/2 takes it from 0 to -pi/2.
         EXPECT_NEAR(d.horizontal_direction, -kPi / 2, 1e-12);
         EXPECT_EQ(d.text_rotation, 0.5) << "measured from the dimension line";
         EXPECT_TRUE(near(d.clone_insertion_point, {5, 0, 0}));
         EXPECT_NEAR(d.insert_rotation, kPi / 2, 1e-12) << "the dimension's block turns with it";
         EXPECT_TRUE(near(d.insert_scale, {1, 1, 1}));
         EXPECT_TRUE(near(d.normal, {0, 0, 1}));
       },
       "turned a quarter and moved"},
      {Entity(Dimension(linear_dimension())), reflection_about_plane({1, 0, 0}, {1, 0, 0}),
       [](const Entity& e) {
         // The mirror sends x to 2 - x, so the extension points 1 and 3 go to 1 and -1. The
         // dimension line now points along -x, which is the rotation of pi.
         const LinearDimension& d = kind_of<LinearDimension>(e);
         EXPECT_TRUE(near(d.first_extension_point, {1, 0, 0}));
         EXPECT_TRUE(near(d.second_extension_point, {-1, 0, 0}));
         EXPECT_TRUE(near(d.dimension_line_point, {-1, 2, 0}));
         EXPECT_NEAR(d.rotation, kPi, 1e-12);
         EXPECT_EQ(d.text_rotation, -0.5) << "relative angles turn the other way";
         EXPECT_EQ(d.extension_line_rotation, -0.2);
         EXPECT_NEAR(d.insert_rotation, kPi, 1e-12);
         EXPECT_TRUE(near(d.insert_scale, {1, -1, 1})) << "the block placement reflects as an insert's";
         EXPECT_TRUE(near(d.normal, {0, 0, 1}));
       },
       "mirrored in the plane x = 1"},
      {Entity(Dimension(radius)), scale_about_matrix({2, 2, 2}, {1, 1, 1}),
       [](const Entity& e) {
         // Scaling by 2 about (1, 1, 1) sends each coordinate c to 2c - 1. The centre lies at z =
         // 0, not in the plane of the base point, so it drops to z = -1 while its x and y stay.
         const RadiusDimension& d = kind_of<RadiusDimension>(e);
         EXPECT_TRUE(near(d.center, {1, 1, -1}));
         EXPECT_TRUE(near(d.chord_point, {3, 1, -1}));
         EXPECT_EQ(d.leader_length, 1.0);
         EXPECT_TRUE(near(d.insert_scale, {2, 2, 2}));
       },
       "scaled about (1, 1, 1)"},
      {Entity(Dimension(angular)), kQuarterTurn,
       [](const Entity& e) {
         const Angular2LineDimension& d = kind_of<Angular2LineDimension>(e);
         EXPECT_TRUE(near(d.arc_point, {2, -1, 3})) << "object coordinates of a plane seen from below";
         EXPECT_TRUE(near(d.text_midpoint, {2, -1, 3}));
         EXPECT_TRUE(near(d.first_line_start, {0, 1, 0})) << "a world point";
         EXPECT_TRUE(near(d.normal, kDown));
       },
       "angular dimension seen from below"},
      {Entity(Dimension(arc)), kQuarterTurn,
       [](const Entity& e) {
         EXPECT_NEAR(kind_of<ArcDimension>(e).start_angle, 0.1 + kPi / 2, 1e-12);
         EXPECT_NEAR(kind_of<ArcDimension>(e).end_angle, 0.6 + kPi / 2, 1e-12);
       },
       "arc dimension turned"},
      {Entity(Dimension(arc)), kMirrorX,
       [](const Entity& e) {
         // Each angle t becomes pi - t, which puts the old end first: the arc from 0.1 to 0.6 now
         // runs from pi - 0.6 to pi - 0.1 and still spans 0.5.
         EXPECT_NEAR(kind_of<ArcDimension>(e).start_angle, kPi - 0.6, 1e-12);
         EXPECT_NEAR(kind_of<ArcDimension>(e).end_angle, kPi - 0.1, 1e-12);
       },
       "arc dimension mirrored: still counter-clockwise"},
  });
}

TEST(EntityTransform, ExtendedEntitiesFollowTheMatrix) {
  ExtendedEntity marker;
  marker.kind = ExtendedEntityKind::GeoPositionMarker;
  // The kind and the data are set separately, and the two must match. The reference points into
  // the variant, so it holds only until another alternative is emplaced there.
  GeoPositionMarkerData& m = marker.data.emplace<GeoPositionMarkerData>();
  m.position = {1, 0, 0};
  m.notes.emplace(MText()).insertion_point = {1, 0, 0};
  ExtendedEntity section;
  section.kind = ExtendedEntityKind::SectionObject;
  SectionObjectData& s = section.data.emplace<SectionObjectData>();
  s.vertices = {{1, 2, 3}};
  s.top_height = 4;
  ExtendedEntity cloud;
  cloud.kind = ExtendedEntityKind::PointCloud;
  PointCloudData& c = cloud.data.emplace<PointCloudData>();
  // Entries 1 and 2 are the low and high corners of the extents, the other two are ordinary
  // points. The corners need a rule of their own, because mapping them one by one can leave a low
  // corner that is no longer low.
  c.points = {Vector3{1, 0, 0}, Vector3{0, 0, 0}, Vector3{2, 1, 1}, Vector3{0, 0, 0}};
  Matrix4 no_w;  // bottom row all zero: w counts as 1
  no_w(3, 3) = 0;
  no_w(0, 3) = 1;
  no_w(1, 3) = 2;
  no_w(2, 3) = 3;
  run({
      {Entity(marker), kQuarterTurn,
       [](const Entity& e) {
         const auto& got = std::get<GeoPositionMarkerData>(record_of<ExtendedEntity>(e).data);
         EXPECT_TRUE(near(got.position, {0, 1, 0}));
         EXPECT_TRUE(near(got.notes->insertion_point, {0, 1, 0})) << "the embedded text goes along";
         EXPECT_NEAR(got.notes->rotation, kPi / 2, 1e-12);
       },
       "position marker turned"},
      {Entity(marker), no_w,
       [](const Entity& e) {
         // The matrix would give w = 0 for any point. With w taken as 1 the rest is a plain move
         // by (1, 2, 3), so (1, 0, 0) goes to (2, 2, 3) instead of being divided by zero.
         const auto& got = std::get<GeoPositionMarkerData>(record_of<ExtendedEntity>(e).data);
         EXPECT_TRUE(near(got.position, {2, 2, 3}));
       },
       "a vanishing w counts as 1"},
      {Entity(section), Matrix4::scaling({2, 2, -2}),
       [](const Entity& e) {
         const auto& got = std::get<SectionObjectData>(record_of<ExtendedEntity>(e).data);
         EXPECT_TRUE(near(got.vertices[0], {2, 4, -6}));
         // The sign and the size of the z scale are stored apart: the unit direction turns over
         // and the height takes the factor 2. Together 4 along (0, 0, 1) becomes 8 along (0, 0,
         // -1), and the height never turns negative.
         EXPECT_TRUE(near(got.vertical_direction, {0, 0, -1}));
         EXPECT_EQ(got.top_height, 8);
       },
       "section object scaled and mirrored"},
      {Entity(cloud), kQuarterTurn,
       [](const Entity& e) {
         const auto& got = std::get<PointCloudData>(record_of<ExtendedEntity>(e).data);
         EXPECT_TRUE(near(got.points[0], {0, 1, 0}));
         // The turned corners are (0, 0, 0) and (-1, 2, 1). Taking the lowest and highest of each
         // coordinate gives (-1, 0, 0) and (0, 2, 1).
         EXPECT_TRUE(near(got.points[1], {-1, 0, 0})) << "the extents stay an ordered box";
         EXPECT_TRUE(near(got.points[2], {0, 2, 1}));
         EXPECT_TRUE(near(got.x_axis, {0, 1, 0}));
       },
       "point cloud turned"},
  });
}

TEST(EntityTransform, SectionLineAndDrawingView) {
  SectionLine section;
  SectionLineSegment& s = section.segments.emplace_back();
  s.first_point = {1, 0};
  // The 42 sits in the y of a point but has to come through the turn unchanged. Mapping the pair
  // as a point would give (-42, 0).
  s.second_point = {0, 42};
  s.values = {1, 0, 0};
  section.end_point = {2, 0};
  Entity line(section);
  EXPECT_TRUE(line.as_ops().transform(rotation_matrix({0, 0, 1}, kPi / 2)));
  const SectionLine& got = record_of<SectionLine>(line);
  EXPECT_TRUE(near(got.segments[0].first_point, {0, 1}));
  EXPECT_NEAR(got.segments[0].values[1], 1, 1e-12) << "the direction turns";
  EXPECT_EQ(got.segments[0].second_point.y, 42) << "the fourth real is no coordinate";
  EXPECT_TRUE(near(got.end_point, {0, 2}));

  DrawingView view;
  view.first_corner = {0, 0};
  view.second_corner = {2, 1};
  view.base_point = {1, 1};
  Entity border(view);
  EXPECT_TRUE(border.as_ops().transform(rotation_matrix({0, 0, 1}, kPi / 2)));
  const DrawingView& v = record_of<DrawingView>(border);
  // The corners turn to (0, 0) and (-1, 2), then are sorted by coordinate into (-1, 0) and (0, 2),
  // so the first corner stays the lower left one. The base point is a single point and is only
  // turned.
  EXPECT_TRUE(near(v.first_corner, {-1, 0}));
  EXPECT_TRUE(near(v.second_corner, {0, 2}));
  EXPECT_TRUE(near(v.base_point, {-1, 1}));
}

TEST(EntityTransform, CirclesAndArcsStayOnlyUnderMapsConformalOnTheirPlane) {
  // In the plane x = 0 (axes y and z), a scale (1, 2, 2) doubles every length of the plane; a
  // scale (1, 1, 3) stretches one of its axes.
  Circle circle;
  // With this normal the circle lies in y and z, so a rule that looked at the world x and y scales
  // would judge the maps below wrongly.
  circle.normal = {1, 0, 0};
  circle.radius = 1;
  Arc arc;
  arc.normal = {1, 0, 0};
  arc.radius = 1;
  arc.end_angle = kPi / 2;
  Entity doubled(circle);
  EXPECT_TRUE(doubled.as_ops().transform(Matrix4::scaling({1, 2, 2})));
  EXPECT_EQ(record_of<Circle>(doubled).radius, 2);
  Entity stretched(arc);
  EXPECT_TRUE(stretched.as_ops().scale_xyz({1, 1, 3}));
  // An ASSERT, because the lines after it read the record as an Ellipse and make no sense for
  // another kind. The plane's axes are stretched by 1 and 3, which gives a major axis of 3 and a
  // ratio of 1/3.
  ASSERT_EQ(stretched.kind(), EntityKind::Ellipse);
  EXPECT_NEAR(length(record_of<Ellipse>(stretched).major_axis), 3, 1e-12);
  EXPECT_NEAR(record_of<Ellipse>(stretched).ratio, 1.0 / 3, 1e-12);
  EXPECT_EQ(stretched.as_ops().entity_type(), "ELLIPSE") << "the bound table follows the new kind";
  Entity flat(circle);
  EXPECT_TRUE(flat.as_ops().scale_xyz({5, 1, 1}));
  EXPECT_EQ(flat.kind(), EntityKind::Circle) << "a stretch along the normal leaves the plane's shapes";
  EXPECT_EQ(record_of<Circle>(flat).radius, 1);
}

TEST(EntityTransform, WidthsFollowTheScaleOfTheirPlane) {
  LwPolyline lw;
  // After the location come the bulge, the start width and the end width, so this vertex is
  // straight and narrows from 1 to 0.5.
  lw.vertices = {{{0, 0}, 0, 1, 0.5}, {{1, 0}}};
  lw.constant_width = 0.25;
  Polyline2D p2d;
  Polyline2DVertex& v = p2d.vertices.emplace_back();
  v.start_width = 1;
  v.end_width = 0.5;
  p2d.default_start_width = 0.25;
  p2d.default_end_width = 0.75;
  Polyline2D side = p2d;
  side.normal = {1, 0, 0};
  // Each row carries a call instead of a matrix, so scale, scale_about and scale_xyz are tested by
  // the same checks on widths.
  struct {
    Entity entity;
    std::function<void(Entity&)> op;
    double factor;
    const char* why;
  } cases[] = {
      {Entity(lw), [](Entity& e) { EXPECT_TRUE(e.as_ops().scale(2)); }, 2, "lwpolyline scaled"},
      {Entity(lw),
       [](Entity& e) {
         EXPECT_TRUE(e.as_ops().scale_about({3, 3, 3}, {1, 1, 1}));
       },
       3, "lwpolyline about a base"},
      {Entity(p2d), [](Entity& e) { EXPECT_TRUE(e.as_ops().scale(2)); }, 2, "2D polyline scaled"},
      {Entity(side),
       [](Entity& e) {
         EXPECT_TRUE(e.as_ops().scale_xyz({1, 2, 2}));
       },
       2, "in the plane x = 0: the scale of its own plane, not of world x"},
  };
  for (auto& c : cases) {
    Entity e = c.entity;
    c.op(e);
    // get_if gives null for another kind, and that picks the branch. The four starting widths of
    // the 2D polyline all differ, so a value written to the wrong field shows up.
    if (const LwPolyline* got = e.get_if<kind_index(EntityKind::LwPolyline)>()) {
      EXPECT_NEAR(got->vertices[0].start_width, 1 * c.factor, 1e-12) << c.why;
      EXPECT_NEAR(got->vertices[0].end_width, 0.5 * c.factor, 1e-12) << c.why;
      EXPECT_NEAR(got->constant_width, 0.25 * c.factor, 1e-12) << c.why;
    } else {
      const Polyline2D& p = record_of<Polyline2D>(e);
      EXPECT_NEAR(p.vertices[0].start_width, 1 * c.factor, 1e-12) << c.why;
      EXPECT_NEAR(p.vertices[0].end_width, 0.5 * c.factor, 1e-12) << c.why;
      EXPECT_NEAR(p.default_start_width, 0.25 * c.factor, 1e-12) << c.why;
      EXPECT_NEAR(p.default_end_width, 0.75 * c.factor, 1e-12) << c.why;
    }
  }
}

TEST(EntityTransform, LeaderOffsetsMapAsDirections) {
  Leader leader;
  leader.vertices = {{1, 1, 0}};
  leader.block_offset = {1, 2, 3};
  leader.annotation_offset = {-1, 0, 2};
  Entity placed(leader);
  // The product scales first and then moves. Treated as a point, the block offset (1, 2, 3) would
  // become (12, 26, 33). Unlike an axis direction it is not made a unit vector, since its length
  // is the distance to the block.
  EXPECT_TRUE(placed.as_ops().transform(
      matrix4_multiply(Matrix4::translation({10, 20, 30}), Matrix4::scaling({2, 3, 1}))));
  EXPECT_TRUE(near(record_of<Leader>(placed).block_offset, {2, 6, 3})) << "a direction: no translation";
  EXPECT_TRUE(near(record_of<Leader>(placed).annotation_offset, {-2, 0, 2}));
}

}  // namespace
}  // namespace korvidan
