#pragma once

// What becomes of every field of the entity records under a map: the role of each member of each
// record, the nested records included. The entity operations (transform, translate, the rotations,
// scales and mirrors, and the explosion of a block reference, which transforms copies) follow these
// roles; korvidan/tests/geometry/field_roles_test.cpp fills every field of every kind and checks each
// one by its role, and fails on a member that has no row here, so that a member added to a record
// cannot be left out of the operations unnoticed.
//
// A row names a record (its type name without namespace, "Arc", "MultiLeaderContext"), one or more
// of its members (separated by single spaces) and their role. Roles that are measured against other
// fields name them: `normal` is the member that holds the normal of the plane the role is measured
// in (or two members separated by a space, the x and y axes of a plane, whose normal is their cross
// product), `axis` a member that gives a direction (the direction a length runs along, the x axis of
// a frame, the elevation of a plane, the start of a chord), `other` a second member (the end of a
// chord, the other coordinate of a point, the axis of a scale). A member named there may be a path
// ("context.block_content_normal"); it is looked up in the record that holds the field first and
// then in the records that hold that record, outwards ("normal" in an edge of a HATCH is the hatch's
// normal). A zero normal stands for (0, 0, 1), as the preview draws it; a role with an empty
// `normal` is measured in the world's plane.
//
// Where a record cannot hold the image of a map, the role says what it keeps: those are the rows of
// docs/geometry-limits.md.

#include <cstdint>
#include <span>
#include <string_view>

namespace korvidan {

enum class FieldRole : uint8_t {
  // No map changes it: counts, flags, handles, colours, names and texts, values of data that no
  // geometry hangs on (a cell's value, a file's groups kept as read), ratios, and sizes and angles
  // measured against the record's own axes, which carry the map for them. The whole member stays,
  // whatever it holds.
  Kept,
  // A record, or records in a list, option, box or variant: each of their fields by its own role.
  // `records` names the record type, or the alternatives of a variant (the members of a pair) in
  // order, separated by '|'; "-" marks an alternative kept whole (one without fields, or a record of
  // data that no map touches: a record of another application or a proxy kept as read).
  Records,

  // --- Points and vectors ---
  WorldPoint,      // a point in world coordinates: where the map puts it
  ObjectPoint,     // a point in the object coordinate system of `normal`: taken to world, mapped, and
                   // measured in the system of the new normal
  PlanePoint,      // the x and y of a point of the plane of `normal` at the height `axis` (the
                   // elevation): the image measured in the new plane
  PlaneX,          // the x of such a point whose y is the member `other`
  PlaneY,          // the y of such a point whose x is the member `other`
  PlaneVertex,     // a point of the plane of `normal` whose own height is not drawn: it is drawn at the
                   // elevation `axis`, and after the map its x, y and z are the image of that point
  Elevation,       // the height of the plane of `normal`: the height of the image of the plane's origin
  Vector,          // a displacement: the 3x3 part of the map applied to it
  PlaneVector,     // a vector of the plane of `normal` (x, y): its image measured in the new plane
  Direction,       // a unit direction: the image of the direction, of unit length (zero stays zero)
  PlaneDirection,  // a unit direction of the plane of `normal` (x, y), likewise
  Normal,          // the normal of a plane: the unit normal of the plane's image, on the side of the
                   // image of the normal (a plane flattened to a line keeps the unit image of the
                   // normal)
  FrameNormal,     // the normal of a frame whose x axis is `axis` (an MTEXT's, a table's): the cross
                   // product of the images of its x axis and its up axis (the normal crossed with the x
                   // axis), so that a reflection turns the frame over. The frame's axes are taken in its
                   // plane: an x axis leaning out of the plane counts by its part in it
  FrameAxis,       // the x axis of an MTEXT's frame, kept as its rotation (the angle at which the axis is
                   // seen from above; in a plane seen on edge, from the x axis of the plane's object
                   // coordinate system): the unit image of the axis

  // --- Lengths ---
  Thickness,     // a length along `normal`: times the image of the unit normal measured along the new
                 // unit normal
  PlaneLength,   // a length of the plane of `normal` (a radius, a width): times the square root of the
                 // factor of the plane's areas; every length of the plane under a map that keeps its
                 // shapes, their geometric mean otherwise
  LengthAlong,   // a length along the direction `axis`: times the length of the image of that unit
                 // direction
  ChordLength,   // a length along the chord from the point `axis` to the point `other`, likewise
  FrameX,        // a length along the x axis `axis` of a frame of normal `normal`: times the
                 // stretch of that axis
  FrameUp,       // a length up the frame's up axis (the normal crossed with the x axis): times its
                 // stretch
  FrameLength,   // a length of the frame's plane without a direction of its own: times the geometric
                 // mean of the two stretches
  FrameVector,   // a vector measured along the frame's x axis, up axis and normal: each part times
                 // the stretch of its axis (the normal's measured along the new normal)
  SpaceLength,   // a length without a direction (a distance, a tolerance, a scale factor of space):
                 // times the cube root of the factor of volumes
  WorldXLength,  // a length of a paper-space window: times the length of the image of the world x
                 // axis

  // --- Angles ---
  PlaneAngle,         // an angle of the plane of `normal`, from the x axis of its object coordinate system:
                      // the image of its direction, measured from the x axis of the new plane
  ArcStart,           // the start and end angles of an arc of the plane of `normal`, counter-clockwise:
  ArcEnd,             // the image keeps the sweep, and starts at the image of the start (of the end, under
                      // a reflection, so that it still runs counter-clockwise)
  RelativeAngle,      // an angle from another direction of the same plane: negated by a reflection
  NegatedPlaneAngle,  // the negated angle of a direction of the plane of `normal` (a dimension's
                      // horizontal direction)

  // --- Fields that make one drawn shape together ---
  GlyphFrame,     // the height, rotation, width factor, slant and mirror flags of a single-line text or
                  // shape in the plane of `normal`: the glyph axes they make (one height along the
                  // baseline, one up the glyphs) land where the map puts them; an aligned or fitted
                  // text runs along its chord instead of its rotation
  EllipseCurve,   // the axes, ratio and parameters of an ELLIPSE of normal `normal`: the points of the
                  // curve land where the map puts them, between the images of its ends
  HatchArc,       // radius, angles and sense of a circular edge of a HATCH of normal `normal` at the
                  // elevation `axis`: its curve lands where the map puts it (a map that does not keep
                  // the plane's shapes makes it elliptic)
  HatchEllipse,   // axis, ratio, angles and sense of an elliptic edge, likewise
  BlockRotation,  // the rotation of a block placed in the plane of `normal` (an INSERT's, a
                  // dimension's block, a multileader's block content): the angle of the image of the
                  // block's x axis in the new plane
  BlockScale,     // a scale of such a block (`other` "x", "y" or "z"; all three for a vector), with its
                  // rotation `axis`: the image of the scaled block axis measured along the new one
  BlockStep,      // an array step of an INSERT (`other` "x" for the column spacing, "y" for the row
                  // spacing), with its rotation `axis`: the image of the step measured along the new
                  // block axis
  MLineParams,    // the element parameters of a multiline vertex: the first along its miter, the
                  // others and the fill parameters along its direction, each times its stretch
  PatternDash,    // the dash lengths of a hatch pattern line: times the stretch of the plane along the
                  // line's own angle `axis`
  Bulge,          // a bulge: negated by a reflection (the record keeps its size, docs/geometry-limits.md)
  Handedness,     // the sense of a winding (right-handed): turned by a reflection
  Matrix,         // a placement matrix, row by row: the map times it
  ModelData,      // ACIS model data: its transform record composed with the map; data that does not
                  // parse stays as it was
  ExtendedValue,  // a value of extended data, by its kind: a world position a point, a displacement
                  // a vector, a direction a unit direction, a distance and a scale factor times the
                  // cube root of the factor of volumes; a point (1010) and every other value stay
  CloudPoints,    // the placement points of a point cloud: the first and (of four) the last a point,
                  // the two between them the corners of an extent, which becomes the box around its
                  // eight mapped corners
  PackedPoints,   // points kept as x, y and z one after another: each where the map puts it
  SectionPoint,   // a section line segment's point, kept in its first pair and the first value of its
                  // second pair (the second value of that pair stays): where the map puts it
  PointXY,        // the x and y of a point at height 0: those of its image (its height is lost)
  UprightBox,     // two opposite corners of an upright rectangle at height 0: the upright rectangle
                  // around the images of its four corners
  TableMargins,   // the six margins of a table format: vertical, horizontal, bottom, right, horizontal
                  // and vertical spacing, each times the stretch of its axis of the frame
};

struct FieldRoleRow {
  std::string_view record;
  std::string_view members;  // one or more member names, separated by single spaces
  FieldRole role;
  std::string_view records = {};  // Records: the record type or the variant's alternatives
  std::string_view normal = {};
  std::string_view axis = {};
  std::string_view other = {};
};

// Every row, record by record.
std::span<const FieldRoleRow> field_role_rows();

// The row of one member of a record; null when the table has none.
const FieldRoleRow* find_field_role(std::string_view record, std::string_view member);

}  // namespace korvidan
