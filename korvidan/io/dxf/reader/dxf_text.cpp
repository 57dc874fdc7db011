#include "korvidan/io/dxf/reader/dxf_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "korvidan/io/dxf/reader/code_pair.h"
#include "korvidan/io/dxf/reader/text_store.h"
#include "korvidan/support/byte_cursor.h"
#include "korvidan/support/text_escapes.h"

namespace korvidan {

namespace {

// Decodes one UTF-8 character at `pos`; returns its length, or 0 when the bytes there are not a
// well-formed sequence. `consumed` receives the length of the maximal valid prefix (at least 1),
// which is what one replacement character stands for.
std::size_t decode_utf8_at(std::span<const uint8_t> b, std::size_t pos, char32_t& out,
                           std::size_t& consumed) {
  const uint8_t c0 = b[pos];
  consumed = 1;
  if (c0 < 0x80) {
    out = c0;
    return 1;
  }
  std::size_t len = 0;
  uint8_t lo = 0x80, hi = 0xBF;
  char32_t value = 0;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    len = 2;
    value = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    len = 3;
    value = c0 & 0x0F;
    if (c0 == 0xE0) lo = 0xA0;
    if (c0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    len = 4;
    value = c0 & 0x07;
    if (c0 == 0xF0) lo = 0x90;
    if (c0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= b.size() - pos) return 0;
    const uint8_t ci = b[pos + i];
    const uint8_t min = i == 1 ? lo : 0x80;
    const uint8_t max = i == 1 ? hi : 0xBF;
    if (ci < min || ci > max) return 0;
    value = (value << 6) | (ci & 0x3F);
    consumed = i + 1;
  }
  out = value;
  return len;
}

// UTF-16 in the given byte order; unpaired surrogates and a last odd byte become U+FFFD.
void append_utf16_lossy(std::span<const uint8_t> bytes, bool big_endian, std::string& out) {
  auto unit_at = [&](std::size_t i) -> char16_t {
    return big_endian ? static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1])
                      : static_cast<char16_t>((bytes[i + 1] << 8) | bytes[i]);
  };
  std::size_t i = 0;
  const std::size_t units_end = bytes.size() & ~std::size_t{1};
  while (i < units_end) {
    const char16_t u = unit_at(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i < units_end) {
        const char16_t low = unit_at(i);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          i += 2;
          append_code_point(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
          continue;
        }
      }
      append_code_point(out, 0xFFFD);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_code_point(out, 0xFFFD);
    } else {
      append_code_point(out, u);
    }
  }
  if (units_end != bytes.size()) append_code_point(out, 0xFFFD);
}

bool equals_ascii_lower(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// For a decimal text that from_chars found out of range: true when its magnitude is huge (it
// becomes an infinity), false when it is tiny (it becomes zero).
bool decimal_magnitude_is_large(std::string_view text) {
  // The value is 0.d1d2... times ten to the power `magnitude` (plus the written exponent).
  constexpr int64_t kCap = int64_t{1} << 40;  // far beyond any double, small enough not to overflow
  int64_t magnitude = 0;
  int64_t fraction_position = 0;
  bool found = false;
  bool seen_point = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      seen_point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (seen_point && fraction_position < kCap) ++fraction_position;
    if (!found && c != '0') {
      found = true;
      magnitude = seen_point ? -(fraction_position - 1) : 1;
    } else if (found && !seen_point && magnitude < kCap) {
      ++magnitude;
    }
  }
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (exponent < kCap) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return found && magnitude + exponent > 0;
}

// The digits from `p` on, at most `room` of them, added to `mantissa`; returns where they end. Eight
// bytes are taken at a time while all eight are digits (coordinates have 10 to 17 of them).
const char* take_digits(const char* p, const char* end, std::size_t room, uint64_t& mantissa) {
  static_assert(std::endian::native == std::endian::little);
  while (end - p >= 8 && room >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    // Every byte in '0'..'9': its high nibble is 3, and adding 6 leaves it 3.
    constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;
    if (((word & kHighNibbles) | (((word + 0x0606060606060606ULL) & kHighNibbles) >> 4)) !=
        0x3333333333333333ULL) {
      break;
    }
    // The eight digits' value, the first byte most significant: pairs, then quads, then the whole.
    word -= 0x3030303030303030ULL;
    word = word * 10 + (word >> 8);
    word = (((word & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
            (((word >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >>
           32;
    mantissa = mantissa * 100000000 + (word & 0xFFFFFFFF);
    p += 8;
    room -= 8;
  }
  for (; p != end && room != 0 && *p >= '0' && *p <= '9'; ++p, --room) {
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  return p;
}

// Digits with an optional fraction and no exponent, whose digits fit in 2^53 and whose fraction
// has at most 22 places: one correctly rounded division gives the exact IEEE result, which is what
// most coordinates in a drawing need. Anything else is left to the general parser.
bool parse_plain_decimal(std::string_view text, double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // 19 digits always fit in 64 bits; a longer run (leading zeros) takes the general parser.
  constexpr std::size_t kMostDigits = 19;
  uint64_t mantissa = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* whole_end = take_digits(p, end, kMostDigits, mantissa);
  std::size_t digits = static_cast<std::size_t>(whole_end - p);
  std::size_t fraction = 0;
  p = whole_end;
  if (p != end && *p == '.') {
    ++p;
    const char* fraction_end = take_digits(p, end, kMostDigits - digits, mantissa);
    fraction = static_cast<std::size_t>(fraction_end - p);
    digits += fraction;
    p = fraction_end;
  }
  if (p != end || digits == 0 || fraction > 22 || mantissa > (uint64_t{1} << 53)) return false;
  value = static_cast<double>(mantissa) / kPowers[fraction];
  return true;
}

}  // namespace

void append_utf8_lossy(std::span<const uint8_t> bytes, std::string& out) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t c = 0;
    std::size_t consumed = 0;
    const std::size_t len = decode_utf8_at(bytes, pos, c, consumed);
    if (len == 0) {
      append_code_point(out, 0xFFFD);
      pos += consumed;
    } else {
      if (len == 1) {
        out += static_cast<char>(c);
      } else {
        out.append(reinterpret_cast<const char*>(bytes.data() + pos), len);
      }
      pos += len;
    }
  }
}

void append_legacy_value(std::span<const uint8_t> bytes, const TextEncoding& encoding, std::string& out) {
  if (bytes.size() > 2 && starts_with_bytes(bytes, {0xEF, 0xBB, 0xBF})) {
    append_utf8_lossy(bytes.subspan(3), out);
  } else if (starts_with_bytes(bytes, {0xFF, 0xFE})) {
    append_utf16_lossy(bytes.subspan(2), false, out);
  } else if (starts_with_bytes(bytes, {0xFE, 0xFF})) {
    append_utf16_lossy(bytes.subspan(2), true, out);
  } else {
    encoding.decode_append(bytes, out);
  }
}

std::string_view decode_value_escapes(int32_t code, std::string_view value,
                                      std::optional<std::string_view> record_type, TextStore& store) {
  if (value.find('\\') == std::string_view::npos || for_code<ValueKind>(code) != ValueKind::String)
    return value;
  if ((code == 1 || code == 3) && record_type &&
      (*record_type == "3DSOLID" || *record_type == "REGION" || *record_type == "BODY")) {
    return value;
  }
  std::string decoded;
  if (!decode_text_escapes(value, decoded)) return value;
  return store.keep(decoded);
}

namespace {

// Whether `tail`, which starts with a backslash, begins an escape that more text could finish: a
// proper beginning of "\U+hhhh", of "\M+nhhhh", or of a surrogate pair whose first half is whole.
bool opens_escape(std::string_view tail) {
  const auto begins = [&](std::string_view pattern) {
    if (tail.size() >= pattern.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
      const char want = pattern[i];
      const char c = tail[i];
      if (want == '#' ? hex_digit_value(c) < 0 : want == 'n' ? c < '1' || c > '5' : c != want) return false;
    }
    return true;
  };
  if (begins("\\U+####\\U+####")) {
    // A whole first escape stays in a value only when it is the first half of a surrogate pair.
    return tail.size() < 7 || (hex_digit_value(tail[3]) == 0xD && hex_digit_value(tail[4]) >= 8 &&
                               hex_digit_value(tail[4]) <= 0xB);
  }
  return begins("\\M+n####");
}

}  // namespace

void append_text_chunk(std::string& text, std::string_view chunk, bool escapes) {
  constexpr std::size_t kLongestEscape = 14;  // a surrogate pair, "\U+D83D\U+DE00"
  const std::size_t seam = text.size();
  text += chunk;
  if (!escapes || seam == 0 || chunk.empty()) return;
  std::size_t at = text.find('\\', seam > kLongestEscape ? seam - kLongestEscape : 0);
  // The earliest backslash before the seam whose escape the seam may have cut; one after another
  // backslash is left alone (it may be the second of an escaped pair).
  while (at < seam &&
         !(opens_escape(std::string_view(text).substr(at, seam - at)) && (at == 0 || text[at - 1] != '\\'))) {
    at = text.find('\\', at + 1);
  }
  if (at >= seam) return;
  const std::size_t end = std::min(text.size(), seam + kLongestEscape);
  std::string decoded;
  if (decode_text_escapes(std::string_view(text).substr(at, end - at), decoded))
    text.replace(at, end - at, decoded);
}

std::optional<int64_t> parse_decimal_i64(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  uint64_t value = 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (negative) return static_cast<int64_t>(0 - value);  // 2^63 wraps to INT64_MIN as intended
  return static_cast<int64_t>(value);
}

bool parse_decimal_double_to(std::string_view text, double& result) {
  if (text.empty()) return false;
  bool negative = false;
  std::string_view rest = text;
  if (rest[0] == '+' || rest[0] == '-') {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return false;
  const char first = rest[0];
  double value = 0.0;
  if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
    if (equals_ascii_lower(rest, "inf") || equals_ascii_lower(rest, "infinity")) {
      value = std::numeric_limits<double>::infinity();
    } else if (equals_ascii_lower(rest, "nan")) {
      value = std::numeric_limits<double>::quiet_NaN();
    } else {
      return false;
    }
  } else if (first != '.' && (first < '0' || first > '9')) {
    return false;  // a second sign, a blank ...
  } else if (!parse_plain_decimal(rest, value)) {
    const char* end = rest.data() + rest.size();
    const auto [ptr, ec] = std::from_chars(rest.data(), end, value, std::chars_format::general);
    if (ptr != end) return false;
    if (ec == std::errc::result_out_of_range) {
      value = decimal_magnitude_is_large(rest) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc()) {
      return false;
    }
  }
  result = negative ? -value : value;
  return true;
}

}  // namespace korvidan
