#pragma once

// The grid indexes over the bounding boxes of the scene's segments, fills and texts. A paint asks
// them for the items whose boxes may meet the visible area. The grid is sized so a cell holds about
// 64 items; items covering more than 16 cells sit in an overflow list, items with non-finite or
// inverted boxes in an invalid list that every partial query returns.

#include <cstdint>
#include <span>
#include <vector>

struct CadTqDocument;

namespace orvane::control {

// Minimum x, minimum y, maximum x, maximum y in drawing units.
struct ItemBox {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
};

struct ViewportQueryStats {
  uint64_t tested = 0;    // items whose box was tested
  uint64_t entries = 0;   // cell entries visited, repeats included
  uint64_t overflow = 0;  // overflow items visited
  bool full_view = false;
};

inline constexpr uint32_t kMaxGridSide = 512;
inline constexpr uint32_t kItemsPerCell = 64;
inline constexpr uint32_t kOverflowCells = 16;

class ViewportIndex {
 public:
  // All four values finite and the maxima not below the minima.
  static bool IsFiniteBox(const ItemBox& box);
  // The cell 0 .. n-1 that `v` falls into between `lo` and `hi`.
  static uint32_t CellOf(double v, double lo, double hi, uint32_t n);

  // Rebuilds the index for the first `n` boxes (missing boxes count as invalid). Throws
  // std::length_error("Viewport index exceeds addressable size") when the cell entries outgrow
  // 32-bit offsets, and std::bad_alloc when memory runs out.
  void Build(uint32_t n, std::span<const ItemBox> boxes);
  // Empties the index and gives its storage back.
  void Clear();

  // The items whose boxes meet `q` (touching counts) plus every invalid item, ascending; every item
  // when `q` covers the bounds; nothing for an invalid `q`. `boxes` must be the list it was built from.
  void Query(const ItemBox& q, std::span<const ItemBox> boxes, std::vector<uint32_t>& out,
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
  void Visit(uint32_t item, const ItemBox& q, std::span<const ItemBox> boxes, std::vector<uint32_t>& out,
             ViewportQueryStats* stats);

  uint32_t item_count_ = 0;
  uint32_t columns_ = 1;
  uint32_t rows_ = 1;
  uint32_t query_stamp_ = 0;
  ItemBox bounds_{};
  std::vector<uint32_t> cell_offsets_;
  std::vector<uint32_t> cell_entries_;
  std::vector<uint32_t> overflow_;
  std::vector<uint32_t> invalid_;
  std::vector<uint32_t> marks_;
};

// The box of item i, or four NaNs past the end of the list.
ItemBox BoxAt(std::span<const ItemBox> boxes, uint32_t i);

// The three box lists and their indexes (segments, fills, texts) of one scene.
struct SceneIndex {
  std::vector<ItemBox> segment_boxes;
  std::vector<ItemBox> fill_boxes;
  std::vector<ItemBox> text_boxes;
  ViewportIndex segments;
  ViewportIndex fills;
  ViewportIndex texts;

  // Computes the boxes of the scene's items and builds the three indexes; a null scene leaves all
  // empty. Throws as ViewportIndex::Build does.
  void Build(const CadTqDocument* scene);
  // Empties the lists and the indexes and gives their storage back.
  void Clear();
  // Bytes the box lists and the indexes hold, spare capacity included.
  size_t HeldBytes() const;
};

}  // namespace orvane::control
