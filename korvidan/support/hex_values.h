#pragma once

// Hexadecimal handle texts: the handle values of DXF groups (5, 105, 320-369, 1005, ...) and the
// handle texts kept inside records, read and written the same way by every reader.

#include <optional>
#include <string>
#include <string_view>

#include "korvidan/support/error.h"

namespace korvidan {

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

}  // namespace korvidan
