/*
 * Decodes the small field kinds that the record readers share, each from the stream the record
 * assigns to it. A decoding call moves that stream forward, so callers must make the calls in
 * stored order. The reserve bounds only look at the bits left, and MemoryBudget draws on the
 * record's allowance, not on its streams.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"

#include <algorithm>

namespace korvidan {

Handle read_handle_ref(ObjectRecordReader& record) {
  return record.read_handle().value;
}

Vector3 read_3bd_vector(ObjectRecordReader& record) {
  return record.data.read_3bd_point();
}

namespace object_reader {

uint32_t read_count(ObjectRecordReader& record) {
  return clamp_count(record.data.read_bit_long());
}

std::size_t reserve_bound(uint32_t count, const ObjectRecordReader& record, uint32_t min_bits) {
  // Raising a zero min_bits to 1 avoids a division by zero. With 640 bits left and min_bits 64, a
  // count of 1000 reserves 10.
  const uint64_t backed = record.data.bits_remaining() / std::max<uint32_t>(min_bits, 1);
  return static_cast<std::size_t>(std::min<uint64_t>(count, backed));
}

std::size_t handle_reserve_bound(uint32_t count, ObjectRecordReader& record) {
  return static_cast<std::size_t>(std::min<uint64_t>(count, record.handle_stream().bits_remaining() / 8));
}

bool MemoryBudget::charge(uint64_t bytes) {
  // After one refusal the short circuit no longer asks the record, so a smaller later charge
  // cannot slip in.
  if (spent_ || !record_->keep_list_element(bytes)) {
    spent_ = true;
    return false;
  }
  return true;
}

std::string read_text(ObjectRecordReader& record) {
  return record.read_text();
}

EntityColor read_cmc(ObjectRecordReader& record) {
  const int16_t number = record.data.read_bit_short();
  if (record.data.version() < DwgVersion::AC1018) return EntityColor::from_aci(number);
  const auto value = static_cast<uint32_t>(record.data.read_bit_long());
  const uint8_t names = record.data.read_raw_char();
  // The names are dropped but must still be read, or the next text read would return one of them.
  if ((names & 1) != 0) (void)record.read_text();  // colour name
  if ((names & 2) != 0) (void)record.read_text();  // book name
  // Without these two tests both values would fall through to RGB 0, 0, 0, since neither has the
  // index bit set.
  if (value == 0xC0000000u) return EntityColor::by_layer();
  if (value == 0xC8000000u) return EntityColor::by_entity();
  if ((value & 0x01000000u) != 0) {
    const auto index = static_cast<uint8_t>(value & 0xFF);
    return index == 0 ? EntityColor::by_block() : EntityColor::from_index(index);
  }
  return EntityColor::from_rgb(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value));
}

double read_thickness(ObjectRecordReader& record) {
  if (record.data.format_class() == DwgFormatClass::R13R14) return record.data.read_bit_double();
  if (record.data.read_bit()) return 0.0;
  return record.data.read_bit_double();
}

}  // namespace object_reader
}  // namespace korvidan
