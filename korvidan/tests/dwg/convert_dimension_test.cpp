// Dimensions of DWG records: the radial constructors the conversion builds them with.

#include <gtest/gtest.h>

#include "korvidan/entities/dimension.h"

namespace korvidan {

TEST(ConvertDimension, RadialConstructors) {
  const Vector3 chord{3, 4, 0};
  const Vector3 center{0, 0, 0};
  const Dimension radius = Dimension::new_radius(chord, center);
  ASSERT_EQ(radius.kind(), DimensionKind::Radius);
  EXPECT_EQ(radius.base().dimension_type, kDimensionTypeRadius);
  EXPECT_DOUBLE_EQ(radius.base().actual_measurement, 5.0);
  EXPECT_EQ(std::get<RadiusDimension>(radius.record).center, center);
  EXPECT_EQ(std::get<RadiusDimension>(radius.record).chord_point, chord);
  EXPECT_EQ(std::get<RadiusDimension>(radius.record).leader_length, 0.0);

  const Dimension diameter = Dimension::new_diameter(Vector3{1, 1, 1}, Vector3{1, 1, 3});
  ASSERT_EQ(diameter.kind(), DimensionKind::Diameter);
  EXPECT_EQ(diameter.base().dimension_type, kDimensionTypeDiameter);
  EXPECT_DOUBLE_EQ(diameter.base().actual_measurement, 4.0) << "twice the distance, z included";
}

}  // namespace korvidan
