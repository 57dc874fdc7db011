#pragma once

// Conversions between the library's UTF-8 texts and the UTF-16 of the call interface.

#include <string>
#include <string_view>

namespace orvane::preview {

// Each Unicode scalar value becomes one unit, or a surrogate pair above U+FFFF. Bytes that are not
// well-formed UTF-8 become U+FFFD each.
std::u16string utf16_from_utf8(std::string_view text);

// Units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);

// True when the units hold no unpaired surrogate.
bool is_valid_utf16(std::u16string_view units);

// Units as generalised UTF-8: an unpaired surrogate is written as its own three-byte sequence, so
// any UTF-16 text, valid or not, converts without loss (the POSIX native path form).
std::string wtf8_from_utf16(std::u16string_view units);

// True when the bytes are well-formed UTF-8 (no encoded surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

}  // namespace orvane::preview
