#pragma once

// Small text primitives shared by the DXF readers: the byte-class table, Unicode white-space
// trimming, UTF-8 validation, the decoding of legacy values and of their escapes, and the
// locale-independent number and hexadecimal parsers.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "korvidan/support/byte_utils.h"
#include "korvidan/support/text_encoding.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {

class TextStore;

// Classes of one byte, as bits of one table entry.
enum ByteClass : uint8_t {
  kByteSpace = 1,  // ASCII white space: tab, LF, VT, FF, CR, blank
  kByteDigit = 2,  // 0-9
  kByteHex = 4,    // 0-9, A-F, a-f
  kByteHigh = 8,   // 0x80-0xFF: part of a multi-byte UTF-8 sequence (or not UTF-8 at all)
  kByteSign = 16,  // + and -
};

inline constexpr std::array<uint8_t, 256> kByteClasses = [] {
  std::array<uint8_t, 256> t{};
  for (int c : {'\t', '\n', '\v', '\f', '\r', ' '}) t[static_cast<uint8_t>(c)] |= kByteSpace;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<uint8_t>(c)] |= kByteDigit | kByteHex;
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<uint8_t>(c)] |= kByteHex;
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<uint8_t>(c)] |= kByteHex;
  for (int c = 0x80; c <= 0xFF; ++c) t[static_cast<uint8_t>(c)] |= kByteHigh;
  t[static_cast<uint8_t>('+')] |= kByteSign;
  t[static_cast<uint8_t>('-')] |= kByteSign;
  return t;
}();

inline bool has_class(char c, uint8_t classes) {
  return (kByteClasses[static_cast<uint8_t>(c)] & classes) != 0;
}

// The text without Unicode white space at both ends (trim_whitespace), with the common case of a
// text that starts and ends with a printable ASCII character decided inline.
inline std::string_view trim_value_text(std::string_view text) {
  if (text.empty() ||
      (!has_class(text.front(), kByteSpace | kByteHigh) && !has_class(text.back(), kByteSpace | kByteHigh))) {
    return text;
  }
  return trim_whitespace(text);
}

// is_valid_utf8 over bytes is the library's one validator (support/byte_utils.h): well-formed UTF-8
// with no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool is_valid_utf8(std::string_view text) {
  return is_valid_utf8(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Appends the bytes as UTF-8, each malformed sequence (maximal subpart) replaced by U+FFFD.
void append_utf8_lossy(std::span<const uint8_t> bytes, std::string& out);

// Appends a value that is not valid UTF-8, read under a legacy encoding: a leading UTF-8 mark
// EF BB BF (on values longer than 2 bytes) selects UTF-8, FF FE UTF-16 little-endian and FE FF
// UTF-16 big-endian, the mark dropped; without a mark the encoding decodes it. Malformed sequences
// become U+FFFD. The text and the binary reader share this rule.
void append_legacy_value(std::span<const uint8_t> bytes, const TextEncoding& encoding, std::string& out);

// The value of a group of a drawing before AC1021 with the escapes of characters outside its code
// page decoded ("\U+XXXX", "\M+nXXXX"; support/text_escapes.h), the decoded text kept in `store`;
// the value itself when it holds none. Only string groups are decoded: handles, binary chunks and
// numbers are left alone, and so are the ACIS model lines (groups 1 and 3) of 3DSOLID, REGION and
// BODY records, whose characters are encoded (a DWG keeps them as bytes). `record_type` is the
// value of the latest group 0. The text and the binary reader share this rule.
std::string_view decode_value_escapes(int32_t code, std::string_view value,
                                      std::optional<std::string_view> record_type, TextStore& store);

// Appends a chunk of a text that a record writes in several groups (an MTEXT's 3 and 1 groups, a
// table cell's 2 and 1). With `escapes` (a drawing before AC1021, whose values had their escapes
// decoded one by one), an escape that the cut between two groups split is decoded once its halves
// meet; only the seam is looked at again.
void append_text_chunk(std::string& text, std::string_view chunk, bool escapes);

// An optional sign ("+" or "-") and one or more ASCII digits, nothing else, in the signed 64-bit
// range. The text is taken as it is (callers trim).
std::optional<int64_t> parse_decimal_i64(std::string_view text);

// A decimal floating-point number: an optional sign, digits with an optional fraction and an
// optional exponent, or one of the words inf, infinity and nan in any letter case. Magnitudes out
// of range become infinities or zeros. Locale-independent. The text is taken as it is. The number
// is stored in `result`; false, `result` untouched, for anything else.
bool parse_decimal_double_to(std::string_view text, double& result);

// The same as an optional. Inline: returned out of line, the optional went through memory, its flag
// stored as a byte and read back at once in a wider load that the processor cannot forward, and
// that stall was paid on every coordinate of a drawing.
inline std::optional<double> parse_decimal_double(std::string_view text) {
  double value;
  if (!parse_decimal_double_to(text, value)) return std::nullopt;
  return value;
}

// The value of one hexadecimal digit, or -1.
inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace korvidan
