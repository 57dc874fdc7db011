/*
 * Checks how a type number selects the kind of a Dimension and what the resulting record contains.
 * A Dimension holds one of several kind records, each with the common DimensionBase data inside
 * it, so the tests build one from a number or from a finished kind record and read the common part
 * back through base().
 */
#include "korvidan/entities/dimension.h"

#include <gtest/gtest.h>

#include "korvidan/tests/entities/printers.h"

namespace korvidan {
namespace dimension_test {

// The kind and the stored number are checked separately, because they can disagree: type 255 gives
// the kind Linear, yet dimension_type stays 255.
TEST(Dimension, TypeNumberChoosesTheKind) {
  struct Case {
    uint8_t type;
    DimensionKind want;
    const char* why;
  };
  const Case cases[] = {
      {0, DimensionKind::Linear, "rotated or linear"},
      {1, DimensionKind::Aligned, "aligned"},
      {2, DimensionKind::Angular2Line, "angular by two lines"},
      {3, DimensionKind::Diameter, "diameter"},
      {4, DimensionKind::Radius, "radius"},
      {5, DimensionKind::Angular3Point, "angular by three points"},
      {6, DimensionKind::Ordinate, "ordinate"},
      {8, DimensionKind::ArcDimension, "arc length"},
      {9, DimensionKind::LargeRadial, "large radial"},
      {7, DimensionKind::Linear, "no kind claims 7"},
      {15, DimensionKind::Linear, "nor the other low-bit values"},
      {255, DimensionKind::Linear, "nor a damaged byte"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dimension_kind_for_type(c.type), c.want) << c.why;
    const Dimension dimension(c.type);
    EXPECT_EQ(dimension.kind(), c.want) << c.why;
    EXPECT_EQ(dimension.base().dimension_type, c.type) << "the type number is kept as given: " << c.why;
  }
}

TEST(Dimension, NewHasTheCommonDimensionDefaults) {
  const Dimension dimension(kDimensionTypeOrdinate);
  const DimensionBase& base = dimension.base();
  EXPECT_EQ(base.common, EntityCommon{});
  EXPECT_EQ(base.dimension_style_name, "Standard");
  EXPECT_TRUE(base.text.empty() && base.block_name.empty());
  EXPECT_EQ(base.attachment_point, 5);
  EXPECT_EQ(base.line_spacing_factor, 1.0);
  EXPECT_EQ(base.line_spacing_style, 1);
  EXPECT_EQ(base.horizontal_direction, 0.0);
  EXPECT_EQ(base.normal, (Vector3{0, 0, 1}));
  EXPECT_EQ(base.insert_scale, (Vector3{1, 1, 1}));
  // std::get throws when the variant holds another alternative, so this line also proves that the
  // type number built an ordinate record.
  const auto& ordinate = std::get<OrdinateDimension>(dimension.record);
  EXPECT_EQ(ordinate.feature_point, Vector3{});
  EXPECT_FALSE(ordinate.x_type);
}

TEST(Dimension, KindRecordIsBuiltFromCommonDimensionData) {
  // The DWG builder fills the common part first and then makes the kind record from it.
  DimensionBase base(kDimensionTypeDiameter);
  base.common.layer = "DIMS";
  base.actual_measurement = 10.0;
  // The common part is moved in, so base must not be read after this. The layer and the
  // measurement set above have to reappear through dimension.base().
  DiameterDimension diameter(std::move(base));
  diameter.chord_point = {3, 4, 0};
  const Dimension dimension(std::move(diameter));
  EXPECT_EQ(dimension.kind(), DimensionKind::Diameter);
  EXPECT_EQ(dimension.base().common.layer, "DIMS");
  EXPECT_EQ(dimension.base().actual_measurement, 10.0);
  EXPECT_EQ(std::get<DiameterDimension>(dimension.record).chord_point, (Vector3{3, 4, 0}));
}

// A kind record made without arguments has to name its own type, or a Dimension made from it would
// carry a number of another kind.
TEST(Dimension, DefaultKindRecordsCarryTheirOwnTypeNumber) {
  EXPECT_EQ(AlignedDimension{}.dimension_type, kDimensionTypeAligned);
  EXPECT_EQ(Angular2LineDimension{}.dimension_type, kDimensionTypeAngular);
  EXPECT_EQ(ArcDimension{}.dimension_type, kDimensionTypeArc);
  EXPECT_EQ(LargeRadialDimension{}.dimension_type, kDimensionTypeLargeRadial);
  // 7 is left out because it has no kind of its own and falls back to Linear.
  for (uint8_t type : {0, 1, 2, 3, 4, 5, 6, 8, 9}) {
    // Each kind's own default record maps back to its kind.
    EXPECT_EQ(dimension_kind_for_type(Dimension(type).base().dimension_type), Dimension(type).kind());
  }
}

}  // namespace
}  // namespace korvidan
