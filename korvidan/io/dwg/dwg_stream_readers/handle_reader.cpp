#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"

#include <algorithm>
#include <stdexcept>

#include "korvidan/io/dwg/dwg_stream_readers/modular_chars.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/keyed_hash.h"

namespace korvidan {

namespace {

constexpr uint64_t kMinBlockSize = 3;
constexpr uint64_t kMaxBlockSize = 2048;
// Why a map ends where the read's allowance can take no more entries.
constexpr const char* kAllowanceSpent = "the read's allowance is spent";
// The size of the block that ends a well-formed list: its size field and its CRC, no entries.
constexpr uint64_t kEndBlockSize = 2;
// Handles that arrive out of order wait in a tail of at least this many entries before they are
// merged into the ordered ones.
constexpr std::size_t kMinTail = 1024;

bool by_handle(const ObjectMap::value_type& a, const ObjectMap::value_type& b) {
  return a.first < b.first;
}

}  // namespace

// Gathers the entries of a map as they arrive, one slot per distinct handle: a handle above every
// one before is appended (a file lists its map in handle order as a rule), a repeat replaces the
// offset it had, and a new handle below the highest waits in a tail, indexed, until the tail is
// merged into the ordered entries. So a section that lists the same handles over and over holds
// memory for those handles only, and nothing is copied whole to be sorted.
class ObjectMapBuilder {
 public:
  explicit ObjectMapBuilder(AllowanceLedger* ledger = nullptr) : ledger_(ledger) {}

  // False, the map unchanged, when the read's allowance cannot take a new entry. A handle found at
  // the hint (the entry after the last one found: a list repeated block by block finds each handle
  // there) takes its new offset here, inside the reading loop; any other goes through a call.
  [[gnu::always_inline]] bool add(Handle handle, int64_t offset) {
    if (hint_ < ordered_end() && entries_[hint_].first == handle) {
      entries_[hint_++].second = offset;
      return true;
    }
    return add_elsewhere(handle, offset);
  }

  ObjectMap finish() {
    merge_tail();
    return ObjectMap(ObjectMap::Sorted{}, std::move(entries_));
  }

 private:
  [[gnu::noinline]] bool add_elsewhere(Handle handle, int64_t offset) {
    if (tail_.empty() && (ordered_end() == 0 || handle > entries_.back().first)) {
      if (!charge()) return false;
      entries_.emplace_back(handle, offset);
      return true;
    }
    if (ObjectMap::value_type* found = find_ordered(handle)) {
      found->second = offset;
      return true;
    }
    if (const auto at = tail_.find(handle); at != tail_.end()) {
      entries_[at->second].second = offset;
      return true;
    }
    if (!charge()) return false;
    tail_.emplace(handle, entries_.size());
    entries_.emplace_back(handle, offset);
    if (tail_.size() >= std::max(kMinTail, ordered_end() / 2)) merge_tail();
    return true;
  }

  std::size_t ordered_end() const { return entries_.size() - tail_.size(); }

  // The entry of `handle` among the ordered ones. The entry after the last one found is tried
  // first: a list repeated block by block finds each handle there.
  ObjectMap::value_type* find_ordered(Handle handle) {
    const std::size_t end = ordered_end();
    if (hint_ < end && entries_[hint_].first == handle) return &entries_[hint_++];
    const auto first = entries_.begin();
    const auto at = std::lower_bound(first, first + static_cast<std::ptrdiff_t>(end),
                                     ObjectMap::value_type{handle, 0}, by_handle);
    if (at == first + static_cast<std::ptrdiff_t>(end) || at->first != handle) return nullptr;
    hint_ = static_cast<std::size_t>(at - first) + 1;
    return &*at;
  }

  // The tail holds distinct handles that are none of the ordered ones, so a sort and a merge give
  // one ascending list without repeats. The merge runs from the back, taking the larger of the two
  // last entries, so only the tail is copied aside.
  void merge_tail() {
    if (tail_.empty()) return;
    std::size_t ordered = ordered_end();
    std::vector<ObjectMap::value_type> tail(entries_.begin() + static_cast<std::ptrdiff_t>(ordered),
                                            entries_.end());
    std::sort(tail.begin(), tail.end(), by_handle);
    std::size_t left = tail.size();
    std::size_t write = entries_.size();
    while (left > 0) {
      if (ordered > 0 && entries_[ordered - 1].first > tail[left - 1].first) {
        entries_[--write] = entries_[--ordered];
      } else {
        entries_[--write] = tail[--left];
      }
    }
    tail_.clear();
    hint_ = 0;
  }

  bool charge() { return ledger_ == nullptr || ledger_->charge(kObjectMapEntryReadBytes); }

  AllowanceLedger* ledger_;
  std::vector<ObjectMap::value_type> entries_;
  KeyedHashMap<Handle, std::size_t> tail_;  // handle -> its slot in entries_, for the unmerged ones
  std::size_t hint_ = 0;
};

ObjectMap::ObjectMap(std::vector<value_type> entries) {
  ObjectMapBuilder builder;
  for (const value_type& entry : entries) builder.add(entry.first, entry.second);
  *this = builder.finish();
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

ObjectMap read_object_map(std::span<const uint8_t> bytes, std::optional<ObjectMapCut>* cut,
                          AllowanceLedger* ledger) {
  ObjectMapBuilder builder(ledger);
  const uint64_t n = bytes.size();
  const auto stop = [&](uint64_t offset, uint64_t not_read, std::string reason) {
    if (cut) *cut = ObjectMapCut{offset, not_read, std::move(reason)};
    return builder.finish();
  };
  uint64_t p = 0;
  while (n >= 2 && p <= n - 2) {
    const auto at = static_cast<std::size_t>(p);
    const uint64_t block_size = (static_cast<uint64_t>(bytes[at]) << 8) | bytes[at + 1];  // big-endian
    if (block_size == kEndBlockSize) {
      // The closing block ends the map. Blocks after it are damage or a writer's stray data: the
      // map does not take them, but says so when the bytes after its CRC begin another block.
      const uint64_t after = n - p >= kEndBlockSize + 2 ? p + kEndBlockSize + 2 : n;
      if (n - after >= 2) {
        const auto next = static_cast<std::size_t>(after);
        const uint64_t next_size = (static_cast<uint64_t>(bytes[next]) << 8) | bytes[next + 1];
        if (next_size >= kMinBlockSize && next_size <= kMaxBlockSize) {
          return stop(after, n - after,
                      "a block of " + decimal(next_size) + " bytes follows the closing block of size " +
                          decimal(kEndBlockSize));
        }
      }
      break;
    }
    if (block_size < kMinBlockSize || block_size > kMaxBlockSize) {
      return stop(p, n - p,
                  "block size " + decimal(block_size) + " is outside " + decimal(kMinBlockSize) + ".." +
                      decimal(kMaxBlockSize));
    }
    const uint64_t end = std::min(p + block_size, n);
    Handle handle = 0;
    int64_t offset = 0;
    uint64_t q = p + 2;
    while (q < end) {
      const uint64_t entry = q;
      // Most deltas are one byte each: those are taken here, the longer ones by the general readers.
      if (q + 1 < n && bytes[static_cast<std::size_t>(q)] < 0x80 &&
          bytes[static_cast<std::size_t>(q + 1)] < 0x80) {
        const uint8_t h = bytes[static_cast<std::size_t>(q)];
        const uint8_t o = bytes[static_cast<std::size_t>(q + 1)];
        handle += h;
        const int64_t delta =
            (o & 0x40) != 0 ? -static_cast<int64_t>(o & 0x3F) : static_cast<int64_t>(o & 0x3F);
        offset = static_cast<int64_t>(static_cast<uint64_t>(offset) + static_cast<uint64_t>(delta));
        if (!builder.add(handle, offset)) return stop(entry, n - entry, kAllowanceSpent);
        q += 2;
        continue;
      }
      const ModularRead handle_delta = read_modular_char(bytes, q);
      if (handle_delta.damaged) return stop(q, n - q, "a handle of more than 63 bits");
      handle += handle_delta.value;
      q += handle_delta.length;
      const SignedModularRead offset_delta = read_signed_modular_char(bytes, q);
      if (offset_delta.damaged) return stop(entry, n - entry, "an offset of more than 63 bits");
      offset =
          static_cast<int64_t>(static_cast<uint64_t>(offset) + static_cast<uint64_t>(offset_delta.value));
      q += offset_delta.length;
      if (!builder.add(handle, offset)) return stop(entry, n - entry, kAllowanceSpent);
    }
    if (p + block_size > n) {
      // The data ends inside the block: its last entry may be cut, and the rest of it is missing.
      return stop(p, p + block_size - n,
                  "the data ends inside the block of " + decimal(block_size) + " bytes");
    }
    p = n - q >= 2 ? q + 2 : q;  // past the block's CRC, which is not checked
  }
  return builder.finish();
}

}  // namespace korvidan
