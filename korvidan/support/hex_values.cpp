/*
 * Turns hexadecimal text into handles and bytes, and handles back into text. hex_digit classifies
 * single characters for all the parsers, with -1 as the mark of a bad one. Handle parsing refuses
 * a text as a whole, hex_text_to_bytes skips bad pairs, and next_hex_byte keeps its place in the
 * caller's HexByteSequence and stops for good at the first bad pair.
 */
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

// The byte of a two-character window: two digits, or "+" and one digit; none for anything else.
std::optional<uint8_t> hex_window(char first, char second) {
  // The second character must be a digit in both forms, so it is tested first: "+7" gives 7, "4F"
  // gives 4 * 16 + 15 = 79, and "7+" gives none.
  const int low = hex_digit(second);
  if (low < 0) return std::nullopt;
  if (first == '+') return static_cast<uint8_t>(low);
  const int high = hex_digit(first);
  if (high < 0) return std::nullopt;
  return static_cast<uint8_t>(high << 4 | low);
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
    // Each digit moves the earlier ones up four bits: "1F" goes from 1 to 1 * 16 + 15 = 31.
    value = value << 4 | static_cast<Handle>(digit);
  }
  return value;
}

Handle parse_handle_hex(std::string_view text) {
  // A bad text and a written "0" both come out as 0, so a caller that must tell them apart needs
  // parse_hex_digits.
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

void hex_text_to_bytes(std::vector<uint8_t>& bytes, std::string_view text) {
  const std::string_view trimmed = trim_whitespace(text);
  // The index advances only when two characters were left, so it never passes the size and the
  // unsigned subtraction cannot wrap. "41ZZ42F" appends 0x41 and 0x42.
  for (std::size_t i = 0; trimmed.size() - i >= 2; i += 2) {
    const int high = hex_digit(trimmed[i]);
    const int low = hex_digit(trimmed[i + 1]);
    if (high >= 0 && low >= 0) bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
}

std::optional<uint8_t> next_hex_byte(HexByteSequence& sequence) {
  if (sequence.failed || sequence.remaining == 0) return std::nullopt;
  const std::size_t at = sequence.position;
  sequence.position += 2;
  --sequence.remaining;
  std::optional<uint8_t> byte;
  // For "ABC" remaining starts at 2: the first call yields 0xAB, the second finds one character
  // left, gets no byte and marks the sequence failed.
  if (sequence.text.size() - at >= 2) byte = hex_window(sequence.text[at], sequence.text[at + 1]);
  if (!byte) {
    sequence.failed = true;
    sequence.remaining = 0;
  }
  return byte;
}

}  // namespace korvidan
