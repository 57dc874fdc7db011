/*
 * Pins down what a newly built Document holds: symbol tables, header variables, the dictionary
 * tree with its styles, and class records. These parts refer to each other by handle, so the same
 * numbers recur across the tests, and moving one record to another handle means changing each
 * place that names it. The highest handle in use is 47, so next_handle and the header's handseed
 * both start at 48. The last test empties the tables first and checks that add_required_records
 * restores only what is lacking and then repairs the header's handles.
 */
#include <algorithm>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"

namespace korvidan {
namespace document_defaults_test {

// Reduces a table to name and handle pairs in table order, so one comparison catches a missing,
// extra, reordered or renumbered record.
template <class Record>
std::vector<std::pair<std::string, Handle>> names_and_handles(const SymbolTable<Record>& table) {
  std::vector<std::pair<std::string, Handle>> out;
  for (const Record& r : table) out.emplace_back(r.name, r.handle);
  return out;
}

using Named = std::vector<std::pair<std::string, Handle>>;

TEST(DocumentDefaults, TablesHoldExactlyTheStandardRecords) {
  const Document doc;
  EXPECT_EQ(names_and_handles(doc.layers), (Named{{"0", 16}}));
  EXPECT_EQ(names_and_handles(doc.line_types), (Named{{"Continuous", 17}, {"ByLayer", 18}, {"ByBlock", 19}}));
  EXPECT_EQ(names_and_handles(doc.text_styles), (Named{{"Standard", 20}}));
  // The handles skip from 21 to 24 and then to 27 because each block record is followed by two
  // handles for its begin and end: 22 and 23, then 25 and 26.
  EXPECT_EQ(names_and_handles(doc.block_records), (Named{{"*Model_Space", 21}, {"*Paper_Space", 24}}));
  EXPECT_EQ(names_and_handles(doc.dim_styles), (Named{{"Standard", 27}}));
  EXPECT_EQ(names_and_handles(doc.app_ids),
            (Named{{"ACAD", 28}, {"AcadAnnotative", 29}, {"AcCmTransparency", 30}}));
  EXPECT_EQ(names_and_handles(doc.vports), (Named{{"*Active", 31}}));
  EXPECT_TRUE(doc.views.empty());
  EXPECT_TRUE(doc.ucss.empty());
  EXPECT_TRUE(doc.vport_entity_headers.empty());

  // Table control objects: 1, 2, 3, then 5 to 11 (4 is not used).
  EXPECT_EQ(doc.block_records.handle, 1u);
  EXPECT_EQ(doc.layers.handle, 2u);
  EXPECT_EQ(doc.text_styles.handle, 3u);
  EXPECT_EQ(doc.line_types.handle, 5u);
  EXPECT_EQ(doc.views.handle, 6u);
  EXPECT_EQ(doc.ucss.handle, 7u);
  EXPECT_EQ(doc.vports.handle, 8u);
  EXPECT_EQ(doc.app_ids.handle, 9u);
  EXPECT_EQ(doc.dim_styles.handle, 10u);
  EXPECT_EQ(doc.vport_entity_headers.handle, 11u);

  const Layer& zero = *doc.layer("0");
  EXPECT_EQ(zero.linetype, "Continuous");
  EXPECT_EQ(zero.color, EntityColor::from_index(7));
  EXPECT_EQ(zero.line_weight, LineWeight::default_weight());
  EXPECT_FALSE(zero.off || zero.frozen || zero.locked || zero.frozen_in_new_viewports);
  EXPECT_TRUE(zero.plot);
  EXPECT_EQ(zero.transparency, 0);

  const LineType& continuous = doc.line_types.at(0);
  EXPECT_EQ(continuous.description, "Solid line");
  EXPECT_TRUE(continuous.elements.empty());
  for (const char* name : {"ByLayer", "ByBlock"}) {
    const LineType& lt = *doc.line_types.get(name);
    EXPECT_TRUE(lt.description.empty() && lt.elements.empty()) << name;
    EXPECT_EQ(lt.alignment, U'A') << name;
    EXPECT_EQ(lt.pattern_length, 0.0) << name;
  }

  // Lookup by name ignores case: "standard" finds "Standard", as "*MODEL_SPACE" finds
  // "*Model_Space" below.
  const TextStyle& standard = *doc.text_style("standard");
  EXPECT_EQ(standard.font_file, "txt");
  EXPECT_EQ(standard.big_font_file, "");
  EXPECT_EQ(standard.width_factor, 1.0);
  EXPECT_EQ(standard.last_height, 2.5);
  EXPECT_EQ(standard.oblique_angle, 0.0);

  const BlockRecord& model = *doc.block_record("*MODEL_SPACE");
  EXPECT_EQ(model.block_entity_handle, 22u);
  EXPECT_EQ(model.end_block_handle, 23u);
  // The link runs both ways: layout 45 names block record 21 as its own, and layout 46 names 24.
  // The test of the objects checks the other direction.
  EXPECT_EQ(model.layout_handle, 45u);
  EXPECT_TRUE(model.entity_handles.empty());
  EXPECT_TRUE(model.explodable);
  const BlockRecord& paper = *doc.block_record("*Paper_Space");
  EXPECT_EQ(paper.block_entity_handle, 25u);
  EXPECT_EQ(paper.end_block_handle, 26u);
  EXPECT_EQ(paper.layout_handle, 46u);
  EXPECT_EQ(doc.entity(22), nullptr) << "BLOCK and ENDBLK handles are only reserved";

  const DimStyle& dim = *doc.dim_styles.get("Standard");
  // 20 is the handle of the "Standard" text style in the table above.
  EXPECT_EQ(dim.dimtxsty_handle, 20u);
  // 46 is the character code of the point; the header holds the same separator as U'.'.
  EXPECT_EQ(dim.dimdsep, 46);
  EXPECT_EQ(dim.dimjogang, std::numbers::pi / 4.0);
  EXPECT_TRUE(dim.dimsah);
  EXPECT_EQ(dim.dimpost, "<>");
  // DimStyle::standard() knows nothing of the document's handles, so the two that depend on it are
  // filled in before whole records are compared.
  DimStyle expected_dim = DimStyle::standard();
  expected_dim.handle = 27;
  expected_dim.dimtxsty_handle = 20;
  EXPECT_EQ(dim, expected_dim) << "nothing else differs from the standard style";

  // A default-built VPort needs only its handle set to equal the document's record.
  VPort expected_active;
  expected_active.handle = 31;
  EXPECT_EQ(doc.vports.at(0), expected_active);
  EXPECT_EQ(expected_active.upper_right, (Vector2{1, 1}));
  EXPECT_EQ(expected_active.view_height, 10.0);
}

TEST(DocumentDefaults, HeaderChangesOnlyTheHandles) {
  const Document doc;
  // Starts from a default header and sets handles only. Comparing the whole structure at the end
  // then shows that building a document changes no other variable; a new handle variable that the
  // document fills in needs a line here too.
  HeaderVariables want;
  want.block_control_handle = 1;
  want.layer_control_handle = 2;
  want.style_control_handle = 3;
  want.linetype_control_handle = 5;
  want.view_control_handle = 6;
  want.ucs_control_handle = 7;
  want.vport_control_handle = 8;
  want.appid_control_handle = 9;
  want.dimstyle_control_handle = 10;
  want.viewport_entity_header_control_handle = 11;
  want.named_objects_dictionary_handle = 12;
  want.clayer_handle = 16;
  want.continuous_linetype_handle = 17;
  // The current linetype is ByLayer, so it shares handle 18 with the ByLayer variable below.
  want.celtype_handle = 18;
  want.bylayer_linetype_handle = 18;
  want.byblock_linetype_handle = 19;
  want.textstyle_handle = 20;
  want.model_space_block_handle = 21;
  want.paper_space_block_handle = 24;
  want.dimstyle_handle = 27;
  want.dimtxsty_handle = 20;
  // The three dimension linetypes all point to ByBlock, handle 19.
  want.dimltype_handle = 19;
  want.dimltex1_handle = 19;
  want.dimltex2_handle = 19;
  want.group_dictionary_handle = 32;
  want.mlinestyle_dictionary_handle = 33;
  want.layout_dictionary_handle = 34;
  want.plotsettings_dictionary_handle = 35;
  want.plotstyle_dictionary_handle = 36;
  want.material_dictionary_handle = 37;
  want.color_dictionary_handle = 38;
  want.visualstyle_dictionary_handle = 39;
  // 42 is the "Standard" multiline style, the entry of dictionary 33.
  want.cmlstyle_handle = 42;
  // One above the highest handle in use, the placeholder at 47. A lower seed would hand out a
  // handle that is already taken.
  want.handseed = 48;
  EXPECT_TRUE(doc.header == want);
  EXPECT_EQ(doc.next_handle, 48u);
  EXPECT_EQ(doc.version, DwgVersion::AC1032);
  EXPECT_EQ(Document::with_version(DwgVersion::AC1015).version, DwgVersion::AC1015);
}

TEST(DocumentDefaults, FreshHeaderValues) {
  const HeaderVariables h;
  // A header on its own starts at 1; the Document raises this to 48 once its records have their
  // handles.
  EXPECT_EQ(h.handseed, 1u);
  // A minimum above the maximum marks an empty extent: taking the minimum and maximum with a first
  // point such as (1, 2, 3) gives that point for both corners.
  EXPECT_EQ(h.extmin, (Vector3{1e20, 1e20, 1e20}));
  EXPECT_EQ(h.extmax, (Vector3{-1e20, -1e20, -1e20}));
  EXPECT_EQ(h.clayer, "0");
  EXPECT_EQ(h.celtype, "ByLayer");
  EXPECT_EQ(h.textstyle, "Standard");
  EXPECT_EQ(h.dwgcodepage, "ANSI_1252");
  EXPECT_EQ(h.cannoscale, "1:1");
  EXPECT_EQ(h.treedepth, 3020);
  EXPECT_EQ(h.timezone, -8000);
  EXPECT_EQ(h.dimdsep, U'.');
  EXPECT_EQ(h.latitude, 37.795);
  EXPECT_EQ(h.longitude, -122.394);
  EXPECT_EQ(h.limmax, (Vector2{0, 0}));
  EXPECT_EQ(h.plimmax, (Vector2{0, 0}));
  EXPECT_EQ(h.dimclrd, EntityColor::by_block());
  EXPECT_EQ(h.cecolor, EntityColor::by_layer());
}

TEST(DocumentDefaults, ObjectsAreTheDictionaryTreeWithItsStyles) {
  const Document doc;
  // The root dictionary, its ten children (32 to 41), three styles (42 to 44), two layouts (45 and
  // 46) and one placeholder (47) make 17.
  ASSERT_EQ(doc.objects.size(), 17u);
  // Objects are stored under their handle and also carry it themselves, and the two must agree.
  for (const auto& [key, object] : doc.objects) EXPECT_EQ(object_handle(object), key);

  // Returns a copy. std::get throws if the object is of another type, so the lambda also checks
  // the type.
  const auto dictionary = [&](Handle h) { return std::get<Dictionary>(*doc.object(h)); };
  const Dictionary root = dictionary(12);
  // Owner 0 means that the root has no owner.
  EXPECT_EQ(root.owner, 0u);
  EXPECT_EQ(root.entries, (std::vector<DictionaryEntry>{{"ACAD_GROUP", 32},
                                                        {"ACAD_MLINESTYLE", 33},
                                                        {"ACAD_LAYOUT", 34},
                                                        {"ACAD_PLOTSETTINGS", 35},
                                                        {"ACAD_PLOTSTYLENAME", 36},
                                                        {"ACAD_MATERIAL", 37},
                                                        {"ACAD_COLOR", 38},
                                                        {"ACAD_VISUALSTYLE", 39},
                                                        {"ACAD_MLEADERSTYLE", 40},
                                                        {"ACAD_TABLESTYLE", 41}}));
  struct Child {
    Handle handle;
    std::vector<DictionaryEntry> entries;
  };
  // Handle 36 is left out because it is a DictionaryWithDefault, which the lambda above cannot
  // read; it is checked separately below.
  const Child children[] = {{32, {}},
                            {33, {{"Standard", 42}}},
                            {34, {{"Model", 45}, {"Layout1", 46}}},
                            {35, {}},
                            {37, {}},
                            {38, {}},
                            {39, {}},
                            {40, {{"Standard", 43}}},
                            {41, {{"Standard", 44}}}};
  for (const Child& c : children) {
    const Dictionary d = dictionary(c.handle);
    EXPECT_EQ(d.owner, 12u) << c.handle;
    EXPECT_EQ(d.entries, c.entries) << c.handle;
    EXPECT_EQ(d.cloning, 1) << c.handle;
  }

  const auto& plot_styles = std::get<DictionaryWithDefault>(*doc.object(36));
  EXPECT_EQ(plot_styles.owner, 12u);
  EXPECT_EQ(plot_styles.entries, (std::vector<DictionaryEntry>{{"Normal", 47}}));
  // The default is the same object as the "Normal" entry, and that placeholder names 36 as its
  // owner in turn.
  EXPECT_EQ(plot_styles.default_handle, 47u);
  EXPECT_EQ(std::get<PlaceHolder>(*doc.object(47)), (PlaceHolder{47, 36}));

  // The standard style comes without a place in the document, so handle and owner are set before
  // comparing. The owner 33 is the dictionary that lists it.
  MLineStyle mline = MLineStyle::standard();
  mline.handle = 42;
  mline.owner = 33;
  EXPECT_EQ(std::get<MLineStyle>(*doc.object(42)), mline);

  const auto& mleader = (*doc.object(43)).get<MLeaderStyle>();
  EXPECT_EQ(mleader.owner, 40u);
  EXPECT_EQ(mleader.text_style_handle, 20u);
  EXPECT_EQ(mleader.name, "Standard");
  EXPECT_EQ(mleader.dogleg_length, 0.36);
  EXPECT_EQ(mleader.landing_gap, 0.09);
  EXPECT_EQ(mleader.arrowhead_size, 0.18);
  EXPECT_EQ(mleader.text_height, 0.18);
  EXPECT_EQ(mleader.break_gap, 0.125);
  EXPECT_FALSE(mleader.spare_handle1 || mleader.spare_handle2 || mleader.spare_handle3);

  const auto& table = (*doc.object(44)).get<TableStyle>();
  EXPECT_EQ(table.owner, 41u);
  EXPECT_EQ(table.name, "Standard");
  // Every cell style names the text style twice, by name and by handle, and both must mean the
  // same record.
  for (const TableCellStyle& cell : table.cell_styles) {
    EXPECT_EQ(cell.text_style_name, "Standard");
    EXPECT_EQ(cell.text_style_handle, 20u);
  }

  const auto& model = (*doc.object(45)).get<Layout>();
  EXPECT_EQ(model.name, "Model");
  EXPECT_EQ(model.owner, 34u);
  EXPECT_EQ(model.block_record_handle, 21u);
  EXPECT_EQ(model.layout_flags, 1);
  EXPECT_EQ(model.tab_order, 0);
  const auto& layout1 = (*doc.object(46)).get<Layout>();
  EXPECT_EQ(layout1.name, "Layout1");
  EXPECT_EQ(layout1.block_record_handle, 24u);
  EXPECT_EQ(layout1.layout_flags, 0);
  EXPECT_EQ(layout1.tab_order, 1);

  // The block records reserve handles for their begin and end, yet no entity is stored, so
  // registering finds nothing and the index stays empty.
  EXPECT_TRUE(doc.entities.empty());
  EXPECT_TRUE(doc.register_entities().empty());
  EXPECT_TRUE(doc.entity_index.empty());
}

TEST(DocumentDefaults, ClassesAreTheSixDocumentClassesThenTheDefaults) {
  const Document doc;
  const std::vector<ClassRecord>& records = doc.classes.records;
  ASSERT_EQ(records.size(), kDefaultClassCount);
  const char* const first_six[] = {"ACDBDICTIONARYWDFLT", "DICTIONARYVAR", "LAYOUT",
                                   "ACDBPLACEHOLDER",     "PLOTSETTINGS",  "SCALE"};
  // Builds the expected order by the rule itself: the six fixed names, then each default class
  // that is not among them, in the order of default_classes().
  std::vector<std::string> expected_order(std::begin(first_six), std::end(first_six));
  for (const DefaultClass& d : default_classes()) {
    // The search covers only the first six names, not those appended since. The iterators are
    // taken anew in each round because emplace_back may move the vector's storage.
    if (std::find(expected_order.begin(), expected_order.begin() + 6, std::string(d.dxf_name)) ==
        expected_order.begin() + 6) {
      expected_order.emplace_back(d.dxf_name);
    }
  }
  // Stops the test on a length mismatch, so the loop below cannot index past either list.
  ASSERT_EQ(expected_order.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].dxf_name, expected_order[i]) << i;
    // Class numbers follow the position, starting at 500: SCALE at index 5 gets 505 and MESH at
    // index 6 gets 506. Inserting a class renumbers those after it.
    EXPECT_EQ(records[i].class_number, static_cast<int16_t>(500 + i)) << i;
  }
  const ClassRecord& scale = records[5];
  EXPECT_EQ(scale.class_name, "AcDbScale");
  EXPECT_EQ(scale.application_name, "ObjectDBX Classes");
  EXPECT_EQ(scale.proxy_flags, 0)
      << "the document's own registration comes first; the default's 1153 is skipped";
  // MESH is the first default class that the six names do not cover, so it follows them directly.
  const ClassRecord& mesh = records[6];
  EXPECT_EQ(mesh.dxf_name, "MESH");
  EXPECT_EQ(mesh.application_name, "AcDbSubDMesh|Description: AutoCAD subD mesh");
  EXPECT_EQ(mesh.proxy_flags, 4095);
  EXPECT_TRUE(mesh.is_entity);
  EXPECT_EQ(mesh.item_class_id, 498);
  EXPECT_TRUE(doc.classes.contains("mesh"));
}

// After a DWG read the tables hold the file's records; the records a drawing needs that the file
// lacks come back under new handles, and the header's handles that name nothing follow them.
TEST(DocumentDefaults, RequiredRecordsFillOnlyWhatTheTablesLack) {
  struct Case {
    bool file_has_standard_records;  // layer "0" and the three linetypes
    bool current_styles_held;        // the header's text and dimension styles are records of the file
    // The tables as expected after the call. When the file has the standard records, line_types
    // also serves as input, since nothing may be added to it.
    Named layers, line_types, text_styles, dim_styles;
    const char* why;
  };
  // clang-format off
  const Case cases[] = {
      {true, true, {{"0", 0x10}}, {{"ByBlock", 0x14}, {"ByLayer", 0x15}, {"Continuous", 0x16}},
       {{"Notes", 0x11}}, {{"ISO-25", 0x27}}, "a file with every needed record gets none"},
      {true, false, {{"0", 0x10}}, {{"ByBlock", 0x14}, {"ByLayer", 0x15}, {"Continuous", 0x16}},
       {{"Notes", 0x11}, {"Standard", 0x100}}, {{"ISO-25", 0x27}, {"Standard", 0x101}},
       "current styles the file lacks: the two standard styles"},
      {false, true, {{"0", 0x100}}, {{"ByBlock", 0x101}, {"ByLayer", 0x102}, {"Continuous", 0x103}},
       {{"Notes", 0x11}}, {{"ISO-25", 0x27}}, "no layer or linetype: the four that every drawing holds"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Document doc;
    // Replaces the defaults of a new document with empty tables, as if only the file's own records
    // had been read.
    doc.layers.clear();
    doc.line_types.clear();
    doc.text_styles.clear();
    doc.dim_styles.clear();
    doc.app_ids.clear();
    doc.vports.clear();
    // Above every handle the cases give to the file's records, so a handle of 0x100 or more in a
    // result marks a record that the call added.
    doc.next_handle = 0x100;
    doc.header.handseed = 0x100;
    HeaderVariables& h = doc.header;
    // Clears the handles left by the new document. Otherwise old values such as 16 for the layer
    // could hide a handle that the call fails to set.
    h.clayer_handle = h.celtype_handle = h.bylayer_linetype_handle = h.byblock_linetype_handle = 0;
    h.continuous_linetype_handle = 0;
    if (c.file_has_standard_records) {
      Layer zero = Layer::layer_zero();
      zero.handle = h.clayer_handle = 0x10;
      static_cast<void>(doc.layers.add(zero));
      for (const auto& [name, handle] : c.line_types) {
        LineType type;
        type.name = name;
        type.handle = handle;
        static_cast<void>(doc.line_types.add(type));
      }
      h.byblock_linetype_handle = 0x14;
      h.celtype_handle = h.bylayer_linetype_handle = 0x15;
      h.continuous_linetype_handle = 0x16;
    }
    TextStyle notes;
    notes.name = "Notes";
    notes.handle = 0x11;
    static_cast<void>(doc.text_styles.add(notes));
    DimStyle iso;
    iso.name = "ISO-25";
    iso.handle = 0x27;
    static_cast<void>(doc.dim_styles.add(iso));
    // 0x99 and 0x98 belong to no record in the tables. Such a dangling handle is what makes the
    // call add the "Standard" style.
    h.textstyle_handle = c.current_styles_held ? 0x11 : 0x99;
    h.dimstyle_handle = c.current_styles_held ? 0x27 : 0x98;

    doc.add_required_records();
    // New handles are given in the order layer, linetypes, text style, dimension style. In the
    // last case the layer gets 0x100 and the linetypes 0x101 to 0x103; in the second only the
    // styles are lacking, so they get 0x100 and 0x101.
    EXPECT_EQ(names_and_handles(doc.layers), c.layers);
    EXPECT_EQ(names_and_handles(doc.line_types), c.line_types);
    EXPECT_EQ(names_and_handles(doc.text_styles), c.text_styles);
    EXPECT_EQ(names_and_handles(doc.dim_styles), c.dim_styles);
    EXPECT_TRUE(doc.app_ids.empty()) << "no application id is needed";
    EXPECT_TRUE(doc.vports.empty()) << "no viewport is needed";
    // Whether a record came from the file or was just added, the header must name the handle the
    // table now holds.
    EXPECT_EQ(h.clayer_handle, doc.layers.get("0")->handle);
    EXPECT_EQ(h.celtype_handle, doc.line_types.get("ByLayer")->handle);
    EXPECT_EQ(h.bylayer_linetype_handle, doc.line_types.get("ByLayer")->handle);
    EXPECT_EQ(h.byblock_linetype_handle, doc.line_types.get("ByBlock")->handle);
    EXPECT_EQ(h.continuous_linetype_handle, doc.line_types.get("Continuous")->handle);
    // A handle that names a record of the file stays as it is, even though that style is not
    // "Standard"; a dangling one moves to the added style.
    EXPECT_EQ(h.textstyle_handle, c.current_styles_held ? 0x11u : 0x100u);
    EXPECT_EQ(h.dimstyle_handle, c.current_styles_held ? 0x27u : 0x101u);
  }
}

}  // namespace
}  // namespace korvidan
