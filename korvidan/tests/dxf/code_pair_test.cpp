/*
 * Pins down how a group code decides the type of its value and how the text of a value is turned
 * into that type. A code maps to a ValueKind, CodePair::parse uses it to fill one typed field, and
 * text that does not fit the kind leaves the pair as plain text instead of failing. Handles are
 * read from the text only on request, and PointAccumulator collects the coordinates of one point
 * from separate pairs. Nearly all tests are tables, with rows placed at the edges of ranges.
 */
#include "korvidan/io/dxf/reader/code_pair.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace korvidan {
namespace code_pair_test {

TEST(ValueKindTest, RangesOfGroupCodes) {
  struct Case {
    int32_t code;
    ValueKind want;
  };
  // Many rows stand on both sides of a border: 59 is still a double and 60 an int16, 79 an int16
  // and 80 nothing, 481 a handle and 482 nothing, 1070 an int16 and 1071 an int32. Moving a range
  // by one therefore breaks a row. Negative codes and codes far above the ranges have no kind.
  const Case cases[] = {
      {0, ValueKind::String},    {5, ValueKind::String},    {9, ValueKind::String},
      {10, ValueKind::Double},   {59, ValueKind::Double},   {60, ValueKind::Int16},
      {79, ValueKind::Int16},    {80, ValueKind::None},     {89, ValueKind::None},
      {90, ValueKind::Int32},    {105, ValueKind::String},  {110, ValueKind::Double},
      {150, ValueKind::None},    {160, ValueKind::Int64},   {170, ValueKind::Int16},
      {180, ValueKind::None},    {210, ValueKind::Double},  {240, ValueKind::None},
      {270, ValueKind::Int16},   {280, ValueKind::Byte},    {290, ValueKind::Bool},
      {300, ValueKind::String},  {310, ValueKind::Chunk},   {320, ValueKind::Handle},
      {369, ValueKind::Handle},  {370, ValueKind::Int16},   {390, ValueKind::Handle},
      {400, ValueKind::Int16},   {410, ValueKind::String},  {420, ValueKind::Int32},
      {430, ValueKind::String},  {440, ValueKind::Int32},   {460, ValueKind::Double},
      {470, ValueKind::String},  {481, ValueKind::Handle},  {482, ValueKind::None},
      {998, ValueKind::None},    {999, ValueKind::String},  {1003, ValueKind::String},
      {1004, ValueKind::Chunk},  {1005, ValueKind::Handle}, {1009, ValueKind::String},
      {1010, ValueKind::Double}, {1059, ValueKind::Double}, {1060, ValueKind::Int16},
      {1070, ValueKind::Int16},  {1071, ValueKind::Int32},  {1072, ValueKind::None},
      {-1, ValueKind::None},     {-9999, ValueKind::None},  {100000, ValueKind::None},
  };
  for (const Case& c : cases) EXPECT_EQ(for_code<ValueKind>(c.code), c.want) << "code " << c.code;
}

// Being a known code is separate from having a kind. Codes 5 and 1009 are strings in the table
// above and 19 lies among the doubles, yet all three are Unknown here, so one function cannot
// stand in for the other.
TEST(KnownGroupCodeTest, KnownAndUnknownCodes) {
  const int32_t known[] = {-6,  -5,  0,   3,   7,    10,   18,   38,   58,   62,  66,  101,
                           112, 149, 179, 210, 230,  270,  370,  380,  390,  410, 420, 430,
                           440, 450, 481, 999, 1005, 1013, 1032, 1042, 1070, 1071};
  const int32_t unknown[] = {-7,  4,   5,   6,   19,  29,   59,   63,   65,   80,   89,   102, 109,
                             150, 211, 371, 482, 998, 1006, 1009, 1014, 1043, 1069, 1072, 5000};
  // An enumerator has the number of its code as its value, which is what makes the cast a valid
  // expectation.
  for (int32_t c : known) EXPECT_EQ(known_group_code(c), static_cast<GroupCode>(c)) << c;
  for (int32_t c : unknown) EXPECT_EQ(known_group_code(c), GroupCode::Unknown) << c;
}

// One row gives the whole expected state of a pair. The fields that do not belong to the kind must
// keep 0 or false, so each row also checks that nothing else was filled.
struct ParseCase {
  int32_t code;
  std::string value;
  ParsedKind kind;
  // Stays 0 for booleans too: a 290 with the value 5 sets only the boolean field.
  int64_t integer;
  double real;
  bool boolean;
  const char* why;
};

TEST(CodePairParseTest, ValuesByKind) {
  // Text that does not read gives the kind Text and no error. The integer limits are those of 64
  // bits, not of the code's kind: 9223372036854775808 is 2^63, one too many, while 70000 passes
  // for the int16 code 70. Booleans are limited to 32 bits, and 4294967296 is 2^32. Reals out of
  // range become infinity or zero and stay Real. The literal with Unicode blanks is split so that
  // the digits 12 do not join the escape before them.
  const ParseCase cases[] = {
      {5, "1A", ParsedKind::Text, 0, 0, false, "handles in group 5 stay text"},
      {70, " 42 ", ParsedKind::Integer, 42, 0, false, "integers are trimmed"},
      {70, "+7", ParsedKind::Integer, 7, 0, false, "a leading plus is accepted"},
      {70, "42.0", ParsedKind::Text, 0, 0, false, "a decimal point is no integer"},
      {70, "4 2", ParsedKind::Text, 0, 0, false, "inner blanks"},
      {70, "", ParsedKind::Text, 0, 0, false, "empty"},
      {70, "-", ParsedKind::Text, 0, 0, false, "a lone sign"},
      {70, "+-3", ParsedKind::Text, 0, 0, false, "two signs"},
      {70, "70000", ParsedKind::Integer, 70000, 0, false, "the width of the kind is not checked here"},
      {70, "9223372036854775808", ParsedKind::Text, 0, 0, false, "beyond the signed 64-bit range"},
      {70, "-9223372036854775808", ParsedKind::Integer, std::numeric_limits<int64_t>::min(), 0, false,
       "the lowest signed 64-bit value"},
      {70,
       "\xC2\xA0"
       "12\xE3\x80\x80",
       ParsedKind::Integer, 12, 0, false, "Unicode white space is trimmed"},
      {280, "3", ParsedKind::Integer, 3, 0, false, "byte codes parse as integers"},
      {160, "-5", ParsedKind::Integer, -5, 0, false, "int64 codes"},
      {290, "5", ParsedKind::Boolean, 0, 0, true, "any non-zero integer is true"},
      {290, "0", ParsedKind::Boolean, 0, 0, false, "zero is false"},
      {290, "-0", ParsedKind::Boolean, 0, 0, false, "minus zero is false"},
      {290, "yes", ParsedKind::Text, 0, 0, false, "words are no booleans"},
      {290, "4294967296", ParsedKind::Text, 0, 0, false, "beyond 32 bits"},
      {40, "1e3", ParsedKind::Real, 0, 1000.0, false, "exponent form"},
      {40, "-2.5", ParsedKind::Real, 0, -2.5, false, "negative"},
      {40, ".5", ParsedKind::Real, 0, 0.5, false, "no digits before the point"},
      {40, "+1.5E-7", ParsedKind::Real, 0, 1.5e-7, false, "a plus sign and a capital exponent"},
      {40, "  7  ", ParsedKind::Real, 0, 7.0, false, "trimmed"},
      {40, "1,5", ParsedKind::Text, 0, 0, false, "a decimal comma is never accepted"},
      {40, "1e", ParsedKind::Text, 0, 0, false, "an exponent without digits"},
      {40, "0x10", ParsedKind::Text, 0, 0, false, "no hexadecimal floats"},
      {40, "nan(1)", ParsedKind::Text, 0, 0, false, "only the bare nan word"},
      {40, "1e400", ParsedKind::Real, 0, std::numeric_limits<double>::infinity(), false, "overflow"},
      {40, "-1e400", ParsedKind::Real, 0, -std::numeric_limits<double>::infinity(), false,
       "negative overflow"},
      {40, "1e-400", ParsedKind::Real, 0, 0.0, false, "underflow"},
      {40, "Infinity", ParsedKind::Real, 0, std::numeric_limits<double>::infinity(), false,
       "word in mixed case"},
      {40, "-INF", ParsedKind::Real, 0, -std::numeric_limits<double>::infinity(), false, "negative infinity"},
      {1004, "0AFF", ParsedKind::Text, 0, 0, false, "chunks stay text"},
      {310, "12", ParsedKind::Text, 0, 0, false, "chunks stay text"},
      {85, "12", ParsedKind::Text, 0, 0, false, "codes of no kind stay text"},
      {1072, "12", ParsedKind::Text, 0, 0, false, "codes of no kind stay text"},
      {1071, "2147483648", ParsedKind::Integer, 2147483648, 0, false, "range checks belong to the users"},
  };
  for (const ParseCase& c : cases) {
    const CodePair pair = CodePair::parse(c.code, c.value);
    EXPECT_EQ(pair.parsed_kind, c.kind) << c.why;
    EXPECT_EQ(pair.integer, c.integer) << c.why;
    EXPECT_EQ(pair.real, c.real) << c.why;
    EXPECT_EQ(pair.boolean, c.boolean) << c.why;
    // Trimming serves only the conversion: the row with 7 between blanks gives 7.0 and still keeps
    // all five characters.
    EXPECT_EQ(pair.value, c.value) << "the value text is kept untrimmed: " << c.why;
    EXPECT_EQ(pair.code, c.code);
  }
  // Kept out of the table because NaN is unequal to itself, so the comparison of the real field
  // would fail.
  const CodePair nan = CodePair::parse(40, "NaN");
  EXPECT_EQ(nan.parsed_kind, ParsedKind::Real);
  EXPECT_TRUE(std::isnan(nan.real));
}

// An absent result is different from the handle 0, which is a valid reading of the text 0.
TEST(CodePairTest, HandleValue) {
  struct Case {
    std::string text;
    std::optional<Handle> want;
  };
  // Digits are hexadecimal in either case, with blanks around them and one plus sign allowed, but
  // no minus and no 0x. The limit is the value, not the number of digits: twenty digits with
  // leading zeros give 1, while a one with sixteen zeros is 2^64 and no longer fits.
  const Case cases[] = {
      {"1A", 0x1A},
      {" +1a ", 0x1A},
      {"0", 0},
      {"-1A", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"0x1A", std::nullopt},
      {"1 A", std::nullopt},
      {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFF},
      {"00000000000000000001", 1},
      {"10000000000000000", std::nullopt},
  };
  // Code 5 is kept as text by parse, so the handle comes from the text and not from the integer
  // field.
  for (const Case& c : cases)
    EXPECT_EQ(CodePair::parse(5, c.text).handle_value(), c.want) << "'" << c.text << "'";
}

// The 10 comes first and ties the accumulator to that point. The 11 is the X of another point and
// must not overwrite x with 9, while 20 and 30 belong to the 10.
TEST(PointAccumulatorTest, FirstCoordinateFixesThePoint) {
  PointAccumulator acc;
  CodePair::parse(10, "1").point_component(acc);
  CodePair::parse(11, "9").point_component(acc);
  CodePair::parse(20, "2").point_component(acc);
  // The code fits the point but the value is no number, so z stays unset instead of becoming 0.
  CodePair::parse(30, "x").point_component(acc);
  EXPECT_EQ(acc.x, 1.0);
  EXPECT_EQ(acc.y, 2.0);
  EXPECT_FALSE(acc.z.has_value());
  EXPECT_EQ(acc.point, 10);
}

TEST(PointAccumulatorTest, ExtendedDataAndHighCodesNameTheirPoints) {
  PointAccumulator acc;
  // The Z comes first here. A point is named by the code of its X, so 1032 gives 1032 - 20 = 1012,
  // and the X and Y that follow are accepted because they lead to the same number.
  CodePair::parse(1032, "3").point_component(acc);
  CodePair::parse(1012, "1").point_component(acc);
  CodePair::parse(1022, "2").point_component(acc);
  EXPECT_EQ(acc.point, 1012);
  EXPECT_EQ(acc.x, 1.0);
  EXPECT_EQ(acc.y, 2.0);
  EXPECT_EQ(acc.z, 3.0);

  PointAccumulator other;
  CodePair::parse(211, "1").point_component(other);  // not a coordinate code
  // Code 43 holds a real but is no coordinate either, so the accumulator is still free when the
  // 112 arrives.
  CodePair::parse(43, "1").point_component(other);
  EXPECT_FALSE(other.point.has_value());
  CodePair::parse(112, "1").point_component(other);
  // 132 - 20 = 112, so this is the Z of the point begun one line above.
  CodePair::parse(132, "4").point_component(other);
  EXPECT_EQ(other.point, 112);
  EXPECT_EQ(other.z, 4.0);
}

}  // namespace
}  // namespace korvidan
