#include "korvidan/support/text_trim.h"

#include <cstdint>

namespace korvidan {
namespace {

// White space is at most three bytes in UTF-8; the longer forms never match.
// Length of the white-space character that starts at text[pos], or 0.
std::size_t space_at(std::string_view text, std::size_t pos) {
  const auto b = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
  const std::size_t left = text.size() - pos;
  const uint8_t b0 = b(pos);
  if (b0 < 0x80) return is_unicode_whitespace(b0) ? 1 : 0;
  if (b0 == 0xC2 && left >= 2) return (b(pos + 1) == 0x85 || b(pos + 1) == 0xA0) ? 2 : 0;
  if ((b0 == 0xE1 || b0 == 0xE2 || b0 == 0xE3) && left >= 3 && (b(pos + 1) & 0xC0) == 0x80 &&
      (b(pos + 2) & 0xC0) == 0x80) {
    const char32_t cp =
        (char32_t{b0} & 0x0F) << 12 | (char32_t{b(pos + 1)} & 0x3F) << 6 | (b(pos + 2) & 0x3F);
    return is_unicode_whitespace(cp) ? 3 : 0;
  }
  return 0;
}

// Length of the white-space character that ends just before text[end], or 0.
std::size_t space_before(std::string_view text, std::size_t end) {
  if (end >= 1 && space_at(text.substr(0, end), end - 1) == 1) return 1;
  if (end >= 2 && space_at(text.substr(0, end), end - 2) == 2) return 2;
  if (end >= 3 && space_at(text.substr(0, end), end - 3) == 3) return 3;
  return 0;
}

}  // namespace

std::string_view trim_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t n = space_at(text, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t n = space_before(text.substr(begin), end - begin);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

}  // namespace korvidan
