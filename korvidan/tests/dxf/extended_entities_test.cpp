// The extended entity records of the ENTITIES and BLOCKS sections (parameter and grip entities,
// camera, remote text, OLE frame, coordination model, layout print configuration, format and
// sequence control, section object, point clouds, arc-aligned text, position marker, proxy entity,
// angular constraint parameter) and the generic records of other applications' classes, each read
// through the entity dispatch from text and binary DXF made of one fixture.
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/typed_pairs.h"
#include "testing/corpus.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace extended_entities_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// Compares the three coordinates with non-fatal checks, so a wrong point reports each coordinate
// that differs. Failures name the lines of this helper and not the caller's, which is why the
// tests that loop over cases set a SCOPED_TRACE first.
void expect_point(const Vector3& actual, Vector3 expected) {
  EXPECT_DOUBLE_EQ(actual.x, expected.x);
  EXPECT_DOUBLE_EQ(actual.y, expected.y);
  EXPECT_DOUBLE_EQ(actual.z, expected.z);
}

// What one dispatch read leaves behind. `entity` is empty when the read failed or gave no record,
// and `notes` holds what the dispatch noted in either case, because it is handed over before the
// result is checked.
struct ReadOutcome {
  std::optional<Entity> entity;
  ReaderNotes notes;
};

// Reads one record of `name` with the groups through the dispatch, followed by a LINE record whose
// group 0 must be given back; `end_of_input` leaves the LINE out so the record ends with the input.
ReadOutcome read_one(std::string_view name, const DxfBuilder& groups, DxfForm form = DxfForm::Text,
                     EntitySection section = EntitySection::Entities, bool end_of_input = false) {
  // A copy, so the closing LINE does not end up in the caller's builder. Tests read the same
  // groups again in the other form, the other section or with the input cut off, and a second LINE
  // would break those reads.
  DxfBuilder input = groups;
  if (!end_of_input) input.add(0, "LINE");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(input, form);
  ReadOutcome out;
  Result<std::optional<Entity>> record = read_entity_record(reader, name, section, out.notes);
  // The failure is reported without ASSERT_TRUE because the ASSERT macros only work in functions
  // that return void. The plain return below then keeps a failed result from being dereferenced.
  EXPECT_TRUE(record) << record.error().to_string();
  if (!record) return out;
  out.entity = std::move(*record);
  // One more pair is read from the same reader to see where the record stopped. An entity reader
  // that swallowed the group 0 ending its record would leave nothing to find here, and a section
  // read in this way would lose the entity that follows.
  Result<std::optional<CodePair>> next = reader.next_pair();
  // Two levels are checked: the Result must be a success and the optional inside it must be empty.
  // A clean end of input is therefore told apart from a read error.
  if (end_of_input) {
    EXPECT_TRUE(next && !*next) << "the record read to the end of the input";
  } else {
    EXPECT_TRUE(next && *next && (*next)->is(0, "LINE")) << "the next record's group 0 is given back";
  }
  return out;
}

// The extended record of one read, or a failure when the record is of another kind.
ExtendedEntity extended(std::string_view name, const DxfBuilder& groups, DxfForm form = DxfForm::Text,
                        EntitySection section = EntitySection::Entities, bool end_of_input = false) {
  ReadOutcome read = read_one(name, groups, form, section, end_of_input);
  // The pointer is null both when nothing was read and when the entity holds another kind, for
  // example an UnknownEntity from a name the dispatch does not route.
  const ExtendedEntity* entity = read.entity ? read.entity->get_if<ExtendedEntity>() : nullptr;
  EXPECT_NE(entity, nullptr) << name << " is no extended entity";
  // The record is copied out because `read` dies with this call. After a mismatch a default record
  // is returned, so the caller's further checks fail by value instead of reading through a null
  // pointer.
  return entity ? *entity : ExtendedEntity{};
}

// Gives the payload of one kind, or a recorded failure and a default payload when the variant
// holds another. It returns a copy on purpose: callers pass the temporary that extended() returns,
// and a reference into it would dangle after the statement.
template <class Data>
Data data_of(const ExtendedEntity& entity) {
  const Data* data = std::get_if<Data>(&entity.data);
  EXPECT_NE(data, nullptr);
  return data ? *data : Data{};
}

struct NameCase {
  std::string_view name;
  ExtendedEntityKind kind;
};

// Every name the dispatch routes to the extended reader, with a layer group that each reader applies.
TEST(ExtendedEntityDispatchTest, EveryNameGivesItsKindInBothSections) {
  // Several names may lead to one kind, as POINTCLOUD and ACDBPOINTCLOUD do, and the four sequence
  // names share SequenceControl. A name newly routed to the extended reader needs a row here to be
  // covered in both forms and both sections.
  const NameCase cases[] = {
      {"LOAD", ExtendedEntityKind::SequenceControl},
      {"JUMP", ExtendedEntityKind::SequenceControl},
      {"REPEAT", ExtendedEntityKind::SequenceControl},
      {"ENDREP", ExtendedEntityKind::SequenceControl},
      {"RTEXT", ExtendedEntityKind::RText},
      {"CAMERA", ExtendedEntityKind::Camera},
      {"FORMAT", ExtendedEntityKind::Format},
      {"Format", ExtendedEntityKind::Format},
      {"OLEFRAME", ExtendedEntityKind::OleFrame},
      {"POINTCLOUD", ExtendedEntityKind::PointCloud},
      {"ACDBPOINTCLOUD", ExtendedEntityKind::PointCloud},
      {"POINTCLOUDEX", ExtendedEntityKind::PointCloudEx},
      {"ACDBPOINTCLOUDEX", ExtendedEntityKind::PointCloudEx},
      {"SECTIONOBJECT", ExtendedEntityKind::SectionObject},
      {"ARCALIGNEDTEXT", ExtendedEntityKind::ArcAlignedText},
      {"POSITIONMARKER", ExtendedEntityKind::GeoPositionMarker},
      {"GEOPOSITIONMARKER", ExtendedEntityKind::GeoPositionMarker},
      {"NAVISWORKSMODEL", ExtendedEntityKind::CoordinationModel},
      {"COORDINATION_MODEL", ExtendedEntityKind::CoordinationModel},
      {"ACAD_PROXY_ENTITY", ExtendedEntityKind::ProxyEntity},
      {"LAYOUTPRINTCONFIG", ExtendedEntityKind::LayoutPrintConfig},
      {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", ExtendedEntityKind::BlockAngularConstraintParameterEntity},
      {"ALIGNMENTPARAMETERENTITY", ExtendedEntityKind::AlignmentParameterEntity},
      {"BASEPOINTPARAMETERENTITY", ExtendedEntityKind::BasePointParameterEntity},
      {"FLIPPARAMETERENTITY", ExtendedEntityKind::FlipParameterEntity},
      {"LINEARPARAMETERENTITY", ExtendedEntityKind::LinearParameterEntity},
      {"POINTPARAMETERENTITY", ExtendedEntityKind::PointParameterEntity},
      {"ROTATIONPARAMETERENTITY", ExtendedEntityKind::RotationParameterEntity},
      {"VISIBILITYPARAMETERENTITY", ExtendedEntityKind::VisibilityParameterEntity},
      {"XYPARAMETERENTITY", ExtendedEntityKind::XyParameterEntity},
      {"FLIPGRIPENTITY", ExtendedEntityKind::FlipGripEntity},
      {"LINEARGRIPENTITY", ExtendedEntityKind::LinearGripEntity},
      {"POLARGRIPENTITY", ExtendedEntityKind::PolarGripEntity},
      {"ROTATIONGRIPENTITY", ExtendedEntityKind::RotationGripEntity},
      {"VISIBILITYGRIPENTITY", ExtendedEntityKind::VisibilityGripEntity},
      {"XYGRIPENTITY", ExtendedEntityKind::XyGripEntity},
  };
  // These three groups are common ones, so they suit each kind in the table whatever its own codes
  // are. Group 5 is hexadecimal: "2A" must give 0x2A, which is 42.
  const DxfBuilder groups = DxfBuilder().add(5, "2A").add(8, "L1").add(62, "3");
  for (const NameCase& c : cases) {
    for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
      for (EntitySection section : {EntitySection::Entities, EntitySection::Blocks}) {
        SCOPED_TRACE(std::string(c.name) + " " + orvane::testing::dxf_form_name(form));
        ReadOutcome read = read_one(c.name, groups, form, section);
        const ExtendedEntity* entity = read.entity ? read.entity->get_if<ExtendedEntity>() : nullptr;
        // A fatal check, since the lines below dereference the pointer. The first name that is not
        // routed therefore ends the whole test, and the names after it in the table are not tried
        // in that run.
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->kind, c.kind);
        EXPECT_EQ(entity->common.handle, 0x2Au);
        EXPECT_EQ(std::string_view(entity->common.layer), "L1");
        EXPECT_EQ(entity->common.color, EntityColor::from_aci(3));
        // An unrouted name leaves a note when it falls back to UnknownEntity, so an empty list
        // confirms that the fallback was not taken.
        EXPECT_TRUE(read.notes.entries.empty());
      }
    }
  }
}

// The case rule sits in the dispatch and not in the extended reader: "XyGripEntity" stays unknown
// here, while the next test has the reader itself accept "flipGripEntity".
TEST(ExtendedEntityDispatchTest, OtherSpellingsStayUnknown) {
  // Only "FORMAT" and "Format" of the extended names match in another case; the six generic names
  // match in any case, and only in ENTITIES.
  const std::string_view unknown[] = {"format", "camera", "XyGripEntity", "SECTIONLINE", "DRAWINGVIEW"};
  for (std::string_view name : unknown) {
    SCOPED_TRACE(name);
    ReadOutcome read = read_one(name, DxfBuilder().add(8, "L1"));
    ASSERT_TRUE(read.entity);
    EXPECT_EQ(read.entity->kind(), EntityKind::UnknownEntity);
    ASSERT_EQ(read.notes.entries.size(), 1u);
    // The note ends with the name exactly as it was written in the record, not upper-cased. The
    // corpus test at the end of this file relies on this ending to recognise such notes.
    EXPECT_EQ(read.notes.entries[0].text,
              "Entity not supported, read as UnknownEntity: " + std::string(name));
  }
  // No groups are needed, since the name and the section alone settle the outcome. The same name
  // spelled "Wall" gives a generic record from ENTITIES in GenericExtendedEntityTest.
  ReadOutcome in_block = read_one("wall", DxfBuilder(), DxfForm::Text, EntitySection::Blocks);
  ASSERT_TRUE(in_block.entity);
  EXPECT_EQ(in_block.entity->kind(), EntityKind::UnknownEntity);
}

TEST(ExtendedEntityDispatchTest, ExtendedReaderChoosesByAsciiUpperCase) {
  // Called directly, the reader upper-cases ASCII letters only and reads nothing for other names.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(DxfBuilder().add(8, "L1").add(0, "LINE"));
  // The bytes C3 AF are one non-ASCII letter in UTF-8 and must pass through the upper-casing
  // unchanged. A hexadecimal escape in C++ runs on as long as hexadecimal digits follow; it ends
  // here because "p" is not one, so a letter from a to f in that place would change the string.
  Result<std::optional<ExtendedEntity>> none = read_extended_entity(reader, "fl\xC3\xAFpgripentity");
  // An unknown name is a success with an empty optional, not an error. The caller can tell "not my
  // record" from a record that failed to read.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // The first group must still be waiting in the reader, so the record can be given to another
  // reader without having lost its layer.
  Result<std::optional<CodePair>> untouched = reader.next_pair();
  EXPECT_TRUE(untouched && *untouched && (*untouched)->is(8, "L1"));

  // A fresh reader without a closing group 0: the record ends with the input, and that is enough
  // for a complete result.
  DxfCodeReader lower = orvane::testing::dxf_code_reader(DxfBuilder().add(8, "L1"));
  Result<std::optional<ExtendedEntity>> grip = read_extended_entity(lower, "flipGripEntity");
  ASSERT_TRUE(grip && *grip);
  EXPECT_EQ((*grip)->kind, ExtendedEntityKind::FlipGripEntity);
}

TEST(ExtendedEntityReaderTest, BasicCodesApplyLayerColourAndLineWeight) {
  // Colour and weight are kept as text, as in the file, so a row can hold numbers that do not fit
  // the 16 bits of the real values.
  struct Case {
    std::string colour;
    std::string weight;
    EntityColor expected_colour;
    LineWeight expected_weight;
  };
  // The colour rule is not symmetric. A positive index above the range gives 7, so 300 becomes 7,
  // while a negative one loses its sign and is held at 255, so -300 becomes 255 and -7 becomes 7.
  // The weight -4 is kept as its 16-bit pattern, 65536 - 4 = 65532.
  const Case cases[] = {
      {"300", "-3", EntityColor::from_aci(7), LineWeight::default_weight()},
      {"-7", "-4", EntityColor::from_aci(7), LineWeight::of_value(static_cast<uint16_t>(-4))},
      {"-300", "25", EntityColor::from_aci(255), LineWeight::of_value(25)},
      {"70000", "70000", EntityColor::by_layer(), LineWeight::by_layer()},  // outside 16 bits: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    // Group 90 is no common code and this kind stores no data of its own, so it has to be passed
    // over without an error. The "AcDbEntity" marker in front must not keep the common codes after
    // it from being applied.
    const ExtendedEntity entity = extended(
        "XYPARAMETERENTITY",
        DxfBuilder().add(100, "AcDbEntity").add(8, "L1").add(62, c.colour).add(370, c.weight).add(90, "5"));
    EXPECT_EQ(entity.kind, ExtendedEntityKind::XyParameterEntity);
    EXPECT_EQ(entity.common.color, c.expected_colour);
    EXPECT_EQ(entity.common.line_weight, c.expected_weight);
    // The payload stays empty for this kind: the record consists of its kind and its common
    // values, and data_of would fail on it.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(entity.data));
  }
}

TEST(ExtendedEntityReaderTest, RecordCutOffByTheEndOfTheInputKeepsWhatWasRead) {
  for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    // The last argument leaves out the closing LINE. Running out of input ends the record like a
    // group 0 would, and the handle and layer already read are kept. Readers that hold back an
    // unfinished part behave differently, as the section object and point cloud tests show.
    const ExtendedEntity grip = extended("ROTATIONGRIPENTITY", DxfBuilder().add(5, "1F").add(8, "G"), form,
                                         EntitySection::Entities, true);
    EXPECT_EQ(grip.common.handle, 0x1Fu);
    EXPECT_EQ(std::string_view(grip.common.layer), "G");
  }
}

// Runs through read_dxf instead of read_one, because noting a failed record and going on with the
// next one is seen only when a whole section is read; read_one would just report the error.
TEST(ExtendedEntityReaderTest, DamagedCodeLineFailsTheRecordAndTheSectionReadsOn) {
  // A code line that is no number inside a proxy entity: the record is noted and skipped, the LINE
  // after it is read.
  const std::string text =
      "0\nSECTION\n2\nENTITIES\n0\nACAD_PROXY_ENTITY\n8\nL1\nxx\n0\nLINE\n8\nAFTER\n0\nENDSEC\n0\nEOF\n";
  // The line "xx" has no value line of its own. What follows it is the 0 of the LINE record, so
  // taking that 0 as the value of "xx" would shift the pairs by one line, making "LINE" a code and
  // "8" its value. Finding the LINE afterwards shows that the reading got back in step.
  Result<DxfReadOutcome> outcome =
      read_dxf(DxfReadRequest{std::nullopt, false, DxfCodeReader::text(orvane::testing::to_bytes(text)), 16});
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  // Only the beginning of the note is compared. The reason after the colon comes from the code
  // reader and may be reworded without touching this test.
  bool noted = false;
  for (const ReaderNote& note : outcome->document.notes.entries) {
    noted = noted || note.text.starts_with("Entity record ACAD_PROXY_ENTITY skipped: ");
  }
  EXPECT_TRUE(noted);
  // The count of one also shows that the damaged record leaves no half-read entity behind,
  // although its layer L1 had been read before the bad line.
  ASSERT_EQ(outcome->document.entities.size(), 1u);
  EXPECT_EQ(outcome->document.entities[0]->kind(), EntityKind::Line);
  EXPECT_EQ(std::string_view(outcome->document.entities[0]->common().layer), "AFTER");
}

// Hexadecimal groups of at most 127 bytes each, as files carry binary data.
DxfBuilder& add_hex(DxfBuilder& groups, int32_t code, const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Each round writes one group. 300 bytes, for example, become groups of 127, 127 and 46 bytes,
  // and a full group is 254 digits long. Empty input adds no group at all.
  for (std::size_t start = 0; start < bytes.size(); start += 127) {
    std::string text;
    for (std::size_t i = start; i < bytes.size() && i < start + 127; ++i) {
      // The high four bits come first, so 0xAB is written as "AB".
      text += kDigits[bytes[i] >> 4];
      text += kDigits[bytes[i] & 15];
    }
    groups.add(code, text);
  }
  // The same builder that was passed in, for chaining; the groups have already been added to it,
  // so callers may ignore the result.
  return groups;
}

TEST(SmallExtendedRecordsTest, CameraRemoteTextLayoutPrintConfig) {
  const CameraData camera =
      data_of<CameraData>(extended("CAMERA", DxfBuilder().add(100, "AcDbCamera").add(340, "1F")));
  EXPECT_EQ(camera.view_handle, 0x1Fu);
  // An unreadable handle gives 0 and does not fail the record. A camera without a view and one
  // with a damaged reference therefore look the same.
  EXPECT_EQ(data_of<CameraData>(extended("CAMERA", DxfBuilder().add(340, "XYZ"))).view_handle, 0u);

  // Group 1 comes twice to show that the later text replaces the earlier one and is not joined to
  // it. Group 230 is left out: 210 and 220 together are enough for a normal, and the missing Z
  // counts as 0, which gives (1, 0, 0) and not (1, 0, 1).
  const RTextData rtext = data_of<RTextData>(extended("RTEXT", DxfBuilder()
                                                                   .add(7, "S")
                                                                   .add(1, "a")
                                                                   .add(1, "b")
                                                                   .add_point(10, 1, 2, 3)
                                                                   .add(40, "2.5")
                                                                   .add(50, "90")
                                                                   .add(70, "3")
                                                                   .add(210, "1")
                                                                   .add(220, "0")));
  EXPECT_EQ(rtext.style_name, "S");
  EXPECT_EQ(rtext.contents, "b");
  expect_point(rtext.insertion_point, {1, 2, 3});
  EXPECT_DOUBLE_EQ(rtext.height, 2.5);
  EXPECT_DOUBLE_EQ(rtext.rotation, std::numbers::pi / 2) << "degrees in the file, radians in the record";
  EXPECT_EQ(rtext.flags, 3);
  expect_point(rtext.normal, {1, 0, 0});

  // The good height comes first, so the 0 proves that the bad value overwrites it and is not
  // merely ignored. A 210 without its 220 makes no normal, and the default (0, 0, 1) stays.
  const RTextData wrong =
      data_of<RTextData>(extended("RTEXT", DxfBuilder().add(40, "2").add(40, "tall").add(210, "1")));
  EXPECT_DOUBLE_EQ(wrong.height, 0) << "a value of the wrong kind sets 0";
  expect_point(wrong.normal, {0, 0, 1});

  // The unfamiliar marker "X" does not stop group 93 from being read. The first number keeps 0
  // because the record brings no group for it.
  const LayoutPrintConfigData config =
      data_of<LayoutPrintConfigData>(extended("LAYOUTPRINTCONFIG", DxfBuilder().add(100, "X").add(93, "12")));
  EXPECT_EQ(config.first_number, 0);
  EXPECT_EQ(config.second_number, 12);
}

TEST(SmallExtendedRecordsTest, OleFrameParsesItsBytesAsACompoundFile) {
  // The library's own writer makes the bytes, so the fixture is a well-formed compound file even
  // without streams. The header of such a file alone takes 512 bytes, far more than one 310 group
  // carries, so the reader has to join the groups before it can parse them.
  const std::vector<uint8_t> compound = write_compound_file(CompoundContents{});
  for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    DxfBuilder groups;
    // Group 90 declares the length in bytes, which is the unjoined total over the 310 groups
    // below. The next fixture leaves it out, and its bytes are kept all the same.
    groups.add(70, "2").add(71, "3").add_int(90, static_cast<int64_t>(compound.size()));
    add_hex(groups, 310, compound);
    const OleFrameData parsed = data_of<OleFrameData>(extended("OLEFRAME", groups, form));
    EXPECT_TRUE(parsed.file.contents.has_value());
    EXPECT_EQ(parsed.first_number, 2);
    EXPECT_EQ(parsed.second_number, 3);
  }
  DxfBuilder other;
  // Five bytes cannot be a compound file, so `contents` stays empty. That is no error: to_bytes()
  // then gives back the raw bytes, and nothing from the record is lost.
  add_hex(other, 310, {1, 2, 3, 4, 5});
  const OleFrameData kept = data_of<OleFrameData>(extended("OLEFRAME", other));
  EXPECT_FALSE(kept.file.contents.has_value());
  EXPECT_EQ(kept.file.to_bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5})) << "the bytes are kept as they came";
  // Seven digits give three bytes; a pair that is no hexadecimal number is skipped alone.
  const OleFrameData odd =
      data_of<OleFrameData>(extended("OLEFRAME", DxfBuilder().add(310, "0A0B0C0").add(310, "ZZ0D")));
  // The seventh digit of the first group is dropped and not carried over. Joined to the second
  // group it would shift the pairs to "0Z", "Z0" and so on, and 0x0D would be lost.
  EXPECT_EQ(odd.file.to_bytes(), (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
  // Without any 310 group the record still reads as an OLE frame, just with no parsed contents.
  const OleFrameData none = data_of<OleFrameData>(extended("OLEFRAME", DxfBuilder()));
  EXPECT_FALSE(none.file.contents.has_value());
}

TEST(SmallExtendedRecordsTest, CoordinationModelTakesSixteenRealsThenTheScale) {
  // Only three of the sixteen reals are given, which shows what the rest hold: plain zeros.
  // Whoever uses the transform cannot count on a usable matrix from a short record. The scale
  // starts at 1, so leaving it out does not change sizes.
  DxfBuilder three;
  three.add(40, "1").add(40, "2").add(40, "3").add(340, "2B").add(70, "4");
  const CoordinationModelData few = data_of<CoordinationModelData>(extended("NAVISWORKSMODEL", three));
  EXPECT_EQ(few.transform[2], 3);
  EXPECT_EQ(few.transform[3], 0) << "no identity is filled in";
  EXPECT_EQ(few.transform[15], 0);
  EXPECT_DOUBLE_EQ(few.unit_factor, 1.0);
  EXPECT_EQ(few.definition_handle, 0x2Bu);
  EXPECT_EQ(few.flags, 4);

  DxfBuilder eighteen;
  // Each real equals its position in the file, so the expected values tell directly which slot it
  // went to: index 15 holds 16, the last real of the transform.
  for (int i = 1; i <= 18; ++i) eighteen.add_int(40, i);
  const CoordinationModelData many = data_of<CoordinationModelData>(extended("COORDINATION_MODEL", eighteen));
  EXPECT_EQ(many.transform[15], 16);
  EXPECT_DOUBLE_EQ(many.unit_factor, 17) << "the 17th real is the scale, the 18th is dropped";
}

TEST(SmallExtendedRecordsTest, FormatKeepsEveryGroupAndAppliesTheCommonOnes) {
  // The common groups are used twice here: 8 and 62 set the layer and colour and are also kept in
  // the list, in file order and as unconverted text. The other kinds tested here do not hold on to
  // their common groups like this.
  const ExtendedEntity entity =
      extended("Format", DxfBuilder().add(8, "L1").add(100, "AcDbFormat").add(62, "3"));
  const FormatData data = data_of<FormatData>(entity);
  ASSERT_EQ(data.groups.size(), 3u);
  EXPECT_EQ(data.groups[0], (TextGroup{8, "L1"}));
  EXPECT_EQ(data.groups[1], (TextGroup{100, "AcDbFormat"}));
  EXPECT_EQ(data.groups[2], (TextGroup{62, "3"}));
  EXPECT_EQ(std::string_view(entity.common.layer), "L1");
  EXPECT_EQ(entity.common.color, EntityColor::from_aci(3));
  // With these groups both numbers stay at their widest value, all bits set, and not at 0. A test
  // for "not given" must not compare them with 0.
  EXPECT_EQ(data.first_value, ~uint64_t{0});
  EXPECT_EQ(data.byte_value, 255);
}

TEST(SmallExtendedRecordsTest, SequenceControlKeepsWhatItsNameNeeds) {
  // Reads a sequence record and returns its variant. The record name picks the alternative, so the
  // tests below check the alternative before they look inside.
  auto sequence = [](std::string_view name, const DxfBuilder& groups, bool end_of_input = false) {
    return data_of<SequenceControlData>(
        extended(name, groups, DxfForm::Text, EntitySection::Entities, end_of_input));
  };
  struct RepeatCase {
    std::string value;
    uint16_t count;
  };
  // The count is cut to 16 bits, so 70000 becomes 70000 - 65536 = 4464. A negative number must be
  // caught before that cut, since -2 would otherwise turn into 65534; it gives 0, as does text
  // that is no number.
  for (const RepeatCase& c :
       {RepeatCase{"70000", 4464}, RepeatCase{"-2", 0}, RepeatCase{"many", 0}, RepeatCase{"7", 7}}) {
    const SequenceControlData repeat = sequence("REPEAT", DxfBuilder().add(90, c.value));
    ASSERT_TRUE(std::holds_alternative<SequenceRepeat>(repeat)) << c.value;
    EXPECT_EQ(std::get<SequenceRepeat>(repeat).count, c.count) << c.value;
  }
  // Group 1 has no place in an end-of-repeat and is dropped, although a LOAD keeps it. The
  // unreadable 41 gives 0 and does not spoil the values read before it.
  const SequenceControlData end =
      sequence("ENDREP", DxfBuilder().add(40, "1.5").add(70, "2").add(1, "dropped").add(41, "x"));
  // Fatal on purpose: std::get throws when the variant holds another alternative, and the test
  // would end with an exception instead of a clear failure.
  ASSERT_TRUE(std::holds_alternative<SequenceEndRepeat>(end));
  EXPECT_DOUBLE_EQ(std::get<SequenceEndRepeat>(end).first_real, 1.5);
  EXPECT_EQ(std::get<SequenceEndRepeat>(end).first_number, 2);
  EXPECT_DOUBLE_EQ(std::get<SequenceEndRepeat>(end).second_real, 0);

  // The record is cut off by the end of the input and still keeps its text. Of two group 1 texts
  // the later one counts.
  const SequenceControlData load = sequence("LOAD", DxfBuilder().add(1, "first").add(1, "second"), true);
  ASSERT_TRUE(std::holds_alternative<SequenceLoad>(load));
  EXPECT_EQ(std::get<SequenceLoad>(load).text, "second");

  const SequenceControlData jump = sequence("JUMP", DxfBuilder().add(90, "12"));
  ASSERT_TRUE(std::holds_alternative<SequenceJump>(jump));
  EXPECT_EQ(std::get<SequenceJump>(jump).target, 12);
}

TEST(SectionObjectTest, VerticesCloseAtZOrWhenTheNextOneStarts) {
  struct Case {
    const char* what;
    DxfBuilder groups;
    bool end_of_input;
    std::vector<Vector3> vertices;
  };
  // A vertex opens with 11 and is stored at 31, at the next 11 or at group 0. In "pending at group
  // 0" the second 11 stores (1, 2, 0) and group 0 stores (4, 5, 0); in "pending at the end" no
  // group 0 comes, so the second vertex is lost. A 31 with no open vertex stores the origin and
  // its 7 is not used. The count in 92 neither adds nor limits vertices.
  const Case cases[] = {
      {"closed by 31",
       DxfBuilder().add(11, "1").add(21, "2").add(31, "3").add(11, "4").add(21, "5").add(31, "6"),
       false,
       {{1, 2, 3}, {4, 5, 6}}},
      {"pending at group 0",
       DxfBuilder().add(11, "1").add(21, "2").add(11, "4").add(21, "5"),
       false,
       {{1, 2, 0}, {4, 5, 0}}},
      {"pending at the end",
       DxfBuilder().add(11, "1").add(21, "2").add(11, "4").add(21, "5"),
       true,
       {{1, 2, 0}}},
      {"31 alone", DxfBuilder().add(31, "7"), false, {{0, 0, 0}}},
      {"count beyond the vertices",
       DxfBuilder().add(92, "10").add(11, "1").add(21, "2").add(31, "0").add(11, "3").add(21, "4"),
       false,
       {{1, 2, 0}, {3, 4, 0}}},
  };
  for (const Case& c : cases) {
    for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
      SCOPED_TRACE(std::string(c.what) + " " + orvane::testing::dxf_form_name(form));
      const SectionObjectData data = data_of<SectionObjectData>(
          extended("SECTIONOBJECT", c.groups, form, EntitySection::Entities, c.end_of_input));
      // Fatal, because the loop below indexes the read vertices by the expected count and would
      // run past the end of a shorter list.
      ASSERT_EQ(data.vertices.size(), c.vertices.size());
      for (std::size_t i = 0; i < c.vertices.size(); ++i) expect_point(data.vertices[i], c.vertices[i]);
    }
  }
  // The back line has the codes 12, 22 and 32 and its own list, but follows the same closing rule:
  // 32 stores the first vertex, and group 0 stores the second with Z left at 0.
  const SectionObjectData back = data_of<SectionObjectData>(extended(
      "SECTIONOBJECT", DxfBuilder().add(12, "1").add(22, "2").add(32, "3").add(12, "8").add(22, "9")));
  ASSERT_EQ(back.back_line_vertices.size(), 2u);
  expect_point(back.back_line_vertices[1], {8, 9, 0});
  EXPECT_TRUE(back.vertices.empty());
}

TEST(SectionObjectTest, OwnGroupsCountOnlyUnderItsMarker) {
  // The record has a 1 and a 62 on both sides of the marker to show that their meaning changes
  // there. Ahead of it, 62 is the entity's colour and the 1 is not the name; behind it, 62 is the
  // indicator colour and 1 the name. Group 420 stays a common group even under the marker, and its
  // 255 is 0x0000FF, pure blue.
  const DxfBuilder own = DxfBuilder()
                             .add(1, "S1")
                             .add(62, "5")
                             .add(100, "AcDbSection")
                             .add(1, "Cut")
                             .add(10, "1")
                             .add(20, "0")
                             .add(40, "3")
                             .add(41, "-2")
                             .add(62, "1")
                             .add(420, "255")
                             .add(70, "50")
                             .add(90, "2")
                             .add(91, "9")
                             .add(360, "3C");
  const ExtendedEntity entity = extended("SECTIONOBJECT", own);
  const SectionObjectData data = data_of<SectionObjectData>(entity);
  EXPECT_EQ(data.name, "Cut");
  // Only 10 and 20 are given, and Z becomes 0. It does not keep the 1 of the default direction (0,
  // 0, 1), which would have tilted the vector.
  expect_point(data.vertical_direction, {1, 0, 0});
  EXPECT_DOUBLE_EQ(data.top_height, 3);
  EXPECT_DOUBLE_EQ(data.bottom_height, -2);
  EXPECT_EQ(data.indicator_color, EntityColor::from_aci(1));
  EXPECT_EQ(entity.common.color, EntityColor::from_rgb(0, 0, 255))
      << "62 before the marker, then 420 under it";
  EXPECT_EQ(data.indicator_transparency, 50);
  EXPECT_EQ(data.state, 2);
  EXPECT_EQ(data.flags, 9);
  EXPECT_EQ(data.geometry_settings_handle, 0x3Cu);

  // The small "s" makes this a foreign marker, so the groups behind it are not taken as the
  // section's own and the defaults stay in place.
  const SectionObjectData other = data_of<SectionObjectData>(extended(
      "SECTIONOBJECT", DxfBuilder().add(100, "AcDbsection").add(1, "x").add(40, "3").add(62, "bad")));
  EXPECT_EQ(other.name, "") << "the marker is compared with case";
  EXPECT_DOUBLE_EQ(other.top_height, 0);
  expect_point(other.vertical_direction, {0, 0, 1});
  // The good colour comes first, so the result shows that an unreadable 62 puts the indicator back
  // to by-layer and does not keep ACI 1.
  const SectionObjectData bad_colour = data_of<SectionObjectData>(
      extended("SECTIONOBJECT", DxfBuilder().add(100, "AcDbSection").add(62, "1").add(62, "bad")));
  EXPECT_EQ(bad_colour.indicator_color, EntityColor::by_layer());
}

TEST(PointCloudTest, GroupsAxesAndMarker) {
  // The codes 10 and 13, and likewise 43, choose an array slot by their last digit: 13 fills
  // points[3] and 43 fills reals[3]. Group 2 is collected into a list, while 1 and 3 each have a
  // single field.
  const ExtendedEntity entity = extended("POINTCLOUD", DxfBuilder()
                                                           .add(1, "common")
                                                           .add(100, "AcDbPointCloud")
                                                           .add(1, "first")
                                                           .add(2, "a")
                                                           .add(2, "b")
                                                           .add(3, "second")
                                                           .add_point(10, 1, 2, 3)
                                                           .add_point(13, 4, 5)
                                                           .add(43, "6")
                                                           .add(70, "7")
                                                           .add(71, "8")
                                                           .add(92, "8589934592")
                                                           .add(210, "0")
                                                           .add(220, "1")
                                                           .add(211, "0")
                                                           .add(221, "0")
                                                           .add(231, "1")
                                                           .add(212, "1")
                                                           .add(290, "1")
                                                           .add(330, "1A")
                                                           .add(360, "1B"));
  const PointCloudData data = data_of<PointCloudData>(entity);
  EXPECT_EQ(data.first_text, "first");
  EXPECT_EQ(data.texts, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(data.second_text, "second");
  expect_point(data.points[0], {1, 2, 3});
  expect_point(data.points[3], {4, 5, 0});
  EXPECT_DOUBLE_EQ(data.reals[3], 6);
  EXPECT_EQ(data.first_number, 7);
  EXPECT_EQ(data.second_number, 8);
  // The value is 2 to the power of 33, so a 32-bit number would hold 0 here. Keep the field and
  // the parsing at 64 bits.
  EXPECT_EQ(data.number, int64_t{8589934592}) << "92 is kept whole";
  // The X axis comes from 210 and 220 with no 230, and the missing part counts as 0. The Z axis
  // has only its 212, which is too little, and keeps its default.
  expect_point(data.x_axis, {0, 1, 0});
  expect_point(data.y_axis, {0, 0, 1});
  expect_point(data.z_axis, {0, 0, 1});  // 212 alone is no axis
  EXPECT_TRUE(data.first_flag);
  EXPECT_EQ(data.first_handle, 0x1Au);
  EXPECT_EQ(data.second_handle, 0x1Bu);
  // Under the marker 330 is the record's first handle, so the owner must stay 0. Ahead of the
  // entity data the same code would mean the owner.
  EXPECT_EQ(entity.common.owner, 0u);

  const PointCloudData before = data_of<PointCloudData>(
      extended("ACDBPOINTCLOUD", DxfBuilder().add(1, "x").add(92, "many").add(290, "0")));
  EXPECT_EQ(before.first_text, "") << "a 1 before the marker is a common group";
  EXPECT_EQ(before.number, 0);
  EXPECT_FALSE(before.first_flag);
  expect_point(before.y_axis, {0, 1, 0});
}

TEST(PointCloudTest, ExtendedGroupsOpenAt280AndCloseAtTheNextRecord) {
  // Repeated codes fill their fields in turn. An empty 1 leaves the name open for the next one,
  // three texts follow and "t5" is dropped. The first 71 goes to numbers[1]; later ones go to
  // numbers[2], so 3 replaces 2. In a group opened by 280, the first 13 is its point and, after
  // the count in 93, further ones are vertices. The third 290 overwrites the second flag.
  const DxfBuilder groups = DxfBuilder()
                                .add(1, "")
                                .add(1, "name")
                                .add(1, "t2")
                                .add(1, "t3")
                                .add(1, "t4")
                                .add(1, "t5")
                                .add(71, "1")
                                .add(71, "2")
                                .add(71, "3")
                                .add(280, "2")
                                .add_point(13, 1, 2, 3)
                                .add(93, "2")
                                .add_point(13, 4, 5, 6)
                                .add_point(13, 7, 8, 9)
                                .add(290, "1")
                                .add(290, "0")
                                .add(290, "1")
                                .add(280, "1")
                                .add(213, "0")
                                .add(223, "1")
                                .add(213, "-1")
                                .add(223, "0");
  const PointCloudExData data = data_of<PointCloudExData>(extended("POINTCLOUDEX", groups));
  EXPECT_EQ(data.name, "name");
  EXPECT_EQ(data.texts, (std::array<std::string, 3>{"t2", "t3", "t4"}));
  EXPECT_EQ(data.numbers[1], 1);
  EXPECT_EQ(data.numbers[2], 3);
  // The second 280 closes the first group and opens another, and group 0 closes that one. The
  // indexing below needs both, so the check is fatal.
  ASSERT_EQ(data.groups.size(), 2u);
  EXPECT_EQ(data.groups[0].type, 2);
  expect_point(data.groups[0].point, {1, 2, 3});
  ASSERT_EQ(data.groups[0].vertices.size(), 2u);
  expect_point(data.groups[0].vertices[1], {7, 8, 9});
  EXPECT_TRUE(data.groups[0].first_flag);
  EXPECT_TRUE(data.groups[0].second_flag);
  // The first 213 and 223 give one direction and the next pair the other. Neither has a 233, so Z
  // is 0 in both.
  expect_point(data.groups[1].first_direction, {0, 1, 0});
  expect_point(data.groups[1].second_direction, {-1, 0, 0});

  // The same groups without a following record: the first group was closed by the second 280 and
  // is kept, while the second was still open.
  const PointCloudExData cut = data_of<PointCloudExData>(
      extended("POINTCLOUDEX", groups, DxfForm::Text, EntitySection::Entities, true));
  EXPECT_EQ(cut.groups.size(), 1u) << "the group open at the end of the input is dropped";

  // A 13 with no group open is passed over and does not start one. "AcDbPointCloudEx" does not
  // open the record's own part, so the 330 behind it is still the owner; only after
  // "AcDbPointCloud" does the 360 become the record's second handle.
  const ExtendedEntity outside = extended("ACDBPOINTCLOUDEX", DxfBuilder()
                                                                  .add(13, "1")
                                                                  .add(100, "AcDbPointCloudEx")
                                                                  .add(330, "2A")
                                                                  .add(100, "AcDbPointCloud")
                                                                  .add(360, "2B"));
  EXPECT_EQ(outside.common.owner, 0x2Au);
  EXPECT_EQ(data_of<PointCloudExData>(outside).first_handle, 0u);
  EXPECT_EQ(data_of<PointCloudExData>(outside).second_handle, 0x2Bu);
  EXPECT_TRUE(data_of<PointCloudExData>(outside).groups.empty());
}

TEST(ArcAlignedTextTest, ValuesFlagsAndFallbacks) {
  // Group 41 is left out to show the width factor's default of 1. The angle stays in degrees, 90
  // in the file and 90 in the record, unlike the rotation of RTEXT, which is turned into radians;
  // code that handles both must not treat them alike.
  const ArcAlignedTextData data =
      data_of<ArcAlignedTextData>(extended("ARCALIGNEDTEXT", DxfBuilder()
                                                                 .add(1, "T")
                                                                 .add(2, "F")
                                                                 .add(7, "S")
                                                                 .add_point(10, 1, 2)
                                                                 .add(40, "5")
                                                                 .add(50, "90")
                                                                 .add(74, "1")
                                                                 .add(75, "0")
                                                                 .add(70, "70000")
                                                                 .add(72, "2")
                                                                 .add(90, "-1")
                                                                 .add(330, "AB")));
  EXPECT_EQ(data.text, "T");
  EXPECT_EQ(data.font_name, "F");
  EXPECT_EQ(data.style_name, "S");
  expect_point(data.center, {1, 2, 0});
  EXPECT_DOUBLE_EQ(data.radius, 5);
  EXPECT_DOUBLE_EQ(data.width_factor, 1.0);
  EXPECT_DOUBLE_EQ(data.start_angle, 90) << "stored as read";
  EXPECT_TRUE(data.bold);
  EXPECT_FALSE(data.italic);
  EXPECT_FALSE(data.reversed_order) << "70000 is outside 16 bits";
  EXPECT_EQ(data.alignment, 2);
  EXPECT_EQ(data.color, -1);
  EXPECT_EQ(data.arc_handle, 0xABu);
  expect_point(data.normal, {0, 0, 1});
  // Bad numbers fall back by field: the width factor returns to 1, since 0 would squash the text
  // to nothing, while the radius becomes 0.
  const ArcAlignedTextData wrong =
      data_of<ArcAlignedTextData>(extended("ARCALIGNEDTEXT", DxfBuilder().add(41, "wide").add(40, "big")));
  EXPECT_DOUBLE_EQ(wrong.width_factor, 1.0);
  EXPECT_DOUBLE_EQ(wrong.radius, 0);
}

// The 330 written ahead of "AcDbEntity" is the owner; the record's own 330 names its arc.
TEST(ArcAlignedTextTest, TheOwnerIsNotTheArc) {
  struct Case {
    const char* why;
    DxfBuilder groups;
    Handle owner;
    Handle arc;
  };
  // The first and third rows both have a 330 that no marker precedes, and it means the owner in
  // one and the arc in the other. What settles it is the "AcDbEntity" that follows in the first
  // row. The middle row shows that a 330 taken as the owner is not used as the arc too.
  const Case cases[] = {
      {"owner, then the arc in the record's part",
       DxfBuilder()
           .add(330, "1F")
           .add(100, "AcDbEntity")
           .add(8, "0")
           .add(100, "AcDbArcAlignedText")
           .add(1, "T")
           .add(330, "AB"),
       0x1F, 0xAB},
      {"an owner and no arc", DxfBuilder().add(330, "1F").add(100, "AcDbEntity").add(8, "0"), 0x1F, 0},
      {"no markers: the 330 is the arc", DxfBuilder().add(1, "T").add(330, "AB"), 0, 0xAB},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const ExtendedEntity entity = extended("ARCALIGNEDTEXT", c.groups, form);
      EXPECT_EQ(entity.common.owner, c.owner);
      EXPECT_EQ(data_of<ArcAlignedTextData>(entity).arc_handle, c.arc);
    }
  }
}

TEST(PositionMarkerTest, MarkerPartAndEmbeddedText) {
  // The 1 ahead of the marker is not the marker's text. Of the three 40 groups the first goes to
  // `first_real` and later ones to `second_real`, so 4 replaces 3; the two 290 groups fill the two
  // flags in the same way.
  const GeoPositionMarkerData marker =
      data_of<GeoPositionMarkerData>(extended("GEOPOSITIONMARKER", DxfBuilder()
                                                                       .add(1, "common")
                                                                       .add(100, "AcDbGeoPositionMarker")
                                                                       .add(1, "Here")
                                                                       .add_point(10, 5, 6)
                                                                       .add(40, "2")
                                                                       .add(40, "3")
                                                                       .add(40, "4")
                                                                       .add(280, "300")
                                                                       .add(290, "1")
                                                                       .add(290, "0")
                                                                       .add(90, "7")));
  EXPECT_EQ(marker.text, "Here");
  expect_point(marker.position, {5, 6, 0});
  EXPECT_DOUBLE_EQ(marker.first_real, 2);
  EXPECT_DOUBLE_EQ(marker.second_real, 4);
  // The value is cut to one byte: 300 - 256 = 44.
  EXPECT_EQ(marker.byte_value, 44);
  EXPECT_TRUE(marker.first_flag);
  EXPECT_FALSE(marker.second_flag);
  EXPECT_EQ(marker.number, 7);
  EXPECT_FALSE(marker.notes);

  // From "AcDbMTextObjectEmbedded" on, the groups describe the embedded text, so 1, 7 and 40 no
  // longer reach the marker's own fields. A later 1 replaces the earlier one, and the unreadable
  // width gives 0.
  const GeoPositionMarkerData embedded =
      data_of<GeoPositionMarkerData>(extended("POSITIONMARKER", DxfBuilder()
                                                                    .add(100, "AcDbGeoPositionMarker")
                                                                    .add_point(10, 5, 6)
                                                                    .add(100, "AcDbMTextObjectEmbedded")
                                                                    .add(1, "old")
                                                                    .add(1, "Note")
                                                                    .add(7, "Mono")
                                                                    .add(40, "2.5")
                                                                    .add(41, "wide")));
  // Fatal, because the checks below dereference the optional, which is empty for a record without
  // the embedded part.
  ASSERT_TRUE(embedded.notes);
  EXPECT_EQ(embedded.notes->contents, "Note");
  EXPECT_EQ(embedded.notes->style_name, "Mono");
  EXPECT_DOUBLE_EQ(embedded.notes->height, 2.5);
  EXPECT_DOUBLE_EQ(embedded.notes->rect_width, 0);
  expect_point(embedded.notes->insertion_point, {5, 6, 0});  // at the marker's position

  // The 7 and 40 stand ahead of the embedded marker, so they must not leak into the text that
  // begins after it. That text starts from its own defaults, the style "Standard" and the height
  // 1.
  const GeoPositionMarkerData late =
      data_of<GeoPositionMarkerData>(extended("POSITIONMARKER", DxfBuilder()
                                                                    .add(100, "AcDbGeoPositionMarker")
                                                                    .add(7, "S")
                                                                    .add(40, "9")
                                                                    .add(100, "AcDbMTextObjectEmbedded")));
  ASSERT_TRUE(late.notes);
  EXPECT_EQ(late.notes->style_name, "Standard");
  EXPECT_DOUBLE_EQ(late.notes->height, 1.0);
}

TEST(TypedPairTest, ValuesTypedByTheirCode) {
  struct Case {
    int32_t code;
    std::string text;
    TypedValue value;
  };
  // The index is given explicitly because alternatives 1 and 2 are both built from a uint8_t; the
  // value alone would not tell a flag such as 290 from a byte such as 280. In " 0A1 " the blanks
  // are removed before pairing, giving 0A and a dropped 1. Numbers that are too large are cut:
  // 4294967297 - 4294967296 = 1 for the 32-bit code. Code 80 gets no number type, so its text is
  // kept, blanks included.
  const Case cases[] = {
      {310, " 0A1 ", TypedValue(std::in_place_index<8>, std::vector<uint8_t>{0x0A})},
      {310, "0G12", TypedValue(std::in_place_index<8>, std::vector<uint8_t>{0x12})},
      {310, "F", TypedValue(std::in_place_index<8>, std::vector<uint8_t>{})},
      {70, "x", TypedValue(std::in_place_index<3>, int16_t{0})},
      {90, "4294967297", TypedValue(std::in_place_index<4>, int32_t{1})},
      {1005, "zz", TypedValue(std::in_place_index<7>, Handle{0})},
      {1005, "1F", TypedValue(std::in_place_index<7>, Handle{0x1F})},
      {80, " raw ", TypedValue(std::in_place_index<0>, std::string(" raw "))},
      {1, " raw ", TypedValue(std::in_place_index<0>, std::string(" raw "))},
      {40, "2.5", TypedValue(std::in_place_index<6>, 2.5)},
      {40, "wide", TypedValue(std::in_place_index<6>, 0.0)},
      {290, "1", TypedValue(std::in_place_index<1>, uint8_t{1})},
      {280, "300", TypedValue(std::in_place_index<2>, uint8_t{44})},
      {160, "-5", TypedValue(std::in_place_index<5>, int64_t{-5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " '" + c.text + "'");
    // The marker is only passed along, as the result carries the text it was given. The type
    // depends on the code and not on the marker.
    const TypedPair pair = pair_to_typed_value("AcDbThing", CodePair::parse(c.code, c.text));
    EXPECT_EQ(pair.marker, "AcDbThing");
    EXPECT_EQ(pair.code, c.code);
    // Comparing the variants compares the alternative as well as the value, so a right number
    // stored under the wrong type fails too.
    EXPECT_EQ(pair.value, c.value);
  }
}

TEST(TypedPairTest, ClassNamesByUpperCasedRecordName) {
  // The lookup ignores the case of the name, but the class name it returns has its own fixed
  // spelling. Names without an entry, the empty one included, give "AcDbObject", so callers get a
  // usable class name for any record.
  EXPECT_EQ(class_info_for_dxf_name("wAlL"), "PtDbWall");
  EXPECT_EQ(class_info_for_dxf_name("XREFPANELOBJECT"), "ExAcXREFPanelObject");
  EXPECT_EQ(class_info_for_dxf_name("ExAcXrefPanelObject"), "ExAcXREFPanelObject");
  EXPECT_EQ(class_info_for_dxf_name("acad_proxy_entity_wrapper"), "AcDbProxyEntityWrapper");
  EXPECT_EQ(class_info_for_dxf_name("ACAD_PROXY_OBJECT"), "AcDbObject");
  EXPECT_EQ(class_info_for_dxf_name(""), "AcDbObject");
}

TEST(GenericExtendedEntityTest, KeepsGroupsUnderTheirMarker) {
  // The spellings are mixed on purpose, because these names match in any case, unlike those of the
  // table at the top. They are read from ENTITIES, the only section where they are recognised.
  const std::string_view names[] = {"Wall",          "mcsdbobject",      "NotePosition",
                                    "SPDSLEVELMARK", "spdsRelationMark", "Acad_Proxy_Entity_Wrapper"};
  for (std::string_view name : names) {
    for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
      SCOPED_TRACE(std::string(name) + " " + orvane::testing::dxf_form_name(form));
      // The 5 appears twice: the first is the entity's handle, the second stands under the class's
      // own marker and is kept as a value. The layer, colour and line weight also come after that
      // marker, yet they go to the common part and not into the values, so only the second 5 and
      // the 40 remain there.
      const ExtendedEntity entity = extended(name,
                                             DxfBuilder()
                                                 .add(5, "1F")
                                                 .add(100, "AcDbEntity")
                                                 .add(330, "2")
                                                 .add(100, "PtDbWall")
                                                 .add(5, "3C")
                                                 .add(8, "Walls")
                                                 .add(62, "300")
                                                 .add(40, "2.5")
                                                 .add(370, "30"),
                                             form);
      EXPECT_EQ(entity.kind, ExtendedEntityKind::GenericRecord);
      EXPECT_EQ(entity.common.handle, 0x1Fu);
      EXPECT_EQ(entity.common.owner, 2u);
      EXPECT_EQ(std::string_view(entity.common.layer), "Walls");
      EXPECT_EQ(entity.common.color, EntityColor::from_aci(7));
      EXPECT_EQ(entity.common.line_weight, LineWeight::of_value(30));
      const GenericEntityData data = data_of<GenericEntityData>(entity);
      // The record name keeps the spelling of the file, which is needed to write the record back
      // under the same name. The class name comes from the lookup and not from the marker, which
      // is "PtDbWall" for all six names here.
      EXPECT_EQ(data.record_name, name);
      EXPECT_EQ(data.class_name, class_info_for_dxf_name(name));
      ASSERT_EQ(data.values.size(), 2u);
      EXPECT_EQ(data.values[0], (TypedPair{"PtDbWall", TypedValue(std::in_place_index<0>, "3C"), 5}));
      EXPECT_EQ(data.values[1], (TypedPair{"PtDbWall", TypedValue(std::in_place_index<6>, 2.5), 40}));
      // Compares the addresses of the text, not its characters. Giving each group its own copy
      // would still pass the two comparisons above and fail only here.
      EXPECT_EQ(data.values[0].marker.data(), data.values[1].marker.data())
          << "the groups under one marker share its text";
      EXPECT_TRUE(data.flag);
    }
  }
  // Unreadable numbers leave colour and line weight at by-layer. They are not moved to the values
  // either, so that list holds no common codes in unreadable form.
  const ExtendedEntity bad = extended("WALL", DxfBuilder().add(62, "red").add(370, "thin"));
  EXPECT_EQ(bad.common.color, EntityColor::by_layer());
  EXPECT_EQ(bad.common.line_weight, LineWeight::by_layer());
  EXPECT_TRUE(data_of<GenericEntityData>(bad).values.empty()) << "a bad line weight is dropped, not kept";
}

// The library's registered-class payload: tag, version 1, two texts, a data block and named values.
std::vector<uint8_t> registered_class_payload(const std::string& first, const std::string& second) {
  std::vector<uint8_t> out;
  // Writes the lowest byte first, so 250 becomes FA 00 00 00.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // A text is its length in bytes followed by the bytes, with no closing zero.
  auto text = [&](const std::string& t) {
    u32(static_cast<uint32_t>(t.size()));
    for (char c : t) out.push_back(static_cast<uint8_t>(c));
  };
  // The length must be given: built from the literal alone, the view would stop at the zero and
  // lose it. The visible text has 25 characters, and the zero makes 26. Changing the tag means
  // counting again.
  const std::string_view tag("KORVIDAN-REGISTERED-CLASS\0", 26);  // with its terminating zero
  for (char c : tag) out.push_back(static_cast<uint8_t>(c));
  out.push_back(1);
  text(first);
  text(second);
  out.push_back(0);  // the data's bit count is 8 per byte
  // Two sizes precede the block: 16 bits, then 2 bytes. They must agree with each other and with
  // the two bytes pushed below, or what follows would be read from the wrong place.
  u32(16);
  u32(2);
  out.push_back(0xAB);
  out.push_back(0xCD);
  u32(1);  // one value: "Height", code 40, a 32-bit integer
  text("Height");
  u32(40);
  out.push_back(4);
  u32(250);
  return out;
}

TEST(ProxyEntityTest, GraphicsDataAndReferencesFollowTheDeclaredSizes) {
  for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // The two sizes use different units: 92 counts bytes, so 4 covers "01020304", while 93 counts
    // bits, so 16 covers "0506". The sizes also decide which block a 310 belongs to, as both
    // blocks use that code. Handles that come after the data are object references and no longer
    // the owner.
    const ExtendedEntity entity = extended("ACAD_PROXY_ENTITY",
                                           DxfBuilder()
                                               .add(330, "5")
                                               .add(100, "AcDbProxyEntity")
                                               .add(90, "498")
                                               .add(91, "500")
                                               .add(92, "4")
                                               .add(310, "01020304")
                                               .add(93, "16")
                                               .add(310, "0506")
                                               .add(330, "1A")
                                               .add(360, "1B")
                                               .add(94, "0")
                                               .add(95, "327698"),
                                           form);
    EXPECT_EQ(entity.kind, ExtendedEntityKind::ProxyEntity);
    EXPECT_EQ(entity.common.owner, 5u) << "a 330 before the data is the owner";
    const ProxyEntityData data = data_of<ProxyEntityData>(entity);
    EXPECT_EQ(data.class_id, 498);
    EXPECT_EQ(data.application_class_id, 500);
    ASSERT_EQ(data.graphics.chunks.size(), 1u);
    EXPECT_EQ(data.graphics.chunks[0].bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    // The record gives no bit count for the graphics; 32 is worked out as 4 bytes times 8, and the
    // flag below marks it as derived. For the data the count was read from 93, so its flag is set.
    EXPECT_EQ(data.graphics.bit_count, 32u);
    EXPECT_FALSE(data.graphics.bit_count_given);
    ASSERT_EQ(data.data.chunks.size(), 1u);
    EXPECT_EQ(data.data.chunks[0].bytes, (std::vector<uint8_t>{5, 6}));
    EXPECT_EQ(data.data.bit_count, 16u);
    EXPECT_TRUE(data.data.bit_count_given);
    // The second number depends on the group code of the handle: 330 gives 1 and 360 gives 4. A
    // later test shows 2 for 340. The order is that of the file.
    EXPECT_EQ(data.object_references, (std::vector<ProxyObjectReference>{{0x1A, 1}, {0x1B, 4}}));
    // The word packs two 16-bit numbers: 327698 = 5 * 65536 + 18, so the low half is 18 and the
    // high half 5.
    EXPECT_EQ(data.low_version, 18);
    EXPECT_EQ(data.high_version, 5);
    EXPECT_EQ(data.version_word, 327698);
  }
}

TEST(ProxyEntityTest, SizesCutWhatIsKept) {
  struct Case {
    // The optional tells "no common graphics" from an empty block, which a plain vector could not
    // do.
    const char* what;
    DxfBuilder groups;
    std::vector<uint8_t> graphics;
    std::vector<uint8_t> data;
    std::optional<std::vector<uint8_t>> common_graphics;
  };
  // A 310 is dropped while no graphics size is known. Once the size is reached, further bytes
  // count as data: with 92 at 2, "0304" goes to the data, and the 8 bits declared afterwards cut
  // it to the single byte 3. A huge size is only an upper limit and adds nothing to the two bytes
  // present. Under "AcDbEntity" the sizes in 92 and 160 limit the common graphics instead, and a
  // size of 0 leaves none.
  const Case cases[] = {
      {"no graphics size",
       DxfBuilder().add(310, "01020304").add(93, "16").add(310, "0506"),
       {},
       {5, 6},
       std::nullopt},
      {"graphics size reached",
       DxfBuilder().add(92, "2").add(310, "0102").add(310, "0304").add(93, "8"),
       {1, 2},
       {3},
       std::nullopt},
      {"forged sizes",
       DxfBuilder().add(92, "2147483647").add(310, "0102").add(93, "2147483647"),
       {1, 2},
       {},
       std::nullopt},
      {"common graphics",
       DxfBuilder().add(100, "AcDbEntity").add(92, "3").add(310, "0A0B0C0D0E"),
       {},
       {},
       std::vector<uint8_t>{10, 11, 12}},
      {"common graphics of 160",
       DxfBuilder().add(100, "AcDbEntity").add(160, "1").add(310, "0A0B"),
       {},
       {},
       std::vector<uint8_t>{10}},
      {"no common graphics size",
       DxfBuilder().add(100, "AcDbEntity").add(92, "0").add(310, "0A0B"),
       {},
       {},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ExtendedEntity entity = extended("ACAD_PROXY_ENTITY", c.groups);
    const ProxyEntityData data = data_of<ProxyEntityData>(entity);
    // The chunks are joined before the comparison, so the test fixes which bytes are kept but not
    // how they are divided among chunks.
    std::vector<uint8_t> graphics;
    for (const BinaryChunk& chunk : data.graphics.chunks)
      graphics.insert(graphics.end(), chunk.bytes.begin(), chunk.bytes.end());
    std::vector<uint8_t> bytes;
    for (const BinaryChunk& chunk : data.data.chunks)
      bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    EXPECT_EQ(graphics, c.graphics);
    EXPECT_EQ(bytes, c.data);
    EXPECT_EQ(entity.common.graphics_data(), c.common_graphics);
  }
}

TEST(ProxyEntityTest, VersionsAndClassIdFallbacks) {
  // The separate groups 71 and 97 make the version word, 1 * 65536 + 3 = 65539, and win over the
  // 95 that follows; taken from 95 the low half would be 99 and the high half 0. The unreadable
  // class number in 90 falls back to 498.
  const ProxyEntityData split = data_of<ProxyEntityData>(extended(
      "ACAD_PROXY_ENTITY", DxfBuilder().add(71, "3").add(97, "1").add(95, "99").add(90, "x").add(70, "1")));
  EXPECT_EQ(split.version_word, 65539);
  EXPECT_EQ(split.low_version, 3);
  EXPECT_EQ(split.high_version, 1);
  EXPECT_EQ(split.class_id, 498);
  EXPECT_TRUE(split.data_format_flag);
}

TEST(ProxyEntityTest, RegisteredClassPayloadBecomesGeneric) {
  const std::vector<uint8_t> payload = registered_class_payload("AcDbThing", "THING");
  for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    DxfBuilder groups;
    // Group 93 wants bits, hence the factor 8. The payload for these two texts is 83 bytes long,
    // which gives 664; leaving out the factor would cut it off after about a tenth and lose the
    // record inside.
    groups.add(92, "2").add(310, "0102").add_int(93, static_cast<int64_t>(payload.size() * 8));
    add_hex(groups, 310, payload);
    groups.add(340, "2F").add(94, "0");
    const ExtendedEntity entity = extended("ACAD_PROXY_ENTITY", groups, form);
    // The tag at the start of the data makes the record generic, although its name in the file is
    // ACAD_PROXY_ENTITY. This is another kind than the GenericRecord that comes from the class
    // names, though both use GenericEntityData.
    EXPECT_EQ(entity.kind, ExtendedEntityKind::Generic);
    const GenericEntityData data = data_of<GenericEntityData>(entity);
    // The names come from the two texts of the payload, in that order, and not from the DXF record
    // name.
    EXPECT_EQ(data.record_name, "AcDbThing");
    EXPECT_EQ(data.class_name, "THING");
    ASSERT_EQ(data.registered_values.size(), 1u);
    EXPECT_EQ(data.registered_values[0].name, "Height");
    EXPECT_EQ(data.registered_values[0].value, RegisteredValueData(int32_t{250}));
    ASSERT_EQ(data.data.chunks.size(), 1u);
    // These are the bytes of the block inside the payload. The wrapper around them, tag and named
    // values included, is taken apart and not kept here as data.
    EXPECT_EQ(data.data.chunks[0].bytes, (std::vector<uint8_t>{0xAB, 0xCD}));
    EXPECT_EQ(data.object_references, (std::vector<ProxyObjectReference>{{0x2F, 2}}));
    // A generic record keeps its graphics with the common values, so the two bytes read under 92
    // have to be moved there from the proxy's own block.
    EXPECT_EQ(entity.common.graphics_data(),
              (std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2})));
  }
}

TEST(AngularConstraintParameterTest, GroupsByTheirSubclass) {
  // Many codes repeat under different subclasses and mean something else each time: 91 is a handle
  // under "AcDbEvalExpr" and a plain number under "AcDbBlock2PtParameter", and 1011 belongs first
  // to the second point and later to points[0]. Groups must be read by the latest marker. The 300
  // ahead of any marker has no meaning and must not become the element name.
  const ExtendedEntity entity = extended("BLOCKANGULARCONSTRAINTPARAMETERENTITY",
                                         DxfBuilder()
                                             .add(300, "early")
                                             .add(8, "Dims")
                                             .add(62, "2")
                                             .add(100, "AcDbEvalExpr")
                                             .add(1, "text")
                                             .add(91, "2F")
                                             .add(90, "7")
                                             .add(98, "4")
                                             .add(100, "AcDbBlockElement")
                                             .add(300, "Angle1")
                                             .add(1071, "9")
                                             .add(100, "AcDbBlockParameter")
                                             .add(280, "1")
                                             .add(100, "AcDbBlock2PtParameter")
                                             .add(1011, "1")
                                             .add(1021, "2")
                                             .add(91, "1")
                                             .add(91, "2")
                                             .add(91, "3")
                                             .add(91, "4")
                                             .add(91, "5")
                                             .add(301, "lost")
                                             .add(92, "4")
                                             .add(301, "a")
                                             .add(301, "b")
                                             .add(177, "6")
                                             .add(100, "AcDbBlockConstraintParameter")
                                             .add(330, "3A")
                                             .add(100, "AcDbBlockAngularConstraintParameterEntity")
                                             .add(1011, "5")
                                             .add(1021, "6")
                                             .add(1012, "1")
                                             .add(1022, "2")
                                             .add(1032, "3")
                                             .add(280, "1")
                                             .add(131, "0.5")
                                             .add(131, "0.25")
                                             .add(305, "t1")
                                             .add(140, "1.5"));
  EXPECT_EQ(std::string_view(entity.common.layer), "Dims")
      << "layer and colour apply as in the other extended records";
  EXPECT_EQ(entity.common.color, EntityColor::from_aci(2));
  EXPECT_EQ(entity.common.owner, 0u) << "330 under the constraint subclass is its own handle";
  const AngularConstraintParameterData data = data_of<AngularConstraintParameterData>(entity);
  EXPECT_EQ(data.element_name, "Angle1");
  // The text "text" was read first and then replaced by the handle, as the later value counts. The
  // 90 after it is no value here and goes to the expression number.
  EXPECT_EQ(data.expression_value, EvalExprValue(Handle{0x2F}));
  EXPECT_EQ(data.expression_number, 7);
  EXPECT_EQ(data.expression_numbers[0], 4);
  EXPECT_EQ(data.element_numbers[2], 9);
  EXPECT_TRUE(data.parameter_flags[0]);
  expect_point(data.second_point, {1, 2, 0});
  // There are four places, so the fifth 91 is dropped and does not overwrite the last one.
  EXPECT_EQ(data.numbers, (std::array<int32_t, 4>{1, 2, 3, 4}));
  // A 301 needs the entry that a 92 opens, which is why "lost" disappears. The next two texts
  // belong to the same entry and the later one replaces the first, leaving one entry of "b" with
  // the number 4.
  ASSERT_EQ(data.entries[0].size(), 1u);
  EXPECT_EQ(data.entries[0][0], (BlockParameterEntry{"b", 4}));
  EXPECT_EQ(data.short_value, 6);
  EXPECT_EQ(data.constraint_handle, 0x3Au);
  // The same codes 1011 and 1021 set the second point to (1, 2, 0) further up. That check and this
  // one together show that neither subclass writes into the other's point.
  expect_point(data.points[0], {5, 6, 0});
  expect_point(data.points[1], {1, 2, 3});
  EXPECT_TRUE(data.flag);
  EXPECT_EQ(data.real_list, (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(data.texts[0], "t1");
  EXPECT_DOUBLE_EQ(data.real_value, 1.5);
}

TEST(AngularConstraintParameterTest, ExpressionValueFollowsItsType) {
  struct Case {
    const char* what;
    DxfBuilder groups;
    EvalExprValue value;
    int32_t number;
  };
  // Group 70 names the code that carries the value. With 70 set to 90 first, the following 90 is
  // the value; when 70 comes second, the 7 has already gone to the number and is not moved. Values
  // of other codes need no 70: 10 and 20 make a 2D point, but a 20 without its 10 is dropped and
  // the real after it is taken.
  const Case cases[] = {
      {"type first", DxfBuilder().add(70, "90").add(90, "7"), EvalExprValue(int32_t{7}), 0},
      {"type after", DxfBuilder().add(90, "7").add(70, "90"), EvalExprValue(), 7},
      {"point", DxfBuilder().add(10, "1.5").add(20, "2.5"), EvalExprValue(Vector2{1.5, 2.5}), 0},
      {"lone Y then real", DxfBuilder().add(20, "2.5").add(40, "3"), EvalExprValue(3.0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DxfBuilder groups;
    // The marker is put in front of each case's groups, since these codes are read as expression
    // values only under "AcDbEvalExpr".
    groups.add(100, "AcDbEvalExpr").append(c.groups);
    const AngularConstraintParameterData data =
        data_of<AngularConstraintParameterData>(extended("BLOCKANGULARCONSTRAINTPARAMETERENTITY", groups));
    EXPECT_EQ(data.expression_value, c.value);
    EXPECT_EQ(data.expression_number, c.number);
  }
}

TEST(ExtendedEntityCorpusTest, ProxyEntityOfTheR14Drawing) {
  const std::optional<std::filesystem::path> dir = orvane::testing::corpus_dir();
  // The drawing belongs to a separate corpus, so its absence skips the test and does not fail it.
  // A run without the corpus is therefore no proof that this record still reads correctly.
  if (!dir || !std::filesystem::exists(*dir / "dxf" / "example_r14.dxf"))
    GTEST_SKIP() << orvane::testing::kCorpusMissing;
  std::optional<std::vector<unsigned char>> bytes =
      orvane::testing::read_file(*dir / "dxf" / "example_r14.dxf");
  ASSERT_TRUE(bytes);
  Result<DxfReadOutcome> outcome =
      read_dxf(DxfReadRequest{std::nullopt, false, DxfCodeReader::text(std::move(*bytes)), 16});
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  // The pointers lead into the entities held by `outcome`, which has to outlive them.
  std::vector<const ExtendedEntity*> proxies;
  for (const SharedEntity& entity : outcome->document.entities) {
    const ExtendedEntity* extended = entity->get_if<ExtendedEntity>();
    if (extended != nullptr && extended->kind == ExtendedEntityKind::ProxyEntity) proxies.push_back(extended);
  }
  // Fatal, because the first element is used right after. The count also fails if the proxy should
  // turn into another kind, such as a generic record.
  ASSERT_EQ(proxies.size(), 1u);
  const ExtendedEntity& proxy = *proxies[0];
  EXPECT_EQ(proxy.common.handle, 0x640u);
  EXPECT_EQ(std::string_view(proxy.common.layer), "TAVOLO_3");
  const ProxyEntityData data = data_of<ProxyEntityData>(proxy);
  EXPECT_EQ(data.class_id, 498);
  EXPECT_EQ(data.application_class_id, 532);
  // Only the total is checked, since a drawing may spread the bytes over any number of chunks.
  std::size_t graphics = 0;
  for (const BinaryChunk& chunk : data.graphics.chunks) graphics += chunk.bytes.size();
  EXPECT_EQ(graphics, 752u);
  std::size_t data_bytes = 0;
  for (const BinaryChunk& chunk : data.data.chunks) data_bytes += chunk.bytes.size();
  // The bit count need not be a multiple of 8: 1553 bits fill 194 bytes and one bit more, so 195
  // bytes must be kept. Rounding down would lose that last bit.
  EXPECT_EQ(data.data.bit_count, 1553u);
  EXPECT_EQ(data_bytes, 195u);
  EXPECT_EQ(data.object_references.size(), 6u);
  // Notes about an unsupported entity end with a colon and the record name. None may end this way
  // for the proxy, which would mean that the dispatch had passed it over.
  for (const ReaderNote& note : outcome->document.notes.entries) {
    EXPECT_FALSE(note.text.ends_with(": ACAD_PROXY_ENTITY")) << note.text;
  }
}

}  // namespace extended_entities_test
}  // namespace korvidan
