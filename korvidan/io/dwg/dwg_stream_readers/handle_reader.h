#pragma once

// The object map of the "AcDb:Handles" section: where the record of each handle begins in the
// objects data. The same layout serves every version.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/read_input.h"
#include "korvidan/support/error.h"

namespace korvidan {

// Handle -> offset of its record (in the file for R13-R2000, in the objects section otherwise),
// held as one array in ascending handle order: a drawing's map has an entry for every record, and
// the builder walks it in handle order, so a hash map of nodes would only cost an allocation per
// record and a sort of its keys.
class ObjectMap {
 public:
  using value_type = std::pair<Handle, int64_t>;
  using const_iterator = std::vector<value_type>::const_iterator;

  ObjectMap() = default;
  // Entries in any order; where a handle comes more than once, the last entry holds.
  explicit ObjectMap(std::vector<value_type> entries);
  ObjectMap(std::initializer_list<value_type> entries) : ObjectMap(std::vector<value_type>(entries)) {}
  template <class It>
  ObjectMap(It first, It last) : ObjectMap(std::vector<value_type>(first, last)) {}

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::span<const value_type> entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The highest handle of the map, 0 for an empty one.
  Handle highest() const { return entries_.empty() ? 0 : entries_.back().first; }

  const_iterator find(Handle handle) const;
  bool contains(Handle handle) const { return find(handle) != end(); }
  // The offset of `handle`; throws std::out_of_range when the map has none.
  int64_t at(Handle handle) const;

  // Every offset less `base` (wrapping as unsigned numbers do): offsets into the file become offsets
  // into the objects section.
  void subtract_from_offsets(uint64_t base);

  friend bool operator==(const ObjectMap&, const ObjectMap&) = default;

 private:
  friend class ObjectMapBuilder;
  struct Sorted {};
  ObjectMap(Sorted, std::vector<value_type> entries) : entries_(std::move(entries)) {}

  std::vector<value_type> entries_;
};

// What one entry of the map costs the read: its place in the map (twice over while the map grows),
// and what the builder keeps for its record, a catalogue entry and a place in the record pass's list.
inline constexpr uint64_t kObjectMapEntryReadBytes = 96;

// Where a map ended before the data did: the section offset at which reading stopped, the bytes of
// the section (or of a block the data cuts short) that were not read, and why.
struct ObjectMapCut {
  uint64_t offset = 0;
  uint64_t bytes_not_read = 0;
  std::string reason;
};

// Reads the blocks of (handle delta, offset delta) pairs; both restart at 0 in every block. Never
// fails: a block size outside 3..2048 ends the map, data that ends inside a block ends it with
// the entry being read, and a modular char longer than any value needs ends it without that entry.
// Except where a block of size 2 ends the list as it should, or the data ends with the last block,
// such an end leaves entries unread; `cut`, when given, then says where. A block of size 2 that
// another block follows (its size within 3..2048) still ends the map, and `cut` says so too.
// Repeated handles are collapsed as they are read, so the map's memory follows the distinct
// handles, not the entries. Offsets are not checked against the objects data; the object reader
// checks them when used.
//
// Each entry the map gains takes kObjectMapEntryReadBytes from `ledger`, when given: an entry takes
// two bytes of the section at the fewest and much more of the read's memory. Where the ledger's
// allowance can take no more, the map ends with the entries it has, and `cut` says so ("the read's
// allowance is spent").
ObjectMap read_object_map(std::span<const uint8_t> bytes, std::optional<ObjectMapCut>* cut = nullptr,
                          AllowanceLedger* ledger = nullptr);

}  // namespace korvidan
