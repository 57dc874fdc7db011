#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"

#include <algorithm>
#include <stdexcept>

#include "korvidan/io/dwg/dwg_stream_readers/modular_chars.h"

namespace korvidan {

namespace {

constexpr uint64_t kMinBlockSize = 3;
constexpr uint64_t kMaxBlockSize = 2048;

bool by_handle(const ObjectMap::value_type& a, const ObjectMap::value_type& b) {
  return a.first < b.first;
}

}  // namespace

ObjectMap::ObjectMap(std::vector<value_type> entries) : entries_(std::move(entries)) {
  // A file lists its map in handle order as a rule, so the sort is mostly skipped. The entries of
  // one handle keep their order (the position breaks ties), so that the last of them is the one kept.
  if (!std::is_sorted(entries_.begin(), entries_.end(), by_handle)) {
    std::vector<std::pair<value_type, std::size_t>> ordered;
    ordered.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) ordered.emplace_back(entries_[i], i);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
      return a.first.first != b.first.first ? a.first.first < b.first.first : a.second < b.second;
    });
    for (std::size_t i = 0; i < ordered.size(); ++i) entries_[i] = ordered[i].first;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i + 1 < entries_.size() && entries_[i + 1].first == entries_[i].first) continue;
    entries_[kept++] = entries_[i];
  }
  entries_.resize(kept);
}

ObjectMap::const_iterator ObjectMap::find(Handle handle) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), value_type{handle, 0}, by_handle);
  return at != entries_.end() && at->first == handle ? at : entries_.end();
}

int64_t ObjectMap::at(Handle handle) const {
  const const_iterator found = find(handle);
  if (found == end()) throw std::out_of_range("ObjectMap::at: no such handle");
  return found->second;
}

void ObjectMap::subtract_from_offsets(uint64_t base) {
  for (value_type& entry : entries_)
    entry.second = static_cast<int64_t>(static_cast<uint64_t>(entry.second) - base);
}

ObjectMap read_object_map(std::span<const uint8_t> bytes) {
  // An entry takes three bytes as a rule (never fewer than two), so the data bounds the reservation.
  std::vector<ObjectMap::value_type> entries;
  entries.reserve(bytes.size() / 3);
  const uint64_t n = bytes.size();
  uint64_t p = 0;
  while (n >= 2 && p <= n - 2) {
    const auto at = static_cast<std::size_t>(p);
    const uint64_t block_size = (static_cast<uint64_t>(bytes[at]) << 8) | bytes[at + 1];  // big-endian
    if (block_size < kMinBlockSize || block_size > kMaxBlockSize) break;
    const uint64_t end = std::min(p + block_size, n);
    Handle handle = 0;
    int64_t offset = 0;
    uint64_t q = p + 2;
    while (q < end) {
      const ModularRead handle_delta = read_modular_char(bytes, q);
      if (handle_delta.damaged) return ObjectMap(std::move(entries));
      handle += handle_delta.value;
      q += handle_delta.length;
      const SignedModularRead offset_delta = read_signed_modular_char(bytes, q);
      if (offset_delta.damaged) return ObjectMap(std::move(entries));
      offset =
          static_cast<int64_t>(static_cast<uint64_t>(offset) + static_cast<uint64_t>(offset_delta.value));
      q += offset_delta.length;
      entries.emplace_back(handle, offset);
    }
    p = n - q >= 2 ? q + 2 : q;  // past the block's CRC, which is not checked
  }
  return ObjectMap(std::move(entries));
}

}  // namespace korvidan
