/*
 * Checks the data that entities share: colours made from signed colour numbers, the defaults of a
 * fresh EntityCommon, the box that holds its rarely used members, and the tagged values of
 * extended data. The box matters most to anyone changing EntityCommon, since setters create it on
 * demand and drop it again, while equality and copying must behave as if the members were plain
 * fields.
 */
#include "korvidan/entities/entity_common.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "korvidan/tests/entities/printers.h"

namespace korvidan {
namespace entity_common_test {

// One colour number with the colour it must give; why is printed when the check fails.
struct AciCase {
  int16_t number;
  EntityColor want;
  const char* why;
};

// The cases sit on both sides of each limit. Too large a number falls back to 7, but too large a
// magnitude of a negative number is capped at 255, so 258 gives 7 while -256 gives 255. The
// smallest int16_t needs care because its magnitude, 32768, does not fit in that type.
TEST(EntityColor, FromAci) {
  const AciCase cases[] = {
      {0, EntityColor::by_block(), "0 is ByBlock"},
      {1, EntityColor::from_index(1), "first index"},
      {7, EntityColor::from_index(7), "an ordinary index"},
      {255, EntityColor::from_index(255), "last index"},
      {256, EntityColor::by_layer(), "256 is ByLayer"},
      {257, EntityColor::by_entity(), "257 is ByEntity"},
      {258, EntityColor::from_index(7), "numbers above 257 fall back to 7"},
      {32767, EntityColor::from_index(7), "the largest number falls back to 7"},
      {-1, EntityColor::from_index(1), "a layer switched off keeps its colour"},
      {-254, EntityColor::from_index(254), "negative numbers take their magnitude"},
      {-255, EntityColor::from_index(255), "magnitude 255"},
      {-256, EntityColor::from_index(255), "magnitudes above 255 are capped"},
      {-32768, EntityColor::from_index(255), "the smallest number does not overflow"},
  };
  for (const AciCase& c : cases)
    EXPECT_EQ(EntityColor::from_aci(c.number), c.want) << c.number << ": " << c.why;
}

TEST(EntityColor, NonIndexKindsCarryNoPayload) {
  for (int16_t n : {0, 256, 257}) {
    const EntityColor c = EntityColor::from_aci(n);
    EXPECT_EQ(c.index, 0) << n;
    // The OR of the three parts is 0 only when each of them is 0.
    EXPECT_EQ(c.r | c.g | c.b, 0) << n;
  }
}

TEST(EntityCommon, DefaultsOfAFreshRecord) {
  const EntityCommon common;
  EXPECT_EQ(common.handle, 0u);
  EXPECT_EQ(common.owner, 0u);
  EXPECT_EQ(common.layer, "0");
  EXPECT_EQ(common.linetype, "");
  EXPECT_EQ(common.linetype_scale, 1.0);
  EXPECT_EQ(common.color.kind, EntityColorKind::ByLayer);
  EXPECT_EQ(common.line_weight.kind, LineWeightKind::ByLayer);
  EXPECT_EQ(common.transparency, 0);
  EXPECT_FALSE(common.invisible);
  EXPECT_FALSE(common.entity_mode.has_value());
  // The optional members are read through accessors that must also work with no box allocated, as
  // here.
  EXPECT_FALSE(common.xdictionary() || common.linetype_handle() || common.color_handle() ||
               common.full_visual_style() || common.face_visual_style() || common.edge_visual_style() ||
               common.material() || common.plot_style());
  EXPECT_TRUE(common.reactors().empty() && common.extended_data().empty() &&
              common.raw_extended_data().empty());
  EXPECT_FALSE(common.color_name() || common.graphics_data());
}

// The rarely filled members live in a box that exists only while one of them holds something; a
// copy owns its own box, and equality looks at the values, not at whether a box exists.
TEST(EntityCommon, RareMembersAreBoxedOnlyWhileSet) {
  EntityCommon common;
  EXPECT_EQ(common.extras(), nullptr);
  common.set_reactors({});
  common.set_color_name(std::nullopt);
  EXPECT_EQ(common.extras(), nullptr) << "an empty value allocates nothing";

  common.set_xdictionary(0x2A);
  common.set_reactors({0x10, 0x11});
  ASSERT_NE(common.extras(), nullptr);
  EntityCommon copy = common;
  copy.set_reactors({0x12});
  EXPECT_EQ(common.reactors(), (std::vector<Handle>{0x10, 0x11})) << "the copy has a box of its own";
  EXPECT_NE(copy, common);

  // The reactors still hold two handles at this point, so the box must outlive this call. Clearing
  // them through edit_extras empties the last member, and only then does extras() become null.
  common.set_xdictionary(std::nullopt);
  common.edit_extras([](EntityCommonExtras& extras) { extras.reactors.clear(); });
  EXPECT_EQ(common.extras(), nullptr) << "the box goes once every member is empty again";
  EXPECT_EQ(common, EntityCommon{});

  EntityCommon with_handle;
  // For an optional handle, being empty means having no value, not being zero, so a handle of 0
  // must create the box and make the record unequal to a fresh one.
  with_handle.set_linetype_handle(0);
  EXPECT_EQ(with_handle.linetype_handle(), Handle{0}) << "a present handle of 0 stays present";
  EXPECT_NE(with_handle, EntityCommon{});
}

// Distance and Real both carry the double 2.5. The variant has to be built by index, since
// choosing by type would be ambiguous, and the two values must compare unequal.
TEST(ExtendedDataValue, IndexIsTheKindTag) {
  // Kinds that share a payload type stay apart because the tag is the alternative's index.
  const ExtendedDataValue distance(std::in_place_index<extended_data_index(ExtendedDataKind::Distance)>, 2.5);
  const ExtendedDataValue real(std::in_place_index<extended_data_index(ExtendedDataKind::Real)>, 2.5);
  EXPECT_EQ(extended_data_kind(distance), ExtendedDataKind::Distance);
  EXPECT_EQ(extended_data_kind(real), ExtendedDataKind::Real);
  EXPECT_NE(distance, real);
  const ExtendedDataValue last(std::in_place_index<extended_data_index(ExtendedDataKind::Integer32)>, 7);
  // Pins the number of a late kind, so that inserting or reordering kinds before it makes the test
  // fail.
  EXPECT_EQ(static_cast<uint16_t>(extended_data_kind(last)), 13);
}

}  // namespace entity_common_test
}  // namespace korvidan
