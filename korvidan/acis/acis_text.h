#pragma once
// Small text scanners shared by the ACIS readers and writer: Unicode white space over UTF-8, strict
// number parsing (locale-free) and UTF-8 validation. Nothing here allocates.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korvidan::acis_text {

// The byte length of the Unicode white-space character that starts at `pos`, or 0 when there is
// none (invalid UTF-8 is never white space).
std::size_t space_length_at(std::string_view s, std::size_t pos);

// The text without Unicode white space at either end.
std::string_view trim(std::string_view s);

// The text without leading Unicode white space.
std::string_view trim_start(std::string_view s);

// Tab, line feed, carriage return and space: the separators of SAT tokens.
constexpr bool is_token_space(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Reads the next word separated by Unicode white space: skips white space from `pos`, returns the
// word and leaves `pos` after it. An empty view when no word is left.
std::string_view next_word(std::string_view s, std::size_t& pos);

// Decimal integers: an optional "+" (and "-" for the signed forms), then digits only, fitting the
// type. None for anything else.
std::optional<int64_t> parse_i64(std::string_view s);
std::optional<int32_t> parse_i32(std::string_view s);
std::optional<uint64_t> parse_u64(std::string_view s);
std::optional<uint32_t> parse_u32(std::string_view s);

// A floating-point number: optional sign, digits with an optional point, optional exponent, or
// inf, infinity, nan in any case. Values beyond the range become infinity or zero.
std::optional<double> parse_f64(std::string_view s);

// A counted string of version 7 and later, opened by the "@" at `pos`: "@", blanks, the count's
// digits and one space or tab, then that many bytes, as the writer puts them; a count that ends
// inside a multi-byte character takes it whole. Blanks after that one are the text's own.
struct CountedString {
  std::size_t text = 0;  // where its bytes begin
  std::size_t end = 0;   // where they end, or npos when the count runs past `s`
};
// None when no count and blank follow the "@" at `pos`.
std::optional<CountedString> counted_string_at(std::string_view s, std::size_t pos);

// Finds the counted strings of the records of a SAT text of version 7 and later as the reader
// takes them: an "@" opens one where it starts a token (at the start, or after a blank or a "#"),
// and a count and its blank follow it. Line breaks start no token: the reader removes them before
// it cuts the records into tokens. Fed every byte outside the counted strings in order, from the
// start of the records or of a record.
class CountedStringScan {
 public:
  // The counted string that opens at `pos` of `s`, or none (and the byte is taken in).
  std::optional<CountedString> at(std::string_view s, std::size_t pos) {
    const char c = s[pos];
    if (c == '@' && token_start_) {
      if (std::optional<CountedString> counted = counted_string_at(s, pos)) {
        token_start_ = false;
        return counted;
      }
    }
    if (c != '\n' && c != '\r') token_start_ = is_token_space(c) || c == '#';
    return std::nullopt;
  }

 private:
  bool token_start_ = true;
};

bool is_valid_utf8(std::span<const uint8_t> bytes);
bool is_valid_utf8(std::string_view s);

}  // namespace korvidan::acis_text
