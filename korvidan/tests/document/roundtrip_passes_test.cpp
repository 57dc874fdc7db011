/*
 * Runs two document passes over small hand-built documents and checks what they write into the
 * entities: an MText background taken from extended data, and a hatch gradient taken from extended
 * data plus an xrecord. A test puts an entity into a Document under a fixed handle, calls the pass
 * on the whole document and looks the entity up again by that handle. The hatch tests need one
 * more path, from the hatch to its extension dictionary and on by entry name to the xrecord. The
 * cases also include input that must leave the entity as it was.
 */
#include "korvidan/document/roundtrip_passes.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"

namespace korvidan {
namespace roundtrip_passes_test {

constexpr Handle kText = 0x500;
constexpr Handle kHatch = 0x600;
constexpr Handle kDictionary = 0x700;
constexpr Handle kXRecord = 0x701;

// The alternative is picked by its index, so the stored kind is fixed here and not left to
// overload resolution between the C++ types.
ExtendedDataValue text(std::string value) {
  return ExtendedDataValue(std::in_place_index<extended_data_index(ExtendedDataKind::String)>,
                           std::move(value));
}
ExtendedDataValue int16(int16_t value) {
  return ExtendedDataValue(std::in_place_index<extended_data_index(ExtendedDataKind::Integer16)>, value);
}
// Takes an unsigned value so that the tables can give colour words in hex. The cast keeps the
// bits: 0xC3000005 is stored as a negative number with the same pattern.
ExtendedDataValue int32(uint32_t value) {
  return ExtendedDataValue(std::in_place_index<extended_data_index(ExtendedDataKind::Integer32)>,
                           static_cast<int32_t>(value));
}
ExtendedDataValue real(double value) {
  return ExtendedDataValue(std::in_place_index<extended_data_index(ExtendedDataKind::Real)>, value);
}

// The result refers into the document, so the caller passes the document in and keeps it alive.
// EXPECT_TRUE is used because the ASSERT macros need a function that returns void.
const MText& mtext_after_pass(std::vector<ExtendedDataEntry> data, uint32_t own_flags, Document& document) {
  MText mtext;
  mtext.common.handle = kText;
  mtext.background_flags = own_flags;
  mtext.common.set_extended_data(std::move(data));
  EXPECT_TRUE(document.add_entity(Entity(std::move(mtext))).has_value());
  apply_mtext_roundtrip_xdata(document);
  return (*document.entity(kText)).get<MText>();
}

struct MTextCase {
  const char* name;
  std::vector<ExtendedDataValue> values;
  // The flags the entity holds before the pass. The members after this one are what it must hold
  // afterwards.
  uint32_t own_flags;
  uint32_t flags;
  double scale;
  EntityColor color;
  uint32_t transparency;
};

TEST(MTextRoundTrip, BackgroundComesFromTheAcadMarkerBlock) {
  const MText untouched;
  // A block is a run of pairs, an int16 code and then its value: 46 scale, 64 colour, 442
  // transparency, 91 flags. The flags decide whether anything is taken; with flags but no scale or
  // colour the result is 1.0 and by-layer. In 0xC2FF8000 the top byte selects RGB and FF, 80, 00
  // give 255, 128, 0, while in 0xC3000005 the low part is the index 5. The last case also shows
  // that a missing end marker does not void the block.
  const std::vector<MTextCase> cases = {
      {"scale and flags",
       {text("ACAD_MTEXT_BBRT"), int16(46), real(2.0), int16(91), int32(1), text("ACAD_MTEXT_BERT")},
       0,
       1,
       2.0,
       EntityColor::by_layer(),
       0},
      {"without flags nothing changes",
       {text("ACAD_MTEXT_BBRT"), int16(46), real(2.0), text("ACAD_MTEXT_BERT")},
       0,
       0,
       untouched.background_scale,
       untouched.background_color,
       0},
      {"an own background wins",
       {text("ACAD_MTEXT_BBRT"), int16(91), int32(3), text("ACAD_MTEXT_BERT")},
       1,
       1,
       untouched.background_scale,
       untouched.background_color,
       0},
      {"rgb colour and transparency",
       {text("ACAD_MTEXT_BBRT"), int16(64), int32(0xC2FF8000), int16(442), int32(7), int16(91), int32(1),
        text("ACAD_MTEXT_BERT")},
       0,
       1,
       1.0,
       EntityColor::from_rgb(255, 128, 0),
       7},
      {"index colour",
       {text("ACAD_MTEXT_BBRT"), int16(64), int32(0xC3000005), int16(91), int32(1), text("ACAD_MTEXT_BERT")},
       0,
       1,
       1.0,
       EntityColor::from_index(5),
       0},
      {"index 0 is by block",
       {text("ACAD_MTEXT_BBRT"), int16(64), int32(0xC3000000), int16(91), int32(1), text("ACAD_MTEXT_BERT")},
       0,
       1,
       1.0,
       EntityColor::by_block(),
       0},
      {"values after the end marker are not read",
       {text("ACAD_MTEXT_BBRT"), int16(91), int32(1), text("ACAD_MTEXT_BERT"), int16(46), real(9.0)},
       0,
       1,
       1.0,
       EntityColor::by_layer(),
       0},
      {"a code in the last place is not read",
       {text("ACAD_MTEXT_BBRT"), int16(46), real(2.0), int16(91)},
       0,
       0,
       untouched.background_scale,
       untouched.background_color,
       0},
      {"a value of the wrong kind is passed over",
       {text("ACAD_MTEXT_BBRT"), int16(91), real(1.0), int16(46), real(3.0), int16(91), int32(2), text("x")},
       0,
       2,
       3.0,
       EntityColor::by_layer(),
       0},
  };
  for (const MTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Document document;
    // The application name is in lower case here and in upper case in the next test, so the lookup
    // must ignore case.
    const MText& mtext = mtext_after_pass({{"acad", c.values}}, c.own_flags, document);
    EXPECT_EQ(mtext.background_flags, c.flags);
    EXPECT_EQ(mtext.background_scale, c.scale);
    EXPECT_EQ(mtext.background_color, c.color);
    EXPECT_EQ(mtext.background_transparency, c.transparency);
  }
}

// The block under OTHER has valid content but the wrong name, and the first ACAD block has no
// marker. The valid ACAD block behind it must not be tried as a fallback; reading either good
// block would give flags of 1.
TEST(MTextRoundTrip, OnlyTheFirstAcadBlockCounts) {
  Document document;
  const std::vector<ExtendedDataValue> good = {text("ACAD_MTEXT_BBRT"), int16(91), int32(1),
                                               text("ACAD_MTEXT_BERT")};
  const MText& mtext =
      mtext_after_pass({{"OTHER", good}, {"ACAD", {text("no marker")}}, {"ACAD", good}}, 0, document);
  EXPECT_EQ(mtext.background_flags, 0u);
}

// A test calls add_hatch, add_xrecord if it needs one, and then hatch_after_pass. The returned
// reference points into the document member, so it must not be used once that member is assigned
// anew.
class HatchRoundTrip : public ::testing::Test {
 protected:
  // A solid hatch with the two colour blocks and an extension dictionary holding the xrecord.
  void add_hatch(int16_t aci1, int16_t aci2, std::string entry_name = "ACAD_XREC_ROUNDTRIP") {
    Hatch hatch;
    hatch.common.handle = kHatch;
    hatch.common.set_xdictionary(kDictionary);
    // The two names differ in case on purpose: both blocks must be found all the same.
    hatch.common.set_extended_data(
        {{"GradientColor1ACI", {int16(aci1)}}, {"gradientcolor2aci", {int16(aci2)}}});
    ASSERT_TRUE(document.add_entity(Entity(std::move(hatch))).has_value());
    Dictionary dictionary;
    dictionary.handle = kDictionary;
    // The wanted entry comes second, so it has to be found by its name and not by its position.
    dictionary.entries = {{"OTHER", 0x999}, {std::move(entry_name), kXRecord}};
    document.objects.insert_or_assign(kDictionary, Object(std::move(dictionary)));
  }
  void add_xrecord(std::vector<uint8_t> data) {
    XRecord xrecord{kXRecord};
    xrecord.binary_data = std::move(data);
    document.objects.insert_or_assign(kXRecord, Object(std::move(xrecord)));
  }
  const Hatch& hatch_after_pass() {
    apply_roundtrip_xrecords(document);
    return (*document.entity(kHatch)).get<Hatch>();
  }
  static std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

  Document document;
};

// The data is first searched for a name without regard to case. INVHEMISPHERICAL also contains
// HEMISPHERICAL and SPHERICAL, so the longest match must win, and a control byte between inv and
// cylinder leaves plain CYLINDER. Data without a name is read as a number, as with 0x7C for
// CYLINDER, and LINEAR is the fallback.
TEST_F(HatchRoundTrip, GradientNameFromTheXRecordData) {
  const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
      {bytes("xx INVHEMISPHERICAL yy"), "INVHEMISPHERICAL"},
      {bytes("inv\x01 cylinder"), "CYLINDER"},
      {bytes("spherical"), "SPHERICAL"},
      {{0x7C, 0, 0, 0}, "CYLINDER"},
      {{0x83, 0, 0, 0}, "INVCURVED"},
      {{0x7A, 0, 0, 0}, "LINEAR"},  // a code out of range gives no name
      {{}, "LINEAR"},
  };
  for (const auto& [data, name] : cases) {
    SCOPED_TRACE(name);
    document = Document();
    add_hatch(1, 5);
    add_xrecord(data);
    const Hatch& hatch = hatch_after_pass();
    EXPECT_TRUE(hatch.is_gradient);
    EXPECT_EQ(hatch.gradient_name, name);
  }
}

TEST_F(HatchRoundTrip, GradientColoursAndSingleColourFlag) {
  add_hatch(0, 7);
  const Hatch& hatch = hatch_after_pass();
  // Stops the test here on a wrong size, as the lines below index both elements.
  ASSERT_EQ(hatch.gradient_colors.size(), 2u);
  EXPECT_EQ(hatch.gradient_colors[0].value, 0.0);
  EXPECT_EQ(hatch.gradient_colors[0].color, EntityColor::by_block());
  EXPECT_EQ(hatch.gradient_colors[1].value, 1.0);
  EXPECT_EQ(hatch.gradient_colors[1].color, EntityColor::from_index(7));
  EXPECT_FALSE(hatch.single_color_gradient);
  EXPECT_EQ(hatch.gradient_name, "LINEAR");  // the entry names no xrecord

  document = Document();
  // Equal colours, 3 and 3, set the flag. The entry name is in lower case and has a suffix, and
  // still has to be accepted.
  add_hatch(3, 3, "acad_xrec_roundtrip_2");
  EXPECT_TRUE(hatch_after_pass().single_color_gradient);
}

// Each part starts from a complete hatch and breaks one condition: the entry name, the second
// colour, the solid fill, then the dictionary itself.
TEST_F(HatchRoundTrip, NothingChangesWithoutTheWholeShape) {
  add_hatch(1, 2, "SOMETHING_ELSE");
  EXPECT_FALSE(hatch_after_pass().is_gradient);

  document = Document();
  add_hatch(1, 2);
  (*document.entity_mut(kHatch)).get<Hatch>().common.edit_extras([](EntityCommonExtras& x) {
    x.extended_data.pop_back();  // no second colour
  });
  EXPECT_FALSE(hatch_after_pass().is_gradient);

  document = Document();
  add_hatch(1, 2);
  (*document.entity_mut(kHatch)).get<Hatch>().solid_fill = false;
  EXPECT_FALSE(hatch_after_pass().is_gradient);

  document = Document();
  add_hatch(1, 2);
  // The hatch still carries the dictionary's handle, so the pass meets a reference that leads
  // nowhere.
  document.objects.erase(kDictionary);
  EXPECT_FALSE(hatch_after_pass().is_gradient);
}

}  // namespace roundtrip_passes_test
}  // namespace korvidan
