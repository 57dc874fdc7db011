#include "korvidan/io/dxf/reader/section_reader/common_data.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/section_reader/sat_text.h"
#include "testing/dxf_builder.h"

namespace korvidan {
namespace {

using orvane::testing::DxfBuilder;

// The pair that the next read yields, as "code/value", or "end".
std::string next_of(DxfCodeReader& reader) {
  Result<std::optional<CodePair>> next = reader.next_pair();
  if (!next) return "error";
  if (!*next) return "end";
  return std::to_string((*next)->code) + "/" + std::string((*next)->value);
}

TEST(ReactorHandlesTest, ReadableHandlesUpToTheClosingGroup) {
  const std::vector<uint8_t> bytes =
      DxfBuilder().add(330, "1A").add(330, "zz").add(5, "77").add(330, "2B").add(102, "}").add(8, "0").text_bytes();
  DxfCodeReader reader = DxfCodeReader::text(bytes);
  Result<std::vector<Handle>> handles = read_reactor_handles(reader);
  ASSERT_TRUE(handles);
  EXPECT_EQ(*handles, (std::vector<Handle>{0x1A, 0x2B}));
  EXPECT_EQ(next_of(reader), "8/0");
}

TEST(ReactorHandlesTest, AnUnclosedGroupEndsAtTheNextRecord) {
  const std::vector<uint8_t> bytes = DxfBuilder().add(330, "1A").add(0, "LINE").add(5, "2").add(102, "}").text_bytes();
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
    std::string after;
  };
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
    const std::vector<uint8_t> bytes =
        DxfBuilder().add(102, "{INNER").add(1, "x").add(102, " } ").add(8, "L").text_bytes();
    DxfCodeReader reader = DxfCodeReader::text(bytes);
    ASSERT_TRUE(skip_application_group(reader));
    EXPECT_EQ(next_of(reader), "8/L") << "nested groups are not counted; the first closing brace ends it";
  }
  {
    const std::vector<uint8_t> bytes = DxfBuilder().add(1, "x").add(0, "CIRCLE").add(102, "}").text_bytes();
    DxfCodeReader reader = DxfCodeReader::text(bytes);
    ASSERT_TRUE(skip_application_group(reader));
    EXPECT_EQ(next_of(reader), "0/CIRCLE");
  }
}

TEST(BraceGroupTest, ReadErrorsArePassedOn) {
  DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes("330\n1A\nbad\n"));
  EXPECT_FALSE(read_reactor_handles(reader));
}

TEST(SatTextTest, DecodesStoredLines) {
  const std::vector<uint8_t> digits = {0x6C, 0x6D, 0x6E};
  EXPECT_EQ(decode_sat_line(digits), "321");
  // A caret followed by a blank and a letter loses the blank; the caret itself is mapped too.
  const std::vector<uint8_t> caret = {'^', ' ', '@', ' ', 'x'};
  EXPECT_EQ(decode_sat_line(caret), map_sat_characters("^@ x"));
  // Bytes above 0x7F are ISO 8859-1 characters and are not mapped.
  const std::vector<uint8_t> high = {0xE9};
  EXPECT_EQ(decode_sat_line(high), "\xC3\xA9");
  EXPECT_EQ(map_sat_characters(map_sat_characters("body 1.5 \xC3\xA9")), "body 1.5 \xC3\xA9");
}

TEST(ConnectionsTest, SlotsBeyondTheListStayEmpty) {
  struct Connection {
    std::string name;
    int32_t id = 0;
  };
  const std::vector<Connection> list = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}};
  const auto four = connections4_from_list<Connection>(list);
  EXPECT_EQ(four[3].name, "d");
  const auto six = connections6_from_list<Connection>(std::span<const Connection>(list).first(2));
  EXPECT_EQ(six[1].id, 2);
  EXPECT_EQ(six[2].name, "");
  EXPECT_EQ(six[5].id, 0);
}

}  // namespace
}  // namespace korvidan
