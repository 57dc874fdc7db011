#pragma once

// An insertion-ordered hash map: entries keep the order in which they were added, and a hash index
// gives constant-time lookup by key. Lookup and position access are O(1); removal keeps the order of
// the remaining entries and is O(n). The symbol tables of a drawing and the readers' name maps use it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korvidan/support/keyed_hash.h"

namespace korvidan {

// Hash and KeyEqual may be transparent (declare `is_transparent`); find, contains and remove then
// accept any probe type they accept, so a look-up need not build a Key. The keys of the maps are
// mostly chosen by files (handles, names), so the default hash is the keyed one.
template <class Key, class Value, class Hash = KeyedHash, class KeyEqual = std::equal_to<Key>>
class OrderedMap {
 public:
  using Entry = std::pair<Key, Value>;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

  const Key& key_at(std::size_t position) const { return entries_[position].first; }
  Value& value_at(std::size_t position) { return entries_[position].second; }
  const Value& value_at(std::size_t position) const { return entries_[position].second; }

  template <class K>
  std::optional<std::size_t> position_of(const K& key) const {
    const auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }

  template <class K>
  bool contains(const K& key) const {
    return index_.find(key) != index_.end();
  }

  template <class K>
  Value* find(const K& key) {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }

  template <class K>
  const Value* find(const K& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }

  // Appends the entry when the key is absent and returns true; otherwise changes nothing, drops
  // `value` and returns false.
  bool try_insert(Key key, Value value) {
    if (index_.find(key) != index_.end()) return false;
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    return true;
  }

  // Replaces the value of a present key in its position and returns the old value; otherwise appends
  // the entry and returns none.
  std::optional<Value> insert_or_replace(Key key, Value value) {
    const auto it = index_.find(key);
    if (it != index_.end()) {
      Value old = std::exchange(entries_[it->second].second, std::move(value));
      return old;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    return std::nullopt;
  }

  // Removes the entry of the key and returns its value; the entries after it move up one place.
  template <class K>
  std::optional<Value> remove(const K& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    const std::size_t position = it->second;
    index_.erase(it);
    Value old = std::move(entries_[position].second);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < entries_.size(); ++i) index_.find(entries_[i].first)->second = i;
    return old;
  }

  void clear() {
    entries_.clear();
    index_.clear();
  }

  void reserve(std::size_t n) {
    entries_.reserve(n);
    index_.reserve(n);
  }

  // The most keys that one bucket of the index holds: the most a lookup compares. It stays small
  // whatever the keys are; tests read it.
  std::size_t longest_bucket() const {
    std::size_t longest = 0;
    for (std::size_t b = 0; b < index_.bucket_count(); ++b)
      longest = std::max(longest, index_.bucket_size(b));
    return longest;
  }

 private:
  std::vector<Entry> entries_;
  // unkeyed-hash: the hasher is OrderedMap's argument, checked where an OrderedMap is declared.
  std::unordered_map<Key, std::size_t, Hash, KeyEqual> index_;
};

}  // namespace korvidan
