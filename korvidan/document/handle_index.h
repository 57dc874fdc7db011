#pragma once

// HandleIndex: a handle to a position. A read of a large drawing adds hundreds of thousands of
// handles: a node per entry, as a node-based map makes, costs an allocation each and more memory,
// and in a fresh process every page of that memory is a fault. Here the entries lie in the order of
// addition in a deque, whose small blocks are never moved as it grows and are reused by the heap
// from one read to the next (one large list would be copied as it grows and mapped afresh by each
// read), and each bucket keeps the entries of its handles in a chain of indexes. Entries are only
// added or replaced, never removed.
//
// Drawings number their records mostly in runs of consecutive handles, so a handle's bucket is the
// handle itself folded into the number of buckets: a run spreads over neighbouring buckets, one
// entry each, in the order a reader adds them. Handles chosen to share buckets (a damaged or crafted
// file) make a chain long, as an insertion or a rebuild of the buckets finds; the index then spreads
// every handle by the process's keyed hash instead (KeyedHash), which such a file cannot aim at.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "korvidan/support/error.h"

namespace korvidan {

class HandleIndex {
 public:
  struct Entry {
    Handle first = 0;
    std::size_t second = 0;
  };
  using const_iterator = std::deque<Entry>::const_iterator;
  using iterator = const_iterator;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Buckets for `count` entries, so that they are not rebuilt until there are more.
  void reserve(std::size_t count);

  // Sets the position of `handle`, adding the entry when it is new.
  void insert_or_assign(Handle handle, std::size_t position);

  const_iterator find(Handle handle) const;
  bool contains(Handle handle) const { return find(handle) != end(); }
  // The position of `handle`; throws std::out_of_range when it has none.
  const std::size_t& at(Handle handle) const;

  // In the order of addition.
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  // The most entries one bucket holds: the most a lookup walks. It stays small whatever the
  // handles are; tests read it.
  std::size_t longest_chain() const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  std::size_t bucket_of(Handle handle) const;
  void rebucket(std::size_t buckets);  // a power of two
  // Links every entry into its bucket's chain; false when a chain grew past the longest allowed.
  bool link_all();
  // Switches to the keyed hash and empties the buckets, for link_all to fill again.
  void spread_by_key();

  std::deque<Entry> entries_;
  std::deque<uint32_t> next_;    // per entry: the next entry of its bucket, or kNone
  std::vector<uint32_t> heads_;  // per bucket: its first entry, or kNone
  int bucket_bits_ = 0;          // log2(heads_.size())
  bool keyed_ = false;           // buckets come from the keyed hash
};

}  // namespace korvidan
