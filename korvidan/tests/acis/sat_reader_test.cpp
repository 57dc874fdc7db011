/*
 * Reads short SAT texts with parse_sat, parse_sat_record and next_sat_token and compares header
 * fields, records, tokens and errors. Text runs from the header, product and units lines to
 * records that end at "#", and within a record a cursor hands out one token per call. The version
 * decides much of the outcome: at version 7 records carry an id and "@" opens a counted string,
 * while older records get the pointers and edge parameters that version 7 added. Much odd input
 * still gives a model, so the cases pin what is kept as well as what fails.
 */
#include "korvidan/acis/sat_reader.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/tests/acis/acis_test_support.h"

namespace korvidan {
namespace sat_reader_test {

using T = AcisToken;

// Uses EXPECT because the ASSERT macros of gtest return without a value and so need a void
// function. A failed parse yields an empty model.
AcisModel parse_ok(std::string_view text) {
  std::expected<AcisModel, SatError> model = parse_sat(text);
  EXPECT_TRUE(model.has_value()) << text;
  return model ? *model : AcisModel{};
}

TEST(ParseSat, HeaderProductAndUnitsOfVersion7) {
  const AcisModel m = parse_ok(
      "700 0 1 0\n"
      "@6 Orvane @15 ACIS 218.0.1.86 @24 Mon Jun 18 10:04:51 2018\n"
      "1 1e-6 1e-10\n"
      "body $-1 -1 $-1 $1 $-1 $-1 #\n"
      "End-of-ACIS-data\n");
  // The version is the header's 700 split into 7 and 0; the 218 in the product line stays plain
  // text.
  EXPECT_EQ(m.major, 7u);
  EXPECT_EQ(m.minor, 0u);
  EXPECT_EQ(m.patch, 0u);
  EXPECT_EQ(m.body_count, 1u);
  EXPECT_FALSE(m.header_flag);
  EXPECT_EQ(m.product, "Orvane");
  EXPECT_EQ(m.acis_version, "ACIS 218.0.1.86");
  EXPECT_EQ(m.date, "Mon Jun 18 10:04:51 2018");
  EXPECT_EQ(m.unit_values, (AcisUnitValues{1, 1e-6, 1e-10}));
  ASSERT_EQ(m.records.size(), 1u);
  // The header states 0 records, and the count comes from the records read.
  EXPECT_EQ(m.record_count, 1u);
  EXPECT_EQ(m.records[0].name, "body");
}

TEST(ParseSat, PlainCountedProductLineAndShortUnits) {
  // The counts 16 and 17 cover "Example Modeller" and "ACIS 223.0.1.1930" exactly, blanks
  // included, while 30 is more than the seven bytes that are left on the line.
  const AcisModel m = parse_ok(
      "400 26 1 1\n"
      "16 Example Modeller 17 ACIS 223.0.1.1930 30 Mon Jun\n"
      "x y\n"
      "body $-1 $1 $-1 $-1 #\n");
  EXPECT_EQ(m.major, 4u);
  EXPECT_TRUE(m.header_flag);
  EXPECT_EQ(m.product, "Example Modeller");
  EXPECT_EQ(m.acis_version, "ACIS 223.0.1.1930");
  EXPECT_EQ(m.date, "Mon Jun") << "the third count runs past the line: the rest is kept";
  EXPECT_EQ(m.unit_values, (AcisUnitValues{1e-6, 1e-6, std::nullopt})) << "words that are no numbers";
}

TEST(ParseSat, RecordLineRightAfterHeaderMeansNoProductLine) {
  const AcisModel m = parse_ok("700 0 1 0\nbody $-1 -1 $1 #");
  EXPECT_TRUE(m.product.empty());
  // A model without a units line gets 1e-6 and 1e-10, unlike the unreadable words in the test
  // above, which give 1e-6 twice.
  EXPECT_EQ(m.unit_values, (AcisUnitValues{1e-6, 1e-10, std::nullopt}));
  ASSERT_EQ(m.records.size(), 1u);
  EXPECT_EQ(m.records[0].tokens, (std::vector<AcisToken>{T{T::Pointer{1}}}));
}

struct ErrorCase {
  std::string text;
  SatError want;
  const char* why;
};

TEST(ParseSat, Failures) {
  const ErrorCase cases[] = {
      {"", {SatError::Kind::EmptyInput, ""}, "nothing at all"},
      {" \n\t\r\n", {SatError::Kind::EmptyInput, ""}, "white space only"},
      {"abc 0 1 0\n", {SatError::Kind::Header, "invalid version: abc"}, "version is not a number"},
      {"-700 0 1 0\n", {SatError::Kind::Header, "invalid version: -700"}, "version is unsigned"},
      {"700 0 1 0\n@3 abc @1 x @1 y",
       {SatError::Kind::UnitsLine, "missing"},
       "product line with nothing after"},
  };
  for (const ErrorCase& c : cases) {
    const std::expected<AcisModel, SatError> m = parse_sat(c.text);
    ASSERT_FALSE(m.has_value()) << c.why;
    EXPECT_EQ(m.error(), c.want) << c.why;
  }
}

TEST(ParseSatRecord, Version7NumbersAttributesAndIds) {
  // The leading -3 is the record's number with its sign dropped. After the name come the attribute
  // pointer and the id, so "$5 17 $-1" leaves a single token.
  const AcisModel m = parse_ok(
      "700 0 1 0\n@1 a @1 b @1 c\n1 1e-6 1e-10\n-3 body $-1 -1 $-1 $1 $-1 $-1 #\nlump $5 17 $-1 #\n");
  ASSERT_EQ(m.records.size(), 2u);
  EXPECT_EQ(m.records[0].index, 3u);
  EXPECT_EQ(m.records[0].attribute, -1);
  EXPECT_EQ(m.records[0].id, -1);
  EXPECT_EQ(m.records[0].tokens, (std::vector<AcisToken>{T{T::Pointer{-1}}, T{T::Pointer{1}},
                                                         T{T::Pointer{-1}}, T{T::Pointer{-1}}}));
  EXPECT_EQ(m.records[1].index, 4u) << "numbering goes on from the numbered record";
  EXPECT_EQ(m.records[1].attribute, 5);
  EXPECT_EQ(m.records[1].id, 17);
}

TEST(ParseSatRecord, MissingNameIsAnErrorAndTheRecordIsDropped) {
  uint32_t counter = 0;
  // -4 is taken as a record number, which leaves nothing for the name.
  const auto r = parse_sat_record("-4", 7, counter);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "missing entity type in: -4");
}

TEST(ParseSat, CountedStringKeepsHashAndLinesJoin) {
  const AcisModel m = parse_ok(
      "700 0 1 0\n@1 a @1 b @1 c\n1 1e-6 1e-10\n"
      "string_attrib-name_attrib-gen-attrib $-1 -1 $-1 @5 ab#cd #\n"
      "point $-1 -1 $-1 1.5 2\n5 3.5 #\n");
  ASSERT_EQ(m.records.size(), 2u);
  ASSERT_EQ(m.records[0].tokens.size(), 2u);
  EXPECT_EQ(m.records[0].tokens[1], (T{T::Text{"ab#cd"}}));
  // The line break is deleted, not replaced: "2" and "5" become one word.
  EXPECT_EQ(m.records[1].tokens, (std::vector<AcisToken>{T{T::Pointer{-1}}, T{T::Double{1.5}},
                                                         T{T::Integer{25}}, T{T::Double{3.5}}}));
}

// The bytes of an "@" counted string belong to the string, "#" included: the record goes on after
// it, and the records after it keep their numbers (this model numbers them by position, so a
// record cut in two would shift every "$n" after it).
TEST(ParseSat, CountedStringsHoldHashes) {
  struct Case {
    std::string counted;
    std::string text;
  };
  const Case cases[] = {
      {"@5 ab#cd", "ab#cd"},
      {"@8 Rev#A 12", "Rev#A 12"},  // after the "#", a word and a number
      {"@6 x#y $1", "x#y $1"},      // after the "#", a word and a pointer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counted);
    const AcisModel m = parse_ok(
        "700 0 1 0\n@1 a @1 b @1 c\n1 1e-6 1e-10\n"
        "body $-1 -1 $-1 $1 $-1 $-1 #\n"
        "string_attrib-name_attrib-gen-attrib $-1 -1 $-1 " +
        c.counted +
        " 7 #\n"
        "point $-1 -1 $-1 1 2 3 #\n");
    // Ending the record at the "#" inside the text would make "cd 7" a record of its own: four
    // records, with the point numbered 3.
    ASSERT_EQ(m.records.size(), 3u);
    EXPECT_EQ(m.records[1].tokens,
              (std::vector<AcisToken>{T{T::Pointer{-1}}, T{T::Text{c.text}}, T{T::Integer{7}}}));
    EXPECT_EQ(m.records[2].name, "point");
    EXPECT_EQ(m.records[2].index, 2u) << "the point keeps its number";
  }
}

TEST(ParseSat, EndMarkersEndTheModel) {
  const AcisModel m =
      parse_ok("700 0 1 0\nbody $-1 -1 $1 #\npoint $-1 -1 $-1 1 2 3 # End-of-ASM-data\nbody $-1 -1 $7 #\n");
  ASSERT_EQ(m.records.size(), 2u) << "text before the marker is read, records after it are not";
  EXPECT_EQ(m.records[1].name, "point");
  const AcisModel n = parse_ok("700 0 1 0\nbody $-1 -1 $1 #\nEnd-of-ACIS-data\nbody $-1 -1 $2 #\n");
  EXPECT_EQ(n.records.size(), 1u);
}

struct TokenCase {
  std::string word;
  AcisToken want;
  const char* why;
};

TEST(NextSatToken, WordKinds) {
  // 9223372036854775808 is 2^63, one more than the largest int64_t, so the reader falls back to a
  // double, which holds 2^63 exactly.
  const TokenCase cases[] = {
      {"1", T{T::Integer{1}}, "integer"},
      {"+7", T{T::Integer{7}}, "leading plus"},
      {"-9223372036854775808", T{T::Integer{INT64_MIN}}, "smallest 64-bit value"},
      {"9223372036854775808", T{T::Double{9223372036854775808.0}}, "too big for 64 bits: a real"},
      {"1.0", T{T::Double{1.0}}, "a point makes a real"},
      {"1e5", T{T::Double{1e5}}, "an exponent makes a real"},
      {".5", T{T::Double{0.5}}, "no leading digit"},
      {"1e999", T{T::Double{INFINITY}}, "beyond the range"},
      {"T", T{T::True{}}, "exact T"},
      {"F", T{T::False{}}, "exact F"},
      {"t", T{T::Word{"t"}}, "lower-case t is a word"},
      {"TrUe", T{T::True{}}, "true in any case"},
      {"FORWARD", T{T::Keyword{"forward"}}, "keywords are lower-cased"},
      {"reversed", T{T::Keyword{"reversed"}}, "keyword"},
      {"forward_v", T{T::Word{"forward_v"}}, "not a keyword"},
      {"0x10", T{T::Word{"0x10"}}, "no hexadecimal"},
      {"1e", T{T::Word{"1e"}}, "exponent without digits"},
      {"$12", T{T::Pointer{12}}, "pointer"},
      {"$ 3", T{T::Pointer{3}}, "white space after the dollar"},
      {"$x", T{T::Pointer{-1}}, "pointer that is no number"},
      {"#", T{T::Terminator{}}, "terminator"},
  };
  for (const TokenCase& c : cases) {
    // The last value turns counted strings on, as at version 7.
    SatTokenCursor cursor{c.word, 0, true};
    const std::optional<AcisToken> t = next_sat_token(cursor);
    ASSERT_TRUE(t.has_value()) << c.why;
    EXPECT_EQ(*t, c.want) << c.why;
  }
  // NaN is unequal to itself, so it can't be a row of the table above and is checked with isnan.
  SatTokenCursor nan_cursor{"NaN", 0, true};
  const std::optional<AcisToken> nan = next_sat_token(nan_cursor);
  ASSERT_TRUE(nan && nan->is<T::Double>());
  EXPECT_TRUE(std::isnan(nan->get_if<T::Double>()->value));
}

TEST(NextSatToken, CountedStrings) {
  SatTokenCursor long_count{"@99 abc", 0, true};
  EXPECT_EQ(next_sat_token(long_count), (T{T::Text{"abc"}})) << "a count past the end keeps the rest";
  // A count that ends inside "é" (two bytes) keeps the text before it.
  SatTokenCursor split{"@2 a\xC3\xA9 $4", 0, true};
  // The two counted bytes are "a" and 0xC3. The rest of the letter, 0xA9, gives no token of its
  // own: the next call returns the pointer.
  EXPECT_EQ(next_sat_token(split), (T{T::Text{"a"}}));
  EXPECT_EQ(next_sat_token(split), (T{T::Pointer{4}})) << "reading goes on after the counted bytes";
  SatTokenCursor old{"@3 abc", 0, false};
  EXPECT_EQ(next_sat_token(old), (T{T::Word{"@3"}})) << "before version 7 the at sign is a letter";
  // Blanks alone after the dollar give no token, whereas "$x" gives a pointer of -1.
  SatTokenCursor dollar_only{"$  ", 0, true};
  EXPECT_FALSE(next_sat_token(dollar_only).has_value());
}

// record is text of version 4, whose first pointer is the attribute and so is missing from want.
// inserted_parameters counts the zeros put into an edge, not the pointer put in front of them.
struct UpgradeCase {
  std::string record;
  std::vector<AcisToken> want;
  uint8_t inserted_parameters;
  const char* why;
};

TEST(UpgradePre7Tokens, InsertsWhatVersion7Added) {
  const T none{T::Pointer{-1}};
  const T zero{T::Double{0.0}};
  // Where the pointer goes depends on the kind of record, but never past the end of the tokens: a
  // lump takes it at 1, a shell at 2, and a shell with one token gets it at the end. An edge with
  // four pointers gets a zero after the first and after the second, one with two gets a single
  // zero between them, and one whose second value is a number gets none, though the pointer in
  // front is still added.
  const UpgradeCase cases[] = {
      {"body $-1 $1 $-1 $-1 #",
       {none, T{T::Pointer{1}}, T{T::Pointer{-1}}, T{T::Pointer{-1}}},
       0,
       "pointer first"},
      {"lump $-1 $2 $3 #", {T{T::Pointer{2}}, none, T{T::Pointer{3}}}, 0, "lump at 1"},
      {"lump $-1 #", {none}, 0, "empty lump at 0"},
      {"shell $-1 $4 $5 $6 #", {T{T::Pointer{4}}, T{T::Pointer{5}}, none, T{T::Pointer{6}}}, 0, "shell at 2"},
      {"shell $-1 $4 #", {T{T::Pointer{4}}, none}, 0, "short shell at the end"},
      {"cone-surface $-1 1 2 #", {none, T{T::Integer{1}}, T{T::Integer{2}}}, 0, "by base type"},
      {"edge $-1 $1 $2 $3 $4 forward #",
       {none, T{T::Pointer{1}}, zero, T{T::Pointer{2}}, zero, T{T::Pointer{3}}, T{T::Pointer{4}},
        T{T::Keyword{"forward"}}},
       2,
       "edge parameters after both vertices"},
      {"edge $-1 $1 $2 #", {none, T{T::Pointer{1}}, zero, T{T::Pointer{2}}}, 1, "short edge gets one"},
      {"edge $-1 $1 7 #", {none, T{T::Pointer{1}}, T{T::Integer{7}}}, 0, "no vertex pair, no parameters"},
      {"attrib $-1 $1 #", {T{T::Pointer{1}}}, 0, "other records unchanged"},
  };
  for (const UpgradeCase& c : cases) {
    uint32_t counter = 0;
    const std::expected<AcisRecord, SatError> r = parse_sat_record(c.record, 4, counter);
    ASSERT_TRUE(r.has_value()) << c.why;
    EXPECT_EQ(r->tokens, c.want) << c.why;
    EXPECT_EQ(r->inserted_edge_parameters, c.inserted_parameters) << c.why;
  }
}

TEST(ParseSat, HostileTextStaysBounded) {
  // A huge count, many empty records and unterminated records must neither allocate by the count
  // nor fail the model.
  std::string text = "700 0 1 0\n@1 a @1 b @1 c\n1 1 1\n";
  // The count is 2^64 - 1, yet the text stops before the "#" and leaves the following input to be
  // read. The empty records after it are dropped, and "y $1" still counts as the second record
  // although no "#" ends it.
  text += "x $-1 -1 @18446744073709551615 tail #";
  for (int i = 0; i < 1000; ++i) text += "#";
  text += "y $1";
  const AcisModel m = parse_ok(text);
  ASSERT_EQ(m.records.size(), 2u);
  EXPECT_EQ(m.records[0].tokens, (std::vector<AcisToken>{T{T::Text{"tail"}}}));
}

}  // namespace
}  // namespace korvidan
