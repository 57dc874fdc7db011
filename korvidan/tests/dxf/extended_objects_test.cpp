// Objects kept with their groups, complex-linetype components, proxy objects and field values.
#include "korvidan/io/dxf/reader/section_reader/extended_objects.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"
#include "testing/dxf_record_body.h"

namespace korvidan {
namespace extended_objects_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;
using orvane::testing::read_body;

// Feeds small hand-built DXF records to the extended-object readers and checks the structures that
// come back. The helpers generic, linetype and proxy hand a body to one reader, while read_objects
// runs a whole objects section, so that the choice of reader by name and the document's notes are
// tested too. The field value tests bypass the builder and pass a list of code and text pairs with
// a position that the reader moves forward. Group order matters in the bodies, because markers,
// repeated codes and 102 groups change what a later group means.
dxf_objects::GenericObject generic(std::string_view name, const DxfBuilder& body) {
  return read_body(body, [name](DxfCodeReader& r) { return read_generic_object(r, name); });
}

// Reads one linetype record made of `body`; its notes go to `notes` when given.
dxf_objects::LinetypeRecord linetype(std::string_view name, const DxfBuilder& body,
                                     ReaderNotes* notes = nullptr) {
  // The reader needs somewhere to put its notes, so a caller that passes none gets a local list
  // that is thrown away on return.
  ReaderNotes scratch;
  ReaderNotes& kept = notes != nullptr ? *notes : scratch;
  return read_body(
      body, [name, &kept](DxfCodeReader& r) { return read_linetype_component_objects(r, name, kept); });
}

// The same body can be written in text or binary form, which lets one test hold both forms to the
// same result.
ProxyObject proxy(const DxfBuilder& body, DxfForm form = DxfForm::Text) {
  return read_body(
      body, [](DxfCodeReader& r) { return read_id_list_object(r); }, form);
}

// --- Generic objects --------------------------------------------------------------------------------

TEST(GenericObjectReader, CommonDataIsTakenApartAndEveryOtherGroupKept) {
  // The body tries each rule by order. The first valid 5 becomes the handle and the next one is an
  // ordinary value. Inside the reactors group the 330s are reactors; inside the dictionary group a
  // 360 is the dictionary and a 330 is kept as a value. Once the groups are closed, the first 330
  // is the owner and the second, 17, is a value. From the 100 on, values are filed under that
  // marker.
  const dxf_objects::GenericObject record =
      generic("McDbContainer2", DxfBuilder()
                                    .add(5, "zz")  // bad: handle stays 0
                                    .add(1, "before")
                                    .add(5, "2A")
                                    .add(5, "2B")
                                    .add(102, "{ACAD_REACTORS")
                                    .add(330, "11")
                                    .add(330, "12")
                                    .add(102, "}")
                                    .add(102, "{ACAD_XDICTIONARY")
                                    .add(330, "13")
                                    .add(360, "14")
                                    .add(360, "15")
                                    .add(102, "")
                                    .add(330, "16")
                                    .add(330, "17")
                                    .add(100, "McDbContainer2")
                                    .add(360, "18")
                                    .add(70, "x")
                                    .add(1001, "APP"));
  EXPECT_EQ(record.record_name, "McDbContainer2");
  EXPECT_EQ(record.class_name, "McDbContainer2");
  EXPECT_EQ(record.handle, 0x2Au) << "a first 5 that is not hexadecimal leaves the handle for the next";
  EXPECT_EQ(record.reactors, (std::vector<Handle>{0x11, 0x12}));
  EXPECT_EQ(record.xdictionary, std::optional<Handle>(0x15)) << "the later 360 of the group wins";
  EXPECT_EQ(record.owner, 0x16u) << "an empty 102 ends a group like }";
  EXPECT_TRUE(record.raw_data.chunks.empty());
  EXPECT_TRUE(record.raw_data.bit_count_given);
  // The index picks the alternative of the variant, so a right number held as the wrong kind fails
  // the comparison. Values before the first 100 have an empty marker. The 70 holding x is not
  // dropped: it stays in its place as a 0.
  const std::vector<TypedPair> want{
      {"", TypedValue(std::in_place_index<0>, "before"), 1},
      {"", TypedValue(std::in_place_index<0>, "2B"), 5},    // a 5 once the handle is set is a value
      {"", TypedValue(std::in_place_index<7>, 0x13), 330},  // inside another group
      {"", TypedValue(std::in_place_index<7>, 0x17), 330},
      {"McDbContainer2", TypedValue(std::in_place_index<7>, 0x18), 360},
      {"McDbContainer2", TypedValue(std::in_place_index<3>, 0), 70},
      {"McDbContainer2", TypedValue(std::in_place_index<0>, "APP"), 1001},
  };
  EXPECT_EQ(record.values, want);
  // Compares addresses, not text: equal but separately stored markers would fail. Entries 4 and 6
  // are the first and the last under the marker.
  EXPECT_EQ(record.values[4].marker.data(), record.values[6].marker.data())
      << "the groups under one marker share its text";
}

TEST(GenericObjectReader, TakeOperationsRemoveWhatTheyReturn) {
  // Code 90 appears under both markers, so a take that looked at the code alone would return B's 2
  // as its second result instead of A's 3.
  std::vector<TypedPair> values{{"A", TypedValue(std::in_place_index<4>, 1), 90},
                                {"B", TypedValue(std::in_place_index<4>, 2), 90},
                                {"A", TypedValue(std::in_place_index<4>, 3), 90},
                                {"A", TypedValue(std::in_place_index<8>, std::vector<uint8_t>(20, 7)), 310}};
  EXPECT_EQ(typed_int(take_typed_value(values, "A", 90)), 1);
  EXPECT_EQ(typed_int(take_typed_value(values, "A", 90)), 3) << "the second stays until the first is gone";
  // B's 90 and A's 310 are still in the list here; neither matches both marker and code, so the
  // result is empty.
  EXPECT_FALSE(take_typed_value(values, "A", 90));
  // The value has twenty bytes and an identifier sixteen, so four are dropped instead of the value
  // being refused.
  EXPECT_EQ(typed_identifier(take_typed_value(values, "A", 310)),
            (std::array<uint8_t, 16>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
  const std::vector<TypedValue> rest = take_all_typed_values(values, "B", 90);
  ASSERT_EQ(rest.size(), 1u);
  // Three single takes that found something and one take of all matches account for the four
  // pairs, so nothing may remain.
  EXPECT_TRUE(values.empty());
  // The second argument is the fallback that comes back when the value is of another kind; the 9
  // is not narrowed to fit.
  EXPECT_EQ(typed_int(TypedValue(std::in_place_index<5>, 9), 4), 4) << "a 64-bit integer is no int";
  // A value other than 0 counts as true, negative ones included.
  EXPECT_TRUE(typed_bool(TypedValue(std::in_place_index<3>, -1)));
}

// --- Complex linetypes ------------------------------------------------------------------------------

TEST(LinetypeComponentReader, DefinitionFieldsAndLeftovers) {
  // The three groups of code 1 show that a field takes the first match under the marker. The other
  // two stay in the record's values in file order, where nothing is lost.
  const dxf_objects::LinetypeRecord record = linetype("LSDEFINITION", DxfBuilder()
                                                                          .add(5, "40")
                                                                          .add(330, "41")
                                                                          .add(100, "AcDbLSDefinition")
                                                                          .add(1, "Dashes")
                                                                          .add(91, "3")
                                                                          .add(310, "00112233")
                                                                          .add(40, "2.5")
                                                                          .add(293, "1")
                                                                          .add(340, "4F")
                                                                          .add(1, "second name")
                                                                          .add(1, "third name"));
  ASSERT_TRUE(std::holds_alternative<dxf_objects::LinetypeDefinition>(record.content));
  const auto& def = std::get<dxf_objects::LinetypeDefinition>(record.content);
  EXPECT_EQ(def.name, "Dashes");
  EXPECT_EQ(def.int_91, 3) << "the definition keeps its 91";
  // The 310 gives four bytes, and the twelve that are missing stay 0.
  EXPECT_EQ(def.identifier, (std::array<uint8_t, 16>{0x00, 0x11, 0x22, 0x33}));
  EXPECT_EQ(def.real_40, 2.5);
  // The body has no 41, and in a definition that gives 0.0. A symbol component gives 1.0 for a
  // missing 41, so the two defaults must not be merged.
  EXPECT_EQ(def.real_41, 0.0);
  EXPECT_TRUE(def.bool_293);
  EXPECT_EQ(def.handle_340, 0x4Fu);
  EXPECT_EQ(record.handle, 0x40u);
  EXPECT_EQ(record.owner, 0x41u);
  ASSERT_EQ(record.values.size(), 2u) << "a repeated group stays among the leftovers";
  EXPECT_EQ(record.values[0].code, 1);
  EXPECT_EQ(record.values[1].marker, "AcDbLSDefinition");
  EXPECT_EQ(record.values[0].marker.data(), record.values[1].marker.data()) << "one marker text for both";
}

TEST(LinetypeComponentReader, EachComponentKindTakesItsGroups) {
  // Returns the component with the groups its reader left over, so that each case can check both
  // what was taken and what was not. If the record holds another content, std::get throws and the
  // test fails there.
  const auto component = [](std::string_view name, const DxfBuilder& body) {
    const dxf_objects::LinetypeRecord record = linetype(name, body);
    EXPECT_TRUE(std::holds_alternative<dxf_objects::LinetypeComponent>(record.content)) << name;
    return std::pair(std::get<dxf_objects::LinetypeComponent>(record.content), record.values);
  };

  // One body covers three outcomes for a real: 40 is present but unreadable and gives 0.0, 41 is
  // missing and gives 1.0, and neither leaves a group behind.
  const auto [symbol, symbol_left] =
      component("LSSYMBOLCOMPONENT",
                DxfBuilder().add(100, "AcDbLSSymbolComponent").add(91, "5").add(40, "oops").add(340, "2A"));
  EXPECT_EQ(symbol.kind, dxf_objects::LinetypeComponentKind::Symbol);
  EXPECT_EQ(symbol.real_40, 0.0) << "a present but bad 40 is 0.0; only a missing one gives 1.0";
  const auto& symbol_data = std::get<dxf_objects::LinetypeSymbolData>(symbol.data);
  EXPECT_EQ(symbol_data.real_41, 1.0);
  EXPECT_EQ(symbol_data.handle_340, 0x2Au);
  EXPECT_TRUE(symbol_left.empty()) << "a component's 91 is dropped";

  // A compound carries no count here. Its entries are matched by rank within each code and not by
  // position in the file: the first 41 goes with the first 340, although other 41s follow that
  // handle. The second and third 41 find no handle left and get 0.
  const auto [compound, compound_left] = component(
      "LSCOMPOUNDCOMPONENT",
      DxfBuilder().add(100, "AcDbLSCompoundComponent").add(41, "1").add(340, "A").add(41, "2").add(41, "3"));
  EXPECT_EQ(compound.real_40, 1.0);
  EXPECT_EQ(std::get<1>(compound.data),
            (std::vector<dxf_objects::LinetypeCompoundEntry>{{0xA, 1}, {0, 2}, {0, 3}}));

  // The count of 2 rules, not the three 41s. The single 341 and the single 295 belong to the first
  // entry, the second 41 to the second entry, and the third 41 is removed without being stored.
  const auto [point, point_left] = component("lsPointComponent", DxfBuilder()
                                                                     .add(100, "AcDbLSPointComponent")
                                                                     .add(93, "2")
                                                                     .add(41, "1")
                                                                     .add(41, "2")
                                                                     .add(41, "3")
                                                                     .add(341, "B")
                                                                     .add(295, "1"));
  EXPECT_EQ(point.kind, dxf_objects::LinetypeComponentKind::Point) << "the name is compared upper-cased";
  const auto& entries = std::get<dxf_objects::LinetypePointData>(point.data).entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].handle_341, 0xBu);
  EXPECT_TRUE(entries[0].bool_295);
  EXPECT_EQ(entries[1].real_41, 2.0);
  EXPECT_TRUE(point_left.empty()) << "values beyond the count are dropped";

  // Without a 297 the 98 is not stored, yet it is still taken out of the values, so the leftovers
  // are empty.
  const auto [internal, internal_left] = component(
      "LSINTERNALCOMPONENT", DxfBuilder().add(100, "AcDbLSInternalComponent").add(98, "7").add(96, "4"));
  const auto& internal_data = std::get<dxf_objects::LinetypeInternalData>(internal.data);
  EXPECT_FALSE(internal_data.int_98) << "98 counts only with 297";
  EXPECT_EQ(internal_data.int_96, 4);
  EXPECT_TRUE(internal_left.empty());

  // The reverse case: a 297 without a 98 gives an optional that holds 0. That differs from the
  // empty optional above, so code that uses int_98 can tell a missing flag from a missing number.
  const auto [with_flag, with_flag_left] =
      component("LSINTERNALCOMPONENT", DxfBuilder().add(100, "AcDbLSInternalComponent").add(297, "1"));
  EXPECT_EQ(std::get<dxf_objects::LinetypeInternalData>(with_flag.data).int_98, std::optional<int32_t>(0));

  // The count claims three strokes, but only two 43s stand under the component's marker. The third
  // 43 is under Other, and it must neither complete the list nor be removed.
  const auto [stroke, stroke_left] =
      component("LSSTROKEPATTERNCOMPONENT", DxfBuilder()
                                                .add(100, "AcDbLSStrokePatternComponent")
                                                .add(93, "3")
                                                .add(43, "1.5")
                                                .add(43, "2.5")
                                                .add(281, "6")
                                                .add(100, "Other")
                                                .add(43, "9"));
  const auto& strokes = std::get<dxf_objects::LinetypeStrokeData>(stroke.data);
  // 6 is 110 in binary; the bit worth 4 is dropped and the bit worth 2 remains.
  EXPECT_EQ(strokes.bits_281, 2);
  ASSERT_EQ(strokes.strokes.size(), 2u) << "the strokes end where the stroke groups run out";
  EXPECT_EQ(strokes.strokes[1].real_43, 2.5);
  ASSERT_EQ(stroke_left.size(), 1u) << "groups under another marker are not touched";
}

// A list that its values end before its count is noted once for the record, as a DWG read notes a
// list its streams end before its count.
TEST(LinetypeComponentReader, HugeCountsAskForNoMoreThanTheData) {
  // Counts far beyond the values (and beyond the limit) make only the entries the values back.
  std::vector<TypedPair> values{{"M", TypedValue(std::in_place_index<4>, 2000000000), 93},
                                {"M", TypedValue(std::in_place_index<6>, 1.0), 44}};
  // Starts false, and the reader sets it when the values run out before the count does.
  bool cut = false;
  // With a claim of 2,000,000,000 strokes and one 44 to fill them, the reader must stop after one
  // stroke. Reserving space by the count would ask for memory the data does not justify.
  const dxf_objects::LinetypeStrokeData data = read_linetype_stroke_data(values, "M", cut);
  ASSERT_EQ(data.strokes.size(), 1u);
  EXPECT_EQ(data.strokes[0].real_44, 1.0);
  EXPECT_TRUE(cut);

  // The claim is the largest 32-bit signed number and the single 92 fills one entry. The 5 is in
  // the body because the note names the object by its handle, 3B.
  ReaderNotes notes;
  const dxf_objects::LinetypeRecord record = linetype(
      "LSPOINTCOMPONENT",
      DxfBuilder().add(5, "3B").add(100, "AcDbLSPointComponent").add(93, "2147483647").add(92, "5"), &notes);
  EXPECT_EQ(
      std::get<dxf_objects::LinetypePointData>(std::get<dxf_objects::LinetypeComponent>(record.content).data)
          .entries.size(),
      1u);
  // One cut list gives one note, not one for each entry that is missing.
  ASSERT_EQ(notes.entries.size(), 1u);
  EXPECT_EQ(
      notes.entries[0].text,
      "Object LSPOINTCOMPONENT 3B: a list claims more entries than the record's groups hold; the entries "
      "they hold are kept");
  // A negative count gives no entries, but the 41 and the 290 are still consumed, so they do not
  // turn up as leftovers.
  ReaderNotes none_notes;
  const dxf_objects::LinetypeRecord none = linetype(
      "LSPOINTCOMPONENT",
      DxfBuilder().add(100, "AcDbLSPointComponent").add(93, "-1").add(41, "1").add(290, "1"), &none_notes);
  EXPECT_TRUE(
      std::get<dxf_objects::LinetypePointData>(std::get<dxf_objects::LinetypeComponent>(none.content).data)
          .entries.empty());
  EXPECT_TRUE(none.values.empty()) << "the listed groups are removed all the same";
  EXPECT_TRUE(none_notes.entries.empty()) << "a count below 1 claims no entries";

  // Nor does a count cut what the data holds: 100,001 strokes, one past where they were once cut.
  std::vector<TypedPair> many{{"M", TypedValue(std::in_place_index<4>, 100001), 93}};
  // Exactly as many 43s as the count claims, so the list must come back whole and unmarked. One
  // value fewer would make it a cut list.
  for (int i = 0; i < 100001; ++i) many.push_back({"M", TypedValue(std::in_place_index<6>, 0.5), 43});
  bool many_cut = false;
  EXPECT_EQ(read_linetype_stroke_data(many, "M", many_cut).strokes.size(), 100001u);
  EXPECT_FALSE(many_cut) << "the values hold every stroke the count claims";
}

// --- Proxy objects ----------------------------------------------------------------------------------

TEST(ProxyObjectReader, FieldsReferencesAndData) {
  // Text and binary forms carry the same groups, so every expectation below holds for both without
  // a special case.
  for (DxfForm form : {DxfForm::Text, DxfForm::Binary}) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // The place of a handle decides its use. The 330 in the reactors group is a reactor, the first
    // 330 outside a group is the owner and the next one, 3, is a reference. The 340 and 360 inside
    // {OTHER vanish, while the same codes after the marker are references again.
    const ProxyObject record = proxy(DxfBuilder()
                                         .add(5, "3A")
                                         .add(102, "{ACAD_REACTORS")
                                         .add(330, "1")
                                         .add(102, "}")
                                         .add(330, "2")
                                         .add(330, "3")
                                         .add(102, "{OTHER")
                                         .add(340, "4")
                                         .add(360, "5")
                                         .add(102, "}")
                                         .add(102, "{ACAD_XDICTIONARY")
                                         .add(360, "6")
                                         .add(102, "}")
                                         .add(100, "AcDbProxyObject")
                                         .add(90, "515")
                                         .add(91, "600")
                                         .add(95, "131099")
                                         .add(70, "1")
                                         .add(93, "24")
                                         .add(310, "0A0B")
                                         .add(310, "0C")
                                         .add(340, "7")
                                         .add(350, "8")
                                         .add(360, "9"),
                                     form);
    EXPECT_EQ(record.handle, 0x3Au);
    EXPECT_EQ(record.reactors, (std::vector<Handle>{1}));
    EXPECT_EQ(record.owner, 2u);
    EXPECT_EQ(record.xdictionary, std::optional<Handle>(6));
    // The kind follows from the group code: 330 gives 3, 340 gives 4, 350 gives 1 and 360 gives 2.
    // The order is that of the file.
    EXPECT_EQ(record.references, (std::vector<ProxyObjectReference>{{3, 3}, {7, 4}, {8, 1}, {9, 2}}))
        << "inside another group nothing is kept; kinds: 1 soft owner, 2 hard owner, 3 soft, 4 hard pointer";
    EXPECT_EQ(record.class_id, 515);
    EXPECT_EQ(record.application_class_id, 600);
    // The 95 packs two numbers: 131099 is 2 times 65536 plus 27, so the low 16 bits are version 27
    // and the high half is maintenance version 2.
    EXPECT_EQ(record.version, 27u);
    EXPECT_EQ(record.maintenance_version, 2u);
    EXPECT_TRUE(record.dxf_data_flag);
    EXPECT_TRUE(record.flag) << "the flag a DWG record holds in the place of 70";
    // Two 310 groups are joined into one chunk. Its three bytes make the 24 bits that the 93
    // announces.
    ASSERT_EQ(record.data.chunks.size(), 1u);
    EXPECT_EQ(record.data.chunks[0].bytes, (std::vector<uint8_t>{0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(record.data.bit_count, 24u);
  }
}

TEST(ProxyObjectReader, NumberFallbacks) {
  // The cases fill these members by position, so their order must match the rows below: class,
  // application class, format, version, maintenance, bits.
  struct Case {
    DxfBuilder body;
    int32_t class_id, application_class_id, drawing_format;
    uint32_t version, maintenance, bits;
    const char* why;
  };
  // A missing number and a bad one differ: no 90 gives 0, an unreadable 90 gives 499. Where 71 and
  // 97 are present they beat the 95: 27 plus 2 times 65536 is 131099, and the 5 is ignored. A
  // format of -1 splits into a low half of 0xFFFF and a high half that stays -1, seen as
  // 0xFFFFFFFF in an unsigned field. Bodies without a 100 are read as the proxy's own part.
  const Case cases[] = {
      {DxfBuilder(), 0, 0, 0, 0, 0, 0, "absent groups keep their defaults"},
      {DxfBuilder().add(90, "x").add(91, "600"), 499, 600, 0, 0, 0, 0, "a 90 that is no number gives 499"},
      {DxfBuilder().add(91, "99999999999"), 0, 499, 0, 0, 0, 0, "a 91 beyond 32 bits gives 499"},
      {DxfBuilder().add(93, "-8"), 0, 0, 0, 0, 0, 0, "a negative bit count gives 0"},
      {DxfBuilder().add(71, "27").add(97, "2").add(95, "5"), 0, 0, 131099, 27, 2, 0,
       "71 and 97 make the format"},
      {DxfBuilder().add(95, "-1"), 0, 0, -1, 0xFFFF, 0xFFFFFFFF, 0, "the high half is sign-extended"},
      {DxfBuilder()
           .add(100, "AcDbProxyObject")
           .add(90, "499")
           .add(91, "515")
           .add(100, "AcDbAssocAction")
           .add(90, "2")
           .add(91, "0")
           .add(93, "8")
           .add(70, "1"),
       499, 515, 0, 0, 0, 0, "groups of the object's own data replace no proxy field"},
      {DxfBuilder().add(100, "AcDbZombieObject").add(90, "499").add(91, "535").add(93, "8").add(310, "AB"),
       499, 535, 0, 0, 0, 8, "the proxy's own part under the marker of R13 and R14 drawings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ProxyObject record = proxy(c.body);
    EXPECT_EQ(record.class_id, c.class_id);
    EXPECT_EQ(record.application_class_id, c.application_class_id);
    EXPECT_EQ(record.drawing_format, c.drawing_format);
    EXPECT_EQ(record.version, c.version);
    EXPECT_EQ(record.maintenance_version, c.maintenance);
    EXPECT_EQ(record.data.bit_count, c.bits);
    // Holds for the row with a 70 of 1 as well, because that 70 stands under the marker of the
    // object's own data.
    EXPECT_FALSE(record.dxf_data_flag);
  }
}

// The library's registered-class payload: tag, version 1, two texts, a two-byte data block, no values.
std::vector<uint8_t> registered_payload(const std::string& first, const std::string& second) {
  std::vector<uint8_t> out;
  const auto u32 = [&](uint32_t v) {
    // Writes the lowest byte first whatever the machine's own order, so 16 becomes 10 00 00 00 in
    // hex.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const auto text = [&](const std::string& t) {
    // A text is its length in bytes followed by the bytes, with no terminator.
    u32(static_cast<uint32_t>(t.size()));
    for (char c : t) out.push_back(static_cast<uint8_t>(c));
  };
  // The length is given because the tag includes its closing zero byte: 25 characters and that
  // byte make 26. Without the length the view would stop before the zero and the tag would be one
  // byte short.
  const std::string_view tag("KORVIDAN-REGISTERED-CLASS\0", 26);
  for (char c : tag) out.push_back(static_cast<uint8_t>(c));
  out.push_back(1);
  text(first);
  text(second);
  out.push_back(0);
  // The block has two bytes, and the 16 is eight times that. Both numbers must change along with
  // the bytes pushed below.
  u32(16);
  u32(2);
  out.push_back(0xAB);
  out.push_back(0xCD);
  u32(0);
  return out;
}

std::string hex_of(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The high half of a byte goes first, so 0xAB becomes AB, the order in which the 310 texts of
  // these tests are read back.
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// Runs the section reader over records that each start with a 0 group; the callers close the body
// with 0 ENDSEC.
Document read_objects(const DxfBuilder& body) {
  DxfCodeReader reader = orvane::testing::dxf_code_reader(body);
  SectionContext context{reader};
  Document document;
  const Result<void> result = read_objects_section(context, document);
  // An EXPECT and not an ASSERT, since a fatal assertion cannot be used in a function that returns
  // a value. The error text is built only on failure.
  EXPECT_TRUE(result) << result.error().to_string();
  return document;
}

TEST(ProxyObjectReader, TheDispatcherKeepsProxiesAndDecodesRegisteredPayloads) {
  // The payload comes to 64 bytes for these two names, so the 93 below, which counts bits, is 512.
  const std::vector<uint8_t> payload = registered_payload("AcDbThing", "THING");
  // Two records with the same name take different ways. The data 0102 does not begin with the
  // library's tag, so the first stays a proxy; the second carries a full payload and becomes a
  // wrapper.
  const Document document = read_objects(DxfBuilder()
                                             .add(0, "ACAD_PROXY_OBJECT")
                                             .add(5, "51")
                                             .add(330, "C")
                                             .add(90, "499")
                                             .add(310, "0102")
                                             .add(0, "ACAD_PROXY_OBJECT")
                                             .add(5, "52")
                                             .add(330, "C")
                                             .add_int(93, static_cast<int64_t>(payload.size() * 8))
                                             .add(310, hex_of(payload))
                                             .add(340, "2F")
                                             .add(0, "ENDSEC"));
  // Objects are stored under their handles, and at throws for a missing one, so a lost record
  // fails the test at once.
  const ProxyObject* plain = document.objects.at(0x51).get_if<ProxyObject>();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->owner, 0xCu);
  const WrapperObject* wrapper = document.objects.at(0x52).get_if<WrapperObject>();
  ASSERT_NE(wrapper, nullptr);
  ASSERT_TRUE(wrapper->registered);
  // The first text of the payload comes back as dxf_name and the second as class_name; swapping
  // them would break both lines.
  EXPECT_EQ(wrapper->dxf_name, "AcDbThing");
  EXPECT_EQ(wrapper->class_name, "THING");
  EXPECT_EQ(wrapper->owner, 0xCu);
  // The 340 stands outside the payload bytes, so it must be carried over from the proxy when the
  // wrapper is made.
  EXPECT_EQ(wrapper->payload.references, (std::vector<ProxyObjectReference>{{0x2F, 4}}));
  EXPECT_TRUE(document.notes.entries.empty()) << "data in 310 groups is kept whole";
}

// A proxy whose data is written as the groups of its own classes (70 = 1) keeps its class fields
// and references; the values of those groups are not kept, and a note says how many there were.
TEST(ProxyObjectReader, DataWrittenAsGroupsIsNoted) {
  // The count in the note starts at the marker that follows the proxy's own part, and includes
  // that marker: 100, 90, 330 and 40 make four. The 330 is counted although its handle is also
  // kept as a reference.
  const Document document = read_objects(DxfBuilder()
                                             .add(0, "ACAD_PROXY_OBJECT")
                                             .add(5, "3E2")
                                             .add(330, "3E1")
                                             .add(100, "AcDbProxyObject")
                                             .add(90, "499")
                                             .add(91, "515")
                                             .add(71, "31")
                                             .add(97, "125")
                                             .add(70, "1")
                                             .add(100, "AcDbAssocAction")  // 1
                                             .add(90, "2")                 // 2: no class field
                                             .add(330, "3E5")              // 3: a reference
                                             .add(40, "1.5")               // 4
                                             .add(0, "ENDSEC"));
  const ProxyObject* proxy = document.objects.at(0x3E2).get_if<ProxyObject>();
  ASSERT_NE(proxy, nullptr);
  // Still 499 after the later 90 with a 2, which belongs to the object's own data.
  EXPECT_EQ(proxy->class_id, 499);
  EXPECT_EQ(proxy->application_class_id, 515);
  EXPECT_TRUE(proxy->dxf_data_flag);
  // The 330 before the marker, 3E1, is the owner and so is not in this list; 3E5 is the second one
  // and gets kind 3.
  EXPECT_EQ(proxy->references, (std::vector<ProxyObjectReference>{{0x3E5, 3}}));
  ASSERT_EQ(document.notes.entries.size(), 1u);
  EXPECT_EQ(document.notes.entries[0].text,
            "Proxy object 3E2: the 4 groups of its data, written as its own classes, were not kept");
  EXPECT_EQ(document.notes.entries[0].kind, kNoteUnsupported);
}

TEST(ExtendedObjectsDispatch, WrapperAndLinetypeNamesReachTheirReaders) {
  // Neither record name is written in the library's own case, so the dispatcher has to find the
  // readers without regard to case.
  const Document document = read_objects(DxfBuilder()
                                             .add(0, "xrefpanelobject")
                                             .add(5, "61")
                                             .add(330, "1")
                                             .add(90, "3")
                                             .add(0, "LSSymbolComponent")
                                             .add(5, "62")
                                             .add(100, "AcDbLSSymbolComponent")
                                             .add(1, "dot")
                                             .add(0, "ENDSEC"));
  const WrapperObject* wrapper = document.objects.at(0x61).get_if<WrapperObject>();
  ASSERT_NE(wrapper, nullptr);
  ASSERT_TRUE(wrapper->generic);
  // The body has no 100 group, so this spelling does not come from the record: the reader supplies
  // the class name that goes with the record name.
  EXPECT_EQ(wrapper->class_name, "ExAcXREFPanelObject");
  EXPECT_EQ(wrapper->owner, 1u);
  // The handle and the owner are taken out as common data, which leaves the 90 as the one value.
  EXPECT_EQ(wrapper->generic->values.size(), 1u);
  const LinetypeComponent* component = document.objects.at(0x62).get_if<LinetypeComponent>();
  ASSERT_NE(component, nullptr);
  ASSERT_TRUE(component->record);
  EXPECT_EQ(std::get<dxf_objects::LinetypeComponent>(component->record->content).name, "dot");
  EXPECT_TRUE(document.notes.entries.empty()) << "no object of these routes is unknown";
}

// --- Field values -----------------------------------------------------------------------------------

using FieldPairs = std::vector<std::pair<int32_t, std::string>>;

// The position goes in as the index to start from and comes back as the index after the last pair
// used. The whole list is offered, so its size is the end.
dxf_objects::FieldValue field(const FieldPairs& pairs, DwgVersion version, std::size_t& position) {
  return read_field_value(pairs, pairs.size(), position, version);
}

TEST(FieldValueReader, VersionBranchesAndValueKinds) {
  struct Case {
    FieldPairs pairs;
    DwgVersion version;
    dxf_objects::FieldValue want;
    std::size_t position;
    const char* why;
  };
  // Starts from a default value and changes what the row names, so each comparison also checks
  // that every other member kept its default.
  const auto value = [](auto fill) {
    dxf_objects::FieldValue v;
    fill(v);
    return v;
  };
  // The expected position shows where reading stopped. In the first row the version is too old for
  // flags, so the 93 is passed over, and the 94 after the value stays unread: 3 of 4 pairs. In the
  // second the flags are read, bit 0 skips the value and the reader stops in front of the 140, at
  // 2. The types 1, 2, 4, 8, 16 and 64 are single bits and also set data_type_bit; type 3 and unit
  // 12 have two bits set and leave the bit members alone.
  const Case cases[] = {
      {{{93, "1"}, {90, "1"}, {91, "5"}, {94, "2"}},
       DwgVersion::AC1018,
       value([](auto& v) { v.data_type = v.data_type_bit = 1, v.number = 5; }),
       3,
       "older drawings read no flags and no unit"},
      {{{93, "1"}, {90, "2"}, {140, "3.5"}, {300, "x"}},
       DwgVersion::AC1024,
       value([](auto& v) { v.flags = 1, v.data_type = v.data_type_bit = 2; }),
       2,
       "flags bit 0 skips the value; the 140 at the position is no 94, 300 or 302"},
      {{{90, "  1"}, {91, "    -12"}},
       DwgVersion::AC1032,
       value([](auto& v) { v.data_type = v.data_type_bit = 1, v.number = -12; }),
       2,
       "right-aligned numbers are read after trimming"},
      {{{90, "8"}, {92, "4"}, {310, "0102"}, {310, " 0304 "}, {94, "2"}, {300, "%lu2"}, {302, "text"}},
       DwgVersion::AC1027,
       value([](auto& v) {
         // The two 310 texts are trimmed and joined into the four bytes that the 92 announces. All
         // seven pairs are used, so the position ends at 7.
         v.data_type = v.data_type_bit = 8, v.data_size = 4, v.data = {1, 2, 3, 4}, v.unit = v.unit_bit = 2;
         v.format_text = "%lu2", v.value_text = "text";
       }),
       7,
       "binary data, then unit, format and value text"},
      {{{90, "16"}, {92, "2"}, {11, "1"}, {1, "gap"}, {21, "2"}},
       DwgVersion::AC1015,
       value([](auto& v) { v.data_type = v.data_type_bit = 16, v.data_size = 2, v.point.x = 1; }),
       3,
       "a 21 not right after the 11 is not read"},
      {{{90, "64"}, {1, "no handle"}},
       DwgVersion::AC1015,
       value([](auto& v) { v.data_type = v.data_type_bit = 64; }),
       2,
       "a missing 330 leaves the position at the end"},
      {{{90, "3"}, {94, "12"}, {302, "x"}},
       DwgVersion::AC1021,
       value([](auto& v) { v.data_type = 3, v.unit = 12; }),
       2,
       "unit 12 reads no value text"},
      {{{93, "0"}, {90, "4"}, {1, "t"}, {94, "1"}},
       DwgVersion::Unknown,
       value([](auto& v) { v.data_type = v.data_type_bit = 4, v.text = "t"; }),
       3,
       "an unknown version is not AC1021 or later"},
      {{{1, "no type"}}, DwgVersion::AC1032, {}, 1, "no 90: the value ends at the end of the list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::size_t position = 0;
    // This must come before the position check, since the call is what moves position. It starts
    // at 0 again for each row.
    EXPECT_EQ(field(c.pairs, c.version, position), c.want);
    EXPECT_EQ(position, c.position);
  }
}

}  // namespace extended_objects_test
}  // namespace korvidan
