/*
 * Keeps DXF groups in call order, each as a code with its value text, and turns them into bytes
 * only when an output form is asked for. Numbers are formatted to text as they are added, so both
 * forms start from the same strings; the binary writer parses that text back into the kind its
 * code calls for. Framing groups go in like any others, so the caller must open and close sections
 * and tables in the right order.
 */
#include "testing/dxf_builder.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "korvidan/io/dxf/reader/binary_reader.h"
#include "korvidan/io/dxf/reader/code_pair.h"
#include "korvidan/io/dxf/reader/dxf_text.h"

namespace orvane::testing {

namespace {

// Low byte first whatever the host's byte order: int16_t 330 (0x014A) is stored as 4A 01. The
// unsigned copy keeps the two's complement bits, so -1 becomes FF FF.
template <class T>
void put_le(std::vector<uint8_t>& out, T value) {
  const auto bits = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

}  // namespace

DxfBuilder& DxfBuilder::add(int32_t code, std::string_view value) {
  groups_.push_back({code, std::string(value)});
  return *this;
}

DxfBuilder& DxfBuilder::add_int(int32_t code, int64_t value) {
  return add(code, std::to_string(value));
}

DxfBuilder& DxfBuilder::add_real(int32_t code, double value) {
  return add(code, korvidan::format_dxf_double(value));
}

DxfBuilder& DxfBuilder::add_point(int32_t x_code, double x, double y, double z, bool two_d) {
  add_real(x_code, x);
  add_real(x_code + 10, y);
  if (!two_d) add_real(x_code + 20, z);
  return *this;
}

DxfBuilder& DxfBuilder::section(std::string_view name) {
  return add(0, "SECTION").add(2, name);
}
DxfBuilder& DxfBuilder::end_section() {
  return add(0, "ENDSEC");
}

DxfBuilder& DxfBuilder::table(std::string_view name, std::string_view handle) {
  add(0, "TABLE").add(2, name);
  if (!handle.empty()) add(5, handle);
  return *this;
}

DxfBuilder& DxfBuilder::end_table() {
  return add(0, "ENDTAB");
}
DxfBuilder& DxfBuilder::eof() {
  return add(0, "EOF");
}

DxfBuilder& DxfBuilder::variable(std::string_view name, int32_t code, std::string_view value) {
  return add(9, name).add(code, value);
}

DxfBuilder& DxfBuilder::append(const DxfBuilder& other) {
  groups_.insert(groups_.end(), other.groups_.begin(), other.groups_.end());
  return *this;
}

std::string DxfBuilder::text(std::string_view line_end) const {
  std::string out;
  for (const DxfGroup& g : groups_) {
    const std::string code = std::to_string(g.code);
    // Code 0 becomes two spaces and a 0; a code such as 1001 is already wider than three columns
    // and stays whole.
    if (code.size() < 3) out.append(3 - code.size(), ' ');
    out += code;
    out += line_end;
    out += g.value;
    out += line_end;
  }
  return out;
}

std::vector<uint8_t> DxfBuilder::text_bytes(std::string_view line_end) const {
  return to_bytes(text(line_end));
}

std::vector<uint8_t> DxfBuilder::binary(bool one_byte_codes) const {
  using korvidan::ValueKind;
  // The length is given because the sentinel ends in a NUL byte, which a view built from the bare
  // literal would lose.
  std::vector<uint8_t> out = to_bytes(std::string_view("AutoCAD Binary DXF\r\n\x1a\0", 22));
  for (const DxfGroup& g : groups_) {
    if (one_byte_codes) {
      // 255 is the escape itself, so it cannot stand for a code: 1071 (0x042F) is stored as FF 2F
      // 04.
      if (g.code >= 0 && g.code <= 254) {
        out.push_back(static_cast<uint8_t>(g.code));
      } else {
        out.push_back(0xFF);
        put_le<int16_t>(out, static_cast<int16_t>(g.code));
      }
    } else {
      put_le<int16_t>(out, static_cast<int16_t>(g.code));
    }
    const std::string_view trimmed = korvidan::trim_value_text(g.value);
    const int64_t integer = korvidan::parse_decimal_i64(trimmed).value_or(0);
    switch (korvidan::for_code<ValueKind>(g.code)) {
      case ValueKind::Bool:
        out.push_back(integer != 0 ? 1 : 0);
        break;
      case ValueKind::Byte:
      case ValueKind::Int16:
        put_le<int16_t>(out, static_cast<int16_t>(integer));
        break;
      case ValueKind::Int32:
        put_le<int32_t>(out, static_cast<int32_t>(integer));
        break;
      case ValueKind::Int64:
        put_le<int64_t>(out, integer);
        break;
      case ValueKind::Double:
        put_le<uint64_t>(out, std::bit_cast<uint64_t>(korvidan::parse_decimal_double(trimmed).value_or(0.0)));
        break;
      case ValueKind::Chunk: {
        // The length is stored in one byte, so at most 255 bytes are kept, and an odd last digit
        // is dropped: "0AF" gives length 1 and the byte 0A. A digit that is not hex counts as 0.
        const std::size_t n = std::min<std::size_t>(g.value.size() / 2, 255);
        out.push_back(static_cast<uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
          const int hi = korvidan::hex_digit_value(g.value[2 * i]);
          const int lo = korvidan::hex_digit_value(g.value[2 * i + 1]);
          out.push_back(static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo)));
        }
        break;
      }
      default:
        // Text is stored as added, not trimmed, and the NUL marks its end.
        out.insert(out.end(), g.value.begin(), g.value.end());
        out.push_back(0);
        break;
    }
  }
  return out;
}

std::vector<uint8_t> to_bytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace orvane::testing
