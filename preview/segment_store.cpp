#include "preview/segment_store.h"

#include <stdexcept>

namespace {

// A 64-bit mix in which every bit of the input moves the high bits of the output.
uint64_t mixed(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The slot of a style: every field, the width's sign and exponent bits included, moves it, so that
// styles that differ in a single field (a hairline and a wide line of one layer) meet in one slot no
// more often than any two.
uint32_t style_slot(const SegmentStyle& s, uint32_t slots) {
  const uint64_t h = mixed((uint64_t{s.color} << 32 | s.layer) ^
                           mixed(std::bit_cast<uint64_t>(s.width) ^ static_cast<uint32_t>(s.lineweight)));
  return static_cast<uint32_t>(h >> 32) & (slots - 1);
}

}  // namespace

void SegmentStore::clear() {
  ends_.clear();
  style_indexes_.clear();
  styles_.clear();
  cache_.clear();
  last_ = 0;
}

uint32_t SegmentStore::look_up(const SegmentStyle& style) {
  static_assert(std::has_single_bit(kCacheSlots));
  if (cache_.empty()) cache_.assign(kCacheSlots, 0);
  uint32_t& slot = cache_[style_slot(style, kCacheSlots)];
  if (slot != 0 && same_style(styles_[slot - 1], style)) {
    last_ = slot - 1;
    return last_;
  }
  // Every style is one segment's at least, so the table stays far below this.
  if (styles_.size() >= UINT32_MAX - 1) throw std::length_error("segment style table");
  last_ = static_cast<uint32_t>(styles_.size());
  styles_.push_back(style);
  slot = last_ + 1;
  return last_;
}
