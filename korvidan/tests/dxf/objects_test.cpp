// The OBJECTS section: the choice of reader by name, storing by handle, unknown names, records that
// cannot be read, and the pass that gives layouts their viewports.
#include "korvidan/io/dxf/reader/section_reader/objects.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/object_dispatch.h"
#include "korvidan/support/hex_values.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace objects_test {

using orvane::testing::DxfBuilder;

// Several rows pair one name in two spellings: LAYOUT and layout, SUN and sun, ACAD_PROXY_OBJECT
// and acad_proxy_object. The lower-case one must fall through to Unknown, while persubentmgr,
// lsDefinition and xrefpanelobject still find a reader. A change to how one family compares its
// names therefore fails at a row of that family.
TEST(ObjectDispatch, NamesChooseTheirReaderInOrder) {
  struct Case {
    const char* name;
    ObjectReaderKind want;
    const char* why;
  } cases[] = {
      {"LAYOUT", ObjectReaderKind::Layout, "exact"},
      {"layout", ObjectReaderKind::Unknown, "case matters for the exact names"},
      {"DICTIONARYVAR", ObjectReaderKind::DictionaryVar, "common object"},
      {"SORTENTSTABLE", ObjectReaderKind::SortEntitiesTable, "common object"},
      {"SortEntsTable", ObjectReaderKind::Unknown, "common names are exact"},
      {"TABLECONTENT", ObjectReaderKind::TableContent, "common object"},
      {"ACDBFIELD", ObjectReaderKind::Field, "second name of a row"},
      {"IDBUFFER", ObjectReaderKind::SupportObject, "shared class object"},
      {"BLOCKVISIBILITYPARAMETER", ObjectReaderKind::DynamicBlock, "dynamic block"},
      {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", ObjectReaderKind::DynamicBlock, "the longest name"},
      {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", ObjectReaderKind::ContextData, "context data"},
      {"ASSOCACTION", ObjectReaderKind::Associative, "associative framework"},
      {"persubentmgr", ObjectReaderKind::Associative, "the associative test ignores case"},
      {"SUN", ObjectReaderKind::Render, "render family, the shortest name"},
      {"sun", ObjectReaderKind::Unknown, "render names are exact"},
      {"lsDefinition", ObjectReaderKind::LinetypeComponent, "compared after upper-casing"},
      {"ACAD_PROXY_OBJECT", ObjectReaderKind::ProxyObject, "exact"},
      {"acad_proxy_object", ObjectReaderKind::Unknown, "the proxy name is exact"},
      {"xrefpanelobject", ObjectReaderKind::Generic, "compared after upper-casing"},
      {"", ObjectReaderKind::Unknown, "an empty name"},
      {"EOF", ObjectReaderKind::Unknown, "a stray end-of-file record"},
      {"endsec", ObjectReaderKind::Unknown, "only the exact ENDSEC ends the section"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The reason is printed
  // with the name because the row with the empty name would otherwise show nothing to find it by.
  for (const Case& c : cases) EXPECT_EQ(object_reader_for_name(c.name), c.want) << c.name << ": " << c.why;
}

// What one run of the section reader leaves behind. The document is kept beside the result, not
// inside it, so a test can still look at the stored objects when the read itself failed.
struct SectionRead {
  Document document;
  Result<void> result;
  uint64_t records = 0;
  std::string after;  // the pair the reader stands at after the section, or "end"
};

// Reads an OBJECTS section body (the groups after its name) with a code reader over `bytes`.
SectionRead read_section_bytes(DxfCodeReader reader) {
  // The context is built on the same reader that is asked for one more pair below. That makes it
  // possible to tell whether the section reader consumed its ENDSEC, left an EOF record in place
  // or ran to the end of the input.
  SectionRead read;
  SectionContext context{reader};
  read.result = read_objects_section(context, read.document);
  read.records = context.records;
  // There are three outcomes: a failed result gives "error", a success without a pair gives "end",
  // and a pair gives its code and value. A section closed by ENDSEC and followed by 0/EOF
  // therefore yields "0/EOF". This call takes the pair from the reader, so it must come after the
  // section has been read.
  Result<std::optional<CodePair>> next = reader.next_pair();
  read.after = !next    ? "error"
               : !*next ? "end"
                        : std::to_string((*next)->code) + "/" + std::string((*next)->value);
  return read;
}

// The body must begin after the section's name, without the 0/SECTION and 2/OBJECTS pairs, because
// read_objects_section is called directly here and no driver takes those pairs off first.
SectionRead read_section(const DxfBuilder& body) {
  return read_section_bytes(orvane::testing::dxf_code_reader(body));
}

// Keeps the texts in the order the notes were added, so a test that compares the whole vector
// checks the order and the absence of further notes of that kind as well as the wording.
std::vector<std::string> note_texts(const Document& document, uint8_t kind) {
  std::vector<std::string> texts;
  for (const ReaderNote& note : document.notes.entries) {
    if (note.kind == kind) texts.push_back(note.text);
  }
  return texts;
}

// Null means either that nothing is stored under the handle or that the object there is of another
// type, so a non-null result proves both the handle and the type. The pointer leads into the
// document's map, so the document has to outlive it.
template <class T>
const T* object_at(const Document& document, Handle handle) {
  const auto found = document.objects.find(handle);
  return found == document.objects.end() ? nullptr : found->second.get_if<T>();
}

TEST(ObjectsSection, StoresRecordsByHandleAndStartsEmpty) {
  // Group 5 plays two roles in the SORTENTSTABLE record. The first one, 1B, is the record's own
  // handle; the one after 331 is the sort handle of the entity that 331 names.
  const SectionRead read = read_section(DxfBuilder()
                                            .add(5, "77")  // stray group before the first record
                                            .add(0, "DICTIONARYVAR")
                                            .add(5, "1A")
                                            .add(1, "value")
                                            .add(0, "SORTENTSTABLE")
                                            .add(5, "1B")
                                            .add(331, "A")
                                            .add(5, "B")
                                            .add(0, "ENDSEC")
                                            .add(0, "EOF"));
  ASSERT_TRUE(read.result) << read.result.error().to_string();
  EXPECT_EQ(read.document.objects.size(), 2u) << "the default objects of a new document are dropped";
  const DictionaryVar* var = object_at<DictionaryVar>(read.document, 0x1A);
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->value, "value");
  const SortEntitiesTable* table = object_at<SortEntitiesTable>(read.document, 0x1B);
  ASSERT_NE(table, nullptr);
  // The file gives the table no version, so the value has to come from the document being read
  // into.
  EXPECT_EQ(table->version, read.document.version);
  // The pair 331/A, 5/B becomes the entry A to B. Had the second 5 been taken as the record's
  // handle, the table would be under B and the lookup of 1B above would have found nothing.
  EXPECT_EQ(table->sort_handle(0xA), std::optional<Handle>(0xB));
  // The stray 5/77 is passed over: it is not counted as a record, and the notes checked below stay
  // empty.
  EXPECT_EQ(read.records, 2u);
  EXPECT_EQ(read.after, "0/EOF") << "ENDSEC is consumed, nothing after it";
  EXPECT_TRUE(read.document.notes.entries.empty());
}

TEST(ObjectsSection, UnsupportedNamesBecomeUnknownObjectsWithANote) {
  // Two of these names test where the section ends. Neither "endsec" nor the empty name may stop
  // the reading, which the HANDLELIST record after them proves by being stored. Its later 5 groups
  // repeat 10 and 12, the handles of two records already read, so mistaking one of them for its
  // own handle would cause a clash.
  const SectionRead read = read_section(DxfBuilder()
                                            .add(0, "LAYOUTPRINTCONFIG")
                                            .add(5, "10")
                                            .add(100, "AcDbLinkedData")
                                            .add(0, "endsec")
                                            .add(5, "11")
                                            .add(0, "")
                                            .add(5, "12")
                                            .add(330, "3")
                                            .add(0, "HANDLELIST")
                                            .add(5, "13")
                                            .add(100, "AcDbHandleList")
                                            .add(5, "10")
                                            .add(5, "12")
                                            .add(0, "ENDSEC"));
  ASSERT_TRUE(read.result);
  // One note for each record, in file order. The empty name leaves a text that ends right after
  // the colon and its space.
  EXPECT_EQ(note_texts(read.document, kNoteUnsupported),
            (std::vector<std::string>{"Object not supported, read as Unknown: LAYOUTPRINTCONFIG",
                                      "Object not supported, read as Unknown: endsec",
                                      "Object not supported, read as Unknown: ",
                                      "Object not supported, read as Unknown: HANDLELIST"}));
  // Handles listed with 5 in a record's data leave the record under its own handle and the records
  // they name where they are.
  const UnknownObject* list = object_at<UnknownObject>(read.document, 0x13);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->name, "HANDLELIST");
  // The pairs leave out the first 5, which became the record's handle, but keep the later ones as
  // plain data in their original order.
  EXPECT_EQ(list->pairs, (std::optional<std::vector<std::pair<int32_t, std::string>>>{
                             {{100, "AcDbHandleList"}, {5, "10"}, {5, "12"}}}));
  EXPECT_TRUE(note_texts(read.document, kNoteWarning).empty()) << "no record was moved";
  const UnknownObject* content = object_at<UnknownObject>(read.document, 0x10);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->name, "LAYOUTPRINTCONFIG");
  EXPECT_EQ(content->pairs,
            (std::optional<std::vector<std::pair<int32_t, std::string>>>{{{100, "AcDbLinkedData"}}}));
  const UnknownObject* unnamed = object_at<UnknownObject>(read.document, 0x12);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->name, "");
  EXPECT_EQ(unnamed->owner, 3u);
  // The only groups of this record are 5 and 330, which went into the handle and the owner. With
  // nothing left over the list is absent, which is not the same as present and empty.
  EXPECT_FALSE(unnamed->pairs.has_value());
  EXPECT_EQ(read.records, 4u);
}

TEST(ObjectsSection, TableContentIsStoredUnderItsHandle) {
  const SectionRead read = read_section(DxfBuilder()
                                            .add(0, "TABLECONTENT")
                                            .add(5, "2C")
                                            .add(100, "AcDbLinkedData")
                                            .add(1, "Parts")
                                            .add(100, "AcDbTableContent")
                                            .add(340, "5E")
                                            .add(0, "ENDSEC"));
  ASSERT_TRUE(read.result) << read.result.error().to_string();
  const TableContent* content = object_at<TableContent>(read.document, 0x2C);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->name, "Parts");
  // Handles are written in hexadecimal, so the text 5E is compared with 0x5E.
  EXPECT_EQ(content->table_style, 0x5Eu);
  EXPECT_EQ(read.records, 1u);
  // An empty note list shows that the name has a reader of its own, since an unsupported name
  // would have left a note.
  EXPECT_TRUE(read.document.notes.entries.empty());
}

// The unknown object of the given name; null when there is none, a failure when there are several.
const UnknownObject* unknown_named(const Document& document, std::string_view name) {
  // Searches by name because a test cannot know beforehand which fresh handle a record was given.
  // The checks inside are EXPECT, as a fatal ASSERT cannot be used in a function that returns a
  // value. With several matches the failure is reported and the last one met is returned.
  const UnknownObject* found = nullptr;
  for (const auto& [handle, object] : document.objects) {
    const UnknownObject* unknown = std::get_if<UnknownObject>(&object);
    if (unknown == nullptr || unknown->name != name) continue;
    EXPECT_EQ(found, nullptr) << "two unknown objects named " << name;
    EXPECT_EQ(unknown->handle, handle) << "an object is stored under its own handle";
    found = unknown;
  }
  return found;
}

TEST(ObjectsSection, NoRecordReplacesAnother) {
  // The handle a record without one would get first, given by a later record of the section: that
  // record keeps it, since fresh handles are handed out once the section has ended.
  Document probe;
  // The probe is emptied because the section reader drops the default objects too. With the same
  // starting state, its first free handle is the one the reader would hand out first.
  probe.objects.clear();
  const Handle first_free = *probe.allocate_handle();
  // Five records cover the ways a handle can be wanting: FOO repeats 1A, one LAYOUTPRINTCONFIG has
  // no group 5, and the other has handle 0. The last DICTIONARYVAR then claims first_free. If
  // fresh handles were given out during reading, FOO would already hold it and this record would
  // be the one to move.
  const SectionRead read = read_section(DxfBuilder()
                                            .add(0, "DICTIONARYVAR")
                                            .add(5, "1A")
                                            .add(1, "first")
                                            .add(0, "FOO")
                                            .add(5, "1A")
                                            .add(90, "7")
                                            .add(0, "LAYOUTPRINTCONFIG")
                                            .add(1, "one")
                                            .add(0, "LAYOUTPRINTCONFIG")
                                            .add(5, "0")
                                            .add(1, "two")
                                            .add(0, "DICTIONARYVAR")
                                            .add(5, format_handle_hex(first_free))
                                            .add(1, "later")
                                            .add(0, "ENDSEC"));
  ASSERT_TRUE(read.result);
  const DictionaryVar* first = object_at<DictionaryVar>(read.document, 0x1A);
  ASSERT_NE(first, nullptr) << "the first holder keeps the handle, so references to it still name it";
  EXPECT_EQ(first->value, "first");
  const DictionaryVar* later = object_at<DictionaryVar>(read.document, first_free);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->value, "later");

  const UnknownObject* foo = unknown_named(read.document, "FOO");
  ASSERT_NE(foo, nullptr);
  // The refused handle 1A is not kept among the pairs; FOO carries on with its data alone.
  EXPECT_EQ(foo->pairs, (std::optional<std::vector<std::pair<int32_t, std::string>>>{{{90, "7"}}}));
  // Gathered by walking the map, which is hashed and so gives no file order. The two records are
  // told apart further down by the text of their first pair, "one" or "two".
  std::vector<const UnknownObject*> xrecords;
  for (const auto& [handle, object] : read.document.objects) {
    if (const UnknownObject* unknown = std::get_if<UnknownObject>(&object);
        unknown && unknown->name == "LAYOUTPRINTCONFIG")
      xrecords.push_back(unknown);
  }
  ASSERT_EQ(xrecords.size(), 2u) << "two records without a handle are both kept";
  // Handle 0 counts as no handle, so it must not appear as a key. Otherwise a second record with 0
  // would meet the first one there.
  EXPECT_FALSE(read.document.objects.contains(0));
  // The five are both DICTIONARYVAR records, FOO and the two LAYOUTPRINTCONFIG records. A lower
  // number would mean that one had replaced another.
  EXPECT_EQ(read.document.objects.size(), 5u);
  EXPECT_EQ(read.records, 5u);

  // Fresh handles in file order, each named in a note.
  const Handle one = xrecords[0]->pairs->front().second == "one" ? xrecords[0]->handle : xrecords[1]->handle;
  const Handle two = xrecords[0]->pairs->front().second == "one" ? xrecords[1]->handle : xrecords[0]->handle;
  // FOO comes before the other two in the file, so it gets the lowest of the three fresh handles.
  EXPECT_LT(foo->handle, one);
  EXPECT_LT(one, two);
  // Strictly greater, because by the time FOO is given a handle the last record of the section
  // already holds first_free.
  EXPECT_GT(foo->handle, first_free);
  // The notes come in the same order as the handles. A clash names the handle the file gave,
  // whereas a missing handle and a handle of 0 share one wording.
  EXPECT_EQ(
      note_texts(read.document, kNoteWarning),
      (std::vector<std::string>{
          "Object FOO 1A: handle already in use, stored under the new handle " +
              format_handle_hex(foo->handle),
          "Object LAYOUTPRINTCONFIG without handle: stored under the new handle " + format_handle_hex(one),
          "Object LAYOUTPRINTCONFIG without handle: stored under the new handle " + format_handle_hex(two)}));
}

// A visibility parameter whose visibility name (group 301) tells it apart.
DxfBuilder visibility_parameter(std::string_view handle, std::string_view label) {
  // An empty handle leaves group 5 out altogether instead of writing it with an empty value, which
  // gives a record without a handle.
  DxfBuilder b;
  b.add(0, "BLOCKVISIBILITYPARAMETER");
  if (!handle.empty()) b.add(5, handle);
  return b.add(100, "AcDbBlockVisibilityParameter").add(301, label);
}

TEST(ObjectsSection, TheIndexesFollowTheHandleARecordIsStoredUnder) {
  // Three parameters compete for one usable handle. An index keyed by what the file says would let
  // "again" overwrite "first" under 4A and would put "none" under 0. Keyed by the final handles,
  // it holds three entries.
  const SectionRead read = read_section(DxfBuilder()
                                            .append(visibility_parameter("4A", "first"))
                                            .append(visibility_parameter("4A", "again"))
                                            .append(visibility_parameter("", "none"))
                                            .add(0, "ENDSEC"));
  ASSERT_TRUE(read.result) << read.result.error().to_string();
  const Document& document = read.document;
  EXPECT_EQ(document.visibility_parameter_index.size(), 3u);
  EXPECT_FALSE(document.visibility_parameter_index.contains(0));
  std::vector<std::string> labels;
  for (const auto& [handle, parameter] : document.visibility_parameter_index) {
    // Checked from the index towards the objects map. Together with the count of three, this shows
    // that no entry points at a handle under which something else is stored.
    const BlockVisibilityParameter* stored = object_at<BlockVisibilityParameter>(document, handle);
    ASSERT_NE(stored, nullptr) << "the index names a stored parameter";
    EXPECT_EQ(parameter, *stored) << "the index holds the parameter stored under its key";
    labels.push_back(parameter.dxf_data->text_301);
  }
  EXPECT_EQ(document.visibility_parameter_index.at(0x4A).dxf_data->text_301, "first")
      << "the first holder keeps the handle";
  // Sorted so that the comparison does not rest on the order in which the index is walked or on
  // the values of the fresh handles.
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"again", "first", "none"}));
}

TEST(ObjectsSection, TheRootIsTheHandleItsDictionaryIsStoredUnder) {
  struct Case {
    const char* why;
    DxfBuilder body;
  } cases[] = {
      {"a record that took the root's handle first", DxfBuilder()
                                                         .add(0, "XRECORD")
                                                         .add(5, "C")
                                                         .add(0, "DICTIONARY")
                                                         .add(5, "C")
                                                         .add(3, "ROOT")
                                                         .add(350, "D")},
      {"the first owner-less dictionary waits for a handle, a later one has its own",
       DxfBuilder()
           .add(0, "XRECORD")
           .add(5, "C")
           .add(0, "DICTIONARY")
           .add(5, "C")
           .add(3, "ROOT")
           .add(350, "D")
           .add(0, "DICTIONARY")
           .add(5, "E")
           .add(3, "STRAY")
           .add(350, "F")},
  };
  for (const Case& c : cases) {
    // The case is const and add changes its builder, so ENDSEC is appended to a copy.
    const SectionRead read = read_section(DxfBuilder(c.body).add(0, "ENDSEC"));
    ASSERT_TRUE(read.result) << read.result.error().to_string();
    const Handle root = read.document.header.named_objects_dictionary_handle;
    // The XRECORD came first and keeps C, so the dictionary moves to a fresh handle. A header
    // still naming C would lead to the XRECORD instead of a dictionary.
    EXPECT_NE(root, 0xCu) << c.why;
    const Dictionary* dictionary = object_at<Dictionary>(read.document, root);
    ASSERT_NE(dictionary, nullptr) << c.why << ": the root handle names a dictionary";
    // The entry's name settles which dictionary was chosen. In the second case E also holds a
    // dictionary without an owner, but its entry is STRAY; the root must be the one met first,
    // although its handle is known last.
    EXPECT_EQ(dictionary->entry("ROOT"), std::optional<Handle>(0xD)) << c.why;
  }
}

// A writer may split the OBJECTS section in two: the second adds its objects to those of the first
// (an image keeps the definition the first section holds), with a note. A record of the second
// section whose handle the first holds is stored under a fresh handle, and an owner-less dictionary
// of the second section does not take the drawing's root.
TEST(ObjectsSection, ALaterSectionAddsToTheObjectsOfTheFirst) {
  // The two sections overlap on purpose: both have a DICTIONARYVAR with handle 41 and both have a
  // dictionary without an owner. This goes through the whole-file reader because the repeated
  // section has to be seen by the code that drives the sections.
  DxfBuilder b;
  b.section("OBJECTS")
      .add(0, "DICTIONARY")
      .add(5, "C")
      .add(3, "ACAD_IMAGE_DICT")
      .add(350, "40")
      .add(0, "IMAGEDEF")
      .add(5, "40")
      .add(330, "C")
      .add(1, "plan.png")
      .add(0, "DICTIONARYVAR")
      .add(5, "41")
      .add(1, "first")
      .end_section();
  b.section("OBJECTS")
      .add(0, "DICTIONARY")
      .add(5, "E")
      .add(3, "STRAY")
      .add(350, "42")
      .add(0, "SCALE")
      .add(5, "42")
      .add(300, "1:2")
      .add(0, "DICTIONARYVAR")
      .add(5, "41")
      .add(1, "second")
      .end_section()
      .eof();
  const Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(b);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const Document& d = outcome->document;
  const ImageDefinition* definition = object_at<ImageDefinition>(d, 0x40);
  // The default objects are dropped when OBJECTS starts. If a second section did that again, the
  // image definition would be gone.
  ASSERT_NE(definition, nullptr) << "the first section's objects stay";
  EXPECT_EQ(definition->file_name, "plan.png");
  ASSERT_NE(object_at<DictionaryVar>(d, 0x41), nullptr);
  EXPECT_EQ(object_at<DictionaryVar>(d, 0x41)->value, "first") << "the first holder keeps its handle";
  EXPECT_NE(object_at<Scale>(d, 0x42), nullptr);
  // The later dictionary loses nothing but the role of root: it is still stored under its own
  // handle.
  EXPECT_NE(object_at<Dictionary>(d, 0xE), nullptr);
  EXPECT_EQ(d.header.named_objects_dictionary_handle, 0xCu) << "the root stays the first section's";
  // The handle given to the second copy of 41 is not known here, so the values are collected from
  // the whole map and sorted.
  std::vector<std::string> values;
  for (const auto& [handle, object] : d.objects) {
    if (const DictionaryVar* var = object.get_if<DictionaryVar>()) values.push_back(var->value);
  }
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"first", "second"})) << "the second copy of 41 is kept too";
  // C, 40 and 41 from the first section, E and 42 from the second, and the second copy of 41 under
  // its fresh handle.
  EXPECT_EQ(d.objects.size(), 6u);
  EXPECT_EQ(outcome->records_read, 6u);
  const std::vector<std::string> notes = note_texts(d, kNoteWarning);
  // Searched for rather than compared with the whole list, since other warnings may stand beside
  // it, such as one for the record that had to move.
  EXPECT_NE(std::find(notes.begin(), notes.end(),
                      "Section OBJECTS appears again; its objects are added to those read before"),
            notes.end())
      << ::testing::PrintToString(notes);
}

// Each section's layouts are read against the spaces of their moment: a layout of the first section
// names the paper space a BLOCK_RECORD table between the sections moves, and follows it; a layout of
// the second names the moved paper space already.
TEST(ObjectsSection, TheLayoutsOfEachSectionFollowTheSpacesOfTheirMoment) {
  // Taken from a fresh document because the first layout must name the paper space that is current
  // before the table is read.
  const Handle paper = Document().header.paper_space_block_handle;
  constexpr Handle kMovedPaper = 0x7A0;
  DxfBuilder b;
  b.section("OBJECTS")
      .add(0, "LAYOUT")
      .add(5, "A00")
      .add(100, "AcDbLayout")
      .add(1, "First")
      .add(330, format_handle_hex(paper))
      .end_section();
  // Reading a record named *Paper_Space with another handle changes the header's paper space from
  // the default to 7A0 between the two sections.
  b.section("TABLES")
      .table("BLOCK_RECORD")
      .add(0, "BLOCK_RECORD")
      .add(5, format_handle_hex(kMovedPaper))
      .add(2, "*Paper_Space")
      .end_table()
      .end_section();
  b.section("OBJECTS")
      .add(0, "LAYOUT")
      .add(5, "A01")
      .add(100, "AcDbLayout")
      .add(1, "Second")
      .add(330, format_handle_hex(kMovedPaper))
      .end_section()
      .eof();
  const Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(b);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const Document& d = outcome->document;
  // A precondition for the loop below: if the paper space had not moved, the layouts would have
  // nothing to follow, so the test stops here.
  ASSERT_EQ(d.header.paper_space_block_handle, kMovedPaper);
  // Both must end at 7A0 by different ways. A00 was read with the default handle and has to be
  // changed, while A01 already names the new one and has to be left as it is.
  for (const Handle layout : {Handle{0xA00}, Handle{0xA01}}) {
    ASSERT_NE(object_at<Layout>(d, layout), nullptr) << format_handle_hex(layout);
    EXPECT_EQ(object_at<Layout>(d, layout)->block_record_handle, kMovedPaper) << format_handle_hex(layout);
  }
}

// Without its ENDSEC the section ends at the file's end marker, which is left to the read driver,
// so the drawing still ends well; it is no object.
TEST(ObjectsSection, WithoutEndsecTheSectionEndsAtTheEndOfFileRecord) {
  // The section reader must stop in front of 0/EOF without taking it. If it consumed the pair,
  // read.after would be "end" and the driver would miss the end marker.
  const SectionRead read = read_section(DxfBuilder().add(0, "DICTIONARYVAR").add(5, "1").add(0, "EOF"));
  ASSERT_TRUE(read.result);
  EXPECT_EQ(unknown_named(read.document, "EOF"), nullptr);
  EXPECT_NE(object_at<DictionaryVar>(read.document, 0x1), nullptr);
  EXPECT_EQ(read.after, "0/EOF");

  // The same body through the whole-file reader, to show that the pair left behind does reach the
  // driver.
  const Result<DxfReadOutcome> whole = orvane::testing::read_dxf_groups(
      DxfBuilder().section("OBJECTS").add(0, "DICTIONARYVAR").add(5, "1").eof());
  ASSERT_TRUE(whole) << whole.error().to_string();
  EXPECT_TRUE(whole->end_marker_seen);
}

TEST(ObjectsSection, ARecordThatCannotBeParsedIsSkippedAndTheSectionGoesOn) {
  // The second record holds a code line that is no number; the records around it are kept.
  const std::string text =
      "  0\nDICTIONARYVAR\n  5\n1A\n"
      "  0\nSORTENTSTABLE\n  5\n1B\n5x\nbad value\n331\nA\n"
      "  0\nDICTIONARYVAR\n  5\n1C\n  1\nafter\n"
      "  0\nENDSEC\n";
  const SectionRead read = read_section_bytes(DxfCodeReader::text(orvane::testing::to_bytes(text)));
  ASSERT_TRUE(read.result) << read.result.error().to_string();
  EXPECT_NE(object_at<DictionaryVar>(read.document, 0x1A), nullptr);
  // Handle 1B was read before the bad line, yet nothing is stored under it: a record goes into the
  // document whole or not at all.
  EXPECT_EQ(object_at<SortEntitiesTable>(read.document, 0x1B), nullptr) << "the partial record is dropped";
  const DictionaryVar* after = object_at<DictionaryVar>(read.document, 0x1C);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->value, "after");
  const std::vector<std::string> warnings = note_texts(read.document, kNoteWarning);
  ASSERT_EQ(warnings.size(), 1u);
  // Searching backwards from position 0 can match at the very start alone, so this is a test for a
  // prefix. The rest of the message is left free and printed on failure.
  EXPECT_EQ(warnings[0].rfind("Object could not be read and was skipped: SORTENTSTABLE: Parse error: ", 0),
            0u)
      << warnings[0];
  // Three records were begun but two were stored; the skipped one is not counted.
  EXPECT_EQ(read.records, 2u);
}

TEST(ObjectsSection, ADamagedLineAtTheEndStillEndsTheSection) {
  // The input ends right after a code line: the record is noted and the section ends with the input.
  const std::string text = "  0\nDICTIONARYVAR\n  5\n1A\n  0\nFOO\n  5\n";
  const SectionRead read = read_section_bytes(DxfCodeReader::text(orvane::testing::to_bytes(text)));
  ASSERT_TRUE(read.result) << read.result.error().to_string();
  EXPECT_NE(object_at<DictionaryVar>(read.document, 0x1A), nullptr);
  // The warning concerns FOO, whose group 5 has a code line and no value line. DICTIONARYVAR was
  // complete by then and is not affected.
  EXPECT_EQ(note_texts(read.document, kNoteWarning).size(), 1u);
  // After the damaged group the reader reports a plain end of input and not a further error.
  EXPECT_EQ(read.after, "end");
}

TEST(ObjectsSection, AnInputFailureEndsTheSectionAndKeepsWhatWasStored) {
  DxfBuilder file = DxfBuilder()
                        .section("OBJECTS")
                        .add(0, "DICTIONARYVAR")
                        .add(5, "1A")
                        .add(0, "DICTIONARYVAR")
                        .add(5, "1B")
                        .add_int(280, 3);
  std::vector<uint8_t> bytes = file.binary();
  // The 280 group's value takes two bytes, so removing one leaves the input ending inside a value,
  // after the record's handle has been read.
  bytes.pop_back();  // the 16-bit value of the last group is cut short
  Result<DxfCodeReader> reader = DxfCodeReader::binary(std::move(bytes));
  ASSERT_TRUE(reader);
  // read_objects_section expects to start after the section's name, so the two opening pairs are
  // taken off here.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(reader->next_pair());  // 0/SECTION 2/OBJECTS
  const SectionRead read = read_section_bytes(std::move(*reader));
  // Unlike a line that cannot be parsed, which costs one record and a note, a failure of the input
  // ends the section with an error of kind Io.
  ASSERT_FALSE(read.result);
  EXPECT_EQ(read.result.error().kind, ErrorKind::Io);
  EXPECT_NE(object_at<DictionaryVar>(read.document, 0x1A), nullptr);
  // 1B was still being read when the input failed, so it is not stored. 1A was finished when the
  // next 0 group arrived, and it stays.
  EXPECT_EQ(object_at<DictionaryVar>(read.document, 0x1B), nullptr);
}

TEST(ObjectsSection, ReadThroughTheWholeFileInEveryForm) {
  const DxfBuilder file = DxfBuilder()
                              .section("HEADER")
                              .variable("$ACADVER", 1, "AC1018")
                              .end_section()
                              .section("OBJECTS")
                              .add(0, "SORTENTSTABLE")
                              .add(5, "2A")
                              .add(331, "5")
                              .add(5, "6")
                              .add(0, "UNKNOWN_THING")
                              .add(5, "2B")
                              .add_int(90, 12)
                              .end_section()
                              .eof();
  // The same groups are written in each form and must give the same document; the trace names the
  // form in any failure message.
  for (const orvane::testing::DxfForm form : orvane::testing::kAllDxfForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(file, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const SortEntitiesTable* table = object_at<SortEntitiesTable>(outcome->document, 0x2A);
    ASSERT_NE(table, nullptr);
    // This depends on the order of the sections: HEADER comes first, so its $ACADVER value is
    // already in the document when the table is read.
    EXPECT_EQ(table->version, DwgVersion::AC1018) << "the version the HEADER set";
    const UnknownObject* unknown = object_at<UnknownObject>(outcome->document, 0x2B);
    ASSERT_NE(unknown, nullptr);
    // Pairs of an unknown object hold text, so the integer 12 must come out as "12" whichever form
    // it was stored in.
    EXPECT_EQ(unknown->pairs, (std::optional<std::vector<std::pair<int32_t, std::string>>>{{{90, "12"}}}));
  }
}

// A block record with the given entities, each owned by it.
void add_block(Document& document, const std::string& name, Handle handle, std::vector<Entity> entities) {
  // The record is inserted without entity handles, so the viewports the layout test finds through
  // it come from the entities added afterwards.
  BlockRecord record;
  record.name = name;
  record.handle = handle;
  document.block_records.insert(record);
  for (Entity& entity : entities) {
    ASSERT_TRUE(document.add_entity(std::move(entity)));
  }
}

Entity owned(Entity entity, Handle owner, Handle handle) {
  // The visitor is instantiated for each alternative of the variant, so the requires test is
  // needed for it to compile where a record has no common part; such an entity is returned
  // unchanged. The unbox call gives access to the record itself when the slot holds it indirectly.
  std::visit(
      [&](auto& slot) {
        auto& record = unbox(slot);
        if constexpr (requires { record.common; }) {
          record.common.owner = owner;
          record.common.handle = handle;
        }
      },
      static_cast<EntityVariant&>(entity));
  return entity;
}

TEST(LayoutViewports, LayoutsGetTheViewportsOfTheirBlockRecord) {
  Document document;
  document.objects.clear();
  add_block(document, "*Paper_Space7", 0x70,
            {owned(Line{}, 0x70, 0x71), owned(Viewport{}, 0x70, 0x72), owned(Circle{}, 0x70, 0x73),
             owned(Viewport{}, 0x70, 0x74)});
  add_block(document, "*Paper_Space8", 0x80, {owned(Line{}, 0x80, 0x81)});
  // The pass has to step over a handle that leads to no entity, and the layout of this block must
  // still end with an empty list.
  document.block_records.get_mut("*Paper_Space8")->entity_handles.push_back(0x999);  // not an entity

  // The four layouts cover the separate outcomes: viewports found, none found, an unknown block
  // record, and a list already filled. The last two start with handles of their own so that an
  // overwrite would show.
  Layout with_viewports("One");
  with_viewports.handle = 0x100;
  with_viewports.block_record_handle = 0x70;
  Layout without("Two");
  without.handle = 0x101;
  without.block_record_handle = 0x80;
  Layout elsewhere("Three");
  elsewhere.handle = 0x102;
  elsewhere.block_record_handle = 0x12345;
  elsewhere.viewport_handles = {0x6};
  Layout listed("Four");  // a layout whose record lists its viewports, as a DWG layout may
  listed.handle = 0x103;
  listed.block_record_handle = 0x70;
  // Block 70 has two viewports, 72 and 74, but this list names one. If the pass filled it again,
  // 74 would appear in it.
  listed.viewport_handles = {0x72};
  // The document receives copies, so the checks below look the layouts up by handle; the local
  // variables do not change.
  for (Layout* layout : {&with_viewports, &without, &elsewhere, &listed})
    document.objects.emplace(layout->handle, *layout);

  document.assign_layout_viewports();
  EXPECT_EQ(object_at<Layout>(document, 0x100)->viewport_handles, (std::vector<Handle>{0x72, 0x74}));
  EXPECT_TRUE(object_at<Layout>(document, 0x101)->viewport_handles.empty()) << "no viewports: an empty list";
  EXPECT_EQ(object_at<Layout>(document, 0x102)->viewport_handles, (std::vector<Handle>{0x6}))
      << "a block record that is not found leaves the list alone";
  EXPECT_EQ(object_at<Layout>(document, 0x103)->viewport_handles, (std::vector<Handle>{0x72}))
      << "a list the layout holds stays";
}

// Layouts take their viewports once the whole drawing is read. A drawing of many OBJECTS sections
// (each adds its layout, the first keeping the handle) used to walk the entities of every block
// record once per section.
TEST(LayoutViewports, ManyObjectsSectionsTakeTheViewportsOnce) {
  constexpr Handle kFirstLine = 0x1000;
  constexpr int kLines = 10000;
  constexpr int kSections = 10000;
  const Handle paper = Document().header.paper_space_block_handle;
  DxfBuilder b;
  // Group 67 with value 1 puts the viewport in paper space, the block the layouts name. It is read
  // before any layout, so the link between them has to be made afterwards.
  b.section("ENTITIES").add(0, "VIEWPORT").add(5, "900").add(67, "1");
  // The line handles run from 1000 to 370F in hexadecimal, clear of the viewport's 900 and the
  // layouts' A00.
  for (int i = 0; i < kLines; ++i) {
    b.add(0, "LINE").add(5, format_handle_hex(kFirstLine + static_cast<Handle>(i))).add(8, "0");
  }
  b.end_section();
  // With 10,000 sections and 10,000 lines, one walk per section would come to about 100 million
  // entity visits, against about 10,000 for a single walk at the end.
  for (int i = 0; i < kSections; ++i) {
    b.section("OBJECTS")
        .add(0, "LAYOUT")
        .add(5, "A00")
        .add(100, "AcDbLayout")
        .add(1, "Layout1")
        .add(330, format_handle_hex(paper))
        .end_section();
  }
  b.eof();
  Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(b);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const Layout* layout = object_at<Layout>(outcome->document, 0xA00);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->block_record_handle, paper);
  EXPECT_EQ(layout->viewport_handles, std::vector<Handle>{0x900});
  // The lines and the one viewport.
  EXPECT_EQ(outcome->document.entities.size(), static_cast<std::size_t>(kLines) + 1);
}

// The bucket count that a map hashed by the standard hash reaches when n keys are added one by one
// (it depends on the count alone): handles that are its multiples would all share one bucket.
Handle crowding_step(std::size_t n) {
  std::unordered_map<Handle, char> map;  // unkeyed-hash: counts the buckets of the standard hash map
  // The keys are added singly because reserving room or inserting a range could lead to another
  // bucket count. If that count is B and a bucket is chosen by the remainder of the value, the
  // handles B, 2B and 3B all fall into bucket 0.
  for (Handle h = 1; h <= n; ++h) map.emplace(h, 0);
  return map.bucket_count();
}

// A file can give handles that are all multiples of a map's bucket count: hashed by their value
// they would share one bucket, and each lookup would compare them all (reading 80,000 such SCALE
// objects took half a minute). The objects map and a sort table's index spread them all the same.
TEST(ObjectsSection, HandlesThatAreMultiplesOfTheBucketCountSpreadOverTheBuckets) {
  constexpr std::size_t kCount = 2000;
  const Handle step = crowding_step(kCount);
  DxfBuilder scales;
  scales.section("OBJECTS");
  DxfBuilder sort_table;
  sort_table.section("OBJECTS").add(0, "SORTENTSTABLE").add(5, "A00").add(330, "1F");
  // In the first file the multiples are the handles of the objects, which are the keys of the
  // objects map. In the second they are the entities named by 331, the keys of the table's index,
  // while the sort handles from 1001 to 17D0 are ordinary values.
  for (Handle k = 1; k <= kCount; ++k) {
    scales.add(0, "SCALE").add(5, format_handle_hex(k * step)).add(300, "1:1");
    sort_table.add(331, format_handle_hex(k * step)).add(5, format_handle_hex(0x1000 + k));
  }
  const auto longest_bucket_of_objects = [](const Document& document) {
    std::size_t longest = 0;
    // The largest bucket is what counts, since a lookup compares the keys that share a bucket. If
    // the multiples crowded together, this would come near 2,000.
    for (std::size_t b = 0; b < document.objects.bucket_count(); ++b)
      longest = std::max(longest, document.objects.bucket_size(b));
    return longest;
  };
  const auto longest_bucket_of_sort_table = [](const Document& document) -> std::size_t {
    const SortEntitiesTable* table = object_at<SortEntitiesTable>(document, 0xA00);
    // A missing table or a lost entry gives the largest possible number, which fails the bound
    // below. Otherwise an empty index would pass as perfectly spread.
    if (table == nullptr || table->entries.size() != kCount) return SIZE_MAX;
    return table->entries.longest_bucket();
  };
  const struct {
    DxfBuilder* file;
    std::function<std::size_t(const Document&)> longest_bucket;
    const char* what;
  } cases[] = {
      {&scales, longest_bucket_of_objects, "SCALE objects: the objects map"},
      {&sort_table, longest_bucket_of_sort_table, "a SORTENTSTABLE of as many entities: its index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The section is closed and the end marker added here, through the pointer, so the builder
    // itself is changed and each file can serve one case.
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(c.file->end_section().eof());
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    // Makes sure the scales were really stored before their spread is judged; for the sort table
    // one object is enough, as its entries are counted in its own function.
    EXPECT_GE(outcome->document.objects.size(), c.file == &scales ? kCount : 1);
    // 2,000 keys spread at random over at least as many buckets put more than 16 into one with a
    // chance below 1e-10.
    EXPECT_LE(c.longest_bucket(outcome->document), 16u);
  }
}

}  // namespace objects_test
}  // namespace korvidan
