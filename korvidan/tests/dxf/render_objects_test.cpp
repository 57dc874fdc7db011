// The render, view and point-cloud family: names to kinds, the collection of common data, the reading
// order of each kind, counted lists that end with the data, and the dispatcher's section view style.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/extended_objects.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace render_objects_test {

using orvane::testing::DxfBuilder;

// Reads one object made of `body`; its notes go to `notes` when given.
dxf_objects::RenderViewObject render(std::string_view name, const DxfBuilder& body, bool next = true,
                                     ReaderNotes* notes = nullptr) {
  // The NEXT record shows that the reader stops at the following object. A test that passes false
  // lets the input end inside the object instead.
  DxfBuilder groups = body;
  if (next) groups.add(0, "NEXT");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups);
  ReaderNotes scratch;
  // The reader needs a place for its notes in either case, so they go to scratch when the caller
  // does not ask for them.
  Result<dxf_objects::RenderViewObject> record =
      read_render_objects(reader, name, notes != nullptr ? *notes : scratch);
  EXPECT_TRUE(record) << record.error().to_string();
  Result<std::optional<CodePair>> after = reader.next_pair();
  // Only the read itself has to succeed: at the end of the input there is no pair, and that is no
  // error.
  EXPECT_TRUE(after);
  if (next) {
    EXPECT_TRUE(after && *after && (*after)->is(0, "NEXT")) << "the next object's group 0 is given back";
  }
  return record ? std::move(*record) : dxf_objects::RenderViewObject{};
}

// Reads an object through render and takes out the one kind the test expects. On another kind it
// reports the index found and returns an empty T, because std::get on the wrong alternative would
// throw and hide which kind came.
template <class T>
T payload(std::string_view name, const DxfBuilder& body) {
  const dxf_objects::RenderViewObject record = render(name, body);
  EXPECT_TRUE(std::holds_alternative<T>(record.kind)) << name << " gave kind " << record.kind.index();
  return std::holds_alternative<T>(record.kind) ? std::get<T>(record.kind) : T{};
}

// Several values of one code.
DxfBuilder& repeat(DxfBuilder& b, int32_t code, std::initializer_list<std::string_view> values) {
  // Adds to the builder it is given and returns the same one, so the values stand in the body at
  // the point of the call. Their order matters, as the readers assign fields by position.
  for (std::string_view v : values) b.add(code, v);
  return b;
}

TEST(RenderObjectNames, EveryNameSelectsItsKindInAnyCase) {
  // The number is a position in the variant, so an alternative put in before others shifts the
  // numbers of all that follow it, and this table has to move with them.
  struct Case {
    const char* name;
    std::size_t kind;
  };
  // Kind numbers are the alternatives of RenderViewKind in its order.
  const Case cases[] = {
      {"ACDBVIEWREP", 0},
      {"ACDBVIEWREPSTANDARD", 1},
      {"SPATIAL_INDEX", 2},
      {"LAYERFILTER", 3},
      {"VBA_PROJECT", 4},
      {"SECTION_MANAGER", 5},
      {"SECTION_SETTINGS", 6},
      {"RENDERSETTINGS", 7},
      {"MENTALRAYRENDERSETTINGS", 8},
      {"RAPIDRTRENDERSETTINGS", 9},
      {"RENDERENVIRONMENT", 10},
      {"RENDERENTRY", 11},
      {"RENDERGLOBAL", 12},
      {"GRADIENT_BACKGROUND", 13},
      {"GROUND_PLANE_BACKGROUND", 14},
      {"IBL_BACKGROUND", 15},
      {"RAPIDRTRENDERENVIRONMENT", 15},
      {"IMAGE_BACKGROUND", 16},
      {"SKYLIGHT_BACKGROUND", 17},
      {"SOLID_BACKGROUND", 18},
      {"SUN", 19},
      {"SUNSTUDY", 20},
      {"LIGHTLIST", 21},
      {"MOTIONPATH", 22},
      {"ACDBMOTIONPATH", 22},
      {"CURVEPATH", 23},
      {"ACDBCURVEPATH", 23},
      {"POINTPATH", 24},
      {"ACDBPOINTPATH", 24},
      {"POINTCLOUDDEF", 25},
      {"ACDBPOINTCLOUDDEF", 25},
      {"POINTCLOUDDEFEX", 26},
      {"ACDBPOINTCLOUDDEFEX", 26},
      {"POINTCLOUDCOLORMAP", 27},
      {"ACDBPOINTCLOUDCOLORMAP", 27},
      {"DATATABLE", 28},
      {"ACDBDATATABLE", 28},
      {"DATALINK", 29},
      {"CONTEXTDATAMANAGER", 30},
      {"GEOMAPIMAGE", 31},
      {"TVDEVICEPROPERTIES", 32},
      {"DETAILVIEWSTYLE", 33},
      {"ACDBDETAILVIEWSTYLE", 33},
      {"SECTIONVIEWSTYLE", 34},
      {"ACDBSECTIONVIEWSTYLE", 34},
      {"PARTIAL_VIEWING_INDEX", 35},
      {"ACDBPERSSUBENTMANAGER", 36},
      {"POINTCLOUDDEF_REACTOR", 37},
      {"ACDBPOINTCLOUDDEF_REACTOR", 37},
      {"POINTCLOUDDEF_REACTOR_EX", 38},
      {"ACDBPOINTCLOUDDEF_REACTOR_EX", 38},
      {"NAVISWORKSMODELDEF", 39},
      {"COORDINATION_MODEL_DEFINITION", 39},
      {"ACDBVIEWREPSOURCEMGR", 40},
      {"ACDBVIEWREPORIENTATION", 41},
      {"ACDBVIEWREPSECTIONDEFINITION", 42},
      {"ACDBSYMODELSPACEVIEWSELSET", 43},
      {"ACDBVIEWREPMODELSPACESOURCE", 44},
      {"ACMECOMMANDHISTORY", 45},
      {"ACMESCOPE", 46},
      {"ACMESTATEMGR", 47},
      {"CSACDOCUMENTOPTIONS", 48},
      {"ACDBVIEWREPORIENTATIONDEF", 49},
  };
  // The last alternative of the variant stands for a name that no kind claims, so a new kind has
  // to go in before it.
  const std::size_t unrecognised = std::variant_size_v<dxf_objects::RenderViewKind> - 1;
  for (const Case& c : cases) {
    std::string lower(c.name);
    // std::tolower is undefined for negative values other than EOF, which a plain char may hold,
    // so the character passes through unsigned char first.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The body is empty, so the name alone must select the kind, and an object without groups must
    // still be read.
    EXPECT_EQ(render(c.name, DxfBuilder()).kind.index(), c.kind) << c.name;
    EXPECT_EQ(render(lower, DxfBuilder()).kind.index(), c.kind) << lower;
    // Each name also reaches this reader through the dispatcher (exact names only), except the one
    // that the associative reader takes first.
    if (std::string_view(c.name) == "ACDBPERSSUBENTMANAGER") continue;
    // A whole section with one object: its handle A1 is the key to find it by in the document, and
    // ENDSEC ends the section.
    DxfCodeReader reader =
        orvane::testing::dxf_code_reader(DxfBuilder().add(0, c.name).add(5, "A1").add(0, "ENDSEC"));
    SectionContext context{reader};
    Document document;
    ASSERT_TRUE(read_objects_section(context, document));
    const ExtendedObject* object = document.objects.at(0xA1).get_if<ExtendedObject>();
    // An ASSERT, because the object is dereferenced next; null here means that it was stored as
    // something else.
    ASSERT_NE(object, nullptr) << c.name;
    ASSERT_TRUE(object->render);
    EXPECT_EQ(object->render->kind.index(), c.kind) << c.name;
  }
  // Near misses: a name cut short, lengthened or misspelt must not match a kind by its beginning.
  // Such names are still read without error and land in the last alternative.
  for (const char* other : {"", "SUNS", "SUN_", "ACDBVIEWREPX", "PERSUBENTMGR", "LAYERFILTERS"}) {
    EXPECT_EQ(render(other, DxfBuilder()).kind.index(), unrecognised) << other;
  }
}

TEST(RenderObjectCollection, CommonDataIsTakenApart) {
  // The body repeats codes on purpose: 5, 330 and 360 mean different things before, inside and
  // after the 102 groups. The checks below show which occurrence each field takes.
  const dxf_objects::RenderViewObject record =
      render("LIGHTLIST", DxfBuilder()
                              .add(5, "0")  // gives 0: not the handle yet
                              .add(5, "2A")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "11")
                              .add(330, "12")
                              .add(102, "}")
                              .add(102, "{acad_reactors")
                              .add(330, "99")  // a table value
                              .add(102, "}")
                              .add(102, "{ACAD_XDICTIONARY")
                              .add(360, "13")
                              .add(360, "14")
                              .add(102, "}")
                              .add(330, "15")
                              .add(330, "16")
                              .add(100, "AcDbLightList")
                              .add(90, "1")
                              .add(90, "2")
                              .add(5, "3A")
                              .add(1, "first")
                              .add(1001, "APP")
                              .add(1, "second"));
  // A 5 that gives 0 leaves the handle unset, so the next 5 supplies 2A. The 3A comes once the
  // handle is set and goes to a light.
  EXPECT_EQ(record.handle, 0x2Au);
  // The group name is matched by its exact letters, so the 99 in the lower-case group is no
  // reactor.
  EXPECT_EQ(record.reactor_handles, (std::vector<Handle>{0x11, 0x12}));
  // Of two 360s in the dictionary group, 13 and 14, the later one wins. For the owner it is the
  // other way round: 15 stays and 16 does not replace it.
  EXPECT_EQ(record.xdictionary_handle, std::optional<Handle>(0x14));
  EXPECT_EQ(record.owner_handle, 0x15u) << "the owner is the first 330 after the groups";
  const auto& list = std::get<dxf_objects::LightList>(record.kind);
  // The 1001 between the two names does not end the list, so "second" still makes an entry.
  EXPECT_EQ(list.lights, (std::vector<dxf_objects::LightListEntry>{{0x3A, "first"}, {0, "second"}}))
      << "a later 5 is a light's handle; the second light has none but a name";
}

TEST(RenderObjectCollection, TheStreamMayEndInsideAnObject) {
  // Called with false, so no NEXT follows and the last value, 0.5, is also the last pair of the
  // input.
  const dxf_objects::RenderViewObject record =
      render("sun", DxfBuilder().add(5, "7").add(100, "AcDbSun").add(90, "1").add(40, "0.5"), false);
  EXPECT_EQ(record.handle, 7u);
  EXPECT_EQ(std::get<dxf_objects::Sun>(record.kind).intensity, 0.5);
}

TEST(RenderObjectCollection, AReadErrorDropsTheObject) {
  // Written by hand because the builder takes numeric codes only. The 9x stands where a code is
  // due, so the read fails after the handle and the marker were already taken.
  const std::string text = "  5\n1A\n100\nAcDbSun\n9x\nbad code\n";
  DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes(text));
  ReaderNotes notes;
  // What was read before the error is not returned as half an object; the caller gets the error.
  EXPECT_FALSE(read_render_objects(reader, "SUN", notes));
}

// The n-th value of a code fills the n-th field that reads it, whatever other codes stand between.
TEST(RenderObjectReadingOrder, EachKindTakesItsValuesInFileOrder) {
  // The layout files write: the base's five 290s (the fifth the predefined flag), then the rapid
  // part, which ends with the filter height.
  DxfBuilder rapid;
  // The 290s of the base part alternate 0, 1, 0, 1, so a field that is off by one place reads the
  // opposite value. The fifth one comes only after the two texts and the 90.
  rapid.add(100, "AcDbRenderSettings").add(90, "1").add(1, "Draft");
  repeat(rapid, 290, {"0", "1", "0", "1"});
  rapid.add(1, "").add(1, "").add(90, "5").add(290, "1");
  rapid.add(100, "AcDbRapidRTRenderSettings").add(90, "2").add(70, "3").add(90, "4").add(90, "60");
  repeat(rapid, 70, {"0", "1"});
  repeat(rapid, 40, {"1.5", "2.5"});
  const auto rapid_rt = payload<dxf_objects::RapidRtRenderSettings>("RAPIDRTRENDERSETTINGS", rapid);
  // This flag and the next one are the second and the fourth 290, the two that are 1.
  EXPECT_TRUE(rapid_rt.base.fog_background_enabled);
  EXPECT_TRUE(rapid_rt.base.environment_image_enabled);
  EXPECT_EQ(rapid_rt.base.display_index, 5);
  EXPECT_TRUE(rapid_rt.base.predefined) << "predefined is the base's fifth 290";
  EXPECT_EQ(rapid_rt.render_target, 3);
  // Counted through the whole body the 90s are 1, 5, 2, 4 and 60, and the level and the time are
  // the last two. The 70s and 40s standing between them do not disturb the count.
  EXPECT_EQ(rapid_rt.render_level, 4);
  EXPECT_EQ(rapid_rt.render_time, 60);
  // The 70s of the rapid part are 3, 0 and 1: the first is the target and the third the filter
  // type.
  EXPECT_EQ(rapid_rt.filter_type, 1);
  EXPECT_EQ(rapid_rt.filter_height, 2.5);

  DxfBuilder env;
  env.add(100, "AcDbRenderEnvironment");
  // Only the low eight bits are kept: 300 - 256 = 44, and -1 becomes 255.
  repeat(env, 280, {"300", "2", "-1"});
  EXPECT_EQ(payload<dxf_objects::RenderEnvironment>("RENDERENVIRONMENT", env).fog_color,
            (std::array<uint8_t, 3>{44, 2, 255}));

  // As files write it: the date count in 91, two 90s a date, then the hour count in 73 and one 290
  // an hour. With output type 0 the first 290 is the subset flag, and the hours take the next ones.
  for (const char* output_type : {"0", "1"}) {
    DxfBuilder study;
    study.add(100, "AcDbSunStudy").add(90, "3").add(1, "Study").add(2, "").add(70, output_type);
    // The subset flag shares code 290 with the hours, so the body has it only for output type 0. A
    // reader that expected it for type 1 as well would take the first hour for the flag.
    if (std::string_view(output_type) == "0") study.add(290, "1").add(3, "").add(4, "");
    study.add(291, "1").add(91, "2");
    repeat(study, 90, {"2458383", "3600", "2458384", "7200"});
    study.add(292, "0").add(93, "8").add(94, "18").add(95, "60").add(73, "3");
    repeat(study, 290, {"1", "0", "1"});
    study.add(74, "2").add(75, "1").add(76, "12").add(77, "0").add(40, "1.0").add(293, "0").add(294, "1");
    const auto sun_study = payload<dxf_objects::SunStudy>("SUNSTUDY", study);
    EXPECT_EQ(sun_study.use_subset, std::string_view(output_type) == "0") << output_type;
    // The first 90, the 3, comes before the dates. The next four make two pairs: 2458383 with 3600
    // and 2458384 with 7200.
    EXPECT_EQ(sun_study.dates, (std::vector<dxf_objects::SunStudyDate>{{2458383, 3600}, {2458384, 7200}}));
    EXPECT_EQ(sun_study.hours, (std::vector<bool>{true, false, true})) << "the hour count is the 73";
    EXPECT_EQ(sun_study.interval, 60);
    EXPECT_EQ(sun_study.total_frames, 12);
    EXPECT_TRUE(sun_study.save_flag);
  }

  DxfBuilder motion;
  // Two 340s only, so the handles A and B go to other fields and the view handle stays 0.
  motion.add(100, "AcDbMotionPath").add(90, "1").add(340, "A").add(340, "B").add(90, "40000").add(90, "30");
  const auto path = payload<dxf_objects::MotionPath>("ACDBMOTIONPATH", motion);
  EXPECT_EQ(path.view_handle, 0u);
  // The rejected value still uses up its place. If it did not, the 30 would become the frame count
  // and the rate would be missing.
  EXPECT_EQ(path.frame_count, 0) << "40000 does not fit 16 bits";
  EXPECT_EQ(path.frame_rate, 30);

  // Files write the offset and the scale one group a value (140 to 143); a y written as a point's
  // second coordinate (150, 152) is read too.
  DxfBuilder image;
  image.add(100, "AcDbImageBackground").add(140, "0.25").add(141, "0.75").add(142, "2").add(143, "3");
  const auto background = payload<dxf_objects::ImageBackground>("IMAGE_BACKGROUND", image);
  EXPECT_EQ(background.offset, (std::array<double, 2>{0.25, 0.75}));
  EXPECT_EQ(background.scale, (std::array<double, 2>{2, 3}));
  DxfBuilder points;
  points.add(100, "AcDbImageBackground").add(140, "0.25").add(150, "0.75").add(142, "2").add(152, "3");
  EXPECT_EQ(payload<dxf_objects::ImageBackground>("IMAGE_BACKGROUND", points).scale,
            (std::array<double, 2>{2, 3}));

  DxfBuilder ex;
  // Both markers are followed by a file name in code 1. Only the one under the Ex marker belongs
  // to this kind, so old.pcg must not be taken as the first value.
  ex.add(100, "AcDbPointCloudDef")
      .add(1, "old.pcg")
      .add(100, "AcDbPointCloudDefEx")
      .add(1, "new.rcs")
      .add(280, "2");
  const auto cloud = payload<dxf_objects::PointCloudDefEx>("POINTCLOUDDEFEX", ex);
  EXPECT_EQ(cloud.definition.source_file, "new.rcs");
  // The 2 counts as true; the flag is not limited to 0 and 1.
  EXPECT_TRUE(cloud.definition.is_loaded);

  DxfBuilder colors;
  colors.add(100, "AcDbPointCloudColorMap").add(70, "1");
  // The first three texts, i, e and c, are single fields, and the names of the schemes start with
  // n1. The 90s read 2 schemes, then 1 name for each of them, then 1 classification scheme. The
  // 70s after the leading 1 are the header values: 5 and 6 for the two colour schemes, 7 for the
  // classification.
  repeat(colors, 1, {"i", "e", "c", "n1", "n2", "n3"});
  repeat(colors, 90, {"2", "1", "1", "1"});
  repeat(colors, 70, {"5", "6", "7"});
  const auto map = payload<dxf_objects::PointCloudColorMap>("POINTCLOUDCOLORMAP", colors);
  ASSERT_EQ(map.color_schemes.size(), 2u);
  EXPECT_EQ(map.color_schemes[1].names, (std::vector<std::string>{"n2"}));
  ASSERT_EQ(map.classification_schemes.size(), 1u) << "the second count is the fourth 90";
  EXPECT_EQ(map.classification_schemes[0].header_value, 7);

  DxfBuilder settings;
  // The 91 claims 6 settings and the body holds one. Its own counts are 92 for the sources and 93
  // for the geometry, both 1 here.
  settings.add(330, "1").add(100, "AcDbSectionSettings").add(90, "1").add(91, "6");
  settings.add(90, "2").add(91, "3").add(92, "1").add(330, "AB").add(331, "CD");
  repeat(settings, 1, {"SectionTypeSettings", "SectionTypeSettings", "out.dwg"});
  settings.add(93, "1").add(62, "300").add(2, "SectionGeometrySettings").add(2, "ANSI31");
  const auto section = payload<dxf_objects::SectionSettings>("SECTION_SETTINGS", settings);
  ASSERT_EQ(section.type_settings.size(), 1u) << "settings end with the values";
  // The owner's 330 comes before the marker and is not counted as a source.
  EXPECT_EQ(section.type_settings[0].source_handles, (std::vector<Handle>{0xAB}));
  // The third text is the file; the two texts before it repeat the name of the settings.
  EXPECT_EQ(section.type_settings[0].destination_file, "out.dwg");
  ASSERT_EQ(section.type_settings[0].geometry_settings.size(), 1u);
  // The colour number 300 lies outside the index range and is read as index 7.
  EXPECT_EQ(section.type_settings[0].geometry_settings[0].color, EntityColor::from_aci(7));
  EXPECT_EQ(section.type_settings[0].geometry_settings[0].hatch_pattern_name, "ANSI31");

  DxfBuilder link;
  // Code 304 serves twice: the one before the count is the update message, and those after it are
  // the keys of the entries. In the same way the 330 before the marker is the owner, and the later
  // ones belong to the entries.
  link.add(330, "9").add(100, "AcDbDataLink").add(302, "Password=secret").add(304, "updated").add(94, "2");
  link.add(330, "1").add(304, "k1").add(330, "2").add(304, "k2").add(360, "3");
  const auto data_link = payload<dxf_objects::DataLink>("DATALINK", link);
  EXPECT_EQ(data_link.connection_string, "Password=secret") << "stored only";
  EXPECT_EQ(data_link.update_message, "updated");
  EXPECT_EQ(data_link.custom_entries, (std::vector<dxf_objects::DataLinkEntry>{{1, "k1"}, {2, "k2"}}));
  EXPECT_EQ(data_link.owned_handle, 3u) << "a 360 outside the dictionary group stays a value";

  DxfBuilder detail;
  // The 70 stands under both markers. The one before the detail marker is model_doc.value_70, the
  // one after it the version, so the two parts must be counted apart.
  detail.add(100, "AcDbModelDocViewStyle").add(70, "1").add(100, "AcDbDetailViewStyle");
  repeat(detail, 71, {"0", "0", "0", "0"});
  detail.add(62, "256").add(280, "1").add(280, "2").add(70, "9");
  const auto detail_style = payload<dxf_objects::DetailViewStyle>("ACDBDETAILVIEWSTYLE", detail);
  EXPECT_EQ(detail_style.model_doc.value_70, 1);
  // The colour number 256 stands for the layer's colour and not for an index.
  EXPECT_EQ(detail_style.identifier_color, EntityColor::by_layer());
  EXPECT_EQ(detail_style.identifier_placement, 1);
  EXPECT_EQ(detail_style.model_edge, 2);
  EXPECT_EQ(detail_style.version, 9);

  DxfBuilder source;
  source.add(5, "1").add(100, "AcDbViewRepModelSpaceSource");
  // Twelve values for a longer array: the twelfth fills place 11, and place 15, which no value
  // reaches, stays 0.
  for (int i = 1; i <= 12; ++i) source.add_int(40, i);
  source.add(5, "77");
  repeat(source, 280, {"300", "-1"});
  const auto model_source =
      payload<dxf_objects::ViewRepModelSpaceSource>("ACDBVIEWREPMODELSPACESOURCE", source);
  EXPECT_EQ(model_source.reals[11], 12.0);
  EXPECT_EQ(model_source.reals[15], 0.0);
  EXPECT_EQ(model_source.handle_5, 0x77u) << "a 5 after the object's own handle";
  // Bytes wrap as in the fog colour above: 300 gives 44 and -1 gives 255.
  EXPECT_EQ(model_source.bytes[0], 44);
  EXPECT_EQ(model_source.bytes[1], 255);

  DxfBuilder navis;
  // The two 290s stand on either side of the points and still fill flag_1 and flag_2 in order; the
  // 5 counts as true. A second 10 does not supply the second point.
  navis.add(100, "AcDbNavisworksModelDef").add(290, "0").add(10, "1").add(10, "2").add(290, "5");
  const auto model = payload<dxf_objects::NavisworksModelDef>("COORDINATION_MODEL_DEFINITION", navis);
  EXPECT_FALSE(model.flag_1);
  EXPECT_TRUE(model.flag_2);
  EXPECT_EQ(model.second_point, (Vector3{0, 0, 0})) << "the second point is 11/21/31";

  EXPECT_EQ(payload<dxf_objects::PointCloudDefReactor>(
                "POINTCLOUDDEF_REACTOR", DxfBuilder().add(100, "AcDbPointCloudDefReactorEx").add(90, "3"))
                .integer,
            0)
      << "values under another marker are not read";
}

// A SUN's true colour (421) replaces its index (63), in either order, as for every entity; 255,128,0
// is 0xFF8000.
TEST(RenderObjectReadingOrder, ASunTrueColourReplacesTheIndex) {
  // The groups are kept as a list and not as two fields, because their order is what the test
  // varies.
  struct Case {
    std::vector<std::pair<int32_t, std::string_view>> groups;
    EntityColor want;
    const char* why;
  };
  // 16744448 is 255 * 65536 + 128 * 256 + 0, so red is 255, green 128 and blue 0. In the last row
  // a reader that simply kept the later value would end with index 30.
  const Case cases[] = {
      {{{63, "30"}}, EntityColor::from_aci(30), "an index alone"},
      {{{63, "30"}, {421, "16744448"}},
       EntityColor::from_rgb(255, 128, 0),
       "the true colour after the index"},
      {{{421, "16744448"}, {63, "30"}},
       EntityColor::from_rgb(255, 128, 0),
       "the true colour before the index"},
  };
  for (const Case& c : cases) {
    DxfBuilder sun;
    sun.add(100, "AcDbSun").add(90, "1").add(290, "1");
    for (const auto& [code, value] : c.groups) sun.add(code, value);
    // Stands behind the colours to show that neither order of them shifts the value that follows.
    sun.add(40, "1.5");
    const auto read = payload<dxf_objects::Sun>("SUN", sun);
    EXPECT_EQ(read.color, c.want) << c.why;
    EXPECT_EQ(read.intensity, 1.5) << c.why;
  }
}

// A data table's cells are written by their column's type: reals in 40, integers in 93, handles in
// 360 (the handles that the DATATABLE of the corpus holds there). A column of another type keeps no
// cells, and the columns after it keep theirs.
TEST(RenderObjectReadingOrder, DataTableCellsTakeTheCodeOfTheirColumnsType) {
  DxfBuilder b;
  // The 90 gives 4 columns and the 91 gives 2 rows, so each column below has two cell values. A
  // column starts with its type in 92 and its name in 2.
  b.add(100, "AcDbDataTable").add(70, "2").add(90, "4").add(91, "2").add(1, "");
  b.add(92, "2").add(2, "reals").add(40, "1.5").add(40, "2.5");
  b.add(92, "1").add(2, "integers").add(93, "7").add(93, "8");
  // Type 3 is not read here. Its two values in code 3 must be passed over without ending the list,
  // or the handle column behind them would be lost.
  b.add(92, "3").add(2, "other").add(3, "x").add(3, "y");
  b.add(92, "6").add(2, "handles").add(360, "49").add(360, "4A");
  const auto table = payload<dxf_objects::DataTable>("DATATABLE", b);
  EXPECT_EQ(table.row_count, 2);
  ASSERT_EQ(table.columns.size(), 4u);
  EXPECT_EQ(table.columns[0].cells, (std::vector<DataTableCell>{{1.5}, {2.5}}));
  EXPECT_EQ(table.columns[1].cells, (std::vector<DataTableCell>{{int32_t{7}}, {int32_t{8}}}));
  EXPECT_EQ(table.columns[2].column_type, 3);
  EXPECT_TRUE(table.columns[2].cells.empty());
  EXPECT_EQ(table.columns[3].name, "handles");
  // The cells hold Handle values and not integers, so the variant's type is compared as well: "49"
  // is 0x49.
  EXPECT_EQ(table.columns[3].cells, (std::vector<DataTableCell>{{Handle{0x49}}, {Handle{0x4A}}}));

  // The loss is noted, as the DWG read notes it: once a table, naming the first such column.
  DxfBuilder section;
  // Three columns with one row each: one of reals, then two whose types, 3 and 4, are not read.
  // The table therefore loses two columns of cells but should be noted once.
  section.add(0, "DATATABLE").add(5, "A1").add(100, "AcDbDataTable").add(90, "3").add(91, "1");
  section.add(92, "2").add(2, "reals").add(40, "1.5").add(92, "3").add(2, "texts").add(3, "x");
  section.add(92, "4").add(2, "points").add(10, "1").add(20, "2");
  // This table has a column of type 3 too, but its 91 is 0.
  section.add(0, "DATATABLE").add(5, "A2").add(100, "AcDbDataTable").add(90, "1").add(91, "0");
  section.add(92, "3").add(2, "no rows").add(0, "ENDSEC");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(section);
  SectionContext context{reader};
  Document document;
  // The whole section is read, and not just one object, because the notes are checked in the
  // document.
  ASSERT_TRUE(read_objects_section(context, document));
  std::vector<std::string> notes;
  for (const ReaderNote& note : document.notes.entries) notes.push_back(note.text);
  // Columns are counted from 1 in the note: "texts" is column 2, and "points" is the 1 more.
  EXPECT_EQ(notes,
            std::vector<std::string>{"Data table A1: its column 2 holds cells of type 3, which are not "
                                     "read; that column's cells are left out, and those of 1 more "
                                     "columns of such types"})
      << "a table without rows loses no cells";
}

TEST(RenderObjectReadingOrder, SectionViewStyleFieldsByTheirNthValue) {
  DxfBuilder b;
  // The first part uses the codes 70, 290, 300 and 90, which the style uses as well. Its values
  // must not be counted as the style's first ones.
  b.add(100, "AcDbModelDocViewStyle").add(70, "0").add(3, "").add(290, "0").add(300, "").add(90, "0");
  b.add(100, "AcDbSectionViewStyle");
  // Gives 42, then 20 to 80 for the second to the eighth value, and 3 for the ninth. Eight of them
  // fill the integers, and the last is the count of the real list.
  for (int i = 1; i <= 9; ++i) b.add_int(90, i == 1 ? 42 : i == 9 ? 3 : i * 10);  // the 9th is the list count
  repeat(b, 340, {"A1", "A2", "A3", "A4", "A5", "A6"});
  for (const char* c : {"256", "-3", "-300", "300", "1", "2", "3"}) b.add(62, c);
  // The values run from 1.5 to 11.5. Ten fill the fixed fields, and the eleventh is left for the
  // list that claims 3.
  for (int i = 1; i <= 11; ++i) b.add_real(40, i + 0.5);
  repeat(b, 300, {"t1", "t2", "t3"});
  b.add(70, "4").add(290, "1").add(290, "0");
  const auto style = payload<dxf_objects::SectionViewStyle>("SECTIONVIEWSTYLE", b);
  EXPECT_EQ(style.integers, (std::array<int32_t, 8>{42, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(style.handles, (std::array<Handle, 6>{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}));
  // The colour numbers cover the odd cases in turn: 256 is by layer, -3 loses its sign and gives
  // 3, -300 is cut to 255, and 300 gives 7.
  EXPECT_EQ(style.colors[0], EntityColor::by_layer());
  EXPECT_EQ(style.colors[1], EntityColor::from_aci(3));
  EXPECT_EQ(style.colors[2], EntityColor::from_aci(255));
  EXPECT_EQ(style.colors[3], EntityColor::from_aci(7));
  EXPECT_EQ(style.reals[9], 10.5);
  EXPECT_EQ(style.real_list, (std::vector<double>{11.5}))
      << "a count of 3 with one value left gives one entry";
  EXPECT_EQ(style.texts[2], "t3");
  EXPECT_EQ(style.value_70, 4);
  // The style's first 290 is 1. The 0 under the earlier marker would make this false if the two
  // parts were counted together.
  EXPECT_TRUE(style.boolean_1);

  // The copy for the document picks single places from the arrays: r8 is the first real, 1.5, and
  // r35 the seventh, 7.5; h10 and h11 are the second and third handle; l32 and l34 are the second
  // and third integer.
  const SectionViewStyleData data = section_view_style_data(style);
  EXPECT_EQ(data.r8, 1.5);
  EXPECT_EQ(data.r35, 7.5);
  EXPECT_EQ(data.h10, 0xA2u);
  EXPECT_EQ(data.h11, 0xA3u);
  EXPECT_EQ(data.l32, 20u);
  EXPECT_EQ(data.l34, 30u);
  // The first integer is split into flags: 42 = 32 + 8 + 2.
  EXPECT_TRUE(data.l6_bit2 && data.l6_bit8 && data.l6_bit32) << "42 has the bits 2, 8 and 32";
  EXPECT_FALSE(data.no_handles);
}

// The earlier test converts the style by hand; here the section reader has to do it while it reads
// the object, and the result must arrive in the document.
TEST(RenderObjectReadingOrder, TheDispatcherCopiesTheSectionViewStyle) {
  DxfCodeReader reader = orvane::testing::dxf_code_reader(DxfBuilder()
                                                              .add(0, "ACDBSECTIONVIEWSTYLE")
                                                              .add(5, "B1")
                                                              .add(100, "AcDbSectionViewStyle")
                                                              .add(40, "2.5")
                                                              .add(0, "ENDSEC"));
  SectionContext context{reader};
  Document document;
  ASSERT_TRUE(read_objects_section(context, document));
  ASSERT_TRUE(document.section_view_style);
  EXPECT_EQ(document.section_view_style->r8, 2.5);
  // The object has no 340 at all, so the flag is set, whereas six handles left it clear in the
  // test above.
  EXPECT_TRUE(document.section_view_style->no_handles);
}

TEST(RenderObjectReadingOrder, SpatialIndexTimestampsSaturate) {
  // The file holds one number of days, which the reader splits into a whole day and the
  // milliseconds of the rest.
  struct Case {
    const char* text;
    int32_t day, milliseconds;
  };
  // 0.75 of a day is 0.75 * 86400000 = 64800000 milliseconds. The day is rounded down, so -0.25
  // becomes day -1 plus 0.75 of a day and the milliseconds do not go negative. Text that is no
  // number and nan give 0, and values beyond 32 bits stop at the limits with no milliseconds. The
  // lower limit is written as a subtraction because 2147483648 does not fit a 32-bit int literal.
  for (const Case& c :
       {Case{"2451545.75", 2451545, 64800000}, Case{"-0.25", -1, 64800000}, Case{"x", 0, 0},
        Case{"nan", 0, 0}, Case{"1e300", 2147483647, 0}, Case{"-1e300", -2147483647 - 1, 0}}) {
    SCOPED_TRACE(c.text);
    // Both parts use code 40: the one under the first marker is the timestamp, the one under the
    // second an index value. A bad timestamp must not shift the second.
    const auto index = payload<dxf_objects::SpatialIndex>(
        "SPATIAL_INDEX",
        DxfBuilder().add(100, "AcDbIndex").add(40, c.text).add(100, "AcDbSpatialIndex").add(40, "1"));
    EXPECT_EQ(index.timestamp_day, c.day);
    EXPECT_EQ(index.timestamp_milliseconds, c.milliseconds);
    EXPECT_EQ(index.index_values[0], 1.0);
  }
}

// Counts from the file are cut to their limits and end with the data, so a few pairs cannot ask for
// millions of default entries, nor nested lists for their product.
TEST(RenderObjectCounts, ListsEndWithTheData) {
  // 100000 columns of 100000 rows would be 10,000,000,000 cells, asked for by two pairs.
  const auto table = payload<dxf_objects::DataTable>(
      "DATATABLE", DxfBuilder().add(100, "AcDbDataTable").add(90, "100000").add(91, "100000"));
  EXPECT_EQ(table.row_count, 100000) << "the count field keeps its value";
  EXPECT_TRUE(table.columns.empty()) << "two pairs ask for no cells";

  DxfBuilder cells;
  // Two columns of three rows. Column A has its three values, and column B has a single one before
  // the object ends.
  cells.add(100, "AcDbDataTable").add(90, "2").add(91, "3").add(92, "2").add(2, "A");
  repeat(cells, 40, {"1", "2", "3"});
  cells.add(92, "2").add(2, "B").add(40, "4");
  const auto filled = payload<dxf_objects::DataTable>("DATATABLE", cells);
  ASSERT_EQ(filled.columns.size(), 2u);
  EXPECT_EQ(filled.columns[0].cells.size(), 3u);
  EXPECT_EQ(filled.columns[0].cells[2].value, DataTableCell{3.0}.value);
  EXPECT_EQ(filled.columns[1].cells.size(), 1u) << "the second column's cells end with the values";

  // The marker is in capitals here and the name is the longer one. One cell value for 180 rows
  // still gives the column.
  const auto capitals = payload<dxf_objects::DataTable>(
      "ACDBDATATABLE",
      DxfBuilder().add(100, "ACDBDATATABLE").add(90, "1").add(91, "180").add(92, "2").add(40, "1"));
  EXPECT_EQ(capitals.row_count, 180) << "a marker written in capitals is read as the marker";
  ASSERT_EQ(capitals.columns.size(), 1u);

  // The column has a name but no type, and the row count is negative. The column is kept, and the
  // count must not turn into a huge unsigned number.
  const auto negative = payload<dxf_objects::DataTable>(
      "DATATABLE", DxfBuilder().add(100, "AcDbDataTable").add(90, "1").add(91, "-1").add(2, "C"));
  ASSERT_EQ(negative.columns.size(), 1u);
  EXPECT_TRUE(negative.columns[0].cells.empty());

  DxfBuilder study;
  study.add(100, "AcDbSunStudy").add(91, "20000");
  // The first 90 is not part of a date. The six left make the pairs 10 and 11, 20 and 21, 30 and
  // 31.
  repeat(study, 90, {"1", "10", "11", "20", "21", "30", "31"});
  EXPECT_EQ(payload<dxf_objects::SunStudy>("SUNSTUDY", study).dates.size(), 3u)
      << "3 date pairs make 3 dates, not 20000";

  const auto partial = payload<dxf_objects::PartialViewingIndex>("PARTIAL_VIEWING_INDEX",
                                                                 DxfBuilder()
                                                                     .add(330, "1")
                                                                     .add(100, "OdDbPartialViewingIndex")
                                                                     .add(90, "2")
                                                                     .add(290, "1")
                                                                     .add(10, "5")
                                                                     .add(330, "9"));
  // The 90 claims 2 entries, and the values are enough for one: a 290, a 10 and a 330.
  ASSERT_EQ(partial.entries.size(), 1u);
  EXPECT_EQ(partial.entries[0].handle, 9u) << "the owner is never an entry's handle";
  EXPECT_TRUE(partial.flag);

  DxfBuilder manager;
  manager.add(100, "AcDbPersSubentManager");
  // Five single values come first. Then 2 is the count for 10 and 11, and 1 is the count for 12.
  // Both lists use the code of their own counts, so one value read too many shifts everything
  // after it.
  repeat(manager, 90, {"1", "2", "3", "4", "5", "2", "10", "11", "1", "12"});
  const auto subents = payload<dxf_objects::PersSubentManager>("ACDBPERSSUBENTMANAGER", manager);
  EXPECT_EQ(subents.data.list_a, (std::vector<int32_t>{10, 11}));
  EXPECT_EQ(subents.data.list_b, (std::vector<int32_t>{12}));

  DxfBuilder view;
  view.add(330, "1").add(100, "AcDbViewRep");      // the owner comes first
  for (int i = 0; i < 12; ++i) view.add(90, "0");  // the header's values
  // The thirteenth 90 is the node count, 2000000000, and values follow for one node only. That
  // node has one reference, the 330 with 5.
  view.add(90, "2000000000").add(90, "0").add(90, "0").add(90, "1").add(330, "5").add(90, "0").add(90, "42");
  view.add(90, "3").add(90, "150000").add(90, "0").add(90, "0");
  const auto rep = payload<dxf_objects::ViewRep>("ACDBVIEWREP", view);
  ASSERT_EQ(rep.nodes.size(), 1u) << "2e9 nodes from one pair would exhaust memory";
  const auto* spline = std::get_if<dxf_objects::ViewRepSplineGeometry>(&rep.nodes[0].geometry);
  ASSERT_NE(spline, nullptr);
  // The 150000 is kept as the file gives it, but no knot values follow, so the knot list stays
  // empty and no room is taken for it.
  EXPECT_EQ(spline->knot_info[0], 150000);
  EXPECT_TRUE(spline->knots.empty());
  EXPECT_EQ(rep.nodes[0].references.size(), 1u);

  DxfBuilder groups;
  groups.add(100, "AcDbViewRep");
  for (int i = 0; i < 13; ++i) groups.add(90, "0");  // the header's values and no nodes
  // The 90 gives one group and the 70 a handle count of 0. The seven 330s below have fixed places,
  // so only the B is left for the group's list.
  groups.add(90, "1").add(70, "0");
  for (int i = 0; i < 7; ++i) groups.add(330, "A");  // the owner, six related handles
  groups.add(330, "B");
  const auto grouped = payload<dxf_objects::ViewRep>("ACDBVIEWREP", groups);
  ASSERT_EQ(grouped.groups.size(), 1u);
  EXPECT_EQ(grouped.groups[0].handles, (std::vector<Handle>{0xB})) << "a count of 0 still reads one handle";
}

// A count only ends its list: every entry the object holds is kept, however many there are, and a
// list that holds what its count says is not noted. These lists were once cut at 4, 10,000 or
// 100,000 entries.
TEST(RenderObjectCounts, ACountNeverCutsWhatTheObjectHolds) {
  // entries is a plain function pointer that picks the list to measure out of the record. The
  // lambdas in the table capture nothing, so they convert to it.
  struct Case {
    const char* what;
    std::string_view name;
    DxfBuilder body;
    std::size_t (*entries)(const dxf_objects::RenderViewObject&);
    std::size_t expected;
  };
  DxfBuilder study;
  // The output type is 1, so there is no subset flag and the 10001 values of code 290 are all
  // hours. The dates need two 90s each.
  study.add(100, "AcDbSunStudy").add(90, "1").add(70, "1").add(91, "10001");
  for (int i = 0; i < 10001; ++i) study.add(90, "2458383").add(90, "0");
  study.add(73, "10001");
  for (int i = 0; i < 10001; ++i) study.add(290, "1");
  DxfBuilder settings;
  settings.add(100, "AcDbSectionSettings").add(90, "1").add(91, "5");
  // The three nested counts are 0, so an entry consists of these four pairs alone and the next 90
  // starts a new one.
  for (int i = 1; i <= 5; ++i) settings.add_int(90, i).add(91, "0").add(92, "0").add(93, "0");
  DxfBuilder view;
  view.add(100, "AcDbViewRep");
  for (int i = 0; i < 13; ++i) view.add(90, "0");  // the header's values and no nodes
  view.add(70, "0").add(70, "0").add(70, "0");     // the header's 16-bit values
  view.add(90, "1").add(1, "group").add(70, "10500");
  for (int i = 0; i < 7; ++i) view.add(330, "A");      // the owner, six related handles
  // The group's list holds one handle more than its count says, 10500 + 1 = 10501, just as a count
  // of 0 gave one handle in the test above.
  for (int i = 0; i < 10501; ++i) view.add(330, "B");  // the count is one less than the handles
  DxfBuilder filter;
  filter.add(100, "AcDbLayerFilter").add(90, "100001");
  for (int i = 0; i < 100001; ++i) filter.add(8, "L");
  const Case cases[] = {
      {"sun study dates and hours, the shorter of the two", "SUNSTUDY", study,
       [](const dxf_objects::RenderViewObject& r) {
         const auto& sun_study = std::get<dxf_objects::SunStudy>(r.kind);
         // The smaller size is returned, so the case passes only when neither list was cut.
         return std::min(sun_study.dates.size(), sun_study.hours.size());
       },
       10001},
      {"section settings types", "SECTION_SETTINGS", settings,
       [](const dxf_objects::RenderViewObject& r) {
         return std::get<dxf_objects::SectionSettings>(r.kind).type_settings.size();
       },
       5},
      {"view representation group handles", "ACDBVIEWREP", view,
       [](const dxf_objects::RenderViewObject& r) {
         const auto& groups = std::get<dxf_objects::ViewRep>(r.kind).groups;
         return groups.empty() ? 0 : groups[0].handles.size();
       },
       10501},
      {"layer filter names", "LAYERFILTER", filter,
       [](const dxf_objects::RenderViewObject& r) {
         return std::get<dxf_objects::LayerFilter>(r.kind).layer_names.size();
       },
       100001},
  };
  for (const Case& c : cases) {
    ReaderNotes notes;
    // The notes are filled by render inside this line, so the check of the notes has to come after
    // it.
    EXPECT_EQ(c.entries(render(c.name, c.body, true, &notes)), c.expected) << c.what;
    EXPECT_TRUE(notes.entries.empty()) << c.what;
  }
}

// A value that only a nested list or one kind of entry takes, left over, once added an empty entry per
// count up to the limit: a 47-byte data table made 100,000 columns. A list that ends before its count
// is noted once for the object, as a DWG read notes a list its streams end before its count.
TEST(RenderObjectCounts, AValueNoEntryTakesEndsTheList) {
  struct Case {
    const char* what;
    std::string_view name;
    DxfBuilder body;
    std::size_t (*entries)(const dxf_objects::RenderViewObject&);
    std::size_t expected;
  };
  // Captures nothing, so it converts to the function pointer in Case. Two rows share it.
  const auto columns = [](const dxf_objects::RenderViewObject& r) {
    return std::get<dxf_objects::DataTable>(r.kind).columns.size();
  };
  // Each row has a count of 100000 and then a value that the next entry cannot start with. In the
  // second row the two 92s do start columns, but without a row count the 40 is no cell, so the
  // list ends at 2. Ending the list at such a value keeps the size tied to the groups that are
  // there.
  const Case cases[] = {
      {"data table, a cell value and no rows", "DATATABLE",
       DxfBuilder().add(100, "AcDbDataTable").add(90, "100000").add(3, "L"), columns, 0},
      {"data table, two columns without rows and a cell value after them", "DATATABLE",
       DxfBuilder().add(100, "AcDbDataTable").add(90, "100000").add(92, "1").add(92, "1").add(40, "2"),
       columns, 2},
      {"context data manager, an entry handle and no entry count", "CONTEXTDATAMANAGER",
       DxfBuilder().add(100, "AcDbContextDataManager").add(90, "100000").add(350, "5").add(3, "x"),
       [](const dxf_objects::RenderViewObject& r) {
         return std::get<dxf_objects::ContextDataManager>(r.kind).submanagers.size();
       },
       0},
      {"point cloud color map, a name and no name count", "POINTCLOUDCOLORMAP",
       DxfBuilder()
           .add(100, "AcDbPointCloudColorMap")
           .add(70, "1")
           .add(1, "i")
           .add(1, "e")
           .add(1, "c")
           .add(90, "100000")
           .add(1, "n"),
       [](const dxf_objects::RenderViewObject& r) {
         return std::get<dxf_objects::PointCloudColorMap>(r.kind).color_schemes.size();
       },
       0},
  };
  for (const Case& c : cases) {
    ReaderNotes notes;
    const dxf_objects::RenderViewObject record = render(c.name, c.body, true, &notes);
    EXPECT_EQ(c.entries(record), c.expected) << c.what;
    // One note for the object, and the ASSERT guards the access to the first entry below.
    ASSERT_EQ(notes.entries.size(), 1u) << c.what;
    // The 0 after the name is the handle: these bodies have no group 5.
    EXPECT_EQ(notes.entries[0].text, "Object " + std::string(c.name) +
                                         " 0: a list claims more entries than the record's groups hold; the "
                                         "entries they hold are kept")
        << c.what;
  }

  DxfBuilder view;
  // After the header the thirteenth 90 claims 100000 nodes. What follows are a point and a handle
  // but no further 90, so no node can start and the list stays empty.
  view.add(100, "AcDbViewRep");
  for (int i = 0; i < 12; ++i) view.add(90, "0");  // the header's values
  view.add(90, "100000").add(10, "1").add(20, "2").add(330, "7");
  EXPECT_TRUE(payload<dxf_objects::ViewRep>("ACDBVIEWREP", view).nodes.empty())
      << "a point and a handle that no node without a type or references takes";
}

TEST(RenderObjectVbaProject, TheCompoundFileIsParsedAndKept) {
  // Builds a small compound file with one stream, so the bytes handed to the reader are well
  // formed and the stream's name can be looked for afterwards.
  CompoundContents contents;
  CompoundStream stream;
  stream.name = "PROJECT";
  stream.content = RawStream{split_into_pieces(std::vector<uint8_t>{'I', 'D', '=', '1'}, kBytePieceSize)};
  contents.root.children.push_back(CompoundNode{std::move(stream)});
  const std::vector<uint8_t> bytes = write_compound_file(contents);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  DxfBuilder b;
  b.add(100, "AcDbVbaProject").add_int(90, static_cast<int64_t>(bytes.size()));
  // A 310 takes 127 bytes here, which are 254 hexadecimal digits. The std::min in the inner loop
  // stops the last group at the end of the bytes, so it may be shorter.
  for (std::size_t at = 0; at < bytes.size(); at += 127) {
    std::string text;
    for (std::size_t i = at; i < std::min(bytes.size(), at + 127); ++i) {
      // The high half of the byte comes first: 0x4D is written as "4D". The other order would give
      // different bytes and the file would not parse.
      text += kDigits[bytes[i] >> 4];
      text += kDigits[bytes[i] & 15];
    }
    b.add(310, text);
  }
  const auto project = payload<dxf_objects::VbaProject>("VBA_PROJECT", b);
  // The contents are present only if the groups were joined back in order and parsed, and they
  // must be there before the children are counted.
  ASSERT_TRUE(project.project.contents);
  ASSERT_EQ(project.project.contents->root.children.size(), 1u);
  // A child may be of another kind than a stream, so the pointer is checked before the name is
  // read.
  const auto* kept = std::get_if<CompoundStream>(&project.project.contents->root.children[0].value);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->name, "PROJECT");

  // The marker stands alone, with no size and no 310, and payload still expects the VbaProject
  // kind.
  const auto empty = payload<dxf_objects::VbaProject>("VBA_PROJECT", DxfBuilder().add(100, "AcDbVbaProject"));
  EXPECT_FALSE(empty.project.contents) << "no data: the parser keeps nothing but never fails";
}

}  // namespace render_objects_test
}  // namespace korvidan
