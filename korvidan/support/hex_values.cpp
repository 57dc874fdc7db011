#include "korvidan/support/hex_values.h"

#include <charconv>

#include "korvidan/support/text_trim.h"

namespace korvidan {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Handle> parse_hex_digits(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Handle value = 0;
  for (const char c : text) {
    const int digit = hex_digit(c);
    if (digit < 0) return std::nullopt;
    // Past 60 significant bits one more digit no longer fits (leading zeros keep value at 0).
    if (value >> 60 != 0) return std::nullopt;
    value = value << 4 | static_cast<Handle>(digit);
  }
  return value;
}

Handle parse_handle_hex(std::string_view text) {
  return parse_hex_digits(trim_whitespace(text)).value_or(0);
}

std::string format_handle_hex(Handle handle) {
  char buffer[16];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, handle, 16);
  std::string text(buffer, r.ptr);
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace korvidan
