/*
 * Checks that applying block base points shifts a block's contents by minus the base point and
 * then leaves the origin as base point in both the BLOCK entity and the block record. Most tests
 * build a one-block document with block_fixture, apply the change and look the entities up again
 * by handle. They cover which base point counts, layout blocks that must not move, and values that
 * are offsets rather than points. The last test calls the layout name matching directly.
 */
#include "korvidan/document/block_base_points.h"

#include <numbers>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"

namespace korvidan {
namespace block_base_points_test {

// Keeps handles rather than pointers, because applying the base points may replace a shared entity
// with a changed copy.
struct Fixture {
  Document doc;
  Handle block = 0, line = 0, end = 0;
};

// Block `name` with a BLOCK entity at `block_base`, a record base point, a LINE and an ENDBLK.
Fixture block_fixture(Vector3 block_base, Vector3 record_base, const std::string& name = "B") {
  Fixture f;
  BlockRecord record;
  record.name = name;
  record.handle = 0x1000;
  record.base_point = record_base;
  f.doc.block_records.insert(record);  // replaces a default record of the name
  Entity block{Block(name, block_base)};
  Line l;
  l.start = {10, 5, 0};
  l.end = {20, 5, 0};
  Entity line{l};
  Entity end{BlockEnd{}};
  // The owner is the record's handle and is set before add_entity, which uses it to list an entity
  // in its block.
  for (Entity* e : {&block, &line, &end}) e->common_mut().owner = 0x1000;
  f.block = *f.doc.add_entity(block);
  f.line = *f.doc.add_entity(line);
  f.end = *f.doc.add_entity(end);
  BlockRecord& stored = *f.doc.block_records.get_mut(name);
  stored.block_entity_handle = f.block;
  // Assigned, not appended: the list then holds the three entities once each and in drawing order,
  // whatever add_entity has put there.
  stored.entity_handles = {f.block, f.line, f.end};
  return f;
}

TEST(BlockBasePoints, ContentsMoveAndBasePointsBecomeTheOrigin) {
  Fixture f = block_fixture({10, 5, 0}, {});
  // Sharing the entity makes a change in place visible: this holder must still see the start at
  // (10, 5, 0) afterwards.
  const SharedEntity held = f.doc.entities[f.doc.entity_index.at(f.line)];  // another holder
  const Entity end_before = *f.doc.entity(f.end);

  f.doc.apply_block_base_points();
  const Line& l = std::get<Line>(*f.doc.entity(f.line));
  EXPECT_EQ(l.start, (Vector3{0, 0, 0}));
  EXPECT_EQ(l.end, (Vector3{10, 0, 0}));
  EXPECT_EQ(std::get<Block>(*f.doc.entity(f.block)).base_point, (Vector3{}));
  EXPECT_EQ(f.doc.block_record("B")->base_point, (Vector3{}));
  EXPECT_EQ(f.doc.entity(f.end)->common(), end_before.common());
  EXPECT_EQ(std::get<Line>(*held).start, (Vector3{10, 5, 0}));  // copy-on-write

  f.doc.apply_block_base_points();  // nothing left to move
  EXPECT_EQ(std::get<Line>(*f.doc.entity(f.line)).start, (Vector3{0, 0, 0}));
}

TEST(BlockBasePoints, RecordBasePointWhenTheBlockEntityHasNone) {
  struct Case {
    Vector3 block_base, record_base, want_start;
    const char* why;
  };
  // In the first case the BLOCK entity sits at the origin, so the record's point is used: (10, 5,
  // 0) - (1, 2, 3) = (9, 3, -3). In the second neither point counts, so nothing moves.
  const Case cases[] = {
      {{}, {1, 2, 3}, {9, 3, -3}, "the record's base point"},
      {{1e-13, 0, 0}, {}, {10, 5, 0}, "a base point of length 1e-13 counts as the origin"},
  };
  for (const Case& c : cases) {
    Fixture f = block_fixture(c.block_base, c.record_base);
    f.doc.apply_block_base_points();
    EXPECT_EQ(std::get<Line>(*f.doc.entity(f.line)).start, c.want_start) << c.why;
  }
}

TEST(BlockBasePoints, LayoutBlocksKeepTheirGeometry) {
  struct Case {
    const char* name;
    bool moves;
  };
  // Case is ignored, but the asterisk is required. Only the paper space name may carry a suffix,
  // and only digits; the other names are ordinary blocks and move by (5, 5, 0), from (10, 5, 0) to
  // (5, 0, 0).
  const Case cases[] = {
      {"*Model_Space", false},   {"*MODEL_SPACE", false}, {"*Paper_Space", false}, {"*Paper_Space0", false},
      {"*paper_space12", false}, {"*Paper_SpaceX", true}, {"*Model_Space1", true}, {"Model_Space", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f = block_fixture({5, 5, 0}, {5, 5, 0}, c.name);
    f.doc.apply_block_base_points();
    const Vector3 want = c.moves ? Vector3{5, 0, 0} : Vector3{10, 5, 0};
    EXPECT_EQ(std::get<Line>(*f.doc.entity(f.line)).start, want);
    EXPECT_EQ(f.doc.block_record(c.name)->base_point, (c.moves ? Vector3{} : Vector3{5, 5, 0}))
        << "a layout block's base point is kept as read";
  }
}

TEST(BlockBasePoints, LeaderOffsetsStayVectors) {
  Fixture f = block_fixture({100, 200, 0}, {});
  Leader leader;
  leader.vertices = {{101, 202, 0}};
  leader.block_offset = {1, 2, 3};
  leader.annotation_offset = {-4, 5, 6};
  Entity entity{leader};
  // The fixture has already filled the block's list, so this entity gets into the block only
  // through its owner.
  entity.common_mut().owner = 0x1000;
  const Handle h = *f.doc.add_entity(entity);  // listed in the block by its owner
  f.doc.apply_block_base_points();
  const Leader& got = *f.doc.entity(h)->get_if<kind_index(EntityKind::Leader)>();
  // Only the vertex is a position: (101, 202) - (100, 200) = (1, 2). Both offsets are relative and
  // would be wrong if shifted.
  EXPECT_EQ(got.vertices[0], (Vector3{1, 2, 0}));
  EXPECT_EQ(got.block_offset, (Vector3{1, 2, 3}));
  EXPECT_EQ(got.annotation_offset, (Vector3{-4, 5, 6}));
}

// A pattern hatch of a block whose base point is off the origin: its pattern lines start at points
// of its plane, which must move with its boundary, or every reference draws the lines shifted
// against the boundary. The pattern line starts on a corner of the boundary, and must stay on it.
TEST(BlockBasePoints, PatternLinesMoveWithTheirBoundary) {
  // Hatch coordinates lie in the plane of the normal, so the shift has to be turned into that
  // plane first. For (0, 0, -1) the DXF axis rule reverses x: the base point (10, 5) becomes (-10,
  // 5), and the corner goes to (20, 0) instead of (0, 0). The third normal is tilted and has
  // length 3.
  for (const Vector3 normal : {Vector3{0, 0, 1}, Vector3{0, 0, -1}, Vector3{1, -2, 2}}) {
    SCOPED_TRACE(::testing::Message() << "normal (" << normal.x << ", " << normal.y << ", " << normal.z << ")");
    Fixture f = block_fixture({10, 5, 0}, {});
    Hatch hatch;
    hatch.normal = normal;
    hatch.elevation = 1;
    HatchPolylineEdge square;
    square.vertices = {{10, 5, 0}, {13, 5, 0}, {13, 8, 0}, {10, 8, 0}};
    square.closed = true;
    hatch.boundary_paths.emplace_back().edges.push_back(square);
    HatchPatternLine line;  // ANSI31: 45-degree lines 3.175 apart
    line.angle = std::numbers::pi / 4;
    line.base_point = {10, 5};
    // Perpendicular to the 45-degree lines, with length 3.175: 3.175 / sqrt(2) = 2.245064 on each
    // axis.
    line.offset = {-2.245064, 2.245064};
    hatch.pattern_lines = {line};
    Entity entity{hatch};
    entity.common_mut().owner = 0x1000;
    const Handle h = *f.doc.add_entity(entity);
    f.doc.apply_block_base_points();
    const Hatch& got = *f.doc.entity(h)->get_if<kind_index(EntityKind::Hatch)>();
    const auto& corner = std::get<HatchPolylineEdge>(got.boundary_paths[0].edges[0]).vertices[0];
    // Without this check the comparisons below would also pass if neither the boundary nor the
    // pattern had moved.
    EXPECT_NE(corner.x, 10) << "the boundary moved";
    EXPECT_EQ(got.pattern_lines[0].base_point.x, corner.x);
    EXPECT_EQ(got.pattern_lines[0].base_point.y, corner.y);
    EXPECT_EQ(got.pattern_lines[0].offset, line.offset) << "the step between lines is no point";
  }
}

// The number after the paper space name is kept while the letters take the standard case. A minus
// sign is not a digit, so "*Paper_Space-1" gives no layout name.
TEST(BlockBasePoints, LayoutBlockNamesTakeTheStandardSpelling) {
  EXPECT_EQ(layout_block_name("*MODEL_SPACE"), "*Model_Space");
  EXPECT_EQ(layout_block_name("*paper_SPACE7"), "*Paper_Space7");
  EXPECT_EQ(layout_block_name("*U"), std::nullopt);
  EXPECT_EQ(layout_block_name("*Paper_Space-1"), std::nullopt);
}

}  // namespace
}  // namespace korvidan
