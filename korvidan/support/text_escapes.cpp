#include "korvidan/support/text_escapes.h"

#include <cstdint>
#include <optional>

#include "korvidan/support/text_encoding.h"

namespace korvidan {

namespace {

constexpr std::string_view kUnicodeEscape = "\\U+";    // then 4 hexadecimal digits
constexpr std::string_view kMultibyteEscape = "\\M+";  // then the code page digit and 4 digits

// The number written by the `count` hexadecimal digits at `at`, or none.
std::optional<uint32_t> escape_hex_digits(std::string_view text, std::size_t at, std::size_t count) {
  if (count > text.size() - at) return std::nullopt;
  uint32_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value << 4 | digit;
  }
  return value;
}

// The code point of the "\U+XXXX" escape at `at`, or none.
std::optional<uint32_t> unicode_escape_at(std::string_view text, std::size_t at) {
  if (text.substr(at, kUnicodeEscape.size()) != kUnicodeEscape) return std::nullopt;
  return escape_hex_digits(text, at + kUnicodeEscape.size(), 4);
}

constexpr std::size_t kUnicodeEscapeSize = 7;
constexpr std::size_t kMultibyteEscapeSize = 8;

std::optional<EncodingKind> multibyte_code_page(char digit) {
  switch (digit) {
    case '1':
      return EncodingKind::ShiftJis;
    case '2':
      return EncodingKind::Big5;
    case '3':
      return EncodingKind::EucKr;
    case '4':
      return EncodingKind::Johab;
    case '5':
      return EncodingKind::Gbk;
    default:
      return std::nullopt;
  }
}

// Appends the character(s) of the escape at `at` (a backslash) to `out` and returns the bytes the
// escape takes; 0, `out` untouched, when no escape there stands for a character.
std::size_t append_escape(std::string_view text, std::size_t at, std::string& out) {
  if (const std::optional<uint32_t> unit = unicode_escape_at(text, at)) {
    if (*unit == 0 || (*unit >= 0xDC00 && *unit <= 0xDFFF)) return 0;
    if (*unit < 0xD800 || *unit > 0xDBFF) {
      append_code_point(out, *unit);
      return kUnicodeEscapeSize;
    }
    const std::optional<uint32_t> low = unicode_escape_at(text, at + kUnicodeEscapeSize);
    if (!low || *low < 0xDC00 || *low > 0xDFFF) return 0;
    append_code_point(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
    return 2 * kUnicodeEscapeSize;
  }
  if (text.substr(at, kMultibyteEscape.size()) != kMultibyteEscape ||
      kMultibyteEscapeSize > text.size() - at) {
    return 0;
  }
  const std::optional<EncodingKind> code_page = multibyte_code_page(text[at + kMultibyteEscape.size()]);
  const std::optional<uint32_t> code = escape_hex_digits(text, at + kMultibyteEscape.size() + 1, 4);
  // A lead byte below 0x80 would make two single-byte characters, which need no escape.
  if (!code_page || !code || *code < 0x8000) return 0;
  const uint8_t bytes[2] = {static_cast<uint8_t>(*code >> 8), static_cast<uint8_t>(*code)};
  std::string character;
  TextEncoding(*code_page).decode_append(bytes, character);
  if (character.find("\xEF\xBF\xBD") != std::string::npos) return 0;
  out += character;
  return kMultibyteEscapeSize;
}

}  // namespace

bool decode_text_escapes(std::string_view text, std::string& out) {
  std::string decoded;
  bool changed = false;
  std::size_t copied = 0;  // the text before this is in `decoded` (once changed)
  std::string character;   // a character or two: held in place, never allocated
  std::size_t at = text.find('\\');
  while (at != std::string_view::npos) {
    if (at + 1 < text.size() && text[at + 1] == '\\') {
      at = text.find('\\', at + 2);
      continue;
    }
    character.clear();
    const std::size_t taken = append_escape(text, at, character);
    if (taken == 0) {
      at = text.find('\\', at + 1);
      continue;
    }
    // Escapes take more bytes than the characters they stand for: the text's size is the most needed.
    if (!changed) decoded.reserve(text.size());
    changed = true;
    decoded.append(text, copied, at - copied);
    decoded += character;
    copied = at + taken;
    at = text.find('\\', copied);
  }
  if (!changed) return false;
  decoded.append(text, copied);
  out = std::move(decoded);
  return true;
}

void decode_text_escapes(std::string& text) {
  std::string decoded;
  if (decode_text_escapes(text, decoded)) text = std::move(decoded);
}

}  // namespace korvidan
