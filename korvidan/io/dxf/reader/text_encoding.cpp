/*
 * Picks an encoding for text that is not Unicode and turns its bytes into UTF-8. Names that mean
 * Unicode or ASCII give none, and any other name gives a default DxfTextEncoding.
 */
#include "korvidan/io/dxf/reader/text_encoding.h"

#include "korvidan/io/dxf/reader/dxf_text.h"

namespace korvidan {

namespace {

// windows-1252 characters for the bytes 0x80-0x9F; the rest of the page is ISO 8859-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only A to Z in the first argument are folded, so the second must already be lower case.
bool equals_lower(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<DxfTextEncoding> dxf_encoding_for_code_page_name(std::string_view name) {
  for (std::string_view unicode : {"utf8", "utf-8", "ascii", "unicode"}) {
    if (equals_lower(name, unicode)) return std::nullopt;
  }
  return DxfTextEncoding{};
}

void append_decoded_text(DxfTextEncoding /*encoding*/, std::span<const uint8_t> bytes, std::string& out) {
  for (const uint8_t b : bytes) {
    // Only these 32 bytes need the table: 0x93 is entry 19, U+201C. Any other byte is its own code
    // point.
    if (b >= 0x80 && b <= 0x9F) {
      append_utf8(kWindows1252High[b - 0x80], out);
    } else {
      append_utf8(b, out);
    }
  }
}

}  // namespace korvidan
