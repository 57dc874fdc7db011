// The handle seed and the dictionary recovery: $HANDSEED above every handle of the drawing, block
// records with BLOCK and ENDBLK handles of their own, and a root dictionary adopted or rebuilt.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/dwg_build_fixture.h"

namespace korvidan {
namespace handle_seed_test {

using orvane::testing::BlockHeaderSpec;
using orvane::testing::EntityCommonSpec;
using orvane::testing::ObjectCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;

// A document without the default records of a new drawing, its seed and counter low.
void bare(Document& d) {
  d.layers.clear();
  d.line_types.clear();
  d.text_styles.clear();
  d.block_records.clear();
  d.dim_styles.clear();
  d.app_ids.clear();
  d.views.clear();
  d.vports.clear();
  d.ucss.clear();
  d.header.model_space_block_handle = 0;
  d.header.paper_space_block_handle = 0;
  d.header.named_objects_dictionary_handle = 0;
  d.header.handseed = 0x20;
  d.next_handle = 1;
}

void add_line(SectionFixture& section, Handle h) {
  EntityCommonSpec spec;
  spec.handle = h;
  section.add_entity(h, 19, spec);
}

void add_dictionary(SectionFixture& section, Handle h, std::vector<std::pair<std::string, uint64_t>> entries,
                    std::vector<uint64_t> reactors = {}, uint64_t owner = 0) {
  ObjectCommonSpec common;
  common.reactors = std::move(reactors);
  common.owner = owner;
  section.add_object(
      h, 42, [entries](RecordWriter& w) { orvane::testing::write_dictionary(w, entries); }, common);
}

TEST(HandleSeed, TheSeedRisesAboveEveryHandleOfTheMap) {
  SectionFixture section(DwgVersion::AC1018);
  for (const Handle h : {Handle{0x10}, Handle{0x2A}, Handle{0x7F}}) add_line(section, h);
  const auto built = orvane::testing::build_for_tests(section, bare);
  // The new root dictionary is the first handle handed out after the seed; the repair phase then
  // gives the six records a drawing needs, which the file lacks, the next six (layer "0", the three
  // linetypes, the text and the dimension style "Standard").
  EXPECT_EQ(built.document.header.named_objects_dictionary_handle, 0x80u);
  EXPECT_EQ(built.document.header.handseed, 0x87u);
}

TEST(HandleSeed, BlockRecordsGetBlockAndEndHandlesOfTheirOwn) {
  SectionFixture section(DwgVersion::AC1018);
  section.add_object(0x20, 51, [](RecordWriter& w) { orvane::testing::write_layer(w, {"L", 0x10, 7, 0}); });
  section.add_object(0x40, 49, [](RecordWriter& w) {
    orvane::testing::write_block_header(w, {"A", 0x30, 0x31, {}, 0});
  });
  section.add_object(0x41, 49, [](RecordWriter& w) {
    orvane::testing::write_block_header(w, {"B", 0x30, 0, {}, 0});
  });
  section.add_object(0x42, 49, [](RecordWriter& w) {
    orvane::testing::write_block_header(w, {"C", 0x20, 0x33, {}, 0});
  });
  add_line(section, 0x34);
  section.add_object(0x35, 49, [](RecordWriter& w) {
    orvane::testing::write_block_header(w, {"D", 0x34, 0x36, {}, 0});
  });
  const auto built = orvane::testing::build_for_tests(section, bare);
  const Document& doc = built.document;
  EXPECT_EQ(doc.block_record("A")->block_entity_handle, 0x30u);
  EXPECT_EQ(doc.block_record("A")->end_block_handle, 0x31u);
  // From the seed on (0x43 after the map's 0x42), the first handles nobody holds, to the block
  // records in handle order: D, A, B, C.
  EXPECT_EQ(doc.block_record("D")->block_entity_handle, 0x43u) << "a LINE holds 0x34";
  EXPECT_EQ(doc.block_record("D")->end_block_handle, 0x36u);
  EXPECT_EQ(doc.block_record("B")->block_entity_handle, 0x44u);
  EXPECT_EQ(doc.block_record("B")->end_block_handle, 0x45u) << "an ENDBLK handle of 0 always gets one";
  EXPECT_EQ(doc.block_record("C")->block_entity_handle, 0x46u) << "the layer holds 0x20";
  EXPECT_EQ(doc.block_record("C")->end_block_handle, 0x33u);
  EXPECT_GE(doc.header.handseed, 0x47u);
}

TEST(HandleSeed, AnOwnerlessDictionaryBecomesTheRoot) {
  struct Case {
    std::size_t first_entries;
    std::size_t second_entries;
    Handle root;
  };
  for (const Case c : {Case{3, 5, 0x51}, Case{5, 3, 0x50}, Case{5, 5, 0x51}}) {
    SectionFixture section(DwgVersion::AC1018);
    section.add_object(0x40, 79, nullptr);  // what the header names is an XRECORD
    const auto entries = [](std::size_t n) {
      std::vector<std::pair<std::string, uint64_t>> out;
      for (std::size_t i = 0; i < n; ++i) out.emplace_back("E" + std::to_string(i), 0x40);
      return out;
    };
    add_dictionary(section, 0x50, entries(c.first_entries));
    add_dictionary(section, 0x51, entries(c.second_entries));
    add_dictionary(section, 0x52, entries(9), {}, 0x50);  // owned: not a candidate
    const auto built = orvane::testing::build_for_tests(section, [](Document& d) {
      bare(d);
      d.header.named_objects_dictionary_handle = 0x40;
    });
    EXPECT_EQ(built.document.header.named_objects_dictionary_handle, c.root);
  }
}

// A LINE at FFFFFFFFFFFFFFFF raises the seed and the counter to the very top, so every fresh handle
// comes from below: the lowest one that no record of the document holds and no record of the file's
// map holds, each phase walking up from there.
TEST(HandleSeed, AHandleAtTheVeryTopLeavesTheFreeHandlesBelowToTheRecordsThatNeedOne) {
  SectionFixture section(DwgVersion::AC1018);
  EntityCommonSpec none;
  none.handle = 0;
  section.add_entity(0x04, 19, none);  // a LINE without a handle
  section.add_object(0x0D, 49, [](RecordWriter& w) {
    orvane::testing::write_block_header(w, {"B", 0, 0, {}, 0});  // no BLOCK and no ENDBLK handle
  });
  EntityCommonSpec twice;
  twice.handle = 0x1E;
  section.add_entity(0x1E, 19, twice);
  section.add_entity(0x1F, 19, twice);  // repeats 1E: renumbered
  add_line(section, UINT64_MAX);
  const auto built = orvane::testing::build_for_tests(section, bare);
  const Document& doc = built.document;

  // Taken from 1 up: the control handles of the tables (1, 2, 3, 5 to B), the file's 4, 0D, 1E, 1F.
  // The record pass gives the LINE 0C; the ownership pass the repeated LINE 0E, past the block
  // record 0D; the handle seed the BLOCK and ENDBLK 0F and 10 and the new root dictionary 11; the
  // repair the six records a drawing needs, 12 to 17.
  std::vector<Handle> lines;
  for (const SharedEntity& e : doc.entities) lines.push_back(e->common().handle);
  EXPECT_EQ(lines, (std::vector<Handle>{0x0C, 0x1E, 0x0E, UINT64_MAX}));
  ASSERT_NE(doc.block_record("B"), nullptr);
  EXPECT_EQ(doc.block_record("B")->block_entity_handle, 0x0Fu);
  EXPECT_EQ(doc.block_record("B")->end_block_handle, 0x10u);
  EXPECT_EQ(doc.header.named_objects_dictionary_handle, 0x11u);
  EXPECT_EQ(doc.layer("0")->handle, 0x12u);
  EXPECT_EQ(doc.line_types.get("ByBlock")->handle, 0x13u);
  EXPECT_EQ(doc.line_types.get("ByLayer")->handle, 0x14u);
  EXPECT_EQ(doc.line_types.get("Continuous")->handle, 0x15u);
  EXPECT_EQ(doc.text_style("Standard")->handle, 0x16u);
  EXPECT_EQ(doc.dim_styles.get("Standard")->handle, 0x17u);
  EXPECT_EQ(doc.header.handseed, UINT64_MAX);
  EXPECT_EQ(doc.next_handle, UINT64_MAX);
  for (const Handle h : {Handle{0x0C}, Handle{0x0E}}) {
    EXPECT_TRUE(doc.entity_index.contains(h)) << h;
  }
}

std::vector<std::string> entry_names(const Dictionary& dictionary) {
  std::vector<std::string> names;
  for (const DictionaryEntry& entry : dictionary.entries) names.push_back(entry.name);
  return names;
}

TEST(HandleSeed, AMissingRootIsRebuiltFromStandardAndOrphanedDictionaries) {
  SectionFixture section(DwgVersion::AC1018);
  const Handle old_root = 0x0C;
  add_dictionary(section, 0x40, {}, {old_root}, old_root);                   // ACAD_GROUP
  add_dictionary(section, 0x41, {{"Layout1", 0x60}}, {old_root}, old_root);  // ACAD_LAYOUT
  add_dictionary(section, 0x42, {}, {old_root}, old_root);                   // ACAD_MATERIAL
  // Orphans: they name the missing root as owner and reactor (an ownerless one would be adopted).
  add_dictionary(section, 0x50, {{"Layout2", 0x61}}, {old_root}, old_root);
  add_dictionary(section, 0x51, {{"cannoscale", 0x62}}, {old_root}, old_root);
  add_dictionary(section, 0x52, {{"Something", 0x70}}, {old_root}, old_root);
  section.add_object(0x60, 82, [](RecordWriter& w) { w.handle(4, 0); });
  section.add_object(0x61, 82, [](RecordWriter& w) { w.handle(4, 0); });
  section.add_object(0x62, 121, [](RecordWriter& w) { orvane::testing::write_dictionary_var(w, "1:1"); });
  const auto built = orvane::testing::build_for_tests(section, [&](Document& d) {
    bare(d);
    d.header.named_objects_dictionary_handle = old_root;
    d.header.group_dictionary_handle = 0x40;
    d.header.layout_dictionary_handle = 0x41;
    d.header.material_dictionary_handle = 0x42;
    d.header.mlinestyle_dictionary_handle = 0x60;  // names a layout: passed over
  });
  const Document& doc = built.document;
  const Handle root = doc.header.named_objects_dictionary_handle;
  ASSERT_NE(root, old_root);
  const Dictionary* created = doc.objects.at(root).get_if<Dictionary>();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(entry_names(*created),
            (std::vector<std::string>{"ACAD_GROUP", "ACAD_LAYOUT", "ACAD_MATERIAL", "RECOVERED_50",
                                      "AcDbVariableDictionary", "RECOVERED_52"}));
  EXPECT_EQ(created->cloning, 1);
  EXPECT_EQ(created->owner, 0u);
  for (const Handle h : {Handle{0x40}, Handle{0x41}, Handle{0x42}, Handle{0x50}}) {
    EXPECT_EQ(doc.objects.at(h).get_if<Dictionary>()->owner, root) << h;
    EXPECT_EQ(doc.reactor_index.at(h), std::vector<Handle>{root}) << h;
  }

  // An empty object map gets an empty root.
  SectionFixture empty(DwgVersion::AC1018);
  add_line(empty, 0x30);
  const auto lone = orvane::testing::build_for_tests(empty, bare);
  const Handle new_root = lone.document.header.named_objects_dictionary_handle;
  ASSERT_TRUE(lone.document.objects.contains(new_root));
  EXPECT_TRUE(lone.document.objects.at(new_root).get_if<Dictionary>()->entries.empty());
}

TEST(HandleSeed, TheOldRootIsTheMostNamedReactorAndTiesGoToTheSmallerHandle) {
  SectionFixture section(DwgVersion::AC1018);
  add_dictionary(section, 0x50, {}, {0x0D});
  add_dictionary(section, 0x51, {}, {0x0C});
  const auto built = orvane::testing::build_for_tests(section, [](Document& d) {
    bare(d);
    d.header.named_objects_dictionary_handle = 0x0E;
  });
  // Both dictionaries are ownerless; the one with the larger handle is adopted as the root...
  EXPECT_EQ(built.document.header.named_objects_dictionary_handle, 0x51u);

  // ...unless none is ownerless: then the smaller reactor of the tie is the old root.
  SectionFixture owned(DwgVersion::AC1018);
  add_dictionary(owned, 0x50, {}, {0x0D}, 0x0D);
  add_dictionary(owned, 0x51, {}, {0x0C}, 0x0C);
  const auto rebuilt = orvane::testing::build_for_tests(owned, [](Document& d) {
    bare(d);
    d.header.named_objects_dictionary_handle = 0x0E;
  });
  const Handle root = rebuilt.document.header.named_objects_dictionary_handle;
  const Dictionary* created = rebuilt.document.objects.at(root).get_if<Dictionary>();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(entry_names(*created), std::vector<std::string>{"RECOVERED_51"});
  EXPECT_EQ(rebuilt.document.objects.at(0x51).get_if<Dictionary>()->owner, root);
  EXPECT_EQ(rebuilt.document.objects.at(0x50).get_if<Dictionary>()->owner, 0x0Du);
}

}  // namespace handle_seed_test
}  // namespace korvidan
