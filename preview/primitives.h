#pragma once

// The primitives of the scene: straight segments, and bulges, arcs, elliptic arcs and circles cut
// into straight pieces by fixed angular steps, or by a chord tolerance when the builder cuts curves
// by their size (curve_pieces, curve_tally.h). Every piece goes
// through push_segment, which drops a piece whose mapped ends are not finite and widens both
// extents boxes by what it keeps. Also the maps that the emission hands down: the 2D affine
// transform of a plane, and the placement of world points, which block references compose.

#include <cstdint>
#include <limits>

#include "korvidan/geometry/angles.h"
#include "korvidan/geometry/vector.h"
#include "preview/scene_builder.h"

namespace korvidan {
struct Matrix4;
}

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
  // The length of column c0: how text heights scale under a turn and an even scale.
  double scale() const;
  // The most the transform lengthens any vector (its larger singular value).
  double stretch() const;
  // How a width across a segment running along (dx, dy) scales: the distance between the images of
  // two lines along it one unit apart, |det| |(dx, dy)| / |image of (dx, dy)|. Under a turn and an
  // even scale (a mirror included) it is scale() exactly, whatever the direction.
  double width_scale(double dx, double dy) const;

  friend bool operator==(const Affine2&, const Affine2&) = default;
};

// The transform that applies `inner` first and then `outer`.
Affine2 compose_affine(const Affine2& outer, const Affine2& inner);

// Object coordinates (x, y) of the plane of `normal` at height `elevation` to world x, y. A normal
// that is not finite or shorter than 1e-12 counts as (0, 0, 1).
Affine2 ocs_affine(korvidan::Vector3 normal, double elevation);

// Where world points (x, y, z) land in the scene, seen from above: the x and y rows of an affine map
// of space, whose z the scene drops. A block's entities are drawn through the product of the
// matrices of the references that place them (the cell's matrix of each, outermost first), however
// deeply nested, so that a shear two references make together, or a plane one of them tilts, reaches
// every kind whole. Entities outside blocks are drawn through a map with no z column.
struct Placement {
  Affine2 xy;       // the images of world x and y, and of the origin
  double zx = 0.0;  // the image of world z
  double zy = 0.0;

  Placement() = default;
  Placement(const Affine2& flat) : xy(flat) {}  // NOLINT(google-explicit-constructor): no z column

  // Whether world z moves a point. Without it, z is never read: a map of the plane alone keeps
  // every value it gave before, whatever a z holds.
  bool has_z() const { return zx != 0.0 || zy != 0.0; }
  // Whether every coefficient is finite. A map with one that is not maps no point to a finite one:
  // the row holding it gives an infinite or NaN coordinate for every point (0 times infinity
  // included), so nothing drawn through it could be kept.
  bool finite() const;
  korvidan::Vector2 point(korvidan::Vector3 p) const;
  korvidan::Vector2 direction(korvidan::Vector3 v) const;
  // The map of the plane of `normal` at height `elevation`, in its object coordinates, to the scene:
  // compose_affine(xy, ocs_affine(normal, elevation)) with the z column added.
  Affine2 plane(korvidan::Vector3 normal, double elevation) const;
  // This map after `inner` (an affine matrix): a point goes through `inner` first.
  Placement after(const korvidan::Matrix4& inner) const;
  // The most the map lengthens any vector of space, as the scene shows it (the larger singular value
  // of its linear part).
  double stretch() const;
};

// A box of world points that a block's copies draw (block_program.h), every coordinate finite: each
// coordinate's least and greatest. The empty box is (+inf, +inf, +inf) to (-inf, -inf, -inf).
struct SpaceBox {
  korvidan::Vector3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity()};
  korvidan::Vector3 hi{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()};

  bool empty() const { return !(lo.x <= hi.x); }
  void widen(korvidan::Vector3 p);
  void widen(const SpaceBox& box);
  // The largest magnitude of a coordinate of the box (0 for the empty box).
  double magnitude() const;
};

// How far the boxes of images below are grown beyond the images of their corners: a billionth of
// the magnitudes that enter each image (its coefficients times the box's coordinates, and its
// offset). The points a copy draws go through the same maps in another order (the copy composes
// them first) and round otherwise, by some 1e-16 of those magnitudes a map; grown by far more, a box
// holds them all, however deeply the maps nest.
inline constexpr double kImageSlack = 1e-9;

// The world point of object coordinates (x, y) at height `elevation` in the plane of `normal`, where
// Placement::plane maps them (a normal that is not finite or shorter than 1e-12 counts as (0, 0, 1)).
korvidan::Vector3 plane_point(korvidan::Vector3 normal, double x, double y, double elevation);

// The box of the images of a box's points through an affine matrix (its last row (0, 0, 0, 1)),
// grown by kImageSlack. The empty box for the empty box; a box that is not finite where an image is
// not.
SpaceBox image_box(const korvidan::Matrix4& m, const SpaceBox& box);

// At least the most a matrix lengthens a vector: the root of the sum of the squares of its 3 x 3
// part, which is never below its larger singular value.
double stretch_bound(const korvidan::Matrix4& m);

// The box of the scene points that a placement maps a box's points to, grown by `grow` and by
// kImageSlack: under a placement without a z column, the images of its corners' x and y. The empty
// box for the empty box; a box that is not finite where an image is not.
SceneBox image_box(const Placement& p, const SpaceBox& box, double grow);

// At least the most a placement lengthens a vector: the root of the sum of the squares of its
// linear part.
double stretch_bound(const Placement& p);

// A segment between two world points, drawn through a placement.
void push_placed_segment(SceneBuilder& builder, const Placement& p, korvidan::Vector3 a, korvidan::Vector3 b);

// Converts a quotient to a piece count: saturating, NaN and negatives give 0, then at least 4.
uint64_t piece_count(double quotient);

// The pieces a curve of the radius (in scene units) through the sweep is cut into: `fixed`, the
// count its fixed rule gives, unless the builder cuts curves by their size: then
// arc_pieces_by_size with the builder's tolerance.
uint64_t curve_pieces(const SceneBuilder& builder, double radius, double sweep, uint64_t fixed);

// A width is scaled across the segment (Affine2::width_scale): under an uneven scale a segment's width
// follows the scale at right angles to it.
void push_segment(SceneBuilder& builder, const Affine2& t, double x1, double y1, double x2, double y2,
                  double width);
// An arc between two points given by its bulge: 4 to 96 pieces, one per pi/24 of the sweep. Drawn
// through the transform, the pieces follow the arc's image, an elliptic arc under an uneven map, and
// each piece's width is scaled across that piece.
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
