/*
 * Rebuilds modeler text from the pairs filed under a marker. The texts of codes 1 and 3 are joined
 * into lines first, then the whole text is decoded when asked, and normalize_sat_text has the last
 * word.
 */
#include "korvidan/io/dxf/reader/section_reader/sat_text.h"

#include "korvidan/acis/sat_writer.h"
#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader/subclass_pairs.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

std::string decode_sat_line(std::span<const uint8_t> bytes) {
  std::string latin1;
  latin1.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    append_code_point(latin1, b);
    // The caret itself is already appended; skipping the blank lets the next pass append the
    // letter. The bytes "^ A" thus become "^A", which the mapping turns into "A^".
    if (b == '^' && 2 <= bytes.size() - i - 1 && bytes[i + 1] == ' ' && bytes[i + 2] >= 0x40 &&
        bytes[i + 2] <= 0x5F) {
      ++i;  // the blank between the caret and its letter
    }
  }
  return map_sat_characters(latin1);
}

std::string map_sat_characters(std::string_view text) {
  std::string out(text);
  // Only ASCII characters change, and bytes of multi-byte UTF-8 sequences are never ASCII.
  for (char& c : out) {
    const auto code = static_cast<uint8_t>(c);
    // The range maps onto itself (33 to 126, 65 to 94), while blanks and line feeds fall outside
    // it, so line ends survive decoding.
    if (code >= 33 && code <= 126) c = static_cast<char>(159 - code);
  }
  return out;
}

void append_sat_group(std::string& joined, int32_t code, std::string_view text) {
  if (code == 3 && !joined.empty()) joined.pop_back();  // the line feed of the line it continues
  joined += text;
  joined += '\n';
}

std::string sat_text_of_groups(const SubclassPairs& pairs, std::string_view marker, bool encoded) {
  std::string joined;
  if (const std::vector<SubclassPair>* list = marker_pairs(pairs, marker)) {
    for (const SubclassPair& pair : *list) {
      if (pair.code == 1 || pair.code == 3) append_sat_group(joined, pair.code, pair.text);
    }
  }
  if (encoded) {
    // Decoding after the join also catches a caret sequence cut between two groups.
    joined = decode_sat_line(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(joined.data()), joined.size()));
  }
  return normalize_sat_text(joined);
}

}  // namespace korvidan
