#pragma once

// The grid indexes over the bounding boxes of the scene's segments, fills and texts. A paint asks
// them for the items whose boxes may meet the visible area. The grid is sized so a cell holds about
// 64 items; each item sits in the one cell its box's centre falls into, and every cell keeps the
// union of its items' boxes, so a query visits the cells whose union meets it and nothing twice.
// Items covering more than 16 cells sit in an overflow list, items with non-finite or inverted
// boxes in an invalid list that every partial query returns. A cell holds its items as runs of
// consecutive item numbers: a scene's items come in runs that lie together (the pieces of one
// curve, the entities of one block copy), so a run usually holds many items. The build sorts the
// runs into their cells once, by counting, and works each item's cell out in both passes rather
// than keep it; a segment's box is worked out from the segment whenever it is needed. So the index
// holds eight bytes per run and one bit per item (a query's marks), besides a box and an offset per
// cell, and no item's box: items whose neighbours in number lie elsewhere cost eight bytes each.

#include <cstdint>
#include <span>
#include <vector>

#include "preview/segment_store.h"

struct CadTqDocument;

namespace orvane::control {

// Minimum x, minimum y, maximum x, maximum y in drawing units.
struct ItemBox {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
};

// Where an index finds the box of item i: a list of boxes, or the segments themselves (a segment's
// box: its ends widened by half its width, when finite, on every side; four NaNs when an end is not
// finite). Past the end every box is four NaNs.
class ItemBoxes {
 public:
  ItemBoxes() = default;
  ItemBoxes(std::span<const ItemBox> boxes) : boxes_(boxes.data()), size_(boxes.size()) {}
  ItemBoxes(const std::vector<ItemBox>& boxes) : boxes_(boxes.data()), size_(boxes.size()) {}
  static ItemBoxes OfSegments(const SegmentSpan& segments);
  // The same, told whether a style of the segments has a width (when none has, no style is looked at).
  static ItemBoxes OfSegments(const SegmentSpan& segments, bool wide);

  size_t size() const { return size_; }
  ItemBox operator[](uint32_t i) const;
  const ItemBox* boxes() const { return boxes_; }
  // The segments, when the boxes are theirs (segments().ends is not null then).
  const SegmentSpan& segments() const { return segments_; }

 private:
  const ItemBox* boxes_ = nullptr;
  SegmentSpan segments_;
  size_t size_ = 0;
  bool wide_ = true;
};

struct ViewportQueryStats {
  uint64_t tested = 0;    // items whose box was tested
  uint64_t entries = 0;   // items of the cells visited
  uint64_t overflow = 0;  // overflow items visited
  bool full_view = false;
};

inline constexpr uint32_t kMaxGridSide = 512;
inline constexpr uint32_t kItemsPerCell = 64;
inline constexpr uint32_t kOverflowCells = 16;

// A run of consecutive item numbers, [first, end).
struct ItemRun {
  uint32_t first = 0;
  uint32_t end = 0;
};

class ViewportIndex {
 public:
  // All four values finite and the maxima not below the minima.
  static bool IsFiniteBox(const ItemBox& box);
  // The cell 0 .. n-1 that `v` falls into between `lo` and `hi`.
  static uint32_t CellOf(double v, double lo, double hi, uint32_t n);

  // Rebuilds the index for the first `n` boxes (missing boxes count as invalid). With a `frame` (a
  // valid box that holds most items, such as the scene's extents) the grid is laid over it rather
  // than over the bounds, which spares a pass over the items; the answers are the same. Throws
  // std::bad_alloc when memory runs out.
  void Build(uint32_t n, ItemBoxes boxes, const ItemBox* frame = nullptr);
  // Empties the index and gives its storage back.
  void Clear();

  // The items whose boxes meet `q` (touching counts) plus every invalid item, ascending; every item
  // when `q` covers the bounds; nothing for an invalid `q`. `boxes` must be the list it was built from.
  void Query(const ItemBox& q, ItemBoxes boxes, std::vector<uint32_t>& out,
             ViewportQueryStats* stats = nullptr);
  // The same answer as runs of consecutive items, ascending: one run for a full view.
  void QueryRuns(const ItemBox& q, ItemBoxes boxes, std::vector<ItemRun>& out,
                 ViewportQueryStats* stats = nullptr);

  uint32_t item_count() const { return item_count_; }
  // Bytes the index's lists hold, their spare capacity included.
  size_t HeldBytes() const;
  uint32_t columns() const { return columns_; }
  uint32_t rows() const { return rows_; }
  const ItemBox& bounds() const { return bounds_; }
  const std::vector<uint32_t>& overflow() const { return overflow_; }
  const std::vector<uint32_t>& invalid() const { return invalid_; }

 private:
  // Marks the answer to `q` in found_ (one bit per item), unless the answer is nothing, the invalid
  // list alone or every item (a full view), which need no marks.
  enum class Answer { kNothing, kInvalidOnly, kEverything, kMarked };
  Answer Mark(const ItemBox& q, ItemBoxes boxes, ViewportQueryStats* stats);

  uint32_t item_count_ = 0;
  uint32_t columns_ = 1;
  uint32_t rows_ = 1;
  // How many cells an item's box reaches beyond its own cell, at most, in x and in y.
  uint32_t reach_x_ = 0;
  uint32_t reach_y_ = 0;
  ItemBox bounds_{};
  ItemBox grid_{};  // the box the grid's cells divide: the frame, or the bounds
  std::vector<uint32_t> cell_offsets_;  // where each cell's runs start in cell_runs_, and the end
  std::vector<ItemRun> cell_runs_;      // ascending within a cell
  std::vector<ItemBox> cell_boxes_;  // the union of the boxes of each cell's items
  std::vector<uint32_t> overflow_;
  std::vector<uint32_t> invalid_;
  std::vector<uint64_t> found_;  // scratch of a query: one bit per item
};

// The box of item i, or four NaNs past the end of the list.
ItemBox BoxAt(std::span<const ItemBox> boxes, uint32_t i);

// The segments of a scene as its accessors hand them out; empty for a null scene.
SegmentSpan SegmentsOf(const CadTqDocument* scene);

// The box lists of fills and texts and the three indexes (segments, fills, texts) of one scene. The
// segments' boxes come from the scene's segments, which must outlive the index.
struct SceneIndex {
  std::vector<ItemBox> fill_boxes;
  std::vector<ItemBox> text_boxes;
  ViewportIndex segments;
  ViewportIndex fills;
  ViewportIndex texts;

  // Computes the boxes of the scene's fills and texts and builds the three indexes; a null scene
  // leaves all empty. Throws as ViewportIndex::Build does.
  void Build(const CadTqDocument* scene);
  // Empties the lists and the indexes and gives their storage back.
  void Clear();
  // Bytes the box lists and the indexes hold, spare capacity included.
  size_t HeldBytes() const;
  // The boxes of the segments the index was built over.
  ItemBoxes segment_boxes() const { return ItemBoxes::OfSegments(segment_records_, segments_wide_); }

 private:
  SegmentSpan segment_records_;
  bool segments_wide_ = false;  // a style of the segments has a width
};

}  // namespace orvane::control
