#pragma once

// The scene budget: what drawing a document's model space would cost in segments, found before the
// build, and the finest tolerance to which its curves can be cut so that the scene fits.
//
// The pieces of a curve cut by its size depend on the tolerance only through its radius and sweep
// (curve_pieces), and those of a spline only on whether the tolerance reaches its least pieces'
// chord error. So the estimate keeps curves by class, a class being a radius bin (a 32nd of an
// octave), a sweep bin (a 2048th of a turn) and the fixed piece count, with the largest radius and
// sweep of its curves: a drawing of a million curves has a few thousand classes at most, and the
// count at any tolerance is one pass over them. A class is counted with its largest radius and
// sweep, so the count at a tolerance is never below what the emission then makes of those curves,
// and it is exact for curves of one size.

#include <cstdint>
#include <unordered_map>

#include "preview/scene_builder.h"

namespace korvidan {
class Document;
}  // namespace korvidan

namespace orvane::preview {

class CurveTally {
 public:
  // Segments that are the same whatever the tolerance.
  void add_straight(uint64_t segments);
  // One curve of that radius (its largest, in the units of the list it belongs to) through the
  // sweep, which the fixed rules cut into `fixed` pieces.
  void add_curve(double radius, double sweep, uint64_t fixed);
  // One spline: `least` segments where the tolerance is at least `least_error` (the chord error of
  // its least pieces), at most `most` where it is finer.
  void add_spline(double least_error, uint64_t least, uint64_t most);
  // Everything of `other`, its sizes stretched by `stretch`, `times` over.
  void add_scaled(const CurveTally& other, double stretch, uint64_t times);

  // The segments with the fixed piece counts and every spline at its least: whether the scene of the
  // fixed counts fits is decided on this count.
  uint64_t fixed_segments() const;
  // The segments with every curve cut by its size to the tolerance (at 0, the fixed counts and every
  // spline at its finest).
  uint64_t segments_at(double tolerance) const;
  // The smallest tolerance at which segments_at is at most `target`, within a millionth of it;
  // when there is none, a tolerance at which every curve takes its fewest pieces.
  double finest_tolerance(uint64_t target) const;

  struct Class {
    uint64_t count = 0;  // curves, or splines
    double size = 0;     // the largest radius, or the largest chord error of a spline's least pieces
    double turn = 0;     // the largest sweep (curves)
    uint64_t least = 0;  // splines: their least segments in all
    uint64_t most = 0;   // splines: their most segments in all
  };

 private:
  uint64_t straight_ = 0;
  std::unordered_map<uint64_t, Class> classes_;  // by class key
};

// What drawing the model space would make (block contents once per block, counted once per cell
// within the build's budget of block copies); kinds whose count is hard to foresee (hatches, texts)
// count nothing. Each spline is sampled once, as the emission samples it at its finest, to learn
// what it costs when curves are cut finer than its least pieces (no more points in all than the
// budget has segments); the points of the model space's own splines are kept in `samples` for the
// emission to take (no more than a quarter of that).
CurveTally estimate_scene(const korvidan::Document& document, const BuildLimits& limits,
                          SplineSamples& samples);

}  // namespace orvane::preview
