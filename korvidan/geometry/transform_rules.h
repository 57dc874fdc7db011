#pragma once
// The rules by which entity fields follow a matrix: points with the w division, directions by the
// 3x3 part, unit directions renormalised, plane normals by the inverse transpose, lengths scaled by
// the image of the world X axis or by the scale of the entity's own plane, points in an object
// coordinate system carried from the old normal's frame to the new one, text angles and bulges.

#include <array>
#include <cmath>
#include <optional>

#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// A direction mapped by the 3x3 part, then divided by its length when that is positive (a zero
// image stays zero). Normals and unit directions of entities follow the matrix this way.
inline Vector3 transform_unit_direction(const Matrix4& m, Vector3 v) {
  return normalized_or_same(m.transform_direction(v));
}

// A plane normal after a matrix: the inverse transpose of the 3x3 part applied to it, normalised.
// It stays at right angles to the image of the plane under any map, where the image of the normal
// itself leans over under a stretch across it. It is taken from the cofactors (det3 times the
// inverse transpose) and turned round when det3 is negative, so that it lies on the side of the
// image of the normal, and a singular map that keeps the plane a plane still gives it a normal. A
// plane flattened to a line (and a zero normal) has none: the unit image of the normal stands in.
Vector3 transform_plane_normal(const Matrix4& m, Vector3 normal);

// In-place forms used by the per-kind transforms: a point follows the whole matrix, a unit
// direction the unit-direction rule, a normal the plane-normal rule (a normal without a direction
// stands for the world's plane's, as the preview draws it, and gets that plane's image).
inline void map_point(const Matrix4& m, Vector3& p) {
  p = m.transform_point(p);
}
inline void map_unit(const Matrix4& m, Vector3& v) {
  v = transform_unit_direction(m, v);
}
inline void map_normal(const Matrix4& m, Vector3& n) {
  n = transform_plane_normal(m, drawn_normal(n));
}

// The factor for the radii, heights and widths of kinds that keep no plane of their own: the length
// of the image of the world X axis, whatever the scale along the other axes. Kinds drawn in the
// plane of a normal take the scale of that plane instead (OcsPointMap::length_scale).
inline double length_scale(const Matrix4& m) {
  return std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0) + m(2, 0) * m(2, 0));
}

// The factor of a length along a plane's normal (a thickness, which extrudes the plane's shape
// along its normal): the image of the old unit normal (drawn_normal of it) measured along the new
// unit normal, so that the far face of the extrusion lies where the map puts the old one's plane.
double normal_stretch(const Matrix4& m, Vector3 old_normal, Vector3 new_normal);

// A thickness after a matrix, given the normal before and after.
inline void scale_thickness(const Matrix4& m, Vector3 old_normal, Vector3 new_normal, double& thickness) {
  thickness *= normal_stretch(m, old_normal, new_normal);
}

// The factor of a length that has no direction of its own (a distance, a tolerance of space): the
// cube root of the factor of volumes, the geometric mean of the map's stretches. It is the factor of
// every length under a map that keeps shapes.
inline double space_scale(const Matrix4& m) {
  return std::cbrt(std::fabs(m.determinant3()));
}

// The factor of a length along a direction (a height along a section's vertical direction, a
// leader along its chord, a dogleg): the length of the image of the unit direction. A direction
// without a length has no stretch of its own: `otherwise` stands in.
inline double stretch_along(const Matrix4& m, Vector3 direction, double otherwise) {
  if (!(length_squared(direction) > 0.0)) return otherwise;
  return length(m.transform_direction(normalized_or_same(direction)));
}

// Whether the images u and v of two perpendicular axes of one length are still of one length and
// at right angles, each to within 1e-10 of their size: the map is then conformal on their plane,
// and a circle there stays a circle.
bool conformal_pair(Vector3 u, Vector3 v);

// Whether a matrix is conformal on the plane of `normal` (the images of the plane's X and Y axes by
// the arbitrary-axis rule pass conformal_pair).
bool conformal_on_plane(const Matrix4& m, Vector3 normal);

// The two frames of an entity in an object coordinate system that a matrix moves: the
// object-to-world matrix of the old normal and the world-to-object matrix (the transpose) of the
// new normal.
struct OcsFramePair {
  Matrix3 old_to_world;
  Matrix3 world_to_new;
};

// Both frames by the arbitrary-axis rule, each normal normalised first when it has a length.
OcsFramePair ocs_after_transform(Vector3 old_normal, Vector3 new_normal);

// Maps points stored in the object coordinate system of `normal` (drawn_normal of it: a normal
// without a direction stands for the world's plane): the new normal follows the plane-normal rule, and an
// object point goes to world, through the matrix (w division included) and back into the new frame. Since the
// new normal is at right angles to the image of the plane, the points of one plane keep one height in the new
// frame. The frames are built once and shared by all points of an entity.
class OcsPointMap {
 public:
  OcsPointMap(const Matrix4& m, Vector3 normal);

  Vector3 new_normal() const { return new_normal_; }
  Vector3 operator()(Vector3 object_point) const {
    const Vector3 world = m_.transform_point(frames_.old_to_world.to_world(object_point));
    return frames_.world_to_new.to_world(world);
  }

  // An angle measured from the X axis of the old plane: the image of its direction, measured from
  // the X axis of the new plane. Measuring in world x and y instead would turn the angle the wrong
  // way for a plane seen from below (normal (0, 0, -1)) and lose it for a tilted one. Unchanged
  // when the image has no part in the new plane (a matrix that turns the plane on edge).
  double angle(double a) const;

  // A vector of the old plane (object x and y) through the 3x3 part, measured in the new plane.
  Vector2 plane_direction(Vector2 d) const;

  // The factor of lengths in the plane: the square root of the factor of its areas. That is the
  // factor of every length of the plane when the map is conformal on it, and their geometric mean
  // otherwise. Radii and widths drawn in the plane follow it. A plane flattened to a line takes
  // the image of the world X axis, as the kinds without a plane do.
  double length_scale() const { return length_scale_; }

  // Whether the map is conformal on the plane (conformal_pair of the images of its axes).
  bool conformal() const { return conformal_pair(u_, v_); }

  // The factor of lengths along the plane's normal (normal_stretch).
  double normal_stretch() const { return normal_stretch_; }

 private:
  const Matrix4& m_;
  Vector3 u_;  // the images of the old plane's X and Y axes
  Vector3 v_;
  Vector3 new_normal_;
  double length_scale_ = 1.0;
  double normal_stretch_ = 1.0;
  OcsFramePair frames_;
};

// A thickness of an entity in the plane of an OcsPointMap.
inline void scale_thickness(const OcsPointMap& ocs, double& thickness) {
  thickness *= ocs.normal_stretch();
}

// An angle of the plane of `old_normal`, measured from the X axis of its object coordinate system:
// the image of its direction, measured from the X axis of the frame of `new_normal` (both normals
// as drawn_normal gives them). Unchanged when the image has no part in the new plane. For the
// frames whose normal is not the plane-normal rule's (a text frame that a reflection turns over).
double plane_angle(const Matrix4& m, Vector3 old_normal, Vector3 new_normal, double angle);

// Composes a placement matrix kept row by row (a block content's, a coordination model's) with the
// map: it becomes the map times it, so that what it places lands where the map puts it.
void compose_placement(const Matrix4& m, std::array<double, 16>& rows);

// A block placed in the object coordinate system of a normal: insertion point (object
// coordinates), rotation about the normal and scale factors along the block's axes.
struct InsertPlacement {
  Vector3 point;
  double rotation = 0.0;
  Vector3 scale{1, 1, 1};
};

// A placement after a matrix, given the normal before and after: the point by the object
// coordinate rule, the rotation as the angle of the mapped block X axis in the new plane, and each
// scale as the image of its scaled block axis measured along the new block axis. A reflection thus
// becomes a rotation with a negative scale. Scales are not bounded away from zero here.
InsertPlacement transform_block_placement(const Matrix4& m, Vector3 old_normal, Vector3 new_normal,
                                         const InsertPlacement& placement);

// A frame of the kinds that keep their plane as an x direction and a normal (MTEXT, TOLERANCE,
// ACAD_TABLE): the x axis and the up axis (the normal crossed with the x axis) both follow the
// matrix. The new normal is the cross product of their images, so a reflection turns the frame
// over instead of mirroring it within the plane: the text or table is then seen from its back,
// which is its mirror image. Lengths along each axis follow the stretch of that axis; only a map
// that keeps the two images of one length and at right angles is held whole. The axes are taken in
// the plane of the normal (an x axis leaning out of it by its part in it), so that a map that moves
// nothing changes nothing; the x axis given is mapped as it is.
struct FrameImage {
  Vector3 x_axis;   // unit
  Vector3 normal;   // unit
  double x_stretch = 1.0;
  double up_stretch = 1.0;
  double normal_stretch = 1.0;  // the image of the unit normal measured along the new one

  // The factor of a length of the frame's plane that has no direction of its own (a border's gap,
  // a block's scale in a cell): the geometric mean of the stretches of the two axes.
  double plane_stretch() const { return std::sqrt(std::fabs(x_stretch * up_stretch)); }
  // A vector measured along the frame's own axes (x, up, normal): each part by its axis's stretch.
  Vector3 frame_vector(Vector3 v) const { return {v.x * x_stretch, v.y * up_stretch, v.z * normal_stretch}; }
};
FrameImage transform_frame(const Matrix4& m, Vector3 x_axis, Vector3 normal);

// The x axis of an MTEXT in its plane. The record keeps it as the angle of the axis seen from
// above (as the readers make it from the axis a file gives): the axis is the direction of the plane
// that is seen at that angle. A plane seen on edge shows one direction only; there the angle is
// measured from the X axis of the plane's own object coordinate system.
Vector3 mtext_x_axis(Vector3 normal, double rotation);
// The angle that mtext_x_axis turns back into `x_axis`, a direction of the plane of `normal`.
// Unchanged `previous` when the axis has no length.
double mtext_rotation(Vector3 normal, Vector3 x_axis, double previous);
// The rotation an MTEXT keeps for an x axis given as an angle in its own plane, measured from the
// plane's X axis by the arbitrary-axis rule (as a DXF file gives it when it gives no direction):
// the angle itself in the world's plane.
double mtext_rotation_of_plane_angle(Vector3 normal, double angle);
// The rotation an MTEXT keeps for the x axis its file gives: the direction `x_axis` (world
// coordinates) where it shows an angle in the plane of `normal`, as mtext_rotation takes it (seen
// from above, or in the plane's own coordinates where the plane is seen on edge); otherwise the
// angle `plane_angle` in the plane, from its X axis (mtext_rotation_of_plane_angle). A text whose
// file gives neither lies along its plane's own X axis.
double mtext_rotation_of(Vector3 normal, std::optional<Vector3> x_axis, double plane_angle);

// Whether a matrix reflects: the determinant of its 3x3 part is negative. Bulges then change sign.
inline bool reflects(const Matrix4& m) {
  return m.determinant3() < 0.0;
}

// A bulge after a matrix: its sign bit flipped when the matrix reflects (0 becomes -0).
inline double transform_bulge(double bulge, bool mirrored) {
  return mirrored ? -bulge : bulge;
}

}  // namespace korvidan
