#include "control/view/viewport_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "preview/scene.h"
#include "preview/scene_accessors.h"

namespace orvane::control {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr ItemBox kEmptyBox{kInf, kInf, -kInf, -kInf};
constexpr ItemBox kNaNBox{kNaN, kNaN, kNaN, kNaN};
constexpr double kMinSpan = 1e-12;

// ln of the span hi - lo (at least 1e-12). When the difference overflows, both ends are divided by
// the larger magnitude first and its logarithm added back.
double LogSpan(double lo, double hi) {
  const double d = hi - lo;
  if (std::isfinite(d)) return std::log(std::max(d, kMinSpan));
  const double m = std::max(std::fabs(lo), std::fabs(hi));
  return std::log(std::max(hi / m - lo / m, kMinSpan)) + std::log(m);
}

bool Meets(const ItemBox& box, const ItemBox& q) {
  return box.max_x >= q.min_x && q.max_x >= box.min_x && box.max_y >= q.min_y && q.max_y >= box.min_y;
}

ItemBox SegmentBox(const CadTqSegment& s) {
  if (!std::isfinite(s.x1) || !std::isfinite(s.y1) || !std::isfinite(s.x2) || !std::isfinite(s.y2))
    return kNaNBox;
  const double h = std::isfinite(s.width) ? std::fabs(s.width) * 0.5 : 0.0;
  return {std::min(s.x1, s.x2) - h, std::min(s.y1, s.y2) - h, std::max(s.x1, s.x2) + h,
          std::max(s.y1, s.y2) + h};
}

ItemBox FillBox(const SceneFill& fill, const CadTqPoint* points) {
  ItemBox box = kEmptyBox;
  for (uint32_t i = 0; i < fill.point_count; ++i) {
    const CadTqPoint& p = points[static_cast<size_t>(fill.point_start) + i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;  // ring separators and stray values
    box.min_x = std::min(box.min_x, p.x);
    box.min_y = std::min(box.min_y, p.y);
    box.max_x = std::max(box.max_x, p.x);
    box.max_y = std::max(box.max_y, p.y);
  }
  return box;
}

// A square around the insertion point that holds the text however it is anchored, slanted,
// stretched or rotated.
ItemBox TextBox(const CadTqText& text, const PreviewTextLayout& layout) {
  for (double v : {text.x, text.y, text.height, text.rotation, layout.anchor_x, layout.anchor_y,
                   layout.width_factor, layout.oblique}) {
    if (!std::isfinite(v)) return kNaNBox;
  }
  const double r =
      ((std::fabs(std::tan(layout.oblique)) + 1) * (std::fabs(layout.anchor_y) + 4) +
       (std::fabs(layout.anchor_x) + 1) * (3.0 * text.text_len + 4) * std::fabs(layout.width_factor)) *
      std::fabs(text.height);
  return {text.x - r, text.y - r, text.x + r, text.y + r};
}

}  // namespace

bool ViewportIndex::IsFiniteBox(const ItemBox& b) {
  return std::isfinite(b.min_x) && std::isfinite(b.min_y) && std::isfinite(b.max_x) &&
         std::isfinite(b.max_y) && b.max_x >= b.min_x && b.max_y >= b.min_y;
}

uint32_t ViewportIndex::CellOf(double v, double lo, double hi, uint32_t n) {
  if (n < 2 || !(hi > lo) || v <= lo) return 0;
  if (v >= hi) return n - 1;
  double t = (v - lo) / (hi - lo);
  if (!std::isfinite(hi - lo)) {
    const double m = std::max(std::fabs(lo), std::fabs(hi));
    t = (v / m - lo / m) / (hi / m - lo / m);
  }
  if (!std::isfinite(t)) return 0;
  const double cell = std::floor(std::clamp(t, 0.0, 1.0) * n);
  return std::min(static_cast<uint32_t>(cell), n - 1);
}

ItemBox BoxAt(std::span<const ItemBox> boxes, uint32_t i) {
  return i < boxes.size() ? boxes[i] : kNaNBox;
}

void ViewportIndex::Clear() {
  item_count_ = 0;
  columns_ = 1;
  rows_ = 1;
  query_stamp_ = 0;
  bounds_ = kEmptyBox;
  // The storage goes too: a big drawing's lists are hundreds of megabytes that a closed drawing
  // must not keep.
  for (std::vector<uint32_t>* list : {&cell_offsets_, &cell_entries_, &overflow_, &invalid_, &marks_}) {
    std::vector<uint32_t>().swap(*list);
  }
}

size_t ViewportIndex::HeldBytes() const {
  return (cell_offsets_.capacity() + cell_entries_.capacity() + overflow_.capacity() + invalid_.capacity() +
          marks_.capacity()) *
         sizeof(uint32_t);
}

void ViewportIndex::Build(uint32_t n, std::span<const ItemBox> boxes) {
  Clear();
  if (n == 0) return;
  item_count_ = n;
  ItemBox bounds = kEmptyBox;
  for (uint32_t i = 0; i < n; ++i) {
    const ItemBox box = BoxAt(boxes, i);
    if (!IsFiniteBox(box)) {
      invalid_.push_back(i);
      continue;
    }
    bounds.min_x = std::min(bounds.min_x, box.min_x);
    bounds.min_y = std::min(bounds.min_y, box.min_y);
    bounds.max_x = std::max(bounds.max_x, box.max_x);
    bounds.max_y = std::max(bounds.max_y, box.max_y);
  }
  bounds_ = bounds;
  marks_.assign(n, 0);
  if (!IsFiniteBox(bounds)) return;  // every query answers from the invalid list

  const uint64_t target =
      std::min<uint64_t>((static_cast<uint64_t>(n) + kItemsPerCell - 1) / kItemsPerCell, 65536);
  const double a = LogSpan(bounds.min_y, bounds.max_y);
  const double b = LogSpan(bounds.min_x, bounds.max_x);
  // Roughly square cells: columns ~ sqrt(target * span x / span y).
  const double c = (std::log(static_cast<double>(target)) + b - a) * 0.5;
  if (c >= std::log(static_cast<double>(kMaxGridSide))) {
    columns_ = kMaxGridSide;
  } else if (c <= 0) {
    columns_ = 1;
  } else {
    columns_ =
        static_cast<uint32_t>(std::clamp(std::ceil(std::exp(c)), 1.0, static_cast<double>(kMaxGridSide)));
  }
  rows_ = static_cast<uint32_t>(std::clamp<uint64_t>((target + columns_ - 1) / columns_, 1, kMaxGridSide));

  const size_t cells = static_cast<size_t>(columns_) * rows_;
  std::vector<uint64_t> counts(cells, 0);
  // The cell range of every item, worked out once for the counting and the filling pass; invalid
  // and overflow items keep an empty range (c0 > c1).
  struct Span {
    uint32_t c0, c1, r0, r1;
  };
  std::vector<Span> spans(n, Span{1, 0, 0, 0});
  for (uint32_t i = 0; i < n; ++i) {
    const ItemBox box = BoxAt(boxes, i);
    if (!IsFiniteBox(box)) continue;
    const Span s{CellOf(box.min_x, bounds.min_x, bounds.max_x, columns_),
                 CellOf(box.max_x, bounds.min_x, bounds.max_x, columns_),
                 CellOf(box.min_y, bounds.min_y, bounds.max_y, rows_),
                 CellOf(box.max_y, bounds.min_y, bounds.max_y, rows_)};
    if (static_cast<uint64_t>(s.c1 - s.c0 + 1) * (s.r1 - s.r0 + 1) > kOverflowCells) {
      overflow_.push_back(i);
      continue;
    }
    spans[i] = s;
    for (uint32_t r = s.r0; r <= s.r1; ++r) {
      for (uint32_t col = s.c0; col <= s.c1; ++col) ++counts[static_cast<size_t>(r) * columns_ + col];
    }
  }
  cell_offsets_.assign(cells + 1, 0);
  uint64_t total = 0;
  for (size_t i = 0; i < cells; ++i) {
    total += counts[i];
    if (total > std::numeric_limits<uint32_t>::max()) {
      Clear();
      throw std::length_error("Viewport index exceeds addressable size");
    }
    cell_offsets_[i + 1] = static_cast<uint32_t>(total);
  }
  cell_entries_.resize(static_cast<size_t>(total));
  std::vector<uint32_t> next(cell_offsets_.begin(), cell_offsets_.end() - 1);
  for (uint32_t i = 0; i < n; ++i) {
    const Span& s = spans[i];
    if (s.c0 > s.c1) continue;
    for (uint32_t r = s.r0; r <= s.r1; ++r) {
      for (uint32_t col = s.c0; col <= s.c1; ++col)
        cell_entries_[next[static_cast<size_t>(r) * columns_ + col]++] = i;
    }
  }
}

void ViewportIndex::Visit(uint32_t item, const ItemBox& q, std::span<const ItemBox> boxes,
                          std::vector<uint32_t>& out, ViewportQueryStats* stats) {
  if (marks_[item] == query_stamp_) return;
  marks_[item] = query_stamp_;
  if (stats != nullptr) ++stats->tested;
  const ItemBox box = BoxAt(boxes, item);
  if (!IsFiniteBox(box) || Meets(box, q)) out.push_back(item);
}

void ViewportIndex::Query(const ItemBox& q, std::span<const ItemBox> boxes, std::vector<uint32_t>& out,
                          ViewportQueryStats* stats) {
  out.clear();
  if (stats != nullptr) *stats = ViewportQueryStats{};
  if (item_count_ == 0 || !IsFiniteBox(q)) return;
  const bool bounds_valid = IsFiniteBox(bounds_);
  if (bounds_valid && q.min_x <= bounds_.min_x && q.min_y <= bounds_.min_y && q.max_x >= bounds_.max_x &&
      q.max_y >= bounds_.max_y) {
    out.resize(item_count_);
    for (uint32_t i = 0; i < item_count_; ++i) out[i] = i;
    if (stats != nullptr) stats->full_view = true;
    return;
  }
  if (!bounds_valid || !Meets(bounds_, q)) {
    out = invalid_;
    return;
  }
  if (++query_stamp_ == 0) {
    std::fill(marks_.begin(), marks_.end(), 0);
    query_stamp_ = 1;
  }
  const uint32_t c0 = CellOf(q.min_x, bounds_.min_x, bounds_.max_x, columns_);
  const uint32_t c1 = CellOf(q.max_x, bounds_.min_x, bounds_.max_x, columns_);
  const uint32_t r0 = CellOf(q.min_y, bounds_.min_y, bounds_.max_y, rows_);
  const uint32_t r1 = CellOf(q.max_y, bounds_.min_y, bounds_.max_y, rows_);
  for (uint32_t r = r0; r <= r1; ++r) {
    for (uint32_t c = c0; c <= c1; ++c) {
      const size_t cell = static_cast<size_t>(r) * columns_ + c;
      for (uint32_t e = cell_offsets_[cell]; e < cell_offsets_[cell + 1]; ++e) {
        if (stats != nullptr) ++stats->entries;
        Visit(cell_entries_[e], q, boxes, out, stats);
      }
    }
  }
  for (uint32_t item : overflow_) {
    if (stats != nullptr) ++stats->overflow;
    Visit(item, q, boxes, out, stats);
  }
  for (uint32_t item : invalid_) Visit(item, q, boxes, out, stats);
  std::sort(out.begin(), out.end());
}

void SceneIndex::Clear() {
  for (std::vector<ItemBox>* list : {&segment_boxes, &fill_boxes, &text_boxes})
    std::vector<ItemBox>().swap(*list);
  segments.Clear();
  fills.Clear();
  texts.Clear();
}

size_t SceneIndex::HeldBytes() const {
  return (segment_boxes.capacity() + fill_boxes.capacity() + text_boxes.capacity()) * sizeof(ItemBox) +
         segments.HeldBytes() + fills.HeldBytes() + texts.HeldBytes();
}

void SceneIndex::Build(const CadTqDocument* scene) {
  Clear();
  if (scene == nullptr) return;
  const uint32_t segment_count = preview_segment_count(scene);
  const CadTqSegment* segment_records = preview_segments(scene);
  segment_boxes.reserve(segment_count);
  for (uint32_t i = 0; i < segment_count; ++i) segment_boxes.push_back(SegmentBox(segment_records[i]));

  const uint32_t fill_count = preview_fill_count(scene);
  const SceneFill* fill_records = preview_fills(scene);
  const CadTqPoint* points = preview_fill_points(scene);
  fill_boxes.reserve(fill_count);
  for (uint32_t i = 0; i < fill_count; ++i) fill_boxes.push_back(FillBox(fill_records[i], points));

  const uint32_t text_count = preview_text_count(scene);
  const CadTqText* text_records = preview_texts(scene);
  text_boxes.reserve(text_count);
  for (uint32_t i = 0; i < text_count; ++i) {
    PreviewTextLayout layout{0.0, 0.0, 1.0, 0.0, 0};
    preview_text_layout(scene, i, &layout);
    text_boxes.push_back(TextBox(text_records[i], layout));
  }
  segments.Build(segment_count, segment_boxes);
  fills.Build(fill_count, fill_boxes);
  texts.Build(text_count, text_boxes);
}

}  // namespace orvane::control
