/*
 * Checks UTF-8 with one branch per sequence length, and reads length-prefixed texts that must pass
 * that check before they are copied into a string.
 */
#include "korvidan/support/byte_utils.h"

#include <cstring>

namespace korvidan {

bool is_valid_utf8(std::span<const uint8_t> bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  const auto continuation = [&](std::size_t k) { return (bytes[k] & 0xC0) == 0x80; };
  while (i < n) {
    // Eight ASCII bytes at a time: the common case of drawing texts.
    while (n - i >= 8) {
      uint64_t word;
      // The copy avoids an unaligned load. The mask tests the top bit of every byte, so the byte
      // order does not matter.
      std::memcpy(&word, bytes.data() + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    const uint8_t b0 = bytes[i];
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 could only begin overlong forms, so they fall through to the final rejection, as
    // do stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      if (n - i < 2 || !continuation(i + 1)) return false;
      i += 2;
      continue;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
      if (n - i < 3 || !continuation(i + 1) || !continuation(i + 2)) return false;
      const uint8_t b1 = bytes[i + 1];
      // E0 9F BF would spell U+07FF, which fits in two bytes.
      if (b0 == 0xE0 && b1 < 0xA0) return false;   // overlong
      // ED A0 80 would be U+D800, the first surrogate.
      if (b0 == 0xED && b1 >= 0xA0) return false;  // surrogate
      i += 3;
      continue;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
      if (n - i < 4 || !continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return false;
      const uint8_t b1 = bytes[i + 1];
      if (b0 == 0xF0 && b1 < 0x90) return false;   // overlong
      if (b0 == 0xF4 && b1 >= 0x90) return false;  // past U+10FFFF
      i += 4;
      continue;
    }
    return false;
  }
  return true;
}

std::optional<std::string> read_len_prefixed_string(std::span<const uint8_t> bytes, uint64_t& position) {
  if (position > bytes.size() || bytes.size() - position < 4) return std::nullopt;
  const uint32_t n =
      static_cast<uint32_t>(bytes[position]) | static_cast<uint32_t>(bytes[position + 1]) << 8 |
      static_cast<uint32_t>(bytes[position + 2]) << 16 | static_cast<uint32_t>(bytes[position + 3]) << 24;
  position += 4;
  // The count is checked against the bytes left after it, before the view is cut: 02 00 00 00 41
  // 42 read from 0 gives "AB" and position 6.
  if (n > bytes.size() - position) return std::nullopt;
  const std::span<const uint8_t> text = bytes.subspan(position, n);
  position += n;
  if (!is_valid_utf8(text)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace korvidan
