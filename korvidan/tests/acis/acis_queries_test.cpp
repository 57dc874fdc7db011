/*
 * Checks the centre of a model's points and the translation of its transform, on models read from
 * short SAT texts and from one SAB byte stream. sat() puts a version 7 header in front of the
 * given records, so the SAT cases spell out just their records. The queries then run on the parsed
 * model, and an empty result stands for a model without usable points or without a transform.
 */
#include "korvidan/acis/acis_queries.h"

#include <gtest/gtest.h>

#include "korvidan/acis/sab_reader.h"
#include "korvidan/acis/sat_reader.h"
#include "korvidan/acis/sat_writer.h"
#include "korvidan/tests/acis/acis_test_support.h"

namespace korvidan {
namespace acis_queries_test {

AcisModel sat(std::string_view records) {
  std::expected<AcisModel, SatError> m =
      parse_sat("700 0 1 0\n@1 a @1 b @1 c\n1 1e-06 1e-10\n" + std::string(records));
  EXPECT_TRUE(m.has_value());
  // A failed parse is reported above, and the empty model lets the remaining checks of the test
  // still run.
  return m ? *m : AcisModel{};
}

TEST(AcisModelPointsCenter, CentreOfMappedPoints) {
  EXPECT_EQ(acis_model_points_center(sat("point $-1 -1 $-1 1.5 2.5 3.5 #\n")), (Vector3{1.5, 2.5, 3.5}));
  // The middle of the two points is (1.5, 2.5, 3.5). The transform scales by 2 before it adds (10,
  // 0, 0), which gives 1.5 times 2 plus 10 = 13, then 5 and 7.
  const AcisModel two =
      sat("point $-1 -1 $-1 0.5 0.5 0.5 #\npoint $-1 -1 $-1 2.5 4.5 6.5 #\n"
          "transform $-1 -1 1 0 0 0 1 0 0 0 1 10 0 0 2 rotate no_reflect no_shear #\n");
  EXPECT_EQ(acis_model_points_center(two), (Vector3{13, 5, 7}));
  EXPECT_FALSE(acis_model_points_center(sat("point $-1 -1 $-1 1.5 2.5 #\n"))) << "two numbers are no point";
  EXPECT_FALSE(acis_model_points_center(sat("vertex $-1 -1 $-1 1.5 2.5 3.5 #\n"))) << "only point records";
}

TEST(AcisModelPointsCenter, WholeNumbersCount) {
  // The writer prints 1.0 as 1, which reads back as an Integer: the point must not vanish.
  EXPECT_EQ(acis_model_points_center(sat("point $-1 -1 $-1 0 0 0 #\npoint $-1 -1 $-1 4 2 -2 #\n")),
            (Vector3{2, 1, -1}));
  const AcisModel doubles = sat("point $-1 -1 $-1 1.0 2.0 3.0 #\n");
  const std::expected<AcisModel, SatError> rewritten = parse_sat(write_sat(doubles));
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_EQ(acis_model_points_center(*rewritten), (Vector3{1, 2, 3}));
}

TEST(AcisModelPointsCenter, SabPointsCount) {
  testing::SabBuilder b;
  b.header(21800);
  b.name("point").ptr(-1).i32(-1).ptr(-1).position(1, 2, 3).end_record();
  b.name("point").ptr(-1).i32(-1).ptr(-1).position(3, 4, 5).end_record();
  // Thirteen doubles: nine of rotation, three of translation and the scale, so the middle (2, 3,
  // 4) moves to (7, 9, 11).
  b.name("transform").ptr(-1).i32(-1);
  for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 5.0, 6.0, 7.0, 1.0}) b.dbl(v);
  b.end_record();
  const auto parsed = parse_sab(b.bytes);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(acis_model_points_center(parsed->model), (Vector3{7, 9, 11}));
  EXPECT_EQ(acis_model_translation(parsed->model), (Vector3{5, 6, 7}));
}

TEST(AcisModelTranslation, FirstTransformRecord) {
  EXPECT_FALSE(acis_model_translation(sat("body $-1 -1 $-1 $1 $-1 $-1 #\n")));
  EXPECT_EQ(acis_model_translation(sat("transform $-1 -1 1 0 0 0 1 0 0 0 1 5 5 5 #\n")), (Vector3{0, 0, 0}))
      << "twelve numbers: the identity's translation";
  EXPECT_EQ(acis_model_translation(sat("transform $-1 -1 1 0 0 0 1 0 0 0 1 5 6 7 1 #\n")),
            (Vector3{5, 6, 7}));
}

}  // namespace
}  // namespace korvidan
