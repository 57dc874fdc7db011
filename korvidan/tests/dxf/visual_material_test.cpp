// Visual styles, materials and geographic data: the readers alone over hand-written records, in
// text and binary form, and the corpus drawings' styles and materials.
#include "korvidan/io/dxf/reader/section_reader/shading_objects.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "testing/corpus.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"
#include "testing/dxf_record_body.h"

namespace korvidan {
namespace visual_material_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;
using orvane::testing::read_body;

// Each body is built once and encoded both ways, so an expectation holds only when the reader
// gives the same result from text groups and from binary ones.
constexpr DxfForm kBodyForms[] = {DxfForm::Text, DxfForm::Binary};

// Runs read_visual_style by itself on the groups of one record, with no section or document around
// it, so a failure here points at the record reader and not at handle repair or the section loop.
VisualStyle style_of(const DxfBuilder& body, DxfForm form) {
  return read_body(
      body, [](DxfCodeReader& r) { return read_visual_style(r); }, form);
}

// Builds an expected property. The C++ type of the argument picks the kind of value stored, which
// is why the cases spell out int32_t{1} or int16_t{3}: the same number held as another type would
// not compare equal. The default of 1 for flags is the 176 value most cases carry, and it is also
// what the early layout, which has no 176, must give.
VisualStyleProperty prop(decltype(VisualStyleProperty::value) value, uint16_t flags = 1) {
  return VisualStyleProperty{std::move(value), flags};
}

// The bodies show what tells the layouts apart. The list layout has a 177 and then a second 70
// holding the property count, the value layout has the 177 but no second 70, and the early layout
// has neither. In the first case the count is 3, so the values 2, 1 and red are kept and the pair
// 90/176 holding 9 is dropped. Its first two values then fill the summary as 2 and 1.
TEST(VisualStyleReader, ThreeLayouts) {
  // In the first case the index 5 in group 62 is overridden by the 420 after it: 16711680 is
  // 0xFF0000, so red is 255 and green and blue are 0.
  const EntityColor red = EntityColor::from_rgb(255, 0, 0);
  struct Case {
    const char* why;
    DxfBuilder body;
    // The value of the first 70. In the list layout a later 70 is the property count and must not
    // replace it: the first case reads 70 as 4 and then as 3, and the type stays 4.
    int16_t type;
    std::vector<VisualStyleProperty> properties;
    // Slots whose group is absent stay 0. In the early layout 71, 74 and 91 go here and add no
    // property, so 74 = 6 and 91 = 7 land in the last two slots. In the value layout a stored 71
    // gives both a property and the first slot.
    std::vector<int32_t> summary;  // groups 71, 72, 73, 90, 74, 91
    bool text_only = false;        // binary DXF stores a number that does not parse as zero
  } cases[] = {
      {"list layout: the count drops the fourth pair; properties 0 and 1 give groups 71 and 72",
       DxfBuilder()
           .add(2, "Shaded")
           .add(70, "4")
           .add(177, "3")
           .add(291, "1")
           .add(70, "3")
           .add(90, "2")
           .add(176, "1")
           .add(90, "1")
           .add(176, "1")
           .add(62, "5")
           .add(420, "16711680")
           .add(176, "1")
           .add(90, "9")
           .add(176, "1"),
       4,
       {prop(int32_t{2}), prop(int32_t{1}), prop(red)},
       {2, 1, 0, 0, 0, 0}},
      {"value layout: stored groups and values each followed by a 176",
       DxfBuilder().add(70, "0").add(177, "3").add(71, "1").add(176, "1").add(40, "0.5").add(176, "2"),
       0,
       {prop(int32_t{1}), prop(0.5, 2)},
       {1, 0, 0, 0, 0, 0}},
      {"early layout: one group per property, 420 turns the colour before it into RGB, 71 makes none",
       DxfBuilder().add(70, "0").add(40, "0.6").add(41, "0.3").add(63, "5").add(420, "255").add(71, "2"),
       0,
       {prop(0.6), prop(0.3), prop(EntityColor::from_rgb(0, 0, 255))},
       {2, 0, 0, 0, 0, 0}},
      {"early layout: 44 is an integer cut from a real, 76 a short, 290 a boolean, each at its place",
       DxfBuilder().add(70, "1").add(44, "-2.75").add(76, "3").add(290, "1").add(74, "6").add(91, "7"),
       1,
       {prop(int16_t{3}), prop(true), prop(int32_t{-2})},
       {0, 0, 0, 0, 6, 7}},
      {"early layout: 175, saved right after 75, takes its place after 174",
       DxfBuilder().add(70, "4").add(75, "1").add(175, "7").add(42, "1.0").add(174, "0").add(93, "5"),
       4,
       {prop(int32_t{1}), prop(1.0), prop(int16_t{0}), prop(int16_t{7}), prop(int32_t{5})},
       {0, 0, 0, 0, 0, 0}},
      {"value layout: 421 and 424 after a colour give its true colour",
       DxfBuilder()
           .add(70, "4")
           .add(177, "2")
           .add(63, "7")
           .add(421, "16777215")
           .add(176, "1")
           .add(66, "8")
           .add(424, "8421504")
           .add(176, "1"),
       4,
       {prop(EntityColor::from_rgb(255, 255, 255)), prop(EntityColor::from_rgb(128, 128, 128))},
       {0, 0, 0, 0, 0, 0}},
      {"early layout: 421 and 424 after a colour give its true colour",
       DxfBuilder().add(70, "4").add(63, "7").add(421, "16777215").add(66, "8").add(424, "8421504"),
       4,
       {prop(EntityColor::from_rgb(255, 255, 255)), prop(EntityColor::from_rgb(128, 128, 128))},
       {0, 0, 0, 0, 0, 0}},
      {"a 176 before any value appends nothing",
       DxfBuilder().add(70, "2").add(177, "3").add(176, "1").add(40, "1.5").add(176, "1"),
       2,
       {prop(1.5)},
       {0, 0, 0, 0, 0, 0}},
      {"list layout: 62 that is no number is ByLayer, text values are kept",
       DxfBuilder()
           .add(70, "0")
           .add(177, "3")
           .add(70, "2")
           .add(62, "abc")
           .add(176, "1")
           .add(1, "strokes")
           .add(176, "0"),
       0,
       {prop(EntityColor::by_layer()), prop(std::string("strokes"), 0)},
       {0, 0, 0, 0, 0, 0},
       true},
  };
  for (const Case& c : cases) {
    // A style is read afresh for each form, so nothing carries over from the text pass to the
    // binary one.
    for (const DxfForm form : kBodyForms) {
      if (form == DxfForm::Binary && c.text_only) continue;
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const VisualStyle style = style_of(c.body, form);
      EXPECT_EQ(style.style_type, static_cast<uint16_t>(c.type));
      // The vectors are compared in order, so this also checks where a property is placed. With
      // 44, 76 and 290 in the file, the expected order is 76, 290, 44, and -2.75 becomes -2
      // because the fraction is cut off toward zero.
      EXPECT_EQ(style.properties, c.properties);
      EXPECT_EQ(style.summary_values, c.summary);
    }
  }
}

// Group 330 has two meanings here, and the 102 braces decide between them: inside {ACAD_REACTORS
// it adds a reactor, outside it names the owner. Both hold 281, so a reader that mixed them up
// would show it in the length of the reactor list.
TEST(VisualStyleReader, CommonGroupsAndDefaults) {
  const DxfBuilder body = DxfBuilder()
                              .add(5, "287")
                              .add(102, "{ACAD_XDICTIONARY")
                              .add(360, "F19")
                              .add(102, "}")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "281")
                              .add(102, "}")
                              .add(330, "281")
                              .add(100, "AcDbVisualStyle")
                              .add(2, "Realistic")
                              .add(70, "8");
  for (const DxfForm form : kBodyForms) {
    const VisualStyle style = style_of(body, form);
    EXPECT_EQ(style.handle, 0x287u);
    EXPECT_EQ(style.owner, 0x281u);
    // The 360 counts as the extension dictionary because it stands inside the {ACAD_XDICTIONARY
    // braces.
    EXPECT_EQ(style.xdictionary, std::optional<Handle>(0xF19));
    // One entry only: the 330 after the closing brace must not be added as a second reactor.
    EXPECT_EQ(style.reactors, (std::vector<Handle>{0x281}));
    EXPECT_EQ(style.description, "Realistic");
    EXPECT_EQ(style.style_type, 8);
    EXPECT_EQ(style.lead_value, 2) << "group 177 defaults to 2";
    EXPECT_FALSE(style.flag);
  }
}

// Read once per test binary: the example drawings of three layouts.
const std::map<std::string, Document>& example_documents() {
  // A function-local static is filled by the first call and kept until the program ends, so the
  // returned reference stays valid and later calls do not read the drawings again.
  static const std::map<std::string, Document> documents = [] {
    std::map<std::string, Document> read;
    const std::optional<std::filesystem::path> corpus = orvane::testing::corpus_dir();
    // Without a corpus directory the map stays empty, and the size check in the calling test turns
    // that into a skip.
    if (!corpus) return read;
    for (const char* name : {"example_2004.dxf", "example_2010.dxf", "example_2013.dxf"}) {
      const std::filesystem::path path = *corpus / "dxf" / name;
      std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
      // A drawing that is absent, cannot be opened or does not read is left out of the map, so a
      // size of 3 means that each of the three names is present.
      if (!bytes) continue;
      // The bytes are moved into the reader and the reader into the request below, so neither may
      // be used afterwards.
      Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
      if (!reader) continue;
      Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
      if (outcome) read.emplace(name, std::move(outcome->document));
    }
    return read;
  }();
  return documents;
}

// The three drawings store their styles in different layouts, yet the reader must give the same
// set of names with the same types. Comparing them with each other needs the full set, hence the
// skip when one is absent.
TEST(VisualStyleCorpus, ThreeLayoutsGiveTheSameNamesAndTypes) {
  const auto& documents = example_documents();
  if (documents.size() < 3) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  std::map<std::string, std::map<std::string, uint16_t>> types_by_drawing;
  for (const auto& [name, document] : documents) {
    for (const auto& [handle, object] : document.objects) {
      // Styles are keyed by name and not by handle, because the comparison is between separate
      // drawings. If a name came twice in one drawing, the later one would replace the earlier.
      if (const VisualStyle* style = object.get_if<VisualStyle>())
        types_by_drawing[name][style->description] = style->style_type;
    }
  }
  // The reference stays valid although operator[] below may insert other drawing names, because
  // std::map does not move its elements on insertion.
  const auto& early = types_by_drawing["example_2004.dxf"];
  EXPECT_EQ(early.size(), 24u);
  EXPECT_EQ(early.at("2dWireframe"), 4);
  EXPECT_EQ(early.at("Basic"), 7);
  EXPECT_EQ(early.at("Brighten"), 12);
  // Comparing whole maps covers the names that have no check of their own above, and also catches
  // a style that is extra or lost in one drawing.
  EXPECT_EQ(types_by_drawing["example_2010.dxf"], early);
  EXPECT_EQ(types_by_drawing["example_2013.dxf"], early);
}

}  // namespace visual_material_test
}  // namespace korvidan

namespace korvidan {
namespace visual_material_test {

// Runs read_geodata by itself and returns the DXF part. If the reader leaves that part null, the
// caller gets a default DxfGeoData, so the test fails on its expectations and does not dereference
// a null pointer.
DxfGeoData geodata_of(const DxfBuilder& body, DxfForm form) {
  const GeoData geo = read_body(
      body, [](DxfCodeReader& r) { return read_geodata(r); }, form);
  return geo.dxf ? *geo.dxf : DxfGeoData{};
}

// A mesh point is stored when 13, 23, 14 and 24 have come in that order, and a face when 97, 98
// and 99 have. The first four groups give {1, 2, 3, 4}. The second run is 13, 23, 24 with no 14,
// so it adds no point. The second 99 has no new 97 and 98 before it, so it adds no face.
TEST(GeoDataReader, MeshPointsAndFacesNeedTheirGroupsInOrder) {
  const DxfBuilder body = DxfBuilder()
                              .add(5, "1A")
                              .add(13, "1")
                              .add(23, "2")
                              .add(14, "3")
                              .add(24, "4")
                              .add(13, "5")
                              .add(23, "6")
                              .add(24, "8")
                              .add(97, "1")
                              .add(98, "2")
                              .add(99, "3")
                              .add(99, "4");
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const DxfGeoData geo = geodata_of(body, form);
    EXPECT_EQ(geo.mesh_points, (std::vector<std::array<double, 4>>{{1, 2, 3, 4}}));
    EXPECT_EQ(geo.mesh_faces, (std::vector<std::array<int32_t, 3>>{{1, 2, 3}}));
    EXPECT_EQ(geo.version, 2) << "a record without group 90";
  }
}

// Groups 14 and 24 depend on where they stand. Between the 3 that begins the Civil block and the 4
// that ends it they fill civil.reals, here 7.5 and 8.5. After the block they are again the second
// half of a mesh point, here the 3 and 4 that complete {1, 2, 3, 4}.
TEST(GeoDataReader, CivilBlockTakesGroups14And24) {
  const DxfBuilder body = DxfBuilder()
                              .add(3, "CIVIL3D_DATA_BEGIN")
                              .add(14, "7.5")
                              .add(24, "8.5")
                              .add(93, "12")
                              .add(292, "1")
                              .add(4, "CIVIL3D_DATA_END")
                              .add(292, "0")
                              .add(13, "1")
                              .add(23, "2")
                              .add(14, "3")
                              .add(24, "4")
                              .add(294, "1");
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const DxfGeoData geo = geodata_of(body, form);
    EXPECT_TRUE(geo.civil_data_present);
    EXPECT_EQ(geo.civil.reals[0], 7.5);
    EXPECT_EQ(geo.civil.reals[1], 8.5);
    EXPECT_EQ(geo.civil.value_93, 12);
    EXPECT_TRUE(geo.civil.value_292) << "292 outside the block changes nothing";
    // Group 294 belongs to the record itself and not to the Civil block, so it is read after the
    // block has ended.
    EXPECT_TRUE(geo.value_294);
    // Exactly one point: the 14 and 24 inside the block must neither start a mesh point nor
    // disturb the one that follows.
    EXPECT_EQ(geo.mesh_points, (std::vector<std::array<double, 4>>{{1, 2, 3, 4}}));
  }
  // Text only: binary DXF stores a real that does not parse as zero anyway.
  const DxfGeoData zeroed = geodata_of(DxfBuilder()
                                           .add(3, "CIVIL3D_DATA_BEGIN")
                                           .add(14, "7")
                                           .add(14, "x")
                                           .add(15, "2")
                                           .add(4, "CIVIL3D_DATA_END")
                                           .add(15, "9"),
                                       DxfForm::Text);
  // Inside the block a real that does not parse overwrites the earlier 7 with zero. This differs
  // from the design point, where a bad real leaves the field as it was.
  EXPECT_EQ(zeroed.civil.reals[0], 0.0);
  // Group 15 fills the third slot while the block is open. The 9 comes after the end marker, so
  // the 2 stays.
  EXPECT_EQ(zeroed.civil.reals[2], 2.0);
}

// The version decides what becomes of 303. In version 1 it is a text of its own, while in version
// 2 it is joined to the definition. Pieces are joined in file order whichever group holds them, so
// "<Dict", "ionary>" and then the 301 text give one string.
TEST(GeoDataReader, HandlesTextsAndVersions) {
  struct Case {
    const char* why;
    DxfBuilder body;
    std::string definition;
    std::string text_303;
  } cases[] = {
      {"version 1 keeps 303 apart", DxfBuilder().add(90, "1").add(301, "A").add(303, "B"), "A", "B"},
      {"version 2 appends 303", DxfBuilder().add(90, "2").add(301, "A").add(303, "B"), "AB", ""},
      {"a long definition: 303 pieces, then its last piece in 301",
       DxfBuilder().add(90, "2").add(303, "<Dict").add(303, "ionary>").add(301, "</Dictionary>"),
       "<Dictionary></Dictionary>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const DxfGeoData geo = geodata_of(c.body, DxfForm::Text);
    EXPECT_EQ(geo.coordinate_system_definition, c.definition);
    EXPECT_EQ(geo.text_303, c.text_303);
  }
  // The 330 groups are told apart by place: the one inside the braces is a reactor, the first one
  // outside is the owner, and of those after it the last wins, so 3C replaces 3B.
  const DxfBuilder body = DxfBuilder()
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "1F")
                              .add(102, "}")
                              .add(330, "2A")
                              .add(330, "3B")
                              .add(330, "3C")
                              .add(10, "1.5")
                              .add(20, "bad")
                              .add(70, "3")
                              .add(40, "0.25");
  const DxfGeoData geo = geodata_of(body, DxfForm::Text);
  EXPECT_EQ(geo.reactors, (std::vector<Handle>{0x1F}));
  EXPECT_EQ(geo.owner, 0x2Au);
  EXPECT_EQ(geo.second_handle, 0x3Cu) << "the last later 330";
  // Only the coordinate that fails to parse is skipped: x takes 1.5 from group 10, while y keeps
  // its default of 0.
  EXPECT_EQ(geo.design_point, (Vector3{1.5, 0, 0})) << "a bad real keeps the field";
  EXPECT_EQ(geo.coordinate_type, 3);
  EXPECT_EQ(geo.horizontal_unit_scale, 0.25);
  // The body sets only the horizontal scale, so this is the default and shows that group 40 does
  // not spill into the vertical one.
  EXPECT_EQ(geo.vertical_unit_scale, 1.0);
}

}  // namespace visual_material_test
}  // namespace korvidan

namespace korvidan {
namespace visual_material_test {

// An object that collides with an entity's handle is renumbered; the owner, reactor and
// extension-dictionary references of visual styles and geographic data follow it.
TEST(ShadingObjectsHandleRepair, ReferencesFollowRenumberedObjects) {
  // The LINE has handle 120 first, so the second DICTIONARY, which asks for 120 as well, has to
  // move. The STYLES entry of dictionary C refers to 120 before that record appears, so a
  // reference that comes ahead of its target must be corrected too.
  DxfBuilder file = DxfBuilder()
                        .section("ENTITIES")
                        .add(0, "LINE")
                        .add(5, "120")
                        .add(8, "0")
                        .end_section()
                        .section("OBJECTS")
                        .add(0, "DICTIONARY")
                        .add(5, "C")
                        .add(3, "STYLES")
                        .add(350, "120")
                        .add(0, "DICTIONARY")  // collides with the LINE
                        .add(5, "120")
                        .add(330, "C");
  // Both records carry the same three references to 120 and differ only in their own handle, 150
  // for the style and 151 for the geographic data, which lets the checks below find each of them.
  for (const char* record : {"VISUALSTYLE", "GEODATA"}) {
    file.add(0, record)
        .add(5, record[0] == 'V' ? "150" : "151")
        .add(102, "{ACAD_REACTORS")
        .add(330, "120")
        .add(102, "}")
        .add(102, "{ACAD_XDICTIONARY")
        .add(360, "120")
        .add(102, "}")
        .add(330, "120");
  }
  file.end_section().eof();
  // The file is read into a new document for each form, so the renumbering starts from the same
  // state both times.
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(file, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const Document& document = outcome->document;
    const Dictionary* root = document.objects.at(0xC).get_if<Dictionary>();
    // The ASSERT forms stop the test here, since the lines after them would dereference the null
    // pointer or index an empty list.
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->entries.size(), 1u);
    // The new handle is taken from the root dictionary's entry and not written as a number, so the
    // test does not depend on how free handles are chosen. It requires only that the other
    // references agree with this entry.
    const Handle moved = root->entries[0].handle;
    EXPECT_NE(moved, 0x120u);
    const VisualStyle* style = document.objects.at(0x150).get_if<VisualStyle>();
    ASSERT_NE(style, nullptr);
    // The owner, the reactor and the extension dictionary are kept in separate fields, and one
    // left out of the repair would still hold 120, which is now the LINE.
    EXPECT_EQ(style->owner, moved);
    EXPECT_EQ(style->reactors, (std::vector<Handle>{moved}));
    EXPECT_EQ(style->xdictionary, std::optional<Handle>(moved));
    const GeoData* geo = document.objects.at(0x151).get_if<GeoData>();
    ASSERT_NE(geo, nullptr);
    // The DXF part is held through a pointer that may be null, so it is checked before its fields
    // are read.
    ASSERT_NE(geo->dxf.get(), nullptr);
    EXPECT_EQ(geo->dxf->owner, moved);
    EXPECT_EQ(geo->dxf->reactors, (std::vector<Handle>{moved}));
    EXPECT_EQ(geo->dxf->xdictionary, std::optional<Handle>(moved));
  }
}

}  // namespace visual_material_test
}  // namespace korvidan

namespace korvidan {
namespace visual_material_test {

// A record whose code line is damaged, also inside a reactor group, is dropped with a note and the
// next record is read.
TEST(ShadingObjectsSection, ADamagedRecordIsSkippedAndTheNextIsRead) {
  // The bodies are raw text because the code line "3x0" is not a number, and so cannot be given as
  // a numeric group code to DxfBuilder.
  struct Case {
    const char* name;
    const char* body;
  } cases[] = {
      {"VISUALSTYLE", "  2\nShaded\n 70\n4\n3x0\nbad code\n 40\n0.5\n"},
      {"VISUALSTYLE", "102\n{ACAD_REACTORS\n330\n1\n3x0\nbad code\n102\n}\n"},
      {"GEODATA", " 90\n3\n 13\n1.0\n3x0\nbad code\n 23\n2.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The text starts at the first record, without the section header, because
    // read_objects_section is called directly. The damaged record has handle 1B and the sound
    // SCALE after it has 1C, so the checks can tell which one survived.
    const std::string text = std::string("  0\n") + c.name + "\n  5\n1B\n" + c.body +
                             "  0\nSCALE\n  5\n1C\n300\n1:2\n  0\nENDSEC\n";
    Document document;
    DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes(text));
    SectionContext context{reader};
    // Damage inside one record must not fail the section: the call still reports success, and the
    // loss shows only in the notes.
    ASSERT_TRUE(read_objects_section(context, document));
    EXPECT_FALSE(document.objects.contains(0x1B)) << "the partial record is dropped";
    ASSERT_TRUE(document.objects.contains(0x1C));
    EXPECT_NE(document.objects.at(0x1C).get_if<Scale>(), nullptr);
    // One note for the whole record: the groups left after the bad line are passed over without
    // notes of their own.
    ASSERT_EQ(document.notes.entries.size(), 1u);
    const std::string prefix = std::string("Object could not be read and was skipped: ") + c.name + ": ";
    // rfind with position 0 can match only at the start, so this is a "starts with" test. The
    // cause that follows the prefix is left open, and the text is printed on failure.
    EXPECT_EQ(document.notes.entries[0].text.rfind(prefix, 0), 0u) << document.notes.entries[0].text;
  }
}

}  // namespace visual_material_test
}  // namespace korvidan
