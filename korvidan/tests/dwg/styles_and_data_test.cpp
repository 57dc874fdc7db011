// Annotative text and dimension styles, the entities' extended data decoded into application groups,
// and the order in which the data store's ACIS data is handed to modeler entities.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/dwg_build_fixture.h"

namespace korvidan {
namespace styles_and_data_test {

using orvane::testing::EntityCommonSpec;
using orvane::testing::ObjectCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

// An older-format text item: code 0, its length, a code page and the bytes.
std::vector<uint8_t> text_item(std::string_view text) {
  // The length goes into a single byte, so the text must not be longer than 255 bytes.
  // "AnnotativeData" gives 0, 14, 30, 0 and then its 14 letters.
  std::vector<uint8_t> out = {0, static_cast<uint8_t>(text.size()), 30, 0};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(AnnotativeStyles, TheLastFlagOfTheFirstBlockDecides) {
  struct Case {
    std::vector<uint8_t> block;
    std::optional<bool> want;  // none: the flag stays as it was
    const char* why;
  };
  // An item of code 2 carries one byte: 0 opens a group and 1 closes it.
  const std::vector<uint8_t> open = {2, 0};
  const std::vector<uint8_t> close = {2, 1};
  // A code 70 item holds a 16-bit value, low byte first, so {70, 1, 0} is 1. In {70, 1} the high
  // byte is absent, which makes the item run past the end of its block.
  const Case cases[] = {
      {concat({text_item("AnnotativeData"), open, {70, 1, 0}, {70, 1, 0}, close}), true, "the flag 1"},
      {concat({text_item("AnnotativeData"), open, {70, 1, 0}, {70, 0, 0}, close}), false,
       "the last value counts"},
      {concat({text_item("AnnotativeData"), {1, 0}}), std::nullopt, "an unknown code"},
      {concat({open, {70, 1}}), std::nullopt, "an item past the end"},
      {concat({text_item("AnnotativeData")}), std::nullopt, "no code 70"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SectionFixture section(DwgVersion::AC1015);
    section.add_object(0x30, 67, [](RecordWriter& w) { orvane::testing::write_appid(w, "AcadAnnotative"); });
    ObjectCommonSpec common;
    // Both blocks belong to application 0x30, and the second always holds a flag of 1. If it were
    // read too, the cases that expect false would come out true.
    common.extended_data = {{0x30, c.block}, {0x30, concat({{70, 1, 0}})}};
    section.add_object(
        0x40, 53, [](RecordWriter& w) { orvane::testing::write_text_style(w, "Notes"); }, common);
    section.add_object(0x41, 53, [](RecordWriter& w) { orvane::testing::write_text_style(w, "Plain"); });
    const auto built = orvane::testing::build_for_tests(section);
    // A style starts out not annotative, so a case that leaves the flag untouched is checked as
    // false.
    EXPECT_EQ(built.document.text_styles.get("Notes")->annotative, c.want.value_or(false));
    EXPECT_FALSE(built.document.text_styles.get("Plain")->annotative) << "no extended data: not annotative";
  }
}

TEST(ExtendedData, RawBlocksOfEntitiesAreDecodedPerApplication) {
  SectionFixture section(DwgVersion::AC1015);
  section.add_object(0x30, 67, [](RecordWriter& w) { orvane::testing::write_appid(w, "MYAPP"); });
  section.add_object(0x20, 51, [](RecordWriter& w) {
    orvane::testing::write_layer(w, {"Walls", 0x10, 7, 0});
  });
  EntityCommonSpec spec;
  spec.handle = 0x50;
  // Of the four blocks, the three under 0x30 are decoded and the one under 0x99 is dropped, as no
  // APPID record has that handle. Unlike the handle, the real is stored low byte first: its last
  // bytes F0 and 3F are the top of 0x3FF0000000000000.
  spec.extended_data = {
      // The layer's handle most significant byte first, as a block stores every handle.
      {0x30, concat({{70, 5, 0}, {3, 0, 0, 0, 0, 0, 0, 0, 0x20}})},
      {0x30, concat({{40, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}})},  // 1.0
      {0x99, {70, 1, 0}},                                    // no such application
      {0x30, {70, 1}},                                       // cut short before its first value
  };
  section.add_entity(0x50, 19, spec);
  EntityCommonSpec plain;
  plain.handle = 0x51;
  section.add_entity(0x51, 19, plain);
  const auto built = orvane::testing::build_for_tests(section);
  const EntityCommon& common = built.document.entities[0]->common();
  // The size must hold before the entries are indexed below, so a mismatch ends the test here.
  ASSERT_EQ(common.extended_data().size(), 3u) << "the blocks of one application are all kept";
  const ExtendedDataEntry& first = common.extended_data()[0];
  EXPECT_EQ(first.application_name, "MYAPP");
  ASSERT_EQ(first.values.size(), 2u);
  // Asking for an alternative that the value does not hold throws, so these lines check the
  // decoded kind as well as the value.
  EXPECT_EQ(std::get<extended_data_index(ExtendedDataKind::Integer16)>(first.values[0]), 5);
  EXPECT_EQ(std::get<extended_data_index(ExtendedDataKind::LayerReference)>(first.values[1]), "Walls");
  EXPECT_EQ(std::get<extended_data_index(ExtendedDataKind::Real)>(common.extended_data()[1].values[0]), 1.0);
  EXPECT_TRUE(common.extended_data()[2].values.empty()) << "nothing before the item that is cut short";
  EXPECT_EQ(common.raw_extended_data().size(), 4u) << "the raw blocks stay";
  EXPECT_EQ(built.document.entities[1]->common().extras(), nullptr) << "nothing to decode, nothing boxed";
}

TEST(AcisOrder, ModelerEntitiesWithDataStoreDataInHandleOrder) {
  SectionFixture section(DwgVersion::AC1027);
  // The handles are added out of order, so a list in record order would begin with 0x2F and fail.
  // 0x41 has no stored data and must be left out.
  for (const auto& [h, stored] :
       std::vector<std::pair<Handle, bool>>{{0x2F, true}, {0x1A, true}, {0x40, true}, {0x41, false}}) {
    EntityCommonSpec spec;
    spec.handle = h;
    spec.has_binary_data = stored;
    section.add_entity(h, 38, spec);
  }
  // This line claims stored data and has the lowest handle. If entity types were not told apart,
  // 0x10 would head the list and shift every modeler entity to its neighbour's data.
  EntityCommonSpec line;
  line.handle = 0x10;
  line.has_binary_data = true;
  section.add_entity(0x10, 19, line);
  const auto built = orvane::testing::build_for_tests(section);
  EXPECT_EQ(built.document.data_store_handles, (std::vector<Handle>{0x1A, 0x2F, 0x40}));
}

}  // namespace styles_and_data_test
}  // namespace korvidan
