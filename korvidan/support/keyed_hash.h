#pragma once

// The hash of every map whose keys a file chooses (handles, class numbers, names, texts): SipHash-1-3
// under a key drawn once per process. The standard hash of an integer is the integer itself, so a
// file could give handles that are all multiples of a map's bucket count: they would share one
// bucket, and reading them would take time in the square of their number. Under a key that no file
// can know, keys spread over the buckets whatever they are.
//
// tools/check_hash_maps.py refuses an unordered container (or OrderedMap) that hashes otherwise,
// unless a comment "unkeyed-hash: <why>" on its declaration says that the program makes the keys.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "korvidan/support/siphash.h"

namespace korvidan {

// The process's hash key: drawn on first use from the system's random source, the clock and
// addresses that change from run to run, then fixed until the process ends.
struct ProcessHashKey {
  uint64_t key0 = 0;
  uint64_t key1 = 0;
};
const ProcessHashKey& process_hash_key();

// An incremental hasher under the process key, for a hasher that feeds a key's bytes changed on the
// fly (upper-cased, say); finish() then equals KeyedHash of the changed bytes.
SipHasher13 keyed_hasher();

// Integers hash their value (so a lookup by another integer type finds an equal key), texts their
// bytes. Transparent: a map of std::string keys with std::equal_to<> finds by std::string_view.
struct KeyedHash {
  using is_transparent = void;

  template <std::integral T>
  std::size_t operator()(T value) const noexcept {
    return hash_u64(static_cast<uint64_t>(value));
  }
  std::size_t operator()(std::string_view text) const noexcept;

 private:
  static std::size_t hash_u64(uint64_t value) noexcept;
};

template <class Key, class Value>
using KeyedHashMap = std::unordered_map<Key, Value, KeyedHash>;
template <class Key>
using KeyedHashSet = std::unordered_set<Key, KeyedHash>;

}  // namespace korvidan
