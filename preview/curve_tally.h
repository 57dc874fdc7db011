#pragma once

// How curves are cut by their size, and what a scene's curves would cost so cut at any tolerance,
// known before they are drawn.
//
// When a drawing's curves with their fixed piece counts would not fit the scene budget, every curve
// is cut by its size to one chord tolerance. The tolerance is the finest at which the scene still
// fits, found from a tally of the drawing's curves taken before emission: curves of like size,
// sweep and fixed count share a class, block contents count once per block and are placed by each
// reference's stretch, so the tally costs what the drawing holds, not what its copies draw, and a
// tolerance is tried in time proportional to the classes.

#include <cstdint>
#include <vector>

namespace orvane::preview {

// The pieces of an arc of the radius (scene units) through the sweep, cut by size: the count that
// keeps each piece's chord error r (1 - cos(step / 2)) within the tolerance, but at least 8 for a
// full turn (4 up to a half turn, in proportion between) and never more than `fixed`. A sweep or
// radius that is not a number gives `fixed`.
uint64_t arc_pieces_by_size(double tolerance, double radius, double sweep, uint64_t fixed);

// A spline cut by size takes the same number of pieces in each knot span: the fewest, at least 4,
// whose chord error stays within the tolerance, the error of 4 pieces a span being `four_error`
// (the chord error falls with the square of the pieces). Beyond kMostSpanPieces a span, or when the
// error is not known, none: the spline is sampled by its turning instead.
inline constexpr uint64_t kMostSpanPieces = 32;
uint64_t spline_span_pieces(double tolerance, double four_error);

class CurveTally {
 public:
  // One arc, or `count` like ones: radius and sweep as arc_pieces_by_size takes them.
  void add_arc(double radius, double sweep, uint64_t fixed, uint64_t count = 1);
  // A spline of `spans` knot spans whose chord error with 4 pieces a span is `four_error`.
  void add_spline(double four_error, uint64_t spans);
  // Every curve of `other` scaled by `stretch` (sizes and chord errors grow with it), `times` over.
  void add_scaled(const CurveTally& other, double stretch, uint64_t times);

  // The segments the tallied curves make at the tolerance; never fewer than the cut makes (sizes
  // and sweeps are rounded up to their class), saturating.
  uint64_t segments_at(double tolerance) const;
  // The finest tolerance, no finer than coarsest / 2^40 and no coarser than `coarsest`, at which
  // `straight` plus the curves' segments stay within `target`; `coarsest` when none does.
  double finest_tolerance(uint64_t straight, uint64_t target, double coarsest);

  bool empty() const { return classes_.empty(); }
  // The work the tally did, in the work meter's steps: a step a class added, log2 n steps an element
  // of each sort of n classes, a step a class weighed at a tolerance.
  uint64_t steps() const { return steps_; }
  // Merges the classes of like kind, so that the list holds each once.
  void merge();

 private:
  // Sizes in steps of a 64th of an octave, rounded up; sweeps in 1024ths of a turn, rounded up.
  static constexpr int32_t kSizeStepsPerOctave = 64;
  static constexpr double kSweepSteps = 1024;
  static constexpr int32_t kNoSize = INT32_MIN;       // radius or error 0: the fewest pieces
  static constexpr int32_t kUnknownSize = INT32_MAX;  // not a finite number: the fixed count
  enum class Kind : uint8_t { kArc, kSpline };
  struct Class {
    int32_t size = 0;
    uint32_t sweep = 0;  // arcs
    Kind kind = Kind::kArc;
    uint64_t fixed = 0;  // arcs: the fixed count; splines: the knot spans
    uint64_t count = 0;

    bool same_kind_as(const Class& o) const {
      return size == o.size && sweep == o.sweep && kind == o.kind && fixed == o.fixed;
    }
  };

  static int32_t size_step(double size);
  static double size_of(int32_t step);
  static uint64_t pieces(const Class& c, double tolerance);
  void add(const Class& c);

  std::vector<Class> classes_;
  std::size_t merged_ = 0;  // the list's size after its last merge
  mutable uint64_t steps_ = 0;
};

}  // namespace orvane::preview
