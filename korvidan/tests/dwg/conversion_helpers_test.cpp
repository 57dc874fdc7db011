// The helpers that record conversion shares: class names, name look-ups with their defaults, small
// document records and flag words.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"

namespace korvidan {
namespace conversion_helpers_test {

TEST(ConversionHelpers, ContextDataClassNames) {
  const std::pair<const char*, bool> cases[] = {
      {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", true},
      {"ACDB_HATCHSCALECONTEXTDATA_CLASS", true},
      {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", true},
      {"ACDB_HATCHSCALECONTEXTDATA_CLAS", false},    // one character short
      {"acdb_mtextobjectcontextdata_class", false},  // case counts
      {"", false},
  };
  // Streaming the name identifies the failing row. The rows together pin an exact, case-sensitive
  // comparison: a missing last letter or lower case is enough to give false.
  for (const auto& [name, want] : cases) EXPECT_EQ(is_context_data_class(name), want) << name;
}

TEST(ConversionHelpers, NameLookupsFallBackToTheirDefaults) {
  DwgBuildContext names;
  names.block_names[0x1F] = Name("Door");
  names.text_style_names[0x11] = Name("Notes");
  names.dim_style_names[0x27] = Name("Arch");
  EXPECT_EQ(block_name_for_handle(names, 0x1F), "Door");
  // Handle 42 has no entry, so the look-up makes up an anonymous block name from the handle
  // written in decimal: 42 gives "*U42", not the hexadecimal 2A.
  EXPECT_EQ(block_name_for_handle(names, 42), "*U42");
  EXPECT_EQ(text_style_name(names, 0x11), "Notes");
  // Handle 0 is not in the map; style look-ups then answer with a fixed name instead of one built
  // from the handle.
  EXPECT_EQ(text_style_name(names, 0), "Standard");
  EXPECT_EQ(dimension_style_name(names, 0x27), "Arch");
  EXPECT_EQ(dimension_style_name(names, 0), "Standard");
}

TEST(ConversionHelpers, DimensionsBetweenTwoPoints) {
  // The sides 3 and 4 give sqrt(9 + 16) = 5, which a double holds exactly, so a plain equality
  // check is enough.
  const Dimension linear = Dimension::new_linear({0, 0, 0}, {3, 4, 0});
  ASSERT_EQ(linear.kind(), DimensionKind::Linear);
  EXPECT_EQ(linear.base().actual_measurement, 5.0);
  EXPECT_EQ(linear.base().dimension_type, 0);
  EXPECT_EQ(std::get<LinearDimension>(linear.record).second_extension_point.y, 4.0);
  // The points differ in z alone, so a distance taken only in the plane would give 0 instead of 2.
  const Dimension aligned = Dimension::new_aligned({1, 1, 1}, {1, 1, 3});
  ASSERT_EQ(aligned.kind(), DimensionKind::Aligned);
  EXPECT_EQ(aligned.base().actual_measurement, 2.0);
  EXPECT_EQ(aligned.base().dimension_type, 1);
  EXPECT_EQ(std::get<AlignedDimension>(aligned.record).first_extension_point.z, 1.0);
}

TEST(ConversionHelpers, ScalesAndDictionaryVariables) {
  // The two sides are compared with a tolerance: a difference of 1e-11 still makes a unit scale,
  // while the 1e-4 of the next case does not.
  EXPECT_TRUE(new_scale("1:1", 1.0, 1.0 + 1e-11).is_unit_scale);
  const Scale scale = new_scale("1:2", 1.0, 1.0001);
  EXPECT_FALSE(scale.is_unit_scale);
  EXPECT_EQ(scale.name, "1:2");
  EXPECT_EQ(scale.handle, 0u);
  const DictionaryVar variable = new_dictionary_var("2", "");
  EXPECT_EQ(variable.value, "2");
  EXPECT_EQ(variable.handle, 0u);
}

TEST(ConversionHelpers, FlagWords) {
  // 0x18001 sets bits 0, 15 and 16. The array has room for bits 0 to 15 only, so bit 16 must be
  // dropped without disturbing the others.
  const std::array<bool, 16> word = unpack_flag_word(0x18001);
  for (unsigned bit = 0; bit < 16; ++bit) EXPECT_EQ(word[bit], bit == 0 || bit == 15) << bit;
  // 0x85 sets bits 0, 2 and 7, and 0x7F sets bits 0 to 6. The last entry is true for the first and
  // false for the second, so it comes from bit 7, and bits 5 and 6 are skipped.
  EXPECT_EQ(unpack_flag_bits(0x85), (std::array<bool, 6>{true, false, true, false, false, true}));
  EXPECT_EQ(unpack_flag_bits(0x7F), (std::array<bool, 6>{true, true, true, true, true, false}));
}

TEST(ConversionHelpers, ConvertedEntitiesAreAppendedAsSharedRecords) {
  std::vector<SharedEntity> out;
  Line first;
  first.common.handle = 1;
  Line second;
  second.common.handle = 2;
  push_converted_entity(out, Entity(first));
  push_converted_entity(out, Entity(second));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->common().handle, 1u);
  EXPECT_EQ(out[1]->common().handle, 2u);
  // A count of 1 shows that the vector is the sole owner and that the helper keeps no second
  // reference.
  EXPECT_EQ(out[1].use_count(), 1);
}

}  // namespace conversion_helpers_test
}  // namespace korvidan
