#pragma once

// What every reader of a record's type-specific part shares. A reader takes the record positioned
// after its common data and returns one plain Data record holding exactly the fields it read; it
// never fails: a record that ends early reads as zeros, empty texts, null handles and empty lists.
// Texts come from the record's text stream when it has one, handles from its handle stream when it
// has one (a record embedded in another has neither), everything else from the data stream.
// The readers live in namespace object_reader, in the modules tables, objects and entities.

#include <cstddef>
#include <cstdint>
#include <string>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan {

// H: one handle reference relative to the record's own handle, from the handle stream, or from the
// data stream of a record without one. The absolute handle; 0 means none.
Handle read_handle_ref(ObjectRecordReader& record);

// 3BD read as a direction (x, y, z), exactly as read_3bd_point reads a point.
Vector3 read_3bd_vector(ObjectRecordReader& record);

namespace object_reader {

// A BL count as readers use it: below 1 counts as 0, any other value as stored. No cap: every
// list it counts ends where its stream does, so a count bounds nothing the data does not, and a
// cap would drop elements the record holds and read the fields after the list from their bits.
constexpr uint32_t clamp_count(int32_t count) {
  return count < 1 ? 0 : static_cast<uint32_t>(count);
}

// A BL count from the data stream, negative as 0.
uint32_t read_count(ObjectRecordReader& record);

// How many elements to reserve for `count` of them: no more than the bits left in the data stream
// can back at `min_bits` each (every element takes at least that much), so a damaged count never
// allocates more than the record holds. The list itself still gets `count` elements.
std::size_t reserve_bound(uint32_t count, const ObjectRecordReader& record, uint32_t min_bits);

// The same for handle references, which take at least one byte each of the stream they come from.
std::size_t handle_reserve_bound(uint32_t count, ObjectRecordReader& record);

// What the nested lists of one record keep, charged to the read's allowance as one budget
// (ObjectRecordReader::keep_list_element), for readers whose elements are made of several parts, each
// charged as it is kept (an element and its texts). Once a charge fails the budget stays spent, also
// for a smaller charge after it, so that the record keeps a prefix of what it holds.
class MemoryBudget {
 public:
  explicit MemoryBudget(ObjectRecordReader& record) : record_(&record) {}
  // Takes `bytes`; false, taking nothing and spending the budget, when the allowance cannot.
  bool charge(uint64_t bytes);

 private:
  ObjectRecordReader* record_;
  bool spent_ = false;
};

// T: a text from the text stream, or from the data stream of a record without one.
std::string read_text(ObjectRecordReader& record);

// CMC: before AC1018 a BS colour number; from AC1018 a BS (dropped), a BL colour value and an RC
// of name flags, the colour and book names (bits 0 and 1) read as T and dropped.
EntityColor read_cmc(ObjectRecordReader& record);

// BT: before AC1015 a BD; from AC1015 a bit that, when set, means 0.0 with nothing more read, else
// a BD follows.
double read_thickness(ObjectRecordReader& record);

}  // namespace object_reader
}  // namespace korvidan
