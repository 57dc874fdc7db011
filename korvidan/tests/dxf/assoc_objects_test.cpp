// The associative-framework objects of the OBJECTS section: the pair lookups and number rules they
// stand on, the pair cursor, the payload of each family and the bounds on counted lists.
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/classes.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/associative/assoc_readers.h"
#include "korvidan/io/dxf/reader/section_reader/associative/associative.h"
#include "korvidan/io/dxf/reader/section_reader/objects.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace assoc_objects_test {

using dxf_assoc::AssocKind;
using dxf_assoc::AssocObjectRecord;
using orvane::testing::DxfBuilder;

// Reads one object made of `body` (the groups after its name) as text DXF; its notes go to `notes`.
AssocObjectRecord read_object(std::string_view name, const DxfBuilder& body, DwgVersion version,
                              ReaderNotes& notes) {
  DxfCodeReader reader = orvane::testing::dxf_code_reader(body);
  Result<AssocObjectRecord> record = read_associative_objects(reader, name, version, notes);
  // EXPECT lets the test go on after a failed read; the empty record returned then makes the
  // caller's own checks fail, with no access to a missing value.
  EXPECT_TRUE(record.has_value());
  return record ? std::move(*record) : AssocObjectRecord{};
}
// For tests that do not look at the notes: they are collected as usual and thrown away. The
// version matters to few payloads, among them the constraint group, whose tests name it.
AssocObjectRecord read_object(std::string_view name, const DxfBuilder& body,
                              DwgVersion version = DwgVersion::AC1032) {
  ReaderNotes notes;
  return read_object(name, body, version, notes);
}

// A copy of the record's payload of type T (the records read here are temporaries).
template <class T>
T payload(const AssocObjectRecord& record) {
  // get_if gives null when the record holds another payload. The failure message then names the
  // object and the kind it did have, and a default payload lets the remaining checks run.
  const T* data = std::get_if<T>(&record.data);
  EXPECT_NE(data, nullptr) << record.object_name << " has kind " << static_cast<int>(record.kind());
  return data ? *data : T{};
}

// Makes the pairs of one subclass directly, without a DXF text, so that the lookups can be tested
// by themselves.
SubclassPairs pairs_of(std::string marker, std::vector<SubclassPair> list) {
  SubclassPairs pairs;
  pairs.by_marker.emplace(std::move(marker), std::move(list));
  return pairs;
}

// One number rule for every lookup: white space trimmed, then the strict decimal syntax.
TEST(SubclassPairNumbers, OneRuleForEveryLookup) {
  // An empty optional means that the text is no number of that type, which is not the same as
  // reading 0.
  struct Case {
    const char* text;
    std::optional<int32_t> i32;
    std::optional<uint64_t> u64;
    std::optional<double> f64;
  } cases[] = {
      {"    12", 12, 12, 12.0},  // right-aligned, as text DXF writes integers
      {"7 ", 7, 7, 7.0},
      {"+7", 7, 7, 7.0},
      {"-2147483648", std::numeric_limits<int32_t>::min(), std::nullopt, -2147483648.0},
      {"2147483648", std::nullopt, 2147483648u, 2147483648.0},
      {"-2147483649", std::nullopt, std::nullopt, -2147483649.0},
      {"18446744073709551615", std::nullopt, std::numeric_limits<uint64_t>::max(), 18446744073709551615.0},
      {"18446744073709551616", std::nullopt, std::nullopt, 18446744073709551616.0},
      {"1e3", std::nullopt, std::nullopt, 1000.0},
      {" .5", std::nullopt, std::nullopt, 0.5},
      {"+", std::nullopt, std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt, std::nullopt},
      {"1 2", std::nullopt, std::nullopt, std::nullopt},
  };
  // The limits are taken one step past the edge: 2147483648 is beyond a signed 32-bit number but
  // fits the unsigned 64-bit one, and 18446744073709551616 fits neither and is read as a real.
  // "1e3" and " .5" are reals alone, as the integer syntax has no exponent or point.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(parse_pair_i32(c.text), c.i32);
    EXPECT_EQ(parse_pair_u64(c.text), c.u64);
    EXPECT_EQ(parse_pair_f64(c.text), c.f64);
    // The lookups by marker, by position and through a cursor all take numbers by this rule.
    const SubclassPairs pairs = pairs_of("M", {{90, c.text}, {40, c.text}});
    // The cursor moves forward through the pairs, so the 90 has to be asked for before the 40 that
    // follows it in the list.
    PairCursor cursor = subclass_cursor(pairs, "M");
    // The lookups turn an unreadable or absent number into 0. Code that has to tell such a case
    // from a written 0 needs the parse functions above.
    EXPECT_EQ(pairs_i32(pairs, "M", 90), c.i32.value_or(0));
    EXPECT_EQ(pairs.group_nth_i32("M", 90, 0), c.i32.value_or(0));
    EXPECT_EQ(next_code_i32(cursor, 90), c.i32.value_or(0));
    EXPECT_EQ(pairs_f64(pairs, "M", 40), c.f64.value_or(0.0));
    EXPECT_EQ(pairs.group_nth_f64("M", 40, 0), c.f64.value_or(0.0));
    EXPECT_EQ(next_code_f64(cursor, 40), c.f64.value_or(0.0));
  }
  // Stands apart from the table because NaN is not equal to itself, so EXPECT_EQ would fail even
  // on a right result.
  EXPECT_TRUE(std::isnan(parse_pair_f64(" NaN").value_or(0.0)));
}

TEST(SubclassPairLookups, LastValueWinsAndMarkersAreExact) {
  SubclassPairs pairs =
      pairs_of("AcDbBlockGrip", {{93, "5"}, {93, "7"}, {1, "  text "}, {10, "1.5"}, {30, "3"}});
  // The same object with a second marker, to show that a lookup stays inside the marker it was
  // asked for.
  pairs.append("AcDbBlockElement", 94, "9");
  // Two rules for one repeated code: the lookup by marker takes the last value, 7, while group_nth
  // counts from 0 in file order, so place 0 gives 5.
  EXPECT_EQ(pairs_i32(pairs, "AcDbBlockGrip", 93), 7);
  EXPECT_EQ(pairs_values(pairs, "AcDbBlockGrip", 93), (std::vector<std::string_view>{"5", "7"}));
  EXPECT_EQ(pairs.group_nth_i32("AcDbBlockGrip", 93, 0), 5);
  // The code occurs twice, at places 0 and 1; a place past the end gives 0.
  EXPECT_EQ(pairs.group_nth_i32("AcDbBlockGrip", 93, 2), 0);
  EXPECT_EQ(pairs_i32(pairs, "AcDbBlockGrip", 94), 0) << "a code under another marker is absent";
  EXPECT_EQ(pairs_i32(pairs, "acdbblockgrip", 93), 0) << "markers compare case-sensitively";
  EXPECT_EQ(pairs_text(pairs, "AcDbBlockGrip", 1), "  text ") << "texts stay untrimmed";
  EXPECT_EQ(pairs.group_first_text("AcDbBlockGrip"), "  text ");
  // There is no 20, so y is 0, but the 30 is still found because this lookup goes by code and not
  // by position. Reading a point through a cursor behaves otherwise, as the next test shows.
  const Vector3 point = pairs_point3(pairs, "AcDbBlockGrip", 10);
  EXPECT_EQ(point.x, 1.5);
  EXPECT_EQ(point.y, 0.0);
  EXPECT_EQ(point.z, 3.0);
  EXPECT_TRUE(pairs_values(SubclassPairs{}, "", 1).empty());
}

TEST(PairCursor, NextCodeSkipsAndConsumes) {
  // The places matter here: 90 at 0 and 2, the name at 1, 40 at 3, 10 at 4 and 30 at 5.
  const SubclassPairs pairs =
      pairs_of("M", {{90, " 42 "}, {1, "name"}, {90, "-"}, {40, "2.5"}, {10, "1"}, {30, "3"}});
  PairCursor cursor = subclass_cursor(pairs, "M");
  EXPECT_EQ(next_code_i32(cursor, 90), 42);
  EXPECT_EQ(next_code_i32(cursor, 90), 0) << "a lone sign is consumed and gives 0";
  // The second search for a 90 stepped over the name at place 1 and took the pair at place 2, so
  // the cursor stands at 3. Skipped pairs are not returned to.
  EXPECT_EQ(cursor.position, 3u);
  EXPECT_EQ(next_code_f64(cursor, 40), 2.5);
  // The 10 at place 4 gives x. The search for a 20 then passes the 30 and reaches the end, so z is
  // 0 although the list has a 30: a code that is asked for but missing costs everything after it.
  const Vector3 point = next_code_point(cursor, 10);
  EXPECT_EQ(point.x, 1.0);
  EXPECT_EQ(point.y, 0.0) << "the missing 20 runs the search to the end";
  EXPECT_EQ(point.z, 0.0);
  EXPECT_TRUE(cursor.at_end());

  // An unknown marker gives a cursor without pairs. Reading from it is allowed and yields empty
  // texts, handle 0 and empty lists.
  PairCursor missing = subclass_cursor(pairs, "Other");
  EXPECT_EQ(next_code_text(missing, 1), "");
  EXPECT_EQ(next_code_handle(missing, 330), 0u);
  EXPECT_TRUE(collect_run_texts(missing, 1).empty());

  // A text that is no number gives 0 in its own place, so the result has as many entries as the
  // input and the positions still agree.
  const std::vector<std::string_view> texts{" 5", "6", "x"};
  EXPECT_EQ(collect_parsed_i32_list(texts), (std::vector<int32_t>{5, 6, 0}));
}

TEST(PairCursor, TypedValuesFollowTheirCode) {
  using Value = decltype(dxf_assoc::AssocValue::value);
  // The first two cases show how a 70 is understood: if its value is the code of the next pair, as
  // 40 is, both are consumed and the value is that pair's, 2.5. If the next pair has another code,
  // the 70 is itself the value.
  struct Case {
    std::vector<SubclassPair> pairs;
    uint16_t code;
    Value value;
    std::size_t position;  // after the read
  } cases[] = {
      {{{70, "40"}, {40, "2.5"}}, 40, Value(2.5), 2},
      {{{70, "40"}, {90, "3"}}, 70, Value(int16_t{40}), 1},
      {{{70, "12"}}, 70, Value(int16_t{12}), 1},
      {{{10, "1"}}, 10, Value(std::monostate{}), 0},
      {{{390, "1A"}}, 390, Value(Handle{0x1A}), 1},
      {{{330, "1A"}}, 330, Value(std::monostate{}), 0},  // 330 is not among the handle codes
      {{{1, " t "}}, 1, Value(std::string(" t ")), 1},
      {{{280, "258"}}, 280, Value(uint8_t{2}), 1},
      {{{1071, "70000"}}, 1071, Value(int32_t{70000}), 1},
      {{}, 0, Value(std::string()), 0},
  };
  for (const Case& c : cases) {
    const SubclassPairs pairs = pairs_of("M", c.pairs);
    PairCursor cursor = subclass_cursor(pairs, "M");
    const dxf_assoc::AssocValue value = read_typed_value(cursor);
    EXPECT_EQ(value.code, c.code);
    EXPECT_EQ(value.value, c.value) << "code " << c.code;
    // A code without a typed form leaves the cursor where it was, as the cases for 10 and 330
    // show, so a loop over typed values cannot count on progress with each read. The 280 of 258
    // moves on and keeps the low byte, 258 - 256 = 2.
    EXPECT_EQ(cursor.position, c.position) << "code " << c.code;
  }
}

TEST(AssociativeObjects, EveryNameReachesItsKind) {
  struct Case {
    const char* name;
    AssocKind kind;
  } cases[] = {
      {"ASSOCDEPENDENCY", AssocKind::Dependency},
      {"ASSOCVALUEDEPENDENCY", AssocKind::ValueDependency},
      {"ASSOCGEOMDEPENDENCY", AssocKind::GeomDependency},
      {"ASSOCACTION", AssocKind::Action},
      {"assocnetwork", AssocKind::Network},
      {"ACDBASSOCNETWORK", AssocKind::Network},
      {"ASSOCPLANESURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCEXTENDSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCEXTRUDEDSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCLOFTEDSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCNETWORKSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCOFFSETSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCREVOLVEDSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCTRIMSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCBLENDSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCPATCHSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCFILLETSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCSWEPTSURFACEACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCEDGECHAMFERACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCEDGEFILLETACTIONBODY", AssocKind::SurfaceActionBody},
      {"ASSOCRESTOREENTITYSTATEACTIONBODY", AssocKind::AnnotationActionBody},
      {"ASSOCMLEADERACTIONBODY", AssocKind::AnnotationActionBody},
      {"ASSOCALIGNEDDIMACTIONBODY", AssocKind::AnnotationActionBody},
      {"ASSOC3POINTANGULARDIMACTIONBODY", AssocKind::AnnotationActionBody},
      {"ASSOCORDINATEDIMACTIONBODY", AssocKind::AnnotationActionBody},
      {"ASSOCROTATEDDIMACTIONBODY", AssocKind::AnnotationActionBody},
      {"ASSOCPERSSUBENTMANAGER", AssocKind::AssocPersSubentManager},
      {"ASSOCEDGEACTIONPARAM", AssocKind::EdgeActionParam},
      {"ASSOC2DCONSTRAINTGROUP", AssocKind::ConstraintGroup},
      {"ASSOCVARIABLE", AssocKind::Variable},
      {"ASSOCACTIONPARAM", AssocKind::ActionParam},
      {"ASSOCCOMPOUNDACTIONPARAM", AssocKind::CompoundActionParam},
      {"ASSOCOSNAPPOINTREFACTIONPARAM", AssocKind::OsnapPointRefActionParam},
      {"ASSOCPOINTREFACTIONPARAM", AssocKind::PointRefActionParam},
      {"ASSOCOBJECTACTIONPARAM", AssocKind::ObjectActionParam},
      {"ASSOCPATHACTIONPARAM", AssocKind::PathActionParam},
      {"ASSOCDIMDEPENDENCYBODY", AssocKind::DimDependencyBody},
      {"ASSOCFACEACTIONPARAM", AssocKind::FaceActionParam},
      {"ASSOCVERTEXACTIONPARAM", AssocKind::VertexActionParam},
      {"ASSOCASMBODYACTIONPARAM", AssocKind::AsmBodyActionParam},
      {"ASSOCARRAYPATHPARAMETERS", AssocKind::ArrayParameters},
      {"ASSOCARRAYPOLARPARAMETERS", AssocKind::ArrayParameters},
      {"ASSOCARRAYMODIFYPARAMETERS", AssocKind::ArrayParameters},
      {"ASSOCARRAYRECTANGULARPARAMETERS", AssocKind::ArrayParameters},
      {"ASSOCARRAYACTIONBODY", AssocKind::ArrayActionBody},
      {"ASSOCARRAYMODIFYACTIONBODY", AssocKind::ArrayModifyActionBody},
      {"DIMASSOC", AssocKind::DimAssoc},
      {"ACDBDIMASSOC", AssocKind::DimAssoc},
      {"PERSUBENTMGR", AssocKind::PersSubentManager},
      {"ACDBPERSSUBENTMANAGER", AssocKind::PersSubentManager},
      {"ASSOCVIEWREPACTIONBODY", AssocKind::ViewRepActionBody},
      {"ASSOCVIEWBORDERACTIONPARAM", AssocKind::ViewActionParam},
      {"ASSOCVIEWREPACTIONPARAM", AssocKind::ViewActionParam},
      {"ASSOCVIEWSYMBOLACTIONPARAM", AssocKind::ViewActionParam},
      {"ASSOCVIEWSTYLEACTIONPARAM", AssocKind::ViewActionParam},
      {"ASSOCVIEWREPHATCHMANAGER", AssocKind::ViewRepHatchManager},
      {"ASSOCVIEWREPHATCHACTIONPARAM", AssocKind::ViewRepHatchActionParam},
      {"ASSOCVIEWLABELACTIONPARAM", AssocKind::ViewLabelActionParam},
  };
  // The names come with and without the ACDB prefix and in lower case too, so the match has to
  // ignore both differences.
  for (const Case& c : cases) {
    EXPECT_TRUE(is_assoc_object_name(c.name)) << c.name;
    // The record holds nothing but its handle, so the kind and the class name must follow from the
    // object name, not from a subclass marker.
    const AssocObjectRecord record = read_object(c.name, DxfBuilder().add(5, "2A"));
    EXPECT_EQ(record.kind(), c.kind) << c.name;
    // The name is kept as it was passed in: "assocnetwork" stays in lower case and is not replaced
    // by a canonical spelling.
    EXPECT_EQ(record.object_name, c.name);
    EXPECT_EQ(record.handle, 0x2Au);
    EXPECT_NE(record.class_name, "AcDbObject") << c.name;
  }
  // Fourteen names of the table share this payload, and its kind field tells them apart. The swept
  // body's 11 agrees with its place among them, counted from 0.
  EXPECT_EQ(
      payload<dxf_assoc::SurfaceActionBodyData>(read_object("ASSOCSWEPTSURFACEACTIONBODY", DxfBuilder()))
          .kind,
      11);
}

TEST(AssociativeObjects, CommonPairsAreKeptApart) {
  DxfBuilder body;
  // Codes 330, 360 and 5 each occur in more than one role here. What decides is whether the pair
  // stands inside a 102 group, which one, and whether it is the first of its code.
  body.add(5, "10")
      .add(102, "{ACAD_REACTORS")
      .add(330, "20")
      .add(102, "}")
      .add(102, "{ACAD_XDICTIONARY")
      .add(360, "30")
      .add(360, "31")
      .add(102, "}")
      .add(330, "40")
      .add(330, "41")
      .add(5, "11")
      .add(100, "AcDbAssocAction")
      .add(90, "2")
      .add(0, "NEXT");
  // This test keeps its own reader, unlike the others that go through read_object, because it
  // looks at what follows the record afterwards.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(body);
  ReaderNotes notes;
  Result<AssocObjectRecord> record =
      read_associative_objects(reader, "ASSOCACTION", DwgVersion::AC1032, notes);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->handle, 0x10u) << "the first handle is the record's; a later 5 is data";
  EXPECT_EQ(record->reactors, (std::vector<Handle>{0x20}));
  // Of the two 360 in the dictionary group the last one is kept; for the owner below it is the
  // first of two 330 that counts.
  EXPECT_EQ(record->extension_dictionary, Handle{0x31});
  EXPECT_EQ(record->owner, 0x40u);
  EXPECT_EQ(record->class_name, "AcDbAssocAction");
  EXPECT_EQ(record->marker_byte, 255);
  EXPECT_EQ(payload<dxf_assoc::ActionData>(*record).version, 2);
  Result<std::optional<CodePair>> next = reader.next_pair();
  ASSERT_TRUE(next && *next);
  EXPECT_EQ((*next)->value, "NEXT") << "the next record's name is given back";
}

TEST(AssociativeObjects, OwnerOnlyBeforeTheFirstMarker) {
  DxfBuilder body;
  // The 330 comes after the subclass marker, so it is a field of the action. Taking it as the
  // owner as well would invent an owner for a record that names none.
  body.add(100, "AcDbAssocAction").add(90, "1").add(90, "0").add(330, "40");
  const AssocObjectRecord record = read_object("ASSOCACTION", body);
  EXPECT_EQ(record.owner, 0u);
  EXPECT_EQ(payload<dxf_assoc::ActionData>(record).handle330, 0x40u);
}

TEST(AssociativeActions, VersionDecidesTheExtraLists) {
  // A version 2 action in reading order: the head, two dependencies, one owned handle, then one
  // value parameter. The last two lists each begin with a 90 of 99 ahead of the count of 1;
  // mistaking it for the count would ask for 99 entries.
  DxfBuilder action;
  action.add(100, "AcDbAssocAction")
      .add(90, "   2")  // right-aligned, as text files write it
      .add(90, "0")
      .add(330, "A")
      .add(360, "B")
      .add(90, "3")
      .add(90, "4")
      .add(90, "2")
      .add(360, "C1")
      .add(330, "C2")
      .add(90, "99")
      .add(90, "1")
      .add(360, "D")
      .add(90, "99")
      .add(90, "1")
      .add(90, "5")
      .add(1, "param")
      .add(90, "6")
      .add(90, "1")
      .add(70, "40")
      .add(40, "0.5")
      .add(330, "E")
      .add(330, "F");
  const auto& two = payload<dxf_assoc::ActionData>(read_object("ASSOCACTION", action));
  EXPECT_EQ(two.version, 2);
  EXPECT_EQ(two.int90_c, 3);
  // The flag keeps the code that the handle was written with: true for 360, false for 330.
  EXPECT_EQ(two.dependencies, (std::vector<dxf_assoc::ActionDependencyRef>{{0xC1, true}, {0xC2, false}}));
  EXPECT_EQ(two.owned_handles, (std::vector<Handle>{0xD}));
  ASSERT_EQ(two.value_params.size(), 1u);
  EXPECT_EQ(two.value_params[0].name, "param");
  ASSERT_EQ(two.value_params[0].values.size(), 1u);
  // The 70 of 40 names the code of the value that follows, so the value is the 0.5 and its code is
  // 40.
  EXPECT_EQ(two.value_params[0].values[0].value.code, 40);
  // The first 330 after the value belongs to the value and the next one to the parameter as a
  // whole, so their order decides between E and F.
  EXPECT_EQ(two.value_params[0].values[0].handle, 0xEu);
  EXPECT_EQ(two.value_params[0].handle330, 0xFu);

  DxfBuilder one;
  one.add(100, "AcDbAssocAction")
      .add(90, "1")
      .add(90, "0")
      .add(330, "0")
      .add(360, "0")
      .add(90, "0")
      .add(90, "0");
  one.add(90, "2").add(330, "1");
  // The 90, 90 and 360 at the end look like the list of owned handles in a version 2 record. A
  // version 1 read must stop before them, as the empty list asserted below shows.
  one.add(330, "2").add(90, "0").add(90, "1").add(360, "3");
  const auto& v1 = payload<dxf_assoc::ActionData>(read_object("ASSOCACTION", one));
  EXPECT_EQ(v1.dependencies.size(), 2u);
  EXPECT_TRUE(v1.owned_handles.empty());
  EXPECT_TRUE(v1.value_params.empty());
}

TEST(AssociativeDependencies, NameFlagDecidesTheName) {
  // Builds the same dependency with or without its name. The 290 right after the first 330 is the
  // flag that tells the reader whether a group 1 follows; the four 290 before it are other flags.
  const auto dependency = [](bool named) {
    DxfBuilder body;
    body.add(100, "AcDbAssocDependency").add(90, "2").add(90, "0");
    for (int i = 0; i < 4; ++i) body.add(290, "0");
    body.add(90, "7").add(330, "A").add(290, named ? "1" : "0");
    if (named) body.add(1, "dep name");
    // If the reader asked for a name that the flag rules out, its search for a group 1 would run
    // to the end of the pairs and these handles would be lost. That is why they are checked in
    // both forms.
    body.add(330, "B").add(330, "C").add(360, "D").add(90, "8");
    return read_object("ASSOCDEPENDENCY", body);
  };
  // payload returns a temporary; binding one of its members to a const reference keeps the whole
  // object alive until the end of the test.
  const auto& with_name = payload<dxf_assoc::DependencyPayload>(dependency(true)).dependency;
  EXPECT_EQ(with_name.name, std::optional<std::string>("dep name"));
  EXPECT_EQ(with_name.handle330_b, 0xBu);
  EXPECT_EQ(with_name.int90_d, 8);
  const auto& without = payload<dxf_assoc::DependencyPayload>(dependency(false)).dependency;
  EXPECT_FALSE(without.name.has_value());
  EXPECT_EQ(without.handle330_b, 0xBu);
  EXPECT_EQ(without.handle330_c, 0xCu);
  EXPECT_EQ(without.handle360, 0xDu);
}

// Many numbers of a subentity as text DXF writes them, each with the value it reads as: right-aligned
// in nine places, every other one; one beyond 32 bits and one that is no number read as 0.
struct WrittenNumbers {
  // The two lists run in step: texts[i] is what stands in the file and values[i] what the reader
  // must make of it.
  std::vector<std::string> texts;
  std::vector<int32_t> values;
};
// Makes 1,002 entries: 1,000 computed numbers and the two that cannot be read.
WrittenNumbers many_written_numbers() {
  WrittenNumbers numbers;
  for (int32_t i = 0; i < 1000; ++i) {
    // Runs from -10005 to 10005 and changes sign often. The largest product, 999 * 7919 = 7911081,
    // fits easily in 32 bits.
    const int32_t value = (i * 7919) % 20011 - 10005;
    std::string text = std::to_string(value);
    // The longest text, "-10005", has six characters, so the difference from nine cannot wrap
    // below zero. For i = 0 the value is -10005 and gets three blanks in front; for i = 1 it is
    // -2086, written without any.
    if (i % 2 == 0) text.insert(0, 9 - text.size(), ' ');
    numbers.texts.push_back(std::move(text));
    numbers.values.push_back(value);
  }
  // Beyond the largest 32-bit number by one, and a number with a letter behind it. Each must still
  // take a place in the list, since dropping it would make the list shorter than what was written.
  for (const char* unreadable : {"2147483648", "12x"}) {
    numbers.texts.emplace_back(unreadable);
    numbers.values.push_back(0);
  }
  return numbers;
}

// A geometry dependency as the corpus writes it: under its own subclass marker its 90 and 290, then
// the persistent subentity's class name (1), its numbers (90s) and a last 290.
TEST(AssociativeDependencies, GeometryDependencyKeepsItsSubentity) {
  struct Case {
    const char* name;
    std::vector<int32_t> values;
    std::vector<std::string> texts = {};  // as written; the values in decimal when empty
  };
  const WrittenNumbers many = many_written_numbers();
  // The lengths are 0, 3, 3 and 1,002. The first shows that a class name with no numbers after it
  // is a complete subentity.
  const Case cases[] = {
      {"AcDbAssocSingleEdgePersSubentId", {}},
      {"AcDbAssocSimplePersSubentId", {0, -1003, 3}},
      {"AcDbAssocAsmBasedEntityPersSubentId", {0, 3, 3}},
      {"AcDbAssocSimplePersSubentId", many.values, many.texts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(c.values.size());
    DxfBuilder body;
    body.add(100, "AcDbAssocDependency").add(90, "2").add(90, "0");
    // These four flags and the 290 below lie under the marker of the dependency; the 290 of the
    // geometry part must not be mixed up with them.
    for (const char* flag : {"1", "0", "1", "1"}) body.add(290, flag);
    body.add(90, "2147483647").add(330, "37D").add(290, "0").add(330, "0").add(330, "0").add(360, "0");
    body.add(90, "1");
    body.add(100, "AcDbAssocGeomDependency").add(90, "0").add(290, "1").add(1, c.name);
    if (c.texts.empty()) {
      for (const int32_t v : c.values) body.add(90, std::to_string(v));
    } else {
      for (const std::string& text : c.texts) body.add(90, text);
    }
    // No count is written for the numbers, so this 290 is what ends their run. Its 0 differs from
    // the 1 of the first 290 under the same marker, which makes an exchange of the two visible.
    body.add(290, "0");
    const auto data = payload<dxf_assoc::GeomDependencyData>(read_object("ACDBASSOCGEOMDEPENDENCY", body));
    EXPECT_EQ(data.dependency.handle330_a, 0x37Du);
    EXPECT_EQ(data.geom_int90, 0);
    EXPECT_TRUE(data.geom_flag290);
    EXPECT_EQ(data.subent_text, c.name);
    EXPECT_EQ(data.subent_values, c.values);
    EXPECT_FALSE(data.subent_flag290) << "the second 290 of the subclass";
  }
}

// A constraint group with a circle, a bounded line and one constraint, in the layout that names its
// nodes; the node flag comes before or after the connections by version.
DxfBuilder constraint_group(bool flag_first, bool own_marker = true) {
  DxfBuilder body;
  // Without a marker of its own, the group's pairs lie under the action's marker, right behind the
  // action's fields. The reader then has to continue from where those end instead of looking up a
  // second marker.
  if (!own_marker) {
    body.add(100, "AcDbAssocAction").add(90, "1").add(90, "0").add(330, "0").add(360, "0");
    body.add(90, "0").add(90, "0").add(90, "0");
  } else {
    body.add(100, "AcDbAssoc2dConstraintGroup");
  }
  // The head of the group: its number, a flag, three points, one handle, and a counted list with
  // one handle in it.
  body.add(90, "   1").add(70, "1");
  for (int i = 0; i < 3; ++i) body.add(10, "0").add(20, "0").add(30, "1");
  body.add(360, "5A").add(90, "1").add(360, "5B");
  body.add(90, "   4");                                       // n
  body.add(90, "1").add(90, "1").add(90, "2").add(290, "1");  // node 0: id 1, connected [2]
  // The 3 is the number of named entries, one for each node after node 0. The 90 behind each name,
  // 2, 3 and 4, is the id for a node that has 0 written as its own.
  body.add(90, "   3");                                       // m, named layout follows
  body.add(1, "AcConstrainedCircle").add(90, "2");
  body.add(1, "AcConstrainedBoundedLine").add(90, "3");
  body.add(1, "AcParallelConstraint").add(90, "4");
  // Writes one node's id, its flag and one connection. The flag's place is the difference between
  // the two version branches: before the count of connections, or after the connections.
  const auto node = [&](const char* id, const char* flag) {
    body.add(90, id);
    if (flag_first) body.add(70, flag);
    body.add(90, "1").add(90, "1");
    if (!flag_first) body.add(70, flag);
  };
  node("0", "3");  // the id comes from the named entry
  // The circle's geometry: a handle, a number, three points and four reals.
  body.add(330, "C1").add(90, "9");
  for (int p = 0; p < 3; ++p) body.add(10, "1").add(20, "2").add(30, "0");
  for (int r = 0; r < 4; ++r) body.add(40, "0.5");
  node("7", "4");
  // The bounded line's geometry: a handle, a number and two points, then a flag and two more
  // points. The fourth, (4, 4, 0), is written with the codes 11, 21 and 31.
  body.add(330, "C2").add(90, "9").add(10, "1").add(20, "1").add(30, "0").add(10, "2").add(20, "2").add(30,
                                                                                                        "0");
  body.add(290, "1").add(10, "3").add(20, "3").add(30, "0").add(11, "4").add(21, "4").add(31, "0");
  node("8", "5");
  body.add(90, "11").add(290, "1").add(290, "0").add(90, "12");
  return body;
}

TEST(AssociativeConstraintGroups, NamedLayoutInBothVersionBranches) {
  struct Case {
    DwgVersion version;
    bool flag_first;
    bool own_marker;
  } cases[] = {
      {DwgVersion::AC1018, true, true},
      {DwgVersion::Unknown, true, true},
      {DwgVersion::AC1027, false, true},
      {DwgVersion::AC1032, false, false},
  };
  // The version passed to the read must fit the layout built: the flag comes first for AC1018 and
  // for an unknown version, and last for AC1027 and AC1032. The last case also leaves out the
  // group's own marker.
  for (const Case& c : cases) {
    const auto& group = payload<dxf_assoc::ConstraintGroupData>(
        read_object("ASSOC2DCONSTRAINTGROUP", constraint_group(c.flag_first, c.own_marker), c.version));
    SCOPED_TRACE(static_cast<int>(c.version));
    EXPECT_EQ(group.group_int90, 1);
    EXPECT_EQ(group.handle360, 0x5Au);
    EXPECT_EQ(group.handles360, (std::vector<Handle>{0x5B}));
    EXPECT_EQ(group.node_count, 4);
    ASSERT_EQ(group.nodes.size(), 4u);
    EXPECT_EQ(group.nodes[0].connected, (std::vector<int32_t>{2}));
    EXPECT_EQ(group.nodes[1].id, 2) << "an id of 0 takes the named entry's value";
    EXPECT_EQ(group.nodes[1].flag_byte, 3);
    EXPECT_EQ(group.nodes[1].geometry.kind, 10);
    EXPECT_EQ(group.nodes[1].geometry.handle, 0xC1u);
    EXPECT_EQ(group.nodes[1].geometry.reals[3], 0.5);
    EXPECT_EQ(group.nodes[2].id, 7);
    EXPECT_EQ(group.nodes[2].geometry.kind, 9);
    // The fourth point is written with other codes than the third, so this shows that both forms
    // end up in one array.
    EXPECT_EQ(group.nodes[2].geometry.points[3].x, 4.0);
    EXPECT_EQ(group.nodes[3].name, "AcParallelConstraint");
    EXPECT_EQ(group.nodes[3].geometry.kind, 3);
    EXPECT_EQ(group.nodes[3].geometry.int90_b, 12);
    EXPECT_EQ(group.nodes[3].flag_byte, 5);
  }
}

TEST(AssociativeConstraintGroups, PlainLayoutReadsTheCountAgainAsAnId) {
  DxfBuilder body;
  body.add(100, "AcDbAssoc2dConstraintGroup").add(90, "1").add(70, "0");
  for (int i = 0; i < 3; ++i) body.add(10, "0").add(20, "0").add(30, "0");
  body.add(360, "0").add(90, "0");
  body.add(90, "3").add(90, "1").add(90, "0").add(290, "0");  // n = 3, node 0 without connections
  // In the named layout the number after node 0 was a count of names, 3 for 4 nodes. Here 5 is
  // more than the 3 nodes of the group, so it cannot be such a count, and the same pair is taken
  // again as an id.
  body.add(90, "5").add(70, "1").add(90, "0");                // 5 > n: node 1 has id 5
  body.add(90, "6").add(70, "2").add(90, "0");
  const auto& group = payload<dxf_assoc::ConstraintGroupData>(
      read_object("ASSOC2DCONSTRAINTGROUP", body, DwgVersion::AC1018));
  ASSERT_EQ(group.nodes.size(), 3u);
  EXPECT_EQ(group.nodes[1].id, 5);
  EXPECT_EQ(group.nodes[2].id, 6);
  // This layout has neither class names nor geometry, so both keep their empty defaults.
  EXPECT_EQ(group.nodes[2].name, "");
  EXPECT_EQ(group.nodes[2].geometry.kind, 0);
}

// The layout that files write: a second count right before the first class name, then each node
// with its class name, its own fields and its geometry; a circle with three reals leaves the
// following nodes in place.
TEST(AssociativeConstraintGroups, LayoutOfWrittenFiles) {
  DxfBuilder body;
  // The action's part comes first under the marker, with one handle that is not 0 and
  // right-aligned numbers, and the group's part follows without a marker of its own.
  body.add(100, "AcDbAssocAction").add(90, "        1").add(90, "0").add(330, "3E0").add(360, "0");
  body.add(90, "1").add(90, "2").add(90, "0");
  body.add(90, "        2").add(70, "     0");
  for (int i = 0; i < 3; ++i) body.add(10, "0.0").add(20, "0.0").add(30, "0.0");
  body.add(360, "0").add(90, "1").add(360, "3E5").add(90, "        3").add(90, "        3");
  // Here the class name leads each node, followed by a handle, the id, the flag and the
  // connections. In the named layout above, the names stood together before the nodes.
  body.add(1, "AcConstrainedCircle").add(330, "3E3").add(90, "1").add(70, "1").add(90, "1").add(90, "3");
  body.add(330, "3E4").add(90, "0");
  for (int p = 0; p < 3; ++p) body.add(10, "1.0").add(20, "2.0").add(30, "0.0");
  // Three reals, not the four of the other fixture, and then the next node's name. A search for a
  // fourth 40 would run past both following nodes, so the reader has to stop where the reals stop.
  body.add(40, "2.5").add(40, "0.0").add(40, "6.28");
  body.add(1, "AcConstrainedImplicitPoint")
      .add(330, "3E3")
      .add(90, "2")
      .add(70, "1")
      .add(90, "1")
      .add(90, "3");
  body.add(330, "0").add(90, "0").add(280, "3").add(90, "-1").add(90, "1");
  body.add(1, "AcCenterPointConstraint").add(330, "3E3").add(90, "3").add(70, "0").add(90, "2").add(90, "2");
  body.add(90, "1").add(90, "0").add(290, "1").add(290, "1");
  const auto& group = payload<dxf_assoc::ConstraintGroupData>(
      read_object("ACDBASSOC2DCONSTRAINTGROUP", body, DwgVersion::AC1015));
  ASSERT_EQ(group.nodes.size(), 3u);
  EXPECT_EQ(group.nodes[0].name, "AcConstrainedCircle");
  EXPECT_EQ(group.nodes[0].id, 1);
  EXPECT_EQ(group.nodes[0].connected, (std::vector<int32_t>{3}));
  EXPECT_EQ(group.nodes[0].geometry.kind, 10);
  EXPECT_EQ(group.nodes[0].geometry.handle, 0x3E4u);
  EXPECT_EQ(group.nodes[0].geometry.reals[2], 6.28);
  EXPECT_EQ(group.nodes[1].geometry.kind, 6);
  EXPECT_EQ(group.nodes[1].geometry.byte280, 3);
  EXPECT_EQ(group.nodes[1].geometry.int90_b, -1);
  EXPECT_EQ(group.nodes[2].geometry.kind, 1);
  // Two connections, kept in the order written; they are not sorted.
  EXPECT_EQ(group.nodes[2].connected, (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE(group.nodes[2].geometry.flag_b);
}

TEST(AssociativeArrayParameters, OffsetsTransformsAndHandles) {
  DxfBuilder body;
  // The 3 is the number of items. Each item below has four numbers and then its flags, and the
  // flags decide which groups follow.
  body.add(100, "AcDbAssocArrayCommonParameters").add(90, "1").add(90, "3").add(1, "items");
  // Item 1: an offset point, flag 16, one 330: that handle is handle_b.
  body.add(90, "0").add(90, "0").add(90, "0").add(90, "0").add(90, "16");
  body.add(11, "1").add(21, "2").add(31, "3").add(330, "A1");
  // Item 2: flag 2 without offset reads 32 reals, then two 330 with flag 16 unset: the first only.
  body.add(90, "0").add(90, "0").add(90, "0").add(90, "0").add(90, "2");
  // The values count up from 0 to 31, so each position can be recognised: the first transform
  // takes 0 to 15 and the second 16 to 31.
  for (int i = 0; i < 32; ++i) body.add(40, std::to_string(i));
  body.add(330, "B1").add(330, "B2");
  // Item 3: flag 18 (2 and 16) and an offset.
  body.add(90, "0").add(90, "0").add(90, "0").add(90, "0").add(90, "18").add(11, "5").add(21, "5").add(31,
                                                                                                       "5");
  // An item with an offset has one transform of 16 reals; the 32 above belong to the item without
  // one.
  for (int i = 0; i < 16; ++i) body.add(40, "1");
  body.add(330, "C1").add(330, "C2");
  body.add(90, "7").add(90, "8").add(90, "9");
  const auto& data = payload<dxf_assoc::ArrayParametersData>(read_object("ASSOCARRAYPOLARPARAMETERS", body));
  ASSERT_EQ(data.items.size(), 3u);
  EXPECT_EQ(data.text, "items");
  EXPECT_TRUE(data.items[0].has_offset);
  EXPECT_EQ(data.items[0].offset.z, 3.0);
  // Flag 2 stands for the first handle and 16 for the second. With 16 alone the only 330 is
  // handle_b, with 2 alone handle_a, and with 18 = 2 + 16 both are read.
  EXPECT_FALSE(data.items[0].has_handle_a);
  EXPECT_TRUE(data.items[0].has_handle_b);
  EXPECT_EQ(data.items[0].handle_b, 0xA1u);
  EXPECT_EQ(data.items[1].transform[15], 15.0);
  EXPECT_EQ(data.items[1].second_transform[0], 16.0);
  EXPECT_TRUE(data.items[1].has_handle_a);
  EXPECT_EQ(data.items[1].handle_a, 0xB1u);
  EXPECT_FALSE(data.items[1].has_handle_b);
  EXPECT_EQ(data.items[2].item_int90_a, 0) << "B2 is skipped by the next item's 90 search";
  EXPECT_TRUE(data.items[2].has_handle_a);
  EXPECT_EQ(data.items[2].handle_a, 0xC1u);
  EXPECT_EQ(data.items[2].handle_b, 0xC2u);
  // The last of the three numbers after the items. It is right only if the items consumed just
  // their own pairs.
  EXPECT_EQ(data.int90_d, 9);
}

// One point reference of DIMASSOC; `next` continues the same slot.
void add_point_ref(DxfBuilder& body, const char* osnap, bool next) {
  body.add(1, "AcDbOsnapPointRef").add(72, osnap).add(331, "D1");
  // A reference of type 0 goes straight on to its parameter and point. The comparison goes through
  // string_view because == on two char pointers would compare addresses and not texts.
  if (std::string_view(osnap) != "0") body.add(73, "1").add(91, "2").add(301, "s");
  body.add(40, "0.25").add(10, "1").add(20, "2").add(30, "3");
  // Type 11 has a second set of handle, numbers and text after the point.
  if (std::string_view(osnap) == "11") body.add(332, "E1").add(74, "4").add(92, "5").add(302, "t");
  // The 75 ends each reference and says whether another follows in the same slot; with 0 the
  // reader goes on to the next slot that is in use.
  body.add(75, next ? "1" : "0");
}

TEST(AssociativeDimAssoc, SlotsFollowTheFlags) {
  DxfBuilder five;
  // The 90 holds one bit for each slot: 5 is 1 + 4, so the first and third are filled. The second
  // stays empty and no group is written for it.
  five.add(100, "AcDbDimAssoc").add(330, "99").add(90, "5").add(70, "0").add(71, "2");
  // Two references chained into the first slot, since this one announces another. The third
  // reference below then goes to the third slot.
  add_point_ref(five, "0", true);
  add_point_ref(five, "11", false);
  add_point_ref(five, "4", false);
  const auto& data = payload<dxf_assoc::DimAssocData>(read_object("DIMASSOC", five));
  EXPECT_EQ(data.dimension_handle, 0x99u);
  EXPECT_EQ(data.byte71, 2);
  ASSERT_EQ(data.slots[0].size(), 2u);
  EXPECT_TRUE(data.slots[1].empty());
  ASSERT_EQ(data.slots[2].size(), 1u);
  EXPECT_EQ(data.slots[0][0].int73, 0) << "osnap 0 reads no 73";
  EXPECT_EQ(data.slots[0][1].handles332, (std::vector<Handle>{0xE1}));
  EXPECT_EQ(data.slots[0][1].texts302, (std::vector<std::string>{"t"}));
  EXPECT_EQ(data.slots[2][0].texts301, (std::vector<std::string>{"s"}));
  EXPECT_EQ(data.slots[2][0].point.z, 3.0);

  // No number of references cuts a chain (reading once stopped at six): eight in the first slot,
  // then one in each of the others.
  DxfBuilder many;
  // 15 is 1 + 2 + 4 + 8, so all four slots are in use.
  many.add(100, "AcDbDimAssoc").add(90, "15").add(70, "0").add(71, "0");
  // The condition is true for the first seven, so the eighth ends the chain. The three after it
  // must not be drawn into the first slot.
  for (int i = 0; i < 8; ++i) add_point_ref(many, "4", i < 7);
  for (int i = 0; i < 3; ++i) add_point_ref(many, "0", false);
  const auto& chained = payload<dxf_assoc::DimAssocData>(read_object("DIMASSOC", many));
  EXPECT_EQ(chained.slots[0].size(), 8u);
  for (std::size_t s = 1; s < 4; ++s) {
    ASSERT_EQ(chained.slots[s].size(), 1u) << s;
    EXPECT_EQ(chained.slots[s][0].osnap_type, 0) << s;
  }

  DxfBuilder eight;
  // The bit of the fourth slot alone: the single reference has to land there and not in the first
  // free slot.
  eight.add(100, "AcDbDimAssoc").add(90, "8").add(70, "0").add(71, "0");
  add_point_ref(eight, "4", false);
  EXPECT_EQ(payload<dxf_assoc::DimAssocData>(read_object("DIMASSOC", eight)).slots[3].size(), 1u);
}

TEST(AssociativeSubentManagers, ListsFromCountsAndFromTexts) {
  DxfBuilder pers;
  pers.add(100, "AcDbPersSubentManager");
  // Five plain numbers, then the count 2 with 10 and 11, then the count 1 with 12.
  for (const char* v : {"1", "2", "3", "4", " 5", "2", "10", "11", "1", "12"}) pers.add(90, v);
  const auto& manager = payload<dxf_assoc::PersSubentManagerData>(read_object("PERSUBENTMGR", pers));
  EXPECT_EQ(manager.int90_e, 5);
  EXPECT_EQ(manager.list_a, (std::vector<int32_t>{10, 11}));
  EXPECT_EQ(manager.list_b, (std::vector<int32_t>{12}));

  DxfBuilder assoc;
  assoc.add(100, "AcDbAssocPersSubentManager");
  // The layout differs from the manager above: after four numbers, the count 2 and its two entries
  // comes a single value, 12, and what remains, 13 and 14, is the second list without a count of
  // its own.
  for (const char* v : {"1", "2", "3", "4", "2", "10", "11", "12", " 13", "14"}) assoc.add(90, v);
  const auto& texts =
      payload<dxf_assoc::AssocPersSubentManagerData>(read_object("ASSOCPERSSUBENTMANAGER", assoc));
  EXPECT_EQ(texts.value_d, 4);
  EXPECT_EQ(texts.list_a, (std::vector<int32_t>{10, 11}));
  EXPECT_EQ(texts.value_e, 12);
  EXPECT_EQ(texts.list_b, (std::vector<int32_t>{13, 14})) << "a right-aligned text keeps its number";
}

TEST(AssociativeParams, CompoundTailAndBodyText) {
  DxfBuilder compound;
  compound.add(100, "AcDbAssocCompoundActionParam").add(90, "0").add(90, "1").add(90, "1").add(360, "A");
  // The tail that follows the handle list. Its handles are told apart by order alone, so B, C and
  // D each have to be read in turn.
  compound.add(90, "3").add(90, "1").add(330, "B").add(330, "C").add(90, "4").add(330, "D");
  // The base class's part is written after the derived one here. It is found by its marker, so the
  // order of the two does not matter.
  compound.add(100, "AcDbAssocActionParam").add(90, "0").add(1, "p");
  const auto& data =
      payload<dxf_assoc::CompoundActionParamData>(read_object("ASSOCCOMPOUNDACTIONPARAM", compound)).compound;
  ASSERT_TRUE(data.tail.has_value());
  EXPECT_EQ(data.tail->handle330_a, 0xBu);
  EXPECT_EQ(data.tail->handle330_b, 0xCu);
  EXPECT_EQ(data.tail->int90_e, 4);
  EXPECT_EQ(data.tail->handle330_c, 0xDu);
  EXPECT_EQ(data.param.name, "p");

  DxfBuilder body;
  // The 3 goes on with the line of the 1 before it, giving "A1A2"; the next 1 starts a new line.
  // Nothing from the end line on is kept, the continuation behind it included.
  body.add(100, "AcDbModelerGeometry").add(1, "A1").add(3, "A2").add(1, "C").add(1, "End-of-ACIS-data");
  body.add(3, "after the end");
  const AssocObjectRecord asm_body = read_object("ASSOCASMBODYACTIONPARAM", body);
  // Picks the payload by its index in the variant. Adding or moving an alternative before this one
  // changes which type the index names.
  const auto* param = std::get_if<21>(&asm_body.data);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->data.acis_text, "A1A2\nC\n") << "a 3 continues the line before it; cut at the end line";
}

// A dimension action body of a file of R2010 or before holds the parameter-based body between the
// action body and its own marker, as the bodies of surfaces and arrays do; the body keeps it.
TEST(AssociativeBodies, DimensionBodyKeepsItsParameterBasedBody) {
  DxfBuilder body;
  body.add(100, "AcDbAssocActionBody").add(90, "1");
  // Two numbers, then the count 1 with its handle. The next line gives the number 6, a count of 0
  // value parameters, the number 7 and the closing handle.
  body.add(100, "AcDbAssocParamBasedActionBody").add(90, "4").add(90, "5").add(90, "1").add(360, "393");
  body.add(90, "6").add(90, "0").add(90, "7").add(330, "397");
  // The marker is in capitals on purpose: markers compare case-sensitively, so the reader has to
  // look for it in this spelling.
  body.add(100, "ACDBASSOCALIGNEDDIMACTIONBODY").add(90, "8").add(330, "0").add(330, "393");
  const auto data =
      payload<dxf_assoc::AnnotationActionBodyData>(read_object("ASSOCALIGNEDDIMACTIONBODY", body));
  EXPECT_EQ(data.body_int90, 1);
  EXPECT_EQ(data.body_handle, 0u) << "the 330 lies under the parameter-based body";
  EXPECT_EQ(data.param_based.int90_a, 4);
  EXPECT_EQ(data.param_based.int90_b, 5);
  EXPECT_EQ(data.param_based.handles360, (std::vector<Handle>{0x393}));
  EXPECT_EQ(data.param_based.int90_c, 6);
  EXPECT_TRUE(data.param_based.value_params.empty());
  EXPECT_EQ(data.param_based.int90_d, 7);
  EXPECT_EQ(data.param_based.handle330, 0x397u);
  EXPECT_EQ(data.own_int90, 8);
  // Two handles are written, and their places are kept even when one is 0; the third place, with
  // nothing in the file, stays 0.
  EXPECT_EQ(data.dim_handles, (std::array<Handle, 3>{0, 0x393, 0}));
}

// Counts of a few pairs that, multiplied through nested lists, would ask for billions of entries
// when every counted entry were made: the lists end where the pairs do.
TEST(AssociativeCounts, NestedCountsEndWithThePairs) {
  DxfBuilder action;
  // Sixteen pairs follow this marker, and 16 is the bound checked for the dependencies. These
  // checks are upper bounds because what matters is that the lists grow with the pairs, not which
  // entries such a record yields.
  action.add(100, "AcDbAssocAction").add(90, "2");
  for (int i = 0; i < 4; ++i) action.add(90, "0");
  action.add(90, "100000").add(330, "1");  // dependencies
  action.add(90, "0").add(90, "100000");   // owned handles
  action.add(90, "0").add(90, "100000");   // value parameters, each with 100000 values
  action.add(90, "0").add(1, "p").add(90, "0").add(90, "100000").add(1, "v");
  const auto& read = payload<dxf_assoc::ActionData>(read_object("ASSOCACTION", action));
  EXPECT_LE(read.dependencies.size(), 16u);
  EXPECT_LE(read.value_params.size(), 1u);

  DxfBuilder group;
  group.add(100, "AcDbAssoc2dConstraintGroup").add(90, "1").add(70, "0");
  for (int i = 0; i < 3; ++i) group.add(10, "0").add(20, "0").add(30, "0");
  group.add(360, "0").add(90, "0");
  group.add(90, "2147483647").add(90, "1").add(90, "100000").add(90, "1").add(290, "0");
  // Four nodes, each claiming 100,000 connections, inside a group claiming 2,147,483,647 nodes:
  // room made by the counts would be multiplied.
  for (int i = 0; i < 4; ++i) group.add(90, "0").add(70, "0").add(90, "100000");
  const auto& nodes = payload<dxf_assoc::ConstraintGroupData>(read_object("ASSOC2DCONSTRAINTGROUP", group));
  EXPECT_EQ(nodes.node_count, 2147483647) << "the count keeps the value read";
  EXPECT_LE(nodes.nodes.size(), 16u);

  DxfBuilder array;
  // One pair is left after the text, so at most one item can begin, while item_count keeps the
  // 100,000 as read.
  array.add(100, "AcDbAssocArrayCommonParameters").add(90, "0").add(90, "100000").add(1, "t").add(90, "1");
  const auto& items = payload<dxf_assoc::ArrayParametersData>(read_object("ASSOCARRAYPATHPARAMETERS", array));
  EXPECT_EQ(items.item_count, 100000);
  EXPECT_LE(items.items.size(), 1u);

  DxfBuilder manager;
  manager.add(100, "AcDbPersSubentManager");
  for (int i = 0; i < 5; ++i) manager.add(90, "0");
  // The list claims 100,000 entries and a single pair remains to serve as one.
  manager.add(90, "100000").add(90, "100000");
  EXPECT_LE(payload<dxf_assoc::PersSubentManagerData>(read_object("PERSUBENTMGR", manager)).list_a.size(),
            1u);

  // Nor does a count cut what the record holds: 100,001 dependencies, one past where lists were once
  // cut.
  DxfBuilder many;
  // The opposite danger: the count is true here, so a fixed cap meant to stop false counts would
  // lose real data.
  many.add(100, "AcDbAssocAction").add(90, "2").add(90, "0").add(330, "0").add(360, "0");
  many.add(90, "0").add(90, "0").add(90, "100001");
  for (int i = 0; i < 100001; ++i) many.add(330, "1");
  EXPECT_EQ(payload<dxf_assoc::ActionData>(read_object("ASSOCACTION", many)).dependencies.size(), 100001u);
}

// A list whose count claims more entries than the record's pairs hold keeps those they hold, and the
// read says so once for the record, as a DWG read says of a list its streams end before its count.
TEST(AssociativeCounts, ListsCutShortAreNoted) {
  // The group 5 in each of these fixtures is needed for the note, which names the object by its
  // type and its handle.
  const auto network = [](const char* count) {
    DxfBuilder b;
    b.add(5, "2A").add(100, "AcDbAssocNetwork").add(90, "0").add(90, "0");
    b.add(90, count).add(330, "B1").add(360, "B2");  // the actions
    b.add(90, "0");                                  // no further handles
    return b;
  };
  const auto manager = [](const char* first_count) {
    DxfBuilder b;
    b.add(5, "2B").add(100, "AcDbPersSubentManager");
    for (int i = 0; i < 5; ++i) b.add(90, "0");
    // With a count of 2 the lists are 10, 11 and 12. With a count of 9 the first list takes all
    // that is left, the second count among it, and gives 10, 11, 1 and 12.
    b.add(90, first_count).add(90, "10").add(90, "11").add(90, "1").add(90, "12");
    return b;
  };
  const auto texts = [](const char* count) {
    DxfBuilder b;
    b.add(5, "2C").add(100, "AcDbAssocPersSubentManager");
    for (const char* v : {"1", "2", "3", "4", count, "10", "11"}) b.add(90, v);
    return b;
  };
  // One value parameter of one value: the value's handle and then the parameter's own, or neither.
  const auto value_param = [](bool whole) {
    DxfBuilder b;
    b.add(5, "2D").add(100, "AcDbAssocParamBasedActionBody").add(90, "0").add(90, "0").add(90, "0");
    b.add(90, "0").add(90, "1");  // one value parameter
    b.add(90, "0").add(1, "p").add(90, "0").add(90, "1").add(40, "1.5");
    // Without these two handles the entry ends after its value. The count of 1 is met in number,
    // but the entry itself is cut short, and that has to be noted as well.
    if (whole) b.add(330, "B3").add(330, "B4");
    return b;
  };
  struct Case {
    const char* why;
    const char* name;
    DxfBuilder body;
    const char* note;  // null: no note
  } cases[] = {
      {"a network of three actions holding two", "ASSOCNETWORK", network("3"),
       "Object ASSOCNETWORK 2A: a list claims more entries than the record's groups hold; the entries they "
       "hold are kept"},
      {"a network holding its two actions", "ASSOCNETWORK", network("2"), nullptr},
      {"a manager whose ids end before the count", "PERSUBENTMGR", manager("9"),
       "Object PERSUBENTMGR 2B: a list claims more entries than the record's groups hold; the entries they "
       "hold are kept"},
      {"a manager holding its ids", "PERSUBENTMGR", manager("2"), nullptr},
      {"a manager read from its texts, three entries of two", "ASSOCPERSSUBENTMANAGER", texts("3"),
       "Object ASSOCPERSSUBENTMANAGER 2C: a list claims more entries than the record's groups hold; the "
       "entries they hold are kept"},
      {"the last entry of a list without its last pair", "ASSOCARRAYACTIONBODY", value_param(false),
       "Object ASSOCARRAYACTIONBODY 2D: a list claims more entries than the record's groups hold; the "
       "entries they hold are kept"},
      {"the same entry whole", "ASSOCARRAYACTIONBODY", value_param(true), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ReaderNotes notes;
    (void)read_object(c.name, c.body, DwgVersion::AC1032, notes);
    // The complete twin of a damaged record must stay silent, so the note is tied to the missing
    // entries and not to the kind of object.
    if (c.note == nullptr) {
      EXPECT_TRUE(notes.entries.empty());
      continue;
    }
    // ASSERT, because the first entry is read right after; it also holds the read to one note for
    // the record.
    ASSERT_EQ(notes.entries.size(), 1u);
    EXPECT_EQ(notes.entries[0].text, c.note);
    EXPECT_EQ(notes.entries[0].kind, kNoteWarning);
  }
  // What the list holds is kept.
  EXPECT_EQ(payload<dxf_assoc::PersSubentManagerData>(read_object("PERSUBENTMGR", manager("9"))).list_a,
            (std::vector<int32_t>{10, 11, 1, 12}));
}

TEST(AssociativeObjects, StoredInTheDocumentByHandle) {
  DxfBuilder section;
  // The section's own heading is left out, as the section reader starts at the first object and
  // runs to ENDSEC.
  section.add(0, "DIMASSOC").add(5, "3F").add(330, "1F").add(100, "AcDbDimAssoc").add(90, "1");
  section.add(0, "ENDSEC");
  Document document;
  DxfCodeReader reader = orvane::testing::dxf_code_reader(section);
  SectionContext context{reader};
  ASSERT_TRUE(read_objects_section(context, document).has_value());
  const auto found = document.objects.find(0x3F);
  // The object is stored under the handle of its group 5. A miss has to leave the test here,
  // before the iterator is dereferenced.
  ASSERT_NE(found, document.objects.end());
  const AssociativeObject* object = found->second.get_if<AssociativeObject>();
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->record.has_value());
  EXPECT_EQ(object->record->kind(), AssocKind::DimAssoc);
  // The 330 stands before the subclass marker and is therefore the owner.
  EXPECT_EQ(object->record->owner, 0x1Fu);
}

}  // namespace assoc_objects_test
}  // namespace korvidan
