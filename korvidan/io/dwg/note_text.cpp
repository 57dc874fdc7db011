#include "korvidan/io/dwg/note_text.h"

#include <charconv>

namespace korvidan {

std::string decimal(int64_t value) {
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
  for (int i = 0; i < 16; ++i) out[17 - i] = kDigits[(value >> (4 * i)) & 0xF];
  return out;
}

}  // namespace korvidan
