#pragma once

// Writes DWG bit streams for test fixtures: one operation per primitive of the bit reader, most
// significant bit first, plus the byte-aligned modular numbers of the handle map and record prefix.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "korvidan/support/dwg_version.h"

namespace orvane::testing {

class BitWriter {
 public:
  // The low `count` bits of value, most significant first.
  void write_bits(uint64_t value, unsigned count);
  void write_bit(bool b) { write_bits(b ? 1 : 0, 1); }
  void write_raw_char(uint8_t v) { write_bits(v, 8); }
  void write_raw_short(int16_t v);
  void write_raw_long(int32_t v);
  void write_raw_double(double v);
  void write_raw_bytes(std::span<const uint8_t> bytes);
  // The shortest form: 10 for 0, 11 for 256, 01 for 1..255, 00 otherwise.
  void write_bit_short(int16_t v);
  void write_bit_long(int32_t v);
  void write_bit_long_long(uint64_t v);
  void write_bit_double(double v);  // 01 for 1.0, 10 for 0.0, 00 otherwise
  // 00 when equal to the default, 01 when only the low four bytes differ, 10 when only the low six
  // bytes differ, 11 otherwise.
  void write_bit_double_with_default(double v, double default_value);
  void write_2rd(double x, double y);
  void write_2bd(double x, double y);
  void write_3bd(double x, double y, double z);
  void write_bit_extrusion(double x, double y, double z, korvidan::DwgVersion version);
  void write_object_type(uint16_t type, korvidan::DwgFormatClass format_class);
  // A handle reference as stored: the code, then the value in as few big-endian bytes as it needs.
  void write_handle_reference(uint8_t code, uint64_t value);
  // CMC: before R2004 the colour number as a BS; from R2004 a BS of 0, the 32-bit value as a BL,
  // the flags RC and the names they announce (bit 0 the colour name, bit 1 the book name).
  void write_cmc_color(int16_t number, korvidan::DwgVersion version);
  void write_cmc_color(uint32_t value, uint8_t flags, std::string_view name, std::string_view book,
                       korvidan::DwgVersion version);
  // ENC of R2004+: the flags BS, the true colour BL when bit 15 is set and bit 14 clear, and the
  // transparency BL when bit 13 is set.
  void write_entity_color(uint16_t flags, uint32_t true_color, uint32_t transparency);
  // A text: before R2007 a BS byte count and the bytes, from R2007 a BS unit count and UTF-16LE units
  // (the text is taken as ASCII/UTF-8 and widened code point by code point within the BMP).
  void write_variable_text(std::string_view text, korvidan::DwgVersion version);

  uint64_t bit_count() const { return bits_; }
  // The bytes written so far, the last one padded with zero bits.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t bits_ = 0;
};

// Byte-aligned modular numbers, appended to `out`.
void append_modular_char(std::vector<uint8_t>& out, uint64_t value);
void append_signed_modular_char(std::vector<uint8_t>& out, int64_t value);
void append_modular_short(std::vector<uint8_t>& out, uint64_t value);

}  // namespace orvane::testing
