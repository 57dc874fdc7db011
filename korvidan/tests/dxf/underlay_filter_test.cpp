// Underlay definitions and spatial filters, and the references of layouts, page setups and styles
// after the handle repair of a drawing whose object handles collide with entity handles.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader/layout_style_objects.h"
#include "korvidan/support/hex_values.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace underlay_filter_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// Runs one object reader over the groups of a single record and returns what it built. The body
// holds no opening group 0, since the readers start after it. A failed read is reported and gives
// a default Record, so the caller's checks still have an object to look at.
template <class Record, class Read>
Record read_record(const DxfBuilder& body, DxfForm form, Read read) {
  // Copied because callers read the same body in both forms, and the closing group must not pile
  // up in it.
  DxfBuilder groups = body;
  groups.add(0, "NEXT");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups, form);
  Result<Record> record = read(reader);
  EXPECT_TRUE(record) << record.error().to_string();
  Result<std::optional<CodePair>> next = reader.next_pair();
  // Object readers stop at the next group 0 and must leave it unread; if they swallowed it, the
  // caller would miss the start of the following record.
  EXPECT_TRUE(next && *next && (*next)->is(0, "NEXT")) << "the next record's group 0 is given back";
  return record ? std::move(*record) : Record{};
}

TEST(UnderlayDefinitionReader, KindFromTheNameAndTheLastGroups) {
  struct Case {
    const char* name;
    uint8_t kind;
  } cases[] = {{"PDFDEFINITION", 0}, {"DWFDEFINITION", 1}, {"DGNDEFINITION", 2}};
  // The body is the same for the three names, so the kind can come only from the name passed in,
  // not from the .dgn extension. The 91 inside the reactors braces is no owner candidate, and "zz"
  // is not hexadecimal, so it leaves 92 in place. Of the two group 1 values the later one wins.
  const DxfBuilder body = DxfBuilder()
                              .add(5, "90")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "91")
                              .add(102, "}")
                              .add(330, "92")  // the last valid 330 is the owner
                              .add(330, "zz")
                              .add(1, "C:\\old.dgn")
                              .add(1, "C:\\a.dgn")
                              .add(2, "Default");
  for (const Case& c : cases) {
    for (const DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
      SCOPED_TRACE(std::string(c.name) + " / " + orvane::testing::dxf_form_name(form));
      const UnderlayDefinition definition = read_record<UnderlayDefinition>(
          body, form, [&](DxfCodeReader& r) { return read_underlay_definition(r, c.name); });
      EXPECT_EQ(definition.kind, c.kind);
      EXPECT_EQ(definition.handle, 0x90u);
      EXPECT_EQ(definition.owner, 0x92u);
      EXPECT_EQ(definition.file_name, "C:\\a.dgn");
      EXPECT_EQ(definition.name, "Default");
    }
  }
}

// Appends count group 40 values rising by one: count 3 and first 1.0 add 1, 2 and 3. The builder
// is taken by value, so the caller's own is not changed.
DxfBuilder forty_values(DxfBuilder b, int count, double first) {
  for (int i = 0; i < count; ++i) b.add_real(40, first + i);
  return b;
}

// Rows 0-2 from twelve values starting at `first`, row 3 (0, 0, 0, 1).
Matrix4 rows_from(double first) {
  // Stored row by row: indices 0 to 11 take the values, 12 to 15 the fixed last row, which is not
  // in the file. rows_from(13.0) therefore holds 13 to 24, the second twelve of a run that starts
  // at 1.
  Matrix4 m;
  for (int i = 0; i < 12; ++i) m.m[static_cast<std::size_t>(i)] = first + i;
  m.m[12] = m.m[13] = m.m[14] = 0.0;
  m.m[15] = 1.0;
  return m;
}

TEST(SpatialFilterReader, BoundaryPlaneClipsAndTransforms) {
  struct Case {
    const char* why;
    DxfBuilder body;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*check)(const SpatialFilter&);
  };
  // Group 40 has two meanings, told apart by order. After a 72 of 1 the first 40 is the front clip
  // distance; the others fill the inverse block transform with twelve values, then the clip
  // transform with twelve more. In the second case 0.5 is the distance, 1 to 12 and 13 to 24 are
  // the matrices, and 25 and 26 are left over.
  const Case cases[] = {
      {"boundary from 10/20 pairs; a lone 10 is replaced, a lone 20 adds nothing",
       DxfBuilder()
           .add(20, "9")
           .add(10, "1")
           .add(20, "2")
           .add(10, "7")
           .add(10, "3")
           .add(20, "4")
           .add(70, "5")  // the count is not used
           .add(11, "1")
           .add(21, "2")
           .add(31, "3")
           .add(210, "0")
           .add(220, "1")
           .add(230, "0")
           .add(41, "2.5")
           .add(71, "0"),
       [](const SpatialFilter& f) {
         // The leading 20 has no 10 before it and is ignored. 10 and 20 then give (1, 2); the 7
         // waits for a 20 but is replaced by 3, which pairs with 4.
         EXPECT_EQ(f.boundary, (std::vector<Vector2>{{1, 2}, {3, 4}}));
         EXPECT_EQ(f.origin, (Vector3{1, 2, 3}));
         EXPECT_EQ(f.normal, (Vector3{0, 1, 0}));
         EXPECT_EQ(f.back_clip_distance, std::optional<double>(2.5)) << "without group 73";
         EXPECT_FALSE(f.front_clip_distance);
         EXPECT_FALSE(f.display_boundary);
         EXPECT_EQ(f.inverse_block_transform, Matrix4());
       }},
      {"front clip, then both transforms", forty_values(DxfBuilder().add(72, "1").add(40, "0.5"), 26, 1.0),
       [](const SpatialFilter& f) {
         EXPECT_EQ(f.front_clip_distance, std::optional<double>(0.5));
         EXPECT_EQ(f.inverse_block_transform, rows_from(1.0));
         EXPECT_EQ(f.clip_transform, rows_from(13.0)) << "values beyond the 24th are dropped";
         // There is no group 71 in this case, so true is the default; the first case needs an
         // explicit 0 to turn it off.
         EXPECT_TRUE(f.display_boundary);
       }},
      {"no front clip: every 40 is a transform value", forty_values(DxfBuilder().add(72, "0"), 24, 1.0),
       [](const SpatialFilter& f) {
         EXPECT_FALSE(f.front_clip_distance);
         EXPECT_EQ(f.inverse_block_transform, rows_from(1.0));
         EXPECT_EQ(f.clip_transform, rows_from(13.0));
       }},
      {"front clip and eleven values: both transforms stay identity",
       forty_values(DxfBuilder().add(72, "1"), 12, 1.0),
       [](const SpatialFilter& f) {
         EXPECT_EQ(f.front_clip_distance, std::optional<double>(1.0));
         // Of the twelve values the first went to the clip distance. Eleven are one short of a
         // matrix, and a partial matrix is not applied.
         EXPECT_EQ(f.inverse_block_transform, Matrix4());
         EXPECT_EQ(f.clip_transform, Matrix4());
       }},
      {"a 72 after the first transform value does not take a front clip",
       forty_values(DxfBuilder(), 12, 1.0).add(72, "1").add(40, "99").add(71, "2"),
       [](const SpatialFilter& f) {
         EXPECT_FALSE(f.front_clip_distance);
         EXPECT_EQ(f.inverse_block_transform, rows_from(1.0));
         // The 99 counts as the thirteenth transform value, the only one of the second matrix, so
         // that matrix stays identity.
         EXPECT_EQ(f.clip_transform, Matrix4());
         EXPECT_TRUE(f.display_boundary);
       }},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      c.check(read_record<SpatialFilter>(c.body, form, read_spatial_filter_object));
    }
  }
}

// A drawing whose layout, page setup and underlay definition share handles with entities: the
// entities keep their handles, the objects move, and every reference to a moved object follows it,
// while the references to entities and block records keep theirs.
TEST(LayoutStyleHandleRepair, ReferencesFollowRenumberedObjects) {
  DxfBuilder file;
  file.section("ENTITIES");
  // 50 and 52 are used again by the layout and the page setup below. 51 belongs to an entity
  // alone, so references to it show what must not change.
  for (const char* handle : {"50", "51", "52"}) {
    file.add(0, "LINE").add(5, handle).add(8, "0").add_point(10, 0, 0).add_point(11, 1, 1);
  }
  // The role of a reference decides what it follows. Group 330 is a reactor inside the braces, the
  // owner before the first subclass marker and the block record after AcDbLayout. The layout and
  // the page setup name each other, so the layout points forward to an object that is read, and
  // renumbered, after it.
  file.end_section()
      .section("OBJECTS")
      .add(0, "LAYOUT")
      .add(5, "50")
      .add(102, "{ACAD_XDICTIONARY")
      .add(360, "52")
      .add(102, "}")
      .add(102, "{ACAD_REACTORS")
      .add(330, "52")
      .add(102, "}")
      .add(330, "52")
      .add(100, "AcDbPlotSettings")
      .add(333, "52")
      .add(100, "AcDbLayout")
      .add(1, "Layout1")
      .add(330, "51")  // a block record (here an entity's handle): kept
      .add(331, "51")  // the last active viewport, an entity: kept
      .add(0, "PLOTSETTINGS")
      .add(5, "52")
      .add(102, "{ACAD_REACTORS")
      .add(330, "50")
      .add(102, "}")
      .add(330, "50")
      .add(0, "TABLESTYLE")
      .add(5, "71")
      .add(330, "50")
      .add(0, "MLEADERSTYLE")
      .add(5, "72")
      .add(330, "52")
      .add(0, "MLINESTYLE")
      .add(5, "73")
      .add(330, "52")
      .add(0, "PDFDEFINITION")
      .add(5, "74")
      .add(330, "50")
      .add(0, "SPATIAL_FILTER")
      .add(5, "75")
      .add(330, "52")
      .end_section()
      .eof();
  for (const DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(file, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const Document& document = outcome->document;
    Handle layout_handle = 0;
    Handle settings_handle = 0;
    // The new handles are not fixed by the test, so the two moved objects are found by type; the
    // file has one of each. Zero means not found.
    for (const auto& [handle, object] : document.objects) {
      if (object.holds<Layout>()) layout_handle = handle;
      if (object.holds<PlotSettings>()) settings_handle = handle;
    }
    ASSERT_NE(layout_handle, 0u);
    ASSERT_NE(settings_handle, 0u);
    EXPECT_NE(layout_handle, 0x50u) << "the entity keeps 0x50";
    EXPECT_NE(settings_handle, 0x52u) << "the entity keeps 0x52";
    // The lines must still be found under their old handles, so it is the objects that gave way.
    for (const Handle entity : {0x50u, 0x51u, 0x52u}) EXPECT_NE(document.entity(entity), nullptr);

    const Layout& layout = document.objects.at(layout_handle).get<Layout>();
    EXPECT_EQ(layout.xdictionary, std::optional<Handle>(settings_handle));
    EXPECT_EQ(layout.reactors, std::vector<Handle>{settings_handle});
    EXPECT_EQ(layout.owner, settings_handle);
    EXPECT_EQ(layout.shade_plot_handle, settings_handle);
    ASSERT_TRUE(layout.plot_setting_groups);
    // The plot settings of a layout are also kept as groups of text. Group 333 is the first of
    // them, and its hexadecimal text must be rewritten along with shade_plot_handle, or the two
    // would name different objects.
    EXPECT_EQ(layout.plot_setting_groups->at(0).second, format_handle_hex(settings_handle));
    EXPECT_EQ(layout.block_record_handle, 0x51u);
    EXPECT_EQ(layout.viewport_handle, 0x51u);

    const PlotSettings& settings = document.objects.at(settings_handle).get<PlotSettings>();
    // The reverse direction: the page setup's owner and reactor were written as 50 and must now
    // name the moved layout, not the line that kept 50.
    EXPECT_EQ(settings.owner, layout_handle);
    EXPECT_EQ(settings.reactors, std::vector<Handle>{layout_handle});
    // Handles 71 to 75 collide with nothing, so these objects are looked up under the handles in
    // the file. Only their owners change: 50 becomes the layout's new handle, 52 the page setup's.
    EXPECT_EQ(document.objects.at(0x71).get<TableStyle>().owner, layout_handle);
    EXPECT_EQ(document.objects.at(0x72).get<MLeaderStyle>().owner, settings_handle);
    EXPECT_EQ(document.objects.at(0x73).get<MLineStyle>().owner, settings_handle);
    EXPECT_EQ(document.objects.at(0x74).get<UnderlayDefinition>().owner, layout_handle);
    EXPECT_EQ(document.objects.at(0x75).get<SpatialFilter>().owner, settings_handle);
  }
}

}  // namespace underlay_filter_test
}  // namespace korvidan
