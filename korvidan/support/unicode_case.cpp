/*
 * Upper-cases UTF-8 text in one pass, appending to a caller's string. ASCII bytes are mapped
 * directly; other bytes are decoded to a code point, looked up in the included tables and encoded
 * again. The lookup tries one-to-one mappings before expansions, and a code point in neither table
 * is written back as it was. No state is kept between calls.
 */
#include "korvidan/support/unicode_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace korvidan {
namespace {

struct CaseMapping {
  char32_t from;
  char32_t to;
};

// Unused places of `to` hold 0, which the lookup skips when it writes the expansion.
struct CaseExpansion {
  char32_t from;
  char32_t to[3];
};

#include "korvidan/support/unicode_case_tables.inc"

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

// Decodes one well-formed UTF-8 sequence at text[pos]; returns its length, or 0 when the bytes there
// are not a well-formed sequence (overlong forms, surrogates and values above U+10FFFF included).
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t b0 = byte(pos);
  const std::size_t left = text.size() - pos;
  // Does not check bounds, so each caller tests `left` first.
  const auto continuation = [&](std::size_t i) { return (byte(pos + i) & 0xC0) == 0x80; };
  // Starting at 0xC2 leaves out 0xC0 and 0xC1, which could only begin overlong forms, so this
  // branch needs no range check afterwards. Bytes C3 9F give 3 << 6 | 0x1F = U+00DF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left < 2 || !continuation(1)) return 0;
    cp = (char32_t{b0} & 0x1F) << 6 | (byte(pos + 1) & 0x3F);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3 || !continuation(1) || !continuation(2)) return 0;
    cp = (char32_t{b0} & 0x0F) << 12 | (char32_t{byte(pos + 1)} & 0x3F) << 6 | (byte(pos + 2) & 0x3F);
    // E0 9F BF would give 0x7FF, which fits in two bytes, so it is refused. `cp` is already
    // overwritten by then; callers must go by the returned length.
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4 || !continuation(1) || !continuation(2) || !continuation(3)) return 0;
    cp = (char32_t{b0} & 0x07) << 18 | (char32_t{byte(pos + 1)} & 0x3F) << 12 |
         (char32_t{byte(pos + 2)} & 0x3F) << 6 | (byte(pos + 3) & 0x3F);
    // F4 90 80 80 would give 0x110000, just past the last code point.
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

void append_upper_code_point(std::string& out, char32_t cp) {
  // The binary search needs both tables sorted by ascending `from`.
  const auto single = std::lower_bound(std::begin(kUpperSingle), std::end(kUpperSingle), cp,
                                       [](const CaseMapping& m, char32_t c) { return m.from < c; });
  if (single != std::end(kUpperSingle) && single->from == cp) {
    append_utf8(out, single->to);
    return;
  }
  const auto expanding = std::lower_bound(std::begin(kUpperExpanding), std::end(kUpperExpanding), cp,
                                          [](const CaseExpansion& m, char32_t c) { return m.from < c; });
  if (expanding != std::end(kUpperExpanding) && expanding->from == cp) {
    for (char32_t part : expanding->to) {
      if (part != 0) append_utf8(out, part);
    }
    return;
  }
  append_utf8(out, cp);
}

}  // namespace

bool is_ascii(std::string_view text) {
  for (char c : text) {
    // Plain char may be signed, so without the cast a high byte could compare as negative and pass
    // for ASCII.
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

// `text` must not view `out`, whose buffer may move as it grows.
void append_unicode_upper(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const uint8_t b = static_cast<uint8_t>(text[pos]);
    if (b < 0x80) {
      out += ascii_upper(text[pos]);
      ++pos;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = decode_utf8(text, pos, cp);
    if (n == 0) {
      // Advancing by a single byte lets decoding resume at the very next one: in E2 61, E2 is
      // copied and 61 still becomes 41.
      out += text[pos];  // not UTF-8: kept as it is
      ++pos;
      continue;
    }
    append_upper_code_point(out, cp);
    pos += n;
  }
}

std::string unicode_upper(std::string_view text) {
  std::string out;
  append_unicode_upper(out, text);
  return out;
}

}  // namespace korvidan
