/*
 * Converts text between UTF-8 and UTF-16 and tests either form for well-formedness. UTF-8 is read
 * by one strict decoder and written by one encoder that checks nothing, so the callers decide what
 * a bad byte or a lone surrogate turns into. No state is kept between calls: a text has to be
 * passed whole, because a sequence or surrogate pair split over two calls counts as malformed in
 * both.
 */
#include "preview/utf16.h"

#include <cstdint>

namespace orvane::preview {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Picks the length by the size of cp alone and lets surrogates through, which wtf8_from_utf16
// relies on. U+20AC, for example, becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one well-formed UTF-8 sequence at `pos`; returns the scalar and advances, or returns
// nothing (and advances by one byte) for a malformed one.
bool decode_utf8(std::string_view text, size_t& pos, char32_t& cp) {
  const auto b0 = static_cast<uint8_t>(text[pos]);
  size_t len = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    ++pos;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return false;
  }
  // Compared with what is left rather than as pos + len, so a sequence cut off by the end of the
  // text is refused before its missing bytes are read.
  if (len > text.size() - pos) {
    ++pos;
    return false;
  }
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<uint8_t>(text[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return false;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // The bit patterns alone would accept overlong forms (C0 80 gives 0, below the minimum 0x80),
  // values past U+10FFFF and encoded surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return false;
  }
  pos += len;
  return true;
}

}  // namespace

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  // Enough for any input: a sequence never gives more units than it has bytes, four bytes giving
  // at most two.
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    // A failed decode moves on by one byte only, so E2 82 41 gives U+FFFD twice and then the
    // letter A.
    if (!decode_utf8(text, pos, cp)) cp = kReplacement;
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // The 20 bits left after the subtraction are split in half: U+1F600 leaves 0xF600, which
      // gives D83D DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  return out;
}

std::string utf8_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

bool is_valid_utf16(std::u16string_view units) {
  for (size_t i = 0; i < units.size(); ++i) {
    if (is_high_surrogate(units[i])) {
      if (i + 1 >= units.size() || !is_low_surrogate(units[i + 1])) return false;
      ++i;
    } else if (is_low_surrogate(units[i])) {
      return false;
    }
  }
  return true;
}

std::string wtf8_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else {
      append_utf8(out, u);  // a lone surrogate keeps its own three-byte form
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t cp = 0;
    if (!decode_utf8(bytes, pos, cp)) return false;
  }
  return true;
}

}  // namespace orvane::preview
