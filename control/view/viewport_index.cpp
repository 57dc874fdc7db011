#include "control/view/viewport_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "korvidan/support/huge_pages.h"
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

bool Inside(const ItemBox& box, const ItemBox& q) {
  return box.min_x >= q.min_x && box.max_x <= q.max_x && box.min_y >= q.min_y && box.max_y <= q.max_y;
}

void Widen(ItemBox& into, const ItemBox& box) {
  into.min_x = std::min(into.min_x, box.min_x);
  into.min_y = std::min(into.min_y, box.min_y);
  into.max_x = std::max(into.max_x, box.max_x);
  into.max_y = std::max(into.max_y, box.max_y);
}

// The cells of one axis. Halves are subtracted so that no difference of finite values overflows;
// every step is monotonic, so a value never falls into a cell below that of a smaller value, which
// the query's reach relies on.
class AxisCells {
 public:
  AxisCells(double lo, double hi, uint32_t n) : half_lo_(0.5 * lo), n_(n) {
    const double span = 0.5 * hi - 0.5 * lo;
    per_unit_ = n >= 2 && span > 0 ? n / span : 0.0;
  }
  uint32_t operator()(double v) const {
    const double t = (0.5 * v - half_lo_) * per_unit_;
    if (!(t > 0)) return 0;  // NaN too
    if (t >= n_) return n_ - 1;
    return std::min(static_cast<uint32_t>(t), n_ - 1);
  }

 private:
  double half_lo_;
  double per_unit_ = 0.0;
  uint32_t n_;
};

// The box of item i from a list of boxes or from the segments, four NaNs past the end.
struct ListBoxes {
  const ItemBox* boxes;
  size_t size;
  ItemBox operator()(uint32_t i) const { return i < size ? boxes[i] : kNaNBox; }
};

// Half the width a segment's box is widened by on every side: 0 for a width that is not finite.
inline double HalfWidth(const SegmentStyle& style) {
  return std::isfinite(style.width) ? std::fabs(style.width) * 0.5 : 0.0;
}

// Whether a style of the span's table has a width: where none has, as in most drawings, a segment's
// box is its ends' and its style is not looked at.
bool AnyWide(const SegmentSpan& segments) {
  return std::any_of(segments.styles, segments.styles + segments.style_count,
                     [](const SegmentStyle& style) { return HalfWidth(style) != 0.0; });
}

// The box of a segment's ends widened by `h` on every side; four NaNs when an end is not finite.
inline ItemBox BoxOfEnds(const SegmentEnds& s, double h) {
  if (!std::isfinite(s.x1) || !std::isfinite(s.y1) || !std::isfinite(s.x2) || !std::isfinite(s.y2))
    return kNaNBox;
  return {std::min(s.x1, s.x2) - h, std::min(s.y1, s.y2) - h, std::max(s.x1, s.x2) + h,
          std::max(s.y1, s.y2) + h};
}

// The boxes of the segments for the passes of a build, which ask for them in rising order.
struct SegmentBoxes {
  SegmentSpan segments;
  bool wide = AnyWide(segments);
  mutable StyleCursor styles{segments};
  ItemBox operator()(uint32_t i) const {
    if (i >= segments.count) return kNaNBox;
    return BoxOfEnds(segments.ends[i], wide ? HalfWidth(styles.style_of(i)) : 0.0);
  }
};

// The cell an item sits in: the one its box's centre falls into.
struct CentreCell {
  uint32_t column, row;
};

CentreCell CentreOf(const ItemBox& box, const AxisCells& x, const AxisCells& y) {
  return {x(0.5 * box.min_x + 0.5 * box.max_x), y(0.5 * box.min_y + 0.5 * box.max_y)};
}

uint32_t Distance(uint32_t a, uint32_t b) {
  return a > b ? a - b : b - a;
}

// Calls emit(first, end) for every run of set bits, ascending.
template <class Emit>
void ForEachRun(const std::vector<uint64_t>& bits, Emit emit) {
  for (size_t w = 0; w < bits.size(); ++w) {
    uint64_t word = bits[w];
    uint32_t bit = static_cast<uint32_t>(w * 64);
    while (word != 0) {
      const int zeros = std::countr_zero(word);
      word >>= zeros;
      bit += static_cast<uint32_t>(zeros);
      const int ones = std::countr_one(word);
      emit(bit, bit + static_cast<uint32_t>(ones));
      bit += static_cast<uint32_t>(ones);
      word = ones == 64 ? 0 : word >> ones;
    }
  }
}

void SetBit(std::vector<uint64_t>& bits, uint32_t i) {
  bits[i >> 6] |= uint64_t{1} << (i & 63);
}

// Sets the bits first .. end - 1, a word at a time.
void SetBits(std::vector<uint64_t>& bits, uint32_t first, uint32_t end) {
  if (first >= end) return;
  const uint32_t last = end - 1;
  const uint64_t from_first = ~uint64_t{0} << (first & 63);
  const uint64_t to_last = ~uint64_t{0} >> (63 - (last & 63));
  if ((first >> 6) == (last >> 6)) {
    bits[first >> 6] |= from_first & to_last;
    return;
  }
  bits[first >> 6] |= from_first;
  for (uint32_t w = (first >> 6) + 1; w < (last >> 6); ++w) bits[w] = ~uint64_t{0};
  bits[last >> 6] |= to_last;
}

}  // namespace

ItemBoxes ItemBoxes::OfSegments(const SegmentSpan& segments) {
  return OfSegments(segments, AnyWide(segments));
}

ItemBoxes ItemBoxes::OfSegments(const SegmentSpan& segments, bool wide) {
  ItemBoxes boxes;
  boxes.segments_ = segments;
  boxes.size_ = segments.size();
  boxes.wide_ = wide;
  return boxes;
}

ItemBox ItemBoxes::operator[](uint32_t i) const {
  if (i >= size_) return kNaNBox;
  if (segments_.ends == nullptr) return boxes_[i];
  return BoxOfEnds(segments_.ends[i], wide_ ? HalfWidth(segments_.style_of(i)) : 0.0);
}

SegmentSpan SegmentsOf(const CadTqDocument* scene) {
  return {preview_segments(scene),
          preview_segment_style_runs(scene),
          preview_segment_styles(scene),
          preview_segment_count(scene),
          preview_segment_style_run_count(scene),
          preview_segment_style_count(scene)};
}

namespace {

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

ItemBox FillBox(const SceneFill& fill, const CadTqPoint* points) {
  ItemBox box = kEmptyBox;
  for (uint32_t i = 0; i < fill.point_count; ++i) {
    const CadTqPoint& p = points[static_cast<size_t>(fill.point_start) + i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;  // ring separators and stray values
    Widen(box, {p.x, p.y, p.x, p.y});
  }
  return box;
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
  reach_x_ = 0;
  reach_y_ = 0;
  bounds_ = kEmptyBox;
  grid_ = kEmptyBox;
  // The storage goes too: a big drawing's lists are tens of megabytes that a closed drawing must
  // not keep.
  for (std::vector<uint32_t>* list : {&cell_offsets_, &overflow_, &invalid_}) {
    std::vector<uint32_t>().swap(*list);
  }
  std::vector<ItemRun>().swap(cell_runs_);
  std::vector<ItemBox>().swap(cell_boxes_);
  std::vector<uint64_t>().swap(found_);
}

size_t ViewportIndex::HeldBytes() const {
  return (cell_offsets_.capacity() + overflow_.capacity() + invalid_.capacity()) * sizeof(uint32_t) +
         cell_runs_.capacity() * sizeof(ItemRun) + cell_boxes_.capacity() * sizeof(ItemBox) +
         found_.capacity() * sizeof(uint64_t);
}

namespace {

// The build over one kind of box source: the grid laid over the frame (or over the bounds, found
// first, without one); then one pass that counts the runs into their cells, widens the cells' boxes
// and finds the bounds, the invalid and the overflow items; then one that places the runs. A run
// is a longest stretch of consecutive items that sit in one cell; an invalid or overflow item ends
// it. Each pass works the boxes and cells out anew rather than keep them: for segments that is a
// few comparisons, against 32 bytes an item held. The runs come in no order of place, so what a
// pass touches per item at random (a cell's count and box) lies in one cache line.
template <class Boxes>
void BuildGrid(uint32_t n, const Boxes& box_of, const ItemBox* frame, ItemBox& bounds, ItemBox& grid,
               std::vector<uint32_t>& invalid, uint32_t& columns, uint32_t& rows, uint32_t& reach_x,
               uint32_t& reach_y, std::vector<uint32_t>& offsets, std::vector<ItemRun>& runs,
               std::vector<ItemBox>& cell_boxes, std::vector<uint32_t>& overflow) {
  bounds = kEmptyBox;
  // A frame without area would put every item into one cell.
  const bool framed = frame != nullptr && ViewportIndex::IsFiniteBox(*frame) && frame->max_x > frame->min_x &&
                      frame->max_y > frame->min_y;
  if (!framed) {
    for (uint32_t i = 0; i < n; ++i) {
      const ItemBox box = box_of(i);
      if (!ViewportIndex::IsFiniteBox(box)) continue;
      Widen(bounds, box);
    }
    if (!ViewportIndex::IsFiniteBox(bounds)) {  // every query answers from the invalid list
      for (uint32_t i = 0; i < n; ++i) invalid.push_back(i);
      return;
    }
  }
  grid = framed ? *frame : bounds;

  const uint64_t target =
      std::min<uint64_t>((static_cast<uint64_t>(n) + kItemsPerCell - 1) / kItemsPerCell, 65536);
  const double a = LogSpan(grid.min_y, grid.max_y);
  const double b = LogSpan(grid.min_x, grid.max_x);
  // Roughly square cells: columns ~ sqrt(target * span x / span y).
  const double c = (std::log(static_cast<double>(target)) + b - a) * 0.5;
  if (c >= std::log(static_cast<double>(kMaxGridSide))) {
    columns = kMaxGridSide;
  } else if (c <= 0) {
    columns = 1;
  } else {
    columns =
        static_cast<uint32_t>(std::clamp(std::ceil(std::exp(c)), 1.0, static_cast<double>(kMaxGridSide)));
  }
  rows = static_cast<uint32_t>(std::clamp<uint64_t>((target + columns - 1) / columns, 1, kMaxGridSide));

  // Items outside a frame fall into its border cells. Every step of AxisCells is monotonic, so an
  // item's own cell lies at most its reach from any cell its box touches, and a query finds it.
  const AxisCells x(grid.min_x, grid.max_x, columns);
  const AxisCells y(grid.min_y, grid.max_y, rows);
  const size_t cells = static_cast<size_t>(columns) * rows;
  struct Cell {
    ItemBox box = kEmptyBox;
    uint32_t runs = 0;
  };
  std::vector<Cell> counted(cells);
  // The cell of the item before, while that one sits in a cell: an item in the same cell continues
  // its run.
  constexpr size_t kNoCell = std::numeric_limits<size_t>::max();
  size_t last = kNoCell;
  for (uint32_t i = 0; i < n; ++i) {
    const ItemBox box = box_of(i);
    if (!ViewportIndex::IsFiniteBox(box)) {
      invalid.push_back(i);
      last = kNoCell;
      continue;
    }
    if (framed) Widen(bounds, box);
    const uint32_t c0 = x(box.min_x), c1 = x(box.max_x), r0 = y(box.min_y), r1 = y(box.max_y);
    if (static_cast<uint64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > kOverflowCells) {
      overflow.push_back(i);
      last = kNoCell;
      continue;
    }
    const CentreCell own = CentreOf(box, x, y);
    reach_x = std::max({reach_x, Distance(own.column, c0), Distance(own.column, c1)});
    reach_y = std::max({reach_y, Distance(own.row, r0), Distance(own.row, r1)});
    const size_t at = static_cast<size_t>(own.row) * columns + own.column;
    Cell& cell = counted[at];
    if (at != last) ++cell.runs;
    last = at;
    Widen(cell.box, box);
  }
  if (!ViewportIndex::IsFiniteBox(bounds)) {  // a frame, but no valid item
    columns = rows = 1;
    return;
  }
  offsets.resize(cells + 1);
  cell_boxes.resize(cells);
  offsets[0] = 0;
  for (size_t cell = 0; cell < cells; ++cell) {
    offsets[cell + 1] = offsets[cell] + counted[cell].runs;
    cell_boxes[cell] = counted[cell].box;
  }
  std::vector<Cell>().swap(counted);
  runs.resize(offsets[cells]);
  // Filled front to back: huge pages where the system hands them out spare a fault per 4 KiB.
  korvidan::advise_huge_pages(runs.data(), runs.size() * sizeof(ItemRun));
  std::vector<uint32_t> next(offsets.begin(), offsets.end() - 1);
  // The invalid and the overflow items, both ascending, are stepped over without a second look;
  // they end runs here as in the count.
  auto skip_invalid = invalid.begin();
  auto skip_overflow = overflow.begin();
  last = kNoCell;
  for (uint32_t i = 0; i < n; ++i) {
    if (skip_invalid != invalid.end() && *skip_invalid == i) {
      ++skip_invalid;
      last = kNoCell;
      continue;
    }
    if (skip_overflow != overflow.end() && *skip_overflow == i) {
      ++skip_overflow;
      last = kNoCell;
      continue;
    }
    const CentreCell own = CentreOf(box_of(i), x, y);
    const size_t at = static_cast<size_t>(own.row) * columns + own.column;
    if (at == last) {
      runs[next[at] - 1].end = i + 1;
    } else {
      runs[next[at]++] = {i, i + 1};
      last = at;
    }
  }
}

}  // namespace

void ViewportIndex::Build(uint32_t n, ItemBoxes boxes, const ItemBox* frame) {
  Clear();
  if (n == 0) return;
  item_count_ = n;
  if (boxes.segments().ends != nullptr) {
    BuildGrid(n, SegmentBoxes{boxes.segments()}, frame, bounds_, grid_, invalid_, columns_, rows_, reach_x_,
              reach_y_, cell_offsets_, cell_runs_, cell_boxes_, overflow_);
  } else {
    BuildGrid(n, ListBoxes{boxes.boxes(), boxes.size()}, frame, bounds_, grid_, invalid_, columns_, rows_,
              reach_x_, reach_y_, cell_offsets_, cell_runs_, cell_boxes_, overflow_);
  }
  found_.assign((static_cast<size_t>(n) + 63) / 64, 0);
}

ViewportIndex::Answer ViewportIndex::Mark(const ItemBox& q, ItemBoxes boxes, ViewportQueryStats* stats) {
  if (stats != nullptr) *stats = ViewportQueryStats{};
  if (item_count_ == 0 || !IsFiniteBox(q)) return Answer::kNothing;
  const bool bounds_valid = IsFiniteBox(bounds_);
  if (bounds_valid && Inside(bounds_, q)) {
    if (stats != nullptr) stats->full_view = true;
    return Answer::kEverything;
  }
  if (!bounds_valid || !Meets(bounds_, q)) return Answer::kInvalidOnly;

  std::fill(found_.begin(), found_.end(), 0);
  ViewportQueryStats counted;
  const AxisCells x(grid_.min_x, grid_.max_x, columns_);
  const AxisCells y(grid_.min_y, grid_.max_y, rows_);
  // An item whose box meets q sits at most its reach away from the cells q covers.
  const uint32_t c0 = x(q.min_x) - std::min(x(q.min_x), reach_x_);
  const uint32_t c1 = std::min(x(q.max_x) + reach_x_, columns_ - 1);
  const uint32_t r0 = y(q.min_y) - std::min(y(q.min_y), reach_y_);
  const uint32_t r1 = std::min(y(q.max_y) + reach_y_, rows_ - 1);
  for (uint32_t r = r0; r <= r1; ++r) {
    for (uint32_t c = c0; c <= c1; ++c) {
      const size_t cell = static_cast<size_t>(r) * columns_ + c;
      const uint32_t first = cell_offsets_[cell];
      const uint32_t end = cell_offsets_[cell + 1];
      if (first == end || !Meets(cell_boxes_[cell], q)) continue;
      const std::span<const ItemRun> runs(cell_runs_.data() + first, end - first);
      uint64_t items = 0;
      if (Inside(cell_boxes_[cell], q)) {
        for (const ItemRun& run : runs) {
          items += run.end - run.first;
          SetBits(found_, run.first, run.end);
        }
        counted.entries += items;
        continue;
      }
      for (const ItemRun& run : runs) {
        items += run.end - run.first;
        for (uint32_t item = run.first; item < run.end; ++item) {
          if (Meets(boxes[item], q)) SetBit(found_, item);
        }
      }
      counted.entries += items;
      counted.tested += items;
    }
  }
  for (uint32_t item : overflow_) {
    ++counted.overflow;
    ++counted.tested;
    if (Meets(boxes[item], q)) SetBit(found_, item);
  }
  counted.tested += invalid_.size();
  for (uint32_t item : invalid_) SetBit(found_, item);
  if (stats != nullptr) *stats = counted;
  return Answer::kMarked;
}

void ViewportIndex::Query(const ItemBox& q, ItemBoxes boxes, std::vector<uint32_t>& out,
                          ViewportQueryStats* stats) {
  out.clear();
  switch (Mark(q, boxes, stats)) {
    case Answer::kNothing:
      return;
    case Answer::kInvalidOnly:
      out = invalid_;
      return;
    case Answer::kEverything:
      out.resize(item_count_);
      for (uint32_t i = 0; i < item_count_; ++i) out[i] = i;
      return;
    case Answer::kMarked:
      ForEachRun(found_, [&](uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) out.push_back(i);
      });
      return;
  }
}

void ViewportIndex::QueryRuns(const ItemBox& q, ItemBoxes boxes, std::vector<ItemRun>& out,
                              ViewportQueryStats* stats) {
  out.clear();
  const auto add = [&](uint32_t first, uint32_t end) {
    if (!out.empty() && out.back().end == first) {
      out.back().end = end;
    } else {
      out.push_back({first, end});
    }
  };
  switch (Mark(q, boxes, stats)) {
    case Answer::kNothing:
      return;
    case Answer::kInvalidOnly:
      for (uint32_t item : invalid_) add(item, item + 1);
      return;
    case Answer::kEverything:
      out.push_back({0, item_count_});
      return;
    case Answer::kMarked:
      ForEachRun(found_, add);
      return;
  }
}

void SceneIndex::Clear() {
  for (std::vector<ItemBox>* list : {&fill_boxes, &text_boxes}) std::vector<ItemBox>().swap(*list);
  segment_records_ = {};
  segments_wide_ = false;
  segments.Clear();
  fills.Clear();
  texts.Clear();
}

size_t SceneIndex::HeldBytes() const {
  return (fill_boxes.capacity() + text_boxes.capacity()) * sizeof(ItemBox) + segments.HeldBytes() +
         fills.HeldBytes() + texts.HeldBytes();
}

void SceneIndex::Build(const CadTqDocument* scene) {
  Clear();
  if (scene == nullptr) return;
  segment_records_ = SegmentsOf(scene);
  segments_wide_ = AnyWide(segment_records_);
  const auto segment_count = static_cast<uint32_t>(segment_records_.size());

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
  // The grid goes over the scene's extents, which hold its segments: that spares a pass over them.
  ItemBox extents{kNaN, kNaN, kNaN, kNaN};
  preview_get_extents(scene, &extents.min_x, &extents.min_y, &extents.max_x, &extents.max_y);
  segments.Build(segment_count, segment_boxes(), &extents);
  fills.Build(fill_count, fill_boxes);
  texts.Build(text_count, text_boxes);
}

}  // namespace orvane::control
