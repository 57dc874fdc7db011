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
  runs_.clear();
  styles_.clear();
  cache_.clear();
  last_ = 0;
}

void SegmentStore::start_run(uint32_t style) {
  if (ends_.size() >= UINT32_MAX) throw std::length_error("segment store");
  runs_.push_back(StyleRun{static_cast<uint32_t>(ends_.size()), style});
}

void SegmentStore::set(size_t i, const CadTqSegment& s) {
  ends_[i] = SegmentEnds{s.x1, s.y1, s.x2, s.y2};
  const uint32_t style = index_of(SegmentStyle{s.color, s.layer, s.lineweight, s.width});
  const size_t r = span().run_of(i);
  if (runs_[r].style == style) return;
  // Segment i becomes a run of its own between what is left of its run on either side; then runs
  // that meet with one style become one.
  const auto first = static_cast<uint32_t>(i);
  const size_t end = r + 1 < runs_.size() ? runs_[r + 1].first : ends_.size();
  std::vector<StyleRun> middle = {{first, style}};
  if (i + 1 < end) middle.push_back({first + 1, runs_[r].style});
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(r) + 1, middle.begin(), middle.end());
  if (runs_[r].first == first) runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(r));
  std::vector<StyleRun> merged;
  for (const StyleRun& run : runs_) {
    if (merged.empty() || merged.back().style != run.style) merged.push_back(run);
  }
  runs_ = std::move(merged);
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
