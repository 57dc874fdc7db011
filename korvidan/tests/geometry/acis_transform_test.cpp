/*
 * Checks how a matrix is composed onto the transform record of a parsed ACIS model. Each test
 * parses a small model, calls compose_acis_transform on it in place and reads the record back. The
 * record keeps nine rotation numbers row by row, a translation and a separate scale, and composing
 * folds that scale into the rows.
 */
#include "korvidan/geometry/acis_transform.h"

#include <gtest/gtest.h>

#include "korvidan/acis/sat_reader.h"

namespace korvidan {
namespace acis_transform_test {

AcisModel model_with(std::string_view records) {
  std::expected<AcisModel, SatError> m =
      parse_sat("700 0 1 0\n@1 a @1 b @1 c\n1 1e-06 1e-10\n" + std::string(records));
  EXPECT_TRUE(m.has_value());
  return m ? *m : AcisModel{};
}

constexpr std::string_view kScaled =
    "body $-1 -1 $-1 $1 $-1 $2 #\nlump $-1 -1 $-1 $-1 $-1 $0 #\n"
    "transform $-1 -1 1 0 0 0 1 0 0 0 1 10 0 0 2 rotate no_reflect no_shear #\n";

TEST(ComposeAcisTransform, ScaleMovesIntoTheRows) {
  AcisModel m = model_with(kScaled);
  compose_acis_transform(m, Matrix4::identity());
  const AcisTransform t = m.transform_record();
  EXPECT_EQ(t.rotation, (std::array<double, 9>{2, 0, 0, 0, 2, 0, 0, 0, 2}));
  // The translation is not multiplied by the old scale: it stays 10 and does not become 20.
  EXPECT_EQ(t.translation, (std::array<double, 3>{10, 0, 0}));
  EXPECT_EQ(t.scale, 1.0);
}

TEST(ComposeAcisTransform, TranslationAddsAndRowThreeIsIgnored) {
  AcisModel m = model_with(kScaled);
  Matrix4 move = Matrix4::translation({1, 2, 3});
  // With a division by this element the result would be (5.5, 1, 1.5).
  move(3, 3) = 2;  // a projective row must not halve the translation
  compose_acis_transform(m, move);
  EXPECT_EQ(m.transform_record().translation, (std::array<double, 3>{11, 2, 3}));
  EXPECT_EQ(m.transform_record().rotation, (std::array<double, 9>{2, 0, 0, 0, 2, 0, 0, 0, 2}));
}

TEST(ComposeAcisTransform, RotationMapsRowsAsColumns) {
  AcisModel m = model_with(kScaled);
  // Starts as the identity, so only the four entries of the XY block need setting.
  Matrix4 quarter;  // (x, y, z) -> (-y, x, z)
  quarter(0, 0) = 0;
  quarter(0, 1) = -1;
  quarter(1, 0) = 1;
  quarter(1, 1) = 0;
  compose_acis_transform(m, quarter);
  const AcisTransform t = m.transform_record();
  // Each row goes through the matrix as a column vector: (2, 0, 0) becomes (0, 2, 0), and (0, 2,
  // 0) becomes (-2, 0, 0).
  EXPECT_EQ(t.rotation, (std::array<double, 9>{0, 2, 0, -2, 0, 0, 0, 0, 2}));
  EXPECT_EQ(t.translation, (std::array<double, 3>{0, 10, 0}));
}

TEST(ComposeAcisTransform, ModelWithoutRecordGainsOne) {
  // The last pointer of the body is -1, so there is no transform to compose with and one has to be
  // appended as record 2.
  AcisModel m = model_with("body $-1 -1 $-1 $1 $-1 $-1 #\nlump $-1 -1 $-1 $-1 $-1 $0 #\n");
  compose_acis_transform(m, Matrix4::scaling({2, 2, 2}));
  ASSERT_EQ(m.records.size(), 3u);
  EXPECT_EQ(m.records[2].name, "transform");
  EXPECT_EQ(m.records[0].tokens[3], (AcisToken{AcisToken::Pointer{2}}));
  EXPECT_EQ(m.transform_record().rotation, (std::array<double, 9>{2, 0, 0, 0, 2, 0, 0, 0, 2}));
}

}  // namespace
}  // namespace korvidan
