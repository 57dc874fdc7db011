// The grouped values of whole-record readers, their record loop, the by-position pairs, and the
// decimal parsers and byte cutting of embedded DWG entities.
#include "korvidan/io/dxf/reader/section_reader/grouped_values.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/section_reader/decimal_parsers.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace grouped_values_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// Values of one marker and code queue up in insertion order, and each typed read removes the front
// one, so the order of the checks below matters. After 1.0 and 3.0 are taken, the key AcDbX/40 is
// empty and reads as 0.0. A key that was not inserted also gives a neutral value, an empty text or
// 0, so group_has_value is what tells an absent value from a written zero.
TEST(GroupedValues, EachReadTakesTheEarliestValueOfItsMarkerAndCode) {
  GroupedValues values;
  values.group_insert("AcDbX", 40, "1.0");
  values.group_insert("AcDbY", 40, "2.0");
  values.group_insert("AcDbX", 40, "3.0");
  // If markers were compared without case, this value would join the AcDbX queue behind 3.0, and
  // the check for an emptied key after two reads would fail.
  values.group_insert("acdbx", 40, "9.0");
  EXPECT_TRUE(values.group_has_value("AcDbX", 40));
  EXPECT_EQ(values.group_f64("AcDbX", 40), 1.0);
  EXPECT_EQ(values.group_f64("AcDbX", 40), 3.0);
  EXPECT_FALSE(values.group_has_value("AcDbX", 40)) << "an emptied key holds no value";
  EXPECT_EQ(values.group_f64("AcDbX", 40), 0.0);
  EXPECT_EQ(values.group_f64("AcDbY", 40), 2.0);
  EXPECT_EQ(values.group_f64("acdbx", 40), 9.0) << "markers compare with case";
  EXPECT_EQ(values.group_text("missing", 1), "");
  EXPECT_EQ(values.group_i32("AcDbY", 99), 0);
}

// Each row is one text with what each numeric read makes of it. A type that cannot take the whole
// trimmed text gives 0 for that type alone: "2.5 " is 2.5 as a real but 0 as an integer, with no
// rounding, and "1 2" is 0 everywhere because the blank is inside the number.
TEST(GroupedValues, NumbersAreTrimmedTextsAreNot) {
  struct Case {
    const char* text;
    double real;
    int16_t i16;
    int32_t i32;
    int64_t i64;
  } cases[] = {
      {"1e3", 1000.0, 0, 0, 0},
      {"   688", 688.0, 688, 688, 688},  // right-aligned as text DXF writers pad integers
      {"2.5 ", 2.5, 0, 0, 0},
      {"\t-12\r", -12.0, -12, -12, -12},
      {"+7", 7.0, 7, 7, 7},
      {"40000", 40000.0, 0, 40000, 40000},  // out of the 16-bit range: no clamping, no wrap
      {"-2147483649", -2147483649.0, 0, 0, -2147483649},
      {"9223372036854775808", 9223372036854775808.0, 0, 0, 0},
      {"1,5", 0.0, 0, 0, 0},
      {".5", 0.5, 0, 0, 0},
      {"5.", 5.0, 0, 0, 0},
      {"", 0.0, 0, 0, 0},
      {"-", 0.0, 0, 0, 0},
      {"1 2", 0.0, 0, 0, 0},
      {"0x10", 0.0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GroupedValues values;
    // Every typed read below removes one value, so the five reads need five copies. With fewer,
    // the later reads would meet an emptied key and see its default instead of this text.
    for (int i = 0; i < 5; ++i) values.group_insert("M", 40, c.text);
    EXPECT_EQ(values.group_f64("M", 40), c.real) << '"' << c.text << '"';
    EXPECT_EQ(values.group_i16("M", 40), c.i16) << '"' << c.text << '"';
    EXPECT_EQ(values.group_i32("M", 40), c.i32) << '"' << c.text << '"';
    EXPECT_EQ(values.group_i64("M", 40), c.i64) << '"' << c.text << '"';
    EXPECT_EQ(values.group_text("M", 40), c.text) << "the text comes back untouched";
  }
  // NaN stays out of the table because it does not equal itself: an EXPECT_EQ on it would fail
  // even after a correct read, so std::isnan does the check.
  GroupedValues words;
  words.group_insert("M", 40, "NaN");
  words.group_insert("M", 40, "-Infinity");
  EXPECT_TRUE(std::isnan(words.group_f64("M", 40)));
  EXPECT_EQ(words.group_f64("M", 40), -INFINITY);
}

TEST(GroupedValues, PointsHandlesAndBinaryChunks) {
  GroupedValues values;
  values.group_insert("M", 10, "1");
  values.group_insert("M", 20, " 2");
  values.group_insert("M", 10, "4");
  values.group_insert("M", 20, "5");
  values.group_insert("M", 30, "6");
  // The read takes one value each from codes 10, 20 and 30. The queues know nothing of which point
  // a value was written with: the first point has no 30, so it receives the 6 that was inserted
  // with the second.
  const Vector3 first = values.group_point3("M", 10);
  EXPECT_EQ(first.x, 1.0);
  EXPECT_EQ(first.y, 2.0);
  EXPECT_EQ(first.z, 6.0) << "each component takes the earliest value of its own code";
  // A two-component read leaves code 30 alone and takes the next values of 10 and 20, which are
  // now 4 and 5.
  const Vector2 second = values.group_point2("M", 10);
  EXPECT_EQ(second.x, 4.0);
  EXPECT_EQ(second.y, 5.0);

  values.group_insert("M", 340, "1A");
  // Handles are hexadecimal in either letter case, and blanks and a leading plus are accepted, so
  // this one reads as 0xFF. Text that is not hexadecimal gives handle 0 and no error.
  values.group_insert("M", 340, " +ff ");
  values.group_insert("M", 340, "xyz");
  EXPECT_EQ(values.group_handle("M", 340), 0x1Au);
  EXPECT_EQ(values.group_handle("M", 340), 0xFFu);
  EXPECT_EQ(values.group_handle("M", 340), 0u);

  values.group_insert("M", 310, "00");
  values.group_insert("M", 310, "A1B2");
  values.group_insert("M", 310, "C3");
  // Taking the first chunk as text shows that group_binary shares the same queue: it then returns
  // the two chunks still there, not all three.
  EXPECT_EQ(values.group_text("M", 310), "00");
  // No code is passed, since binary chunks are read from 310. The call drains the whole queue in
  // order and keeps each chunk as its own undecoded hexadecimal text, so a second call returns an
  // empty list.
  EXPECT_EQ(values.group_binary("M"), (std::vector<std::string>{"A1B2", "C3"}));
  EXPECT_FALSE(values.group_has_value("M", 310));
  EXPECT_TRUE(values.group_binary("M").empty());
  EXPECT_TRUE(values.group_binary("other").empty());
}

// Carries what one run of the record loop leaves behind. The reader does not outlive read_loop, so
// the pair it stands at has to be taken and turned into text before the return.
struct LoopRead {
  GroupedRecordHeader header;
  GroupedValues values;
  std::string after;  // the pair the reader stands at afterwards, or "end"
};

// Puts a 0/SECTION pair in front of the body and takes it off again, so the record loop starts at
// the body's first pair with the reader already under way. If the loop fails, the header keeps its
// defaults and the caller's checks still run.
LoopRead read_loop(const DxfBuilder& body, DxfForm form, const GroupedPairHook& hook = {}) {
  DxfBuilder groups = DxfBuilder().add(0, "SECTION").append(body);
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups, form);
  LoopRead read;
  Result<std::optional<CodePair>> section = reader.next_pair();
  EXPECT_TRUE(section && *section);
  Result<GroupedRecordHeader> header = read_grouped_record(reader, read.values, hook);
  // The streamed message is evaluated only when the check fails, so error() is not called on a
  // successful result.
  EXPECT_TRUE(header) << header.error().to_string();
  if (header) read.header = std::move(*header);
  // Reading one pair more shows where the loop stopped: "0/NEXT" means the group 0 of the
  // following record was given back, and "end" that the stream was used up.
  Result<std::optional<CodePair>> next = reader.next_pair();
  read.after = !next    ? "error"
               : !*next ? "end"
                        : std::to_string((*next)->code) + "/" + std::string((*next)->value);
  return read;
}

TEST(GroupedRecordLoop, SortsPairsByMarkerAndTakesTheRecordHeader) {
  // The codes of the header are repeated so that their place decides their use. The first 5 is the
  // handle and the second is stored. A 330 is a reactor inside ACAD_REACTORS, the owner when it is
  // the first one outside a group, and a stored value after that. A 360 is the extension
  // dictionary inside its own group and a stored value outside it.
  const DxfBuilder body = DxfBuilder()
                              .add(5, "2A")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "B1")
                              .add(330, "B2")
                              .add(102, "}")
                              .add(102, "{ACAD_XDICTIONARY")
                              .add(360, "C1")
                              .add(102, "}")
                              .add(330, "D1")
                              .add(330, "D2")
                              .add(360, "E1")
                              .add(70, "1")
                              .add(100, "AcDbA")
                              .add(5, "77")
                              .add(70, "2")
                              .add(1, " padded text ")
                              .add(100, "AcDbB")
                              .add(70, "3")
                              .add(0, "NEXT");
  for (const DxfForm form : orvane::testing::kAllDxfForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    LoopRead read = read_loop(body, form);
    EXPECT_EQ(read.header.handle, 0x2Au);
    EXPECT_EQ(read.header.owner, std::optional<Handle>(0xD1));
    EXPECT_EQ(read.header.reactors, (std::vector<Handle>{0xB1, 0xB2}));
    EXPECT_EQ(read.header.extension_dictionary, std::optional<Handle>(0xC1));
    // D2 at the front of the queue also shows that B1, B2 and D1 went to the header alone: any of
    // them, if stored as well, would have been read first.
    EXPECT_EQ(read.values.group_handle("", 330), 0xD2u) << "a second owner is stored";
    EXPECT_EQ(read.values.group_handle("", 360), 0xE1u) << "a 360 outside the group is stored";
    EXPECT_EQ(read.values.group_i16("", 70), 1) << "pairs before the first marker stand under the empty one";
    EXPECT_EQ(read.values.group_handle("AcDbA", 5), 0x77u) << "a second handle is stored";
    EXPECT_EQ(read.values.group_i16("AcDbA", 70), 2);
    EXPECT_EQ(read.values.group_text("AcDbA", 1), " padded text ");
    EXPECT_EQ(read.values.group_i16("AcDbB", 70), 3);
    EXPECT_FALSE(read.values.group_has_value("AcDbA", 100)) << "markers are not stored";
    EXPECT_FALSE(read.values.group_has_value("", 102)) << "group names are not stored";
    EXPECT_EQ(read.after, "0/NEXT");
  }
}

TEST(GroupedRecordLoop, OwnerRulesAndUnclosedGroups) {
  struct Case {
    const char* why;
    DxfBuilder body;
    // An optional keeps "no owner" apart from an owner whose handle reads as 0. The first row
    // needs this: "zz" fills the owner with 0, and the 5 after it must not replace it.
    std::optional<Handle> owner;
    std::vector<Handle> reactors;
    std::string after;
  } cases[] = {
      {"an owner that reads as 0 is still the owner",
       DxfBuilder().add(330, "zz").add(330, "5"),
       Handle{0},
       {},
       "end"},
      {"a 330 inside another group is stored, not the owner",
       DxfBuilder().add(102, "{APP").add(330, "5").add(102, "}").add(330, "6"),
       Handle{6},
       {},
       "end"},
      {"an empty group name closes the group",
       DxfBuilder().add(102, "{APP").add(102, "").add(330, "7"),
       Handle{7},
       {},
       "end"},
      {"a reactor group that never closes ends at the next record",
       DxfBuilder().add(102, "{ACAD_REACTORS").add(330, "8").add(330, "9").add(0, "NEXT"),
       std::nullopt,
       {8, 9},
       "0/NEXT"},
  };
  for (const Case& c : cases) {
    const LoopRead read = read_loop(c.body, DxfForm::Text);
    EXPECT_EQ(read.header.owner, c.owner) << c.why;
    EXPECT_EQ(read.header.reactors, c.reactors) << c.why;
    // The first three bodies have no closing group 0, so the loop must also accept the end of the
    // stream as the end of the record.
    EXPECT_EQ(read.after, c.after) << c.why;
  }
}

TEST(GroupedRecordLoop, AReaderHookTakesItsOwnPairs) {
  const DxfBuilder body = DxfBuilder()
                              .add(100, "AcDbA")
                              .add(300, "BLOCK{")
                              .add(40, "1")
                              .add(301, "}")
                              .add(40, "2")
                              .add(300, "kept");
  std::vector<int32_t> seen;
  // The hook sees a pair before it is stored. True means the hook has dealt with it, false hands
  // it back to the loop, and an error fails the record. A hook that claims a block must itself
  // read through the block's last pair, or the rest would be stored as ordinary values.
  const GroupedPairHook hook = [&](DxfCodeReader& reader, const CodePair& pair) -> Result<bool> {
    // The value is compared as well as the code, so the later 300 with the text "kept" is declined
    // here and stored.
    if (!pair.is(300, "BLOCK{")) return false;
    for (;;) {  // consumes the block through its closing 301
      Result<std::optional<CodePair>> inner = reader.next_pair();
      if (!inner) return std::unexpected(inner.error());
      if (!*inner) return true;
      // Noted before the test for 301, so the closing pair appears in the list too.
      seen.push_back((*inner)->code);
      if ((*inner)->code == 301) return true;
    }
  };
  LoopRead read = read_loop(body, DxfForm::Binary, hook);
  EXPECT_EQ(seen, (std::vector<int32_t>{40, 301}));
  // The 40 inside the block holds 1. Had it leaked into the stored values, it would be first in
  // the queue and this read would give 1.0.
  EXPECT_EQ(read.values.group_f64("AcDbA", 40), 2.0);
  EXPECT_FALSE(read.values.group_has_value("AcDbA", 40));
  EXPECT_EQ(read.values.group_text("AcDbA", 300), "kept");

  // An error from the hook ends the loop and comes back as the result of read_grouped_record with
  // its kind unchanged.
  const GroupedPairHook failing = [](DxfCodeReader&, const CodePair&) -> Result<bool> {
    return std::unexpected(Error::parse("bad block"));
  };
  DxfCodeReader reader = orvane::testing::dxf_code_reader(DxfBuilder().add(40, "1"));
  GroupedValues values;
  const Result<GroupedRecordHeader> failed = read_grouped_record(reader, values, failing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ErrorKind::Parse);
}

// Unlike GroupedValues, these reads remove nothing, so they can be repeated and made in any order.
// The position counts the pairs of one marker and code alone: position 1 of code 40 is "7",
// although a 41 stands between the two. A position past the end and a text that is no number both
// read as 0.
TEST(SubclassPairs, ReadsByPositionAndLeavesEveryPairInPlace) {
  SubclassPairs pairs;
  pairs.append("AcDbM", 40, " 2.5 ");
  pairs.append("AcDbM", 41, "x");
  pairs.append("AcDbM", 40, "7");
  pairs.append("AcDbM", 1, "first");
  pairs.append("AcDbM", 1, "second");
  pairs.append("AcDbM", 90, "   688");
  pairs.append("AcDbM", 330, " 1f ");
  pairs.append("AcDbM", 10, "1");
  pairs.append("AcDbM", 30, "3");
  pairs.append("", 40, "before");
  EXPECT_EQ(pairs.group_nth_f64("AcDbM", 40, 1), 7.0);
  EXPECT_EQ(pairs.group_nth_f64("AcDbM", 40, 0), 2.5);
  EXPECT_EQ(pairs.group_nth_f64("AcDbM", 40, 2), 0.0);
  EXPECT_EQ(pairs.group_nth_f64("AcDbM", 41, 0), 0.0);
  EXPECT_EQ(pairs.group_nth_i32("AcDbM", 90, 0), 688);
  EXPECT_EQ(pairs.group_nth_handle("AcDbM", 330, 0), 0x1Fu);
  // Without a code argument the call looks at code 1 and returns its first text.
  EXPECT_EQ(pairs.group_first_text("AcDbM"), "first");
  EXPECT_EQ(pairs.group_first_text("AcDbM"), "first") << "nothing is taken";
  // The views show the texts as appended, blanks included, whereas the numeric reads trim them.
  EXPECT_EQ(pairs.group_values("AcDbM", 40), (std::vector<std::string_view>{" 2.5 ", "7"}));
  EXPECT_EQ(pairs.group_values("", 40), (std::vector<std::string_view>{"before"}));
  EXPECT_TRUE(pairs.group_values("acdbm", 40).empty());
  // Components come from codes 10, 20 and 30. With no 20 among the pairs, y is 0 and z still comes
  // from its own code.
  const Vector3 point = pairs.group_first_point3("AcDbM", 10);
  EXPECT_EQ(point.x, 1.0);
  EXPECT_EQ(point.y, 0.0);
  EXPECT_EQ(point.z, 3.0);
}

// These parsers report failure as nullopt, so a written zero such as "+0" stays distinct from
// unreadable text. The rows sit on the limits: 18446744073709551615 is 2^64 - 1 and fits, one more
// does not; -2147483648 fits 32 bits, 2147483648 does not. A negative number has no unsigned
// reading and is not wrapped into one.
TEST(DecimalParsers, TrimmedDigitsInTheTypesRange) {
  struct Case {
    const char* text;
    std::optional<uint64_t> u64;
    std::optional<int32_t> i32;
  } cases[] = {
      {"18446744073709551615", 18446744073709551615u, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"+0", 0u, 0},
      {"-1", std::nullopt, -1},
      {"-2147483648", std::nullopt, INT32_MIN},
      {"2147483648", 2147483648u, std::nullopt},
      {"+12", 12u, 12},
      {" 5", 5u, 5},  // padded as text DXF writes integers
      {"   688\t", 688u, 688},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"1 2", std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_u64_decimal(c.text), c.u64) << '"' << c.text << '"';
    EXPECT_EQ(parse_i32_decimal(c.text), c.i32) << '"' << c.text << '"';
  }
}

// Unwraps the bytes for comparison. A missing entity or one of another kind is recorded as a
// failure and gives an empty list, so the test goes on to its remaining checks instead of
// dereferencing nothing.
std::vector<uint8_t> undecoded_bytes(const std::optional<EmbeddedEntity>& entity, uint64_t bits) {
  const auto* undecoded = entity ? std::get_if<UndecodedEntity>(&*entity) : nullptr;
  if (undecoded == nullptr) {
    ADD_FAILURE() << "no undecoded entity";
    return {};
  }
  EXPECT_EQ(undecoded->bit_count, bits) << "the bit count is passed on as given";
  return undecoded->bytes;
}

TEST(EmbeddedRecordBits, EachCallTakesTheNextRecordsWholeBytes) {
  constexpr int32_t kUnlistedType = 500;  // decoded as an undecoded entity that keeps its bytes
  EmbeddedRecordCursor cursor;
  cursor.bytes = {1, 2, 3, 4};
  // A record takes its bit count rounded up to whole bytes: 17 bits need 3 bytes, so the next
  // record starts at position 3 and its 8 bits are the single byte 4.
  EXPECT_EQ(undecoded_bytes(decode_embedded_record_bits(cursor, kUnlistedType, 17), 17),
            (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(cursor.position, 3u);
  EXPECT_EQ(undecoded_bytes(decode_embedded_record_bits(cursor, kUnlistedType, 8), 8),
            (std::vector<uint8_t>{4}));
  EXPECT_EQ(cursor.position, 4u);
  decode_embedded_record_bits(cursor, kUnlistedType, 8);
  EXPECT_EQ(cursor.position, 4u) << "the data has run out";

  EmbeddedRecordCursor longer;
  longer.bytes = {9, 8};
  longer.position = 1;
  // 64 bits ask for 8 bytes, but only one is left after position 1. The record gets that one byte,
  // and the position stops at the size of the data.
  EXPECT_EQ(undecoded_bytes(decode_embedded_record_bits(longer, kUnlistedType, 64), 64),
            (std::vector<uint8_t>{8}));
  EXPECT_EQ(longer.position, 2u);

  EmbeddedRecordCursor huge;
  huge.bytes = {1, 2, 3};
  huge.position = 1;
  // Rounding up as (bits + 7) / 8 in 64 bits would wrap to 6 / 8 = 0 bytes here and leave the
  // position at 1. The cursor must instead run to the end of the data.
  decode_embedded_record_bits(huge, kUnlistedType, UINT64_MAX);
  EXPECT_EQ(huge.position, 3u) << "a bit count near 2^64 does not wrap the end";

  EmbeddedRecordCursor out_of_range;
  out_of_range.bytes = {1, 2};
  // 65536 + 19 becomes 19 when cut to 16 bits, so a type narrowed before its range is checked
  // would be taken for a valid one.
  EXPECT_FALSE(decode_embedded_record_bits(out_of_range, 65536 + 19, 8)) << "no DWG type code is that large";
  // Moving on past a refused record keeps the cursor in step, so the next call still starts at its
  // own record's first byte.
  EXPECT_EQ(out_of_range.position, 1u) << "the record's bytes are passed over all the same";
  EXPECT_FALSE(decode_embedded_record_bits(out_of_range, -1, 8));
}

}  // namespace grouped_values_test
}  // namespace korvidan
