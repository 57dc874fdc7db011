#include "korvidan/document/handle_index.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "korvidan/support/keyed_hash.h"

namespace korvidan {

namespace {

constexpr std::size_t kFewestBuckets = 16;
// Far beyond the longest chain that spread handles make; a longer one means crowded buckets.
constexpr uint8_t kLongestChain = 64;

}  // namespace

std::size_t HandleIndex::bucket_of(Handle handle) const {
  const std::size_t mask = heads_.size() - 1;
  if (keyed_) return KeyedHash{}(handle) & mask;
  return static_cast<std::size_t>(handle ^ (handle >> bucket_bits_)) & mask;
}

void HandleIndex::rebucket(std::size_t buckets) {
  heads_.assign(buckets, kNone);
  bucket_bits_ = std::countr_zero(buckets);
  // Folding handles into more buckets can crowd them anew (handles x * (2^b + 1) all fold into
  // bucket 0 once there are 2^b buckets), so every rebuilt chain is measured, not only those that
  // insertions walk.
  if (!link_all() && !keyed_) {
    spread_by_key();
    link_all();
  }
}

bool HandleIndex::link_all() {
  std::vector<uint8_t> lengths(heads_.size(), 0);  // per bucket, saturating at kLongestChain
  bool short_chains = true;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::size_t bucket = bucket_of(entries_[i].first);
    uint32_t& head = heads_[bucket];
    next_[i] = head;
    head = static_cast<uint32_t>(i);
    if (lengths[bucket] < kLongestChain) {
      ++lengths[bucket];
    } else {
      short_chains = false;
    }
  }
  return short_chains;
}

void HandleIndex::spread_by_key() {
  keyed_ = true;
  heads_.assign(heads_.size(), kNone);
}

std::size_t HandleIndex::longest_chain() const {
  std::size_t longest = 0;
  for (const uint32_t head : heads_) {
    std::size_t length = 0;
    for (uint32_t i = head; i != kNone; i = next_[i]) ++length;
    longest = std::max(longest, length);
  }
  return longest;
}

void HandleIndex::reserve(std::size_t count) {
  count = std::min<std::size_t>(count, kNone - 1);  // a hint; the entries themselves are checked
  std::size_t buckets = std::max(kFewestBuckets, heads_.size());
  while (buckets < count) buckets *= 2;
  if (buckets != heads_.size()) rebucket(buckets);
}

HandleIndex::const_iterator HandleIndex::find(Handle handle) const {
  if (heads_.empty()) return end();
  for (uint32_t i = heads_[bucket_of(handle)]; i != kNone; i = next_[i]) {
    if (entries_[i].first == handle) return entries_.begin() + i;
  }
  return end();
}

const std::size_t& HandleIndex::at(Handle handle) const {
  const const_iterator it = find(handle);
  if (it == end()) throw std::out_of_range("HandleIndex::at: no such handle");
  return it->second;
}

void HandleIndex::insert_or_assign(Handle handle, std::size_t position) {
  std::size_t chain = 0;
  if (!heads_.empty()) {
    for (uint32_t i = heads_[bucket_of(handle)]; i != kNone; i = next_[i], ++chain) {
      if (entries_[i].first == handle) {
        entries_[i].second = position;
        return;
      }
    }
  }
  if (entries_.size() + 1 >= kNone) throw std::length_error("HandleIndex: too many entries");
  entries_.push_back(Entry{handle, position});
  next_.push_back(kNone);
  if (entries_.size() > heads_.size()) {
    rebucket(std::max(kFewestBuckets, heads_.size() * 2));
    return;
  }
  if (chain >= kLongestChain && !keyed_) {
    // The handles crowd some buckets: spread them all by the keyed hash.
    spread_by_key();
    link_all();
    return;
  }
  uint32_t& head = heads_[bucket_of(handle)];
  next_.back() = head;
  head = static_cast<uint32_t>(entries_.size() - 1);
}

}  // namespace korvidan
