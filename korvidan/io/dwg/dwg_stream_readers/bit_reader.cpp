#include "korvidan/io/dwg/dwg_stream_readers/bit_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "korvidan/io/dwg/read_input.h"
#include "korvidan/support/byte_cursor.h"
#include "korvidan/support/text_escapes.h"

namespace korvidan {

namespace {

DwgFormatClass class_of(DwgVersion version) {
  const Result<DwgFormatClass> c = from_version(version);
  return c ? *c : DwgFormatClass::R13R14;  // an unknown version reads like the oldest layout
}

void remove_nul_characters(std::string& text) {
  std::erase(text, '\0');
}

}  // namespace

BitReader::BitReader(SharedBytes data, DwgVersion version, TextEncoding encoding)
    : owner_(std::move(data)), encoding_(encoding), version_(version), format_class_(class_of(version)) {
  if (owner_) data_ = std::span<const uint8_t>(*owner_);
}

BitReader BitReader::borrowing(std::span<const uint8_t> bytes, DwgVersion version, TextEncoding encoding) {
  BitReader r(nullptr, version, encoding);
  r.data_ = bytes;
  return r;
}

void BitReader::seek_bit(uint64_t position) {
  if (position > size_in_bits()) {
    overrun_ = true;
    position = size_in_bits();
  }
  pos_ = position >> 3;
  bit_ = static_cast<uint8_t>(position & 7);
  current_ = 0;
  if (bit_ != 0) current_ = fetch();
}

void BitReader::skip_bits(uint64_t bits) {
  if (bits > bits_remaining()) {
    overrun_ = true;
    seek_bit(size_in_bits());
    return;
  }
  seek_bit(bit_position() + bits);
}

int16_t BitReader::read_raw_short() {
  const unsigned lo = read_raw_char();
  const unsigned hi = read_raw_char();
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

int32_t BitReader::read_raw_long() {
  uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i) v |= static_cast<uint32_t>(read_raw_char()) << (8 * i);
  return static_cast<int32_t>(v);
}

double BitReader::read_raw_double() {
  uint64_t v = 0;
  for (unsigned i = 0; i < 8; ++i) v |= static_cast<uint64_t>(read_raw_char()) << (8 * i);
  return std::bit_cast<double>(v);
}

int16_t BitReader::read_bit_short() {
  switch (read_bits(2)) {
    case 0:
      return read_raw_short();
    case 1:
      return static_cast<int16_t>(read_raw_char());
    case 2:
      return 0;
    default:
      return 256;
  }
}

int32_t BitReader::read_bit_long() {
  switch (read_bits(2)) {
    case 0:
      return read_raw_long();
    case 1:
      return static_cast<int32_t>(read_raw_char());
    default:
      return 0;
  }
}

uint64_t BitReader::read_bit_long_long() {
  const auto n = static_cast<unsigned>(read_bits(3));
  uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= static_cast<uint64_t>(read_raw_char()) << (8 * i);
  return v;
}

double BitReader::read_bit_double() {
  switch (read_bits(2)) {
    case 0:
      return read_raw_double();
    case 1:
      return 1.0;
    default:
      return 0.0;
  }
}

double BitReader::read_bit_double_with_default(double default_value) {
  std::array<uint8_t, 8> bytes = std::bit_cast<std::array<uint8_t, 8>>(default_value);
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes.begin(), bytes.end());
  switch (read_bits(2)) {
    case 0:
      return default_value;
    case 1:
      for (unsigned i = 0; i < 4; ++i) bytes[i] = read_raw_char();
      break;
    case 2:
      bytes[4] = read_raw_char();
      bytes[5] = read_raw_char();
      for (unsigned i = 0; i < 4; ++i) bytes[i] = read_raw_char();
      break;
    default:
      return read_raw_double();
  }
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes.begin(), bytes.end());
  return std::bit_cast<double>(bytes);
}

Vector2 BitReader::read_2rd() {
  const double x = read_raw_double();
  const double y = read_raw_double();
  return {x, y};
}

Vector2 BitReader::read_2bd() {
  const double x = read_bit_double();
  const double y = read_bit_double();
  return {x, y};
}

Vector3 BitReader::read_3bd_point() {
  const double x = read_bit_double();
  const double y = read_bit_double();
  const double z = read_bit_double();
  return {x, y, z};
}

Vector3 BitReader::read_bit_extrusion() {
  if (version_ >= DwgVersion::AC1015 && read_bit()) return {0.0, 0.0, 1.0};
  return read_3bd_point();
}

uint16_t BitReader::read_object_type() {
  if (format_class_ != DwgFormatClass::R2010Plus) return static_cast<uint16_t>(read_bit_short());
  switch (read_bits(2)) {
    case 0:
      return read_raw_char();
    case 1:
      return static_cast<uint16_t>(read_raw_char() + 0x1F0u);
    default:
      return static_cast<uint16_t>(read_raw_short());
  }
}

HandleReference BitReader::read_handle_reference(Handle base) {
  const uint8_t head = read_raw_char();
  const unsigned code = head >> 4;
  const unsigned count = std::min(head & 0x0Fu, 8u);
  const auto read_value = [&] {
    Handle v = 0;
    for (unsigned i = 0; i < count; ++i) v = (v << 8) | read_raw_char();  // big-endian
    return v;
  };
  switch (code) {
    case 0:
    case 1:
      return {0, read_value()};
    case 2:
    case 3:
    case 4:
    case 5:
      return {static_cast<uint8_t>(code), read_value()};
    case 6:
      return {0, base + 1};
    case 8:
      return {0, base - 1};
    case 10:
      return {0, base + read_value()};
    case 12:
      return {0, base - read_value()};
    default:
      return {0, 0};
  }
}

namespace {

// The colour of a 32-bit CMC value of R2004 and later.
EntityColor color_of_value(uint32_t v) {
  if (v == 0xC0000000u) return EntityColor::by_layer();
  if (v == 0xC8000000u) return EntityColor::by_entity();
  if ((v & 0x01000000u) != 0) {
    const auto index = static_cast<uint8_t>(v & 0xFF);
    return index == 0 ? EntityColor::by_block() : EntityColor::from_index(index);
  }
  return EntityColor::from_rgb(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                               static_cast<uint8_t>(v));
}

}  // namespace

EntityColor BitReader::read_cmc_color() {
  const int16_t index = read_bit_short();
  if (version_ < DwgVersion::AC1018) return EntityColor::from_aci(index);
  const auto value = static_cast<uint32_t>(read_bit_long());
  const uint8_t flags = read_raw_char();
  if ((flags & 1) != 0) (void)read_text_uncharged();  // colour name, not kept
  if ((flags & 2) != 0) (void)read_text_uncharged();  // book name, not kept
  return color_of_value(value);
}

EncodedEntityColor BitReader::read_entity_color() {
  const auto flags = static_cast<uint16_t>(read_bit_short());
  EncodedEntityColor out;
  if (version_ < DwgVersion::AC1018) {
    out.color = EntityColor::from_aci(static_cast<int16_t>(flags));
    return out;
  }
  if (flags == 0) {
    out.color = EntityColor::by_block();
    return out;
  }
  if ((flags & 0x8000) != 0 && (flags & 0x4000) == 0) {
    // Unlike CMC, 0xC8000000 here is a plain true colour.
    const auto v = static_cast<uint32_t>(read_bit_long());
    if (v == 0xC0000000u) {
      out.color = EntityColor::by_layer();
    } else if ((v & 0x01000000u) != 0) {
      out.color = EntityColor::from_aci(static_cast<int16_t>(v & 0xFF));
    } else {
      out.color = EntityColor::from_rgb(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                                        static_cast<uint8_t>(v));
    }
  } else {
    const unsigned index = flags & 0x0FFFu;
    if (index == 0) {
      out.color = EntityColor::by_block();
    } else if (index == 256) {
      out.color = EntityColor::by_layer();
    } else if (index == 257) {
      out.color = EntityColor::by_entity();
    } else {
      out.color = EntityColor::from_index(index <= 255 ? static_cast<uint8_t>(index) : uint8_t{7});
    }
  }
  if ((flags & 0x2000) != 0) {
    const auto t = static_cast<uint32_t>(read_bit_long());
    out.transparency = (t & 0xFE000000u) == 0x02000000u ? static_cast<uint8_t>(255 - (t & 0xFF)) : uint8_t{0};
  }
  out.has_color_handle = (flags & 0x4000) != 0;
  return out;
}

void BitReader::read_raw_bytes(std::span<uint8_t> destination) {
  const uint64_t len = data_.size();
  if (destination.size() > len - std::min(pos_, len)) {
    // What lies past the end reads as zeros.
    const auto n = static_cast<std::size_t>(len - std::min(pos_, len));
    read_raw_bytes(destination.first(n));
    std::fill(destination.begin() + static_cast<std::ptrdiff_t>(n), destination.end(), uint8_t{0});
    overrun_ = true;
    return;
  }
  const auto n = destination.size();
  if (n == 0) return;
  const auto p = static_cast<std::size_t>(pos_);
  if (bit_ == 0) {
    std::memcpy(destination.data(), data_.data() + p, n);
  } else {
    // Byte i straddles the byte before it: the low bits of data[p + i - 1], the high bits of data[p + i].
    const unsigned shift = bit_;
    uint8_t previous = current_;
    for (std::size_t i = 0; i < n; ++i) {
      const uint8_t next = data_[p + i];
      destination[i] = static_cast<uint8_t>((previous << shift) | (next >> (8 - shift)));
      previous = next;
    }
  }
  pos_ += n;
  current_ = data_[static_cast<std::size_t>(pos_ - 1)];
}

std::string BitReader::decode_text_bytes(std::span<const uint8_t> bytes) const {
  std::string text;
  if (bytes.size() > 2 && starts_with_bytes(bytes, {0xEF, 0xBB, 0xBF})) {
    text = utf8_lossy(bytes.subspan(3));
  } else if (bytes.size() >= 2 && starts_with_bytes(bytes, {0xFF, 0xFE})) {
    text = utf16le_to_utf8(bytes.subspan(2));
  } else if (bytes.size() >= 2 && starts_with_bytes(bytes, {0xFE, 0xFF})) {
    text = utf16be_to_utf8(bytes.subspan(2));
  } else {
    text = encoding_.decode(bytes);
  }
  // Before R2007 a character that the code page cannot hold is written as an escape; the DXF of
  // the same drawing holds the same escapes, and both reads give the character.
  if (version_ < DwgVersion::AC1021) decode_text_escapes(text);
  return text;
}

std::string BitReader::read_text_in_line() {
  const int16_t n = read_bit_short();
  if (n < 1) return {};
  // The length comes from the file: only the bytes that are there are taken, and one unit more so
  // that a unit cut by the end decodes as a whole one; the rest would be zeros, whose NUL characters
  // are dropped below.
  const std::size_t unit = version_ < DwgVersion::AC1021 ? 1 : 2;
  const uint64_t wanted = unit * static_cast<uint64_t>(n);
  const uint64_t there = data_.size() - std::min<uint64_t>(pos_, data_.size());
  const uint64_t kept = std::min(wanted, (there / unit + 1) * unit);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(kept));
  read_raw_bytes(bytes);
  std::string text = unit == 1 ? decode_text_bytes(bytes) : utf16le_to_utf8(bytes);
  remove_nul_characters(text);
  return text;
}

std::string BitReader::read_variable_text() {
  std::string text = read_text_uncharged();
  // A text the read's allowance cannot hold is not kept; the stream stands after it all the same.
  if (ledger_ != nullptr && !ledger_->keep_element(text_heap_bytes(text))) return {};
  return text;
}

std::vector<uint8_t> BitReader::read_byte_run(std::size_t n) {
  // A run is kept as one list of exactly its bytes, which the document takes over whole.
  if (ledger_ != nullptr && !ledger_->charge(n)) {
    skip_bits(8 * static_cast<uint64_t>(n));
    return {};
  }
  std::vector<uint8_t> bytes(n);
  read_raw_bytes(bytes);
  return bytes;
}

std::string BitReader::read_text_uncharged() {
  if (no_string_data_) return {};
  if (version_ < DwgVersion::AC1021 || string_pos_ < 0) return read_text_in_line();
  // Texts of R2007+ records walk the string stream while the reader's own position stays.
  const uint64_t resume = bit_position();
  const bool overran_before = overrun_;
  overrun_ = false;
  seek_bit(static_cast<uint64_t>(string_pos_));
  std::string text = read_text_in_line();
  // A text that ran off the end of the data leaves nothing for the texts after it (a read past the
  // end may leave the position inside the last byte, where the next text would start again).
  const bool ran_off = overrun_;
  overrun_ = overran_before || ran_off;
  string_pos_ = ran_off ? static_cast<int64_t>(size_in_bits()) : static_cast<int64_t>(bit_position());
  seek_bit(resume);
  return text;
}

void BitReader::set_no_string_data(int64_t flag) {
  no_string_data_ = true;
  string_pos_ = -1;
  string_end_ = flag;
  pos_ = data_.size();
  bit_ = 0;
}

int64_t BitReader::locate_string_stream(int64_t flag) {
  if (flag < 0 || static_cast<uint64_t>(flag) >= size_in_bits()) {
    set_no_string_data(flag);
    return flag;
  }
  seek_bit(static_cast<uint64_t>(flag));
  if (!read_bit() || flag < 16) {
    set_no_string_data(flag);
    return flag;
  }
  seek_bit(static_cast<uint64_t>(flag - 16));
  const auto s = static_cast<uint16_t>(read_raw_short());
  int64_t base = flag - 16;
  uint64_t size = s;
  if ((s & 0x8000) != 0) {
    if (flag < 32) {
      set_no_string_data(flag);
      return flag;
    }
    seek_bit(static_cast<uint64_t>(flag - 32));
    const auto h = static_cast<uint16_t>(read_raw_short());
    size = (s & 0x7FFFu) | (static_cast<uint64_t>(h) << 15);
    base = flag - 32;
  }
  // String data that would begin before the stream is damage: the record has none.
  if (size > static_cast<uint64_t>(base)) {
    set_no_string_data(flag);
    return flag;
  }
  no_string_data_ = false;
  string_pos_ = base - static_cast<int64_t>(size);
  string_end_ = base;
  seek_bit(static_cast<uint64_t>(string_pos_));
  return string_pos_;
}

}  // namespace korvidan
