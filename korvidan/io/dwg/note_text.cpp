/*
 * Builds the number and name strings that notes and messages show, with std::to_chars and plain
 * string operations.
 */
#include "korvidan/io/dwg/note_text.h"

#include <charconv>
#include <string_view>

namespace korvidan {

std::string decimal(int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the buffer cannot run short
  // and ec goes unchecked.
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

std::string decimal(uint64_t value) {
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

std::string hex16(uint64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "0x0000000000000000";
  // Digit i, lowest first, lands at 17 - i: for 0x2F, F goes to 17 and 2 to 16.
  for (int i = 0; i < 16; ++i) out[17 - i] = kDigits[(value >> (4 * i)) & 0xF];
  return out;
}

std::string quoted_name(std::string_view name) {
  std::string out = "'";
  if (name.size() <= kShownNameBytes) {
    out.append(name);
  } else {
    // Back to the start of the character that crosses the cut: a UTF-8 continuation byte is 10xxxxxx.
    std::size_t cut = kShownNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    out.append(name.substr(0, cut));
    out += "\xE2\x80\xA6";  // U+2026
  }
  out += '\'';
  return out;
}

}  // namespace korvidan
