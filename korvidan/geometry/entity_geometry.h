#pragma once
// The per-kind geometry of entity records: bounding boxes, translation (apply_offset) and
// transformation by a matrix (apply_matrix), with the orientation repairs that a reflection needs.
// The operation table of each kind reaches them through entity_geometry_slots.h; these overloads
// are the bodies.

#include <expected>
#include <vector>

#include "korvidan/entities/entity.h"
#include "korvidan/geometry/bounding_box.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The error of an operation handed a map (an offset, a matrix or the values it is built from) with a
// value that is not finite: the operation writes nothing, so no record ever holds such a map's image.
std::unexpected<Error> refused_map();

// --- Outlines and boxes of single records ---------------------------------------------------

// The corners of a SOLID or 3DFACE as stored: three when the fourth lies within 1e-10 of the
// third, otherwise four.
std::vector<Vector3> corner_points(const Solid& solid);
std::vector<Vector3> corner_points(const Face3D& face);

// The clip boundary of an underlay placed in the drawing: each point scaled by the x and y scales,
// turned by the rotation and moved to the insertion point (at its z).
std::vector<Vector3> underlay_clip_points(const Underlay& underlay);

// Boxes by kind. Kinds that store their points in an object coordinate system measure there and
// carry the box to world coordinates; several kinds report only their insertion point. A list
// without points gives the zero box unless the kind says otherwise.
BoundingBox bounding_box(const Point& r);
BoundingBox bounding_box(const Line& r);
BoundingBox bounding_box(const Circle& r);
BoundingBox bounding_box(const Arc& r);
BoundingBox bounding_box(const Ellipse& r);
BoundingBox bounding_box(const Polyline& r);
BoundingBox bounding_box(const Polyline2D& r);
BoundingBox bounding_box(const Polyline3D& r);
BoundingBox bounding_box(const LwPolyline& r);
BoundingBox bounding_box(const Text& r);
BoundingBox bounding_box(const MText& r);
BoundingBox bounding_box(const Spline& r);
BoundingBox bounding_box(const Helix& r);
BoundingBox bounding_box(const Dimension& r);
BoundingBox bounding_box(const Hatch& r);
BoundingBox bounding_box(const Solid& r);
BoundingBox bounding_box(const Face3D& r);
BoundingBox bounding_box(const Insert& r);
BoundingBox bounding_box(const Block& r);
BoundingBox bounding_box(const BlockEnd& r);
BoundingBox bounding_box(const Ray& r);        // RAY: from the base point along 1e10 times the direction
BoundingBox xline_bounding_box(const Ray& r);  // XLINE: 1e10 times the direction both ways
BoundingBox bounding_box(const Viewport& r);
BoundingBox bounding_box(const AttributeDefinition& r);
BoundingBox bounding_box(const Attribute& r);
BoundingBox bounding_box(const Leader& r);
BoundingBox bounding_box(const MultiLeader& r);
BoundingBox bounding_box(const MLine& r);
BoundingBox bounding_box(const Mesh& r);
BoundingBox bounding_box(const RasterImage& r);     // the parallelogram of width x height pixels
BoundingBox bounding_box(const Solid3D& r);         // 3DSOLID: zero box without wire points
BoundingBox region_bounding_box(const Solid3D& r);  // REGION, BODY: the start box without wire points
BoundingBox bounding_box(const Surface& r);
BoundingBox bounding_box(const Table& r);
BoundingBox bounding_box(const Tolerance& r);
BoundingBox bounding_box(const PolyfaceMesh& r);
BoundingBox bounding_box(const Wipeout& r);
BoundingBox bounding_box(const Shape& r);
BoundingBox bounding_box(const Underlay& r);
BoundingBox bounding_box(const SequenceEnd& r);
BoundingBox bounding_box(const Ole2Frame& r);
BoundingBox bounding_box(const PolygonMesh& r);
BoundingBox bounding_box(const Light& r);
BoundingBox bounding_box(const SectionLine& r);
BoundingBox bounding_box(const DrawingView& r);
BoundingBox bounding_box(const ExtendedEntity& r);
BoundingBox bounding_box(const UnknownEntity& r);

// --- Translation by a world offset ----------------------------------------------------------

// World points move by the offset; points in an object coordinate system by the offset expressed
// in that system; directions, normals, sizes and angles stay.
void apply_offset(Point& r, Vector3 d);
void apply_offset(Line& r, Vector3 d);
void apply_offset(Circle& r, Vector3 d);
void apply_offset(Arc& r, Vector3 d);
void apply_offset(Ellipse& r, Vector3 d);
void apply_offset(Polyline& r, Vector3 d);
void apply_offset(Polyline2D& r, Vector3 d);
void apply_offset(Polyline3D& r, Vector3 d);
void apply_offset(LwPolyline& r, Vector3 d);
void apply_offset(Text& r, Vector3 d);
void apply_offset(MText& r, Vector3 d);
void apply_offset(Spline& r, Vector3 d);
void apply_offset(Helix& r, Vector3 d);
void apply_offset(Dimension& r, Vector3 d);
void apply_offset(Hatch& r, Vector3 d);
void apply_offset(Solid& r, Vector3 d);
void apply_offset(Face3D& r, Vector3 d);
void apply_offset(Insert& r, Vector3 d);
void apply_offset(Block& r, Vector3 d);
void apply_offset(BlockEnd& r, Vector3 d);
void apply_offset(Ray& r, Vector3 d);
void apply_offset(Viewport& r, Vector3 d);
void apply_offset(AttributeDefinition& r, Vector3 d);
void apply_offset(Attribute& r, Vector3 d);
void apply_offset(Leader& r, Vector3 d);
void apply_offset(MultiLeader& r, Vector3 d);
void apply_offset(MLine& r, Vector3 d);
void apply_offset(Mesh& r, Vector3 d);
void apply_offset(RasterImage& r, Vector3 d);
void apply_offset(Solid3D& r, Vector3 d);  // the ACIS model data follows through its transform record
void apply_offset(Surface& r, Vector3 d);
void apply_offset(Table& r, Vector3 d);
void apply_offset(Tolerance& r, Vector3 d);
void apply_offset(PolyfaceMesh& r, Vector3 d);
void apply_offset(Wipeout& r, Vector3 d);
void apply_offset(Shape& r, Vector3 d);
void apply_offset(Underlay& r, Vector3 d);
void apply_offset(SequenceEnd& r, Vector3 d);
void apply_offset(Ole2Frame& r, Vector3 d);
void apply_offset(PolygonMesh& r, Vector3 d);
void apply_offset(Light& r, Vector3 d);
void apply_offset(SectionLine& r, Vector3 d);  // the kind's own translation; Entity::translate skips it
void apply_offset(DrawingView& r, Vector3 d);  // likewise
void apply_offset(ExtendedEntity& r, Vector3 d);
void apply_offset(UnknownEntity& r, Vector3 d);

// --- Transformation by a matrix -------------------------------------------------------------

// The ELLIPSE of the curve of a CIRCLE (parameters 0 to 2 pi) or an ARC (parameters its angles, the
// end brought within a turn of the start where it lies further), in world coordinates: the centre
// taken out of the object frame of the normal as it is drawn, the major axis the radius along the
// frame's X axis, ratio 1, the normal as stored. The common data goes along; the thickness does not.
Ellipse ellipse_of(const Circle& r);
Ellipse ellipse_of(const Arc& r);

// Whether a CIRCLE or ARC stays one under a matrix: the map is conformal on its plane (the images of
// the plane's X and Y axes are of one length and at right angles, to within 1e-10 of their size).
bool stays_circular(const Circle& r, const Matrix4& m);
bool stays_circular(const Arc& r, const Matrix4& m);

// Points sampled on a transformed record are the matrix applied to points sampled on the record:
// plane normals follow the inverse transpose, so that a plane's points keep one height, and radii
// and widths drawn in a plane follow that plane's scale. A CIRCLE or ARC stays one only under a
// map conformal on its plane (stays_circular); otherwise the transform slot turns it into the
// ELLIPSE of its curve (ellipse_of) and transforms that, so its apply_matrix is for conformal maps.
void apply_matrix(Point& r, const Matrix4& m);
void apply_matrix(Line& r, const Matrix4& m);
void apply_matrix(Circle& r, const Matrix4& m);
void apply_matrix(Arc& r, const Matrix4& m);
void apply_matrix(Ellipse& r, const Matrix4& m);
void apply_matrix(Polyline& r, const Matrix4& m);
void apply_matrix(Polyline2D& r, const Matrix4& m);
void apply_matrix(Polyline3D& r, const Matrix4& m);
void apply_matrix(LwPolyline& r, const Matrix4& m);
void apply_matrix(Text& r, const Matrix4& m);
void apply_matrix(MText& r, const Matrix4& m);
void apply_matrix(Spline& r, const Matrix4& m);
void apply_matrix(Helix& r, const Matrix4& m);
void apply_matrix(Dimension& r, const Matrix4& m);  // points, normal, angles and sizes follow the matrix
void apply_matrix(Hatch& r, const Matrix4& m);
void apply_matrix(Solid& r, const Matrix4& m);
void apply_matrix(Face3D& r, const Matrix4& m);
void apply_matrix(Insert& r, const Matrix4& m);  // a reflection becomes a rotation and a negative scale
void apply_matrix(Block& r, const Matrix4& m);
void apply_matrix(BlockEnd& r, const Matrix4& m);
void apply_matrix(Ray& r, const Matrix4& m);
void apply_matrix(Viewport& r, const Matrix4& m);
void apply_matrix(AttributeDefinition& r, const Matrix4& m);
void apply_matrix(Attribute& r, const Matrix4& m);
void apply_matrix(Leader& r, const Matrix4& m);
void apply_matrix(MultiLeader& r, const Matrix4& m);
void apply_matrix(MLine& r, const Matrix4& m);
void apply_matrix(Mesh& r, const Matrix4& m);  // the vertices only
void apply_matrix(RasterImage& r, const Matrix4& m);
void apply_matrix(Solid3D& r, const Matrix4& m);
void apply_matrix(Surface& r, const Matrix4& m);
void apply_matrix(Table& r, const Matrix4& m);
void apply_matrix(Tolerance& r, const Matrix4& m);
void apply_matrix(PolyfaceMesh& r, const Matrix4& m);
void apply_matrix(Wipeout& r, const Matrix4& m);
void apply_matrix(Shape& r, const Matrix4& m);  // its glyph as a TEXT's; mirrored, a negative width factor
void apply_matrix(Underlay& r, const Matrix4& m);
void apply_matrix(SequenceEnd& r, const Matrix4& m);
void apply_matrix(Ole2Frame& r, const Matrix4& m);
void apply_matrix(PolygonMesh& r, const Matrix4& m);
void apply_matrix(Light& r, const Matrix4& m);
void apply_matrix(SectionLine& r, const Matrix4& m);
void apply_matrix(DrawingView& r, const Matrix4& m);
void apply_matrix(ExtendedEntity& r, const Matrix4& m);  // the geometry each extended kind stores
void apply_matrix(UnknownEntity& r, const Matrix4& m);

// Rewrites ACIS model data so that the model follows the matrix: its transform record is composed
// with the matrix and the model is stored as SAT text. Empty data, and data that does not parse,
// stay exactly as they were.
void apply_matrix(AcisData& acis, const Matrix4& m);

// MESH under a reflection: the vertices through the matrix, then every face's index list reversed.
void apply_reflection(Mesh& mesh, const Matrix4& m);

// The extended data of a record's common data: world positions, displacements and directions,
// distances and scale factors follow the map (or the move) by their kinds; every other value stays.
// The operation table runs them on the entity's own common data; a body runs them on the common
// data of the records it holds (an INSERT's attributes, a multi-line attribute's MTEXT, ...).
void map_extended_data(EntityCommon& common, const Matrix4& m);
void move_extended_data(EntityCommon& common, Vector3 offset);

// --- Mirrored transformation ----------------------------------------------------------------

// `apply_matrix`, then the repair of what a reflection turns inside out: the corner order of SOLID
// and 3DFACE (with the 3DFACE's hidden-side marks), the faces of a polyface mesh (with the marks of
// their hidden sides); MESH reflects through apply_reflection. The repairs run only when the matrix
// does reflect (the determinant of its 3x3 part is negative); any other matrix is a plain
// transformation. Kinds without a repair use the plain transformation: among them TEXT, SHAPE and
// ELLIPSE, whose plain transformation takes a reflection in whole (a backward text, a shape with a
// negative width factor, an ellipse running the other way), as it must inside a mirrored block.
void apply_matrix_mirrored(Solid& r, const Matrix4& m);
void apply_matrix_mirrored(Face3D& r, const Matrix4& m);
void apply_matrix_mirrored(PolyfaceMesh& r, const Matrix4& m);
void apply_matrix_mirrored(Mesh& r, const Matrix4& m);

}  // namespace korvidan
