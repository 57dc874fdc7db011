#pragma once

// The pair source of text DXF files: a code line, then a value line, over the file's bytes.
// Value texts are views into the input when they can be taken as they are (valid UTF-8 without a
// caret escape); otherwise they are decoded once into the reader's text store.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "korvidan/io/dxf/reader/code_pair.h"
#include "korvidan/io/dxf/reader/reader_location.h"
#include "korvidan/io/dxf/reader/text_store.h"
#include "korvidan/support/error.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

class DxfTextReader {
 public:
  // The bytes must outlive the reader and every pair it yields.
  explicit DxfTextReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Reads the next pair into `pair` and updates the location. False at the clean end of the input
  // (no byte left before a new code line). Fails with a parse error for a code line that is not
  // UTF-8 or no group code, and for a file that ends right after a code line; the reader stays
  // usable and goes on with the first line not yet consumed.
  [[nodiscard]] Result<bool> read_pair(CodePair& pair, LocationState& location);

  // Back to the first byte; counters forgotten, the encoding kept.
  void rewind();

  // The legacy encoding of value lines that are not valid UTF-8.
  void set_encoding(TextEncoding encoding) { encoding_ = encoding; }
  // Whether string values have their escapes of characters outside the code page decoded (a
  // drawing before AC1021; decode_value_escapes). Off at the start; kept by rewind.
  void set_text_escapes(bool decode) { text_escapes_ = decode; }
  bool text_escapes() const { return text_escapes_; }

 private:
  struct Line {
    std::span<const uint8_t> bytes;  // terminator cut
    bool high = false;               // holds a byte above 0x7F
    bool caret = false;              // holds a "^"
  };
  Line take_line();
  std::string_view decode_value(std::span<const uint8_t> line);
  std::string_view apply_caret_escapes(std::string_view text);

  std::span<const uint8_t> bytes_;
  uint64_t pos_ = 0;  // bytes consumed, terminators included; never above bytes_.size()
  uint64_t lines_read_ = 0;
  std::optional<TextEncoding> encoding_;
  bool text_escapes_ = false;
  TextStore store_;
  std::string scratch_;  // decoded value line
  std::string escaped_;  // value with caret escapes applied
};

}  // namespace korvidan
