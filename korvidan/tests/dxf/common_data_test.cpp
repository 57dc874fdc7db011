/*
 * Exercises the reading of data that records share: reactor and dictionary handles, brace groups
 * of applications, common entity fields and extended data, along with the decoding of SAT text and
 * the filling of connection slots. The helpers for handles and braces start behind the opening 102
 * group, and they take the closing brace but leave the next 0 group to be read again.
 * apply_common_entity_code gets a pair that is already read, may read on from the same reader, and
 * tells whether it used the pair. Most tests therefore check both the result and the pair that the
 * reader yields next.
 */
#include "korvidan/io/dxf/reader/section_reader/common_data.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/section_reader/sat_text.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace common_data_test {

using orvane::testing::DxfBuilder;

// The pair that the next read yields, as "code/value", or "end".
std::string next_of(DxfCodeReader& reader) {
  // This takes the pair from the reader, so a second call reports the one after it.
  Result<std::optional<CodePair>> next = reader.next_pair();
  if (!next) return "error";
  if (!*next) return "end";
  return std::to_string((*next)->code) + "/" + std::string((*next)->value);
}

TEST(ReactorHandlesTest, ReadableHandlesUpToTheClosingGroup) {
  // The list starts inside the group, because the caller has already read the 102 that opens it.
  // The unreadable handle and the 5 are passed over without ending the list.
  const std::vector<uint8_t> bytes = DxfBuilder()
                                         .add(330, "1A")
                                         .add(330, "zz")
                                         .add(5, "77")
                                         .add(330, "2B")
                                         .add(102, "}")
                                         .add(8, "0")
                                         .text_bytes();
  DxfCodeReader reader = DxfCodeReader::text(bytes);
  Result<std::vector<Handle>> handles = read_reactor_handles(reader);
  ASSERT_TRUE(handles);
  EXPECT_EQ(*handles, (std::vector<Handle>{0x1A, 0x2B}));
  // The closing brace is used up, so the 8 comes next.
  EXPECT_EQ(next_of(reader), "8/0");
}

TEST(ReactorHandlesTest, AnUnclosedGroupEndsAtTheNextRecord) {
  const std::vector<uint8_t> bytes =
      DxfBuilder().add(330, "1A").add(0, "LINE").add(5, "2").add(102, "}").text_bytes();
  DxfCodeReader reader = DxfCodeReader::text(bytes);
  Result<std::vector<Handle>> handles = read_reactor_handles(reader);
  ASSERT_TRUE(handles);
  EXPECT_EQ(*handles, (std::vector<Handle>{0x1A}));
  EXPECT_EQ(next_of(reader), "0/LINE") << "the next record is given back, not swallowed";
}

TEST(XdictionaryHandleTest, LastReadableHandleWins) {
  struct Case {
    DxfBuilder body;
    std::optional<Handle> want;
    // What next_of reports afterwards, which shows exactly how far the function has read.
    std::string after;
  };
  // An unreadable 360 does not erase an earlier handle, and a later readable one replaces it. A
  // brace at once gives no handle and leaves the 360 behind it alone. Without a brace the group
  // ends at the next 0 or at the end of the data, and the handle found so far is kept in both
  // cases.
  Case cases[] = {
      {DxfBuilder().add(360, "2B").add(102, "}").add(70, "1"), 0x2B, "70/1"},
      {DxfBuilder().add(360, "2B").add(360, "x").add(360, "3C").add(102, "}"), 0x3C, "end"},
      {DxfBuilder().add(102, "}").add(360, "4D"), std::nullopt, "360/4D"},
      {DxfBuilder().add(360, "2B").add(0, "ENDTAB"), 0x2B, "0/ENDTAB"},
      {DxfBuilder().add(360, "2B"), 0x2B, "end"},
  };
  for (Case& c : cases) {
    const std::vector<uint8_t> bytes = c.body.text_bytes();
    DxfCodeReader reader = DxfCodeReader::text(bytes);
    Result<std::optional<Handle>> handle = read_xdictionary_handle(reader);
    ASSERT_TRUE(handle);
    EXPECT_EQ(*handle, c.want);
    EXPECT_EQ(next_of(reader), c.after);
  }
}

TEST(ApplicationGroupTest, SkipsToItsClosingBraceOrTheNextRecord) {
  {
    // The closing brace is recognised with blanks around it.
    const std::vector<uint8_t> bytes =
        DxfBuilder().add(102, "{INNER").add(1, "x").add(102, " } ").add(8, "L").text_bytes();
    DxfCodeReader reader = DxfCodeReader::text(bytes);
    ASSERT_TRUE(skip_application_group(reader));
    EXPECT_EQ(next_of(reader), "8/L") << "nested groups are not counted; the first closing brace ends it";
  }
  {
    // With no brace before the next record, the 0 group stops the skipping and stays readable.
    const std::vector<uint8_t> bytes = DxfBuilder().add(1, "x").add(0, "CIRCLE").add(102, "}").text_bytes();
    DxfCodeReader reader = DxfCodeReader::text(bytes);
    ASSERT_TRUE(skip_application_group(reader));
    EXPECT_EQ(next_of(reader), "0/CIRCLE");
  }
}

TEST(BraceGroupTest, ReadErrorsArePassedOn) {
  // The third line stands where a group code is expected and is no number. The handle read before
  // it does not rescue the call: the whole result is the error.
  DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes("330\n1A\nbad\n"));
  EXPECT_FALSE(read_reactor_handles(reader));
}

TEST(SatTextTest, DecodesStoredLines) {
  // In these three bytes the stored value and its character add up to 159: 0x6C is 108 and the
  // digit 3 is 51, and the next two bytes give 2 and 1 in the same way.
  const std::vector<uint8_t> digits = {0x6C, 0x6D, 0x6E};
  EXPECT_EQ(decode_sat_line(digits), "321");
  // A caret followed by a blank and a letter loses the blank; the caret itself is mapped too.
  const std::vector<uint8_t> caret = {'^', ' ', '@', ' ', 'x'};
  // Only the blank directly behind the caret is lost; the one behind the @ stays. Comparing with
  // map_sat_characters keeps the test to the handling of blanks.
  EXPECT_EQ(decode_sat_line(caret), map_sat_characters("^@ x"));
  // Bytes above 0x7F are ISO 8859-1 characters and are not mapped.
  const std::vector<uint8_t> high = {0xE9};
  // 0xE9 becomes the two UTF-8 bytes of U+00E9.
  EXPECT_EQ(decode_sat_line(high), "\xC3\xA9");
  // The mapping is its own inverse, so applying it twice must give back the text, with characters
  // beyond ASCII left alone.
  EXPECT_EQ(map_sat_characters(map_sat_characters("body 1.5 \xC3\xA9")), "body 1.5 \xC3\xA9");
}

TEST(ConnectionsTest, SlotsBeyondTheListStayEmpty) {
  struct Connection {
    std::string name;
    int32_t id = 0;
  };
  const std::vector<Connection> list = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}};
  // Five entries meet four slots: the order is kept, slot 3 holds the fourth entry and the fifth
  // has no place.
  const auto four = connections4_from_list<Connection>(list);
  EXPECT_EQ(four[3].name, "d");
  // With only two entries given, the slots from index 2 on hold default values, here an empty name
  // and the id 0.
  const auto six = connections6_from_list<Connection>(std::span<const Connection>(list).first(2));
  EXPECT_EQ(six[1].id, 2);
  EXPECT_EQ(six[2].name, "");
  EXPECT_EQ(six[5].id, 0);
}

// Applies every pair of the groups to one EntityCommon, as a record reader passes on what it does
// not handle itself; the pairs that are not common are returned as "code/value".
std::vector<std::string> apply_all(const DxfBuilder& groups, EntityCommon& common) {
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups);
  std::vector<std::string> left;
  for (;;) {
    // EXPECT is used in this function because ASSERT returns without a value, which a function
    // with a result does not allow. The line that returns on a failed read is thus needed to keep
    // the loop from going on with an error.
    Result<std::optional<CodePair>> next = reader.next_pair();
    EXPECT_TRUE(next);
    if (!next || !*next) return left;
    // The reader goes along with the pair because a 102 or a 1001 makes the function read the
    // groups that follow. The loop then goes on behind them.
    Result<bool> applied = apply_common_entity_code(reader, **next, common);
    EXPECT_TRUE(applied);
    // False means that the pair is not common and belongs to the record reader.
    if (applied && !*applied)
      left.push_back(std::to_string((*next)->code) + "/" + std::string((*next)->value));
  }
}

TEST(CommonEntityCodeTest, CommonGroups) {
  EntityCommon common;
  const std::vector<std::string> left = apply_all(DxfBuilder()
                                                      .add(5, "2F")
                                                      .add(5, "xyz")  // no common group: left
                                                      .add(8, "Walls")
                                                      .add(6, "DASHED")
                                                      .add(48, "0.5")
                                                      .add(60, "1")
                                                      .add(62, "3")
                                                      .add(67, "1")
                                                      .add(330, "1F")
                                                      .add(347, "765")
                                                      .add(348, "A1")
                                                      .add(348, "A2")
                                                      .add(348, "A3")
                                                      .add(348, "A4")  // all three are set: ignored
                                                      .add(420, "16711680")
                                                      .add(430, "RED")
                                                      .add(370, "25"),
                                                  common);
  // Layer, colour number and line weight (8, 62, 370) come back to the caller too, while the true
  // colour 420 and the colour name 430 are used here.
  EXPECT_EQ(left, (std::vector<std::string>{"5/xyz", "8/Walls", "62/3", "370/25"}))
      << "a 5 after the handle is data of the record";
  EXPECT_EQ(common.handle, 0x2Fu);
  EXPECT_EQ(common.linetype, "DASHED");
  EXPECT_EQ(common.linetype_scale, 0.5);
  EXPECT_TRUE(common.invisible);
  EXPECT_EQ(common.entity_mode, 1);
  // Outside a brace group a 330 is the owner; inside the reactors group the same code is a
  // reactor, as a test below shows.
  EXPECT_EQ(common.owner, 0x1Fu);
  EXPECT_EQ(common.material(), 0x765u);
  EXPECT_EQ(common.material_flags, 3) << "a material given by handle, as a DWG record flags it";
  // The three 348 groups have the same code and are told apart only by their order: full, face,
  // then edge.
  EXPECT_EQ(common.full_visual_style(), 0xA1u);
  EXPECT_EQ(common.face_visual_style(), 0xA2u);
  EXPECT_EQ(common.edge_visual_style(), 0xA3u);
  // 16711680 is 0xFF0000, so red is 255 and the other two are 0.
  EXPECT_EQ(common.color, EntityColor::from_rgb(255, 0, 0));
  EXPECT_EQ(common.color_name(), "RED");
}

TEST(CommonEntityCodeTest, ValuesOutOfRangeChangeNothing) {
  EntityCommon common;
  // Each value fails for its own reason: 4294967296 is 2^32, 2 is not accepted as an entity mode,
  // 70000 exceeds 16 bits, and the last two are no number and no handle. What apply_all returns is
  // not looked at here.
  apply_all(DxfBuilder().add(420, "4294967296").add(67, "2").add(60, "70000").add(48, "x").add(347, "zz"),
            common);
  // Comparing the whole object also shows that no flag, such as the one for the material, was set
  // along the way.
  EXPECT_EQ(common, EntityCommon{});
}

TEST(CommonEntityCodeTest, Transparency) {
  struct Case {
    const char* value;
    uint8_t want;
  };
  // The low byte holds opacity and is turned round: 33554509 is 0x0200004D, its low byte is 77,
  // and 255 - 77 = 178. The first and third values differ only in the high byte, 0x02 and 0x01,
  // and give the same result.
  const Case cases[] = {{"33554687", 0}, {"33554432", 255}, {"16777471", 0}, {"33554509", 178}};
  for (const Case& c : cases) {
    EntityCommon common;
    // A start value that no row expects, so that a 0 must come from the group and not from the
    // default.
    common.transparency = 9;
    apply_all(DxfBuilder().add(440, c.value), common);
    EXPECT_EQ(common.transparency, c.want) << c.value;
  }
}

TEST(CommonEntityCodeTest, BraceGroups) {
  EntityCommon common;
  // Set beforehand so that the empty dictionary group has something to clear.
  common.set_xdictionary(0x99);
  const std::vector<std::string> left = apply_all(DxfBuilder()
                                                      .add(102, "{ACAD_REACTORS")
                                                      .add(330, "1A")
                                                      .add(330, "zz")
                                                      .add(330, "2B")
                                                      .add(102, "}")
                                                      .add(102, "{ACAD_XDICTIONARY")
                                                      .add(102, "}")  // no handle: clears it
                                                      .add(102, "{MYAPP")
                                                      .add(8, "inside")
                                                      .add(330, "77")
                                                      .add(102, "}")
                                                      .add(102, "}")  // a stray brace is ignored
                                                      .add(8, "after"),
                                                  common);
  // The unreadable handle between the two is dropped without ending the list.
  EXPECT_EQ(common.reactors(), (std::vector<Handle>{0x1A, 0x2B}));
  EXPECT_FALSE(common.xdictionary().has_value());
  EXPECT_EQ(common.owner, 0u) << "groups of an application's brace group are dropped";
  // The 8 inside the MYAPP group does not appear here, so skipped groups are not handed back to
  // the caller either.
  EXPECT_EQ(left, (std::vector<std::string>{"8/after"}));
}

TEST(CommonEntityCodeTest, UnclosedBraceGroupLeavesTheNextRecord) {
  EntityCommon common;
  // The brace group has no end, so skipping must stop at the 0, or the following record would lose
  // its start.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(
      DxfBuilder().add(102, "{MYAPP").add(8, "x").add(0, "LINE").add(5, "10"));
  CodePair first = **reader.next_pair();
  ASSERT_TRUE(apply_common_entity_code(reader, first, common));
  EXPECT_EQ(next_of(reader), "0/LINE");
}

TEST(ExtendedDataTest, ApplicationsValuesAndTheFollowingGroup) {
  // The first application covers values that are dropped and a point that is never finished; the
  // second has one value of nearly every kind, between two control strings.
  const DxfBuilder groups = DxfBuilder()
                                .add(1070, "5")  // before any application: ignored
                                .add(1001, "APPX")
                                .add(1000, "hello")
                                .add(1010, "1")
                                .add(1020, "2")  // no 1030: the point is kept with z 0
                                .add(1070, "7")
                                .add(1070, "70000")  // beyond 16 bits
                                .add(1001, "APPY")
                                .add(1002, "{")
                                .add(1003, "Layer1")
                                .add(1004, "0AFF1")
                                .add(1005, "+1f")
                                .add(1005, " 1f")  // untrimmed: not a handle
                                .add(1011, "1")
                                .add(1021, "2")
                                .add(1031, "3")
                                .add(1013, "4")
                                .add(1023, "5")
                                .add(1033, "x")  // Z that does not read: 0
                                .add(1040, "1.5")
                                .add(1041, "2.5")
                                .add(1042, "3.5")
                                .add(1071, "70000")
                                .add(1002, "}")
                                .add(0, "LINE");
  {
    DxfCodeReader reader = orvane::testing::dxf_code_reader(groups);
    Result<ExtendedDataRun> run = read_extended_data(reader);
    ASSERT_TRUE(run);
    // The group that ends the run is handed over in following, since it has to be read before it
    // can be known not to belong.
    ASSERT_TRUE(run->following);
    EXPECT_EQ(run->following->code, 0);
    EXPECT_EQ(run->following->value, "LINE");
    ASSERT_EQ(run->applications.size(), 2u);
    const ExtendedDataEntry& x = run->applications[0];
    EXPECT_EQ(x.application_name, "APPX");
    // Three values remain of six groups: the two coordinates make one point and 70000 is dropped
    // as too large for 16 bits. Values are built by index because several kinds share one C++
    // type, so the type alone would not say which is meant.
    EXPECT_EQ(
        x.values,
        (std::vector<ExtendedDataValue>{
            ExtendedDataValue(std::in_place_index<extended_data_index(ExtendedDataKind::String)>, "hello"),
            ExtendedDataValue(std::in_place_index<extended_data_index(ExtendedDataKind::Point)>,
                              Vector3{1, 2, 0}),
            ExtendedDataValue(std::in_place_index<extended_data_index(ExtendedDataKind::Integer16)>,
                              int16_t{7}),
        }));
    const ExtendedDataEntry& y = run->applications[1];
    EXPECT_EQ(y.application_name, "APPY");
    using K = ExtendedDataKind;
    // The point codes 1011 and 1013 give different kinds although both hold a Vector3, and so do
    // the three reals. Of the two 1005 groups only the first gives a handle; the blank in the
    // second is not trimmed, unlike in CodePair::handle_value. The 70000 that was too large for a
    // 1070 fits the 32 bits of a 1071.
    const std::vector<ExtendedDataValue> want = {
        ExtendedDataValue(std::in_place_index<extended_data_index(K::ControlString)>, "{"),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::LayerReference)>, "Layer1"),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::BinaryChunk)>,
                          std::vector<uint8_t>{0x0A, 0xFF, 0x01}),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::DatabaseHandle)>, Handle{0x1F}),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::WorldPosition)>, Vector3{1, 2, 3}),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::WorldDirection)>, Vector3{4, 5, 0}),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::Real)>, 1.5),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::Distance)>, 2.5),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::ScaleValue)>, 3.5),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::Integer32)>, int32_t{70000}),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::ControlString)>, "}"),
    };
    EXPECT_EQ(y.values, want);
  }
}

// An extended-data chunk (1004) is read from its text unchanged, two characters at a time from its
// start: two digits, "+" and a digit, or a last digit alone each give a byte; other pieces are
// skipped and the pieces after them keep their places.
TEST(ExtendedDataTest, ChunkTextsGiveTheBytesTheyMean) {
  struct Case {
    std::string_view text;
    std::vector<uint8_t> want;
    const char* why;
  };
  // The text is cut by position, never by content. In the row -A0B the pieces are -A, which is
  // skipped, and 0B, which gives 0x0B; searching for the next digit instead would pair A with 0
  // and change all that follows.
  const Case cases[] = {
      {"0AFF1", {0x0A, 0xFF, 0x01}, "a last digit alone"},
      {"+A0B", {0x0A, 0x0B}, "\"+A\" is the number 0A"},
      {"0A+B", {0x0A, 0x0B}, "a signed piece after a pair"},
      {"+A", {0x0A}, "a signed piece alone"},
      {"-A0B", {0x0B}, "a minus is no digit"},
      {"+", {}, "a plus alone"},
      {" A01", {0x01}, "the text is not trimmed: the piece \" A\" is bad"},
      {"ZZ01", {0x01}, "a bad piece keeps the next in its place"},
      {"", {}, "an empty text"},
  };
  using K = ExtendedDataKind;
  for (const Case& c : cases) {
    DxfCodeReader reader =
        orvane::testing::dxf_code_reader(DxfBuilder().add(1001, "APP").add(1004, c.text).add(0, "LINE"));
    Result<ExtendedDataRun> run = read_extended_data(reader);
    ASSERT_TRUE(run) << c.why;
    ASSERT_EQ(run->applications.size(), 1u) << c.why;
    // A text without a readable piece still gives one value, an empty chunk, so the number of
    // values matches the number of groups.
    EXPECT_EQ(run->applications[0].values,
              (std::vector<ExtendedDataValue>{
                  ExtendedDataValue(std::in_place_index<extended_data_index(K::BinaryChunk)>, c.want)}))
        << c.why;
  }
}

// Some writers store the points of extended data without their Z group: such a point is complete
// at the first group that is none of its own, with z 0, and keeps its place among the values.
TEST(ExtendedDataTest, PointsWithoutTheirZGroupAreKeptWithZ0) {
  using K = ExtendedDataKind;
  const auto point = [](Vector3 p) {
    return ExtendedDataValue(std::in_place_index<extended_data_index(K::Point)>, p);
  };
  const auto int16 = [](int16_t v) {
    return ExtendedDataValue(std::in_place_index<extended_data_index(K::Integer16)>, v);
  };
  struct Case {
    const char* why;
    DxfBuilder groups;  // after the application's 1001
    std::vector<ExtendedDataValue> want;
  };
  // An open point is closed by whatever comes next: another value, the X of a new point or the end
  // of the run. It is stored before that next value, so the order of the file is kept. Two
  // coordinates are the least that make a point; an X alone is dropped and the value after it is
  // still read.
  const Case cases[] = {
      {"another value follows",
       DxfBuilder().add(1010, "1").add(1020, "2").add(1070, "7"),
       {point({1, 2, 0}), int16(7)}},
      {"the next point follows",
       DxfBuilder().add(1010, "1").add(1020, "2").add(1010, "3").add(1020, "4").add(1030, "5"),
       {point({1, 2, 0}), point({3, 4, 5})}},
      {"the run ends", DxfBuilder().add(1010, "1").add(1020, "2"), {point({1, 2, 0})}},
      {"a world displacement before a real",
       DxfBuilder().add(1012, "1").add(1022, "2").add(1040, "0.5"),
       {ExtendedDataValue(std::in_place_index<extended_data_index(K::WorldDisplacement)>, Vector3{1, 2, 0}),
        ExtendedDataValue(std::in_place_index<extended_data_index(K::Real)>, 0.5)}},
      {"an X without its Y is no point", DxfBuilder().add(1010, "1").add(1070, "7"), {int16(7)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each body is read with two endings, the 0 group and the 1001 of another application. In the
    // second round an open point has to be stored under APP before NEXT begins.
    for (const bool next_application : {false, true}) {
      DxfBuilder groups = DxfBuilder().add(1001, "APP").append(c.groups);
      if (next_application) groups.add(1001, "NEXT").add(1000, "x");
      groups.add(0, "LINE");
      DxfCodeReader reader = orvane::testing::dxf_code_reader(groups);
      Result<ExtendedDataRun> run = read_extended_data(reader);
      ASSERT_TRUE(run);
      ASSERT_EQ(run->applications.size(), next_application ? 2u : 1u);
      // Only the first application is compared, so a point that slipped into the next one would be
      // missing here.
      EXPECT_EQ(run->applications[0].values, c.want);
    }
  }
}

TEST(ExtendedDataTest, UnusedCodesInTheRangeEndTheRun) {
  // 1006 lies between used codes but has no meaning in extended data. It ends the run just as a 0
  // does, and the 1000 behind it is no longer part of it.
  DxfCodeReader reader = orvane::testing::dxf_code_reader(
      DxfBuilder().add(1001, "A").add(1000, "x").add(1006, "y").add(1000, "z"));
  Result<ExtendedDataRun> run = read_extended_data(reader);
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->following);
  EXPECT_EQ(run->following->code, 1006);
  ASSERT_EQ(run->applications.size(), 1u);
  // Just the x; the z stands behind the end of the run.
  EXPECT_EQ(run->applications[0].values.size(), 1u);
}

// One call with the first 1001 reads the whole run, not only the application that this pair names.
TEST(ExtendedDataTest, A1001InARecordReplacesItsExtendedData) {
  EntityCommon common;
  DxfCodeReader reader = orvane::testing::dxf_code_reader(
      DxfBuilder().add(1001, "OLD").add(1001, "APP").add(1000, "v").add(8, "after"));
  // The 1001 of OLD has already left the reader when the call is made, yet OLD must still count as
  // the first of the two applications.
  const CodePair first = **reader.next_pair();
  ASSERT_TRUE(apply_common_entity_code(reader, first, common));
  ASSERT_EQ(common.extended_data().size(), 2u);
  EXPECT_EQ(common.extended_data()[1].application_name, "APP");
  // The group that ended the run must be readable again for the record, although
  // read_extended_data itself had to take it.
  EXPECT_EQ(next_of(reader), "8/after");
}

}  // namespace common_data_test
}  // namespace korvidan
