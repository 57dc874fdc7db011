/*
 * Checks that a box in object coordinates becomes the axis-aligned world box around its turned
 * corners, and that empty and all-NaN boxes come out holding no point.
 */
#include "korvidan/geometry/ocs_extents.h"

#include <limits>

#include <gtest/gtest.h>

namespace korvidan {
namespace ocs_extents_test {

TEST(OcsBoxToWorld, NormalsAndCorners) {
  const BoundingBox box{{1, 2, 3}, {4, 5, 6}};
  EXPECT_EQ(ocs_box_to_world(box, {0, 0, 1}), box);
  EXPECT_EQ(ocs_box_to_world(box, {0, 0, 2}), box) << "the eight-corner path with a normal to normalise";
  // Object X and Z both change sign, so x from 1 to 4 becomes -4 to -1 and z from 3 to 6 becomes
  // -6 to -3.
  EXPECT_EQ(ocs_box_to_world(box, {0, 0, -1}), (BoundingBox{{-4, 2, -6}, {-1, 5, -3}}));
  // Normal (1, 0, 0): object X is world Y, object Y world Z, object Z world X.
  EXPECT_EQ(ocs_box_to_world(box, {1, 0, 0}), (BoundingBox{{3, 1, 2}, {6, 4, 5}}));
}

TEST(OcsBoxToWorld, InvertedBoxStaysEmpty) {
  const BoundingBox empty = BoundingBox::inverted();
  EXPECT_EQ(ocs_box_to_world(empty, {0, 0, -1}), empty);
  BoundingBox into{{0, 0, 0}, {1, 1, 1}};
  // Adding the two corners as plain points would widen the box to reach from -5 to 5.
  into.add(BoundingBox{{5, 5, 5}, {-5, -5, -5}});
  EXPECT_EQ(into, (BoundingBox{{0, 0, 0}, {1, 1, 1}})) << "adding an inverted box changes nothing";
}

TEST(OcsBoxToWorld, AllNaNCornersFoldFromInfinity) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const BoundingBox got = ocs_box_to_world(BoundingBox{{nan, nan, nan}, {nan, nan, nan}}, {0, 1, 0});
  // No comparison with NaN is true, so no corner replaces the values the fold starts from.
  EXPECT_EQ(got.min, (Vector3{inf, inf, inf}));
  EXPECT_EQ(got.max, (Vector3{-inf, -inf, -inf}));
}

}  // namespace
}  // namespace korvidan
