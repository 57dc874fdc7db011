#include "preview/segment_store.h"

#include <stdexcept>

namespace {

uint32_t style_slot(const SegmentStyle& s, uint32_t slots) {
  uint64_t h = (uint64_t{s.color} << 32 | s.layer) * 0x9E3779B97F4A7C15ull;
  h ^= (std::bit_cast<uint64_t>(s.width) + static_cast<uint32_t>(s.lineweight)) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<uint32_t>(h >> 40) & (slots - 1);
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
