/*
 * Checks the entity variant and the table of operations that goes with each kind. An Entity's
 * variant index is its kind, and as_ops() joins an entity to the table of that kind, through which
 * names and common properties are read and written. Most tests build an entity, act on it through
 * as_ops() and then look at the record itself, so a table wired to the wrong kind or field shows
 * up.
 */
#include "korvidan/entities/entity_ops.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "korvidan/tests/entities/printers.h"

#include "korvidan/support/internal_failure.h"
#include "korvidan/tests/entities/one_of_each_kind.h"

namespace korvidan {
namespace entity_ops_test {

using testing::one_of_each_kind;

// one_of_each_kind must list the kinds in enum order, since position, variant index and kind
// number are compared with one another. A new kind has to be added at the same place in each of
// them.
TEST(EntityKinds, IndexIsTheKindInTheFixedOrder) {
  const std::vector<Entity> all = one_of_each_kind();
  ASSERT_EQ(all.size(), kEntityKindCount);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].index(), i);
    EXPECT_EQ(kind_index(all[i].kind()), i);
  }
  // Spot checks of the order that readers and the operation table rely on.
  EXPECT_EQ(kind_index(EntityKind::Dimension), 13u);
  EXPECT_EQ(kind_index(EntityKind::XLine), 21u);
  EXPECT_EQ(kind_index(EntityKind::Surface), 33u);
  EXPECT_EQ(kind_index(EntityKind::ExtendedEntity), 46u);
  EXPECT_EQ(kind_index(EntityKind::UnknownEntity), 47u);
}

// The table is indexed by kind number. Names may repeat: POLYLINE stands at 5, 6, 7, 36 and 42, so
// a kind cannot be recovered from its name.
TEST(EntityType, FixedNamesOfEveryKind) {
  // clang-format off
  const std::string_view want[kEntityKindCount] = {
      "POINT",       "LINE",      "CIRCLE",          "ARC",         "ELLIPSE",     "POLYLINE",
      "POLYLINE",    "POLYLINE",  "LWPOLYLINE",      "TEXT",        "MTEXT",       "SPLINE",
      "HELIX",       "DIMENSION_LINEAR",             "HATCH",       "SOLID",       "3DFACE",
      "INSERT",      "BLOCK",     "ENDBLK",          "RAY",         "XLINE",       "VIEWPORT",
      "ATTDEF",      "ATTRIB",    "LEADER",          "MULTILEADER", "MLINE",       "MESH",
      "IMAGE",       "3DSOLID",   "REGION",          "BODY",        "SURFACE",     "ACAD_TABLE",
      "TOLERANCE",   "POLYLINE",  "WIPEOUT",         "SHAPE",       "PDFUNDERLAY", "SEQEND",
      "OLE2FRAME",   "POLYLINE",  "LIGHT",           "SECTIONLINE", "DRAWINGVIEW", "EXTENDED_ENTITY",
      "UNKNOWN",
  };
  // clang-format on
  const std::vector<Entity> all = one_of_each_kind();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The name is fetched in two ways, through the entity and through the table looked up by kind,
    // and both must lead to the same text.
    EXPECT_EQ(all[i].as_ops().entity_type(), want[i]) << "kind " << i;
    EXPECT_EQ(entity_ops(all[i].kind()).entity_type(all[i]), want[i]) << "kind " << i;
  }
}

// Comparing data() compares addresses, not letters. The view must point at lasting text, because
// one into a string built for each call would dangle.
TEST(EntityType, IsTheSameTextOnEveryCall) {
  const Entity line = make_entity<EntityKind::Line>();
  EXPECT_EQ(line.as_ops().entity_type().data(), line.as_ops().entity_type().data());
}

// All dimensions share one entity kind, so the name has to come from the record inside. Type 8 and
// type 9 do not follow the DIMENSION_ prefix of the others.
TEST(EntityType, DimensionNamesFollowTheDimensionKind) {
  struct Case {
    uint8_t type;
    std::string_view want;
  };
  const Case cases[] = {
      {kDimensionTypeAligned, "DIMENSION_ALIGNED"},
      {kDimensionTypeLinear, "DIMENSION_LINEAR"},
      {kDimensionTypeRadius, "DIMENSION_RADIUS"},
      {kDimensionTypeDiameter, "DIMENSION_DIAMETER"},
      {kDimensionTypeAngular, "DIMENSION_ANGULAR_2LINE"},
      {kDimensionTypeAngular3Point, "DIMENSION_ANGULAR_3POINT"},
      {kDimensionTypeOrdinate, "DIMENSION_ORDINATE"},
      {kDimensionTypeArc, "ARC_DIMENSION"},
      {kDimensionTypeLargeRadial, "LARGE_RADIAL_DIMENSION"},
  };
  for (const Case& c : cases) {
    const Entity e = make_entity<EntityKind::Dimension>(c.type);
    EXPECT_EQ(e.as_ops().entity_type(), c.want) << "type " << int{c.type};
  }
}

// A count above 1 in either direction, or the flag alone, is enough for MINSERT. Counts of 0 must
// not be taken for an array.
TEST(EntityType, InsertIsMinsertForArraysAndMinsertRecords) {
  struct Case {
    uint16_t columns;
    uint16_t rows;
    bool is_minsert;
    std::string_view want;
    const char* why;
  };
  const Case cases[] = {
      {1, 1, false, "INSERT", "a plain block reference"},
      {1, 3, false, "MINSERT", "three rows"},
      {2, 1, false, "MINSERT", "two columns"},
      {1, 1, true, "MINSERT", "a DWG MINSERT of one cell"},
      {0, 0, false, "INSERT", "counts below 2 are no array"},
  };
  for (const Case& c : cases) {
    Insert insert("B", {});
    insert.column_count = c.columns;
    insert.row_count = c.rows;
    insert.is_minsert = c.is_minsert;
    const Entity e = make_entity<EntityKind::Insert>(std::move(insert));
    EXPECT_EQ(e.as_ops().entity_type(), c.want) << c.why;
  }
}

TEST(EntityType, UnderlayFollowsItsKindAndTraceStaysSolid) {
  EXPECT_EQ(make_entity<EntityKind::Underlay>(UnderlayKind::Dwf).as_ops().entity_type(), "DWFUNDERLAY");
  EXPECT_EQ(make_entity<EntityKind::Underlay>(UnderlayKind::Dgn).as_ops().entity_type(), "DGNUNDERLAY");
  // 9 is cast in to stand for a kind outside the named values, and the name must then fall back to
  // PDFUNDERLAY.
  EXPECT_EQ(make_entity<EntityKind::Underlay>(static_cast<UnderlayKind>(9)).as_ops().entity_type(),
            "PDFUNDERLAY");

  Solid trace({}, {}, {}, {});
  trace.is_trace = true;
  EXPECT_EQ(make_entity<EntityKind::Solid>(trace).as_ops().entity_type(), "SOLID");
  // The name given to the constructor is not what entity_type returns: for an unknown entity the
  // type text stays UNKNOWN.
  EXPECT_EQ(make_entity<EntityKind::UnknownEntity>("AECC_COGO_POINT").as_ops().entity_type(), "UNKNOWN");
  for (SurfaceKind k : {SurfaceKind::Plane, SurfaceKind::Swept, SurfaceKind::Nurbs}) {
    EXPECT_EQ(make_entity<EntityKind::Surface>(k).as_ops().entity_type(), "SURFACE");
  }
}

// Every kind's accessors read and write its own common data, and nothing else.
TEST(EntityOps, AccessorsReachTheCommonDataOfEveryKind) {
  for (Entity& e : one_of_each_kind()) {
    SCOPED_TRACE(std::string(e.as_ops().entity_type()));
    // A copy taken before the setters run, used at the end to show what they left untouched.
    const Entity before = e;
    // ops refers to e and does not copy it, so what it sets below is visible through e.common().
    auto ops = e.as_ops();
    EXPECT_EQ(ops.handle(), 0u);
    EXPECT_EQ(ops.layer(), "0");
    EXPECT_EQ(ops.color(), EntityColor::by_layer());
    EXPECT_EQ(ops.line_weight(), LineWeight::by_layer());
    EXPECT_EQ(ops.transparency(), 0);
    EXPECT_FALSE(ops.is_invisible());

    ops.set_handle(0x2A);
    ops.set_layer("WALLS");
    ops.set_color(EntityColor::from_rgb(1, 2, 3));
    ops.set_line_weight(LineWeight::of_value(211));
    ops.set_transparency(204);
    ops.set_invisible(true);

    // The values are read from the record directly first, since a getter and a setter that shared
    // the same wrong field would agree with each other.
    const EntityCommon& common = e.common();
    EXPECT_EQ(common.handle, 0x2Au);
    EXPECT_EQ(common.layer, "WALLS");
    EXPECT_EQ(common.color, EntityColor::from_rgb(1, 2, 3));
    EXPECT_EQ(common.line_weight, LineWeight::of_value(211));
    EXPECT_EQ(common.transparency, 204);
    EXPECT_TRUE(common.invisible);
    EXPECT_EQ(ops.handle(), 0x2Au);
    EXPECT_EQ(ops.layer(), "WALLS");
    EXPECT_TRUE(ops.is_invisible());

    // Restoring the six fields gives the record back exactly: the setters touched nothing else.
    EntityCommon& mut = e.common_mut();
    mut.handle = 0;
    mut.layer = "0";
    mut.color = {};
    mut.line_weight = {};
    mut.transparency = 0;
    mut.invisible = false;
    EXPECT_EQ(e.common(), before.common());
  }
}

// The setters store what they are given without checking ranges, so a caller that needs a legal
// line weight or transparency has to ensure it beforehand.
TEST(EntityOps, AccessorsStoreAnyValueUnchanged) {
  Entity e = make_entity<EntityKind::Circle>();
  auto ops = e.as_ops();
  ops.set_color(EntityColor::from_index(0));  // an Index colour of 0 is kept, not normalised
  ops.set_line_weight({LineWeightKind::Value, 65535});
  ops.set_transparency(255);
  ops.set_invisible(true);
  EXPECT_EQ(ops.color(), EntityColor::from_index(0));
  EXPECT_EQ(ops.line_weight().value, 65535);
  EXPECT_EQ(ops.transparency(), 255);
  EXPECT_TRUE(ops.is_invisible());
}

TEST(EntityOps, SetLayerLeavesTheBoundRecordsOtherFieldsAlone) {
  Line line;
  line.start = {1, 2, 3};
  line.common.linetype = "DASHED";
  Entity e = make_entity<EntityKind::Line>(line);
  e.as_ops().set_layer("A");
  // The alternative is picked by index because some kinds share a record type, for which a lookup
  // by type would be ambiguous.
  const Line& after = e.get<kind_index(EntityKind::Line)>();
  EXPECT_EQ(after.common.layer, "A");
  EXPECT_EQ(after.common.linetype, "DASHED");
  EXPECT_EQ(after.start, (Vector3{1, 2, 3}));
}

// An attribute has two flags, and is_invisible() is true when either is set. Its own flag leaves
// common().invisible false, and clearing the common flag through set_invisible(false) therefore
// does not make the attribute visible.
TEST(EntityOps, AttributesAreAlsoHiddenByTheirOwnFlag) {
  Attribute attribute("TAG", "v");
  attribute.invisible = true;  // DXF 70 bit value 1
  Entity e = make_entity<EntityKind::Attribute>(attribute);
  EXPECT_FALSE(e.common().invisible);
  EXPECT_TRUE(e.as_ops().is_invisible());
  e.as_ops().set_invisible(false);  // writes the common flag only
  EXPECT_TRUE(e.as_ops().is_invisible());

  AttributeDefinition definition("TAG", "P", "v");
  definition.invisible = true;
  EXPECT_TRUE(make_entity<EntityKind::AttributeDefinition>(definition).as_ops().is_invisible());

  // Other kinds look at the common flag alone.
  Text text;
  EXPECT_FALSE(make_entity<EntityKind::Text>(text).as_ops().is_invisible());
}

// The common data lies inside the kind record, so which object holds it depends on the record
// currently in place. The table has to find it anew on each access.
TEST(EntityOps, DimensionCommonDataFollowsItsKind) {
  Entity e = make_entity<EntityKind::Dimension>(kDimensionTypeRadius);
  e.as_ops().set_handle(0x51);
  Dimension& dimension = e.get<kind_index(EntityKind::Dimension)>();
  EXPECT_EQ(dimension.kind(), DimensionKind::Radius);
  EXPECT_EQ(std::get<RadiusDimension>(dimension.record).common.handle, 0x51u);
  // The addresses are compared to show that both paths reach one object and not two equal copies.
  EXPECT_EQ(&e.common(), &dimension.base().common);

  // Replacing the kind record replaces the common data with it.
  OrdinateDimension ordinate;
  ordinate.common.handle = 0x77;
  ordinate.common.layer = "DIMS";
  // The assignment changes the dimension inside e through the reference. The handle 0x51 set
  // earlier goes with the old radius record, and e must now report the type, handle and layer of
  // the new one.
  dimension = ordinate;
  EXPECT_EQ(e.as_ops().entity_type(), "DIMENSION_ORDINATE");
  EXPECT_EQ(e.as_ops().handle(), 0x77u);
  EXPECT_EQ(e.common().handle, e.as_ops().handle());
  EXPECT_EQ(e.as_ops().layer(), "DIMS");
}

// A table cannot be chosen by record type alone when two kinds store the same type. The addresses
// show that an XLine gets the table of its own kind and not that of a Ray.
TEST(EntityOps, KindsSharingARecordKeepTheirOwnTable) {
  const Entity xline = make_entity<EntityKind::XLine>(Vector3{}, Vector3{0, 2, 0});
  const Entity body = make_entity<EntityKind::Body>();
  EXPECT_EQ(xline.kind(), EntityKind::XLine);
  EXPECT_EQ(body.kind(), EntityKind::Body);
  EXPECT_EQ(&xline.as_ops().table(), &entity_ops(EntityKind::XLine));
  EXPECT_NE(&xline.as_ops().table(), &entity_ops(EntityKind::Ray));
}

// A table may be used only with entities of its own kind. A mismatch throws InternalFailure, for
// reading as well as for writing.
TEST(EntityOps, ATableGivenAnotherKindIsAnInternalFailure) {
  Entity line = make_entity<EntityKind::Line>();
  const EntityOps& circle_ops = entity_ops(EntityKind::Circle);
  EXPECT_THROW(circle_ops.handle(line), InternalFailure);
  EXPECT_THROW(circle_ops.set_layer(line, "X"), InternalFailure);
  // 48 is one past the last kind, UnknownEntity at 47, so the lookup must refuse it and not index
  // beyond the table.
  EXPECT_THROW(entity_ops(static_cast<EntityKind>(48)), InternalFailure);
  // The refused set_layer must throw before it writes anything, so the layer is still the default.
  EXPECT_EQ(line.common().layer, "0");
}

}  // namespace
}  // namespace korvidan
