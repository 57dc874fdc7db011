/*
 * Turns the bytes of a binary DXF into code/value pairs. The open step matches the sentinel and
 * settles the width of group codes from the two bytes behind it; read_pair then takes one pair per
 * call, lets the code choose the value's layout and advances the shared position pos_. Numeric
 * values also get a text form, and text that is not a plain view of the input goes through store_.
 * The double formatter at the end serves read_pair and also stands alone.
 */
#include "korvidan/io/dxf/reader/binary_reader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

namespace {

constexpr uint8_t kSentinel[DxfBinaryReader::kSentinelSize] = {'A', 'u', 't',  'o',  'C',  'A', 'D', ' ',
                                                               'B', 'i', 'n',  'a',  'r',  'y', ' ', 'D',
                                                               'X', 'F', 0x0D, 0x0A, 0x1A, 0x00};

Error invalid_sentinel() {
  return Error::parse("Invalid binary DXF sentinel");
}
Error unexpected_end() {
  return Error::io("unexpected end of file");
}

// Does no bounds check: the caller makes sure that sizeof(T) bytes exist at pos. The bytes 34 12
// give 0x1234 on a host of either byte order.
template <class T>
T read_le(std::span<const uint8_t> bytes, std::size_t pos) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    // The byte is widened to T before the shift; as a plain int it could not be shifted by up to
    // 56 bits for a 64-bit value.
    value = static_cast<T>(value | (static_cast<T>(bytes[pos + i]) << (8 * i)));
  }
  return value;
}

}  // namespace

// A cheaper test than open, which compares the full sentinel and also needs two bytes after it.
bool DxfBinaryReader::has_binary_signature(std::span<const uint8_t> bytes) {
  return bytes.size() >= kSignature.size() &&
         std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) == 0;
}

Result<DxfBinaryReader> DxfBinaryReader::open(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSentinelSize || std::memcmp(bytes.data(), kSentinel, kSentinelSize) != 0) {
    return std::unexpected(invalid_sentinel());
  }
  if (bytes.size() - kSentinelSize < 2) return std::unexpected(unexpected_end());
  // 00 53 ("S" after a one-byte code 0) selects one-byte codes, 00 00 selects two-byte codes.
  const uint8_t first = bytes[kSentinelSize];
  const uint8_t second = bytes[kSentinelSize + 1];
  // With two-byte codes the second byte is the high byte of the first code 0, so 0; with one-byte
  // codes it is the first letter of "SECTION".
  const bool one_byte = first == 0 && second >= 0x20 && second <= 0x7E;
  return DxfBinaryReader(bytes, one_byte);
}

// Repeats the checks of open, but keeps the code width already chosen. The position is 0 after a
// sentinel mismatch and just past the sentinel otherwise, even when too few bytes follow.
Result<void> DxfBinaryReader::rewind() {
  pos_ = 0;
  if (bytes_.size() < kSentinelSize || std::memcmp(bytes_.data(), kSentinel, kSentinelSize) != 0) {
    return std::unexpected(invalid_sentinel());
  }
  pos_ = kSentinelSize;
  if (bytes_.size() - kSentinelSize < 2) return std::unexpected(unexpected_end());
  return {};
}

// The digits array ends with this call, so the returned view has to be the store's. 24 characters
// hold any int64_t, whose longest text has 20.
std::string_view DxfBinaryReader::keep_number(int64_t value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  return store_.keep(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// False means that no further code could be read; an input that ends after a code, inside a
// fixed-size value or a chunk, is an error instead. On such an error pos_ already stands past the
// code, while location keeps the offset where the pair began.
Result<bool> DxfBinaryReader::read_pair(CodePair& pair, LocationState& location) {
  const uint64_t start = pos_;
  location.byte_offset = start;
  location.line.reset();
  const std::size_t size = bytes_.size();
  auto left = [&] { return size - static_cast<std::size_t>(pos_); };

  int32_t code = 0;
  if (one_byte_codes_) {
    if (left() < 1) return false;
    const uint8_t b = bytes_[static_cast<std::size_t>(pos_)];
    ++pos_;
    // 0xFF is an escape for codes that do not fit one byte: FF E8 03 is code 1000.
    if (b == 0xFF) {
      if (left() < 2) return std::unexpected(unexpected_end());
      code = static_cast<int16_t>(read_le<uint16_t>(bytes_, static_cast<std::size_t>(pos_)));
      pos_ += 2;
    } else {
      code = b;
    }
  } else {
    if (left() < 2) return false;
    code = static_cast<int16_t>(read_le<uint16_t>(bytes_, static_cast<std::size_t>(pos_)));
    pos_ += 2;
  }

  // pos_ stays at the value's start until its size has been checked, so left() below counts from
  // here.
  const std::size_t at = static_cast<std::size_t>(pos_);
  switch (for_code<ValueKind>(code)) {
    case ValueKind::Bool: {
      if (left() < 1) return std::unexpected(unexpected_end());
      const bool flag = bytes_[at] != 0;
      pos_ += 1;
      pair = CodePair::with_boolean(code, flag ? "1" : "0", flag);
      break;
    }
    // Values of the Byte kind take two bytes as well.
    case ValueKind::Byte:
    case ValueKind::Int16: {
      if (left() < 2) return std::unexpected(unexpected_end());
      // The step through int16_t extends the sign: FF FF becomes -1, not 65535.
      const int64_t v = static_cast<int16_t>(read_le<uint16_t>(bytes_, at));
      pos_ += 2;
      pair = CodePair::with_integer(code, keep_number(v), v);
      break;
    }
    case ValueKind::Int32: {
      if (left() < 4) return std::unexpected(unexpected_end());
      const int64_t v = static_cast<int32_t>(read_le<uint32_t>(bytes_, at));
      pos_ += 4;
      pair = CodePair::with_integer(code, keep_number(v), v);
      break;
    }
    case ValueKind::Int64: {
      if (left() < 8) return std::unexpected(unexpected_end());
      const int64_t v = static_cast<int64_t>(read_le<uint64_t>(bytes_, at));
      pos_ += 8;
      pair = CodePair::with_integer(code, keep_number(v), v);
      break;
    }
    case ValueKind::Double: {
      if (left() < 8) return std::unexpected(unexpected_end());
      const double v = std::bit_cast<double>(read_le<uint64_t>(bytes_, at));
      pos_ += 8;
      char text[kDxfDoubleTextMax];
      pair = CodePair::with_real(code, store_.keep(std::string_view(text, write_dxf_double(v, text))), v);
      break;
    }
    // A length byte, then that many bytes, given as two hex digits each: 02 12 34 becomes "1234"
    // and moves pos_ by 3. The length is at most 255, which sizes the buffer.
    case ValueKind::Chunk: {
      if (left() < 1) return std::unexpected(unexpected_end());
      const std::size_t n = bytes_[at];
      if (left() - 1 < n) return std::unexpected(unexpected_end());
      char hex[2 * 255];
      for (std::size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes_[at + 1 + i];
        hex[2 * i] = kHexDigits[b >> 4];
        hex[2 * i + 1] = kHexDigits[b & 15];
      }
      pos_ += 1 + n;
      pair.parse_in_place(code, store_.keep(std::string_view(hex, 2 * n)));
      break;
    }
    default: {
      // Strings, handles and codes of no known kind: bytes up to a NUL, which is consumed. A file
      // that ends inside the string ends the string.
      const void* nul = std::memchr(bytes_.data() + at, 0, left());
      const std::size_t length =
          nul ? static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - (bytes_.data() + at)) : left();
      const std::span<const uint8_t> text = bytes_.subspan(at, length);
      pos_ += length + (nul ? 1 : 0);
      std::string_view value(reinterpret_cast<const char*>(text.data()), text.size());
      if (!is_valid_utf8(text)) {
        // Drawings before AC1021 write their texts in the code page the header names (or the
        // caller's); without one, malformed sequences become U+FFFD.
        scratch_.clear();
        if (encoding_) {
          append_legacy_value(text, *encoding_, scratch_);
        } else {
          append_utf8_lossy(text, scratch_);
        }
        // scratch_ is reused by the next malformed string, so the converted text moves to the
        // store. Valid UTF-8 skips this and remains a view into the input.
        value = store_.keep(scratch_);
      }
      // Runs after the conversion to UTF-8, and with the record type as it stood before this pair
      // is noted below.
      if (text_escapes_) value = decode_value_escapes(code, value, location.record_type, store_);
      pair.parse_in_place(code, value);
      break;
    }
  }
  note_record_context(location, pair, start, std::nullopt);
  return true;
}

// Returns the length written, with no terminating NUL. The longest result is 24 characters: a
// minus, "0.", four zeros and 17 digits.
std::size_t write_dxf_double(double value, std::span<char, kDxfDoubleTextMax> out) {
  std::size_t len = 0;
  auto put = [&](char c) { out[len++] = c; };
  auto put_text = [&](std::string_view t) {
    for (const char c : t) put(c);
  };
  // Tested before the sign, so a NaN with its sign bit set still gives "NaN"; negative zero gives
  // "-0.0".
  if (std::isnan(value)) {
    put_text("NaN");
    return len;
  }
  if (std::signbit(value)) put('-');
  if (std::isinf(value)) {
    put_text("inf");
    return len;
  }
  if (value == 0.0) {
    put_text("0.0");
    return len;
  }
  // Shortest round-trip digits and their exponent, from the scientific form "d.ddde±x".
  char sci[40];
  const auto [sci_end, ec] =
      std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
  const std::string_view form(sci, static_cast<std::size_t>(sci_end - sci));
  const std::size_t e_pos = form.find('e');
  char digits[20];
  int n = 0;
  for (const char c : form.substr(0, e_pos)) {
    if (c != '.' && n < static_cast<int>(sizeof digits)) digits[n++] = c;
  }
  int exponent = 0;
  const char* exp_begin = form.data() + e_pos + 1;
  // std::from_chars does not accept a leading plus.
  if (*exp_begin == '+') ++exp_begin;
  std::from_chars(exp_begin, form.data() + form.size(), exponent);
  // For 1234.5 the form is "1.2345e+03": digits 12345, exponent 3, k = 4.
  const int k = exponent + 1;  // the value is 0.d1d2... times ten to the power k
  const std::string_view all(digits, static_cast<std::size_t>(n));
  // Fixed notation with at least one decimal: 1e15 has k = 16 and gives "1", fifteen zeros and
  // ".0", while 1e16 falls through to "1e16".
  if (k > 0 && k <= 16) {
    if (n <= k) {
      put_text(all);
      for (int i = n; i < k; ++i) put('0');
      put_text(".0");
    } else {
      put_text(all.substr(0, static_cast<std::size_t>(k)));
      put('.');
      put_text(all.substr(static_cast<std::size_t>(k)));
    }
  } else if (k > -5 && k <= 0) {
    put_text("0.");
    for (int i = 0; i < -k; ++i) put('0');
    put_text(all);
  } else {
    put(all[0]);
    if (n > 1) {
      put('.');
      put_text(all.substr(1));
    }
    put('e');
    char exp_text[8];
    const auto [exp_end, exp_ec] = std::to_chars(exp_text, exp_text + sizeof exp_text, k - 1);
    put_text(std::string_view(exp_text, static_cast<std::size_t>(exp_end - exp_text)));
  }
  return len;
}

std::string format_dxf_double(double value) {
  char text[kDxfDoubleTextMax];
  return std::string(text, write_dxf_double(value, text));
}

}  // namespace korvidan
