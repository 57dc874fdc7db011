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
  const uint64_t backed = record.data.bits_remaining() / std::max<uint32_t>(min_bits, 1);
  return static_cast<std::size_t>(std::min<uint64_t>(count, backed));
}

std::string read_text(ObjectRecordReader& record) {
  return record.read_text();
}

double read_thickness(ObjectRecordReader& record) {
  if (record.data.format_class() == DwgFormatClass::R13R14) return record.data.read_bit_double();
  if (record.data.read_bit()) return 0.0;
  return record.data.read_bit_double();
}

Vector3 read_extrusion(ObjectRecordReader& record) {
  return record.data.read_bit_extrusion();
}

}  // namespace object_reader
}  // namespace korvidan
