#pragma once

// Reading rules the entity readers share: BT thickness, clamped counts, texts and handles from the
// stream the record keeps them in, and counted lists that stop where the data stream ends. Used by
// the entity reader files of this folder only.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan::object_reader {

// Counts read as BL are held to 0..kMaxListCount.
inline constexpr uint32_t kMaxListCount = 100000;

inline uint32_t clamp_count(int32_t raw) {
  return raw < 1 ? 0u : std::min<uint32_t>(static_cast<uint32_t>(raw), kMaxListCount);
}

// BT: a plain BD before R2000; from R2000 a bit that, when set, means 0.0 with nothing more read.
inline double read_thickness(BitReader& data) {
  if (data.version() < DwgVersion::AC1015) return data.read_bit_double();
  return data.read_bit() ? 0.0 : data.read_bit_double();
}

// An H field: from the handle stream, or from the data stream of a record without one.
inline Handle read_handle(ObjectRecordReader& record) {
  return record.read_handle().value;
}

// CMC: before R2004 a colour number; from R2004 a BS (dropped), a 32-bit colour value and a byte
// whose bits 0 and 1 announce a colour name and a book name, read as texts (from the text stream
// when the record has one) and dropped. At the end: ByBlock before R2004, RGB (0, 0, 0) after.
EntityColor read_cmc(ObjectRecordReader& record);

// How many elements of a list are worth reserving: the count, but no more than the bits left in
// the data stream can hold when each element takes at least `min_bits`.
inline std::size_t reserve_bound(const BitReader& data, uint64_t count, unsigned min_bits) {
  return static_cast<std::size_t>(std::min<uint64_t>(count, data.bits_remaining() / min_bits + 1));
}

// Reads up to `count` elements with `read_one()`, stopping where the data stream ends: an element
// read wholly past the end (the stream did not move on) is dropped, and so is every one after it,
// since all of them would be zeros. Storage is reserved once, bounded by reserve_bound.
template <class T, class ReadOne>
std::vector<T> read_list(BitReader& data, uint64_t count, unsigned min_bits, ReadOne&& read_one) {
  std::vector<T> out;
  out.reserve(reserve_bound(data, count, min_bits));
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t before = data.bit_position();
    if (data.bits_remaining() == 0) break;
    T element = read_one();
    if (data.bit_position() <= before) break;
    out.push_back(std::move(element));
  }
  return out;
}

}  // namespace korvidan::object_reader
