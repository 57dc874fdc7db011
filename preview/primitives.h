#pragma once

// The primitives of the scene: straight segments, and bulges, arcs, elliptic arcs and circles cut
// into straight pieces by fixed angular steps, or by a chord tolerance when the builder cuts curves
// by their size (curve_pieces, curve_tally.h). Every piece goes
// through push_segment, which drops a piece whose mapped ends are not finite and widens both
// extents boxes by what it keeps. Also the 2D affine transforms that the emission hands down.

#include <cstdint>

#include "korvidan/geometry/angles.h"
#include "korvidan/geometry/vector.h"
#include "preview/scene_builder.h"

namespace orvane::preview {

using korvidan::kTwoPi;
// The angular step of arcs and circles, a 24th of a half turn.
inline constexpr double kPiOver24 = 0.1308996938995747;

// Three columns c0 = (a, b), c1 = (c, d), c2 = (e, f): (x, y) maps to x c0 + y c1 + c2.
struct Affine2 {
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
  double e = 0.0;
  double f = 0.0;

  double map_x(double x, double y) const { return a * x + c * y + e; }
  double map_y(double x, double y) const { return b * x + d * y + f; }
  // The length of column c0: how widths and text heights scale.
  double scale() const;
  // The most the transform lengthens any vector (its larger singular value).
  double stretch() const;

  friend bool operator==(const Affine2&, const Affine2&) = default;
};

// The transform that applies `inner` first and then `outer`.
Affine2 compose_affine(const Affine2& outer, const Affine2& inner);

// Object coordinates (x, y) of the plane of `normal` at height `elevation` to world x, y. A normal
// that is not finite or shorter than 1e-12 counts as (0, 0, 1).
Affine2 ocs_affine(korvidan::Vector3 normal, double elevation);

// Converts a quotient to a piece count: saturating, NaN and negatives give 0, then at least 4.
uint64_t piece_count(double quotient);

// The pieces a curve of the radius (in scene units) through the sweep is cut into: `fixed`, the
// count its fixed rule gives, unless the builder cuts curves by their size: then
// arc_pieces_by_size with the builder's tolerance.
uint64_t curve_pieces(const SceneBuilder& builder, double radius, double sweep, uint64_t fixed);

void push_segment(SceneBuilder& builder, const Affine2& t, double x1, double y1, double x2, double y2,
                  double width);
// An arc between two points given by its bulge: 4 to 96 pieces, one per pi/24 of the sweep.
void push_bulge_segment(SceneBuilder& builder, const Affine2& t, double x1, double y1, double x2, double y2,
                        double bulge, double width);
// min(max(count, 4), 192) pieces from the start angle through the sweep (fewer when the builder cuts
// curves by their size; so for the ellipse and the circle below).
void push_arc(SceneBuilder& builder, const Affine2& t, double start_angle, double sweep, uint64_t count,
              double center_x, double center_y, double radius);
void push_ellipse_arc(SceneBuilder& builder, const Affine2& t, double start_parameter, double sweep,
                      uint64_t count, korvidan::Vector2 center, korvidan::Vector2 major_axis,
                      korvidan::Vector2 minor_axis);
// 96 pieces.
void push_circle(SceneBuilder& builder, const Affine2& t, double center_x, double center_y, double radius);

}  // namespace orvane::preview
