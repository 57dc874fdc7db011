#pragma once

// Legacy text encodings of drawings (Windows, DOS, ISO, KOI8, Mac and CJK code pages, and UTF-8 as
// the code page of a drawing that names it) decoded to UTF-8 by one portable decoder over generated
// tables, so every platform decodes texts identically, and encoded back from the same tables; plus
// the UTF-8 and UTF-16 conversions the readers need.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvidan {

// The encodings a drawing can name, by their names in the WHATWG Encoding Standard (the DOS code
// pages, Mac Roman and Johab, which it does not name, by their IANA names). The numbers are kept
// with the raw records of a read (an unknown record's text code page), so new kinds go at the end.
enum class EncodingKind : uint8_t {
  Windows874,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Gbk,
  Big5,
  EucKr,
  ShiftJis,
  Ibm866,
  Koi8R,
  Koi8U,
  Ibm437,
  Ibm850,
  Ibm852,
  Ibm855,
  Ibm857,
  Ibm860,
  Ibm861,
  Ibm863,
  Ibm864,
  Ibm865,
  Ibm869,
  MacRoman,
  Johab,
  Utf8,
};

// A reference to one static encoding: copied freely, shared by all threads, never freed. Bytes
// that the encoding cannot map become U+FFFD; decoding never fails.
class TextEncoding {
 public:
  // windows-1252, the default of every reader.
  TextEncoding();
  explicit TextEncoding(EncodingKind kind);

  EncodingKind kind() const { return kind_; }
  // The WHATWG name, e.g. "windows-1252", "Shift_JIS", "UTF-8"; the IANA name of a DOS page, e.g.
  // "IBM437", of Mac Roman ("macintosh") and of Johab ("JOHAB").
  std::string_view name() const;

  // Appends the UTF-8 form of `bytes` to `out`.
  void decode_append(std::span<const uint8_t> bytes, std::string& out) const;
  std::string decode(std::span<const uint8_t> bytes) const;

  // Appends the bytes of UTF-8 `text` in this encoding. Bytes that decode without U+FFFD encode
  // back to themselves, except where the tables map two byte sequences to one character (the
  // first sequence in table order is written then). A character the encoding cannot hold, and an
  // ill-formed UTF-8 sequence, is written as "?", as Windows does by default.
  void encode_append(std::string_view text, std::vector<uint8_t>& out) const;
  std::vector<uint8_t> encode(std::string_view text) const;

  friend bool operator==(TextEncoding a, TextEncoding b) { return a.kind_ == b.kind_; }

 private:
  EncodingKind kind_;
};

// Appends the UTF-8 form of one Unicode scalar value (a surrogate or a value above U+10FFFF
// becomes U+FFFD).
void append_code_point(std::string& out, char32_t code_point);

// UTF-8 bytes as text: every ill-formed sequence (maximal subpart) becomes one U+FFFD.
std::string utf8_lossy(std::span<const uint8_t> bytes);

// UTF-16 units as UTF-8 text; an odd last byte is ignored and an unpaired surrogate becomes U+FFFD.
std::string utf16le_to_utf8(std::span<const uint8_t> bytes);
std::string utf16be_to_utf8(std::span<const uint8_t> bytes);

// UTF-8 text as UTF-16LE bytes, without terminator; an ill-formed sequence becomes U+FFFD.
std::vector<uint8_t> utf8_to_utf16le(std::string_view text);

// The next code point of UTF-8 `text` at `at`, advancing `at`; an ill-formed sequence (maximal
// subpart) gives U+FFFD.
char32_t utf8_next_code_point(std::string_view text, std::size_t& at);

}  // namespace korvidan
