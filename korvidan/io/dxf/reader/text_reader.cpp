#include "korvidan/io/dxf/reader/text_reader.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/support/saturating.h"

namespace korvidan {

namespace {

std::string_view as_text(std::span<const uint8_t> bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Error invalid_utf8_code(uint64_t line) {
  return Error::parse("Invalid UTF-8 in code at line " + std::to_string(line));
}

Error invalid_code(uint64_t line, std::string_view text) {
  std::string message = "Invalid DXF code at line " + std::to_string(line) + ": '";
  message += text;
  message += '\'';
  return Error::parse(std::move(message));
}

Error unexpected_eof(int32_t code, uint64_t line) {
  return Error::parse("Unexpected EOF after code " + std::to_string(code) + " at line " +
                      std::to_string(line));
}

}  // namespace

DxfTextReader::Line DxfTextReader::take_line() {
  // One pass finds the line feed and notes whether the line holds bytes above 0x7F (it may not be
  // UTF-8) or a caret (it may hold escapes), eight bytes at a time.
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  const std::size_t start = static_cast<std::size_t>(pos_);
  const std::size_t size = bytes_.size();
  const uint8_t* data = bytes_.data();
  std::size_t i = start;
  uint64_t high_or_caret = 0;  // per byte of the line: its high bit, or 0x80 for a caret
  std::size_t end = size;
  bool found_lf = false;
  while (8 <= size - i) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    const uint64_t lf = word ^ (kOnes * '\n');
    const uint64_t caret = word ^ (kOnes * '^');
    // A zero byte of `lf` is a line feed. The lowest flagged byte is exact; higher ones may be
    // false, and they are never used.
    const uint64_t lf_mask = (lf - kOnes) & ~lf & kHighs;
    const uint64_t caret_mask = (caret - kOnes) & ~caret & kHighs;
    uint64_t flags = (word & kHighs) | caret_mask;
    if (lf_mask) {
      const int lf_byte = std::countr_zero(lf_mask) / 8;
      // Keep only the bytes before the line feed.
      flags &= lf_byte == 0 ? 0 : (~uint64_t{0} >> (64 - 8 * lf_byte));
      high_or_caret |= flags;
      end = i + static_cast<std::size_t>(lf_byte);
      found_lf = true;
      break;
    }
    high_or_caret |= flags;
    i += 8;
  }
  Line line;
  if (!found_lf) {
    for (; i < size; ++i) {
      const uint8_t b = data[i];
      if (b == '\n') {
        found_lf = true;
        break;
      }
      if (b >= 0x80) line.high = true;
      if (b == '^') line.caret = true;
    }
    end = i;
  }
  if (high_or_caret) {
    // A flag may stand for a high byte or a caret; look again at the few bytes of such a line.
    for (std::size_t j = start; j < end; ++j) {
      if (data[j] >= 0x80) line.high = true;
      if (data[j] == '^') line.caret = true;
    }
  }
  pos_ = end + (found_lf ? 1 : 0);
  std::size_t length = end - start;
  // Only LF separates lines; a CR is part of the terminator only right before it (or at the very
  // end of a file without a final LF).
  if (length > 0 && data[start + length - 1] == '\r') --length;
  line.bytes = bytes_.subspan(start, length);
  return line;
}

namespace {

// The group code of an ASCII code line, with the same rule as the general path: ASCII white space
// at both ends, an optional sign and digits in the signed 32-bit range.
std::optional<int32_t> parse_ascii_code(std::span<const uint8_t> line) {
  std::size_t b = 0;
  std::size_t e = line.size();
  while (b < e && (kByteClasses[line[b]] & kByteSpace)) ++b;
  while (e > b && (kByteClasses[line[e - 1]] & kByteSpace)) --e;
  bool negative = false;
  if (b < e && (line[b] == '+' || line[b] == '-')) negative = line[b++] == '-';
  if (b == e || e - b > 10) {
    // One sign only: the general path below would take a second one.
    if (b == e || !(kByteClasses[line[b]] & kByteDigit)) return std::nullopt;
    // Long digit runs (leading zeros) take the general path.
    const std::optional<int64_t> n = parse_decimal_i64(as_text(line.subspan(b, e - b)));
    if (!n) return std::nullopt;
    const int64_t v = negative ? -*n : *n;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return std::nullopt;
    return static_cast<int32_t>(v);
  }
  int64_t value = 0;
  for (std::size_t i = b; i < e; ++i) {
    const uint8_t c = line[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

Result<bool> DxfTextReader::read_pair(CodePair& pair, LocationState& location) {
  const uint64_t start = pos_;
  location.byte_offset = start;
  location.line = saturating_add(lines_read_, 1);
  if (pos_ >= bytes_.size()) return false;

  const Line code_line = take_line();
  lines_read_ = saturating_add(lines_read_, 1);
  const uint64_t code_line_number = lines_read_;
  std::optional<int32_t> code;
  if (!code_line.high) {
    code = parse_ascii_code(code_line.bytes);
  } else {
    if (!is_valid_utf8(code_line.bytes)) return std::unexpected(invalid_utf8_code(code_line_number));
    const std::optional<int64_t> n = parse_decimal_i64(trim_value_text(as_text(code_line.bytes)));
    if (n && *n >= std::numeric_limits<int32_t>::min() && *n <= std::numeric_limits<int32_t>::max()) {
      code = static_cast<int32_t>(*n);
    }
  }
  if (!code) return std::unexpected(invalid_code(code_line_number, as_text(code_line.bytes)));

  if (pos_ >= bytes_.size()) return std::unexpected(unexpected_eof(*code, code_line_number));
  const Line value_line = take_line();
  lines_read_ = saturating_add(lines_read_, 1);

  std::string_view value = as_text(value_line.bytes);
  if (value_line.high) {
    value = decode_value(value_line.bytes);
  } else if (value_line.caret) {
    value = apply_caret_escapes(value);
  }
  if (text_escapes_) value = decode_value_escapes(*code, value, location.record_type, store_);
  pair.parse_in_place(*code, value);
  note_record_context(location, pair, start, code_line_number);
  return true;
}

std::string_view DxfTextReader::decode_value(std::span<const uint8_t> line) {
  if (is_valid_utf8(line)) return apply_caret_escapes(as_text(line));
  scratch_.clear();
  if (encoding_) {
    append_legacy_value(line, *encoding_, scratch_);
  } else {
    // Without a code page every byte is the character of the same number (ISO 8859-1).
    for (const uint8_t b : line) append_code_point(scratch_, b);
  }
  const std::string_view escaped = apply_caret_escapes(scratch_);
  return escaped.data() == scratch_.data() ? store_.keep(scratch_) : escaped;
}

std::string_view DxfTextReader::apply_caret_escapes(std::string_view text) {
  const std::size_t first = text.find('^');
  if (first == std::string_view::npos) return text;
  std::string& escaped = escaped_;
  escaped.assign(text.substr(0, first));
  for (std::size_t i = first; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '^' && i + 1 < text.size()) {
      switch (text[i + 1]) {
        case 'J':
          escaped += '\n';
          ++i;
          continue;
        case 'M':
          escaped += '\r';
          ++i;
          continue;
        case 'I':
          escaped += '\t';
          ++i;
          continue;
        case ' ':
          escaped += '^';
          ++i;
          continue;
        default:
          break;
      }
    }
    escaped += c;
  }
  return store_.keep(escaped);
}

void DxfTextReader::rewind() {
  pos_ = 0;
  lines_read_ = 0;
}

}  // namespace korvidan
