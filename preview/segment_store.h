#pragma once

// The segments of a scene as it holds them in memory. A big drawing's scene is millions of segments
// and they are most of its memory, while the style of a segment (colour, layer, line weight, width)
// is nearly always that of the segment before it. So the store keeps, per segment, its four
// coordinates as they are (doubles, bit for bit: a drawing that spans millions of units and is zoomed
// deep draws exactly as from the file) and a 4-byte number into a table of styles: 36 bytes a segment
// where a whole record takes 56. The snapshot file carries every segment as a whole record
// (CadTqSegment); the store hands a segment out as that record by value.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

// Colours are COLORREF words, 0x00BBGGRR; white is the default everywhere.
inline constexpr uint32_t kSceneWhite = 0x00FFFFFF;

// One segment, whole: what a producer appends and what the snapshot file carries.
struct CadTqSegment {
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 0.0;
  double y2 = 0.0;
  uint32_t color = kSceneWhite;
  uint32_t layer = 0;       // index into CadTqDocument::layers
  int32_t lineweight = 25;  // hundredths of a millimetre
  double width = 0.0;       // wide polyline width in world units; 0 for a hairline
};

// The two ends of a segment.
struct SegmentEnds {
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 0.0;
  double y2 = 0.0;
};

// What a segment is drawn with besides its ends. Two styles are the same when their fields are, the
// width bit for bit.
struct SegmentStyle {
  uint32_t color = kSceneWhite;
  uint32_t layer = 0;
  int32_t lineweight = 25;
  double width = 0.0;
};

// A read-only view of stored segments: segment i has the ends ends[i] and the style
// styles[style_indexes[i]].
struct SegmentSpan {
  const SegmentEnds* ends = nullptr;
  const uint32_t* style_indexes = nullptr;
  const SegmentStyle* styles = nullptr;
  size_t count = 0;
  size_t style_count = 0;

  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const SegmentStyle& style_of(size_t i) const { return styles[style_indexes[i]]; }
  CadTqSegment operator[](size_t i) const {
    const SegmentEnds& e = ends[i];
    const SegmentStyle& s = style_of(i);
    return {e.x1, e.y1, e.x2, e.y2, s.color, s.layer, s.lineweight, s.width};
  }
};

// The segment list of a scene: appended to in order, read by index. The style table holds each
// style once as a rule (a style is looked up in a small cache of the styles met so far; one pushed
// out of it may come again as a second entry), so it never holds more entries than there have been
// segments, and its lookup takes a fixed 16 KiB whatever the input.
class SegmentStore {
 public:
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = CadTqSegment;
    using difference_type = std::ptrdiff_t;
    using reference = CadTqSegment;
    using pointer = void;

    const_iterator() = default;
    const_iterator(const SegmentStore* store, size_t i) : store_(store), i_(i) {}
    CadTqSegment operator*() const { return (*store_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++i_;
      return was;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }

   private:
    const SegmentStore* store_ = nullptr;
    size_t i_ = 0;
  };

  SegmentStore() = default;
  SegmentStore(std::initializer_list<CadTqSegment> segments) {
    reserve(segments.size());
    for (const CadTqSegment& s : segments) push_back(s);
  }

  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The segments the store has room for without moving.
  size_t capacity() const { return std::min(ends_.capacity(), style_indexes_.capacity()); }
  void reserve(size_t n) {
    ends_.reserve(n);
    style_indexes_.reserve(n);
  }
  // Drops every segment and style; the room of the segments stays.
  void clear();
  // Drops the segments from `n` on (n at most the size); the styles stay in the table.
  void truncate(size_t n) {
    if (n >= ends_.size()) return;
    ends_.resize(n);
    style_indexes_.resize(n);
  }

  void push_back(const CadTqSegment& s) {
    append(SegmentEnds{s.x1, s.y1, s.x2, s.y2}, SegmentStyle{s.color, s.layer, s.lineweight, s.width});
  }
  void append(const SegmentEnds& ends, const SegmentStyle& style) {
    const uint32_t index = index_of(style);
    ends_.push_back(ends);
    style_indexes_.push_back(index);
  }
  // Gives segment i (below the size) the values of `s`.
  void set(size_t i, const CadTqSegment& s) {
    ends_[i] = SegmentEnds{s.x1, s.y1, s.x2, s.y2};
    style_indexes_[i] = index_of(SegmentStyle{s.color, s.layer, s.lineweight, s.width});
  }

  CadTqSegment operator[](size_t i) const { return span()[i]; }
  CadTqSegment front() const { return (*this)[0]; }
  CadTqSegment back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  const std::vector<SegmentEnds>& ends() const { return ends_; }
  const std::vector<uint32_t>& style_indexes() const { return style_indexes_; }
  const std::vector<SegmentStyle>& styles() const { return styles_; }
  SegmentSpan span() const {
    return {ends_.data(), style_indexes_.data(), styles_.data(), ends_.size(), styles_.size()};
  }

 private:
  static constexpr uint32_t kCacheSlots = 4096;
  uint32_t index_of(const SegmentStyle& style) {
    if (!styles_.empty() && same_style(styles_[last_], style)) return last_;
    return look_up(style);
  }
  static bool same_style(const SegmentStyle& a, const SegmentStyle& b) {
    return a.color == b.color && a.layer == b.layer && a.lineweight == b.lineweight &&
           std::bit_cast<uint64_t>(a.width) == std::bit_cast<uint64_t>(b.width);
  }
  uint32_t look_up(const SegmentStyle& style);

  std::vector<SegmentEnds> ends_;
  std::vector<uint32_t> style_indexes_;
  std::vector<SegmentStyle> styles_;
  std::vector<uint32_t> cache_;  // kCacheSlots slots once a style is added: its index + 1, 0 empty
  uint32_t last_ = 0;            // the index of the last style looked up
};
