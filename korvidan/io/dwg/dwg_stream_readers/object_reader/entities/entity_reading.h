#pragma once

// Reading rules the entity readers add to the shared reader conventions (which also read CMC colours
// with their names from the text stream): counted lists that stop where the data stream ends. Used
// by the entity reader files of this folder and the record conversion helpers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan::object_reader {

// Reads up to `count` elements with `read_one()`, stopping where the data stream ends: an element
// read wholly past the end (the stream did not move on) is dropped, and so is every one after it,
// since all of them would be zeros; a count that claims more elements than the stream holds says so
// (ObjectRecordReader::list_past_end). Storage is reserved once, no more than the bits left can back
// at `min_bits` an element, nor more than the read's allowance can take. Each element takes its size
// from the read's allowance (ObjectRecordReader::keep_list_element) before it is read; once that is
// spent the record's read ends there, so no element after the cut is read: the elements read are
// the elements kept.
template <class T, class ReadOne>
std::vector<T> read_list(ObjectRecordReader& record, uint32_t count, uint32_t min_bits, ReadOne&& read_one) {
  BitReader& data = record.data;
  std::vector<T> out;
  reserve_claimed(out, std::min<std::size_t>(reserve_bound(count, record, min_bits),
                                             static_cast<std::size_t>(std::min<uint64_t>(
                                                 record.list_bytes_available() / sizeof(T), SIZE_MAX))));
  for (uint32_t read = 0; read < count; ++read) {
    const uint64_t before = data.bit_position();
    if (data.bits_remaining() == 0) {
      record.list_past_end(kRecordDataStream);
      break;
    }
    if (!record.keep_list_element(sizeof(T))) break;
    T element = read_one();
    if (data.bit_position() <= before) {
      record.list_past_end(kRecordDataStream);
      break;
    }
    out.push_back(std::move(element));
  }
  // A list that ended short of what was reserved for it holds no more than it keeps, which is what
  // the allowance was charged.
  if (out.capacity() > out.size()) out.shrink_to_fit();
  return out;
}

}  // namespace korvidan::object_reader
