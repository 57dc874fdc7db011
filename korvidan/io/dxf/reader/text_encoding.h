#pragma once

// The legacy text encodings of DXF files written before Unicode drawings: how a code page name
// becomes an encoding, and how bytes in that encoding become UTF-8.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvidan {

// One legacy encoding of the text decoder. Copied freely.
struct DxfTextEncoding {
  uint16_t code_page = 1252;
};

// The encoding named by a code page name ("ANSI_1251", "big5", ...). None for the names of texts
// that need no code page ("utf8", "utf-8", "ascii", "unicode", any letter case); unknown names
// give the default encoding.
std::optional<DxfTextEncoding> dxf_encoding_for_code_page_name(std::string_view name);

// Appends the bytes decoded with the encoding as UTF-8; bytes that do not map become U+FFFD.
void append_decoded_text(DxfTextEncoding encoding, std::span<const uint8_t> bytes, std::string& out);

}  // namespace korvidan
