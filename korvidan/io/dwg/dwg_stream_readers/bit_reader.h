#pragma once

// The bit-level reader of DWG streams (header variables, classes, object records): values packed
// most significant bit first, most numbers behind a short prefix code. Reading never fails: a byte
// fetched past the end is 0 and the position does not move past the end, so a damaged record
// decodes to zeros, empty texts and null handles. Such a read sets a sticky overrun flag, which the
// record framing turns into a note on the damaged record.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

class AllowanceLedger;

// An immutable byte buffer shared by the streams of one record (reference count is atomic).
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// A handle as a reference: code 2 soft owner, 3 hard owner, 4 soft pointer, 5 hard pointer, 0 for
// every other code; relative codes are already resolved into `value`.
struct HandleReference {
  uint8_t code = 0;
  Handle value = 0;
};

// An entity colour as the ENC encoding gives it: the colour, its transparency (0 opaque) and
// whether a colour handle follows in the handle stream.
struct EncodedEntityColor {
  EntityColor color;
  uint8_t transparency = 0;
  bool has_color_handle = false;
};

class BitReader {
 public:
  // An empty stream: every read gives zeros.
  BitReader() = default;
  BitReader(SharedBytes data, DwgVersion version, TextEncoding encoding);
  // A reader over bytes that the caller keeps alive as long as the reader (and its copies).
  static BitReader borrowing(std::span<const uint8_t> bytes, DwgVersion version, TextEncoding encoding);

  DwgVersion version() const { return version_; }
  DwgFormatClass format_class() const { return format_class_; }
  TextEncoding encoding() const { return encoding_; }
  std::span<const uint8_t> bytes() const { return data_; }

  // 8 * pos - (8 - bit) while inside a byte, 8 * pos otherwise.
  uint64_t bit_position() const { return bit_ != 0 ? 8 * pos_ - (8 - bit_) : 8 * pos_; }
  uint64_t size_in_bits() const { return 8 * static_cast<uint64_t>(data_.size()); }
  // Bits between the position and the end of the data (counts read from the stream are bounded
  // by it before anything is allocated for them).
  uint64_t bits_remaining() const { return size_in_bits() - std::min(size_in_bits(), bit_position()); }
  // Moves to a bit position; a target past the end is clamped to the end and counts as a read
  // past it (the overrun flag is set).
  void seek_bit(uint64_t position);
  // Moves on by `bits`; more bits than are left go to the end and set the overrun flag.
  void skip_bits(uint64_t bits);

  // Whether a read (or a seek or skip) has gone past the end of the data. Once set it stays set,
  // except where a look-ahead is undone with restore().
  bool overrun() const { return overrun_; }
  // A position to come back to after reading ahead: restore() undoes the reads since, the overrun
  // flag included, so a probe that runs off the end leaves no trace.
  struct Checkpoint {
    uint64_t bit_position = 0;
    bool overrun = false;
  };
  Checkpoint checkpoint() const { return {bit_position(), overrun_}; }
  void restore(const Checkpoint& checkpoint) {
    seek_bit(checkpoint.bit_position);
    overrun_ = checkpoint.overrun;
  }

  // R2007+ string stream: the bit position of the next text (-1: texts are read in line) and the
  // position at which its size field begins (-1 while not located).
  int64_t string_pos() const { return string_pos_; }
  int64_t string_end() const { return string_end_; }
  void set_string_pos(int64_t position) { string_pos_ = position; }

  // The bit primitives are defined here so that the record readers, which call them for nearly every
  // field, get them inlined.
  bool read_bit() {
    if (bit_ == 0) return read_bits(1) != 0;
    const bool bit = ((current_ >> (7u - bit_)) & 1u) != 0;
    bit_ = static_cast<uint8_t>((bit_ + 1u) & 7u);
    return bit;
  }
  // Up to 64 bits, most significant first (the two-bit codes BB are read with read_bits(2)).
  uint64_t read_bits(unsigned count) {
    uint64_t result = 0;
    if (bit_ != 0) {
      const unsigned available = 8u - bit_;
      const unsigned take = available < count ? available : count;
      result = (current_ >> (available - take)) & ((1u << take) - 1u);
      count -= take;
      bit_ = static_cast<uint8_t>((bit_ + take) & 7u);
    }
    while (count >= 8) {
      current_ = fetch();
      result = (result << 8) | current_;
      count -= 8;
    }
    if (count > 0) {
      current_ = fetch();
      result = (result << count) | (current_ >> (8 - count));
      bit_ = static_cast<uint8_t>(count);
    }
    return result;
  }
  uint8_t read_raw_char() { return static_cast<uint8_t>(read_bits(8)); }
  int16_t read_raw_short();
  int32_t read_raw_long();
  double read_raw_double();
  int16_t read_bit_short();
  int32_t read_bit_long();
  uint64_t read_bit_long_long();
  double read_bit_double();
  double read_bit_double_with_default(double default_value);
  Vector2 read_2rd();
  Vector2 read_2bd();
  Vector3 read_3bd_point();
  Vector3 read_3bd_vector() { return read_3bd_point(); }  // the same encoding, read as a direction
  Vector3 read_bit_extrusion();
  uint16_t read_object_type();
  HandleReference read_handle_reference(Handle base);
  // CMC: before R2004 a colour number; from R2004 a 32-bit colour value and the colour and book
  // names, which are read and dropped.
  EntityColor read_cmc_color();
  // ENC (R2000+ entity colours): flags with an index, an optional true colour and transparency.
  EncodedEntityColor read_entity_color();
  // A text: in line, or from the R2007+ string stream. With a ledger the text takes what it holds
  // from it (AllowanceLedger::keep_element); a text it cannot take is read and not kept (empty).
  std::string read_variable_text();
  // `n` bytes as read_raw_bytes reads them, in a list of their own, which takes its bytes from the
  // ledger when the reader has one (once: the document takes the list over whole): a run it cannot
  // take is stepped over, and none is kept (empty). `n` must be no more than the bytes the stream can
  // back, as for any list sized from the file.
  std::vector<uint8_t> read_byte_run(std::size_t n);

  // The ledger that the texts and byte runs this reader keeps are charged to (a record's, on the
  // read's allowance); none: they are not charged. Copies of the reader share it.
  void set_ledger(AllowanceLedger* ledger) { ledger_ = ledger; }
  AllowanceLedger* ledger() const { return ledger_; }

  // Reads destination.size() bytes at the current bit offset. Only bytes wholly inside the data
  // are written (all of the destination is zeroed when the position is at the end); the position
  // ends at min(pos + n, len) with the bit offset unchanged.
  void read_raw_bytes(std::span<uint8_t> destination);
  // A byte run as text: a UTF-8 or UTF-16 byte-order mark selects that form, otherwise the
  // stream's code page decodes it. Before R2007 the "\U+" and "\M+" escapes of characters outside
  // the code page are decoded (support/text_escapes.h). Nothing else is changed or removed.
  std::string decode_text_bytes(std::span<const uint8_t> bytes) const;

  // Locates the R2007+ string data of a record from the position of its has-strings flag (one bit
  // before the end of the data and string part). Returns the start of the string data, or `flag`
  // when there is none: the flag is 0, or a position it needs lies outside the stream; then every
  // later text of this reader is empty (which is no overrun: the record has no texts to read).
  int64_t locate_string_stream(int64_t flag);

 private:
  uint8_t fetch() {
    if (pos_ < data_.size()) return data_[static_cast<std::size_t>(pos_++)];
    overrun_ = true;
    return 0;
  }
  std::string read_text_in_line();
  std::string read_text_uncharged();
  void set_no_string_data(int64_t flag);

  SharedBytes owner_;
  std::span<const uint8_t> data_;
  uint64_t pos_ = 0;
  uint8_t bit_ = 0;      // bits of current_ already consumed; 0: byte-aligned
  uint8_t current_ = 0;  // the byte at pos_ - 1 while bit_ != 0
  int64_t string_pos_ = -1;
  int64_t string_end_ = -1;
  bool overrun_ = false;
  bool no_string_data_ = false;  // located, and the record has none: every text is empty
  AllowanceLedger* ledger_ = nullptr;
  TextEncoding encoding_;
  DwgVersion version_ = DwgVersion::AC1012;
  DwgFormatClass format_class_ = DwgFormatClass::R13R14;
};

}  // namespace korvidan
