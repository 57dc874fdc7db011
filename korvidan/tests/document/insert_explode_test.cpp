/*
 * Checks how a block insert is exploded into separate world-space entities. Small helpers build
 * shapes, an insert and a document holding one block "B"; the tests then either call
 * explode_insert, which looks the block up in the document and walks the row and column array, or
 * hand a plain entity list to transform_block_entities, which needs no document. Both return an
 * InsertExplosion with the copies in order and a flag telling whether a limit cut them short. The
 * expected points are small enough to work out by hand: scale, rotate, move, then turn into the
 * plane given by the normal.
 */
#include "korvidan/document/insert_explode.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"

namespace korvidan {
namespace insert_explode_test {

constexpr double kPi = std::numbers::pi;

// Compares each coordinate with an absolute tolerance of 1e-9, which absorbs the rounding of a
// cosine of kPi / 2 that is not exactly zero. The checks are EXPECTs, so a miss in x still reports
// y and z.
void expect_near(Vector3 got, Vector3 want, const char* why = "") {
  EXPECT_NEAR(got.x, want.x, 1e-9) << why;
  EXPECT_NEAR(got.y, want.y, 1e-9) << why;
  EXPECT_NEAR(got.z, want.z, 1e-9) << why;
}

Entity line(Vector3 start, Vector3 end) {
  Line l;
  l.start = start;
  l.end = end;
  return Entity{l};
}

// The thickness is fixed at 5 so that a test can see the scale along the normal separately from
// the radius.
Entity circle(double radius) {
  Circle c;
  c.radius = radius;
  c.thickness = 5.0;
  return Entity{c};
}

// The radius is left at its default, which the arc tests take to be 1: scaled by 2 it must come
// out as 2.
Entity arc(double start, double end) {
  Arc a;
  a.start_angle = start;
  a.end_angle = end;
  a.thickness = 2.0;
  return Entity{a};
}

// The z scale stays 1 unless a test asks for more, so an x and y scale alone must leave a
// thickness as it was.
Insert insert_scaled(double x, double y, double z = 1.0) {
  Insert insert("B", Vector3{});
  insert.x_scale = x;
  insert.y_scale = y;
  insert.z_scale = z;
  return insert;
}

// A document with block "B" holding the given entities (BLOCK and ENDBLK around them).
Document document_with_block(std::vector<Entity> contents) {
  Document doc;
  BlockRecord record;
  record.name = "B";
  // This handle is repeated as the owner of each entity below; the two values must agree for the
  // entities to belong to the block.
  record.handle = 0x1000;
  EXPECT_TRUE(doc.block_records.add(record));
  std::vector<Entity> all;
  all.push_back(Entity{Block("B", Vector3{})});
  for (Entity& e : contents) all.push_back(std::move(e));
  all.push_back(Entity{BlockEnd{}});
  for (Entity& e : all) {
    e.common_mut().owner = 0x1000;
    const Result<Handle> h = doc.add_entity(std::move(e));
    EXPECT_TRUE(h.has_value());
    // The kind is read back from the document because e has been moved from. Only the handles of
    // the BLOCK and ENDBLK markers are pushed by hand; for the contents the helper relies on
    // add_entity and the owner set before it.
    const EntityKind kind = doc.entity(*h)->kind();
    if (kind == EntityKind::Block || kind == EntityKind::BlockEnd) {
      doc.block_records.get_mut("B")->entity_handles.push_back(*h);
    }
  }
  return doc;
}

TEST(InsertTransform, ScaleThenRotateThenMoveThenOcs) {
  Insert insert("B", Vector3{10, 20, 0});
  insert.x_scale = 2;
  insert.y_scale = 3;
  insert.rotation = kPi / 2;
  // (1, 1) scales to (2, 3), turns a quarter to (-3, 2) and moves by (10, 20) to (7, 22). Rotating
  // before scaling would give (8, 23) instead.
  expect_near(insert_transform(insert).transform_point({1, 1, 0}), {7, 22, 0});

  // Under the normal (0, 0, -1) the object X axis is world -X.
  insert.normal = {0, 0, -1};
  // The normal applies last, to the insertion point as well: (7, 22) becomes (-7, 22), with y
  // unchanged.
  expect_near(insert_transform(insert).transform_point({1, 1, 0}), {-7, 22, 0});
}

TEST(ExplodeInsert, SingleInsertCopiesEachEntityOnce) {
  Document doc =
      document_with_block({line({0, 0, 0}, {1, 0, 0}), Entity{AttributeDefinition("TAG", "Prompt", "")}});
  Insert insert("b", Vector3{5, 5, 0});  // names match without regard to case
  insert.rotation = kPi / 2;
  const InsertExplosion out = explode_insert(doc, insert);
  // The block holds a line and an attribute definition, and the definition is not copied, so one
  // entity remains. ASSERT stops the test before an index into a shorter list.
  ASSERT_EQ(out.entities.size(), 1u);
  EXPECT_FALSE(out.cut);
  const Line& l = std::get<Line>(out.entities[0]);
  expect_near(l.start, {5, 5, 0});
  expect_near(l.end, {5, 6, 0});
}

// The array turns with its block: at 90 degrees the columns run up the y axis, as the block's own
// x axis does, and under a reversed normal they run along world -x.
TEST(ExplodeInsert, MinsertCellsTurnWithTheInsert) {
  Document doc = document_with_block({line({0, 0, 0}, {1, 0, 0})});
  Insert insert("B", Vector3{100, 0, 0});
  insert.row_count = 2;
  insert.column_count = 3;
  insert.column_spacing = 10;
  insert.row_spacing = 5;
  insert.rotation = kPi / 2;
  const InsertExplosion out = explode_insert(doc, insert);
  ASSERT_EQ(out.entities.size(), 6u);
  // Copies run row by row, so with three columns and one entity per cell, row 1, column 2 is at
  // index 1 * 3 + 2 = 5.
  const Line& row1_col2 = std::get<Line>(out.entities[5]);
  // The cell offset (20, 5) turns to (-5, 20), and adding the insertion point (100, 0) gives (95,
  // 20).
  expect_near(row1_col2.start, {95, 20, 0}, "(20, 5) turned by 90 degrees");
  expect_near(row1_col2.end, {95, 21, 0});
  expect_near(std::get<Line>(out.entities[1]).start, {100, 10, 0}, "row 0, column 1");
  // array_cell_point takes the row first, then the column, and must agree with where the explosion
  // put that cell.
  expect_near(array_cell_point(insert, 1, 2), {95, 20, 0});

  insert.rotation = 0;
  insert.normal = {0, 0, -1};
  const InsertExplosion mirrored = explode_insert(doc, insert);
  ASSERT_EQ(mirrored.entities.size(), 6u);
  // In the object plane the cell starts at x = 100 + 10 = 110, which the reversed normal turns
  // into world x = -110.
  expect_near(std::get<Line>(mirrored.entities[1]).start, {-110, 0, 0}, "the OCS x axis is world -x");
  expect_near(std::get<Line>(mirrored.entities[3]).start, {-100, 5, 0}, "row 1, column 0");
}

TEST(ExplodeInsert, MissingBlockAndMissingEntities) {
  Document doc = document_with_block({line({0, 0, 0}, {1, 0, 0})});
  // No entity has this handle. The explosion must pass over it and still yield the line.
  doc.block_records.get_mut("B")->entity_handles.push_back(0xDEAD);
  EXPECT_EQ(explode_insert(doc, Insert("B", Vector3{})).entities.size(), 1u);
  const InsertExplosion none = explode_insert(doc, Insert("Nowhere", Vector3{}));
  EXPECT_TRUE(none.entities.empty());
  // An unknown block gives an empty result that is not marked as cut, since no limit stopped it.
  EXPECT_FALSE(none.cut);
}

// A MINSERT of block "B" at the origin with unit spacings.
Insert unit_minsert(uint16_t rows, uint16_t columns) {
  Insert minsert("B", Vector3{});
  minsert.row_count = rows;
  minsert.column_count = columns;
  minsert.row_spacing = 1;
  minsert.column_spacing = 1;
  minsert.is_minsert = true;
  return minsert;
}

TEST(ExplodeInsert, ArrayStaysWithinItsLimit) {
  Document doc = document_with_block({line({0, 0, 0}, {1, 0, 0}), circle(1), arc(0, 1), Entity{Point{}}});
  // 65535 * 65535 cells of four entities are 17,179,344,900 copies, more than 32 bits can count,
  // so the limit has to end the work early and not trim a finished list.
  Insert minsert = unit_minsert(65535, 65535);

  const InsertExplosion out = explode_insert(doc, minsert, 10'000);
  EXPECT_EQ(out.entities.size(), 10'000u);
  EXPECT_TRUE(out.cut);
  // The copies run cell by cell, block order inside each cell.
  EXPECT_EQ(out.entities[4].kind(), EntityKind::Line);
  // Index 4 is the first entity of the second cell, row 0, column 1, one unit along x.
  expect_near(std::get<Line>(out.entities[4]).start, {1, 0, 0});

  struct Case {
    uint16_t rows, columns;
    std::size_t limit, want;
    bool cut;
    const char* why;
  };
  // Each cell makes four copies, so 2 by 2 needs exactly 16. The cut flag means that copies were
  // left out: a limit of 0 with cells to fill is cut, while an array with no rows has nothing to
  // leave out.
  const Case cases[] = {
      {2, 2, 16, 16, false, "exactly the limit is not cut"},
      {2, 2, 15, 15, true, "one copy more than the limit is cut"},
      {0, 5, 10, 0, false, "no rows: no cells"},
      {3, 3, 0, 0, true, "a spent budget makes nothing"},
  };
  for (const Case& c : cases) {
    minsert.row_count = c.rows;
    minsert.column_count = c.columns;
    const InsertExplosion r = explode_insert(doc, minsert, c.limit);
    EXPECT_EQ(r.entities.size(), c.want) << c.why;
    EXPECT_EQ(r.cut, c.cut) << c.why;
  }
}

// The cells of an array walk only what they copy: a block of one line among many attribute
// definitions used to walk all of them in every cell.
TEST(ExplodeInsert, CellsWalkOnlyWhatTheyCopy) {
  // Visiting all 20,001 entities in each of the 20,000 cells would take about 400 million steps.
  // No time is asserted, so a return to that would show as a slow test, not a failed one.
  std::vector<Entity> contents;
  for (int i = 0; i < 20000; ++i) contents.push_back(Entity{AttributeDefinition("TAG", "Prompt", "")});
  contents.push_back(line({0, 0, 0}, {1, 0, 0}));
  const Document doc = document_with_block(std::move(contents));
  const InsertExplosion out = explode_insert(doc, unit_minsert(200, 100));
  ASSERT_EQ(out.entities.size(), 20'000u);
  EXPECT_FALSE(out.cut);
  // With unit spacings the last cell, row 199, column 99, starts at (99, 199).
  expect_near(std::get<Line>(out.entities.back()).start, {99, 199, 0}, "the last cell");
}

// A circle stays a circle where the cell keeps its plane's shapes, with its thickness along the
// stretched normal; elsewhere it becomes the ellipse of its curve.
TEST(TransformBlockEntities, CirclesBecomeEllipsesWhereTheCellDoesNotKeepThemRound) {
  const Entity block[] = {circle(2)};
  struct Case {
    Vector3 scale;
    Vector3 major;
    double start, end;
    Vector3 normal;
    const char* why;
  };
  // Radius 2 stretched by 3 on one axis gives half-axes 6 and 2, hence the ratio 1/3 in both
  // cases. In the second, the old start (2, 0) lies a quarter before the new major axis (0, 6), so
  // the full turn starts at -kPi / 2.
  const Case cases[] = {
      {{3, 1, 1}, {6, 0, 0}, 0, 2 * kPi, {0, 0, 1}, "the major axis along the stretched X"},
      {{1, 3, 1},
       {0, 6, 0},
       -kPi / 2,
       3 * kPi / 2,
       {0, 0, 1},
       "the mapped minor axis is longer: swapped, the normal kept, so that (0, 6) lies a quarter on"},
  };
  for (const Case& c : cases) {
    const InsertExplosion out =
        transform_block_entities(insert_scaled(c.scale.x, c.scale.y, c.scale.z), block);
    ASSERT_EQ(out.entities.size(), 1u);
    const Ellipse& e = std::get<Ellipse>(out.entities[0]);
    expect_near(e.major_axis, c.major, c.why);
    EXPECT_NEAR(e.ratio, 1.0 / 3.0, 1e-12) << c.why;
    EXPECT_NEAR(e.start_parameter, c.start, 1e-12) << c.why;
    EXPECT_NEAR(e.end_parameter, c.end, 1e-12) << c.why;
    expect_near(e.normal, c.normal, c.why);
  }

  // Equal x and y scales keep the circle even though z differs: the radius becomes 2 * 2 = 4 and
  // the thickness 5 * 3 = 15.
  const InsertExplosion even = transform_block_entities(insert_scaled(2, 2, 3), block);
  const Circle& kept = std::get<Circle>(even.entities.at(0));
  EXPECT_DOUBLE_EQ(kept.radius, 4.0);
  EXPECT_DOUBLE_EQ(kept.thickness, 15.0) << "along the normal, stretched three times";
}

TEST(TransformBlockEntities, ArcsStayArcsUnderEqualXyScales) {
  const Entity block[] = {arc(0, kPi / 2)};

  const InsertExplosion doubled = transform_block_entities(insert_scaled(2, 2), block);
  const Arc& a = std::get<Arc>(doubled.entities.at(0));
  EXPECT_DOUBLE_EQ(a.radius, 2.0);
  EXPECT_NEAR(a.start_angle, 0.0, 1e-12);
  EXPECT_NEAR(a.end_angle, kPi / 2, 1e-12);
  EXPECT_EQ(a.thickness, 2.0) << "the normal is not stretched";

  // A mirror keeps the normal of the plane it maps onto itself; the arc, which still runs
  // counter-clockwise, now starts at the image of its end: from world (0, 1) to (-1, 0).
  const InsertExplosion mirrored = transform_block_entities(insert_scaled(-1, 1), block);
  const Arc& m = std::get<Arc>(mirrored.entities.at(0));
  expect_near(m.normal, {0, 0, 1});
  EXPECT_NEAR(m.start_angle, kPi / 2, 1e-12);
  EXPECT_NEAR(m.end_angle, kPi, 1e-12);

  // Unequal scales turn the arc into an ellipse with half-axes 2 and 1. The major axis stays on x,
  // so the arc's angles carry over unchanged as parameters.
  const InsertExplosion stretched = transform_block_entities(insert_scaled(2, 1), block);
  const Ellipse& e = std::get<Ellipse>(stretched.entities.at(0));
  EXPECT_NEAR(e.start_parameter, 0.0, 1e-12);
  EXPECT_NEAR(e.end_parameter, kPi / 2, 1e-12);
  EXPECT_NEAR(e.ratio, 0.5, 1e-12);
}

TEST(TransformBlockEntities, WidthsFollowTheScale) {
  LwPolyline lw;
  // The first vertex tapers from width 1 to 0.5; both ends and the constant width must double with
  // the scale.
  lw.vertices = {{{0, 0}, 0, 1, 0.5}, {{1, 0}}};
  lw.constant_width = 0.25;
  const Entity block[] = {Entity{lw}};
  const InsertExplosion out = transform_block_entities(insert_scaled(2, 2, 2), block);
  const LwPolyline& got = std::get<LwPolyline>(out.entities.at(0));
  EXPECT_DOUBLE_EQ(got.vertices[0].start_width, 2);
  EXPECT_DOUBLE_EQ(got.vertices[0].end_width, 1);
  EXPECT_DOUBLE_EQ(got.constant_width, 0.5);
}

TEST(TransformBlockEntities, EllipsesAndInsertsUseTheirOwnTransform) {
  Ellipse ellipse;
  ellipse.major_axis = {1, 0, 0};
  ellipse.ratio = 0.5;
  Insert nested("B", Vector3{1, 0, 0});
  const Entity block[] = {Entity{ellipse}, Entity{nested}};
  const InsertExplosion out = transform_block_entities(insert_scaled(1, 3), block);
  ASSERT_EQ(out.entities.size(), 2u);
  // The minor axis (0, 0.5) becomes (0, 1.5), longer than the major axis: they change roles.
  const Ellipse& e = std::get<Ellipse>(out.entities[0]);
  expect_near(e.major_axis, {0, 1.5, 0}, "swapped");
  EXPECT_NEAR(e.ratio, 1 / 1.5, 1e-12);
  // A block holding an insert of itself yields that insert once, transformed, not exploded.
  EXPECT_EQ(std::get<Insert>(out.entities[1]).block_name, "B");
}

// Checks that a dimension inside a block is mapped by the same transform as its neighbours,
// including its angles.
TEST(ExplodeInsert, DimensionsLandWithTheRestOfTheBlock) {
  // A dimension of the segment (0, 0)-(1, 0) beside a line on that segment: whatever the insert
  // does to the line, the dimension's points must follow it, and its line must keep its direction.
  LinearDimension measured;
  measured.first_extension_point = {0, 0, 0};
  measured.second_extension_point = {1, 0, 0};
  measured.dimension_line_point = {1, 1, 0};
  measured.definition_point = {1, 1, 0};
  measured.text_midpoint = {0.5, 1, 0};
  measured.text_rotation = 0.25;
  Document doc = document_with_block({line({0, 0, 0}, {1, 0, 0}), Entity{Dimension(measured)}});
  struct Case {
    Insert insert;
    Vector3 second, dimension_line, text;
    double rotation, text_rotation;
    const char* why;
  };
  Insert turned("B", Vector3{10, 0, 0});
  turned.rotation = kPi / 2;
  turned.x_scale = turned.y_scale = turned.z_scale = 2;
  Insert mirrored("B", Vector3{10, 0, 0});
  mirrored.x_scale = -1;
  // Turned: (1, 1) scales to (2, 2), turns to (-2, 2) and moves to (8, 2). Mirrored: (1, 0) goes
  // to (-1, 0) and then (9, 0), so the dimension line now points along kPi. The text rotation is
  // kept by a turn and changes sign under a mirror.
  const Case cases[] = {
      {turned, {10, 2, 0}, {8, 2, 0}, {8, 1, 0}, kPi / 2, 0.25, "turned a quarter, scaled by 2"},
      {mirrored, {9, 0, 0}, {9, 1, 0}, {9.5, 1, 0}, kPi, -0.25, "mirrored in x"},
  };
  for (const Case& c : cases) {
    const InsertExplosion out = explode_insert(doc, c.insert);
    ASSERT_EQ(out.entities.size(), 2u) << c.why;
    expect_near(std::get<Line>(out.entities[0]).end, c.second, c.why);
    const auto& d = std::get<LinearDimension>(out.entities[1].get<Dimension>().record);
    // Compared with the exploded line's own start, not a constant, so the dimension and the line
    // are tied to each other.
    expect_near(d.first_extension_point, std::get<Line>(out.entities[0]).start, c.why);
    expect_near(d.second_extension_point, c.second, c.why);
    expect_near(d.dimension_line_point, c.dimension_line, c.why);
    expect_near(d.definition_point, c.dimension_line, c.why);
    expect_near(d.text_midpoint, c.text, c.why);
    EXPECT_NEAR(d.rotation, c.rotation, 1e-12) << c.why;
    EXPECT_EQ(d.text_rotation, c.text_rotation) << c.why;
    expect_near(d.normal, {0, 0, 1}, c.why);
  }
}

TEST(TransformBlockEntities, InheritanceFromTheInsert) {
  const auto with = [](const char* layer, EntityColor color, LineWeight weight) {
    Entity e = line({0, 0, 0}, {1, 0, 0});
    e.common_mut().layer = layer;
    e.common_mut().color = color;
    e.common_mut().line_weight = weight;
    return e;
  };
  // Only the first entity should inherit: its layer is exactly "0" and its colour and weight are
  // by block. "00" and "Layer0" guard against a loose match on the layer name, and by-layer values
  // must not be replaced by the insert's.
  const Entity block[] = {
      with("0", EntityColor::by_block(), LineWeight::by_block()),
      with("00", EntityColor::from_index(3), LineWeight::of_value(25)),
      with("Layer0", EntityColor::by_layer(), LineWeight::by_layer()),
  };
  Insert insert("B", Vector3{});
  insert.common.layer = "Doors";
  insert.common.color = EntityColor::by_layer();
  insert.common.line_weight = LineWeight::of_value(50);
  const InsertExplosion out = transform_block_entities(insert, block);
  ASSERT_EQ(out.entities.size(), 3u);
  EXPECT_EQ(out.entities[0].common().layer, "Doors");
  // The by-block colour takes the insert's own setting as it is, here by layer, without resolving
  // it to a colour.
  EXPECT_EQ(out.entities[0].common().color, EntityColor::by_layer());
  EXPECT_EQ(out.entities[0].common().line_weight, LineWeight::of_value(50));
  EXPECT_EQ(out.entities[1].common().layer, "00");
  EXPECT_EQ(out.entities[1].common().color, EntityColor::from_index(3));
  EXPECT_EQ(out.entities[2].common().layer, "Layer0");
  EXPECT_EQ(out.entities[2].common().line_weight, LineWeight::by_layer());
}

// Dividing by w = 0 would make the centre infinite or NaN; the mapped x, y and z are expected
// undivided. The axis and ratio are the ellipse's defaults, which a translation must leave alone
// because an axis is a direction, not a point.
TEST(TransformEllipse, AVanishingWMapsTheCentreWithoutDivision) {
  Ellipse e;
  e.center = {1, 2, 3};
  Matrix4 m = Matrix4::translation({10, 0, 0});
  m(3, 3) = 0.0;  // w = 0 for every point
  transform_ellipse(e, m);
  expect_near(e.center, {11, 2, 3});
  expect_near(e.major_axis, {1, 0, 0});
  EXPECT_DOUBLE_EQ(e.ratio, 0.5);
}

}  // namespace
}  // namespace korvidan
