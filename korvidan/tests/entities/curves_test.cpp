#include "korvidan/entities/curves.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "korvidan/tests/entities/printers.h"

namespace korvidan {
namespace curves_test {

TEST(Ray, DirectionIsNormalisedOnConstruction) {
  struct Case {
    Vector3 direction;
    Vector3 want;
    const char* why;
  };
  const Case cases[] = {
      {{0, 3, 4}, {0, 0.6, 0.8}, "divided by its length, exactly"},
      {{0, 0, 0}, {0, 0, 0}, "a zero direction stays zero"},
      {{-2, 0, 0}, {-1, 0, 0}, "the sign is kept"},
      {{1e-150, 0, 0}, {1, 0, 0}, "a tiny direction whose squared length is still positive"},
  };
  for (const Case& c : cases) {
    const Ray ray({7, 8, 9}, c.direction);
    EXPECT_EQ(ray.direction, c.want) << c.why;
    EXPECT_EQ(ray.base_point, (Vector3{7, 8, 9})) << c.why;
  }
}

TEST(Ray, NanDirectionIsStoredUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Ray ray({}, {nan, 1, 0});
  EXPECT_TRUE(std::isnan(ray.direction.x));
  EXPECT_EQ(ray.direction.y, 1.0);
}

TEST(Ray, UnderflowingSquaredLengthLeavesTheDirection) {
  // (1e-170)^2 underflows to 0, so the direction counts as zero and is kept as given.
  const Ray ray({}, {1e-170, 0, 0});
  EXPECT_EQ(ray.direction, (Vector3{1e-170, 0, 0}));
}

}  // namespace
}  // namespace korvidan
