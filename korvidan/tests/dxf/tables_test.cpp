// The TABLES reader: the table framework, keys and duplicates, and the records of the nine tables.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/support/hex_values.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace tables_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// A drawing whose TABLES section holds the given groups. A read ends with the handle repair, which
// moves objects off handles that records use; fixtures whose handles would meet those of a new
// document's default objects take handles above them.
DxfBuilder tables_section(const DxfBuilder& body) {
  // Closes the section and adds the end marker, so the body must hold whole tables. Tests that
  // need an open table, a missing ENDSEC or several sections build their own groups and go
  // straight to read_groups_ok.
  DxfBuilder b;
  b.section("TABLES").append(body).end_section().eof();
  return b;
}

// A failed read is reported here as a non-fatal failure, and the caller goes on with an empty
// outcome. The error text is only asked for when the expectation fails, since gtest evaluates the
// streamed message in that case alone.
DxfReadOutcome read_groups_ok(const DxfBuilder& groups, DxfForm form = DxfForm::Text) {
  Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(groups, form);
  EXPECT_TRUE(outcome) << outcome.error().to_string();
  return outcome ? std::move(*outcome) : DxfReadOutcome{};
}

// Wraps the body in one TABLES section before reading it. The form only changes how the groups are
// encoded, so the same body can be read as text and as either binary layout and the results
// compared.
DxfReadOutcome read_tables(const DxfBuilder& body, DxfForm form = DxfForm::Text) {
  return read_groups_ok(tables_section(body), form);
}

// One table with one record made of the given groups.
DxfBuilder one_record(std::string_view table, const DxfBuilder& groups) {
  // The table name also serves as the type of the record, because a table takes only records whose
  // group 0 repeats its own name. The groups should hold no group 0, which would end the record
  // early.
  DxfBuilder b;
  b.table(table).add(0, table).append(groups).end_table();
  return b;
}

// Compares whole texts, so a note whose wording changes by one character is no longer found. An
// empty text matches only a note that is itself empty.
bool has_note(const Document& document, std::string_view text) {
  for (const ReaderNote& note : document.notes.entries) {
    if (note.text == text) return true;
  }
  return false;
}

// Gives the keys in table order, which lets a test check both the folding of names to upper case
// and the place of each record. A key is not the record's name: it can hold a NUL and a suffix
// after it.
template <class Record>
std::vector<std::string> keys_of(const SymbolTable<Record>& table) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < table.size(); ++i) keys.push_back(table.key_at(i));
  return keys;
}

// The fresh document is the baseline. Layer "0" is asserted to exist in it first, since otherwise
// a layer count of zero after the read would prove nothing about the file's table replacing the
// defaults.
TEST(TablesSectionTest, ATableReplacesTheDefaultsOfItsKind) {
  const Document fresh;
  ASSERT_TRUE(fresh.layers.get("0"));
  DxfReadOutcome empty = read_tables(DxfBuilder().table("LAYER", "2").end_table());
  EXPECT_EQ(empty.document.layers.size(), 0u) << "an empty LAYER table leaves no layer at all";
  EXPECT_EQ(empty.document.line_types.size(), fresh.line_types.size())
      << "tables the file lacks keep their defaults";

  // Table names are matched by exact case, unlike record names. The records of the unknown table
  // are skipped with it, so the default layers stay and "X" is not added.
  DxfReadOutcome lower = read_tables(DxfBuilder().table("layer").add(0, "LAYER").add(2, "X").end_table());
  EXPECT_EQ(lower.document.layers.size(), fresh.layers.size()) << "a lower-case table name is no known table";
  EXPECT_FALSE(lower.document.layers.get("X"));
}

// A second table of a kind, in the same TABLES section or in a later one, merges into the first: the
// records of both are kept, the later one winning on a name. The passes over whole tables run once
// the last section is read, once per read however many sections there are: a dimension style takes
// the name of a text style that a later section brings.
TEST(TablesSectionTest, ASecondTableOfAKindMergesIntoTheFirst) {
  // The dimension style names its text style by handle A1, and nothing in this half defines that
  // handle. The STYLE table in the second half does, so the name can only be filled in after both
  // halves are read.
  DxfBuilder first;
  first.table("LAYER").add(0, "LAYER").add(2, "0").add(0, "LAYER").add(2, "WALLS").add(62, "1").end_table();
  first.table("DIMSTYLE").add(0, "DIMSTYLE").add(2, "Notes").add(340, "A1").end_table();
  first.table("VPORT").add(0, "VPORT").add(5, "29").add(2, "*Active").end_table();
  DxfBuilder second;
  second.table("LAYER").add(0, "LAYER").add(2, "DOORS").add(0, "LAYER").add(2, "0").add(62, "3").end_table();
  second.table("STYLE").add(0, "STYLE").add(5, "A1").add(2, "Romans").end_table();
  second.table("VPORT").add(0, "VPORT").add(5, "2A").add(2, "*Active").end_table();
  // The same tables are laid out in three ways that must read alike: both halves in one section,
  // one section for each half, and the latter followed by twenty empty sections.
  DxfBuilder one_section;
  one_section.section("TABLES").append(first).append(second).end_section();
  DxfBuilder two_sections;
  two_sections.section("TABLES").append(first).end_section().section("TABLES").append(second).end_section();
  // Copied before any end marker is added, so further sections can still be appended. The empty
  // ones would raise the pass count if the whole-table passes ran at the end of each section.
  DxfBuilder many_sections = two_sections;
  for (int i = 0; i < 20; ++i) many_sections.section("TABLES").end_section();
  // The list holds copies and the loop variable is another copy, so each arrangement gets its own
  // single end marker and the builders above stay as they were.
  for (DxfBuilder tables : {one_section, two_sections, many_sections}) {
    tables.eof();
    const DxfReadOutcome outcome = read_groups_ok(tables);
    const Document& d = outcome.document;
    // Layer "0" stays at the front although the second half defines it again: a later record takes
    // over the slot of the earlier one, and only the new name DOORS goes to the end.
    EXPECT_EQ(keys_of(d.layers), (std::vector<std::string>{"0", "WALLS", "DOORS"}));
    ASSERT_TRUE(d.layers.get("WALLS"));
    EXPECT_EQ(d.layers.get("WALLS")->color, EntityColor::from_index(1));
    EXPECT_EQ(d.layers.get("0")->color, EntityColor::from_index(3)) << "the later record wins on a name";
    EXPECT_TRUE(has_note(d, "Table LAYER appears again; its records are merged into the first"));
    ASSERT_TRUE(d.dim_styles.get("Notes"));
    // The path is 340 "A1" in the dimension style, then the text style with handle A1, then its
    // name. With two sections this works only if the lookup waits for the later section.
    EXPECT_EQ(d.dim_styles.get("Notes")->dimtxsty_name, "Romans");
    // One pass is expected for all three arrangements, with one section, two sections and
    // twenty-two.
    EXPECT_EQ(d.work.table_passes, 1u);
    // Viewport records are all kept: the second table's "*Active" under a key of its own.
    using namespace std::string_literals;
    // The second key is the upper-case name, a NUL and the record's handle in hex. The s suffix
    // keeps the string from ending at the NUL, and the literal is split because "\02A" would be
    // read as the octal escape \02 followed by A.
    EXPECT_EQ(keys_of(d.vports), (std::vector<std::string>{"*ACTIVE",
                                                           "*ACTIVE\0"s
                                                           "2A"}));
  }
}

// The handle of a table is kept in two places, on the table and in the header's control handle for
// that kind, and the two must agree. The table's extension dictionary is filed under that same
// handle.
TEST(TablesSectionTest, TableHeaderHandleAndDictionary) {
  // The 360 counts as the dictionary because it lies between the two 102 groups. The 330, 100 and
  // 70 that follow belong to the header as well and must not disturb the handle or the dictionary.
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .table("LAYER", "1A")
                                           .add(102, "{ACAD_XDICTIONARY")
                                           .add(360, "2B")
                                           .add(102, "}")
                                           .add(330, "0")
                                           .add(100, "AcDbSymbolTable")
                                           .add(70, "1")
                                           .end_table());
  EXPECT_EQ(outcome.document.layers.handle, 0x1Au);
  EXPECT_EQ(outcome.document.header.layer_control_handle, 0x1Au);
  EXPECT_EQ(outcome.document.record_xdictionaries.at(0x1A), 0x2Bu);

  // A STYLE table without a handle leaves the default table's handle in place. The dictionary in
  // its header is then dropped, as the unchanged number of entries shows, and is not filed under
  // the default handle.
  const Document fresh;
  DxfReadOutcome no_handle = read_tables(
      DxfBuilder().table("STYLE").add(102, "{ACAD_XDICTIONARY").add(360, "3C").add(102, "}").end_table());
  EXPECT_EQ(no_handle.document.text_styles.handle, fresh.text_styles.handle);
  EXPECT_FALSE(no_handle.document.record_xdictionaries.contains(0x3C));
  EXPECT_EQ(no_handle.document.record_xdictionaries.size(), fresh.record_xdictionaries.size());

  // A handle that is present but is no hex number differs from a missing one: it overwrites the
  // default with 0, in the table and in the header alike.
  DxfReadOutcome bad = read_tables(DxfBuilder().table("VIEW", "xyz").end_table());
  EXPECT_EQ(bad.document.views.handle, 0u) << "a header handle that does not read is 0";
  EXPECT_EQ(bad.document.header.view_control_handle, 0u);

  // Blanks around the handle are dropped here, in the table header. Group 5 inside a record is
  // stricter, as HandlesInsideRecordsAreNotTrimmed shows.
  DxfReadOutcome trimmed = read_tables(DxfBuilder().table("UCS", " 92F ").end_table());
  EXPECT_EQ(trimmed.document.ucss.handle, 0x92Fu) << "the header handle is trimmed";
}

// The nameless TABLE is passed over up to its ENDTAB and the next table is read as usual. In the
// APPID table the LAYER record is skipped together with its group 2, so "NotAnAppId" does not
// become the name of the APPID record after it.
TEST(TablesSectionTest, TableFraming) {
  // TABLE without a name, records of another type, a TABLE without ENDTAB.
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .add(0, "TABLE")
                                           .add(0, "ENDTAB")
                                           .table("APPID")
                                           .add(0, "LAYER")
                                           .add(2, "NotAnAppId")
                                           .add(0, "APPID")
                                           .add(2, "APP1")
                                           .end_table());
  // Only the record from the file is left: the table replaced the default application names, just
  // as an empty LAYER table removes the default layers.
  EXPECT_EQ(keys_of(outcome.document.app_ids), (std::vector<std::string>{"APP1"}));
  EXPECT_EQ(outcome.records_read, 1u) << "records of other types are not counted";
}

// A table without ENDTAB ends where its section ends, with a note, and the sections after it are
// read: a known table, an unknown one, a TABLE without a name, and a section without its ENDSEC.
TEST(TablesSectionTest, AnOpenTableEndsWithItsSection) {
  // The note is null where none is expected. A TABLE without a name has nothing to be called by,
  // so its open end passes without a note.
  struct Case {
    const char* what;
    DxfBuilder open_section;
    const char* note;
  };
  // The table name in the note is spelled as the file has it, so the unknown table appears as
  // "layer" in lower case.
  const Case cases[] = {
      {"a known table",
       DxfBuilder().section("TABLES").table("APPID").add(0, "APPID").add(2, "A").end_section(),
       "Table APPID has no ENDTAB; it ends at ENDSEC"},
      {"a record of another type",
       DxfBuilder().section("TABLES").table("APPID").add(0, "LAYER").end_section(),
       "Table APPID has no ENDTAB; it ends at ENDSEC"},
      {"an unknown table", DxfBuilder().section("TABLES").table("layer").add(0, "LAYER").end_section(),
       "Table layer has no ENDTAB; it ends at ENDSEC"},
      {"a TABLE without a name", DxfBuilder().section("TABLES").add(0, "TABLE").end_section(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DxfBuilder groups = c.open_section;
    // Two sections follow the open table: one of another kind, and a second TABLES section. If the
    // open table ran on past its ENDSEC, it would swallow the LINE or the layer "L", and one of
    // the checks below would fail.
    groups.section("ENTITIES").add(0, "LINE").add(8, "L").end_section();
    groups.section("TABLES").table("LAYER").add(0, "LAYER").add(2, "L").end_table().end_section().eof();
    const DxfReadOutcome outcome = read_groups_ok(groups);
    EXPECT_TRUE(outcome.end_marker_seen);
    // Exactly one entity is expected, since the LINE names no other space and therefore lands in
    // model space.
    EXPECT_EQ(outcome.document.block_record("*Model_Space")->entity_handles.size(), 1u)
        << "the next section is read";
    EXPECT_TRUE(outcome.document.layers.get("L"));
    // The null has to be replaced before the call, because a string_view must not be built from a
    // null pointer. The empty text that stands for it must then not be found among the notes.
    EXPECT_EQ(has_note(outcome.document, c.note ? c.note : ""), c.note != nullptr);
  }

  // The end marker ends an open table and a TABLES section that lacks its ENDSEC.
  const DxfReadOutcome at_eof =
      read_groups_ok(DxfBuilder().section("TABLES").table("APPID").add(0, "APPID").add(2, "A").eof());
  // Neither ENDTAB nor ENDSEC is written here. The record "A" is still stored, and the note names
  // EOF, the group that really ended the table, where the cases above name ENDSEC.
  EXPECT_TRUE(at_eof.end_marker_seen);
  EXPECT_TRUE(at_eof.document.app_ids.get("A"));
  EXPECT_TRUE(has_note(at_eof.document, "Table APPID has no ENDTAB; it ends at EOF"));
}

// Two rules are contrasted. In most tables a repeated name replaces the earlier record, while
// viewport records may share a name and are kept side by side, so each needs a key of its own.
TEST(TablesSectionTest, KeysAndDuplicates) {
  DxfReadOutcome layers = read_tables(DxfBuilder()
                                          .table("LAYER")
                                          .add(0, "LAYER")
                                          .add(2, "walls")
                                          .add(62, "1")
                                          .add(0, "LAYER")
                                          .add(2, "Doors")
                                          .add(0, "LAYER")
                                          .add(2, "WALLS")
                                          .add(62, "2")
                                          .end_table());
  // "walls" and "WALLS" fold to one key. The third record takes slot 0 from the first, which gives
  // the order WALLS, DOORS and not DOORS, WALLS.
  EXPECT_EQ(keys_of(layers.document.layers), (std::vector<std::string>{"WALLS", "DOORS"}));
  EXPECT_EQ(layers.document.layers.at(0).name, "WALLS") << "the later record replaces the earlier in place";
  EXPECT_EQ(layers.document.layers.at(0).color, EntityColor::from_index(2));
  // The count is of records read, not of records stored: three were read and two remain.
  EXPECT_EQ(layers.records_read, 3u) << "duplicates are counted too";

  // Each handle comes after its name, so the key cannot be settled when group 2 is met; the whole
  // record has to be read first. The third record has no handle at all.
  DxfReadOutcome vports = read_tables(DxfBuilder()
                                          .table("VPORT")
                                          .add(0, "VPORT")
                                          .add(2, "*Active")
                                          .add(5, "29")
                                          .add(0, "VPORT")
                                          .add(2, "*Active")
                                          .add(5, "2A")
                                          .add(0, "VPORT")
                                          .add(2, "*active")
                                          .end_table());
  using namespace std::string_literals;
  // The first "*Active" gets the plain key, the second gets its handle 2A as suffix, and the
  // third, which has no handle to tell it apart, gets the suffix 2.
  EXPECT_EQ(keys_of(vports.document.vports), (std::vector<std::string>{"*ACTIVE",
                                                                       "*ACTIVE\0"s
                                                                       "2A",
                                                                       "*ACTIVE\0"s
                                                                       "2"}));
  // A lookup by name finds the record under the plain key, which is the first of the three, with
  // handle 29. The later ones are reached through their longer keys or by position.
  EXPECT_EQ(vports.document.vports.get("*Active")->handle, 0x29u);
}

// Block records do not follow the replacing rule of the other tables. Duplicates are merged field
// by field into the first record, and when a space's record has a new handle, the header and the
// layouts that named the old handle are changed with it.
TEST(TablesSectionTest, BlockRecordsMergeAndMoveTheSpaces) {
  // Supplies the handles the two spaces have in a new document. The read starts from the same
  // defaults, so these are the handles its layouts point to before the table moves the spaces.
  Document start;
  const Handle old_model = start.header.model_space_block_handle;
  const Handle old_paper = start.header.paper_space_block_handle;
  ASSERT_NE(old_model, 0u);
  ASSERT_NE(old_paper, 0u);
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .table("BLOCK_RECORD")
                                           .add(0, "BLOCK_RECORD")
                                           .add(2, "*model_space")
                                           .add(5, "1F")
                                           .add(280, "0")
                                           .add(70, "4")
                                           .add(0, "BLOCK_RECORD")
                                           .add(2, "*MODEL_SPACE")
                                           .add(340, "22")
                                           .add(281, "1")
                                           .add(70, "6")
                                           .add(0, "BLOCK_RECORD")
                                           .add(5, "30")  // no name: "*Model_Space" again
                                           .add(0, "BLOCK_RECORD")
                                           .add(2, "*Paper_Space")
                                           .add(5, "1E")
                                           .end_table());
  const Document& d = outcome.document;
  // Four records leave two entries. The first three all stand for model space: two through names
  // that differ only in case, and the third through the default name of a record that has no group
  // 2.
  ASSERT_EQ(d.block_records.size(), 2u);
  const BlockRecord* model = d.block_records.get("*Model_Space");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->name, "*model_space") << "the first record stays";
  // The three records bring 1F, no handle and 30. A missing handle does not wipe out the one
  // already held, and a later real one replaces it.
  EXPECT_EQ(model->handle, 0x30u) << "the last non-zero handle";
  // Comes from the second record and outlives the third, which has no 340.
  EXPECT_EQ(model->layout_handle, 0x22u);
  // The value goes from 4 to 6 and then to 0, because the nameless third record has no 70 and its
  // default overwrites the 6. Handles behave differently: there a missing value leaves the old one
  // alone.
  EXPECT_EQ(model->insert_units, 0) << "taken from every duplicate";
  // The first record switched explodable off with its 280. The second record's 281 of 1 does not
  // switch scalable on, since a merge leaves both flags as they are.
  EXPECT_FALSE(model->explodable) << "the flags stay those of the first";
  EXPECT_FALSE(model->scalable);
  EXPECT_EQ(outcome.records_read, 4u);
  EXPECT_EQ(d.header.model_space_block_handle, 0x30u);
  EXPECT_EQ(d.header.paper_space_block_handle, 0x1Eu);
  // Layouts that showed the old spaces now show the new ones.
  std::size_t moved = 0;
  // No layout may still point to either old space. The counter guards the loop itself: with no
  // layout among the objects, the two checks inside would pass without having tested anything.
  for (const auto& [handle, object] : d.objects) {
    if (const Layout* layout = object.get_if<Layout>()) {
      EXPECT_NE(layout->block_record_handle, old_model);
      EXPECT_NE(layout->block_record_handle, old_paper);
      if (layout->block_record_handle == 0x30 || layout->block_record_handle == 0x1E) ++moved;
    }
  }
  EXPECT_GT(moved, 0u);
}

// Layouts read before the block records follow the spaces, and take the viewports of the block
// record they end up naming. With the OBJECTS section first, every BLOCK_RECORD table that moved the
// spaces used to walk all objects.
TEST(TablesSectionTest, LayoutsReadBeforeTheBlockRecordsFollowTheSpaces) {
  // The filler objects make repeated work visible. With 20000 objects and 20000 tables, a walk
  // over all objects for each table would come to 400 million visits.
  constexpr int kObjects = 20000;
  constexpr int kTables = 20000;  // even: the last table gives the spaces 0x301 and 0x401
  // The layouts below must name the spaces by the handles a new document gives them, because
  // following a space means replacing exactly those handles.
  const Document fresh;
  DxfBuilder b;
  b.section("OBJECTS");
  // The 330 comes after the AcDbLayout marker and so names the layout's block record, not its
  // owner. Both layouts are read before any BLOCK_RECORD table exists in the input.
  for (const auto& [handle, name, space] :
       {std::tuple{"A00", "Model", fresh.header.model_space_block_handle},
        std::tuple{"A01", "Layout1", fresh.header.paper_space_block_handle}}) {
    b.add(0, "LAYOUT").add(5, handle).add(100, "AcDbLayout").add(1, name).add(330, format_handle_hex(space));
  }
  // The fillers take handles 2000 to 6E1F in hex, clear of the layouts at A00 and A01, the
  // viewport at 900 and the spaces at 300 to 401, so no handle here is used twice.
  for (int i = 0; i < kObjects; ++i)
    b.add(0, "XRECORD").add(5, format_handle_hex(0x2000 + static_cast<Handle>(i)));
  b.end_section().section("TABLES");
  // The handles alternate between 300 and 301, and between 400 and 401, so every table moves both
  // spaces again and none can be passed over as unchanged. The last index is 19999, which is odd.
  for (int i = 0; i < kTables; ++i) {
    const Handle odd = static_cast<Handle>(i % 2);
    b.table("BLOCK_RECORD")
        .add(0, "BLOCK_RECORD")
        .add(2, "*Model_Space")
        .add(5, format_handle_hex(0x300 + odd))
        .add(0, "BLOCK_RECORD")
        .add(2, "*Paper_Space")
        .add(5, format_handle_hex(0x400 + odd))
        .end_table();
  }
  // The 67 of 1 puts the viewport into paper space. It is read after the tables, so a layout's
  // viewport list can only be complete once the entities have been read too.
  b.end_section().section("ENTITIES").add(0, "VIEWPORT").add(5, "900").add(67, "1").end_section().eof();
  const DxfReadOutcome outcome = read_groups_ok(b);
  const Document& d = outcome.document;
  EXPECT_EQ(d.header.model_space_block_handle, 0x301u);
  EXPECT_EQ(d.header.paper_space_block_handle, 0x401u);
  // Gives null both for a handle that is not there and for an object that is no layout, so the two
  // ASSERT_NE lines below cover either case before the pointers are used.
  const auto layout = [&](Handle handle) {
    const auto found = d.objects.find(handle);
    return found == d.objects.end() ? nullptr : found->second.get_if<Layout>();
  };
  ASSERT_NE(layout(0xA00), nullptr);
  ASSERT_NE(layout(0xA01), nullptr);
  EXPECT_EQ(layout(0xA00)->block_record_handle, 0x301u);
  EXPECT_EQ(layout(0xA01)->block_record_handle, 0x401u);
  // The model layout must stay without viewports, which shows that the viewport went only to the
  // layout whose block record holds it.
  EXPECT_TRUE(layout(0xA00)->viewport_handles.empty());
  EXPECT_EQ(layout(0xA01)->viewport_handles, std::vector<Handle>{0x900})
      << "the viewport read after the tables lies in the paper space the layout names";
}

// A layout block can be stored under an anonymous name, with its true name in the extended data.
// The true name is taken only if it names a layout space, the record's own name does not, and the
// table has no such block yet.
TEST(TablesSectionTest, ALayoutBlockSavedUnderAnotherNameTakesItsOwn) {
  struct Case {
    const char* what;
    DxfBuilder groups;
    std::string name;
  };
  // A 1000 belongs to the 1001 before it, which is why the string under ACAD is ignored. The name
  // taken gets the standard spelling and keeps its number: "*paper_space3" becomes
  // "*Paper_Space3".
  const Case cases[] = {
      {"model space",
       DxfBuilder().add(2, "*U").add(1001, "ACDBDYNAMICBLOCKTRUENAME2").add(1000, "*MODEL_SPACE"),
       "*Model_Space"},
      {"a paper space, the application in any case",
       DxfBuilder().add(2, "*U7").add(1001, "AcDbDynamicBlockTrueName2").add(1000, "*paper_space3"),
       "*Paper_Space3"},
      {"a true name of another block is no layout",
       DxfBuilder().add(2, "*U8").add(1001, "ACDBDYNAMICBLOCKTRUENAME2").add(1000, "Door"), "*U8"},
      {"the 1000 of another application",
       DxfBuilder().add(2, "*U9").add(1001, "ACAD").add(1000, "*MODEL_SPACE"), "*U9"},
      {"a layout block keeps its name",
       DxfBuilder().add(2, "*Paper_Space").add(1001, "ACDBDYNAMICBLOCKTRUENAME2").add(1000, "*MODEL_SPACE"),
       "*Paper_Space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DxfReadOutcome outcome =
        read_tables(one_record("BLOCK_RECORD", DxfBuilder().add(5, "1F").append(c.groups)));
    ASSERT_EQ(outcome.document.block_records.size(), 1u);
    EXPECT_EQ(outcome.document.block_records.at(0).name, c.name);
    EXPECT_EQ(outcome.document.block_records.at(0).handle, 0x1Fu);
  }
  // The header can hold 1F only if the name is put right before the reader decides which record is
  // model space. Under the name "*U" the record would not have been recognised.
  const DxfReadOutcome model =
      read_tables(one_record("BLOCK_RECORD", DxfBuilder()
                                                 .add(5, "1F")
                                                 .add(2, "*U")
                                                 .add(1001, "ACDBDYNAMICBLOCKTRUENAME2")
                                                 .add(1000, "*MODEL_SPACE")));
  EXPECT_EQ(model.document.header.model_space_block_handle, 0x1Fu) << "the header names the record";

  // Once the table holds the layout block, a record whose true name is that block's is another block.
  const DxfReadOutcome second = read_tables(DxfBuilder()
                                                .table("BLOCK_RECORD")
                                                .add(0, "BLOCK_RECORD")
                                                .add(5, "1F")
                                                .add(2, "*Model_Space")
                                                .add(0, "BLOCK_RECORD")
                                                .add(5, "2A")
                                                .add(2, "*U3")
                                                .add(1001, "ACDBDYNAMICBLOCKTRUENAME2")
                                                .add(1000, "*MODEL_SPACE")
                                                .end_table());
  const Document& d = second.document;
  // Had the second record been renamed as well, it would have merged into the first: one record
  // would be left, and model space would have taken handle 2A, the last one given.
  ASSERT_EQ(d.block_records.size(), 2u);
  EXPECT_EQ(d.block_records.get("*Model_Space")->handle, 0x1Fu);
  ASSERT_TRUE(d.block_records.get("*U3"));
  EXPECT_EQ(d.block_records.get("*U3")->handle, 0x2Au);
  EXPECT_EQ(d.header.model_space_block_handle, 0x1Fu) << "model space keeps its handle";
}

// The record has no group 2, so the name stays at its default. The 1001 "X" also carries an
// application name, but it opens extended data and must not be taken for the record's own.
TEST(TablesSectionTest, AppIdRecords) {
  DxfReadOutcome outcome =
      read_tables(one_record("APPID", DxfBuilder().add(5, "12").add(70, "0").add(1001, "X")));
  ASSERT_EQ(outcome.document.app_ids.size(), 1u);
  EXPECT_EQ(outcome.document.app_ids.at(0).name, "ACAD") << "the default name";
  EXPECT_EQ(outcome.document.app_ids.at(0).handle, 0x12u);
}

// One group 62 carries two facts: its size is the colour index and its sign tells whether the
// layer is off. A true colour in group 420 overrides the index but not the sign, whichever of the
// two comes first.
TEST(LayerRecordTest, ColourOffAndLineWeight) {
  struct Case {
    DxfBuilder groups;
    EntityColor color;
    bool off;
    const char* why;
  };
  // 16711680 is 0xFF0000, pure red. Off does not stick: after -7 a 62 of 7 switches the layer on
  // again. An index above 257, such as 300, falls back to 7, and so does 40000, which does not fit
  // a signed 16-bit integer.
  Case cases[] = {
      {DxfBuilder().add(62, "-7"), EntityColor::from_index(7), true,
       "a negative colour switches the layer off"},
      {DxfBuilder().add(62, "-7").add(62, "7"), EntityColor::from_index(7), false, "the last 62 wins"},
      {DxfBuilder().add(420, "16711680").add(62, "3"), EntityColor::from_rgb(255, 0, 0), false,
       "true colour first"},
      {DxfBuilder().add(62, "3").add(420, "16711680"), EntityColor::from_rgb(255, 0, 0), false,
       "true colour last"},
      {DxfBuilder().add(420, "16711680").add(62, "-3"), EntityColor::from_rgb(255, 0, 0), true,
       "RGB and off"},
      {DxfBuilder().add(62, "300"), EntityColor::from_index(7), false, "out of the index range"},
      {DxfBuilder().add(62, "0"), EntityColor::by_block(), false, "0"},
      {DxfBuilder().add(62, "256"), EntityColor::by_layer(), false, "256"},
      {DxfBuilder().add(62, "257"), EntityColor::by_entity(), false, "257"},
      {DxfBuilder().add(62, "40000"), EntityColor::from_index(7), false, "beyond 16 bits: ignored"},
  };
  // The loop takes the cases by reference to non-const because add changes the builder it is
  // called on. The name goes in after the colour groups, so the result cannot depend on the name
  // being known first.
  for (Case& c : cases) {
    DxfReadOutcome outcome = read_tables(one_record("LAYER", c.groups.add(2, "L")));
    const Layer* layer = outcome.document.layers.get("L");
    ASSERT_TRUE(layer) << c.why;
    EXPECT_EQ(layer->color, c.color) << c.why;
    EXPECT_EQ(layer->off, c.off) << c.why;
  }
  // The three negative values are named weights, not widths. Text that is no number gives the same
  // result as -3, the default weight.
  const struct {
    const char* value;
    LineWeight want;
  } weights[] = {{"-1", LineWeight::by_layer()},
                 {"-2", LineWeight::by_block()},
                 {"-3", LineWeight::default_weight()},
                 {"25", LineWeight::of_value(25)},
                 {"x", LineWeight::default_weight()}};
  // These records have no name, so each is read as layer "0" and looked up under that name.
  for (const auto& w : weights) {
    DxfReadOutcome outcome = read_tables(one_record("LAYER", DxfBuilder().add(370, w.value)));
    EXPECT_EQ(outcome.document.layers.get("0")->line_weight, w.want) << w.value;
  }
}

// The 1071 under "OTHER" has to be ignored, because extended data counts only under its own
// application. The 360 between the 102 groups is the layer's dictionary, filed under the layer's
// handle.
TEST(LayerRecordTest, FieldsFlagsAndTransparency) {
  DxfReadOutcome outcome = read_tables(one_record("LAYER", DxfBuilder()
                                                               .add(2, "Walls")
                                                               .add(5, "92F")
                                                               .add(6, "DASHED")
                                                               .add(70, "23")
                                                               .add(290, "0")
                                                               .add(102, "{ACAD_XDICTIONARY")
                                                               .add(360, "9E6")
                                                               .add(102, "}")
                                                               .add(1001, "OTHER")
                                                               .add(1071, "1")
                                                               .add(1001, "AcCmTransparency")
                                                               .add(1071, "33554509")
                                                               .add(1001, "AcCmTransparency")
                                                               .add(1071, "33554432")));
  const Layer* layer = outcome.document.layers.get("WALLS");
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->handle, 0x92Fu);
  EXPECT_EQ(layer->linetype, "DASHED");
  // The flag word 23 is 16 + 4 + 2 + 1: 1 is frozen, 2 frozen in new viewports, 4 locked and 16
  // dependent on an external reference.
  EXPECT_TRUE(layer->frozen);
  EXPECT_TRUE(layer->frozen_in_new_viewports);
  EXPECT_TRUE(layer->locked);
  EXPECT_TRUE(layer->xref_dependent);
  EXPECT_FALSE(layer->plot);
  // 33554509 is 0x0200004D. Its low byte, 77, is an opacity, so the transparency is 255 - 77 =
  // 178. The second entry, 33554432, has a low byte of 0 and would have given 255.
  EXPECT_EQ(layer->transparency, 178) << "the first AcCmTransparency counts";
  EXPECT_EQ(outcome.document.record_xdictionaries.at(0x92F), 0x9E6u);

  // The first record sets a colour so that the replacement shows: the nameless record takes the
  // whole slot of layer "0", and the colour goes back from 1 to the default 7 instead of being
  // merged.
  DxfReadOutcome nameless = read_tables(DxfBuilder()
                                            .table("LAYER")
                                            .add(0, "LAYER")
                                            .add(2, "0")
                                            .add(62, "1")
                                            .add(0, "LAYER")
                                            .add(290, "yes")
                                            .add(1001, "AcCmTransparency")
                                            .add(1071, "16777216")
                                            .end_table());
  ASSERT_EQ(nameless.document.layers.size(), 1u) << "a layer without a name is layer 0";
  EXPECT_EQ(nameless.document.layers.at(0).color, EntityColor::from_index(7));
  EXPECT_TRUE(nameless.document.layers.at(0).plot) << "a 290 that is no boolean leaves plot on";
  // 16777216 is 0x01000000. Its low byte is 0, which the rule above would turn into 255, but 0 is
  // expected, so the low byte alone does not decide the value.
  EXPECT_EQ(nameless.document.layers.at(0).transparency, 0);
}

// Groups of a record of another type inside a table count as the table's own. The 5 of "SOMETHING"
// is trimmed like a header handle and replaces the 2 given in the header, and the dictionary is
// filed under the new handle.
TEST(LayerRecordTest, TableHandleAndDictionaryOutsideRecords) {
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .table("LAYER", "2")
                                           .add(0, "SOMETHING")
                                           .add(5, " 7 ")
                                           .add(102, "{ACAD_XDICTIONARY")
                                           .add(360, "9")
                                           .add(102, "}")
                                           .add(0, "LAYER")
                                           .add(2, "L")
                                           .end_table());
  EXPECT_EQ(outcome.document.layers.handle, 7u);
  EXPECT_EQ(outcome.document.header.layer_control_handle, 7u);
  EXPECT_EQ(outcome.document.record_xdictionaries.at(7), 9u);
}

// -32768 has no magnitude in 16 bits: the layer is off, takes the default colour (a true colour
// stays) and the read notes it and goes on.
TEST(LayerRecordTest, ColourMinus32768IsNotedAndReadAsTheDefault) {
  // Layer A is the plain case beside the two damaged ones. B has a good index before the bad one,
  // to show what becomes of it, and C has a true colour before it.
  const DxfReadOutcome outcome = read_tables(DxfBuilder()
                                                 .table("LAYER")
                                                 .add(0, "LAYER")
                                                 .add(2, "A")
                                                 .add(62, "3")
                                                 .add(0, "LAYER")
                                                 .add(2, "B")
                                                 .add(62, "3")
                                                 .add(62, "-32768")
                                                 .add(0, "LAYER")
                                                 .add(2, "C")
                                                 .add(420, "16711680")
                                                 .add(62, "-32768")
                                                 .end_table());
  const Document& d = outcome.document;
  ASSERT_TRUE(d.layers.get("A") && d.layers.get("B") && d.layers.get("C"));
  EXPECT_EQ(d.layers.get("A")->color, EntityColor::from_index(3));
  // The result is 7 and not 3: the bad index does not leave the earlier good one standing but puts
  // the default in its place.
  EXPECT_EQ(d.layers.get("B")->color, EntityColor::from_index(7));
  EXPECT_TRUE(d.layers.get("B")->off);
  EXPECT_EQ(d.layers.get("C")->color.kind, EntityColorKind::Rgb);
  EXPECT_TRUE(d.layers.get("C")->off);
  // The note names the layer, so there is one for each record concerned. C gets the same wording
  // as B although its true colour stays.
  EXPECT_TRUE(has_note(d, "Layer B: colour index -32768 is out of range; the default colour is used"));
  EXPECT_TRUE(has_note(d, "Layer C: colour index -32768 is out of range; the default colour is used"));
}

// Each 49 opens a new element, and the groups after it up to the next 49 describe that element. In
// group 74, 2 marks text, 4 a shape, and 1 is added for an absolute rotation.
TEST(LineTypeRecordTest, Elements) {
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .table("LTYPE")
                                           .add(0, "LTYPE")
                                           .add(2, "PLAIN")
                                           .add(73, "2")
                                           .add(72, "66")
                                           .add(49, "0.5")
                                           .add(49, "-0.25")
                                           .add(0, "LTYPE")
                                           .add(2, "GAS")
                                           .add(3, "Gas line")
                                           .add(40, "1.0")
                                           .add(70, "16")
                                           .add(9, "early")  // before any element: ignored
                                           .add(49, "0.5")
                                           .add(74, "2")
                                           .add(75, "0")
                                           .add(340, "11")
                                           .add(46, "0.1")
                                           .add(50, "90")
                                           .add(44, "-0.1")
                                           .add(45, "-0.05")
                                           .add(9, "GAS")
                                           .add(49, "0.5")
                                           .add(74, "4")
                                           .add(75, "132")
                                           .add(49, "0.25")
                                           .add(74, "0")
                                           .add(49, "0.75")
                                           .add(74, "3")
                                           .add(46, "x")
                                           .add(50, "y")
                                           .end_table());
  const LineType* plain = outcome.document.line_types.get("PLAIN");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->description, "");
  // The record has a 72 of 66, the code of the letter B, yet the alignment stays at A: the value
  // of that group is not taken over.
  EXPECT_EQ(plain->alignment, U'A');
  ASSERT_EQ(plain->elements.size(), 2u);
  EXPECT_EQ(plain->elements[1].length, -0.25);
  EXPECT_FALSE(plain->elements[1].complex);

  // Found through a lower-case name, since a lookup folds case in the same way as the keys do.
  const LineType* gas = outcome.document.line_types.get("gas");
  ASSERT_TRUE(gas);
  EXPECT_EQ(gas->description, "Gas line");
  EXPECT_EQ(gas->pattern_length, 1.0);
  EXPECT_TRUE(gas->xref_dependent);
  ASSERT_EQ(gas->elements.size(), 4u);
  // The first element has every group of a text element. Its text is "GAS" and not "early",
  // because a 9 that comes before the first 49 has no element to belong to.
  const LineTypeComplex& text = *gas->elements[0].complex;
  EXPECT_EQ(text.embedded, LineTypeEmbedded(std::string("GAS")));
  EXPECT_EQ(text.style_handle, 0x11u);
  EXPECT_EQ(text.scale, 0.1);
  // The file gives 90 degrees and the record holds radians, hence the small tolerance for the
  // conversion.
  EXPECT_NEAR(text.rotation, std::numbers::pi / 2, 1e-15);
  EXPECT_EQ(text.x_offset, -0.1);
  EXPECT_EQ(text.y_offset, -0.05);
  EXPECT_FALSE(text.absolute_rotation);
  // With a 74 of 4 the 75 is the shape number, here 132. The scale was not given and is 1, the
  // same value that an unreadable scale gets below.
  const LineTypeComplex& shape = *gas->elements[1].complex;
  EXPECT_EQ(shape.embedded, LineTypeEmbedded(LineTypeShape{132}));
  EXPECT_EQ(shape.scale, 1.0);
  EXPECT_FALSE(gas->elements[2].complex) << "a 74 of 0 adds nothing";
  // A 74 of 3 is 2 + 1, text with an absolute rotation. The element has no 9, so it holds an empty
  // string and is still a text element, not a shape or a plain dash.
  const LineTypeComplex& absolute = *gas->elements[3].complex;
  EXPECT_TRUE(absolute.absolute_rotation);
  EXPECT_EQ(absolute.embedded, LineTypeEmbedded(std::string()));
  EXPECT_EQ(absolute.scale, 1.0) << "a scale that does not read is 1";
  EXPECT_EQ(absolute.rotation, 0.0);
}

// The element count announces the elements and sizes nothing: a damaged one costs a note, not the
// linetype, its table or the drawing.
TEST(LineTypeRecordTest, ANegativeElementCountIsNotedAndIgnored) {
  // The count of -2 stands before two real elements and a second linetype, so the test can tell
  // whether the damage stays with the count or spreads to the rest of the record and the table.
  DxfBuilder b;
  b.section("TABLES")
      .table("LTYPE")
      .add(0, "LTYPE")
      .add(2, "DASHED")
      .add(73, "-2")
      .add(40, "0.75")
      .add(49, "0.5")
      .add(49, "-0.25")
      .add(0, "LTYPE")
      .add(2, "Continuous")
      .end_table()
      .end_section();
  // A thousand lines use the damaged linetype, to show that the rest of the drawing is still read
  // and none of its entities is lost.
  b.section("ENTITIES");
  for (int i = 0; i < 1000; ++i) b.add(0, "LINE").add(6, "DASHED").add_point(10, i, 0).add_point(11, i, 1);
  b.end_section().eof();
  const DxfReadOutcome outcome = read_groups_ok(b);
  const LineType* dashed = outcome.document.line_types.get("DASHED");
  ASSERT_TRUE(dashed);
  EXPECT_EQ(dashed->pattern_length, 0.75);
  // Both elements are there because each 49 adds one by itself; the count in group 73 is not
  // consulted.
  ASSERT_EQ(dashed->elements.size(), 2u);
  EXPECT_EQ(dashed->elements[1].length, -0.25);
  EXPECT_TRUE(outcome.document.line_types.get("Continuous")) << "the records after it are read";
  EXPECT_EQ(outcome.document.block_record("*Model_Space")->entity_handles.size(), 1000u);
  EXPECT_TRUE(has_note(outcome.document, "Linetype DASHED: negative element count -2 ignored"));
}

// The first STYLE is followed at once by another group 0, so it is a record without groups and
// shows the defaults. The second sets each field away from them.
TEST(StyleRecordTest, FieldsFlagsAndAnnotative) {
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .table("STYLE")
                                           .add(0, "STYLE")
                                           .add(0, "STYLE")
                                           .add(2, "Notes")
                                           .add(3, "arial.ttf")
                                           .add(4, "big.shx")
                                           .add(5, "DC")
                                           .add(40, "0.2")
                                           .add(41, "0.8")
                                           .add(42, "3.5")
                                           .add(50, "15")
                                           .add(70, "5")
                                           .add(71, "6")
                                           .add(1001, "ACAD")
                                           .add(1000, "Arial")
                                           .add(1001, "AcadAnnotative")
                                           .add(1000, "AnnotativeData")
                                           .add(1002, "{")
                                           .add(1070, "1")
                                           .add(1070, "0")
                                           .add(1002, "}")
                                           .end_table());
  const TextStyle* standard = outcome.document.text_styles.get("Standard");
  ASSERT_TRUE(standard) << "a record without a name is \"Standard\"";
  EXPECT_EQ(standard->font_file, "txt");
  EXPECT_EQ(standard->width_factor, 1.0);
  EXPECT_EQ(standard->last_height, 2.5);
  const TextStyle* notes = outcome.document.text_styles.get("NOTES");
  ASSERT_TRUE(notes);
  // The 1000 "Arial" under ACAD does not touch the font file, which comes from group 3.
  EXPECT_EQ(notes->font_file, "arial.ttf");
  EXPECT_EQ(notes->big_font_file, "big.shx");
  EXPECT_EQ(notes->handle, 0xDCu);
  EXPECT_EQ(notes->fixed_height, 0.2);
  EXPECT_EQ(notes->width_factor, 0.8);
  EXPECT_EQ(notes->last_height, 3.5);
  EXPECT_DOUBLE_EQ(notes->oblique_angle, 15.0 * std::numbers::pi / 180.0)
      << "degrees in the file, radians in the record";
  // Two flag words are split here. Group 70 is 5 = 1 + 4, shape file and vertical; group 71 is 6 =
  // 2 + 4, backward and upside down.
  EXPECT_TRUE(notes->shape_file);
  EXPECT_TRUE(notes->vertical);
  EXPECT_TRUE(notes->backward);
  EXPECT_TRUE(notes->upside_down);
  EXPECT_FALSE(notes->annotative) << "the last 1070 counts";
}

// Dimension styles use the group codes differently from the other tables: the handle is in 105,
// and group 5 holds the name of an arrow block. Reading 5 as a handle here would lose the arrow.
TEST(DimStyleRecordTest, DefaultsFlagsAndVariables) {
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .table("DIMSTYLE")
                                           .add(0, "DIMSTYLE")
                                           .add(2, "Plain")
                                           .add(0, "DIMSTYLE")
                                           .add(105, "1F")
                                           .add(2, "Mine")
                                           .add(5, "ARROW")
                                           .add(70, "x")  // no 16-bit integer: does not count as the first
                                           .add(70, "16")
                                           .add(69, "2")
                                           .add(70, "3")
                                           .add(90, "65537")
                                           .add(41, "0.25")
                                           .add(77, "0")
                                           .add(173, "0")
                                           .add(290, "1")
                                           .add(295, "1")
                                           .add(294, "0")
                                           .add(278, "44")
                                           .add(340, "11")
                                           .add(347, "12")
                                           .add(371, "25")
                                           .add(1001, "OTHER")
                                           .add(1070, "9")
                                           .add(1001, "AcadAnnotative")
                                           .add(1070, "1")
                                           .add(0, "DIMSTYLE")
                                           .add(2, "Big")
                                           .add(90, "5000000000")
                                           .end_table());
  const DimStyle* plain = outcome.document.dim_styles.get("Plain");
  ASSERT_TRUE(plain);
  // A saving program writes only the variables away from their defaults, so a record with only a
  // name holds those defaults, the values the DWG record of the same style holds.
  EXPECT_EQ(plain->dimpost, "");
  EXPECT_EQ(plain->dimscale, 1.0);
  EXPECT_EQ(plain->dimasz, 0.18);
  EXPECT_EQ(plain->dimexo, 0.0625);
  EXPECT_EQ(plain->dimdli, 0.38);
  EXPECT_EQ(plain->dimexe, 0.18);
  EXPECT_EQ(plain->dimgap, 0.09);
  EXPECT_EQ(plain->dimtxt, 0.18);
  EXPECT_EQ(plain->dimfxl, 1.0);
  // This is pi / 4, or 45 degrees, held in radians.
  EXPECT_NEAR(plain->dimjogang, 0.7853981633974483, 1e-15);
  EXPECT_TRUE(plain->dimtih);
  EXPECT_TRUE(plain->dimtoh);
  EXPECT_FALSE(plain->dimsah);
  EXPECT_EQ(plain->dimtad, 0);
  EXPECT_EQ(plain->dimzin, 0);
  EXPECT_EQ(plain->dimtzin, 0);
  EXPECT_EQ(plain->dimtolj, 1);
  EXPECT_EQ(plain->dimdec, 4);
  EXPECT_EQ(plain->dimtdec, 4);
  EXPECT_EQ(plain->dimaltd, 2);
  EXPECT_EQ(plain->dimalttd, 2);
  // The record has no 340, so there is no handle to look up and the name stays at its default. The
  // name follows the handle only where a text style with that handle exists.
  EXPECT_EQ(plain->dimtxsty_name, "Standard");

  const DimStyle* mine = outcome.document.dim_styles.get("Mine");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->handle, 0x1Fu);
  EXPECT_EQ(mine->dimblk_name, "ARROW");
  EXPECT_EQ(mine->flags, 16) << "the first 70 is the flag word";
  // The meaning of a 70 depends on its place. "x" is no integer and is passed over without using
  // up the first place, 16 becomes the flag word, and 3 is then the fill colour.
  EXPECT_EQ(mine->dimtfill, 2);
  EXPECT_EQ(mine->dimtfillclr, 3) << "a later 70 is the text fill colour";
  // 65537 is 65536 + 1, so cutting it to 16 bits leaves 1.
  EXPECT_EQ(mine->dimarcsym, 1) << "the low 16 bits of 65537";
  EXPECT_EQ(mine->dimasz, 0.25);
  EXPECT_EQ(mine->dimtad, 0);
  EXPECT_FALSE(mine->dimsah);
  EXPECT_TRUE(mine->dimfxlon);
  // The 295 switches the direction on and the 294 after it switches it off, so the order in the
  // record decides the result.
  EXPECT_FALSE(mine->dimtxtdirection) << "294 after 295 sets the same field";
  EXPECT_EQ(mine->dimdsep, 44);
  EXPECT_EQ(mine->dimtxsty_handle, 0x11u);
  EXPECT_EQ(mine->dimltex2_handle, 0x12u);
  EXPECT_EQ(mine->dimlwd, 25);
  // Only the 1070 under AcadAnnotative sets this; the 9 under "OTHER" is not looked at.
  EXPECT_TRUE(mine->annotative);

  // 5000000000 is 0x12A05F200, whose low 16 bits are 0xF200. A value cut down like the 65537 above
  // would not be 0, so the 0 shows that the whole group was dropped.
  EXPECT_EQ(outcome.document.dim_styles.get("Big")->dimarcsym, 0) << "beyond 32 bits: ignored";
}

// The first record is empty and shows the defaults. V2 and V3 carry the same two colour groups in
// opposite order, which is how the test finds out which one wins.
TEST(VPortRecordTest, DefaultsAndValues) {
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .table("VPORT")
                                           .add(0, "VPORT")
                                           .add(0, "VPORT")
                                           .add(2, "V2")
                                           .add(20, "4.5")
                                           .add(36, "7")
                                           .add(50, "90")
                                           .add(51, "180")
                                           .add(63, "5")
                                           .add(421, "65280")
                                           .add(281, "7")
                                           .add(292, "0")
                                           .add(71, "9")
                                           .add(60, "5")
                                           .add(0, "VPORT")
                                           .add(2, "V3")
                                           .add(421, "65280")
                                           .add(63, "5")
                                           .add(281, "3")
                                           .end_table());
  const VPort* active = outcome.document.vports.get("*Active");
  ASSERT_TRUE(active);
  // The whole record is compared, so a field that the reader changes without a group for it would
  // show up here, even if no line below names that field.
  EXPECT_EQ(*active, VPort{}) << "a record without groups is the default \"*Active\" viewport";
  EXPECT_EQ(active->upper_right, (Vector2{1, 1}));
  EXPECT_EQ(active->ambient_color, EntityColor::from_index(250));

  const VPort* v2 = outcome.document.vports.get("V2");
  ASSERT_TRUE(v2);
  // Only the Y of the corner was given. X keeps its default of 0, whereas in a VIEW record a point
  // with one coordinate missing is dropped.
  EXPECT_EQ(v2->lower_left, (Vector2{0, 4.5})) << "coordinates are stored one by one";
  EXPECT_EQ(v2->view_direction, (Vector3{0, 0, 7}));
  EXPECT_NEAR(v2->snap_rotation, std::numbers::pi / 2, 1e-15);
  EXPECT_NEAR(v2->view_twist, std::numbers::pi, 1e-15);
  // 65280 is 0x00FF00, pure green. In V2 the 421 comes after the 63 and replaces the index colour.
  EXPECT_EQ(v2->ambient_color, EntityColor::from_rgb(0, 255, 0));
  // The 7 is out of range for a render mode and leaves 0, while V3's 3 is accepted.
  EXPECT_EQ(v2->render_mode, 0);
  EXPECT_FALSE(v2->default_lighting);
  // Group 71 is 9 = 8 + 1: 1 is perspective and 8 makes the view follow the UCS.
  EXPECT_TRUE(v2->perspective);
  EXPECT_TRUE(v2->ucs_follow);
  // Group 60 is 5 = 4 + 1: 1 lets the grid go beyond the limits and 4 allows subdivision. The 2
  // for the adaptive grid is missing, so that flag is off.
  EXPECT_TRUE(v2->grid_beyond_limits);
  EXPECT_FALSE(v2->grid_adaptive);
  EXPECT_TRUE(v2->grid_subdivision);

  const VPort* v3 = outcome.document.vports.get("V3");
  ASSERT_TRUE(v3);
  EXPECT_EQ(v3->ambient_color, EntityColor::from_index(5)) << "the later colour group wins";
  EXPECT_EQ(v3->render_mode, 3);
}

// A point in a VIEW record counts only if both X and Y are there, and Z may be left out. "Front"
// has the same groups as "Side" but is replaced by "FRONT", so the field rules are checked on
// "Side".
TEST(ViewRecordTest, PointsNeedXAndY) {
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .table("VIEW")
                                           .add(0, "VIEW")
                                           .add(2, "Front")
                                           .add(11, "0.5")
                                           .add(21, "0.5")
                                           .add(10, "3")
                                           .add(111, "2")
                                           .add(71, "9")
                                           .add(70, "1")
                                           .add(50, "180")
                                           .add(0, "VIEW")
                                           .add(2, "FRONT")
                                           .add(12, "1")
                                           .add(22, "2")
                                           .add(32, "3")
                                           .add(0, "VIEW")
                                           .add(2, "Side")
                                           .add(11, "0.5")
                                           .add(21, "0.5")
                                           .add(10, "3")
                                           .add(111, "2")
                                           .add(71, "9")
                                           .add(70, "1")
                                           .add(50, "180")
                                           .end_table());
  // "FRONT" keeps the first place although its second record comes later, because the replacement
  // happens in the slot already held.
  EXPECT_EQ(keys_of(outcome.document.views), (std::vector<std::string>{"FRONT", "SIDE"}));
  const View* front = outcome.document.views.get("front");
  EXPECT_EQ(front->name, "FRONT") << "the later record of a name replaces the earlier";
  EXPECT_EQ(front->view_target, (Vector3{1, 2, 3}));
  const View* side = outcome.document.views.get("Side");
  // The record gives 11 and 21 but no 31. X and Y are enough for the point, and the missing Z
  // becomes 0.
  EXPECT_EQ(side->view_direction, (Vector3{0.5, 0.5, 0})) << "Z defaults to 0, not to the start value";
  EXPECT_EQ(side->view_center, (Vector3{0, 0, 0})) << "X alone is no point";
  // The 111 gives an X of 2 without a Y, so the axis keeps its default instead of becoming (2, 0,
  // 0).
  EXPECT_EQ(side->ucs_x_axis, (Vector3{1, 0, 0}));
  // The 71 of 9 includes the 1 for perspective but not the 16 for a front clip away from the eye.
  // The 70 of 1 marks a paper space view.
  EXPECT_TRUE(side->perspective);
  EXPECT_FALSE(side->front_clip_not_at_eye);
  EXPECT_TRUE(side->paper_space);
  EXPECT_NEAR(side->twist_angle, std::numbers::pi, 1e-15);
}

// The second record has no name and so stands for "World", the name of the first. The two share a
// key, and only the second is left.
TEST(UcsRecordTest, FieldsAndDefaultName) {
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .table("UCS")
                                           .add(0, "UCS")
                                           .add(2, "World")
                                           .add(146, "9")
                                           .add(0, "UCS")
                                           .add(5, "3A")
                                           .add_point(10, 1, 2, 3)
                                           .add(11, "0")
                                           .add(21, "1")
                                           .add(71, "2")
                                           .add(79, "1")
                                           .add(70, "64")
                                           .add(345, "5")
                                           .add(346, "6")
                                           .end_table());
  ASSERT_EQ(outcome.document.ucss.size(), 1u) << "a record without a name is \"World\" and replaces it";
  const Ucs& ucs = outcome.document.ucss.at(0);
  EXPECT_EQ(ucs.handle, 0x3Au);
  // The first record set an elevation of 9. Finding 0 here shows that the record was replaced as a
  // whole and not merged.
  EXPECT_EQ(ucs.elevation, 0.0);
  EXPECT_EQ(ucs.origin, (Vector3{1, 2, 3}));
  // The 31 is missing, so Z is 0, as in a VIEW record.
  EXPECT_EQ(ucs.x_axis, (Vector3{0, 1, 0}));
  // No group gives this axis, so it keeps its default even though the X axis now points the same
  // way. The axes are stored as read and are not made perpendicular to each other.
  EXPECT_EQ(ucs.y_axis, (Vector3{0, 1, 0}));
  EXPECT_EQ(ucs.ortho_type, 2);
  EXPECT_EQ(ucs.ortho_view_type, 1);
  // The flag word is 64, the bit that marks a record as referenced.
  EXPECT_TRUE(ucs.referenced);
  EXPECT_EQ(ucs.spare_handle1, 5u);
  EXPECT_EQ(ucs.spare_handle2, 6u);
}

// The table header and the first record both have a handle with a leading blank. The header reads
// as 92F and the record as 0, so the two places must not share one trimming rule.
TEST(TableRecordTest, HandlesInsideRecordsAreNotTrimmed) {
  DxfReadOutcome outcome = read_tables(DxfBuilder()
                                           .table("APPID", " 92F")
                                           .add(0, "APPID")
                                           .add(2, "A")
                                           .add(5, " 93F")
                                           .add(0, "APPID")
                                           .add(2, "B")
                                           .add(5, "+93f")
                                           .add(5, "94F")
                                           .end_table());
  EXPECT_EQ(outcome.document.app_ids.handle, 0x92Fu);
  EXPECT_EQ(outcome.document.app_ids.get("A")->handle, 0u);
  // A plus sign and lower-case digits are accepted. As "+93f" did read, the 94F after it no longer
  // counts.
  EXPECT_EQ(outcome.document.app_ids.get("B")->handle, 0x93Fu) << "the first good 5 is the handle";
}

// A block record's preview picture is kept whole, as the DWG read keeps it: 100,001 bytes, one past
// where it was once cut, in 310 lines of 127 bytes.
TEST(TableRecordTest, ABlockPreviewIsKeptWhole) {
  DxfBuilder groups;
  groups.add(5, "1F").add(2, "B");
  std::vector<uint8_t> written;
  // Each line holds at most 127 bytes, or 254 hex digits. 100001 is 787 * 127 + 52, so there are
  // 788 groups and the last one is short, which also tests a line that is not full.
  for (std::size_t at = 0; at < 100001; at += 127) {
    std::string line;
    for (std::size_t i = at; i < std::min<std::size_t>(at + 127, 100001); ++i) {
      // The pattern repeats after 251 bytes, not after 127, so neighbouring lines differ, and a
      // line that is lost, doubled or out of place changes the result.
      written.push_back(static_cast<uint8_t>(i % 251));
      static constexpr char kDigits[] = "0123456789ABCDEF";
      // The high half of the byte comes first, the order in which a 310 line is read back.
      line += kDigits[written.back() >> 4];
      line += kDigits[written.back() & 15];
    }
    groups.add(310, line);
  }
  const DxfReadOutcome outcome = read_tables(one_record("BLOCK_RECORD", groups));
  const BlockRecord* record = outcome.document.block_records.get("B");
  ASSERT_NE(record, nullptr);
  // The size is checked by itself so that a cut picture reports its length. The plain comparison
  // below keeps the bytes out of the failure message.
  EXPECT_EQ(record->preview.size(), written.size());
  EXPECT_TRUE(record->preview == written);
}

// The groups stop in the middle of a record, without ENDTAB, ENDSEC or end marker. The section
// reader is called directly here, on input that starts at the TABLE group with no section header
// before it.
TEST(TableRecordTest, EndOfStreamInsideARecordKeepsIt) {
  DxfCodeReader reader =
      orvane::testing::dxf_code_reader(DxfBuilder().table("VIEW").add(0, "VIEW").add(2, "Cut"));
  Document document;
  SectionContext context{reader};
  // Running out of groups counts as the end of the section and not as an error. The record under
  // way must be stored and counted at that point, since no later group 0 comes to complete it.
  ASSERT_TRUE(read_tables_section(context, document));
  EXPECT_TRUE(document.views.get("Cut"));
  EXPECT_EQ(context.records, 1u);
}

// The body mixes strings, integers, a boolean, real numbers and handles, which a binary file
// stores in different ways. Reading one of them with the wrong width would shift everything after
// it.
TEST(TableRecordTest, BinaryFormsGiveTheSameTables) {
  const DxfBuilder body = DxfBuilder()
                              .table("LAYER", "2")
                              .add(0, "LAYER")
                              .add(2, "L1")
                              .add(62, "-3")
                              .add(370, "-3")
                              .add(290, "0")
                              .end_table()
                              .table("LTYPE")
                              .add(0, "LTYPE")
                              .add(2, "DOT")
                              .add(49, "0.0")
                              .add(74, "2")
                              .add(9, "T")
                              .end_table();
  const DxfReadOutcome text = read_tables(body, DxfForm::Text);
  // The codes 290 and 370 matter for the one-byte form, because neither fits into a byte. The text
  // read is the reference, and whole records are compared, so a difference in a field not named
  // here is found too.
  for (DxfForm form : {DxfForm::Binary, DxfForm::BinaryOneByteCodes}) {
    const DxfReadOutcome binary = read_tables(body, form);
    EXPECT_EQ(*binary.document.layers.get("L1"), *text.document.layers.get("L1"))
        << orvane::testing::dxf_form_name(form);
    EXPECT_EQ(*binary.document.line_types.get("DOT"), *text.document.line_types.get("DOT"));
  }
}

}  // namespace tables_test
}  // namespace korvidan
