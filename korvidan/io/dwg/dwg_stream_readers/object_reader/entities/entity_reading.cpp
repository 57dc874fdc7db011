/*
 * Turns a stored CMC field into an EntityColor, reading the field to its end before choosing the
 * colour, so that the stream stands at the next field whichever branch returns.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"

namespace korvidan::object_reader {

EntityColor read_cmc(ObjectRecordReader& record) {
  BitReader& data = record.data;
  const int16_t number = data.read_bit_short();
  if (data.version() < DwgVersion::AC1018) return EntityColor::from_aci(number);
  const auto value = static_cast<uint32_t>(data.read_bit_long());
  const uint8_t names = data.read_raw_char();
  if ((names & 1) != 0) (void)record.read_text();  // colour name
  if ((names & 2) != 0) (void)record.read_text();  // book name
  if (value == 0xC0000000u) return EntityColor::by_layer();
  if (value == 0xC8000000u) return EntityColor::by_entity();
  // 0xC3000005 has this bit set and gives index 5; 0xC1000000 has it too, but its zero low byte
  // gives ByBlock; 0xC2FF8000 lacks it and becomes RGB 255, 128, 0.
  if ((value & 0x01000000u) != 0) {
    const auto index = static_cast<uint8_t>(value & 0xFF);
    return index == 0 ? EntityColor::by_block() : EntityColor::from_index(index);
  }
  return EntityColor::from_rgb(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value));
}

}  // namespace korvidan::object_reader
