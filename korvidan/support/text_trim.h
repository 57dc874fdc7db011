#pragma once

// Trimming of Unicode white space, shared by every reader that cleans up a text value.

#include <string_view>

namespace korvidan {

// True for the characters with the Unicode White_Space property: U+0009 to U+000D, U+0020, U+0085,
// U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
constexpr bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The UTF-8 text without the white space (is_unicode_whitespace) at both ends; a view into `text`.
// Bytes that are not UTF-8 count as other characters and stop the trim.
std::string_view trim_whitespace(std::string_view text);

}  // namespace korvidan
