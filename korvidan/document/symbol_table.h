#pragma once

// One symbol table of a drawing (layers, linetypes, text styles, ...): the records in the order in
// which they were added, keyed by the full Unicode upper case of their names, so names compare
// without regard to case. A look-up by an ASCII name allocates nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "korvidan/support/error.h"
#include "korvidan/support/keyed_hash.h"
#include "korvidan/support/ordered_map.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

// An ASCII name looked up as if it were upper-cased, without building the upper-case copy.
struct AsciiFoldedName {
  std::string_view name;  // every byte below 0x80
};

// Hash and equality of table keys (upper-case texts), also accepting an AsciiFoldedName probe.
// The keyed hash of the key bytes; the probe hashes the upper case of its bytes on the fly.
struct TableKeyHash : KeyedHash {
  using KeyedHash::operator();
  std::size_t operator()(AsciiFoldedName probe) const;
};

struct TableKeyEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  bool operator()(AsciiFoldedName probe, std::string_view key) const { return folded_equal(probe, key); }
  bool operator()(std::string_view key, AsciiFoldedName probe) const { return folded_equal(probe, key); }

 private:
  static bool folded_equal(AsciiFoldedName probe, std::string_view key) {
    if (probe.name.size() != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
      if (ascii_upper(probe.name[i]) != key[i]) return false;
    }
    return true;
  }
};

// The key under which a table stores a record named `name`: its full Unicode upper case.
std::string table_key(std::string_view name);

// Where the counter of each stem of unique_table_key goes on: every counter below it is taken.
using UniqueKeyCounters = KeyedHashMap<std::string, uint64_t>;

// The key that add_unique gives a record when `key` (the upper-cased name) is taken: the name, the
// character with code 0, then the handle in upper-case hexadecimal, or for handle 0 the number of
// records in the table in decimal; while that is taken too, that key, "-" and a counter from 1. `taken` answers whether a key is in use. The counter goes on from
// `counters`, which must be emptied whenever a key may have become free, so that many records of
// one name and handle cost time in their number, not its square.
template <class Taken>
std::string unique_table_key(const std::string& key, Handle handle, std::size_t record_count, Taken taken,
                             UniqueKeyCounters& counters);

// The text of the error that SymbolTable::add returns for a taken name.
Error duplicate_entry_error(std::string_view name);

// Record is one of the table record types: it has a text `name` and a `Handle handle`.
template <class Record>
class SymbolTable {
 public:
  using Map = OrderedMap<std::string, Record, TableKeyHash, TableKeyEqual>;

  // Handle of the table's control object; 0 until set.
  Handle handle = 0;

  // The record stored under the upper case of `name`, or none.
  const Record* get(std::string_view name) const {
    if (is_ascii(name)) return entries_.find(AsciiFoldedName{name});
    const std::string key = table_key(name);
    return entries_.find(std::string_view(key));
  }
  Record* get_mut(std::string_view name) { return const_cast<Record*>(std::as_const(*this).get(name)); }
  bool contains(std::string_view name) const { return get(name) != nullptr; }

  // Stores the record at the end under its upper-cased name. When that key is taken the table is
  // unchanged, the record is dropped and the result is "Entry '<name>' already exists in table".
  Result<void> add(Record record) {
    std::string key = table_key(record.name);
    if (entries_.contains(std::string_view(key))) return std::unexpected(duplicate_entry_error(record.name));
    entries_.try_insert(std::move(key), std::move(record));
    return {};
  }

  // Stores the record under its upper-cased name; a record already stored there is replaced in its
  // position and returned. Otherwise the record is appended and the result is none.
  std::optional<Record> insert(Record record) {
    std::string key = table_key(record.name);
    return entries_.insert_or_replace(std::move(key), std::move(record));
  }

  // Stores the record at the end, under its upper-cased name when that is free, otherwise under the
  // key of unique_table_key. For tables that may hold several records of one name (viewports).
  void add_unique(Record record) {
    std::string key = table_key(record.name);
    if (entries_.contains(std::string_view(key))) {
      key = unique_table_key(
          key, record.handle, entries_.size(), [this](std::string_view k) { return entries_.contains(k); },
          unique_key_counters_);
    }
    entries_.try_insert(std::move(key), std::move(record));
  }

  // Removes the record stored under the upper case of `name` and returns it; the records after it
  // move up one place.
  std::optional<Record> remove(std::string_view name) {
    const std::string key = table_key(name);
    unique_key_counters_.clear();
    return entries_.remove(std::string_view(key));
  }

  // Drops every record; the control handle stays.
  void clear() {
    entries_.clear();
    unique_key_counters_.clear();
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const Record& at(std::size_t position) const { return entries_.value_at(position); }
  Record& at(std::size_t position) { return entries_.value_at(position); }
  const std::string& key_at(std::size_t position) const { return entries_.key_at(position); }
  const Map& entries() const { return entries_; }

  // Iteration yields the records in table order.
  template <class Table, class Value>
  class Iterator {
   public:
    using value_type = Record;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(Table* table, std::size_t position) : table_(table), position_(position) {}
    Value& operator*() const { return table_->at(position_); }
    Value* operator->() const { return &table_->at(position_); }
    Iterator& operator++() {
      ++position_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++position_;
      return old;
    }
    bool operator==(const Iterator& other) const { return position_ == other.position_; }

   private:
    Table* table_ = nullptr;
    std::size_t position_ = 0;
  };
  using iterator = Iterator<SymbolTable, Record>;
  using const_iterator = Iterator<const SymbolTable, const Record>;
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

 private:
  Map entries_;
  UniqueKeyCounters unique_key_counters_;
};

namespace symbol_table_detail {
std::string decimal_text(uint64_t value);
std::string upper_hex_text(uint64_t value);
}  // namespace symbol_table_detail

template <class Taken>
std::string unique_table_key(const std::string& key, Handle handle, std::size_t record_count, Taken taken,
                             UniqueKeyCounters& counters) {
  std::string candidate = key;
  candidate += '\0';
  candidate += handle != 0 ? symbol_table_detail::upper_hex_text(handle)
                           : symbol_table_detail::decimal_text(record_count);
  if (!taken(std::string_view(candidate))) return candidate;
  std::string stem = candidate;
  stem += '-';
  // Each round takes a new counter value; there are at most as many taken keys as records.
  uint64_t& next = counters[stem];
  for (uint64_t counter = std::max<uint64_t>(next, 1);; ++counter) {
    candidate = stem;
    candidate += symbol_table_detail::decimal_text(counter);
    if (!taken(std::string_view(candidate))) {
      next = counter + 1;
      return candidate;
    }
  }
}

}  // namespace korvidan
