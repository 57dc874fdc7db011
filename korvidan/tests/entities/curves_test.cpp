/*
 * Checks that a Ray turns the direction it is given into a unit vector and keeps its base point as
 * given. Zero and NaN directions, which have no unit vector, must give the X axis.
 */
#include "korvidan/entities/curves.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "korvidan/tests/entities/printers.h"

namespace korvidan {
namespace curves_test {

// The extreme cases rule out simply dividing by the root of the summed squares: 1e-200 squared
// underflows to 0, and 1e200 squared overflows to infinity.
TEST(Ray, DirectionIsNormalisedOnConstruction) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Vector3 direction;
    Vector3 want;
    const char* why;
  };
  const Case cases[] = {
      {{0, 3, 4}, {0, 0.6, 0.8}, "divided by its length, exactly"},
      {{-2, 0, 0}, {-1, 0, 0}, "the sign is kept"},
      {{1e-150, 0, 0}, {1, 0, 0}, "a tiny direction whose squared length is still positive"},
      {{1e-200, 0, 0}, {1, 0, 0}, "a direction whose squared length underflows"},
      {{0, -1e200, 0}, {0, -1, 0}, "a direction whose squared length overflows"},
      {{3e300, 4e300, 0}, {0.6, 0.8, 0}, "large components keep their ratio"},
      {{inf, 5, -inf}, {std::sqrt(0.5), 0, -std::sqrt(0.5)}, "infinite components alone give the direction"},
      {{0, 0, 0}, {1, 0, 0}, "a zero direction has none left: the X axis"},
      {{nan, 1, 0}, {1, 0, 0}, "an undefined direction: the X axis"},
      {{1, nan, 0}, {1, 0, 0}, "NaN in any component"},
  };
  for (const Case& c : cases) {
    const Ray ray({7, 8, 9}, c.direction);
    EXPECT_DOUBLE_EQ(ray.direction.x, c.want.x) << c.why;
    EXPECT_DOUBLE_EQ(ray.direction.y, c.want.y) << c.why;
    EXPECT_DOUBLE_EQ(ray.direction.z, c.want.z) << c.why;
    EXPECT_EQ(ray.base_point, (Vector3{7, 8, 9})) << c.why;
  }
  // EXPECT_DOUBLE_EQ above tolerates a difference of a few units in the last place, so this case
  // is compared once more with ==.
  EXPECT_EQ(Ray({}, {0, 3, 4}).direction, (Vector3{0, 0.6, 0.8})) << "exactly";
}

}  // namespace
}  // namespace korvidan
