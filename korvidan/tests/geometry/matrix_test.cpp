/*
 * Checks the matrix operations on values small enough to work out by hand: point transforms,
 * products, normals and object-to-world axes. The tests share no state. Where there are several
 * cases, a test walks a table whose rows hold the input, the expected result and a text that is
 * printed when the row fails.
 */
#include "korvidan/geometry/matrix.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace korvidan {
namespace matrix_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Relies on a new Matrix4 being the identity, so that only the divisor w = a·x + b·y + c·z + d can
// change the point.
Matrix4 with_row3(double a, double b, double c, double d) {
  Matrix4 m;
  m(3, 0) = a;
  m(3, 1) = b;
  m(3, 2) = c;
  m(3, 3) = d;
  return m;
}

struct PointCase {
  Matrix4 m;
  Vector3 p;
  Vector3 want;
  const char* why;
};

TEST(MatrixTransformPoint, WDivisionRule) {
  Matrix4 scale_and_move = Matrix4::translation({1, 2, 3});
  scale_and_move(0, 0) = 2;
  // In the fourth row x is 1e-10, so dividing gives 1 and not dividing would leave 1e-10. The last
  // row gives (2·1 + 1, 1 + 2, 1 + 3) = (3, 3, 4).
  const PointCase cases[] = {
      {Matrix4::identity(), {1.5, -2, 7}, {1.5, -2, 7}, "identity keeps the point"},
      {with_row3(0, 0, 0, 2), {2, 4, 6}, {1, 2, 3}, "w = 2 halves every coordinate"},
      {with_row3(0, 0, 0, 5e-11), {2, 4, 6}, {2, 4, 6}, "|w| below 1e-10 counts as 1"},
      {with_row3(0, 0, 0, 1e-10), {1e-10, 0, 0}, {1, 0, 0}, "w of exactly 1e-10 divides"},
      {scale_and_move, {1, 1, 1}, {3, 3, 4}, "linear part then translation column"},
  };
  for (const auto& c : cases) {
    const Vector3 got = c.m.transform_point(c.p);
    EXPECT_DOUBLE_EQ(got.x, c.want.x) << c.why;
    EXPECT_DOUBLE_EQ(got.y, c.want.y) << c.why;
    EXPECT_DOUBLE_EQ(got.z, c.want.z) << c.why;
  }
}

// |NaN| < 1e-10 is false, so a NaN w must not be taken for a tiny one that counts as 1.
TEST(MatrixTransformPoint, NaNDivisorMakesEveryCoordinateNaN) {
  const Vector3 got = with_row3(0, 0, 0, kNaN).transform_point({1, 2, 3});
  EXPECT_TRUE(std::isnan(got.x) && std::isnan(got.y) && std::isnan(got.z));
}

TEST(MatrixMultiply, RightFactorActsFirst) {
  const Matrix4 move = Matrix4::translation({10, 0, 0});
  const Matrix4 scale = Matrix4::scaling({2, 2, 2});
  // move · scale: scale first, then move.
  const Vector3 p = matrix4_multiply(move, scale).transform_point({1, 1, 1});
  // x is 1·2 + 10 = 12 here, while the other order below gives (1 + 10)·2 = 22.
  EXPECT_EQ(p, (Vector3{12, 2, 2}));
  const Vector3 q = matrix4_multiply(scale, move).transform_point({1, 1, 1});
  EXPECT_EQ(q, (Vector3{22, 2, 2}));
}

struct NormalCase {
  Matrix4 m;
  Vector3 n;
  Vector3 want;
  const char* why;
};

TEST(TransformNormal, InverseTransposeWithFallbacks) {
  const double r = 1.0 / std::sqrt(3.0);
  // A matrix without an inverse hands back (0, 0, 5) with its length of 5. For the even scale by 2
  // the inverse transpose gives (0, 1.5, 2), whose length is 2.5, hence (0, 0.6, 0.8).
  const NormalCase cases[] = {
      {Matrix4::scaling({1, 1, 0}), {0, 0, 5}, {0, 0, 5}, "singular part gives the normal back, not normalised"},
      {Matrix4::scaling({2, 2, 2}), {0, 3, 4}, {0, 0.6, 0.8}, "uniform scale only normalises"},
      {Matrix4::scaling({-1, 1, 1}), {1, 1, 1}, {-r, r, r}, "mirror in x flips x"},
      {Matrix4::scaling({1, 2, 1}), {0, 1, 0}, {0, 1, 0}, "non-uniform scale keeps an axis normal"},
  };
  for (const auto& c : cases) {
    const Vector3 got = transform_normal(c.m, c.n);
    EXPECT_NEAR(got.x, c.want.x, 1e-15) << c.why;
    EXPECT_NEAR(got.y, c.want.y, 1e-15) << c.why;
    EXPECT_NEAR(got.z, c.want.z, 1e-15) << c.why;
  }
}

struct OcsCase {
  Vector3 normal;
  Vector3 x_axis, y_axis, z_axis;
  const char* why;
};

TEST(OcsToWcs, ArbitraryAxisRule) {
  // The x axis is W × N, where W is world y if |Nx| and |Ny| are both below 1/64 and world z
  // otherwise; the y axis is N × Ax. For (0, 0, -1) that is (0, 1, 0) × (0, 0, -1) = (-1, 0, 0).
  const OcsCase cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, "world z gives the identity"},
      {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, "the normal is normalised first"},
      {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, "negative z"},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, "world x as normal"},
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, "zero normal gives the zero matrix"},
  };
  for (const auto& c : cases) {
    const Matrix3 m = ocs_to_wcs_matrix(c.normal);
    EXPECT_EQ(m.column(0), c.x_axis) << c.why;
    EXPECT_EQ(m.column(1), c.y_axis) << c.why;
    EXPECT_EQ(m.column(2), c.z_axis) << c.why;
  }
}

TEST(OcsToWcs, LimitIsStrict) {
  // Normalised x of exactly 1/64 is not below the limit, so the world axis is z.
  const double x = 1.0 / 64.0;
  // z completes the unit length, so that normalising keeps x at the limit. With world y as W the x
  // axis would be (z, 0, -x), close to (1, 0, 0), so the two choices cannot be confused.
  const Vector3 n{x, 0, std::sqrt(1 - x * x)};
  const Matrix3 m = ocs_to_wcs_matrix(n);
  const Vector3 ax = m.column(0);
  // W = (0,0,1): Ax = W × N = (-Ny, Nx, 0) normalised = (0, 1, 0).
  EXPECT_NEAR(ax.x, 0.0, 1e-15);
  EXPECT_NEAR(ax.y, 1.0, 1e-15);
  // Object and world mappings are each other's inverse.
  const Vector3 p{1.25, -2, 3};
  // The round trip needs a normal that is not zero: the zero matrix of a zero normal could not
  // give the point back.
  const Vector3 back = m.to_object(m.to_world(p));
  EXPECT_NEAR(back.x, p.x, 1e-12);
  EXPECT_NEAR(back.y, p.y, 1e-12);
  EXPECT_NEAR(back.z, p.z, 1e-12);
}

}  // namespace
}  // namespace korvidan
