/*
 * Recognises white space, numbers, counted strings and UTF-8 in text views, byte by byte. The
 * trimming and word functions rest on space_length_at, which tells how many bytes the space at a
 * position takes. The integer parsers share one template, while parse_f64 checks the form of the
 * text itself before from_chars converts it. Text that is not a number comes back as an empty
 * optional.
 */
#include "korvidan/acis/acis_text.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "korvidan/support/byte_utils.h"

namespace korvidan::acis_text {

namespace {

// Only `a` is folded to lower case, so `b` must be passed in lower case already.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

template <class T>
std::optional<T> parse_integer(std::string_view s, bool allow_minus) {
  // from_chars accepts no plus sign, so it is taken off here. The digits check on the rest then
  // turns down "+-5", which from_chars would read as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!all_digits(s)) return std::nullopt;
  } else if (!s.empty() && s.front() == '-') {
    if (!allow_minus || !all_digits(s.substr(1))) return std::nullopt;
  } else if (!all_digits(s)) {
    return std::nullopt;
  }
  T value{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A value too large for T is none rather than clamped: "4294967296" fails as a uint32_t.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Decides the direction of a value that from_chars reports out of range: the decimal magnitude of
// its first significant digit plus the exponent is positive for an overflow, negative for an
// underflow (either is hundreds away from zero).
bool overflows(std::string_view body) {
  const std::size_t e = body.find_first_of("eE");
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    const std::string_view digits = body.substr(e + 1);
    const std::optional<int64_t> parsed = parse_integer<int64_t>(digits, true);
    if (!parsed) return digits.empty() || digits.front() != '-';  // too long for 64 bits: the sign decides
    exponent = *parsed;
    // Exponents this large settle the direction alone, and leaving here keeps the sum below from
    // overflowing 64 bits.
    if (exponent > 1000000) return true;
    if (exponent < -1000000) return false;
  }
  const std::string_view mantissa = body.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const std::string_view integral = mantissa.substr(0, point);
  const std::size_t first = integral.find_first_not_of('0');
  int64_t magnitude = 0;
  if (first != std::string_view::npos) {
    magnitude = static_cast<int64_t>(integral.size() - first);
  } else {
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
    const std::size_t significant = fraction.find_first_not_of('0');
    if (significant == std::string_view::npos) return false;
    magnitude = -static_cast<int64_t>(significant);
  }
  // For "1e400" the integral part has one significant digit, so 1 + 400 is positive and the value
  // overflows. For "0.001e-400" two zeros lead the fraction, so -2 - 400 is negative and the value
  // underflows.
  return magnitude + exponent > 0;
}

}  // namespace

std::size_t space_length_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  const auto b0 = static_cast<uint8_t>(s[pos]);
  if (b0 == 0x20 || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  // Two-byte spaces (U+0085 and U+00A0) are tested before the check for three available bytes, so
  // one that ends the text is still found.
  if (b0 == 0xC2 && pos + 1 < s.size()) {
    const auto b1 = static_cast<uint8_t>(s[pos + 1]);
    return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;
  }
  if (pos + 2 >= s.size()) return 0;
  const auto b1 = static_cast<uint8_t>(s[pos + 1]);
  const auto b2 = static_cast<uint8_t>(s[pos + 2]);
  if (b0 == 0xE1) return (b1 == 0x9A && b2 == 0x80) ? 3 : 0;  // U+1680
  if (b0 == 0xE2 && b1 == 0x80) {
    // U+2000..U+200A, U+2028, U+2029, U+202F
    return ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) ? 3 : 0;
  }
  if (b0 == 0xE2 && b1 == 0x81) return b2 == 0x9F ? 3 : 0;    // U+205F
  if (b0 == 0xE3) return (b1 == 0x80 && b2 == 0x80) ? 3 : 0;  // U+3000
  return 0;
}

std::string_view trim_start(std::string_view s) {
  std::size_t pos = 0;
  while (const std::size_t n = space_length_at(s, pos)) pos += n;
  return s.substr(pos);
}

std::string_view trim(std::string_view s) {
  s = trim_start(s);
  // Scan forward so that multi-byte white space is recognised; remember where the last
  // non-space character ended.
  std::size_t pos = 0;
  std::size_t end = 0;
  while (pos < s.size()) {
    const std::size_t n = space_length_at(s, pos);
    if (n) {
      pos += n;
    } else {
      // A single byte is enough even inside a multi-byte character, because continuation bytes
      // (0x80 to 0xBF) never begin a white-space sequence.
      ++pos;
      end = pos;
    }
  }
  return s.substr(0, end);
}

std::string_view next_word(std::string_view s, std::size_t& pos) {
  while (const std::size_t n = space_length_at(s, pos)) pos += n;
  const std::size_t start = pos;
  while (pos < s.size() && space_length_at(s, pos) == 0) ++pos;
  return s.substr(start, pos - start);
}

std::optional<int64_t> parse_i64(std::string_view s) {
  return parse_integer<int64_t>(s, true);
}
std::optional<int32_t> parse_i32(std::string_view s) {
  return parse_integer<int32_t>(s, true);
}
std::optional<uint64_t> parse_u64(std::string_view s) {
  return parse_integer<uint64_t>(s, false);
}
std::optional<uint32_t> parse_u32(std::string_view s) {
  return parse_integer<uint32_t>(s, false);
}

std::optional<double> parse_f64(std::string_view s) {
  bool negative = false;
  std::string_view body = s;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (ascii_iequals(body, "nan")) {
    return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
  }
  // From here only digits, one point and an exponent: from_chars must not see its own extras
  // (a second sign, "nan(...)", hexadecimal forms).
  const char first = body.front();
  if (!((first >= '0' && first <= '9') || first == '.')) return std::nullopt;
  double value = 0.0;
  const auto [end, ec] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // Tested before the error code, since an out-of-range result also reports where the number
  // ended. "1e999x" is therefore refused, while "1e999" goes on to become infinity.
  if (end != body.data() + body.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    value = overflows(body) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc{}) {
    return std::nullopt;
  }
  // The sign goes on last, so "-0" and a negative underflow such as "-1e-400" both give negative
  // zero.
  return negative ? -value : value;
}

std::optional<CountedString> counted_string_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size() || s[pos] != '@') return std::nullopt;
  std::size_t p = pos + 1;
  while (p < s.size() && is_token_space(s[p])) ++p;
  const std::size_t digits = p;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
  // With no digits the view is empty and parse_u64 answers none, as it does for a count beyond 64
  // bits.
  const std::optional<uint64_t> count = parse_u64(s.substr(digits, p - digits));
  if (!count || p >= s.size() || (s[p] != ' ' && s[p] != '\t')) return std::nullopt;
  CountedString out;
  out.text = p + 1;
  // Compared by subtraction because adding a huge count to the start could wrap around. The start
  // is at most s.size(), so the difference cannot.
  if (*count > s.size() - out.text) {
    out.end = std::string_view::npos;
    return out;
  }
  // In "@5 hello" the text begins at 3 and ends at 8. The loop below then steps over continuation
  // bytes: a count of 1 on a two-byte character ends after both.
  out.end = out.text + static_cast<std::size_t>(*count);
  while (out.end < s.size() && (static_cast<uint8_t>(s[out.end]) & 0xC0) == 0x80) ++out.end;
  return out;
}

bool is_valid_utf8(std::span<const uint8_t> bytes) {
  // The qualified name is needed: a plain call would find this overload first and recurse without
  // end.
  return korvidan::is_valid_utf8(bytes);
}

bool is_valid_utf8(std::string_view s) {
  return is_valid_utf8(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

}  // namespace korvidan::acis_text
