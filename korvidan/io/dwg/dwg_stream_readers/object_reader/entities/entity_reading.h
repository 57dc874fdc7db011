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

// Room for a list that has filled what was reserved for it, `read` elements read in `bits_used` bits
// and at most `claimed_left` still to come, the one just read among them: as many more as the bits
// left hold at the bits an element has taken so far, but no fewer than the list holds (a list of
// elements that shrink as it goes still grows by doubling), and never more than the claim, the bits
// left at `min_bits` an element or the read's allowance can take. A list read at an even rate is
// thus moved once, not once per doubling. A record read apart from a read (no ledger) has no
// allowance to hold a guess to, so its lists grow by doubling.
template <class T>
void reserve_at_rate(std::vector<T>& list, const ObjectRecordReader& record, uint64_t read,
                     uint64_t bits_used, uint64_t claimed_left, uint32_t min_bits) {
  const uint64_t bits_left = record.data.bits_remaining();
  const uint64_t at_rate =
      record.ledger == nullptr ? list.size()
                               : bits_left / std::max<uint64_t>(bits_used / std::max<uint64_t>(read, 1), 1);
  const uint64_t most = std::min({claimed_left, bits_left / std::max<uint32_t>(min_bits, 1) + 1,
                                  record.list_bytes_available() / sizeof(T) + 1});
  list.reserve(list.size() +
               static_cast<std::size_t>(std::min(most, std::max<uint64_t>(at_rate, list.size()))));
}

// Reads up to `count` elements with `read_one()`, stopping where the data stream ends: an element
// read wholly past the end (the stream did not move on) is dropped, and so is every one after it,
// since all of them would be zeros; a count that claims more elements than the stream holds says so
// (ObjectRecordReader::list_past_end). Storage is reserved for a first few (reserve_claimed), no
// more than the bits left can back at `min_bits` an element, nor more than the read's allowance can
// take; a longer list grows at the rate its elements arrive (reserve_at_rate). Each element takes
// its size from the read's allowance (ObjectRecordReader::keep_list_element) before it is read; once
// that is spent the record's read ends there, so no element after the cut is read: the elements
// read are the elements kept.
template <class T, class ReadOne>
std::vector<T> read_list(ObjectRecordReader& record, uint32_t count, uint32_t min_bits, ReadOne&& read_one) {
  BitReader& data = record.data;
  std::vector<T> out;
  reserve_claimed(out, std::min<std::size_t>(reserve_bound(count, record, min_bits),
                                             static_cast<std::size_t>(std::min<uint64_t>(
                                                 record.list_bytes_available() / sizeof(T), SIZE_MAX))));
  const uint64_t start = data.bit_position();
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
    if (out.size() == out.capacity())
      reserve_at_rate(out, record, read + 1, data.bit_position() - start, count - read, min_bits);
    out.push_back(std::move(element));
  }
  // A list that ended short of what was reserved for it holds no more than it keeps, which is what
  // the allowance was charged.
  if (out.capacity() > out.size()) out.shrink_to_fit();
  return out;
}

}  // namespace korvidan::object_reader
