#pragma once

// The segments of a scene as it holds them in memory. A big drawing's scene is millions of segments
// and they are most of its memory, while the style of a segment (colour, layer, line weight, width)
// is nearly always that of the segment before it: the pieces of a curve, the entities of a block
// copy. So the store keeps, per segment, its four coordinates as they are (doubles, bit for bit: a
// drawing that spans millions of units and is zoomed deep draws exactly as from the file), and the
// styles as runs of consecutive segments that share one, each run 8 bytes with the number of its
// style in a table of styles: little more than 32 bytes a segment where a whole record takes 56. The
// snapshot file carries every segment as a whole record (CadTqSegment); the store hands a segment out
// as that record by value.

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

// Consecutive segments drawn with one style: from segment `first` up to the next run's first, or to
// the last segment.
struct StyleRun {
  uint32_t first = 0;
  uint32_t style = 0;  // its number in the table of styles
};

// A read-only view of stored segments: segment i has the ends ends[i] and the style
// styles[runs[r].style] of the run r that holds it. The runs start at segment 0 (when there is one)
// and their firsts rise.
struct SegmentSpan {
  const SegmentEnds* ends = nullptr;
  const StyleRun* runs = nullptr;
  const SegmentStyle* styles = nullptr;
  size_t count = 0;
  size_t run_count = 0;
  size_t style_count = 0;

  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  // The run that holds segment i (below the count), found by halving.
  size_t run_of(size_t i) const {
    const StyleRun* after =
        std::upper_bound(runs, runs + run_count, i, [](size_t v, const StyleRun& r) { return v < r.first; });
    return static_cast<size_t>(after - runs) - 1;
  }
  // The style of segment i; a walk in rising order takes a StyleCursor instead.
  const SegmentStyle& style_of(size_t i) const { return styles[runs[run_of(i)].style]; }
  CadTqSegment operator[](size_t i) const { return whole(i, style_of(i)); }
  CadTqSegment whole(size_t i, const SegmentStyle& s) const {
    const SegmentEnds& e = ends[i];
    return {e.x1, e.y1, e.x2, e.y2, s.color, s.layer, s.lineweight, s.width};
  }
};

// The styles of a span's segments asked for in rising order, each in constant time; a step back or
// past the next run looks its run up by halving.
class StyleCursor {
 public:
  explicit StyleCursor(const SegmentSpan& span) : span_(span) {}
  uint32_t style_number(size_t i) {
    if (i < start_ || i >= end_) seek(i);
    return span_.runs[run_].style;
  }
  const SegmentStyle& style_of(size_t i) { return span_.styles[style_number(i)]; }

 private:
  size_t end_of(size_t run) const {
    return run + 1 < span_.run_count ? span_.runs[run + 1].first : span_.count;
  }
  void seek(size_t i) {
    run_ = i >= end_ && end_ > 0 && run_ + 1 < span_.run_count && i < end_of(run_ + 1) ? run_ + 1
                                                                                       : span_.run_of(i);
    start_ = span_.runs[run_].first;
    end_ = end_of(run_);
  }

  SegmentSpan span_;
  size_t run_ = 0;
  size_t start_ = 0;
  size_t end_ = 0;  // start_ = end_ = 0 before the first look-up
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
    // The run of the segment is the one before's, or one after it, as the iterator steps forward.
    CadTqSegment operator*() const {
      const SegmentSpan s = store_->span();
      if (run_ >= s.run_count || s.runs[run_].first > i_) run_ = s.run_of(i_);
      while (run_ + 1 < s.run_count && s.runs[run_ + 1].first <= i_) ++run_;
      return s.whole(i_, s.styles[s.runs[run_].style]);
    }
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
    mutable size_t run_ = 0;
  };

  SegmentStore() = default;
  SegmentStore(std::initializer_list<CadTqSegment> segments) {
    reserve(segments.size());
    for (const CadTqSegment& s : segments) push_back(s);
  }

  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The segments the store has room for without moving.
  size_t capacity() const { return ends_.capacity(); }
  void reserve(size_t n) { ends_.reserve(n); }
  // Drops every segment and style; the room of the segments stays.
  void clear();
  // Drops the segments from `n` on (n at most the size); the styles stay in the table.
  void truncate(size_t n) {
    if (n >= ends_.size()) return;
    ends_.resize(n);
    while (!runs_.empty() && runs_.back().first >= n) runs_.pop_back();
  }

  void push_back(const CadTqSegment& s) {
    append(SegmentEnds{s.x1, s.y1, s.x2, s.y2}, SegmentStyle{s.color, s.layer, s.lineweight, s.width});
  }
  // Throws std::length_error for a run that would start at segment 2^32 - 1 or later, which no scene
  // reaches (the builder's and the reader's limits are far below).
  void append(const SegmentEnds& ends, const SegmentStyle& style) {
    const uint32_t index = index_of(style);
    if (runs_.empty() || runs_.back().style != index) start_run(index);
    ends_.push_back(ends);
  }
  // Gives segment i (below the size) the values of `s`, in time that grows with the runs.
  void set(size_t i, const CadTqSegment& s);

  CadTqSegment operator[](size_t i) const { return span()[i]; }
  CadTqSegment front() const { return (*this)[0]; }
  CadTqSegment back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  const std::vector<SegmentEnds>& ends() const { return ends_; }
  const std::vector<StyleRun>& runs() const { return runs_; }
  const std::vector<SegmentStyle>& styles() const { return styles_; }
  SegmentSpan span() const {
    return {ends_.data(), runs_.data(), styles_.data(), ends_.size(), runs_.size(), styles_.size()};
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
  void start_run(uint32_t style);

  std::vector<SegmentEnds> ends_;
  std::vector<StyleRun> runs_;
  std::vector<SegmentStyle> styles_;
  std::vector<uint32_t> cache_;  // kCacheSlots slots once a style is added: its index + 1, 0 empty
  uint32_t last_ = 0;            // the index of the last style looked up
};
