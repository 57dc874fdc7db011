// The common OBJECTS readers: dictionaries, extension records, groups, scales, database colours,
// image definitions and the small fixed records, alone and through the OBJECTS section.
#include "korvidan/io/dxf/reader/section_reader/common_objects.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/support/hex_values.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"
#include "testing/dxf_record_body.h"

namespace korvidan {
namespace common_objects_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;
using orvane::testing::read_body;

// Cases run over both forms must give the same record from text groups and from binary ones. A
// value that only text can carry needs a case of its own or has to be left out of the binary run.
constexpr DxfForm kBodyForms[] = {DxfForm::Text, DxfForm::Binary};

// The body holds the groups of a single record without the group 0 that names its kind, because
// the record reader is called directly. Bodies for read_section below must start each record with
// that group.
Dictionary dictionary_of(const DxfBuilder& body, DxfForm form = DxfForm::Text) {
  return read_body(
      body, [](DxfCodeReader& r) { return read_dictionary(r); }, form);
}
// The version is handed on because it decides whether a 280 can be the cloning flag. A test that
// names no version gets AC1015, where it can.
XRecord xrecord_of(const DxfBuilder& body, DxfForm form = DxfForm::Text,
                   DwgVersion version = DwgVersion::AC1015) {
  return read_body(
      body, [version](DxfCodeReader& r) { return read_xrecord(r, version); }, form);
}

using Entries = std::vector<DictionaryEntry>;
using Names = std::vector<std::string>;

// A group 3 sets a pending name and the next 350 or 360 uses it up, whether or not its handle
// reads. In the first case A takes 0x1F from a 350, and B takes 0x2A from a 360, which also lists
// B as hard-owned.
TEST(DictionaryReader, EntriesAndHardOwnedNames) {
  struct Case {
    const char* why;
    DxfBuilder body;
    // The handle text may carry a sign but no blank: "+b" gives 0xB, while " 10" is refused and
    // its name A is lost with it.
    Entries entries;
    // Names that differ only in case share one place here, though each keeps its own entry. The
    // older spelling is taken out and the new one goes to the end, so Name, other, NAME leaves
    // {"other", "NAME"}.
    Names hard_owned;
  } cases[] = {
      {"350 and 360 entries",
       DxfBuilder().add(3, "A").add(350, "1F").add(3, "B").add(360, "2A"),
       {{"A", 0x1F}, {"B", 0x2A}},
       {"B"}},
      {"a second name replaces a pending one",
       DxfBuilder().add(3, "A").add(3, "B").add(350, "10"),
       {{"B", 0x10}},
       {}},
      {"a handle without a name", DxfBuilder().add(350, "10"), {}, {}},
      {"a bad handle loses the name", DxfBuilder().add(3, "A").add(350, "XYZ").add(350, "10"), {}, {}},
      {"a handle text with a blank is bad", DxfBuilder().add(3, "A").add(350, " 10"), {}, {}},
      {"hard-owned names ignore case, the last form stays",
       DxfBuilder().add(3, "Name").add(360, "1").add(3, "other").add(360, "3").add(3, "NAME").add(360, "2"),
       {{"Name", 1}, {"other", 3}, {"NAME", 2}},
       {"other", "NAME"}},
      {"the extension dictionary adds no entry",
       DxfBuilder().add(102, "{ACAD_XDICTIONARY").add(360, "9").add(102, "}").add(3, "A").add(350, "+b"),
       {{"A", 0xB}},
       {}},
      {"a name left at the end is lost", DxfBuilder().add(3, "A").add(350, "1").add(3, "B"), {{"A", 1}}, {}},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      const Dictionary d = dictionary_of(c.body, form);
      EXPECT_EQ(d.entries, c.entries) << c.why << " / " << orvane::testing::dxf_form_name(form);
      EXPECT_EQ(d.hard_owned_names, c.hard_owned) << c.why;
    }
  }
}

// A reader that compared each new name with all the names before it would make about 800 million
// comparisons in the first pass alone, so the cost of finding an earlier spelling shows here as
// well as the result.
TEST(DictionaryReader, ALargeDictionaryOfHardOwnedEntries) {
  // 80,000 entries with group 360: 40,000 names, then each of them again in capitals.
  constexpr int kNames = 40'000;
  DxfBuilder body;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kNames; ++i) {
      // The handles start at 1, since 0 stands for no handle. The second pass uses the same
      // handles again, so the entries of the two passes differ only in the spelling of the name.
      body.add(3, (pass == 0 ? "Entry" : "ENTRY") + std::to_string(i)).add(360, format_handle_hex(i + 1));
    }
  }
  const Dictionary d = dictionary_of(body);
  EXPECT_EQ(d.entries.size(), 2u * kNames);
  // The size is a fatal check because front() and back() on an empty vector are undefined. Each
  // capital name replaces its earlier spelling, so 80,000 entries leave 40,000 names, in the order
  // of the second pass.
  ASSERT_EQ(d.hard_owned_names.size(), std::size_t{kNames});
  EXPECT_EQ(d.hard_owned_names.front(), "ENTRY0");
  EXPECT_EQ(d.hard_owned_names.back(), "ENTRY" + std::to_string(kNames - 1));
}

// The 330 inside the reactor group is taken as owner too and gives 1 at first. The one after it
// replaces that with 2, and "xyz" does not read and changes nothing.
TEST(DictionaryReader, HeaderFields) {
  const Dictionary d = dictionary_of(DxfBuilder()
                                         .add(5, "C")
                                         .add(102, "{ACAD_REACTORS")
                                         .add(330, "1")
                                         .add(102, "}")
                                         .add(330, "2")
                                         .add(330, "xyz")
                                         .add(100, "AcDbDictionary")
                                         .add(280, "2")
                                         .add(281, "0"));
  EXPECT_EQ(d.handle, 0xCu);
  EXPECT_EQ(d.owner, 2u) << "every good 330 is taken, the last wins";
  // The 280 here is "2", so a value other than 1 sets the flag as well.
  EXPECT_TRUE(d.hard_owner);
  EXPECT_EQ(d.cloning, 0);
  // The text form is needed here, as it can carry the letter x in an integer group. The record has
  // no 280 either, so the same read also shows the default of hard_owner.
  const Dictionary plain = dictionary_of(DxfBuilder().add(281, "x"));
  EXPECT_EQ(plain.cloning, 1) << "a 281 that is no number leaves the default";
  EXPECT_FALSE(plain.hard_owner);
}

// The names are paired with handles by the same rules as in a plain dictionary. The 340 is no part
// of a pair: it gives the handle of the default entry.
TEST(DictionaryWithDefaultReader, EntriesDefaultAndFlags) {
  const auto read = [](const DxfBuilder& body) {
    return read_body(body, [](DxfCodeReader& r) { return read_dictionary_with_default(r); });
  };
  const DictionaryWithDefault d = read(DxfBuilder()
                                           .add(5, "20")
                                           .add(330, "C")
                                           .add(281, "0")
                                           .add(3, "Normal")
                                           .add(350, "F")
                                           .add(3, "A")
                                           .add(3, "B")
                                           .add(360, "10")
                                           .add(3, "C")
                                           .add(350, "zz")
                                           .add(350, "11")
                                           .add(340, "F"));
  // Four names leave two entries. A is replaced by B before a handle comes, and C is used up by
  // the unreadable "zz", so the 350 with 11 finds no name and adds nothing.
  EXPECT_EQ(d.entries, (Entries{{"Normal", 0xF}, {"B", 0x10}}));
  EXPECT_EQ(d.handle, 0x20u);
  EXPECT_EQ(d.owner, 0xCu);
  EXPECT_EQ(d.default_handle, 0xFu);
  EXPECT_EQ(d.cloning, 0);
  // Without a 340 there is no default entry, which is shown by a handle of 0.
  EXPECT_EQ(read(DxfBuilder()).default_handle, 0u);
  EXPECT_EQ(read(DxfBuilder()).cloning, 1);
  EXPECT_TRUE(read(DxfBuilder().add(280, "1")).hard_owner);
  EXPECT_FALSE(read(DxfBuilder().add(280, "1").add(280, "0")).hard_owner);
  // A bad 280 is not handled like the bad 281 of a plain dictionary above: that one leaves the
  // value as it was, this one resets a flag that was already set.
  EXPECT_FALSE(read(DxfBuilder().add(280, "1").add(280, "x")).hard_owner)
      << "a 280 without an integer clears it";
}

// The kind of a group code decides the type in which the XRECORD reader stores its value, so a
// border moved by one code would change the type of the entries next to it.
TEST(XrecordValueKinds, RangeBorders) {
  using K = XrecordValueKind;
  // A range is given by its first and last code: 59 is still Real and 60 already Int16. Single
  // codes cut out of a range, such as 5 between the text codes 4 and 6, are listed with their
  // neighbours. Negative codes down to the smallest int32_t count as handles.
  const std::pair<int32_t, K> cases[] = {
      {-1, K::Handle},
      {std::numeric_limits<int32_t>::min(), K::Handle},
      {0, K::Text},
      {4, K::Text},
      {5, K::Handle},
      {6, K::Text},
      {9, K::Text},
      {10, K::Point},
      {20, K::Point},
      {37, K::Point},
      {38, K::Real},
      {59, K::Real},
      {60, K::Int16},
      {79, K::Int16},
      {80, K::Int32},
      {99, K::Int32},
      {100, K::Text},
      {102, K::Text},
      {103, K::Other},
      {104, K::Other},
      {105, K::Handle},
      {106, K::Other},
      {109, K::Other},
      {110, K::Point},
      {139, K::Point},
      {140, K::Real},
      {149, K::Real},
      {150, K::Int64},
      {169, K::Int64},
      {170, K::Int16},
      {179, K::Int16},
      {180, K::Other},
      {209, K::Other},
      {210, K::Point},
      {269, K::Point},
      {270, K::Int16},
      {279, K::Int16},
      {280, K::Int8},
      {289, K::Int8},
      {290, K::Boolean},
      {299, K::Boolean},
      {300, K::Text},
      {309, K::Text},
      {310, K::Binary},
      {319, K::Binary},
      {320, K::Handle},
      {329, K::Handle},
      {330, K::ObjectPointer},
      {369, K::ObjectPointer},
      {370, K::Int16},
      {389, K::Int16},
      {390, K::Handle},
      {399, K::Handle},
      {400, K::Int16},
      {409, K::Int16},
      {410, K::Text},
      {419, K::Text},
      {420, K::Int32},
      {429, K::Int32},
      {430, K::Text},
      {439, K::Text},
      {440, K::Int32},
      {459, K::Int32},
      {460, K::Real},
      {469, K::Real},
      {470, K::Text},
      {479, K::Text},
      {480, K::Handle},
      {481, K::Handle},
      {482, K::Other},
      {998, K::Other},
      {999, K::Text},
      {1003, K::Text},
      {1004, K::Binary},
      {1005, K::Handle},
      {1006, K::Other},
      {1009, K::Other},
      {1010, K::Point},
      {1039, K::Point},
      {1040, K::Real},
      {1042, K::Real},
      {1043, K::Point},
      {1069, K::Point},
      {1070, K::Int16},
      {1071, K::Int32},
      {1072, K::Other},
      {2000, K::Other},
  };
  for (const auto& [code, kind] : cases) EXPECT_EQ(xrecord_value_kind(code), kind) << code;
}

// The groups ahead of the marker fill the header fields, and those after it become entries in file
// order. The first AcDbXrecord marker and the cloning flag leave no entry, while the later
// OtherMarker and the closing brace do, as plain text.
TEST(XRecordReader, DataGroupsBecomeTypedEntries) {
  const XRecord r = xrecord_of(DxfBuilder()
                                   .add(5, "2F")
                                   .add(102, "{ACAD_REACTORS")
                                   .add(330, "A1")
                                   .add(102, "{ACAD_XDICTIONARY")  // replaces the open group
                                   .add(360, "B1")
                                   .add(102, "}")
                                   .add(330, "C1")
                                   .add(100, "AcDbXrecord")
                                   .add(280, "3")
                                   .add(1, " text ")
                                   .add(70, " 5 ")
                                   .add(70, "x")
                                   .add(70, "40000")
                                   .add(90, "-7")
                                   .add(160, "9000000000")
                                   .add(281, "+200")
                                   .add(282, "-1")
                                   .add(290, "2")
                                   .add(40, "1.5")
                                   .add(10, "1")
                                   .add(20, "2")
                                   .add(30, "3")
                                   .add(1010, "4")
                                   .add(1020, "5")
                                   .add(11, "6")
                                   .add(31, "7")
                                   .add(330, "D1")
                                   .add(340, " e1 ")
                                   .add(350, "F1")
                                   .add(360, "zz")
                                   .add(1005, "77")
                                   .add(310, "0A1")
                                   .add(310, "ZZ0B")
                                   .add(102, "}")
                                   .add(100, "OtherMarker")
                                   .add(280, "9"));
  EXPECT_EQ(r.handle, 0x2Fu);
  // The reactor group is never closed. Opening the extension dictionary group ends it, so B1 goes
  // to xdictionary and not to the reactors, and the single brace ends both.
  EXPECT_EQ(r.reactors, (std::vector<Handle>{0xA1}));
  EXPECT_EQ(r.xdictionary, std::optional<Handle>(0xB1));
  // C1 comes after the closing brace and before the data, which makes it the owner. The 330 with
  // D1 comes among the data and becomes an entry instead.
  EXPECT_EQ(r.owner, 0xC1u);
  // A value that does not fit the type of its code is kept as text, so nothing is lost: 70 with
  // "40000" is beyond 32767 and 282 with "-1" is below 0. Blanks around a number or a handle are
  // dropped, but those in a text value stay.
  const std::vector<XRecordEntry> want = {
      {std::string(" text "), 1},
      {int16_t{5}, 70},
      {std::string("x"), 70},
      {std::string("40000"), 70},
      {int32_t{-7}, 90},
      {int64_t{9000000000}, 160},
      {uint8_t{200}, 281},
      {std::string("-1"), 282},
      {true, 290},
      {1.5, 40},
      {Vector3{1, 2, 3}, 10},
      {Vector3{4, 5, 0}, 1010},
      {Vector3{6, 0, 0}, 11},
      {Vector3{7, 0, 0}, 31},
      {Handle{0xD1}, 330},
      {Handle{0xE1}, 340},
      {Handle{0xF1}, 350},
      {std::string("zz"), 360},
      {Handle{0x77}, 1005},
      {std::vector<uint8_t>{0x0A}, 310},
      {std::vector<uint8_t>{0x0B}, 310},
      {std::string("}"), 102},
      {std::string("OtherMarker"), 100},
      {uint8_t{9}, 280},
  };
  // Points are gathered from groups that follow in step: 10, 20, 30 give {1, 2, 3}, and 1010, 1020
  // give {4, 5, 0}. After 11 the next code would have to be 21, so 31 closes that point with {6,
  // 0, 0} and starts one of its own, {7, 0, 0}.
  EXPECT_EQ(r.entries, want);
  EXPECT_EQ(r.cloning, 3) << "the first 280 after the marker";
  // Only codes of the ObjectPointer kind add a reference: 330, 340 and 350 do, each with its own
  // reference kind. The handle under 1005 is an entry without a reference, and the 360 with "zz"
  // gave no handle to refer to.
  EXPECT_EQ(r.references, (std::vector<XRecordReference>{{0xD1, ReferenceKind::SoftPointer},
                                                         {0xE1, ReferenceKind::HardPointer},
                                                         {0xF1, ReferenceKind::SoftOwner}}));
  // The bytes of all binary groups are joined here in file order, besides standing in their own
  // entries. In "0A1" the odd last digit is dropped, and in "ZZ0B" the pair that is not
  // hexadecimal is passed over.
  EXPECT_EQ(r.binary_data, (std::vector<uint8_t>{0x0A, 0x0B}));
}

// Angles (50 to 58) are written in degrees and held in radians, as a DWG record holds them; the
// reals next to them stay as written.
TEST(XRecordReader, AnglesAreHeldInRadians) {
  // The codes stand on both sides of the two borders of the angle range: 49 and 59 are plain
  // reals, 50 and 58 are angles.
  const XRecord r =
      xrecord_of(DxfBuilder().add(49, "90").add(50, "90").add(58, " -45 ").add(59, "90").add(50, "x"));
  ASSERT_EQ(r.entries.size(), 5u);
  // Codes 49 and 59 keep 90, 50 turns 90 degrees into pi/2, and 58 turns -45 degrees into -pi/4.
  // The fifth entry holds no number and is checked apart from these.
  const double want[] = {90.0, 1.5707963267948966, -0.7853981633974483, 90.0};
  for (std::size_t i = 0; i < 4; ++i) {
    const double* value = std::get_if<double>(&r.entries[i].value);
    // An entry that fell back to text holds no double, and get_if then gives null. The check has
    // to come before the value is read through the pointer.
    ASSERT_NE(value, nullptr) << r.entries[i].code;
    EXPECT_NEAR(*value, want[i], 1e-15) << r.entries[i].code;
  }
  EXPECT_EQ(r.entries[4], (XRecordEntry{std::string("x"), 50})) << "an angle that does not read stays text";
}

// From R2000 on the first 280 after the marker is the cloning flag. R13 and R14 write none: each of
// their 280s is data, and the record keeps existing records (1), as one that stores no flag does in
// every version and as a dictionary without one does.
TEST(XRecordReader, TheFirst280AfterTheMarkerIsTheCloningFlag) {
  const XRecordEntry a{std::string("a"), 1};
  // The same body is read as R13 and as R14. From R2000 on its 280 with 9 would be taken as the
  // flag and be missing from the entries.
  const DxfBuilder r14_data =
      DxfBuilder().add(100, "AcDbXrecord").add(1, "a").add(280, "9").add(70, "3").add(280, "2");
  const std::vector<XRecordEntry> r14_entries = {a, {uint8_t{9}, 280}, {int16_t{3}, 70}, {uint8_t{2}, 280}};
  // The first 280 after the marker uses up the place of the flag even when its value is bad: after
  // "x" the next 280 with 2 is data. A second AcDbXrecord marker does not open that place again,
  // so the 280 with 1 behind it is data too.
  struct Case {
    const char* why;
    DxfBuilder body;
    uint8_t cloning;
    std::vector<XRecordEntry> entries;
    // The last two fields have defaults, so a case names a version or asks for text only where
    // that matters to it.
    DwgVersion version = DwgVersion::AC1015;
    bool text_only = false;  // binary DXF stores a 280 that is no number as 0
  } cases[] = {
      {"a flag outside 0 to 5 gives 0", DxfBuilder().add(100, "AcDbXrecord").add(280, "9"), 0, {}},
      {"a flag that is no number is dropped and leaves the default",
       DxfBuilder().add(100, "AcDbXrecord").add(280, "x").add(280, "2"),
       1,
       {{uint8_t{2}, 280}},
       DwgVersion::AC1015,
       true},
      {"later 280s are data",
       DxfBuilder()
           .add(100, "AcDbXrecord")
           .add(1, "a")
           .add(280, "4")
           .add(280, "5")
           .add(100, "AcDbXrecord")
           .add(280, "1"),
       4,
       {a, {uint8_t{5}, 280}, {uint8_t{1}, 280}}},
      {"without the marker a 280 is data", DxfBuilder().add(1, "a").add(280, "2"), 1, {a, {uint8_t{2}, 280}}},
      {"R14 writes no flag: every 280 is data", r14_data, 1, r14_entries, DwgVersion::AC1014},
      {"R13 writes no flag either", r14_data, 1, r14_entries, DwgVersion::AC1012},
      {"a drawing without a known version reads the flag",
       DxfBuilder().add(100, "AcDbXrecord").add(280, "3"),
       3,
       {},
       DwgVersion::Unknown},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      // In binary the unreadable flag would arrive as 0, a valid cloning value, and the record
      // would not keep the default of 1 that the case expects.
      if (form == DxfForm::Binary && c.text_only) continue;
      const XRecord r = xrecord_of(c.body, form, c.version);
      EXPECT_EQ(r.cloning, c.cloning) << c.why << " / " << orvane::testing::dxf_form_name(form);
      EXPECT_EQ(r.entries, c.entries) << c.why;
    }
  }
}

TEST(XRecordReader, UnknownCodesAndPointsAtTheEnd) {
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // The body ends while the point is still open: 10 and 20 have come, but no 30. The reader has
    // to store it at the end of the record, with 0 for z, or the last entry would be missing.
    const XRecord r = xrecord_of(DxfBuilder().add(1, "a").add(360, "1A").add(10, "1.5").add(20, "2.5"), form);
    EXPECT_EQ(r.entries, (std::vector<XRecordEntry>{
                             {std::string("a"), 1}, {Handle{0x1A}, 360}, {Vector3{1.5, 2.5, 0}, 10}}));
    // The 360 completes the four reference kinds, beside the three of the test above.
    EXPECT_EQ(r.references, (std::vector<XRecordReference>{{0x1A, ReferenceKind::HardOwner}}));
  }
  // Code 200 belongs to no typed range and is of the kind Other. Its value is kept as text under
  // its own code, and reading goes on with the 70 behind it.
  const XRecord unknown = xrecord_of(DxfBuilder().add(200, "odd").add(70, "1"));
  EXPECT_EQ(unknown.entries.front(), (XRecordEntry{std::string("odd"), 200}));
  EXPECT_EQ(xrecord_of(DxfBuilder().add(1, "no handle")).handle, 0u);
}

TEST(GroupReader, MembersFlagsAndOwner) {
  const auto read = [](const DxfBuilder& body, DxfForm form = DxfForm::Text) {
    return read_body(
        body, [](DxfCodeReader& r) { return read_group(r); }, form);
  };
  for (const DxfForm form : kBodyForms) {
    const Group g = read(DxfBuilder()
                             .add(5, "40")
                             .add(102, "{ACAD_REACTORS")
                             .add(330, "D")
                             .add(102, "}")
                             .add(330, "E")
                             .add(100, "AcDbGroup")
                             .add(300, "Superhatch")
                             .add(70, "1")
                             .add(71, "0")
                             .add(340, "A")
                             .add(340, "A")
                             .add(340, "zz")
                             .add(340, "B"),
                         form);
    EXPECT_EQ(g.handle, 0x40u);
    EXPECT_EQ(g.owner_handle, 0xEu) << "the last good 330 wins, reactors included";
    EXPECT_EQ(g.description, "Superhatch");
    // The members stay as listed: the repeated A is kept twice, and the handle that does not read
    // is left out without ending the list.
    EXPECT_EQ(g.entity_handles, (std::vector<Handle>{0xA, 0xA, 0xB}));
    EXPECT_EQ(g.unnamed, 1);
    EXPECT_FALSE(g.selectable);
    // The record reader leaves the name empty, because the name is not in the record. It is filled
    // in when the whole OBJECTS section is read.
    EXPECT_TRUE(g.name.empty());
  }
  // With neither 70 nor 71 in the record the defaults stay, and they differ: unnamed is off, but
  // selectable is on.
  const Group plain = read(DxfBuilder().add(300, "x"));
  EXPECT_EQ(plain.unnamed, 0);
  EXPECT_TRUE(plain.selectable) << "a group is selectable unless 71 says not";
}

TEST(ScaleReader, DefaultsAreTheUnitScale) {
  const auto read = [](const DxfBuilder& body) {
    return read_body(body, [](DxfCodeReader& r) { return read_scale(r); });
  };
  // The record has no name and its only scale value is unreadable, so everything but the handle
  // must come from the defaults, which together describe 1:1.
  const Scale unit = read(DxfBuilder().add(5, "A0").add(140, "abc"));
  EXPECT_EQ(unit.name, "1:1");
  EXPECT_EQ(unit.paper_units, 1.0) << "a 140 that is no number leaves the default";
  EXPECT_EQ(unit.drawing_units, 1.0);
  EXPECT_TRUE(unit.is_unit_scale);
  EXPECT_FALSE(unit.is_temporary);
  // One paper unit stands for 50 drawing units here: 140 holds the paper side and 141 the drawing
  // side.
  const Scale fifty = read(DxfBuilder()
                               .add(5, "A1")
                               .add(330, "A0")
                               .add(70, "0")
                               .add(300, "1:50")
                               .add(140, "1.0")
                               .add(141, "50.0")
                               .add(290, "0"));
  EXPECT_EQ(fifty.name, "1:50");
  EXPECT_EQ(fifty.drawing_units, 50.0);
  EXPECT_EQ(fifty.owner_handle, 0xA0u);
  EXPECT_FALSE(fifty.is_unit_scale);
}

TEST(DbColorReader, TheTrueColourWinsOverTheColourNumber) {
  const auto read = [](const DxfBuilder& body, DxfForm form) {
    return read_body(
        body, [](DxfCodeReader& r) { return read_db_color(r); }, form);
  };
  // The 420 packs red, green and blue into one number: 16711935 is 0xFF00FF and gives (255, 0,
  // 255), while 255 is 0x0000FF and gives (0, 0, 255). The order of 62 and 420 must not matter, so
  // both orders are tried. A record with neither is by layer.
  struct Case {
    const char* why;
    DxfBuilder body;
    EntityColor want;
  } cases[] = {
      {"no colour groups", DxfBuilder().add(5, "B0").add(330, "B1"), EntityColor::by_layer()},
      {"a colour number", DxfBuilder().add(62, "5"), EntityColor::from_index(5)},
      {"420 after 62", DxfBuilder().add(62, "5").add(420, "16711935"), EntityColor::from_rgb(255, 0, 255)},
      {"420 before 62", DxfBuilder().add(420, "255").add(62, "5"), EntityColor::from_rgb(0, 0, 255)},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      EXPECT_EQ(read(c.body, form).color, c.want) << c.why << " / " << orvane::testing::dxf_form_name(form);
    }
  }
  // Here the texts are checked: group 1 is the name of the colour and group 2 the name of the book
  // it comes from.
  const DbColor named =
      read(DxfBuilder().add(5, "B0").add(330, "B1").add(1, "RAL 1000").add(2, "RAL CLASSIC"), DxfForm::Text);
  EXPECT_EQ(named.handle, 0xB0u);
  EXPECT_EQ(named.owner, 0xB1u);
  EXPECT_EQ(named.color_name, "RAL 1000");
  EXPECT_EQ(named.book_name, "RAL CLASSIC");
}

TEST(ImageDefinitionReader, PixelCountsSaturate) {
  const auto read = [](const DxfBuilder& body) {
    return read_body(body, [](DxfCodeReader& r) { return read_image_definition(r); });
  };
  // The count is written as a real and held in 32 bits without a sign. The fraction is cut off, so
  // 640.9 gives 640. Negative values and nan give 0, and values above the range give 4294967295.
  // Converting such values directly would be undefined in C++, so the limits have to be applied
  // first.
  const std::pair<const char*, uint32_t> widths[] = {
      {"640.9", 640}, {"-5.0", 0}, {"1e20", 4294967295u}, {"nan", 0}, {"4294967295.5", 4294967295u},
      {"abc", 7}};
  for (const auto& [text, want] : widths) {
    // The first 10 sets the width to 7, so that a value that was ignored can be told from one that
    // was read as 0: "abc" leaves the 7, but "nan" replaces it with 0.
    EXPECT_EQ(read(DxfBuilder().add(10, "7").add(10, text)).width, want) << text;
  }
  // Groups 10 and 20 are the size of the image in pixels, and 11 and 21 the size of one pixel. The
  // two pairs land in separate fields.
  const ImageDefinition d = read(DxfBuilder()
                                     .add(5, "C0")
                                     .add(330, "C1")
                                     .add(90, "0")
                                     .add(1, "C:\\images\\site plan.png")
                                     .add(10, "300.0")
                                     .add(20, "168.0")
                                     .add(11, "0.5")
                                     .add(21, "0.25")
                                     .add(280, "1")
                                     .add(281, "2"));
  EXPECT_EQ(d.file_name, "C:\\images\\site plan.png");
  EXPECT_EQ(d.handle, 0xC0u);
  EXPECT_EQ(d.owner, 0xC1u);
  EXPECT_EQ(d.width, 300u);
  EXPECT_EQ(d.height, 168u);
  EXPECT_EQ(d.pixel_width, 0.5);
  EXPECT_EQ(d.pixel_height, 0.25);
  EXPECT_TRUE(d.loaded);
  // Without a 280 the image counts as not loaded.
  EXPECT_FALSE(read(DxfBuilder()).loaded);
}

// The class version (90) and the resolution units (281) are kept, as a DWG record keeps them.
TEST(ImageDefinitionReader, ClassVersionAndResolutionUnits) {
  // Units outside 0 to 255 leave the last good value, so 2, 300, -1 still gives 2 and not a value
  // cut down to a byte. Blanks in front of a number are accepted, unlike those in front of a
  // dictionary handle.
  struct Case {
    const char* why;
    DxfBuilder body;
    int32_t class_version;
    uint8_t resolution_units;
  } cases[] = {
      {"none written", DxfBuilder().add(1, "a.png"), 0, 0},
      {"inches", DxfBuilder().add(90, "1").add(281, "5"), 1, 5},
      {"centimetres, right-aligned as text DXF writes them",
       DxfBuilder().add(90, "     0").add(281, "     2"), 0, 2},
      {"units outside a byte are ignored", DxfBuilder().add(281, "2").add(281, "300").add(281, "-1"), 0, 2},
      {"values that are no numbers are ignored", DxfBuilder().add(90, "v").add(281, "x"), 0, 0},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      const ImageDefinition d = read_body(
          c.body, [](DxfCodeReader& r) { return read_image_definition(r); }, form);
      EXPECT_EQ(d.class_version, c.class_version) << c.why << " / " << orvane::testing::dxf_form_name(form);
      EXPECT_EQ(d.resolution_units, c.resolution_units)
          << c.why << " / " << orvane::testing::dxf_form_name(form);
    }
  }
}

TEST(SmallFixedObjects, HandleOwnerAndTheirIntegers) {
  // One function reads four kinds of record, and the name passed to it selects the kind. The
  // lambda keeps that name as a view, which is fine because read_body runs before the call
  // returns.
  const auto read = [](std::string_view name, const DxfBuilder& body) {
    return read_body(body, [name](DxfCodeReader& r) { return read_small_fixed_object(r, name); });
  };
  // The object is kept in a variable because r points into it. A pointer taken from the temporary
  // result would dangle after the statement.
  const Object raster =
      read("RASTERVARIABLES",
           DxfBuilder().add(5, "D0").add(330, "C").add(90, "0").add(70, "2").add(71, "0").add(72, "5"));
  const RasterVariables* r = raster.get_if<RasterVariables>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->handle, 0xD0u);
  EXPECT_EQ(r->owner, 0xCu);
  EXPECT_EQ(r->class_version, 0);
  EXPECT_EQ(r->display_frame, 2);
  EXPECT_EQ(r->display_quality, 0);
  EXPECT_EQ(r->units, 5);
  // Here the record is copied out as a value, so it outlives the temporary object it came from.
  const RasterVariables defaults =
      read("RASTERVARIABLES", DxfBuilder().add(70, "40000")).get<RasterVariables>();
  // 40000 is above 32767, the largest 16-bit value, so the 70 is dropped as a whole. The other
  // fields are not written at all and show their own defaults.
  EXPECT_EQ(defaults.display_frame, 1) << "a 70 beyond 16 bits leaves the default";
  EXPECT_EQ(defaults.display_quality, 1);
  EXPECT_EQ(defaults.units, 0);

  // The frame default is 0 for wipeouts, while it is 1 for raster images as seen above, so the two
  // records cannot share their default values.
  EXPECT_EQ(read("WIPEOUTVARIABLES", DxfBuilder()).get<WipeoutVariables>().display_frame, 0);
  EXPECT_EQ(read("WIPEOUTVARIABLES", DxfBuilder().add(70, "1")).get<WipeoutVariables>().display_frame, 1);

  const ImageDefinitionReactor reactor =
      read("IMAGEDEF_REACTOR", DxfBuilder().add(5, "D1").add(330, "1").add(90, "2").add(330, "E0"))
          .get<ImageDefinitionReactor>();
  EXPECT_EQ(reactor.handle, 0xD1u);
  EXPECT_EQ(reactor.owner, 0xE0u) << "the last good 330 is the owner";

  const PlaceHolder holder =
      read("ACDBPLACEHOLDER", DxfBuilder().add(5, "D2").add(330, "+f")).get<PlaceHolder>();
  // The owner text "+f" shows that a sign and small letters are accepted in the handles of these
  // records too.
  EXPECT_EQ(holder.handle, 0xD2u);
  EXPECT_EQ(holder.owner, 0xFu);
}

// The result is kept beside the document, so a test can check that the section was read before it
// looks at the objects.
struct SectionRead {
  Document document;
  Result<void> result;
};

// The body starts with the group 0 of its first record, without the section header, and has to
// bring its own ENDSEC. The context is built on the local reader, so both must live until the read
// is done.
SectionRead read_section(const DxfBuilder& body, DxfForm form = DxfForm::Text) {
  SectionRead read;
  DxfCodeReader reader = orvane::testing::dxf_code_reader(body, form);
  SectionContext context{reader};
  read.result = read_objects_section(context, read.document);
  return read;
}

// Null stands for two cases, no object under the handle and an object of another kind. The pointer
// leads into the document, so the document must outlive it.
template <class T>
const T* object_at(const Document& document, Handle handle) {
  const auto found = document.objects.find(handle);
  return found == document.objects.end() ? nullptr : found->second.get_if<T>();
}

// In the last case B1 has an owner and B2 is of the kind with a default, so both are passed over,
// and A1 becomes the root although it comes third. The position in the file matters only among
// dictionaries that qualify.
TEST(ObjectsSection, TheFirstOwnerlessDictionaryWithAHandleIsTheRoot) {
  struct Case {
    const char* why;
    DxfBuilder body;
    Handle root;
  } cases[] = {
      {"the root", DxfBuilder().add(0, "DICTIONARY").add(5, "C").add(3, "ACAD_GROUP").add(350, "D"), 0xC},
      {"an owner of 0 is no owner", DxfBuilder().add(0, "DICTIONARY").add(5, "C").add(330, "0"), 0xC},
      {"a later owner-less dictionary does not replace it",
       DxfBuilder().add(0, "DICTIONARY").add(5, "A1").add(0, "DICTIONARY").add(5, "A2"), 0xA1},
      {"nor does one without a handle",
       DxfBuilder().add(0, "DICTIONARY").add(5, "A1").add(0, "DICTIONARY").add(3, "X").add(350, "1"), 0xA1},
      {"owned dictionaries and dictionaries with default never become the root",
       DxfBuilder()
           .add(0, "DICTIONARY")
           .add(5, "B1")
           .add(330, "A1")
           .add(0, "ACDBDICTIONARYWDFLT")
           .add(5, "B2")
           .add(0, "DICTIONARY")
           .add(5, "A1"),
       0xA1},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kBodyForms) {
      // ENDSEC is added to a copy, because the case is constant and its body is used again for the
      // next form.
      SectionRead read = read_section(DxfBuilder(c.body).add(0, "ENDSEC"), form);
      ASSERT_TRUE(read.result) << read.result.error().to_string();
      EXPECT_EQ(read.document.header.named_objects_dictionary_handle, c.root) << c.why;
    }
  }
  SectionRead none =
      read_section(DxfBuilder().add(0, "DICTIONARY").add(3, "X").add(350, "1").add(0, "ENDSEC"));
  // The header is compared with that of a fresh document and not with a number, so the check holds
  // whatever the default is: the read must simply leave it alone.
  EXPECT_EQ(none.document.header.named_objects_dictionary_handle,
            Document().header.named_objects_dictionary_handle)
      << "a dictionary without a handle does not become the root";
}

// A GROUP record carries no name: it takes the one under which the group dictionary lists it.
TEST(ObjectsSection, GroupsTakeTheirNamesFromTheGroupDictionary) {
  // The names are found in two steps: the root 0xC lists ACAD_GROUP under 0xD, and dictionary 0xD
  // lists DOORS under 0x12 and WINDOWS under 0x13. Each name then goes to the group with that
  // handle.
  const DxfBuilder body = DxfBuilder()
                              .add(0, "DICTIONARY")
                              .add(5, "C")
                              .add(3, "ACAD_GROUP")
                              .add(350, "D")
                              .add(0, "DICTIONARY")
                              .add(5, "D")
                              .add(330, "C")
                              .add(3, "DOORS")
                              .add(350, "12")
                              .add(3, "WINDOWS")
                              .add(350, "13")
                              .add(0, "GROUP")
                              .add(5, "12")
                              .add(330, "D")
                              .add(0, "GROUP")
                              .add(5, "13")
                              .add(330, "D")
                              .add(0, "GROUP")  // listed nowhere
                              .add(5, "14")
                              .add(0, "ENDSEC");
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const SectionRead read = read_section(body, form);
    ASSERT_TRUE(read.result) << read.result.error().to_string();
    // Group 0x14 is in no dictionary. It must still be stored, with an empty name, and must not
    // take one from its neighbours.
    for (const auto& [handle, name] :
         {std::pair<Handle, std::string>{0x12, "DOORS"}, std::pair<Handle, std::string>{0x13, "WINDOWS"},
          std::pair<Handle, std::string>{0x14, ""}}) {
      const Group* group = object_at<Group>(read.document, handle);
      ASSERT_NE(group, nullptr);
      EXPECT_EQ(group->name, name);
    }
  }
}

TEST(ObjectsSection, EveryCommonKindIsStoredUnderItsHandle) {
  // Each record holds nothing but its handle, so the test also shows that no kind needs further
  // groups to be stored. The handles are all different, since the lookups below tell the records
  // apart by handle and type.
  const DxfBuilder body = DxfBuilder()
                              .add(0, "DICTIONARY")
                              .add(5, "C")
                              .add(0, "ACDBDICTIONARYWDFLT")
                              .add(5, "10")
                              .add(0, "XRECORD")
                              .add(5, "11")
                              .add(0, "GROUP")
                              .add(5, "12")
                              .add(0, "SCALE")
                              .add(5, "13")
                              .add(0, "DBCOLOR")
                              .add(5, "14")
                              .add(0, "IMAGEDEF")
                              .add(5, "15")
                              .add(0, "RASTERVARIABLES")
                              .add(5, "16")
                              .add(0, "WIPEOUTVARIABLES")
                              .add(5, "17")
                              .add(0, "IMAGEDEF_REACTOR")
                              .add(5, "18")
                              .add(0, "ACDBPLACEHOLDER")
                              .add(5, "19")
                              .add(0, "ENDSEC");
  for (const DxfForm form : kBodyForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const SectionRead read = read_section(body, form);
    ASSERT_TRUE(read.result) << read.result.error().to_string();
    EXPECT_NE(object_at<Dictionary>(read.document, 0xC), nullptr);
    EXPECT_NE(object_at<DictionaryWithDefault>(read.document, 0x10), nullptr);
    EXPECT_NE(object_at<XRecord>(read.document, 0x11), nullptr);
    EXPECT_NE(object_at<Group>(read.document, 0x12), nullptr);
    EXPECT_NE(object_at<Scale>(read.document, 0x13), nullptr);
    EXPECT_NE(object_at<DbColor>(read.document, 0x14), nullptr);
    EXPECT_NE(object_at<ImageDefinition>(read.document, 0x15), nullptr);
    EXPECT_NE(object_at<RasterVariables>(read.document, 0x16), nullptr);
    EXPECT_NE(object_at<WipeoutVariables>(read.document, 0x17), nullptr);
    EXPECT_NE(object_at<ImageDefinitionReactor>(read.document, 0x18), nullptr);
    EXPECT_NE(object_at<PlaceHolder>(read.document, 0x19), nullptr);
    // A record that is skipped leaves a note, as the next test shows, so an empty list means that
    // none of them was dropped on the way.
    EXPECT_TRUE(read.document.notes.entries.empty());
  }
}

TEST(ObjectsSection, ADamagedCommonRecordIsSkippedAndTheNextIsRead) {
  // The groups are written out as text because the damage is in a group code: "3x0" is no integer.
  // It stands in the middle of the GROUP, after its handle was read and before a member that is
  // sound.
  const std::string text =
      "  0\nXRECORD\n  5\n1A\n  1\nfirst\n"
      "  0\nGROUP\n  5\n1B\n3x0\nbad code\n340\nA\n"
      "  0\nSCALE\n  5\n1C\n300\n1:2\n"
      "  0\nENDSEC\n";
  Document document;
  DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes(text));
  SectionContext context{reader};
  // The read as a whole succeeds. Damage within one record costs that record only, as reading goes
  // on at the next group 0, the start of the SCALE.
  ASSERT_TRUE(read_objects_section(context, document));
  EXPECT_NE(object_at<XRecord>(document, 0x1A), nullptr);
  EXPECT_EQ(object_at<Group>(document, 0x1B), nullptr) << "the partial record is dropped";
  const Scale* scale = object_at<Scale>(document, 0x1C);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->name, "1:2");
  ASSERT_EQ(document.notes.entries.size(), 1u);
  // Searching from position 0 only makes rfind a test for the start of the text. The reason given
  // after the record name is left open, so its wording can change without breaking this test.
  EXPECT_EQ(document.notes.entries[0].text.rfind("Object could not be read and was skipped: GROUP: ", 0), 0u)
      << document.notes.entries[0].text;
}

// Objects whose handles collide with entity handles are renumbered after the read; every reference
// that the dictionaries and extension records hold follows them, and the image definition's path
// still reaches its image.
TEST(CommonObjectsHandleRepair, ReferencesFollowRenumberedObjects) {
  // Handles 120 and 121 are each used by a LINE and by an object, so the number alone does not say
  // what a reference means. The references to them are spread over the kinds of field that can
  // hold one: owner, reactor, extension dictionary, dictionary entry, record data, default entry,
  // group member and image definition.
  const DxfBuilder file = DxfBuilder()
                              .section("ENTITIES")
                              .add(0, "LINE")
                              .add(5, "120")
                              .add(8, "0")
                              .add(0, "LINE")
                              .add(5, "121")
                              .add(8, "0")
                              .add(0, "IMAGE")
                              .add(5, "122")
                              .add(8, "0")
                              .add(340, "121")
                              .end_section()
                              .section("OBJECTS")
                              .add(0, "DICTIONARY")
                              .add(5, "C")
                              .add(3, "DATA")
                              .add(360, "120")
                              .add(3, "DEFAULTS")
                              .add(350, "130")
                              .add(0, "XRECORD")  // collides with the first LINE
                              .add(5, "120")
                              .add(330, "C")
                              .add(1, "moved")
                              .add(0, "XRECORD")
                              .add(5, "140")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "120")
                              .add(102, "}")
                              .add(102, "{ACAD_XDICTIONARY")
                              .add(360, "120")
                              .add(102, "}")
                              .add(330, "120")
                              .add(340, "120")
                              .add(1005, "120")
                              .add(0, "ACDBDICTIONARYWDFLT")
                              .add(5, "130")
                              .add(330, "120")
                              .add(3, "A")
                              .add(350, "120")
                              .add(340, "120")
                              .add(0, "IMAGEDEF")  // collides with the second LINE
                              .add(5, "121")
                              .add(1, "pictures/site.png")
                              .add(10, "300.0")
                              .add(20, "168.0")
                              .add(0, "GROUP")
                              .add(5, "141")
                              .add(340, "120")
                              .end_section()
                              .eof();
  // The whole file is read here and not just the section, because a collision shows only when
  // entities and objects are both known.
  for (const DxfForm form : orvane::testing::kAllDxfForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(file, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const Document& document = outcome->document;
    // The new handles are not fixed by the test, so the two objects are found by what they hold:
    // the text "moved" in the first entry, and the type ImageDefinition. The value 0 means not
    // found.
    Handle moved = 0;
    Handle definition = 0;
    for (const auto& [handle, object] : document.objects) {
      const XRecord* record = object.get_if<XRecord>();
      // The test for an empty list must come first, as entries[0] does not exist in a record
      // without data.
      if (record != nullptr && !record->entries.empty() &&
          record->entries[0].value == XRecordValue(std::string("moved")))
        moved = handle;
      if (object.holds<ImageDefinition>()) definition = handle;
    }
    ASSERT_NE(moved, 0u);
    ASSERT_NE(definition, 0u);
    EXPECT_NE(moved, 0x120u) << "the LINE keeps 0x120, the extension record moves";
    EXPECT_NE(definition, 0x121u);
    EXPECT_EQ(document.entity(0x120)->kind(), EntityKind::Line);

    const Dictionary* root = object_at<Dictionary>(document, 0xC);
    ASSERT_NE(root, nullptr);
    // DATA was written as 120 and follows the record to its new handle. DEFAULTS names 0x130,
    // which collides with nothing and stays.
    EXPECT_EQ(root->entries, (Entries{{"DATA", moved}, {"DEFAULTS", 0x130}}));

    const XRecord* referring = object_at<XRecord>(document, 0x140);
    ASSERT_NE(referring, nullptr);
    // The 330 with 120 stands ahead of the data and is therefore the owner. It moves with the
    // record, as do the reactor and the extension dictionary below.
    EXPECT_EQ(referring->owner, moved);
    EXPECT_EQ(referring->reactors, (std::vector<Handle>{moved}));
    EXPECT_EQ(referring->xdictionary, std::optional<Handle>(moved));
    // The value under 1005 has to move as well, though it is in no reference list. Following the
    // references alone would leave 0x120 in this entry, which is now the handle of a LINE.
    EXPECT_EQ(referring->entries, (std::vector<XRecordEntry>{{moved, 340}, {moved, 1005}}));
    EXPECT_EQ(referring->references, (std::vector<XRecordReference>{{moved, ReferenceKind::HardPointer}}));

    const DictionaryWithDefault* defaults = object_at<DictionaryWithDefault>(document, 0x130);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->owner, moved);
    EXPECT_EQ(defaults->entries, (Entries{{"A", moved}}));
    EXPECT_EQ(defaults->default_handle, moved) << "the default entry follows its object too";

    const Group* group = object_at<Group>(document, 0x141);
    ASSERT_NE(group, nullptr);
    // The group was written with the same 120 that moved everywhere above. What decides is the
    // field that holds the handle, not its number: a member means the LINE.
    EXPECT_EQ(group->entity_handles, (std::vector<Handle>{0x120}))
        << "a group lists entities, which keep their handles";

    const RasterImage* image = document.entity(0x122)->get_if<RasterImage>();
    ASSERT_NE(image, nullptr);
    // The image wrote 121 for its definition, a number that a LINE has too. Its 340 names an
    // object, so it goes with the definition to the new handle.
    EXPECT_EQ(image->image_def_handle, std::optional<Handle>(definition));
    // The IMAGE record has no path of its own. The name comes from the definition, so it is right
    // only if the link between the two survived the renumbering.
    EXPECT_EQ(image->image_name, "pictures/site.png");
  }
}

}  // namespace common_objects_test
}  // namespace korvidan
