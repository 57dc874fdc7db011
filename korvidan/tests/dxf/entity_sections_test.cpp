// The ENTITIES and BLOCKS sections through whole reads: the dispatch by record name, notes for
// unsupported names, damaged records that are passed over, and block definitions with their block
// records, handles and base points.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/entities/entity_ops.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/tests/entities/one_of_each_kind.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace entity_sections_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// Prefix of the note for a record name that has no reader. A test appends the name to it and
// compares the whole text, so the wording and the trailing space have to match the reader's note
// exactly.
constexpr const char* kUnsupported = "Entity not supported, read as UnknownEntity: ";

// Uses EXPECT and not ASSERT because an ASSERT macro can only return from a function that returns
// void. A failed read therefore marks the test as failed and hands back a default outcome, so
// callers check sizes and pointers with ASSERT before they index or dereference. The streamed
// error text is evaluated only when the check fails, when there is an error to ask for.
DxfReadOutcome read_groups(const DxfBuilder& groups, DxfForm form = DxfForm::Text) {
  Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(groups, form);
  EXPECT_TRUE(outcome) << outcome.error().to_string();
  return outcome ? std::move(*outcome) : DxfReadOutcome{};
}

// Wraps bare records in an ENTITIES section and the end marker, with no header or tables before
// it. The body must not close the section itself, since end_section and eof are added here.
DxfReadOutcome read_entities(const DxfBuilder& body, DxfForm form = DxfForm::Text) {
  return read_groups(DxfBuilder().section("ENTITIES").append(body).end_section().eof(), form);
}

// The entities in document order, skipping the ones a new document already holds.
std::vector<const Entity*> added_entities(const DxfReadOutcome& outcome) {
  // The pointers lead into outcome.document and own nothing, so the outcome has to outlive the
  // list.
  std::vector<const Entity*> list;
  // A fresh Document tells how many entities exist before any are read. This relies on the reader
  // starting from such a document and appending, so that index `first` is the first entity from
  // the file.
  const std::size_t first = Document().entities.size();
  for (std::size_t i = first; i < outcome.document.entities.size(); ++i)
    list.push_back(outcome.document.entities[i].get());
  return list;
}

// Copies the texts in the order the notes were made, so that tests can compare the complete list
// and catch an extra, missing or reordered note in one check.
std::vector<std::string> notes_of(const DxfReadOutcome& outcome) {
  std::vector<std::string> texts;
  for (const ReaderNote& note : outcome.document.notes.entries) texts.push_back(note.text);
  return texts;
}

// Matches the start alone because a note such as "Entity record CIRCLE skipped: " goes on with the
// cause, whose wording these tests leave open. has_note further down compares the full text
// instead.
bool has_note_starting(const DxfReadOutcome& outcome, std::string_view prefix) {
  for (const std::string& text : notes_of(outcome)) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

// Picks the variant's alternative by the index of UnknownEntity, so it is meant for entities of
// that kind alone; the callers use it where the expected kind is UnknownEntity.
std::string class_name_of(const Entity& entity) {
  return entity.get<kind_index(EntityKind::UnknownEntity)>().class_name.str();
}

// Runs one record per table row through a single read, so the test covers the choice of reader and
// also that no record disturbs the one after it.
TEST(EntitiesSectionTest, NamesChooseTheirReaders) {
  struct Case {
    const char* name;
    EntityKind kind;
  };
  // Names are compared with their case: "line" is not LINE, and "endsec" and "seqend" in small
  // letters neither close the section nor vanish, but are read as unknown entities. POLYLINE
  // without a group 70 gives the 2D kind. SECTIONLINE is unknown here although a block definition
  // reads it, as the exceptions table of the next test shows.
  const Case cases[] = {
      {"POINT", EntityKind::Point},
      {"LINE", EntityKind::Line},
      {"3DLINE", EntityKind::Line},
      {"RAY", EntityKind::Ray},
      {"XLINE", EntityKind::XLine},
      {"CIRCLE", EntityKind::Circle},
      {"ARC", EntityKind::Arc},
      {"ELLIPSE", EntityKind::Ellipse},
      {"TEXT", EntityKind::Text},
      {"ATTDEF", EntityKind::AttributeDefinition},
      {"ATTRIB", EntityKind::Attribute},
      {"MTEXT", EntityKind::MText},
      {"INSERT", EntityKind::Insert},
      {"ACDBVIEWREPBLOCKREFERENCE", EntityKind::Insert},
      {"LWPOLYLINE", EntityKind::LwPolyline},
      {"POLYLINE", EntityKind::Polyline2D},
      {"line", EntityKind::UnknownEntity},
      {"SECTIONLINE", EntityKind::UnknownEntity},
      {"endsec", EntityKind::UnknownEntity},
      {"seqend", EntityKind::UnknownEntity},
      {"", EntityKind::UnknownEntity},
  };
  DxfBuilder body;
  // A record consists of its name and a layer, with no geometry at all. The entity is still
  // expected, so missing groups must leave defaults and not drop the record.
  for (const Case& c : cases) body.add(0, c.name).add(8, "L");
  const DxfReadOutcome outcome = read_entities(body);
  const std::vector<const Entity*> entities = added_entities(outcome);
  // Entity i is matched with row i below, which holds only if every row produced exactly one
  // entity. The ASSERT stops the test before the indexes can run apart.
  ASSERT_EQ(entities.size(), std::size(cases));
  EXPECT_EQ(outcome.records_read, std::size(cases));
  std::vector<std::string> expected_notes;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(entities[i]->kind(), cases[i].kind);
    if (cases[i].kind == EntityKind::UnknownEntity) {
      EXPECT_EQ(class_name_of(*entities[i]), cases[i].name) << "the name is kept as read";
      expected_notes.push_back(std::string(kUnsupported) + cases[i].name);
    } else if (cases[i].kind != EntityKind::MText) {  // MTEXT: its own reader's tests
      EXPECT_EQ(entities[i]->common().layer, "L");
    }
  }
  // Comparing the full lists also proves that the supported names cause no note, and that the
  // unknown ones give one note each in file order.
  EXPECT_EQ(notes_of(outcome), expected_notes);
}

// Every kind of the entity variant reads back from the DXF name it is written under, so a new kind
// without a DXF reader fails here until it gets one or a row below that says why it has none.
TEST(EntitiesSectionTest, EveryKindReadsBackFromItsTypeName) {
  struct Exception {
    EntityKind kind;
    const char* name;  // the record to read instead of the type name; null: no record reads as the kind
    int16_t flags;     // group 70 of the record, -1 for none
    EntitySection section;
    const char* why;
  };
  // One row per kind that the plain rule, reading the record named by entity_type() in the
  // ENTITIES section, does not fit. A null name skips the kind, a flag value picks one of the
  // POLYLINE kinds, and the section matters for the records that are read in block definitions
  // only.
  const Exception exceptions[] = {
      {EntityKind::Polyline, nullptr, -1, EntitySection::Entities,
       "no reader makes it, it is for library users"},
      {EntityKind::Polyline3D, "POLYLINE", 8, EntitySection::Entities, "a POLYLINE whose flags say 3D"},
      {EntityKind::PolygonMesh, "POLYLINE", 16, EntitySection::Entities, "a POLYLINE whose flags say mesh"},
      {EntityKind::PolyfaceMesh, "POLYLINE", 64, EntitySection::Entities,
       "a POLYLINE whose flags say polyface"},
      {EntityKind::Dimension, "DIMENSION", -1, EntitySection::Entities,
       "the type name follows the dimension kind"},
      {EntityKind::Block, nullptr, -1, EntitySection::Blocks,
       "the BLOCKS section reads it as a block's frame"},
      {EntityKind::BlockEnd, nullptr, -1, EntitySection::Blocks,
       "the BLOCKS section reads it as a block's frame"},
      {EntityKind::SequenceEnd, nullptr, -1, EntitySection::Entities,
       "it ends a POLYLINE or INSERT, adding nothing"},
      {EntityKind::SectionLine, "SECTIONLINE", -1, EntitySection::Blocks, "read in block definitions only"},
      {EntityKind::DrawingView, "DRAWINGVIEW", -1, EntitySection::Blocks, "read in block definitions only"},
      {EntityKind::ExtendedEntity, "CAMERA", -1, EntitySection::Entities, "one record of many record names"},
  };
  for (const Entity& made : testing::one_of_each_kind()) {
    const EntityKind kind = made.kind();
    const Exception* exception = nullptr;
    // The loop runs on after a match, so with two rows for one kind the later would win. Each kind
    // has a single row, and a new one should keep it so.
    for (const Exception& row : exceptions) {
      if (row.kind == kind) exception = &row;
    }
    // The null name is turned into an empty text first, because building a std::string from a null
    // pointer is undefined behaviour and the trace below uses the name before such kinds are
    // skipped.
    const std::string name =
        exception ? (exception->name ? exception->name : "") : std::string(made.as_ops().entity_type());
    SCOPED_TRACE("kind " + std::to_string(kind_index(kind)) + ", record " + name +
                 (exception ? std::string(": ") + exception->why : std::string()));
    if (exception && !exception->name) continue;
    DxfBuilder groups;
    // The groups start after the record's own code 0, since read_entity_record is given the name
    // as an argument and expects the reader to stand at the first group of the body.
    groups.add(8, "L");
    // Group 70 is written only for rows that set it. For example 8 turns the POLYLINE into a
    // Polyline3D and 16 into a PolygonMesh, while -1 leaves the group out.
    if (exception && exception->flags >= 0) groups.add_int(70, exception->flags);
    // A code 0 group marks where the next record begins, so it gives the entity reader a place to
    // stop. It has to come last, after the flags.
    groups.add(0, "EOF");
    DxfCodeReader reader = orvane::testing::dxf_code_reader(groups);
    ReaderNotes notes;
    Result<std::optional<Entity>> read = read_entity_record(
        reader, name, exception ? exception->section : EntitySection::Entities, notes, DwgVersion::AC1027);
    // Two separate outcomes are ruled out here: the Result holds an error when the read fails, and
    // the optional inside it is empty when the read succeeds without making an entity.
    ASSERT_TRUE(read) << read.error().to_string();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ((*read)->kind(), kind);
  }
}

TEST(EntitiesSectionTest, StrayGroupsAndSeqendAddNothing) {
  // The layer group before the first code 0 belongs to no record, and the group 8 after SEQEND
  // belongs to a record that is dropped. Neither may reach the LINE or be counted, so one entity
  // and one record remain, without a note.
  const DxfReadOutcome outcome = read_entities(DxfBuilder()
                                                   .add(8, "before any record")
                                                   .add(0, "SEQEND")
                                                   .add(8, "L")
                                                   .add(0, "LINE")
                                                   .add(10, "1")
                                                   .add(20, "2"));
  const std::vector<const Entity*> entities = added_entities(outcome);
  ASSERT_EQ(entities.size(), 1u);
  EXPECT_EQ(entities[0]->kind(), EntityKind::Line);
  EXPECT_EQ(outcome.records_read, 1u);
  EXPECT_TRUE(notes_of(outcome).empty());
}

// The proxy graphics under "AcDbEntity" (a count in 92 or 160, the bytes in 310) are the entity's
// graphics bytes whatever its kind, as a DWG record keeps them; under the kind's own markers those codes
// stay its own (a hatch's path, a mesh's vertex count, a section's vertex count).
TEST(EntitiesSectionTest, ProxyGraphicsAreKeptForEveryKind) {
  const std::vector<uint8_t> three = {0x0A, 0x0B, 0x0C};
  // One record split into the part under "AcDbEntity" and the part under its own markers, so that
  // the same codes can be put on either side of the marker and give different results.
  struct Case {
    const char* name;
    DxfBuilder graphics;  // the groups under AcDbEntity
    DxfBuilder own;       // the record's own groups after them
    std::optional<std::vector<uint8_t>> want;
  };
  // The count says 3 while group 310 carries four bytes, 0A 0B 0C 0D. The expected result is the
  // first three, so the count decides the length and not the data.
  const DxfBuilder counted = DxfBuilder().add(92, "3").add(310, "0A0B0C0D");
  // The IMAGE row spreads the bytes over two 310 groups, which are joined before the cut: 0A0B and
  // 0C0D give 0A 0B 0C. The first LINE row has bytes but no count and yields an empty list. The
  // second has both codes under "AcDbLine", where they are no proxy graphics, and yields no value
  // at all.
  const Case cases[] = {
      {"WIPEOUT", counted, DxfBuilder().add(100, "AcDbWipeout").add(10, "1").add(20, "2"), three},
      {"IMAGE", DxfBuilder().add(160, "3").add(310, "0A0B").add(310, "0C0D"),
       DxfBuilder().add(100, "AcDbRasterImage").add(10, "1").add(20, "2"), three},
      {"ARC_DIMENSION", counted, DxfBuilder().add(100, "AcDbDimension").add(2, "*D1"), three},
      {"HELIX", counted, DxfBuilder().add(100, "AcDbSpline").add(70, "0").add(100, "AcDbHelix"), three},
      {"HATCH", counted,
       DxfBuilder()
           .add(100, "AcDbHatch")
           .add(2, "SOLID")
           .add(70, "1")
           .add(91, "1")
           .add(92, "1")
           .add(93, "1")
           .add(72, "1")
           .add_point(10, 0, 0, 0, true)
           .add_point(11, 1, 1, 0, true),
       three},
      {"MESH", counted,
       DxfBuilder().add(100, "AcDbSubDMesh").add(71, "2").add(92, "1").add(10, "1").add(20, "2").add(30, "3"),
       three},
      {"MTEXT", counted, DxfBuilder().add(100, "AcDbMText").add(1, "text"), three},
      {"SECTIONOBJECT", counted, DxfBuilder().add(100, "AcDbSection").add(92, "0").add(1, "A"), three},
      {"LINE", DxfBuilder().add(310, "0A0B"), DxfBuilder().add(100, "AcDbLine"), std::vector<uint8_t>{}},
      {"LINE", DxfBuilder(), DxfBuilder().add(100, "AcDbLine").add(92, "3").add(310, "0A0B0C"), std::nullopt},
  };
  DxfBuilder body;
  for (const Case& c : cases) {
    // The order matters: the graphics must follow the "AcDbEntity" marker and precede the next
    // code 100, because the marker in force decides what codes 92, 160 and 310 mean.
    body.add(0, c.name).add(100, "AcDbEntity").add(8, "L").append(c.graphics).append(c.own);
  }
  const DxfReadOutcome outcome = read_entities(body);
  const std::vector<const Entity*> entities = added_entities(outcome);
  ASSERT_EQ(entities.size(), std::size(cases));
  for (std::size_t i = 0; i < entities.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Both sides are optionals, so an empty byte list and no list at all count as different. The
    // two LINE rows depend on that difference.
    EXPECT_EQ(entities[i]->common().graphics_data(), cases[i].want);
    EXPECT_EQ(entities[i]->common().layer, "L");
  }
  // Index 4 is the HATCH row and index 5, used below, the MESH row. Both numbers have to move when
  // a row is put in before them.
  const Hatch* hatch = entities[4]->get_if<Hatch>();
  ASSERT_NE(hatch, nullptr);
  EXPECT_EQ(hatch->boundary_paths.size(), 1u) << "the 92 under AcDbEntity starts no path";
  const Mesh* mesh = entities[5]->get_if<Mesh>();
  ASSERT_NE(mesh, nullptr);
  // The vertex count is the 92 with value 1 under "AcDbSubDMesh". The earlier 92 with value 3
  // counts graphics bytes, and taking it for vertices would break this check.
  EXPECT_EQ(mesh->vertices.size(), 1u);
}

TEST(EntitiesSectionTest, EntitiesGetHandlesAndModelSpace) {
  // Mixes a record with a handle, two without, and an attribute inside an INSERT, so one read
  // shows how the given handles and the fresh ones live together. The file names no owner, which
  // puts the entities into model space.
  const DxfReadOutcome outcome = read_entities(DxfBuilder()
                                                   .add(0, "LINE")
                                                   .add(5, "4A0")
                                                   .add(0, "CIRCLE")
                                                   .add(0, "INSERT")
                                                   .add(2, "B")
                                                   .add(66, "1")
                                                   .add(0, "ATTRIB")
                                                   .add(2, "T")
                                                   .add(0, "SEQEND"));
  const std::vector<const Entity*> entities = added_entities(outcome);
  ASSERT_EQ(entities.size(), 3u);
  EXPECT_EQ(entities[0]->common().handle, 0x4A0u);
  EXPECT_GT(entities[1]->common().handle, 0x4A0u) << "handles handed out follow the highest read";
  const Insert& insert = (*entities[2]).get<kind_index(EntityKind::Insert)>();
  ASSERT_EQ(insert.attributes.size(), 1u);
  EXPECT_NE(insert.attributes[0].common.handle, 0u);
  const BlockRecord* model = outcome.document.block_record("*Model_Space");
  ASSERT_TRUE(model);
  // The LINE, the CIRCLE and the INSERT are listed. The ATTRIB has a handle of its own but is
  // reached through its INSERT, so it does not add a fourth.
  EXPECT_EQ(model->entity_handles.size(), 3u);
}

// Drawings whose records each once walked a whole table: n layers and n LINEs without any handle
// (old files carry none, so every LINE is handed a fresh handle), and n block records with n LINEs
// owned by the last one. Both read in time linear in n; the test checks what the read gives.
constexpr int kManyRecords = 40000;

// Joins a stem and a number, so numbered("L", 7) gives "L7". Tests use it on both sides of a
// reference, for a table record's name and for the entity or lookup that names it, so the two
// spellings cannot drift apart.
std::string numbered(std::string_view stem, int i) {
  std::string name(stem);
  name += std::to_string(i);
  return name;
}

TEST(EntitiesSectionTest, ManyHandleLessRecordsGetDistinctHandles) {
  DxfBuilder groups;
  // AC1009 stands for the R12 format, in which handles may be missing altogether. It makes the
  // file one where no layer and no LINE brings a handle, so all of them have to be handed out by
  // the read.
  groups.section("HEADER").variable("$ACADVER", 1, "AC1009").end_section();
  groups.section("TABLES").table("LAYER");
  for (int i = 0; i < kManyRecords; ++i) groups.add(0, "LAYER").add(2, numbered("L", i)).add(62, "7");
  groups.end_table().end_section().section("ENTITIES");
  for (int i = 0; i < kManyRecords; ++i) groups.add(0, "LINE").add(8, numbered("L", i)).add_point(11, i, 1);
  groups.end_section().eof();
  const DxfReadOutcome outcome = read_groups(groups);
  const Document& d = outcome.document;
  const BlockRecord* model = d.block_record("*Model_Space");
  ASSERT_TRUE(model);
  ASSERT_EQ(model->entity_handles.size(), static_cast<std::size_t>(kManyRecords));
  // Sorted in a copy, because adjacent_find sees only neighbours and binary_search needs sorted
  // input. The order in the model-space record itself stays untouched.
  std::vector<Handle> handles = model->entity_handles;
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end()) << "no handle twice";
  // The layers had no handles in the file either, so they drew from the same supply as the LINEs.
  // Distinct LINE handles alone would not show that the two groups keep apart.
  for (const Layer& layer : d.layers) {
    EXPECT_FALSE(std::binary_search(handles.begin(), handles.end(), layer.handle)) << layer.name;
  }
  // After the sort, back() is the highest LINE handle; the ASSERT on the count above guarantees
  // that there is one. The seed is the next handle to give out, so it has to lie beyond it.
  EXPECT_GT(d.header.handseed, handles.back());
}

TEST(EntitiesSectionTest, EntitiesOfTheLastOfManyBlockRecords) {
  DxfBuilder groups;
  groups.section("TABLES").table("BLOCK_RECORD", "1");
  // The block records take 40000 handles from 0x100 on, which is 0x100 to 0x9D3F, and the LINEs
  // the next 40000, 0x9D40 to 0x1397F. The two ranges touch without overlapping, so no handle has
  // to be moved and the checks below can compute each one.
  constexpr int kFirst = 0x100;
  for (int i = 0; i < kManyRecords; ++i) {
    // The first two records carry the names of the spaces that a document has anyway, so they
    // stand for those records. The others are ordinary blocks from B2 on, which leaves the last
    // one clearly apart from model space.
    const std::string name = i == 0 ? "*Model_Space" : i == 1 ? "*Paper_Space" : numbered("B", i);
    groups.add(0, "BLOCK_RECORD").add(5, format_handle_hex(kFirst + i)).add(2, name);
  }
  groups.end_table().end_section().section("ENTITIES");
  const std::string last = format_handle_hex(kFirst + kManyRecords - 1);
  // Group 330 names the owner of each LINE. All of them point to the last block record, the worst
  // place for a lookup that walks the table from its start.
  for (int i = 0; i < kManyRecords; ++i) {
    groups.add(0, "LINE")
        .add(5, format_handle_hex(kFirst + kManyRecords + i))
        .add(330, last)
        .add_point(11, i, 1);
  }
  groups.end_section().eof();
  const DxfReadOutcome outcome = read_groups(groups);
  const Document& d = outcome.document;
  // Takes the record by its position and then asserts its handle, so the checks that follow are
  // sure to look at the record that the LINEs name.
  const BlockRecord& owner = d.block_records.at(d.block_records.size() - 1);
  ASSERT_EQ(owner.handle, static_cast<Handle>(kFirst + kManyRecords - 1));
  ASSERT_EQ(owner.entity_handles.size(), static_cast<std::size_t>(kManyRecords));
  EXPECT_EQ(owner.entity_handles.front(), static_cast<Handle>(kFirst + kManyRecords));
  EXPECT_EQ(owner.entity_handles.back(), static_cast<Handle>(kFirst + 2 * kManyRecords - 1));
  // An owner given by 330 decides where an entity is filed even when it stands in the ENTITIES
  // section, so model space must not list these LINEs as well.
  EXPECT_TRUE(d.block_record("*Model_Space")->entity_handles.empty());
  EXPECT_EQ(d.entity(owner.entity_handles.back())->common().owner, owner.handle);
}

TEST(EntitiesSectionTest, BothBinaryFormsReadTheSame) {
  // Runs the same drawing through each form the helper knows, text included. The numbers are added
  // as integers and reals because a binary DXF stores them in that type and not as text.
  for (DxfForm form : orvane::testing::kAllDxfForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const DxfReadOutcome outcome = read_entities(DxfBuilder()
                                                     .add(0, "LWPOLYLINE")
                                                     .add_int(70, 1)
                                                     .add_real(10, 1)
                                                     .add_real(20, 2)
                                                     .add_real(42, 0.5)
                                                     .add_real(10, 3)
                                                     .add_real(20, 4)
                                                     .add(0, "TEXT")
                                                     .add(1, "Hello")
                                                     .add_real(40, 2.5),
                                                 form);
    const std::vector<const Entity*> entities = added_entities(outcome);
    ASSERT_EQ(entities.size(), 2u);
    const LwPolyline& p = (*entities[0]).get<kind_index(EntityKind::LwPolyline)>();
    ASSERT_EQ(p.vertices.size(), 2u);
    EXPECT_TRUE(p.closed);
    // Group 42 stands after the first pair of 10 and 20 and before the second 10, so the bulge
    // belongs to vertex 0. The next 10 is what opens a new vertex.
    EXPECT_DOUBLE_EQ(p.vertices[0].bulge, 0.5);
    const Text& text = (*entities[1]).get<kind_index(EntityKind::Text)>();
    EXPECT_EQ(text.value, "Hello");
    EXPECT_DOUBLE_EQ(text.height, 2.5);
  }
}

// A text DXF whose group with code 999 is replaced by a line that is no group code (and a value
// line that is none either), as a damaged file has it.
std::vector<uint8_t> with_damaged_group(const DxfBuilder& groups) {
  // The damage is done on the finished text, since a builder takes its codes as integers and could
  // not write a broken one. The search text must match how the builder writes a group: the code, a
  // line end, the value, a line end.
  std::string text = groups.text();
  const std::string marker = "999\nDAMAGE\n";
  const std::size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos);
  // "1O" ends in the letter O, not a zero. Only the first marker is replaced, so a test puts
  // exactly one 999 group into its file. If the marker is absent, the EXPECT above fails and the
  // text goes on unchanged.
  if (at != std::string::npos) text.replace(at, marker.size(), "1O\nx y\n");
  return orvane::testing::to_bytes(text);
}

// The counterpart of read_groups for bytes that no builder can make. It returns the Result itself,
// so that a test can assert on a failed read and print its error, and an error from opening the
// bytes is passed on in the same way.
Result<DxfReadOutcome> read_bytes(std::vector<uint8_t> bytes) {
  Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(bytes));
  if (!reader) return std::unexpected(reader.error());
  return read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
}

TEST(EntitiesSectionTest, ADamagedRecordIsSkippedAndTheSectionGoesOn) {
  DxfBuilder groups;
  groups.section("ENTITIES")
      .add(0, "LINE")
      .add(8, "first")
      .add(0, "CIRCLE")
      .add(10, "1")
      .add(999, "DAMAGE")
      .add(40, "3")
      .add(0, "LINE")
      .add(8, "after")
      .end_section()
      .eof();
  // The damage sits in the middle of the CIRCLE, with a sound group 40 after it. The whole record
  // is given up and reading resumes at the next code 0, so the second LINE must arrive complete,
  // including its layer.
  Result<DxfReadOutcome> outcome = read_bytes(with_damaged_group(groups));
  ASSERT_TRUE(outcome) << "one bad record does not fail the drawing: " << outcome.error().to_string();
  const std::vector<const Entity*> entities = added_entities(*outcome);
  ASSERT_EQ(entities.size(), 2u);
  EXPECT_EQ(entities[0]->common().layer, "first");
  EXPECT_EQ(entities[1]->common().layer, "after");
  EXPECT_TRUE(has_note_starting(*outcome, "Entity record CIRCLE skipped: "))
      << ::testing::PrintToString(notes_of(*outcome));
  // Seeing the end marker proves that the reader got back in step with the code and value pairs
  // and went on to the end of the file, not merely to the next LINE.
  EXPECT_TRUE(outcome->end_marker_seen);
}

// One unreadable line inside an ATTRIB costs that attribute alone: the INSERT is kept with the
// attributes before and after it, and none of them becomes an entity of its own.
TEST(EntitiesSectionTest, ADamagedAttributeIsSkippedAndItsInsertKept) {
  // The two passes put the damage at different distances from the end of the list. In the middle,
  // the reader has to find the next ATTRIB; in the last attribute, it has to find the SEQEND and
  // not run past it into the LINE.
  for (const bool last : {false, true}) {
    SCOPED_TRACE(last ? "the last attribute is damaged" : "a middle attribute is damaged");
    DxfBuilder attributes;
    attributes.add(0, "ATTRIB").add(5, "2B").add(2, "FIRST").add(1, "one");
    attributes.add(0, "ATTRIB").add(5, "2C").add(2, "SECOND");
    if (!last) attributes.add(999, "DAMAGE");
    attributes.add(1, "two");
    attributes.add(0, "ATTRIB").add(5, "2D").add(2, "THIRD").add(1, "three");
    // Exactly one of the two conditions adds the marker in a pass, which with_damaged_group
    // depends on. Here it follows the last value of THIRD, so even an attribute whose useful
    // groups were all read is dropped.
    if (last) attributes.add(999, "DAMAGE");
    DxfBuilder groups;
    groups.section("ENTITIES")
        .add(0, "INSERT")
        .add(5, "2A")
        .add(2, "Door")
        .add(66, "1")
        .append(attributes)
        .add(0, "SEQEND")
        .add(5, "2E")
        .add(0, "LINE")
        .add(5, "2F")
        .end_section()
        .eof();
    Result<DxfReadOutcome> outcome = read_bytes(with_damaged_group(groups));
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const std::vector<const Entity*> entities = added_entities(*outcome);
    ASSERT_EQ(entities.size(), 2u) << "the INSERT and the LINE, no free-standing ATTRIB";
    ASSERT_EQ(entities[0]->kind(), EntityKind::Insert);
    const Insert& insert = entities[0]->get<kind_index(EntityKind::Insert)>();
    EXPECT_EQ(insert.block_name, "Door");
    std::vector<std::string> tags;
    for (const Attribute& attribute : insert.attributes) tags.push_back(attribute.tag);
    // With the middle one damaged, SECOND is missing and THIRD follows FIRST. With the last one
    // damaged, THIRD is missing. The order in the file is kept in both passes.
    EXPECT_EQ(tags, (last ? std::vector<std::string>{"FIRST", "SECOND"}
                          : std::vector<std::string>{"FIRST", "THIRD"}));
    EXPECT_EQ(insert.spare_handle, std::optional<Handle>(0x2E)) << "the SEQEND still closes the list";
    EXPECT_EQ(entities[1]->kind(), EntityKind::Line);
    // The note names the INSERT by its handle, 2A, because the lost attribute has become no entity
    // that could be looked up.
    EXPECT_TRUE(has_note_starting(*outcome, "INSERT 2A: ATTRIB skipped: "))
        << ::testing::PrintToString(notes_of(*outcome));
  }
}

TEST(EntitiesSectionTest, ASectionWithoutEndsecLeavesTheEndMarker) {
  // The builder goes from the LINE straight to the end marker. That marker has to end the record,
  // the section and the read together, without losing the LINE before it.
  const Result<DxfReadOutcome> outcome =
      orvane::testing::read_dxf_groups(DxfBuilder().section("ENTITIES").add(0, "LINE").eof());
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  EXPECT_TRUE(outcome->end_marker_seen);
  EXPECT_EQ(added_entities(*outcome).size(), 1u);
}

// ---- BLOCKS ----

DxfBuilder block(std::string_view name, const DxfBuilder& header_and_entities, bool end = true) {
  // The header groups and the entities come in one builder, so the header groups must stand before
  // its first code 0; later ones would belong to an entity. Passing false for `end` leaves the
  // block open, for the tests of a missing ENDBLK.
  DxfBuilder b;
  b.add(0, "BLOCK").add(2, name).append(header_and_entities);
  if (end) b.add(0, "ENDBLK").add(8, "0");
  return b;
}

DxfReadOutcome read_blocks(const DxfBuilder& blocks, const DxfBuilder& entities = DxfBuilder()) {
  DxfBuilder b;
  // The ENTITIES section is written even when it is empty, and after BLOCKS. Tests can thus see
  // that the reader left the last block properly and what it files in model space afterwards.
  b.section("BLOCKS").append(blocks).end_section();
  b.section("ENTITIES").append(entities).end_section().eof();
  return read_groups(b);
}

TEST(BlocksSectionTest, ABlockFilesItsEntitiesInItsRecord) {
  // Group 70 is 13, which is 1 + 4 + 8: anonymous, external reference and overlay. The bit of
  // value 2, for attributes, is not set, so has_attributes must stay false. The name in group 3
  // comes first, yet the later group 2 decides.
  const DxfReadOutcome outcome = read_blocks(DxfBuilder()
                                                 .add(0, "BLOCK")
                                                 .add(5, "A1F")
                                                 .add(8, "0")
                                                 .add(3, "ignored")
                                                 .add(2, "Door")
                                                 .add(70, "13")
                                                 .add(1, "door.dwg")
                                                 .add_point(10, 0, 0, 0)
                                                 .add(0, "LINE")
                                                 .add(5, "300")
                                                 .add(0, "LIGHT")
                                                 .add(0, "SEQEND")
                                                 .add(0, "ENDBLK")
                                                 .add(5, "+a2a"));
  // The count covers the block as one record. Its LINE and LIGHT are not counted on their own,
  // unlike entities in the ENTITIES section.
  EXPECT_EQ(outcome.records_read, 1u);
  const BlockRecord* record = outcome.document.block_record("DOOR");
  ASSERT_TRUE(record) << "the name is found without regard to case";
  EXPECT_EQ(record->name, "Door");
  ASSERT_EQ(record->entity_handles.size(), 2u);
  EXPECT_EQ(record->entity_handles[0], 0x300u);
  // LIGHT had no handle in the file, so its entry is looked up by whatever handle it was given. It
  // stands second because the list keeps the order of the file.
  const Entity* light = outcome.document.entity(record->entity_handles[1]);
  ASSERT_TRUE(light);
  EXPECT_EQ(light->kind(), EntityKind::UnknownEntity);
  EXPECT_EQ(class_name_of(*light), "LIGHT");
  EXPECT_TRUE(notes_of(outcome).empty()) << "no note for names unknown inside a block";
  EXPECT_TRUE(record->anonymous);
  EXPECT_FALSE(record->has_attributes);
  EXPECT_TRUE(record->is_xref);
  EXPECT_TRUE(record->is_xref_overlay);
  EXPECT_EQ(record->xref_path, "door.dwg");
  EXPECT_EQ(record->block_entity_handle, 0xA1Fu);
  // The file has "+a2a": a leading plus sign and small letters are accepted in a handle text.
  EXPECT_EQ(record->end_block_handle, 0xA2Au);
  const BlockRecord* model = outcome.document.block_record("*Model_Space");
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->entity_handles.empty()) << "block entities are not in model space";
}

TEST(BlocksSectionTest, BlockNamesAndHandleTexts) {
  struct Case {
    const char* what;
    DxfBuilder header;
    std::string name;
    Handle handle;
  };
  // A handle text counts as a whole or not at all. "A1G" does not become A1 by stopping at the bad
  // letter; it gives 0, as do a minus sign and an empty text. The block itself is kept in each
  // case, under its name.
  const Case cases[] = {
      {"code 3 alone names the block", DxfBuilder().add(3, "Three").add(5, "A1F"), "Three", 0xA1F},
      {"code 2 wins over an earlier 3", DxfBuilder().add(3, "Three").add(2, "Two").add(5, "+a1f"), "Two",
       0xA1F},
      {"a minus sign is no handle", DxfBuilder().add(2, "M").add(5, "-A1F"), "M", 0},
      {"nor is A1G", DxfBuilder().add(2, "G").add(5, "A1G"), "G", 0},
      {"nor an empty text", DxfBuilder().add(2, "E").add(5, ""), "E", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DxfReadOutcome outcome =
        read_blocks(DxfBuilder().add(0, "BLOCK").append(c.header).add(0, "ENDBLK"));
    const BlockRecord* record = outcome.document.block_record(c.name);
    ASSERT_TRUE(record);
    // For the texts that are no handle the expected value is 0, so the field shows that the BLOCK
    // brought none and is not filled with a fresh handle by the read.
    EXPECT_EQ(record->block_entity_handle, c.handle);
    EXPECT_TRUE(record->entity_handles.empty());
  }
}

TEST(BlocksSectionTest, ASecondBlockOfTheSameNameReplacesTheList) {
  // The names differ in case only. As block names are compared without regard to case, both
  // definitions end up in one record, and the entity list of the second takes the place of the
  // first: 302 remains and 301 is dropped from it.
  const DxfReadOutcome outcome =
      read_blocks(block("B", DxfBuilder().add(0, "LINE").add(5, "301"))
                      .append(block("b", DxfBuilder().add(0, "CIRCLE").add(5, "302"))));
  const BlockRecord* record = outcome.document.block_record("B");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->entity_handles, std::vector<Handle>{0x302});
  EXPECT_TRUE(outcome.document.entity(0x301)) << "the first block's entity stays in the document";
}

TEST(BlocksSectionTest, BasePointPlacesTheBlockContents) {
  // The outcome is not const here because the base points are applied to its document further
  // down. Group 10 occurs twice in the block: before the first code 0 it is the base point, inside
  // the LINE it is the start point.
  DxfReadOutcome outcome = read_blocks(block("B", DxfBuilder()
                                                      .add_point(10, 10, 20, 0)
                                                      .add(4, "A door")
                                                      .add(0, "LINE")
                                                      .add_point(10, 11, 21, 0)
                                                      .add_point(11, 12, 20, 0)),
                                       DxfBuilder().add(0, "INSERT").add(2, "B").add_point(10, 100, 100, 0));
  const BlockRecord* record = outcome.document.block_record("B");
  ASSERT_TRUE(record);
  // Reading only stores the base point in the record. The contents are moved by the separate call
  // below, so a caller that skips it gets the coordinates as they stand in the file.
  EXPECT_EQ(record->base_point.x, 10);
  EXPECT_EQ(record->base_point.y, 20);
  EXPECT_EQ(record->description, "A door");
  ASSERT_EQ(record->entity_handles.size(), 1u);
  // Remembered as a handle, so the line can be looked up afresh after the document has been
  // changed.
  const Handle line_handle = record->entity_handles[0];

  // Relative to the base point, the block's line starts one unit right and one up of it.
  outcome.document.apply_block_base_points();
  // The base point (10, 20) is subtracted from both ends: the start (11, 21) becomes (1, 1) and
  // the end (12, 20) becomes (2, 0).
  const Line& line = (*outcome.document.entity(line_handle)).get<kind_index(EntityKind::Line)>();
  EXPECT_DOUBLE_EQ(line.start.x, 1);
  EXPECT_DOUBLE_EQ(line.start.y, 1);
  EXPECT_DOUBLE_EQ(line.end.x, 2);
  EXPECT_DOUBLE_EQ(line.end.y, 0);
}

TEST(BlocksSectionTest, TheSpacesUnderTheNamesOfOtherWriters) {
  // Model space saved as "*U" with its true name in extended data; its BLOCK keeps "*U" and names
  // the record by its 330. Its base point is not the drawing's origin.
  DxfBuilder file;
  file.section("TABLES")
      .table("BLOCK_RECORD", "1")
      .add(0, "BLOCK_RECORD")
      .add(5, "1F")
      .add(2, "*U")
      .add(1001, "ACDBDYNAMICBLOCKTRUENAME2")
      .add(1000, "*MODEL_SPACE")
      .add(0, "BLOCK_RECORD")
      .add(5, "55")
      .add(2, "*Paper_Space")
      .add(0, "BLOCK_RECORD")
      .add(5, "60")
      .add(2, "Door")
      .end_table()
      .end_section();
  // Two BLOCKs share the name "*U", so the name alone cannot tell them apart. The first points by
  // 330 to record 1F, whose true name is model space. The second points to 60, the ordinary block
  // Door, and so must not be joined to it.
  file.section("BLOCKS")
      .append(block("*U", DxfBuilder().add(5, "A20").add(330, "1F").add(70, "1").add_point(10, 5, 5, 0)))
      .append(block("*U", DxfBuilder().add(5, "A22").add(330, "60")))  // names no layout block
      .end_section();
  file.section("ENTITIES")
      .add(0, "LINE")
      .add(5, "30")
      .add(330, "1F")
      .add_point(10, 10, 10, 0)
      .add_point(11, 20, 10, 0)
      .end_section()
      .eof();
  DxfReadOutcome outcome = read_groups(file);
  Document& document = outcome.document;
  // Looked up by the standard name, although the table says "*U": the reader must have put the
  // true name from the extended data in its place. The checks below tie the handle, the BLOCK, the
  // entity list and the header to this one record.
  const BlockRecord* model = document.block_record("*Model_Space");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->handle, 0x1Fu);
  EXPECT_EQ(model->block_entity_handle, 0xA20u) << "the BLOCK found its record";
  EXPECT_EQ(model->entity_handles, std::vector<Handle>{0x30});
  EXPECT_EQ(document.header.model_space_block_handle, 0x1Fu);
  EXPECT_EQ(document.entity(0x30)->common().entity_mode, std::optional<uint8_t>(2));
  const BlockRecord* other = document.block_record("*U");
  ASSERT_TRUE(other) << "an anonymous block whose 330 names no layout block keeps its own record";
  EXPECT_EQ(other->block_entity_handle, 0xA22u);

  // Model space was read with the base point (5, 5). If it were treated like an ordinary block,
  // the line would start at (5, 5) after this call and not at (10, 10).
  document.apply_block_base_points();
  EXPECT_EQ((*document.entity(0x30)).get<kind_index(EntityKind::Line)>().start, (Vector3{10, 10, 0}))
      << "model space stays where the file put it";

  // The oldest drawings have no BLOCK_RECORD table and call the spaces "$MODEL_SPACE" and
  // "$PAPER_SPACE": they are the two space records, not two more blocks.
  const DxfReadOutcome r12 =
      read_blocks(block("$MODEL_SPACE", DxfBuilder().add(70, "0"))
                      .append(block("$PAPER_SPACE", DxfBuilder().add(0, "LINE").add(5, "40"))));
  // Compared with the count in a new document, so two extra records beside the built-in spaces
  // would show. The old name must not find anything either, as the record keeps its standard name.
  EXPECT_EQ(r12.document.block_records.size(), Document().block_records.size());
  EXPECT_FALSE(r12.document.block_record("$MODEL_SPACE"));
  const BlockRecord* paper = r12.document.block_record("*Paper_Space");
  ASSERT_TRUE(paper);
  EXPECT_EQ(paper->entity_handles, std::vector<Handle>{0x40});
}

TEST(BlocksSectionTest, AMissingEndblkEndsAtTheSectionEnd) {
  // The closed block comes first to show that the missing ENDBLK affects only the block it belongs
  // to. The LINE has its own layer, by which it is recognised inside the open block.
  const DxfReadOutcome at_endsec =
      read_blocks(block("Closed", DxfBuilder())
                      .append(block("Open", DxfBuilder().add(0, "LINE").add(8, "in block"), false)),
                  DxfBuilder().add(0, "CIRCLE"));
  // The ENDSEC ends the open block, and the ENTITIES section after it is read.
  EXPECT_EQ(at_endsec.records_read, 3u) << "two blocks and the circle";
  const BlockRecord* open = at_endsec.document.block_record("Open");
  ASSERT_TRUE(open) << "the block is kept";
  EXPECT_FALSE(open->entity_handles.empty());
  EXPECT_EQ(at_endsec.document.entity(open->entity_handles[0])->common().layer, "in block");
  // A missing ENDBLK does not fail the read, but it is reported together with the block's name so
  // that the user can find the place.
  EXPECT_TRUE(has_note_starting(at_endsec, "Block Open has no ENDBLK"));
  const BlockRecord* model = at_endsec.document.block_record("*Model_Space");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->entity_handles.size(), 1u) << "the rest of the file is read";

  // No ENDSEC either: the end marker ends the block and the read.
  const Result<DxfReadOutcome> at_eof = orvane::testing::read_dxf_groups(
      DxfBuilder().section("BLOCKS").append(block("Cut", DxfBuilder().add(0, "LINE"), false)).eof());
  // The file here has neither ENDBLK nor ENDSEC, so one end marker has to close the LINE, the
  // block, the section and the read, and the block must still be stored with its entity.
  ASSERT_TRUE(at_eof) << at_eof.error().to_string();
  EXPECT_TRUE(at_eof->end_marker_seen);
  const BlockRecord* cut = at_eof->document.block_record("Cut");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->entity_handles.size(), 1u);

  // A file cut inside the block: a tolerant read keeps the block too.
  const Result<DxfReadOutcome> cut_short = orvane::testing::read_dxf_groups(
      DxfBuilder().section("BLOCKS").append(block("Short", DxfBuilder().add(0, "ARC"), false)), DxfForm::Text,
      /*tolerate_truncation=*/true);
  // This file stops right after the name of the ARC, with no end marker. The read asks for
  // truncation to be tolerated, and even the record that was being read when the data ran out is
  // kept.
  ASSERT_TRUE(cut_short) << cut_short.error().to_string();
  const BlockRecord* short_block = cut_short->document.block_record("Short");
  ASSERT_TRUE(short_block);
  EXPECT_EQ(short_block->entity_handles.size(), 1u);
}

TEST(BlocksSectionTest, HandlesReadInBlocksAreNeverHandedOutAgain) {
  // The LINE without a handle stands before the records that hold 901 and 902, and the ENDBLK has
  // a lower handle than the BLOCK. A handle given out the moment the LINE was read could clash
  // with one that comes later, so the choice has to wait until the section has been read.
  const DxfReadOutcome outcome =
      read_blocks(DxfBuilder()
                      .add(0, "BLOCK")
                      .add(2, "B")
                      .add(5, "900")
                      .add(0, "LINE")  // no handle: gets one, but never 0x900..0x902
                      .add(0, "INSERT")
                      .add(5, "901")
                      .add(66, "1")
                      .add(0, "ATTRIB")
                      .add(5, "902")
                      .add(0, "SEQEND")
                      .add(0, "ENDBLK")
                      .add(5, "8FF"),
                  DxfBuilder().add(0, "CIRCLE").add(0, "ARC"));
  const BlockRecord* record = outcome.document.block_record("B");
  ASSERT_TRUE(record);
  ASSERT_EQ(record->entity_handles.size(), 2u);
  // Position 0 is the LINE, whose handle must lie past 902. That one belongs to the ATTRIB, which
  // the block's list does not show, so looking at the listed entities alone would not be enough.
  const Handle generated = record->entity_handles[0];
  EXPECT_GT(generated, 0x902u);
  EXPECT_EQ(record->entity_handles[1], 0x901u);
  const BlockRecord* model = outcome.document.block_record("*Model_Space");
  ASSERT_TRUE(model);
  ASSERT_EQ(model->entity_handles.size(), 2u);
  for (const Handle h : model->entity_handles) {
    EXPECT_GT(h, generated) << "model-space entities get handles past every block handle";
  }
  // The seed has to stay ahead of the newest handle, or the next entity added to the document
  // would take one that is in use.
  EXPECT_GT(outcome.document.header.handseed, model->entity_handles.back());
}

// The handles of the tables that the read gathered at most once: no more than the drawing's table
// side holds (control objects, records, BLOCK and ENDBLK handles).
std::size_t table_side_size(const Document& d) {
  // Collects the handles that a single pass over the tables can meet. once_per_read below takes
  // the number of distinct ones as the upper limit for the read's own work counter.
  std::vector<Handle> handles;
  // A generic lambda, because each table holds a different record type; what they share is a
  // handle on the table and one on each record.
  const auto take = [&handles](const auto& table) {
    handles.push_back(table.handle);
    for (const auto& record : table) handles.push_back(record.handle);
  };
  take(d.layers);
  take(d.line_types);
  take(d.text_styles);
  take(d.dim_styles);
  take(d.app_ids);
  take(d.views);
  take(d.vports);
  take(d.ucss);
  take(d.vport_entity_headers);
  take(d.block_records);
  for (const BlockRecord& record : d.block_records) {
    handles.push_back(record.block_entity_handle);
    handles.push_back(record.end_block_handle);
  }
  std::sort(handles.begin(), handles.end());
  handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
  // Zero means no handle, as with a block record whose BLOCK brought none. After sorting and
  // removing duplicates a zero can stand only at the front and only once: 0, 0, 1, 2 becomes 0, 1,
  // 2 and counts as two. front() is valid because each table added at least its own handle.
  return handles.size() - (handles.front() == 0 ? 1 : 0);
}

// Compares the full text, for notes whose wording is fixed down to the handles, such as which
// record was moved and where to.
bool has_note(const DxfReadOutcome& outcome, std::string_view text) {
  const std::vector<std::string> notes = notes_of(outcome);
  return std::find(notes.begin(), notes.end(), text) != notes.end();
}

// The handle must belong to an INSERT of this document, since neither the lookup nor the kind is
// checked here. The reference leads into the document and is valid only as long as that entity
// stays there.
const Insert& insert_at(const Document& d, Handle h) {
  return d.entity(h)->get<kind_index(EntityKind::Insert)>();
}

// No handle a read hands out is one that a record of the drawing holds, whether the document lists
// that record, keeps it inside another (the vertices and SEQEND of a polyline, the attributes and
// SEQEND of an INSERT) or reads it later in the same section: a record without a handle gets one once
// its section is read. A handle at the very top, as $HANDSEED or as an entity's own, leaves no handle
// above it but nearly every one below: past a top seed the records get the handles past those read;
// past a top entity handle, which raises the counters too, the lowest free ones (a new document's
// records hold 1-3, 5-12 and 16-47). Every record the repair moves is named in a note. The table
// handles are gathered and the block records indexed once per read, however many sections it has.
TEST(ReadHandlesTest, NoHandleIsHandedOutThatARecordHolds) {
  // The same handle twice, as a number for the checks and as sixteen hex digits for the file.
  // Nothing can be counted up from it, which forces the read to look for free handles elsewhere.
  constexpr Handle kTop = ~Handle{0};
  const std::string top = "FFFFFFFFFFFFFFFF";
  const auto model_of = [](const DxfReadOutcome& o) { return o.document.block_record("*Model_Space"); };
  // A block B with a LINE of no handle, then a model space of a CIRCLE (`first`), a LINE 4A0 and an
  // ARC of no handle.
  const auto top_drawing = [](const DxfBuilder& header, const DxfBuilder& first) {
    // BLOCKS is complete before the CIRCLE is read. The LINE in the block therefore gets 902 and
    // the record of B 903 in both drawings that use this, right after the 901 of the ENDBLK, and
    // only the model-space handles differ.
    DxfBuilder b = header;
    b.section("BLOCKS");
    b.add(0, "BLOCK").add(2, "B").add(5, "900").add(0, "LINE").add(0, "ENDBLK").add(5, "901");
    b.end_section().section("ENTITIES").append(first);
    b.add(0, "LINE").add(5, "4A0").add(0, "ARC");
    b.end_section().eof();
    return b;
  };
  // Builds a check for one expected list. The list is captured by value because the parameter is
  // gone by the time the check runs, while the helpers captured by reference live until the end of
  // the test.
  const auto top_check = [&](std::vector<Handle> model_entities) {
    return [&, model_entities](const DxfReadOutcome& o) {
      EXPECT_FALSE(has_note_starting(o, "Entity")) << ::testing::PrintToString(notes_of(o));
      const BlockRecord* block = o.document.block_record("B");
      ASSERT_TRUE(block && model_of(o));
      EXPECT_EQ(block->entity_handles, std::vector<Handle>{0x902});
      EXPECT_EQ(block->handle, 0x903u) << "the block's new record";
      EXPECT_EQ(model_of(o)->entity_handles, model_entities);
      EXPECT_EQ(o.document.header.handseed, kTop) << "the seed stays at the top";
    };
  };
  // A green LINE of no handle before a red LINE 4 whose extension dictionary 40 names it as owner.
  const DxfBuilder green_then_red = DxfBuilder()
                                        .add(0, "LINE")
                                        .add(62, "3")
                                        .add(0, "LINE")
                                        .add(5, "4")
                                        .add(102, "{ACAD_XDICTIONARY")
                                        .add(360, "40")
                                        .add(102, "}")
                                        .add(62, "1");
  // The dictionary names 4 as its owner, the handle of the red LINE. If the green LINE before it
  // were given 4, the lowest handle a new document leaves free, the red one would have to move and
  // the dictionary would end up with the wrong entity.
  const DxfBuilder red_dictionary =
      DxfBuilder().section("OBJECTS").add(0, "DICTIONARY").add(5, "40").add(330, "4").end_section();
  // The two LINEs are told apart by colour, since after a mix-up the handles would still exist but
  // on the wrong entities. The argument is the handle expected for the green one, which differs
  // between the two drawings.
  const auto green_and_red = [](Handle green) {
    return [green](const DxfReadOutcome& o) {
      const Document& d = o.document;
      ASSERT_TRUE(d.entity(green) && d.entity(4));
      EXPECT_EQ(d.entity(green)->common().color, EntityColor::from_index(3));
      EXPECT_EQ(d.entity(4)->common().color, EntityColor::from_index(1)) << "the red LINE keeps its handle";
      EXPECT_EQ(d.extension_dictionary(4), std::optional<Handle>(0x40));
      EXPECT_EQ(d.extension_dictionary(green), std::nullopt) << "the red LINE's dictionary is its own";
      EXPECT_FALSE(has_note_starting(o, "Entity LINE")) << ::testing::PrintToString(notes_of(o));
    };
  };

  // Many sections after a layer table and a table of block records: each LINE without a handle is
  // owned by the last block record.
  constexpr int kSections = 12;
  // Layers take 100 to 11D, the spaces 1F0 and 1F1, and R0 to R29 take 200 to 21D. The 330 of each
  // LINE below is 21D, so R29 owns them all, and the handles given to the LINEs must avoid this
  // whole table side.
  DxfBuilder many_sections;
  many_sections.section("TABLES").table("LAYER");
  for (int i = 0; i < 30; ++i)
    many_sections.add(0, "LAYER").add(5, format_handle_hex(0x100 + i)).add(2, numbered("L", i));
  many_sections.end_table().table("BLOCK_RECORD");
  many_sections.add(0, "BLOCK_RECORD").add(5, "1F0").add(2, "*Model_Space");
  many_sections.add(0, "BLOCK_RECORD").add(5, "1F1").add(2, "*Paper_Space");
  for (int i = 0; i < 30; ++i)
    many_sections.add(0, "BLOCK_RECORD").add(5, format_handle_hex(0x200 + i)).add(2, numbered("R", i));
  many_sections.end_table().end_section();
  for (int i = 0; i < kSections; ++i)
    many_sections.section("ENTITIES").add(0, "LINE").add(330, "21D").add(8, numbered("L", i)).end_section();
  many_sections.eof();
  // Blocks and objects without handles, each in a section of its own.
  DxfBuilder blocks_and_objects;
  // Alternates the two kinds of section, so that handles given out after one are in use when the
  // next begins. Each round adds three handles: the block's record, its LINE and the XRECORD.
  for (int i = 0; i < kSections; ++i) {
    blocks_and_objects.section("BLOCKS")
        .append(block(numbered("B", i), DxfBuilder().add(0, "LINE")))
        .end_section();
    blocks_and_objects.section("OBJECTS").add(0, "XRECORD").add(1, numbered("X", i)).end_section();
  }
  blocks_and_objects.eof();
  // The work of the run: the table handles gathered once, the block records indexed once.
  const auto once_per_read = [](const DxfReadOutcome& o) {
    // The limits do not depend on the number of sections. Gathering or indexing afresh for each
    // section would multiply the counters and go past them, while a single pass stays at or below.
    EXPECT_LE(o.document.work.table_handles_gathered, table_side_size(o.document));
    EXPECT_LE(o.document.work.block_records_indexed, o.document.block_records.size());
  };

  struct Case {
    const char* what;
    DxfBuilder file;
    std::function<void(const DxfReadOutcome&)> check;
  };
  // Each row pairs a file with its own check, held in a std::function because the lambdas have
  // different types and captures. Those that capture by reference use helpers declared above in
  // this test, so the table must not outlive it.
  const Case cases[] = {
      {"a seed at the top",
       top_drawing(DxfBuilder().section("HEADER").variable("$HANDSEED", 5, top).end_section(),
                   DxfBuilder().add(0, "CIRCLE")),
       top_check({0x904, 0x4A0, 0x905})},
      {"an entity at the top and no seed",
       top_drawing(DxfBuilder(), DxfBuilder().add(0, "CIRCLE").add(5, top)), top_check({kTop, 0x4A0, 4})},
      {"a 3D polyline's vertices and SEQEND",
       DxfBuilder()
           .section("ENTITIES")
           .add(0, "POLYLINE")
           .add(5, "40")
           .add(66, "1")
           .add(70, "8")
           .add(0, "VERTEX")
           .add(5, "41")
           .add(70, "32")
           .add_point(10, 0, 0, 0)
           .add(0, "VERTEX")
           .add(5, "42")
           .add(70, "32")
           .add_point(10, 1, 1, 1)
           .add(0, "SEQEND")
           .add(5, "43")
           .add(0, "LINE")
           .end_section()
           .eof(),
       [&](const DxfReadOutcome& o) {
         ASSERT_TRUE(model_of(o));
         // 41 and 42 belong to the vertices and 43 to the SEQEND, none of which model space lists.
         // The LINE must still skip them all and gets 44.
         EXPECT_EQ(model_of(o)->entity_handles, (std::vector<Handle>{0x40, 0x44}));
         const Polyline3D& polyline = o.document.entity(0x40)->get<kind_index(EntityKind::Polyline3D)>();
         ASSERT_EQ(polyline.vertices.size(), 2u);
         EXPECT_EQ(polyline.vertices[1].handle, 0x42u);
       }},
      {"attributes under a handle at the top, and the xrecord the repair moves off their INSERT",
       DxfBuilder()
           .section("ENTITIES")
           .add(0, "CIRCLE")
           .add(5, top)
           .add(0, "INSERT")
           .add(5, "30")
           .add(2, "B")
           .add(66, "1")
           .add(0, "ATTRIB")
           .add(5, "4")
           .add(2, "T")
           .add(0, "ATTRIB")
           .add(5, "D")
           .add(2, "U")
           .add(0, "SEQEND")
           .add(5, "31")
           .add(0, "LINE")
           .end_section()
           .section("OBJECTS")
           .add(0, "XRECORD")
           .add(5, "30")
           .end_section()
           .eof(),
       [&](const DxfReadOutcome& o) {
         ASSERT_TRUE(model_of(o));
         // With a handle at the top the search starts from the lowest free one. 4 and D are held
         // by the attributes and a new document's records hold 5 to 12, C in hex, so the LINE gets
         // E.
         EXPECT_EQ(model_of(o)->entity_handles, (std::vector<Handle>{kTop, 0x30, 0xE}))
             << "4 and D are the attributes'";
         const Insert& insert = insert_at(o.document, 0x30);
         ASSERT_EQ(insert.attributes.size(), 2u);
         EXPECT_EQ(insert.attributes[0].common.handle, 4u);
         EXPECT_EQ(insert.attributes[1].common.handle, 0xDu);
         // The XRECORD came with 30, which the INSERT already holds. The record read first keeps
         // its handle, and the later one moves to the next free handle after the E of the LINE,
         // which is F.
         EXPECT_NE(o.document.object(0xF), nullptr);
         EXPECT_TRUE(has_note(o, "Object 30: the handle is held by another record; moved to F"))
             << ::testing::PrintToString(notes_of(o));
       }},
      {"the attributes of an INSERT in a block",
       DxfBuilder()
           .section("BLOCKS")
           .add(0, "BLOCK")
           .add(2, "B")
           .add(5, "900")
           .add(0, "INSERT")
           .add(5, "901")
           .add(2, "X")
           .add(66, "1")
           .add(0, "ATTRIB")
           .add(2, "T")
           .add(0, "ATTRIB")
           .add(5, "902")
           .add(2, "U")
           .add(0, "SEQEND")
           .add(5, "903")
           .add(0, "ENDBLK")
           .add(5, "904")
           .end_section()
           .eof(),
       [](const DxfReadOutcome& o) {
         const BlockRecord* block = o.document.block_record("B");
         ASSERT_TRUE(block);
         EXPECT_EQ(block->entity_handles, std::vector<Handle>{0x901});
         // The highest handle read in this section is the 904 of the ENDBLK. The first ATTRIB then
         // gets 905, and only after it the new block record gets 906.
         EXPECT_EQ(block->handle, 0x906u) << "after the attribute's";
         const Insert& insert = insert_at(o.document, 0x901);
         ASSERT_EQ(insert.attributes.size(), 2u);
         EXPECT_EQ(insert.attributes[0].common.handle, 0x905u) << "past the SEQEND and the ENDBLK";
         EXPECT_EQ(insert.attributes[1].common.handle, 0x902u);
         EXPECT_EQ(insert.attributes[0].common.owner, 0x901u);
         EXPECT_EQ(insert.attributes[1].common.owner, 0x901u);
       }},
      {"a LINE without a handle before the LINE 4 in ENTITIES, under a handle at the top",
       DxfBuilder()
           .section("ENTITIES")
           .add(0, "CIRCLE")
           .add(5, top)
           .append(green_then_red)
           .end_section()
           .append(red_dictionary)
           .eof(),
       green_and_red(0xD)},
      {"a LINE without a handle before the LINE 4 in a block, under a handle at the top",
       DxfBuilder()
           .section("BLOCKS")
           .append(block("A", DxfBuilder().add(0, "CIRCLE").add(5, top)))
           .append(block("B", green_then_red))
           .end_section()
           .append(red_dictionary)
           .eof(),
       [&](const DxfReadOutcome& o) {
         // Builds the shared check with the handle expected here and calls it at once. An ASSERT
         // that fails inside it leaves only that inner lambda, so the checks below run all the
         // same and need their own ASSERT.
         green_and_red(0xE)(o);
         const BlockRecord* a = o.document.block_record("A");
         const BlockRecord* b = o.document.block_record("B");
         ASSERT_TRUE(a && b);
         EXPECT_EQ(a->handle, 0xDu) << "the records without handles in file order, from the lowest free";
         // D went to the record of A, so the green LINE gets E and the record of B gets F. The 4
         // of the red LINE is passed over although it is read after the green one.
         EXPECT_EQ(b->entity_handles, (std::vector<Handle>{0xE, 4}));
         EXPECT_EQ(b->handle, 0xFu);
       }},
      {"two LINEs of one handle",
       DxfBuilder()
           .section("ENTITIES")
           .add(0, "LINE")
           .add(5, "500")
           .add(0, "LINE")
           .add(5, "500")
           .end_section()
           .eof(),
       [&](const DxfReadOutcome& o) {
         ASSERT_TRUE(model_of(o));
         // The first LINE keeps 500 and the second is the one that moves, to the next handle after
         // the highest read. Both entities survive, and the note names the old and the new handle.
         EXPECT_EQ(model_of(o)->entity_handles, (std::vector<Handle>{0x500, 0x501}));
         EXPECT_TRUE(has_note(o, "Entity LINE 500: the handle is held by another record; moved to 501"))
             << ::testing::PrintToString(notes_of(o));
       }},
      {"a block record that a later section gives another handle",
       DxfBuilder()
           .section("TABLES")
           .table("BLOCK_RECORD")
           .add(0, "BLOCK_RECORD")
           .add(5, "1F0")
           .add(2, "*Model_Space")
           .add(0, "BLOCK_RECORD")
           .add(5, "200")
           .add(2, "R")
           .end_table()
           .end_section()
           .section("ENTITIES")
           .add(0, "LINE")
           .add(5, "500")
           .add(330, "200")
           .end_section()
           .section("TABLES")
           .table("BLOCK_RECORD")
           .add(0, "BLOCK_RECORD")
           .add(5, "300")
           .add(2, "R")
           .end_table()
           .end_section()
           .section("ENTITIES")
           .add(0, "LINE")
           .add(5, "501")
           .add(330, "300")
           .add(0, "LINE")
           .add(5, "502")
           .add(330, "200")
           .end_section()
           .eof(),
       [&](const DxfReadOutcome& o) {
         const BlockRecord* r = o.document.block_record("R");
         ASSERT_TRUE(r && model_of(o));
         // The second table gives R the handle 300 in place of 200. An index of block records by
         // handle has to follow this change: it must find 300 and must forget 200.
         EXPECT_EQ(r->handle, 0x300u);
         EXPECT_EQ(r->entity_handles, (std::vector<Handle>{0x500, 0x501}));
         EXPECT_EQ(model_of(o)->entity_handles, std::vector<Handle>{0x502}) << "no record has 200 now";
         // The change of handle must be handled by updating the index, since building it again
         // would go over the limit that this check sets.
         once_per_read(o);
       }},
      {"many ENTITIES sections of LINEs without handles", many_sections,
       [&](const DxfReadOutcome& o) {
         const Document& d = o.document;
         const BlockRecord* owner = d.block_record("R29");
         ASSERT_TRUE(owner);
         ASSERT_EQ(owner->entity_handles.size(), static_cast<std::size_t>(kSections));
         std::vector<Handle> handles = owner->entity_handles;
         std::sort(handles.begin(), handles.end());
         EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end()) << "no handle twice";
         for (const Handle h : handles) {
           EXPECT_EQ(d.entity(h)->common().owner, 0x21Du);
           // The range from 100 to 21D spans the layers, the two spaces and the R records, so one
           // comparison covers them all. Handles below it are allowed, because free ones may be
           // taken from there.
           EXPECT_TRUE(h < 0x100 || h > 0x21D) << "no handle of a layer or a block record";
         }
         once_per_read(o);
       }},
      {"many BLOCKS and OBJECTS sections of records without handles", blocks_and_objects,
       [&](const DxfReadOutcome& o) {
         const Document& d = o.document;
         std::vector<Handle> handles;
         for (int i = 0; i < kSections; ++i) {
           const BlockRecord* record = d.block_record(numbered("B", i));
           ASSERT_TRUE(record);
           ASSERT_EQ(record->entity_handles.size(), 1u);
           handles.push_back(record->handle);
           handles.push_back(record->entity_handles[0]);
         }
         for (const auto& [h, object] : d.objects) {
           // Only the XRecords are collected, so any other object in the document stays out of the
           // count. With twelve rounds of three handles the total has to be 36.
           if (object.get_if<XRecord>() != nullptr) handles.push_back(h);
         }
         ASSERT_EQ(handles.size(), 3u * kSections);
         std::sort(handles.begin(), handles.end());
         EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end()) << "no handle twice";
         once_per_read(o);
       }},
  };
  for (const Case& c : cases) {
    // Names the row in every failure below. An ASSERT inside a check returns from that check
    // alone, so the remaining rows are still run.
    SCOPED_TRACE(c.what);
    c.check(read_groups(c.file));
  }
}

TEST(BlocksSectionTest, ADamagedRecordInABlockIsSkipped) {
  DxfBuilder groups;
  groups.section("BLOCKS")
      .append(block("B", DxfBuilder()
                             .add(0, "LINE")
                             .add(8, "first")
                             .add(0, "ARC")
                             .add(999, "DAMAGE")
                             .add(0, "LINE")
                             .add(8, "after")))
      .end_section()
      .eof();
  // The block counterpart of the damaged CIRCLE in ENTITIES: the reader must resume at the next
  // record inside the block and not give up the block or take the following LINE for a part of the
  // next section.
  Result<DxfReadOutcome> outcome = read_bytes(with_damaged_group(groups));
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const BlockRecord* record = outcome->document.block_record("B");
  ASSERT_TRUE(record);
  // The two LINEs remain and the ARC leaves no gap, so the second entry is the LINE read after the
  // damage. The ASSERT guards the access by index below.
  ASSERT_EQ(record->entity_handles.size(), 2u);
  EXPECT_EQ(outcome->document.entity(record->entity_handles[1])->common().layer, "after");
  EXPECT_TRUE(has_note_starting(*outcome, "Entity record ARC skipped: "));
}

}  // namespace entity_sections_test
}  // namespace korvidan
