#pragma once

// Full Unicode upper-casing of UTF-8 text, with an allocation-free fast path for ASCII. Table keys
// (layer names, class names, ...) are compared after this mapping, so names that differ only in
// case name one record.

#include <string>
#include <string_view>

namespace korvidan {

constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when every byte is below 0x80.
bool is_ascii(std::string_view text);

// Appends the upper case of `text` to `out`. ASCII letters a-z become A-Z; every other character
// takes its full Unicode upper-case mapping, which may be longer than the character (U+00DF
// becomes "SS"). Bytes that are not valid UTF-8 are copied unchanged, one by one.
void append_unicode_upper(std::string& out, std::string_view text);

// The upper case of `text` as a new string (see append_unicode_upper).
std::string unicode_upper(std::string_view text);

}  // namespace korvidan
