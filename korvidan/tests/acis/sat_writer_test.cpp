/*
 * Checks the SAT text that write_sat makes, from single numbers to whole models, and that reading
 * it again gives the same model. Models come from parse_sat or parse_sab, and some are changed
 * with set_transform before they are written. The text is then compared line by line through
 * record_lines, or goes through normalize_sat_text and parse_sat again. That round trip rests on
 * byte counts: writer, normalizer and reader have to agree on where a counted text ends, or a line
 * break, "#" or end marker inside it would cut the model.
 */
#include "korvidan/acis/sat_writer.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/acis/sab_reader.h"
#include "korvidan/acis/sat_reader.h"
#include "korvidan/tests/acis/acis_test_support.h"

namespace korvidan {
namespace sat_writer_test {

using T = AcisToken;

struct NumberCase {
  double value;
  std::string want;
};

TEST(FormatSatNumber, Forms) {
  // In these cases plain notation runs from 0.001 up to 999999999999999; 0.0001 and 1e15 already
  // take an exponent, written with a sign and at least three digits. The sign of -0.0 is dropped.
  const NumberCase cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {2.0, "2"},
      {-3.0, "-3"},
      {0.5, "0.5"},
      {123.456, "123.456"},
      {0.001, "0.001"},
      {0.0001, "1e-004"},
      {1e-6, "1e-006"},
      {1.5e-7, "1.5e-007"},
      {1e15, "1e+015"},
      {1e15 - 1, "999999999999999"},
      {1.25e300, "1.25e+300"},
      {-2.5e-310, "-2.5e-310"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(format_sat_number(c.value), c.want) << c.value;
}

AcisModel parse_ok(std::string_view text) {
  std::expected<AcisModel, SatError> model = parse_sat(text);
  EXPECT_TRUE(model.has_value()) << text;
  return model ? *model : AcisModel{};
}

// The record lines of a SAT text: everything after the header, product and units lines.
std::vector<std::string> record_lines(const std::string& text) {
  // The first three lines are dropped by count, so the product line must hold no line break. The
  // text has to end with a line feed: otherwise find returns npos, and end + 1 wraps to 0.
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (int skipped = 0; pos < text.size(); ++skipped) {
    const std::size_t end = text.find('\n', pos);
    if (skipped >= 3) lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

TEST(WriteSat, Version7Layout) {
  const AcisModel m = parse_ok(
      "700 3 1 1\n@6 Orvane @8 ACIS 7.0 @3 now\n1 1e-06 1e-10\n"
      "body $-1 -1 $-1 $1 $-1 $-1 #\n"
      "string_attrib $-1 12 $-1 @5 ab#cd #\n"
      "point $-1 -1 $-1 0.5 2 T #\n");
  const std::string text = write_sat(m);
  // The header gets 0 where the input stated 3 records; the old layout in the next test writes the
  // real count.
  EXPECT_TRUE(text.starts_with("700 0 1 1\n@6 Orvane @8 ACIS 7.0 @3 now\n1 1e-006 1e-010\n")) << text;
  EXPECT_EQ(record_lines(text),
            (std::vector<std::string>{"body $-1 -1 $-1 $1 $-1 $-1 #", "string_attrib $-1 12 $-1 @5 ab#cd #",
                                      "point $-1 -1 $-1 0.5 2 TRUE #", "End-of-ACIS-data"}));
}

TEST(WriteSat, OldLayoutWritesWhatWasRead) {
  // Parsing adds pointers to these records, and zeros to the edges: two to the longer edge and one
  // to "edge $-1 $13 $14". The writer has to leave out exactly what was added, so the written
  // lines must equal this input.
  const std::string records =
      "body $-1 $1 $-1 $-1 #\n"
      "lump $-1 $-1 $2 $0 #\n"
      "shell $-1 $-1 $-1 $3 $-1 $1 #\n"
      "face $-1 $-1 $4 $2 $-1 $5 forward double out #\n"
      "edge $-1 $13 $14 $6 $15 forward #\n"
      "edge $-1 $13 $14 #\n"
      "transform $-1 1 0 0 0 1 0 0 0 1 10 0 0 1 rotate no_reflect no_shear #\n"
      "plane-surface $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #\n";
  const AcisModel m = parse_ok("400 8 1 0\n6 Orvane 7 ACIS 40 0\n1 1e-06 1e-10\n" + records);
  const std::string text = write_sat(m);
  EXPECT_TRUE(text.starts_with("400 8 1 0\n6 Orvane 7 ACIS 40 0 \n"))
      << "record count and no at signs: " << text;
  std::vector<std::string> want;
  for (std::size_t pos = 0; pos < records.size();) {
    const std::size_t end = records.find('\n', pos);
    want.push_back(records.substr(pos, end - pos));
    pos = end + 1;
  }
  want.push_back("End-of-ACIS-data");
  EXPECT_EQ(record_lines(text), want) << "neither the inserted pointers nor the edge parameters are written";
}

// Whether two token lists carry the same values, taking a whole-number Double and the Integer
// that the writer prints for it as equal.
bool same_values(const std::vector<AcisToken>& a, const std::vector<AcisToken>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto* da = a[i].get_if<T::Double>();
    const auto* db = b[i].get_if<T::Double>();
    const auto* ib = b[i].get_if<T::Integer>();
    // The first list is the one from before writing: 2.0 is printed as 2 and read back as Integer
    // 2, which matches here. An Integer in the first list against a Double in the second is a
    // mismatch, so the order of the arguments matters.
    if (da && ib) {
      if (da->value != static_cast<double>(ib->value)) return false;
    } else if (da && db) {
      if (da->value != db->value) return false;
    } else if (!(a[i] == b[i])) {
      return false;
    }
  }
  return true;
}

// The model written and kept as the readers keep SAT text (normalize_sat_text), then read again.
void expect_round_trip(const AcisModel& m) {
  const AcisModel again = parse_ok(normalize_sat_text(write_sat(m)));
  EXPECT_EQ(again.version_number(), m.version_number());
  EXPECT_EQ(again.body_count, m.body_count);
  EXPECT_EQ(again.header_flag, m.header_flag);
  EXPECT_EQ(again.product, m.product);
  EXPECT_EQ(again.acis_version, m.acis_version);
  EXPECT_EQ(again.date, m.date);
  EXPECT_EQ(again.unit_values, m.unit_values);
  ASSERT_EQ(again.records.size(), m.records.size());
  for (std::size_t i = 0; i < m.records.size(); ++i) {
    EXPECT_EQ(again.records[i].name, m.records[i].name);
    EXPECT_EQ(again.records[i].attribute, m.records[i].attribute) << m.records[i].name;
    EXPECT_EQ(again.records[i].id, m.records[i].id) << m.records[i].name;
    EXPECT_TRUE(same_values(m.records[i].tokens, again.records[i].tokens))
        << "record " << i << " " << m.records[i].name;
  }
}

TEST(WriteSat, ParsesBackToTheSameModel) {
  // The nine counted bytes "a # b @ c" hold a "#" and an "@" that must stay text. The version 7
  // edge carries its own parameters, -1.5 and 2.75, which are written, unlike the zeros added to
  // old edges.
  expect_round_trip(
      parse_ok("700 0 1 0\n@6 Orvane @8 ACIS 7.0 @3 now\n1 1e-06 1e-10 0.5\n"
               "body $-1 -1 $-1 $1 $-1 $-1 #\n"
               "lump $-1 -1 $-1 $-1 $3 $0 #\n"
               "transform $-1 -1 0.5 0 0 0 0.5 0 0 0 0.5 1.25 -3 1e-7 1 rotate no_reflect no_shear #\n"
               "name_attrib-gen-attrib $-1 -1 $-1 $-1 $-1 $-1 $-1 @9 a # b @ c keep_keep_ignore #\n"
               "edge $-1 -1 $-1 $4 -1.5 $5 2.75 $6 $7 forward @7 unknown #\n"
               "cone-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 1 I I 0 1 1 forward I I I I #\n"));
  expect_round_trip(
      parse_ok("400 6 1 0\n6 Orvane 7 ACIS 40 0\n1 1e-06 1e-10\n"
               "body $-1 $1 $-1 $-1 #\nlump $-1 $-1 $2 $0 #\nshell $-1 $-1 $-1 $3 $-1 $1 #\n"
               "edge $-1 $13 $14 $6 $15 forward #\nedge $-1 $13 $14 #\nvertex $-1 $9 $21 #\n"));
  // Before version 7 the texts of the product line are counted without "@": one that holds carriage
  // returns, line breaks and a line that is an end marker is still text, and the units line after it
  // is still there.
  const std::string product = "a\r\r\n\nEnd-of-ACIS-data r\n x";
  const std::string acis_version = "\r";
  const std::string date = "End-of-ASM-data";
  // The counts come from the sizes of the strings: the product takes 26 bytes, its two carriage
  // returns and three line feeds included.
  expect_round_trip(parse_ok("400 2 1 0\n" + std::to_string(product.size()) + " " + product + " " +
                             std::to_string(acis_version.size()) + " " + acis_version + " " +
                             std::to_string(date.size()) + " " + date + "\n1 1e-06 1e-10\n" +
                             "body $-1 $1 $-1 $-1 #\nlump $-1 $-1 $2 $0 #\n"));
}

// A transformed model is written back with its counted strings whole, and reads back the same.
TEST(WriteSat, TransformKeepsCountedStringsWithHashes) {
  AcisModel m = parse_ok(
      "700 0 1 0\n@1 a @1 b @1 c\n1 1e-6 1e-10\n"
      "body $-1 -1 $-1 $1 $-1 $-1 #\n"
      "string_attrib-name_attrib-gen-attrib $-1 -1 $-1 @8 Rev#A 12 #\n"
      "point $-1 -1 $-1 1 2 3 #\n");
  ASSERT_EQ(m.records.size(), 3u);
  m.set_transform({1, 0, 0, 0, 1, 0, 0, 0, 1}, {10, 0, 0}, 1.0);
  const std::string text = write_sat(m);
  EXPECT_NE(text.find("@8 Rev#A 12 #"), std::string::npos) << text;
  const AcisModel again = parse_ok(text);
  ASSERT_EQ(again.records.size(), 4u) << "three records and the transform";
  EXPECT_EQ(again.records[1].tokens[1], (T{T::Text{"Rev#A 12"}}));
  EXPECT_EQ(again.records[2].name, "point");
  EXPECT_EQ(again.transform_record().translation, (std::array<double, 3>{10, 0, 0}));
}

TEST(WriteSat, SabTokensAsText) {
  testing::SabBuilder b;
  b.header(21800);
  b.name("point").ptr(-1).i32(-1).ptr(-1).position(1, 2.5, 0).raw({7, 3}).str("abc").i32(7);
  // 0.25 is exact as a 4-byte float, so it prints without extra digits. Tags 15 and 16 print as
  // braces, and tag 23 holds -5 as 8 bytes in two's complement.
  b.raw({5}).u32(std::bit_cast<uint32_t>(0.25f)).raw({15, 16, 23}).u64(uint64_t(-5));
  // Tag 9 has a 4-byte length, here 2. The bytes can't become a text, so the writer prints the tag
  // and the size of what follows it, 4 + 2 = 6, in place of the content.
  b.raw({9, 2, 0, 0, 0, 0xC3, 0x28});  // a text that is not UTF-8
  b.end_record();
  const auto parsed = parse_sab(b.bytes);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(record_lines(write_sat(parsed->model)).at(0),
            "point $-1 -1 $-1 1 2.5 0 @3 abc 7 0.25 { } -5 <sab:09:6> #");
}

// A SAB solid moved once becomes SAT text, kept as the readers keep it (normalize_sat_text), which
// reads back as the same model whatever its texts hold: line breaks, "\r\n" too, blanks of their
// own, "$", "#" and "@" that would open a pointer, end a record or start a counted string, an end
// marker that would end the model, or nothing at all. The body's lump pointer still names the lump.
TEST(WriteSat, AwkwardTextsReadBackAsWritten) {
  const std::vector<std::string> texts = {
      "two\nlines", " ", "  ", "$1", "#", "@3 abc", "", " x ", "ends with a break\n", "a # b $2 @1",
      "crlf\r\ninside", "ends with crlf\r\n", "\r", "End-of-ACIS-data", "x End-of-ASM-data\n",
      "\nEnd-of-ACIS-data\n",
  };
  const std::string product = "Maker $1 # of\nsolids";
  const std::string acis_version = "ACIS\r\n7.0";
  const std::string date = " ";
  testing::SabBuilder b;
  // Spelled out because header() puts in fixed texts. short_text stores the length in one byte, so
  // the texts of this test have to stay below 256 bytes.
  b.str("ACIS BinaryFile").u32(21800).u32(0).u32(1).u32(0);
  b.short_text(7, product).short_text(7, acis_version).short_text(7, date).dbl(1.0).dbl(1e-6);
  b.name("body").ptr(-1).i32(-1).ptr(-1).ptr(1).ptr(-1).ptr(-1).end_record();
  b.name("lump").ptr(-1).i32(-1).ptr(-1).ptr(-1).ptr(-1).ptr(0).end_record();
  // The integer 5 after each text shows where reading went on: a text that ended too early or too
  // late would change or swallow it.
  for (const std::string& text : texts) {
    b.name("string_attrib-name_attrib-gen-attrib").ptr(-1).i32(-1).ptr(-1).short_text(7, text).i32(5);
    b.end_record();
  }
  const auto sab = parse_sab(b.bytes);
  ASSERT_TRUE(sab.has_value());
  AcisModel moved = sab->model;
  moved.set_transform({1, 0, 0, 0, 1, 0, 0, 0, 1}, {10, 0, 0}, 1.0);

  const AcisModel once = parse_ok(normalize_sat_text(write_sat(moved)));
  EXPECT_EQ(once.product, product);
  EXPECT_EQ(once.acis_version, acis_version);
  EXPECT_EQ(once.date, date);
  ASSERT_EQ(once.records.size(), texts.size() + 3) << "the body, the lump, the texts and the transform";
  EXPECT_EQ(once.records[0].name, "body");
  EXPECT_EQ(once.records[0].tokens.at(1), (T{T::Pointer{1}})) << "the body's lump";
  EXPECT_EQ(once.records[1].name, "lump");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    // Body and lump come before the texts, so text i is record 2 + i. The transform is added after
    // them and shifts none of their numbers.
    const AcisRecord& record = once.records[2 + i];
    EXPECT_EQ(record.name, "string_attrib-name_attrib-gen-attrib");
    ASSERT_EQ(record.tokens.size(), 3u);
    EXPECT_EQ(record.tokens[1], (T{T::Text{texts[i]}}));
    EXPECT_EQ(record.tokens[2], (T{T::Integer{5}})) << "the token after the text";
  }
  EXPECT_EQ(once.transform_record().translation, (std::array<double, 3>{10, 0, 0}));
  // Written again from the SAT model, it reads back the same.
  EXPECT_EQ(parse_ok(normalize_sat_text(write_sat(once))), once);
}

TEST(TransformRecord, ReadsThirteenNumbers) {
  const AcisModel full = parse_ok(
      "700 0 1 0\ntransform $-1 -1 $-1 0 1 0 -1 0 0 0 0 1 10 20 30 2 rotate no_reflect no_shear #\n");
  // The thirteen numbers are nine of rotation, three of translation and one of scale.
  const AcisTransform t = full.transform_record();
  EXPECT_EQ(t.rotation, (std::array<double, 9>{0, 1, 0, -1, 0, 0, 0, 0, 1})) << "whole numbers count";
  EXPECT_EQ(t.translation, (std::array<double, 3>{10, 20, 30}));
  EXPECT_EQ(t.scale, 2.0);
  const AcisModel short_record = parse_ok("700 0 1 0\ntransform $-1 -1 $-1 1 0 0 0 1 0 0 0 1 5 5 5 #\n");
  EXPECT_EQ(short_record.transform_record(), AcisTransform{}) << "twelve numbers give the identity";
  // The 17 counted bytes hold the nine rotation numbers. The tokens 2 3 4 3 after them bring the
  // list to thirteen, and the later x and 9 change nothing.
  const AcisModel in_text = parse_ok("700 0 1 0\ntransform $-1 -1 @17 1 0 0 0 1 0 0 0 1 2 3 4 3 x 9 #\n");
  EXPECT_EQ(in_text.transform_record().translation, (std::array<double, 3>{2, 3, 4}))
      << "numbers inside a text";
}

TEST(SetTransform, AddsOrReplacesTheRecord) {
  AcisModel m = parse_ok("700 0 1 0\nbody $-1 -1 $-1 $1 $-1 $-1 #\nlump $-1 -1 $-1 $-1 $-1 $0 #\n");
  // parse_sat stops at an end marker and keeps no record for it, so one is added by hand to give
  // the model a last record that the transform must go before.
  m.records.push_back(AcisRecord{"End-of-ASM-data", {}, 2, -1, -1, 0});
  m.set_transform({2, 0, 0, 0, 2, 0, 0, 0, 2}, {1, 2, 3}, 1.0);
  ASSERT_EQ(m.records.size(), 4u);
  EXPECT_EQ(m.records[2].name, "transform");
  EXPECT_EQ(m.records[2].index, 2u);
  // A pointer, thirteen numbers and three words, as in the full transform lines above: 1 + 13 + 3
  // = 17.
  EXPECT_EQ(m.records[2].tokens.size(), 17u);
  EXPECT_EQ(m.records[3].name, "End-of-ASM-data") << "the end marker stays last";
  EXPECT_EQ(m.records[0].tokens[3], (T{T::Pointer{2}})) << "the body points at the new record";
  EXPECT_EQ(m.record_count, 4u);
  EXPECT_EQ(m.transform_record().translation, (std::array<double, 3>{1, 2, 3}));

  m.set_transform({1, 0, 0, 0, 1, 0, 0, 0, 1}, {7, 8, 9}, 1.0);
  EXPECT_EQ(m.records.size(), 4u) << "an existing record is rewritten in place";
  EXPECT_EQ(m.transform_record().translation, (std::array<double, 3>{7, 8, 9}));
}

struct NormalizeCase {
  std::string text;
  std::string want;
  const char* why;
};

// A marker that starts a line ends the text and is left out with what follows. In these cases,
// text that is not empty comes back with a line feed at its end.
TEST(NormalizeSatText, LineEndsAndMarker) {
  // A count covers the bytes after one blank: the 4 in the first counted case takes a, CR, LF and
  // b, so that line break stays. The 2 after it takes a blank and the first CR, and the second CR
  // is dropped with the line end. In the version 4 product line, 0 is an empty text and 17 covers
  // the 16 letters of the end marker and one CR.
  const NormalizeCase cases[] = {
      {"700 0 1 0\r\nbody #\r\nEnd-of-ACIS-data\r\nrest\r\n", "700 0 1 0\nbody #\n", "CRLF and marker"},
      {"a\nb", "a\nb\n", "last line gets its line feed"},
      {"a\nEnd-of-ASM-data", "a\n", "ASM marker"},
      {"a\n  End-of-ACIS-data\n", "a\n  End-of-ACIS-data\n", "a marker after blanks is kept"},
      {"", "", "empty"},
      {"700 0 1 0\r\n@4 a\r\nb @2  \r\r\n", "700 0 1 0\n@4 a\r\nb @2  \r\n",
       "a counted string keeps its line breaks, and a carriage return that ends it"},
      {"400 0 1 0\n1 a 1 b 1 c\n1 1\nx $1 @4 a\r\nb\r\n", "400 0 1 0\n1 a 1 b 1 c\n1 1\nx $1 @4 a\nb\n",
       "no counted strings among the records before version 7"},
      {"400 0 1 0\r\n5 a\r\nEn 0  17 End-of-ACIS-data\r\r\n1 1\r\nbody $1 #\r\nEnd-of-ACIS-data\r\nx\r\n",
       "400 0 1 0\n5 a\r\nEn 0  17 End-of-ACIS-data\r\n1 1\nbody $1 #\n",
       "the texts of the product line are kept as they are read, by their counts, at every version"},
  };
  for (const NormalizeCase& c : cases) EXPECT_EQ(normalize_sat_text(c.text), c.want) << c.why;
}

}  // namespace
}  // namespace korvidan
