// ACIS model data following a matrix, as the modeler entities carry it.
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "korvidan/acis/acis_data.h"
#include "korvidan/acis/acis_queries.h"
#include "korvidan/acis/sat_reader.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/entity_matrices.h"
#include "korvidan/tests/acis/acis_test_support.h"
#include "korvidan/tests/geometry/geometry_test_support.h"

namespace korvidan {
namespace acis_data_transform_test {

using testing::near;

const std::string kHead = "700 0 1 0\n@1 a @1 b @1 c\n1 1e-06 1e-10\n";
// Records are referred to by position, counting from 0: body 0, lump 1, transform 2, point 3. The
// body names its lump with $1 and its transform with $2. The transform has identity rows, a
// translation of (10, 0, 0) and a scale of 2.
const std::string kScaledModel = kHead +
                                 "body $-1 -1 $-1 $1 $-1 $2 #\nlump $-1 -1 $-1 $-1 $-1 $0 #\n"
                                 "transform $-1 -1 1 0 0 0 1 0 0 0 1 10 0 0 2 rotate no_reflect no_shear #\n"
                                 "point $-1 -1 $-1 1.0 2.0 3.0 #\n";

AcisData sat(std::string text) {
  AcisData d;
  d.sat_text = std::move(text);
  return d;
}

// EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. A failed parse is reported and gives a default transform.
AcisTransform record_of_text(const AcisData& d) {
  const auto model = parse_sat(d.sat_text);
  EXPECT_TRUE(model.has_value());
  return model ? model->transform_record() : AcisTransform{};
}

TEST(AcisDataApplyMatrix, ComposesAndKeepsSatText) {
  AcisData d = sat(kScaledModel);
  // Even the identity rewrites the record: the scale of 2 moves into the rows and the scale field
  // becomes 1, while the translation stays 10.
  apply_matrix(d, Matrix4::identity());
  const AcisTransform t = record_of_text(d);
  EXPECT_EQ(t.rotation, (std::array<double, 9>{2, 0, 0, 0, 2, 0, 0, 0, 2}));
  EXPECT_EQ(t.translation, (std::array<double, 3>{10, 0, 0}));
  EXPECT_EQ(t.scale, 1.0);
  EXPECT_EQ(d.sat_text.find("End-of-"), std::string::npos) << "stored without the end marker";
  // The text still ends with a complete record, its # and the line break, even without the end
  // marker.
  EXPECT_TRUE(d.sat_text.ends_with("#\n"));

  // Works on the text stored by the first call, so it also shows that the output can be parsed
  // again: 10 + 1 = 11.
  apply_matrix(d, Matrix4::translation({1, 2, 3}));
  EXPECT_EQ(record_of_text(d).translation, (std::array<double, 3>{11, 2, 3})) << "transformations accumulate";
}

TEST(AcisDataApplyMatrix, SabBecomesSatText) {
  korvidan::testing::SabBuilder b;
  b.header(21800);
  // This model has two records and no transform, since the last pointers of the body are all -1.
  b.name("body").ptr(-1).i32(-1).ptr(1).ptr(-1).ptr(-1).ptr(-1).end_record();
  b.name("point").ptr(-1).i32(-1).ptr(-1).position(1, 2, 3).end_record();
  AcisData d;
  d.sab_bytes = b.bytes;
  d.is_binary = true;
  d.format_version = 2;
  d.isoline_count = 7;
  apply_matrix(d, Matrix4::scaling({2, 2, 2}));
  EXPECT_FALSE(d.is_binary);
  EXPECT_TRUE(d.sab_bytes.empty());
  EXPECT_EQ(d.format_version, 1);
  EXPECT_EQ(d.isoline_count, 0u) << "the whole value is replaced";
  const auto model = parse_sat(d.sat_text);
  ASSERT_TRUE(model.has_value());
  // The new record is appended, so existing positions stay valid. It becomes record 2, and the
  // body pointer checked next must name it.
  EXPECT_EQ(model->records.back().name, "transform");
  EXPECT_EQ(model->records[0].tokens[3], (AcisToken{AcisToken::Pointer{2}}));
}

TEST(AcisDataApplyMatrix, NothingToParseChangesNothing) {
  AcisData empty_text;
  // is_binary decides which form is read. It is false here, so the bytes are ignored and the empty
  // text leaves nothing to transform.
  empty_text.sab_bytes = {1, 2, 3};  // the other form does not count
  AcisData empty_sab;
  empty_sab.is_binary = true;
  empty_sab.sat_text = kScaledModel;
  const AcisData not_sat = sat("this is no SAT text");
  AcisData bad_sab;
  bad_sab.is_binary = true;
  bad_sab.sab_bytes = {'A', 'C', 'I', 'S'};
  // The loop variable is a copy because apply_matrix changes its argument. Comparing whole values
  // shows that a failed parse leaves no half-converted state.
  for (AcisData d : {empty_text, empty_sab, not_sat, bad_sab}) {
    const AcisData before = d;
    apply_matrix(d, Matrix4::scaling({2, 2, 2}));
    EXPECT_EQ(d, before);
  }
}

TEST(AcisDataQueries, PointsSurviveATransform) {
  // The writer prints the transformed model's whole-number coordinates as integers; the centre
  // must still find them.
  AcisData d = sat(kScaledModel);
  // The centre includes the transform: (1, 2, 3) times 2 plus (10, 0, 0) is (12, 4, 6).
  ASSERT_EQ(acis_points_center(d), (Vector3{12, 4, 6}));
  apply_matrix(d, Matrix4::translation({1, 0, 0}));
  EXPECT_EQ(acis_points_center(d), (Vector3{13, 4, 6}));
  EXPECT_EQ(acis_translation(d), (Vector3{11, 0, 0}));
  EXPECT_FALSE(acis_points_center(AcisData{}));
  EXPECT_FALSE(acis_translation(sat("not SAT")));
}

TEST(ModelerEntities, TransformedSolidCarriesValidSat) {
  // The three kinds share the Solid3D record, so one body of checks serves them all.
  for (EntityKind kind : {EntityKind::Solid3D, EntityKind::Region, EntityKind::Body}) {
    Solid3D solid;
    solid.acis = sat(kScaledModel);
    solid.reference_point = {1, 0, 0};
    AcisSilhouette& s = solid.silhouettes.emplace_back();
    // Length 2 on purpose: the direction comes back as a unit vector, whereas the reference point
    // is simply moved.
    s.view_direction = {0, 0, 2};
    Entity e = kind == EntityKind::Solid3D  ? make_entity<EntityKind::Solid3D>(solid)
               : kind == EntityKind::Region ? make_entity<EntityKind::Region>(solid)
                                            : make_entity<EntityKind::Body>(solid);
    // A quarter turn about Z takes (1, 0, 0) to (0, 1, 0), so the translation of 10 goes from X to
    // Y.
    EXPECT_TRUE(e.as_ops().rotate({0, 0, 1}, std::numbers::pi / 2));
    const Solid3D& got = testing::record_of<Solid3D>(e);
    const auto model = parse_sat(got.acis.sat_text);
    ASSERT_TRUE(model.has_value());
    EXPECT_TRUE(near(got.reference_point, {0, 1, 0}));
    EXPECT_TRUE(near(got.silhouettes[0].view_direction, {0, 0, 1}));
    const AcisTransform t = model->transform_record();
    EXPECT_NEAR(t.translation[1], 10, 1e-12);
    EXPECT_NEAR(t.rotation[1], 2, 1e-12) << "the scaled X row turned onto Y";
  }
  Surface surface(SurfaceKind::Extruded);
  surface.acis = sat(kScaledModel);
  Entity e(surface);
  e.as_ops().mirror_x();
  const auto model = parse_sat(testing::record_of<Surface>(e).acis.sat_text);
  ASSERT_TRUE(model.has_value());
  // The mirror negates x, so the scaled X row (2, 0, 0) becomes (-2, 0, 0).
  EXPECT_EQ(model->transform_record().rotation[0], -2);
}

}  // namespace
}  // namespace korvidan
