#pragma once

// The escapes by which texts of drawings before R2007 stand for characters that their code page
// cannot hold: "\U+XXXX", a Unicode character by four hexadecimal digits (a character beyond the
// BMP as the escapes of its two surrogates), and "\M+nXXXX", the double-byte character XXXX of the
// CJK code page n (1 Shift_JIS, 2 Big5, 3 Korean Wansung, 4 Korean Johab, 5 GBK).

#include <string>
#include <string_view>

namespace korvidan {

// Writes `text` with its escapes replaced by their characters into `out` and returns true; returns
// false, `out` untouched, when no escape of the text stands for a character. Such an escape is kept
// as written: digits that are not four hexadecimal ones, U+0000, a surrogate that is not half of a
// pair of escapes, a double-byte code of no code page or one that its code page does not map. A
// doubled backslash is an escaped backslash (MTEXT values write a backslash so), and what follows it
// is no escape. One pass over the text; nothing is allocated for a text without a backslash.
bool decode_text_escapes(std::string_view text, std::string& out);

// The same in place.
void decode_text_escapes(std::string& text);

}  // namespace korvidan
