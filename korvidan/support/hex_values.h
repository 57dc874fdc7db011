#pragma once

// Hexadecimal texts: the handle values of DXF groups (5, 105, 320-369, 1005, ...) and the handle
// texts kept inside records, read and written the same way by every reader; and the binary data that
// DXF writes as hexadecimal text (groups 310-319, 1004 and the data of embedded objects). The byte
// converters differ in trimming, in what a bad pair of digits does and in what a lone last digit
// does; each caller relies on the rule of the one it calls. None of them fails.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/support/error.h"

namespace korvidan {

// The upper-case hexadecimal digits, indexed by value.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of a text made of one optional leading "+" and one or more hexadecimal digits (either
// case), read most significant first; none for anything else: an empty text, a lone "+", a "-", any
// other character (white space included) and a value above 2^64 - 1. Leading zeros do not count
// towards that limit.
std::optional<Handle> parse_hex_digits(std::string_view text);

// The handle of a text: white space (every Unicode white-space character) trimmed at both ends, then
// parse_hex_digits; 0 when that gives none. Never fails.
Handle parse_handle_hex(std::string_view text);

// The handle in upper-case hexadecimal without prefix or leading zeros ("0" for 0).
std::string format_handle_hex(Handle handle);

// Appends the bytes of a text of hexadecimal digit pairs to `bytes`. The text is trimmed of white
// space, then taken two bytes at a time from its start: a pair of two digits (either case) appends
// one byte, any other pair is skipped without moving the pairing, and a lone last character is
// ignored. Used for chunk groups whose texts a reader joins into one byte list.
void hex_text_to_bytes(std::vector<uint8_t>& bytes, std::string_view text);

// The walk of next_hex_byte over one text, which the caller has trimmed of white space.
struct HexByteSequence {
  std::string_view text;
  std::size_t position = 0;   // of the next pair
  std::size_t remaining = 0;  // pairs still to yield; a lone last character counts as one
  bool failed = false;        // a pair was bad; the caller drops every byte of the text

  explicit HexByteSequence(std::string_view trimmed)
      : text(trimmed), remaining(trimmed.size() / 2 + trimmed.size() % 2) {}
};

// The next byte of the sequence, or none at its end. A pair is two digits, or "+" and one digit (the
// digit's value). A bad pair ends the sequence and sets `failed`. A lone last character of an odd
// text counts as a bad pair, so such a text is dropped as a whole by the caller.
std::optional<uint8_t> next_hex_byte(HexByteSequence& sequence);

}  // namespace korvidan
