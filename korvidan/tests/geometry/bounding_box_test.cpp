/*
 * Checks that a bounding box ignores NaN one coordinate at a time, so a damaged x does not discard
 * the y and z of the same point.
 */
#include "korvidan/geometry/bounding_box.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace korvidan {
namespace bounding_box_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NanMinMax, OneNaNGivesTheOther) {
  EXPECT_EQ(nan_min(kNaN, 3.0), 3.0);
  EXPECT_EQ(nan_min(3.0, kNaN), 3.0);
  EXPECT_EQ(nan_max(kNaN, -1.0), -1.0);
  EXPECT_EQ(nan_max(-1.0, kNaN), -1.0);
  // NaN is unequal to itself, so EXPECT_EQ cannot be used here.
  EXPECT_TRUE(std::isnan(nan_min(kNaN, kNaN)));
  EXPECT_TRUE(std::isnan(nan_max(kNaN, kNaN)));
}

TEST(BoundingBoxFold, SkipsNaNCoordinates) {
  // The box starts with x as NaN. The second point sets x to 4, and the third widens it to -1
  // through 4.
  BoundingBox box = BoundingBox::of_point({kNaN, 1, 2});
  box.add(Vector3{4, kNaN, -2});
  box.add(Vector3{-1, 5, kNaN});
  EXPECT_EQ(box.min, (Vector3{-1, 1, -2}));
  EXPECT_EQ(box.max, (Vector3{4, 5, 2}));
}

TEST(BoundingBoxFold, AllNaNFromInfinityStaysInverted) {
  BoundingBox box = BoundingBox::inverted();
  box.add(Vector3{kNaN, kNaN, kNaN});
  EXPECT_EQ(box.min, (Vector3{kInf, kInf, kInf}));
  EXPECT_EQ(box.max, (Vector3{-kInf, -kInf, -kInf}));
}

}  // namespace
}  // namespace korvidan
