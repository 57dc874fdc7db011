/*
 * Checks the matrices that rotate, scale about a base point and mirror, by worked numbers. The
 * first test sends one point per row through a freshly built matrix and compares with a small
 * tolerance. The second takes inputs that give no mirror or no change and compares exactly,
 * because such results must carry no rounding at all.
 */
#include "korvidan/geometry/entity_matrices.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace korvidan {
namespace entity_matrices_test {

// The tolerance is absolute and absorbs residues such as cos(pi / 2), which is about 6e-17 in
// doubles and not 0.
void expect_near(Vector3 got, Vector3 want, const char* why) {
  EXPECT_NEAR(got.x, want.x, 1e-12) << why;
  EXPECT_NEAR(got.y, want.y, 1e-12) << why;
  EXPECT_NEAR(got.z, want.z, 1e-12) << why;
}

struct MapCase {
  Matrix4 m;
  Vector3 p;
  Vector3 want;
  const char* why;
};

TEST(EntityMatrices, MapPointsAsSpecified) {
  const double pi = std::numbers::pi;
  const MapCase cases[] = {
      {rotation_matrix({0, 0, 1}, pi / 2), {1, 0, 0}, {0, 1, 0}, "counter-clockwise about z"},
      {rotation_matrix({0, 0, 5}, pi / 2), {1, 0, 0}, {0, 1, 0}, "the axis is normalised"},
      {rotation_matrix({1, 0, 0}, pi / 2), {0, 1, 0}, {0, 0, 1}, "right hand about x"},
      {rotation_matrix({0, 0, 0}, pi), {1, 2, 3}, {-1, -2, -3}, "zero axis scales by cos"},
      {scale_about_matrix({2, 2, 2}, {1, 2, 3}), {1, 2, 3}, {1, 2, 3}, "the base point stays"},
      {scale_about_matrix({2, 2, 2}, {1, 2, 3}), {2, 2, 3}, {3, 2, 3}, "others scale away from it"},
      {scale_about_matrix({0, 0, 0}, {4, 5, 6}), {9, 9, 9}, {4, 5, 6}, "zero factors collapse to the base"},
      {reflection_about_line({0, 0, 0}, {1, 1, 7}), {1, 0, 5}, {0, 1, 5}, "plan-view mirror, z kept"},
      {reflection_about_line({2, 0, 0}, {2, 5, 0}), {0, 3, 1}, {4, 3, 1}, "vertical line x = 2"},
      {reflection_about_plane({0, 0, 1}, {0, 0, 2}),
       {3, 4, 5},
       {3, 4, -3},
       "the normal's length does not matter"},
      {reflection_about_plane({1, 0, 0}, {1, 0, 0}), {0, 0, 0}, {2, 0, 0}, "the origin goes to 2 (n·P) n"},
  };
  // For the plane z = 1, for example, a point at z = 5 lies 4 above it and lands at 1 - 4 = -3.
  for (const MapCase& c : cases) expect_near(c.m.transform_point(c.p), c.want, c.why);
}

TEST(EntityMatrices, DegenerateMirrorsAreNoReflection) {
  const Matrix4 degenerate[] = {reflection_about_line({1, 2, 3}, {1, 2, 3}),
                                reflection_about_line({1, 2, 0}, {1, 2, 9}),
                                reflection_about_plane({1, 2, 3}, {0, 0, 0})};
  for (const Matrix4& m : degenerate) {
    // A reflection would have determinant -1, so 1 shows that orientation is kept.
    EXPECT_EQ(m.determinant3(), 1.0);
    EXPECT_EQ(m.transform_point({1, 2, 3}), (Vector3{1, 2, 3}));
  }
  EXPECT_EQ(scale_about_matrix({1, 1, 1}, {3, -4, 5}), Matrix4::identity()) << "exact identity";
  // With the base at the origin no translation is left over, so the result equals a plain scaling
  // exactly.
  EXPECT_EQ(scale_about_matrix({2, 3, 4}, {0, 0, 0}), Matrix4::scaling({2, 3, 4}));
}

}  // namespace
}  // namespace korvidan
