/*
 * Checks the conversions between hex text and handles or bytes. The readers differ mainly in what
 * they do with bad input: parse_handle_hex gives 0, parse_hex_digits gives no value,
 * hex_text_to_bytes skips the bad pair and goes on, and next_hex_byte ends the sequence and marks
 * it as failed. They also differ on a plus sign, so one reader cannot simply replace another.
 */
#include "korvidan/support/hex_values.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace hex_values_test {

struct HexCase {
  const char* text;
  Handle want;
  const char* why;
};

TEST(HexValues, ParseHandleHex) {
  // Refused text gives 0, so the result alone does not tell bad text from a zero handle. The limit
  // is on the value, not on the length of the text. White space is trimmed as UTF-8 characters: E3
  // 80 80 is U+3000 and C2 A0 is U+00A0.
  const HexCase cases[] = {
      {"1F", 0x1F, "upper-case digits"},
      {"+a0", 0xA0, "one leading plus and lower-case digits"},
      {" \t2B\r\n", 0x2B, "ASCII white space is trimmed"},
      {"\xE3\x80\x80"
       "7\xC2\xA0",
       7, "ideographic and no-break spaces are trimmed"},
      {"ZZ", 0, "a character that is not a digit"},
      {"", 0, "empty"},
      {"+", 0, "a lone plus"},
      {"-", 0, "a lone minus"},
      {"-1F", 0, "a minus is not accepted"},
      {"++1", 0, "only one plus is skipped"},
      {"1 2", 0, "inner white space"},
      {"FFFFFFFFFFFFFFFF", ~Handle{0}, "the largest value"},
      {"00000000000000000000FFFFFFFFFFFFFFFF", ~Handle{0}, "leading zeros do not count towards the limit"},
      {"10000000000000000", 0, "one past the largest value"},
  };
  for (const HexCase& c : cases) EXPECT_EQ(parse_handle_hex(c.text), c.want) << c.why;
}

TEST(HexValues, StrictDigitsDoNotTrim) {
  EXPECT_EQ(parse_hex_digits("+1f"), Handle{0x1F});
  EXPECT_FALSE(parse_hex_digits(" 1f").has_value());
  EXPECT_FALSE(parse_hex_digits("1G").has_value());
}

TEST(HexValues, FormatIsUpperCaseWithoutLeadingZeros) {
  EXPECT_EQ(format_handle_hex(0), "0");
  EXPECT_EQ(format_handle_hex(0x100), "100");
  EXPECT_EQ(format_handle_hex(0xABCDEF), "ABCDEF");
  EXPECT_EQ(format_handle_hex(~Handle{0}), "FFFFFFFFFFFFFFFF");
}

struct BytesCase {
  const char* text;
  std::vector<uint8_t> want;
  const char* why;
};

TEST(HexValues, HexTextToBytesSkipsBadPairsAndKeepsTheAlignment) {
  // Pairs are cut at fixed steps of two, so "0G1F" splits into 0G and 1F and only the first is
  // lost. The last literal is in two parts because a hex escape takes in all hex digits after it,
  // and 01 would become part of \xA9.
  const BytesCase cases[] = {
      {" 0a0B\t", {0x0A, 0x0B}, "trimmed, either case"},
      {"ABC", {0xAB}, "a lone last digit is ignored"},
      {"0G1F", {0x1F}, "a bad pair is skipped, the next pair still counts"},
      {"+A0B", {0x0B}, "a plus is never a digit here"},
      {"", {}, "empty"},
      {"\xC3\xA9" "01", {0x01}, "the bytes of a non-ASCII character are no digits"},
  };
  for (const BytesCase& c : cases) {
    std::vector<uint8_t> bytes = {0x55};
    hex_text_to_bytes(bytes, c.text);
    std::vector<uint8_t> want = {0x55};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(bytes, want) << c.why << ": bytes are appended to what the list held";
  }
}

// Here "+B" reads as 0x0B, while hex_text_to_bytes skips such a pair. Bytes before a bad pair have
// already been handed out when the failure shows, so a caller must look at the failed flag after
// the loop.
TEST(HexValues, NextHexByteStopsAtTheFirstBadPair) {
  struct Case {
    const char* text;
    std::vector<uint8_t> yielded;
    bool failed;
    const char* why;
  } cases[] = {
      {"0A+B", {0x0A, 0x0B}, false, "a plus and one digit is the digit"},
      {"0AZZ01", {0x0A}, true, "nothing after a bad pair; the caller drops the text"},
      {"0A1", {0x0A}, true, "a lone last digit counts as a bad pair"},
      {"", {}, false, "empty"},
      {"ff00", {0xFF, 0x00}, false, "lower case"},
  };
  for (const Case& c : cases) {
    HexByteSequence sequence(c.text);
    std::vector<uint8_t> yielded;
    while (const std::optional<uint8_t> byte = next_hex_byte(sequence)) yielded.push_back(*byte);
    EXPECT_EQ(yielded, c.yielded) << c.why;
    // A missing byte means either the end of the text or a bad pair; only the flag tells which.
    EXPECT_EQ(sequence.failed, c.failed) << c.why;
    // One more call after the end must not resume behind the bad pair, as at the 01 of "0AZZ01".
    EXPECT_FALSE(next_hex_byte(sequence).has_value()) << c.why << ": the end stays the end";
  }
}

}  // namespace
}  // namespace korvidan
