#pragma once

// The pair source of binary DXF files: the 22-byte sentinel, then group codes of one or two bytes
// and values stored by the kind of their code. Every value is also given as text, so that section
// readers cannot tell the two forms apart.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "korvidan/io/dxf/reader/code_pair.h"
#include "korvidan/io/dxf/reader/reader_location.h"
#include "korvidan/io/dxf/reader/text_store.h"
#include "korvidan/support/error.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

class DxfBinaryReader {
 public:
  // "AutoCAD Binary DXF" CR LF SUB NUL.
  static constexpr std::size_t kSentinelSize = 22;
  static constexpr std::string_view kSignature = "AutoCAD Binary DXF";

  // True when the bytes start with the 18 characters "AutoCAD Binary DXF".
  static bool has_binary_signature(std::span<const uint8_t> bytes);

  // Checks the whole sentinel ("Invalid binary DXF sentinel" otherwise) and the two bytes after it
  // (an IO error when they are missing), and decides the width of group codes: a first group
  // written with a one-byte code 0 is followed by the printable text "SECTION".
  [[nodiscard]] static Result<DxfBinaryReader> open(std::span<const uint8_t> bytes);

  // Reads the next pair into `pair`. False at the clean end of the input (before a whole group
  // code). The end of the input inside a number, a boolean or a chunk, or after the escape byte of a
  // one-byte code, is an IO error; inside a string it is not: the string ends there.
  [[nodiscard]] Result<bool> read_pair(CodePair& pair, LocationState& location);

  // Back to the first group; checks the sentinel again and keeps the code width and the encoding.
  [[nodiscard]] Result<void> rewind();

  // The legacy encoding of strings that are not valid UTF-8, decoded by the text reader's rule;
  // without one such strings keep U+FFFD for each malformed sequence.
  void set_encoding(TextEncoding encoding) { encoding_ = encoding; }
  // Whether string values have their escapes decoded, as the text reader's set_text_escapes.
  void set_text_escapes(bool decode) { text_escapes_ = decode; }
  bool text_escapes() const { return text_escapes_; }

  bool one_byte_codes() const { return one_byte_codes_; }

 private:
  DxfBinaryReader(std::span<const uint8_t> bytes, bool one_byte_codes)
      : bytes_(bytes), pos_(kSentinelSize), one_byte_codes_(one_byte_codes) {}

  std::string_view keep_number(int64_t value);

  std::span<const uint8_t> bytes_;
  uint64_t pos_;  // never above bytes_.size()
  bool one_byte_codes_;
  std::optional<TextEncoding> encoding_;
  bool text_escapes_ = false;
  TextStore store_;
  std::string scratch_;
};

// The text of a double as the binary reader gives it: the shortest digits that read back to the
// same value, written plainly for decimal points within 16 places ("100.0", "12.34", "0.001234")
// and in exponent form otherwise ("1e16", "1.5e-7"); "inf", "-inf", "NaN".
std::string format_dxf_double(double value);

// The same text written into a buffer; returns its length.
inline constexpr std::size_t kDxfDoubleTextMax = 40;
std::size_t write_dxf_double(double value, std::span<char, kDxfDoubleTextMax> out);

}  // namespace korvidan
