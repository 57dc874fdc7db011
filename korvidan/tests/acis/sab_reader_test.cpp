/*
 * Feeds hand-built SAB bytes to parse_sab and compares the model, the consumed byte count or the
 * error that comes back. SabBuilder appends bytes in call order, so a fixture is written in the
 * order of the stream: signature, four numbers, three texts, unit values, then records that open
 * with a name. The record error cases append a few bytes to a valid header and derive their
 * offsets from its length. convert_sab_logicals is also called directly, because its result
 * depends on the record name and on where a logical stands.
 */
#include "korvidan/acis/sab_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/tests/acis/acis_test_support.h"

namespace korvidan {
namespace sab_reader_test {

using T = AcisToken;
using testing::SabBuilder;

// The span points into the builder's own vector, so the builder has to outlive it and must not
// grow while it is in use.
std::span<const uint8_t> view(const SabBuilder& b) {
  return b.bytes;
}

TEST(ParseSab, HeaderAndRecordsReadIntoTheModel) {
  SabBuilder b;
  b.header(21800, 3, 1, 1);
  b.raw({6}).f64_bits(1e-10);  // optional third unit value
  // The first pointer and the integer after it become the record's attribute and id, which leaves
  // three of the five values as tokens.
  b.name("body").ptr(-1).i32(-1).ptr(1).ptr(-1).ptr(-1).end_record();
  b.name("point").ptr(-1).i32(-1).ptr(-1).position(1, 2.5, 0).end_record();
  // name() splits at the dashes into parts of tag 14 and a last one of tag 13. The marker counts
  // towards consumed but gives no record, so the model has two records although the header states
  // three.
  b.name("End-of-ACIS-data");
  const std::size_t consumed = b.bytes.size();
  b.raw({0xAA, 0xBB});  // what follows the model is not part of it
  const auto parsed = parse_sab(view(b));
  ASSERT_TRUE(parsed.has_value());
  const AcisModel& m = parsed->model;
  EXPECT_EQ(m.major, 218u);
  EXPECT_EQ(m.record_count, 3u) << "the count as the header states it";
  EXPECT_TRUE(m.header_flag);
  EXPECT_EQ(m.product, "Orvane");
  EXPECT_EQ(m.unit_values, (AcisUnitValues{1.0, 1e-6, 1e-10}));
  ASSERT_EQ(m.records.size(), 2u);
  EXPECT_EQ(m.records[0].attribute, -1);
  EXPECT_EQ(m.records[0].id, -1);
  EXPECT_EQ(m.records[0].tokens,
            (std::vector<AcisToken>{T{T::Pointer{1}}, T{T::Pointer{-1}}, T{T::Pointer{-1}}}));
  EXPECT_EQ(m.records[1].index, 1u);
  ASSERT_EQ(m.records[1].tokens.size(), 2u);
  EXPECT_TRUE(m.records[1].tokens[1].is<T::Raw>());
  EXPECT_EQ(parsed->consumed, consumed);
}

TEST(ParseSab, SignaturesAndTruncation) {
  // The ASM signature is one byte shorter than the ACIS one, and the byte after it makes up the
  // difference: 14 + 1 = 15 bytes before the version.
  SabBuilder asm_file;
  asm_file.str("ASM BinaryFile").raw({'4'}).u32(21800).u32(0).u32(0).u32(0);
  asm_file.short_text(7, "a").short_text(7, "b").short_text(7, "c").dbl(1).dbl(1);
  const auto asm_model = parse_sab(view(asm_file));
  ASSERT_TRUE(asm_model.has_value()) << "any byte after the ASM signature";
  EXPECT_EQ(asm_model->model.major, 218u);
  EXPECT_TRUE(asm_model->model.records.empty());

  SabBuilder exactly14;
  exactly14.str("ASM BinaryFile");
  EXPECT_EQ(parse_sab(view(exactly14)).error().kind, SabError::Kind::Truncated);

  SabBuilder wrong;
  wrong.str("ACIS TextFile..").u32(700);
  EXPECT_EQ(parse_sab(view(wrong)).error().kind, SabError::Kind::BadSignature);
}

struct ErrorCase {
  std::vector<uint8_t> tail;  // after a valid header
  SabError want;
  const char* why;
};

TEST(ParseSab, RecordErrors) {
  SabBuilder head;
  head.header(700);
  // Offsets count from the start of the data. A one-part name of four letters takes 2 + 4 = 6
  // bytes (tag, length, text), so the byte after it lies at at + 6. When the data ends there, the
  // error carries tag 0.
  const uint64_t at = head.bytes.size();
  const ErrorCase cases[] = {
      {{5, 1}, {SabError::Kind::UnexpectedTag, 5, at}, "records begin with a name"},
      {{13, 4, 'b', 'o', 'd', 'y', 1}, {SabError::Kind::UnexpectedTag, 1, at + 6}, "tag 1 is no value"},
      {{13, 4, 'b', 'o', 'd', 'y', 30}, {SabError::Kind::UnexpectedTag, 30, at + 6}, "tag above 23"},
      {{13, 4, 'b', 'o', 'd'}, {SabError::Kind::Truncated, 0, 0}, "name runs past the end"},
      {{14, 4, 'c', 'o', 'n', 'e'},
       {SabError::Kind::UnexpectedTag, 0, at + 6},
       "name parts without a last part"},
      {{13, 2, 0xC3, 0x28}, {SabError::Kind::InvalidText, 0, 0}, "name that is not UTF-8"},
      {{13, 1, 'x', 6, 0, 0, 0}, {SabError::Kind::Truncated, 0, 0}, "double cut short"},
      {{13, 1, 'x', 9, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},
       {SabError::Kind::Truncated, 0, 0},
       "text length beyond the data"},
  };
  for (const ErrorCase& c : cases) {
    SabBuilder b = head;
    b.bytes.insert(b.bytes.end(), c.tail.begin(), c.tail.end());
    const auto parsed = parse_sab(view(b));
    ASSERT_FALSE(parsed.has_value()) << c.why;
    EXPECT_EQ(parsed.error(), c.want) << c.why;
  }
}

TEST(ParseSab, HeaderTextWithWrongTagNamesTagAndOffset) {
  SabBuilder b;
  b.str("ACIS BinaryFile").u32(700).u32(0).u32(0).u32(0).raw({6});
  const auto parsed = parse_sab(view(b));
  ASSERT_FALSE(parsed.has_value());
  // 15 signature bytes and four numbers of 4 bytes put the first header text at offset 31. The
  // second fixture ends right there and reports tag 0.
  EXPECT_EQ(parsed.error(), (SabError{SabError::Kind::UnexpectedTag, 6, 31}));
  SabBuilder ends;
  ends.str("ACIS BinaryFile").u32(700).u32(0).u32(0).u32(0);
  EXPECT_EQ(parse_sab(view(ends)).error(), (SabError{SabError::Kind::UnexpectedTag, 0, 31}));
}

TEST(ParseSab, AttributeAndIdAreNotTokens) {
  SabBuilder b;
  b.header(700);
  b.name("attrib").ptr(7).i32(42).ptr(3).end_record();
  b.name("vertex").i32(9).ptr(4).end_record();
  const auto parsed = parse_sab(view(b));
  ASSERT_TRUE(parsed.has_value());
  const auto& r = parsed->model.records;
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].attribute, 7);
  EXPECT_EQ(r[0].id, 42);
  EXPECT_EQ(r[0].tokens, (std::vector<AcisToken>{T{T::Pointer{3}}}));
  EXPECT_EQ(r[1].attribute, -1) << "an id without an attribute";
  EXPECT_EQ(r[1].id, 9);
  EXPECT_EQ(parsed->consumed, b.bytes.size()) << "data that ends without a marker";
}

// want holds one entry per logical: the keyword expected at that place, or "1" for a logical that
// has to stay a logical, of either value.
struct LogicalCase {
  std::string name;
  std::vector<bool> logicals;
  std::vector<std::string> want;
  const char* why;
};

TEST(ConvertSabLogicals, SenseAndSideWords) {
  // Three face logicals can be read in two ways. With a false in the middle, true, false, true
  // becomes forward, double, out; true, true, true keeps its first logical and ends with forward,
  // single.
  const LogicalCase cases[] = {
      {"cone-surface",
       {true, false, true, false, true},
       {"I", "F", "forward", "F", "I"},
       "third is the sense"},
      {"face", {true, false}, {"forward", "double"}, "last two of a face"},
      {"face", {true, false, true}, {"forward", "double", "out"}, "a double-sided face with its outside out"},
      {"face",
       {false, false, false},
       {"reversed", "double", "in"},
       "a double-sided face with its outside in"},
      {"face", {true, true, true}, {"1", "forward", "single"}, "a single-sided face ends with its sides"},
      {"coedge", {false, true}, {"reversed", "1"}, "only the first"},
      {"edge", {true}, {"forward"}, "edge sense"},
      {"plane-surface", {true, true, false}, {"forward_v", "I", "F"}, "surfaces"},
      {"straight-curve", {true, false}, {"I", "F"}, "straight curves have no sense"},
      {"intcurve-curve", {false, true}, {"reversed", "I"}, "other curves"},
      {"attrib", {true}, {"1"}, "other records keep logicals"},
  };
  for (const LogicalCase& c : cases) {
    std::vector<AcisToken> tokens;
    for (bool v : c.logicals) tokens.push_back(v ? T{T::True{}} : T{T::False{}});
    convert_sab_logicals(c.name, tokens);
    ASSERT_EQ(tokens.size(), c.want.size()) << c.why;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (c.want[i] == "1") {
        EXPECT_TRUE(tokens[i].is<T::True>() || tokens[i].is<T::False>()) << c.why;
      } else {
        EXPECT_EQ(tokens[i], (T{T::Keyword{c.want[i]}})) << c.why << " at " << i;
      }
    }
  }
}

TEST(ParseSab, OldVersionGetsTheFixUpBeforeTheLogicals) {
  SabBuilder b;
  b.header(600);
  // This edge has no id and no parameters. The fix-up puts a pointer of -1 in front and a zero
  // after each of the first two pointers, and the logical at the end still becomes the edge's
  // sense after these insertions. The count checked below takes in the two zeros but not the
  // pointer.
  b.name("edge").ptr(-1).ptr(1).ptr(2).ptr(3).ptr(4).logical(true).end_record();
  const auto parsed = parse_sab(view(b));
  ASSERT_TRUE(parsed.has_value());
  const AcisRecord& edge = parsed->model.records.at(0);
  EXPECT_EQ(edge.tokens, (std::vector<AcisToken>{T{T::Pointer{-1}}, T{T::Pointer{1}}, T{T::Double{0}},
                                                 T{T::Pointer{2}}, T{T::Double{0}}, T{T::Pointer{3}},
                                                 T{T::Pointer{4}}, T{T::Keyword{"forward"}}}));
  EXPECT_EQ(edge.inserted_edge_parameters, 2);
}

}  // namespace sab_reader_test
}  // namespace korvidan
