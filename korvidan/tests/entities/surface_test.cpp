/*
 * Checks that a Surface picks its parameter record from its kind and that copies of it are
 * independent. The parameters are a variant whose alternatives stand in the order of the
 * SurfaceKind numbers, so reordering either one alone breaks the first test.
 */
#include "korvidan/entities/surface.h"

#include <gtest/gtest.h>

#include "korvidan/tests/entities/printers.h"

namespace korvidan {
namespace surface_test {

TEST(Surface, EachKindStartsWithItsOwnParameters) {
  for (uint8_t k = 0; k <= 6; ++k) {
    const Surface surface(static_cast<SurfaceKind>(k));
    EXPECT_EQ(surface.kind, static_cast<SurfaceKind>(k));
    EXPECT_EQ(surface.parameters.index(), k) << "the parameters of kind " << int{k};
  }
  const Surface swept(SurfaceKind::Swept);
  // std::get throws if the variant holds another record, so this line also checks the alternative
  // by type, not just by position.
  const auto& params = std::get<SweptSurfaceData>(swept.parameters);
  EXPECT_FALSE(params.profile.has_value());
  EXPECT_EQ(params.profile_transform, Matrix4::identity());
  EXPECT_EQ(params.sweep_options.scale_factor, 1.0);
  EXPECT_EQ(params.sweep_options.reference_vector, (Vector3{0, 0, 1}));
  EXPECT_EQ(std::get<RevolvedSurfaceData>(Surface(SurfaceKind::Revolved).parameters).axis_vector,
            (Vector3{0, 0, 1}));
}

TEST(Surface, AKindNumberOutsideTheSetMakesAGenericSurface) {
  // The cast yields a value that names no kind. The constructor has to replace it, or kind and
  // parameters would disagree.
  const Surface surface(static_cast<SurfaceKind>(200));
  EXPECT_EQ(surface.kind, SurfaceKind::Generic);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(surface.parameters));
}

TEST(Surface, CopiesOwnTheirEmbeddedProfiles) {
  Surface original(SurfaceKind::Extruded);
  // This reference points into original and is read again after the copy is changed, so
  // original.parameters must not be reassigned in between.
  auto& extruded = std::get<ExtrudedSurfaceData>(original.parameters);
  Circle circle;
  circle.radius = 2.0;
  extruded.profile.emplace(
      EmbeddedEntity(std::in_place_index<static_cast<std::size_t>(EmbeddedEntityKind::Circle)>, circle));

  Surface copy = original;  // copy-on-write clones records like this
  std::get<Circle>(*std::get<ExtrudedSurfaceData>(copy.parameters).profile).radius = 5.0;

  EXPECT_EQ(std::get<Circle>(*extruded.profile).radius, 2.0);
  EXPECT_EQ(std::get<Circle>(*std::get<ExtrudedSurfaceData>(copy.parameters).profile).radius, 5.0);
}

}  // namespace
}  // namespace korvidan
