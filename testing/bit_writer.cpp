/*
 * Builds a bit stream by appending to a byte vector, with every operation of the writer ending in
 * write_bits. Values are not aligned to bytes: a raw byte written after two bits straddles two
 * bytes of the output. The compressed forms put a short code before the value and leave out bytes
 * that the code implies, so a reader has to ask for the same primitives in the same order. The
 * modular number functions at the end work on whole bytes in a plain vector and share nothing with
 * the writer.
 */
#include "testing/bit_writer.h"

#include <bit>
#include <cstring>

namespace orvane::testing {

// Count may be 0, which writes nothing, and must not exceed 64, the width of the value being
// shifted.
void BitWriter::write_bits(uint64_t value, unsigned count) {
  for (unsigned i = count; i-- > 0;) {
    // A new zero byte is added only when the last one is full, so back() is the byte being filled
    // and only the 1 bits need setting. Writing the two bits 10 and then 0xFF gives BF C0.
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
    ++bits_;
  }
}

// Low byte first, although the bits within each byte go most significant first.
void BitWriter::write_raw_short(int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  write_raw_char(static_cast<uint8_t>(u));
  write_raw_char(static_cast<uint8_t>(u >> 8));
}

void BitWriter::write_raw_long(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (unsigned i = 0; i < 4; ++i) write_raw_char(static_cast<uint8_t>(u >> (8 * i)));
}

void BitWriter::write_raw_double(double v) {
  const auto u = std::bit_cast<uint64_t>(v);
  for (unsigned i = 0; i < 8; ++i) write_raw_char(static_cast<uint8_t>(u >> (8 * i)));
}

void BitWriter::write_raw_bytes(std::span<const uint8_t> bytes) {
  for (const uint8_t b : bytes) write_raw_char(b);
}

// 5 is written as 01 and one byte, ten bits in all; -1 is written as 00 and the bytes FF FF,
// because the one-byte form holds positive values only.
void BitWriter::write_bit_short(int16_t v) {
  if (v == 0) {
    write_bits(2, 2);
  } else if (v == 256) {
    write_bits(3, 2);
  } else if (v > 0 && v < 256) {
    write_bits(1, 2);
    write_raw_char(static_cast<uint8_t>(v));
  } else {
    write_bits(0, 2);
    write_raw_short(v);
  }
}

// Unlike the short there is no code for 256, which takes the full form: 00 and the bytes 00 01 00
// 00.
void BitWriter::write_bit_long(int32_t v) {
  if (v == 0) {
    write_bits(2, 2);
  } else if (v > 0 && v < 256) {
    write_bits(1, 2);
    write_raw_char(static_cast<uint8_t>(v));
  } else {
    write_bits(0, 2);
    write_raw_long(v);
  }
}

void BitWriter::write_bit_long_long(uint64_t v) {
  unsigned n = 0;
  while (n < 8 && (v >> (8 * n)) != 0) ++n;
  // Three bits can count at most 7 bytes.
  if (n > 7) n = 7;
  // The count is in bytes, and the bytes follow low first: 300 is 010, then 2C 01.
  write_bits(n, 3);
  for (unsigned i = 0; i < n; ++i) write_raw_char(static_cast<uint8_t>(v >> (8 * i)));
}

void BitWriter::write_bit_double(double v) {
  // Compared as bit patterns, so -0.0 does not pass for 0.0 and keeps its sign in the raw form.
  if (std::bit_cast<uint64_t>(v) == std::bit_cast<uint64_t>(1.0)) {
    write_bits(1, 2);
  } else if (std::bit_cast<uint64_t>(v) == 0) {
    write_bits(2, 2);
  } else {
    write_bits(0, 2);
    write_raw_double(v);
  }
}

void BitWriter::write_bit_double_with_default(double v, double default_value) {
  const auto u = std::bit_cast<uint64_t>(v);
  const auto d = std::bit_cast<uint64_t>(default_value);
  if (u == d) {
    write_bits(0, 2);
  } else if ((u >> 32) == (d >> 32)) {
    // The high half matches the default, so the reader can take it from there and only the low
    // four bytes are stored.
    write_bits(1, 2);
    for (unsigned i = 0; i < 4; ++i) write_raw_char(static_cast<uint8_t>(u >> (8 * i)));
  } else if ((u >> 48) == (d >> 48)) {
    write_bits(2, 2);
    // Bytes 4 and 5 come before bytes 0 to 3 in this form; storing the six in plain ascending
    // order would give the reader another number.
    write_raw_char(static_cast<uint8_t>(u >> 32));
    write_raw_char(static_cast<uint8_t>(u >> 40));
    for (unsigned i = 0; i < 4; ++i) write_raw_char(static_cast<uint8_t>(u >> (8 * i)));
  } else {
    write_bits(3, 2);
    write_raw_double(v);
  }
}

void BitWriter::write_2rd(double x, double y) {
  write_raw_double(x);
  write_raw_double(y);
}

void BitWriter::write_2bd(double x, double y) {
  write_bit_double(x);
  write_bit_double(y);
}

void BitWriter::write_3bd(double x, double y, double z) {
  write_bit_double(x);
  write_bit_double(y);
  write_bit_double(z);
}

// From AC1015 on a single bit stands for the direction (0, 0, 1), and the three doubles follow
// only when it is 0. Earlier versions have no such bit and store the doubles every time.
void BitWriter::write_bit_extrusion(double x, double y, double z, korvidan::DwgVersion version) {
  if (version >= korvidan::DwgVersion::AC1015) {
    const bool up = x == 0.0 && y == 0.0 && z == 1.0;
    write_bit(up);
    if (up) return;
  }
  write_3bd(x, y, z);
}

void BitWriter::write_object_type(uint16_t type, korvidan::DwgFormatClass format_class) {
  if (format_class != korvidan::DwgFormatClass::R2010Plus) {
    write_bit_short(static_cast<int16_t>(type));
  } else if (type < 256) {
    write_bits(0, 2);
    // The codes 00 and 01 each save a byte. The second covers 0x1F0 to 0x2EF by its distance from
    // 0x1F0, so that 0x1F5 is stored as 05.
    write_raw_char(static_cast<uint8_t>(type));
  } else if (type >= 0x1F0 && type < 0x1F0 + 256) {
    write_bits(1, 2);
    write_raw_char(static_cast<uint8_t>(type - 0x1F0));
  } else {
    write_bits(2, 2);
    write_raw_short(static_cast<int16_t>(type));
  }
}

void BitWriter::write_handle_reference(uint8_t code, uint64_t value) {
  unsigned n = 0;
  while (n < 8 && (value >> (8 * n)) != 0) ++n;
  // The code takes the high four bits and the byte count the low four. Code 5 with value 0x1234
  // gives 52 12 34, and value 0 gives the first byte alone with a count of 0.
  write_raw_char(static_cast<uint8_t>((code << 4) | n));
  for (unsigned i = n; i-- > 0;) write_raw_char(static_cast<uint8_t>(value >> (8 * i)));
}

void BitWriter::write_cmc_color(int16_t number, korvidan::DwgVersion version) {
  if (version < korvidan::DwgVersion::AC1018) {
    write_bit_short(number);
    return;
  }
  // Flags of 0 announce no names, so the two empty texts passed here are not written.
  write_cmc_color(0xC3000000u | static_cast<uint8_t>(number), 0, {}, {}, version);
}

void BitWriter::write_cmc_color(uint32_t value, uint8_t flags, std::string_view name, std::string_view book,
                                korvidan::DwgVersion version) {
  write_bit_short(0);
  write_bit_long(static_cast<int32_t>(value));
  write_raw_char(flags);
  if ((flags & 1) != 0) write_variable_text(name, version);
  if ((flags & 2) != 0) write_variable_text(book, version);
}

void BitWriter::write_entity_color(uint16_t flags, uint32_t true_color, uint32_t transparency) {
  write_bit_short(static_cast<int16_t>(flags));
  // Both values are optional and only the flags tell the reader which ones follow, so the tests
  // here must match the flags just written.
  if ((flags & 0x8000) != 0 && (flags & 0x4000) == 0) write_bit_long(static_cast<int32_t>(true_color));
  if ((flags & 0x2000) != 0) write_bit_long(static_cast<int32_t>(transparency));
}

void BitWriter::write_variable_text(std::string_view text, korvidan::DwgVersion version) {
  if (version < korvidan::DwgVersion::AC1021) {
    // The count is in bytes and the bytes are stored as given, with no conversion to a code page.
    write_bit_short(static_cast<int16_t>(text.size()));
    for (const char c : text) write_raw_char(static_cast<uint8_t>(c));
    return;
  }
  // UTF-8 to UTF-16 units (BMP only, which is all a fixture needs).
  std::vector<uint16_t> units;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    uint32_t cp = b;
    std::size_t len = 1;
    if (b >= 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if (b >= 0xC0) {
      cp = b & 0x1F;
      len = 2;
    }
    // The second condition stops at the end of a text whose last sequence is cut short.
    for (std::size_t k = 1; k < len && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    units.push_back(static_cast<uint16_t>(cp));
    i += len;
  }
  write_bit_short(static_cast<int16_t>(units.size()));
  for (const uint16_t u : units) {
    write_raw_char(static_cast<uint8_t>(u));
    write_raw_char(static_cast<uint8_t>(u >> 8));
  }
}

// Seven bits per byte, low group first, with the top bit set on all but the last: 300 gives AC 02.
// The loop runs at least once, so 0 is still one byte.
void append_modular_char(std::vector<uint8_t>& out, uint64_t value) {
  do {
    uint8_t b = value & 0x7F;
    value >>= 7;
    if (value != 0) b |= 0x80;
    out.push_back(b);
  } while (value != 0);
}

void append_signed_modular_char(std::vector<uint8_t>& out, int64_t value) {
  const bool negative = value < 0;
  // Negated as an unsigned number, because the smallest int64_t has no positive counterpart.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The last byte has room for six bits only, since 0x40 holds the sign there. A magnitude of 64
  // or more therefore needs another byte: -100 gives E4 40.
  while (magnitude >= 0x40) {
    out.push_back(static_cast<uint8_t>(0x80 | (magnitude & 0x7F)));
    magnitude >>= 7;
  }
  out.push_back(static_cast<uint8_t>(magnitude | (negative ? 0x40 : 0)));
}

// The same scheme in 16-bit words of 15 bits each, low byte first: 0x8000 gives 00 80 01 00.
void append_modular_short(std::vector<uint8_t>& out, uint64_t value) {
  do {
    uint16_t w = value & 0x7FFF;
    value >>= 15;
    if (value != 0) w |= 0x8000;
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  } while (value != 0);
}

}  // namespace orvane::testing
