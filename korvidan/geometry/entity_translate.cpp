// Translation of entity records by a world offset. World points move by the offset; points stored
// in the object coordinate system of a normal move by the offset expressed in that system (and the
// planar kinds raise their elevation by its normal part); directions, sizes and angles stay.
#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/matrix.h"

namespace korvidan {

namespace {

// The offset in the object coordinate system of `normal`: (d·Ax, d·Ay, d·N), in the frame the entity
// is drawn in (a normal without a direction stands for the world's plane).
Vector3 ocs_offset(Vector3 normal, Vector3 d) {
  const Matrix3 frame = drawn_frame(normal);
  return frame.to_object(d);
}

void move(Vector3& p, Vector3 d) {
  p = p + d;
}
void move(Vector2& p, double dx, double dy) {
  p.x += dx;
  p.y += dy;
}

void move_wires(std::vector<AcisWire>& wires, Vector3 d) {
  for (AcisWire& wire : wires)
    for (Vector3& p : wire.points) move(p, d);
}

void move_modeler(AcisData& acis, std::vector<AcisWire>& wires, std::vector<AcisSilhouette>& silhouettes,
                  Vector3& reference_point, Vector3 d) {
  move(reference_point, d);
  apply_matrix(acis, Matrix4::translation(d));
  move_wires(wires, d);
  for (AcisSilhouette& s : silhouettes) {
    move(s.target, d);
    move_wires(s.wires, d);
  }
}

void move_breaks(std::vector<MultiLeaderBreak>& breaks, Vector3 d) {
  for (MultiLeaderBreak& b : breaks) {
    move(b.start, d);
    move(b.end, d);
  }
}

}  // namespace

void apply_offset(Point& r, Vector3 d) {
  move(r.location, d);
}

void apply_offset(Line& r, Vector3 d) {
  move(r.start, d);
  move(r.end, d);
}

void apply_offset(Circle& r, Vector3 d) {
  move(r.center, ocs_offset(r.normal, d));
}
void apply_offset(Arc& r, Vector3 d) {
  move(r.center, ocs_offset(r.normal, d));
}
void apply_offset(Ellipse& r, Vector3 d) {
  move(r.center, d);
}

void apply_offset(Polyline& r, Vector3 d) {
  for (PolylinePoint& v : r.vertices) move(v.location, d);
}

void apply_offset(Polyline2D& r, Vector3 d) {
  // Every vertex holds its own OCS z, and the elevation, which places the drawn plane, moves with
  // them.
  const Vector3 o = ocs_offset(r.normal, d);
  for (Polyline2DVertex& v : r.vertices) move(v.location, o);
  r.elevation += o.z;
}

void apply_offset(Polyline3D& r, Vector3 d) {
  for (Polyline3DVertex& v : r.vertices) move(v.location, d);
}

void apply_offset(LwPolyline& r, Vector3 d) {
  const Vector3 o = ocs_offset(r.normal, d);
  for (LwPolylineVertex& v : r.vertices) move(v.location, o.x, o.y);
  r.elevation += o.z;
}

void apply_offset(Text& r, Vector3 d) {
  const Vector3 o = ocs_offset(r.normal, d);
  move(r.insertion_point, o);
  if (r.alignment_point) move(*r.alignment_point, o);
}

void apply_offset(MText& r, Vector3 d) {
  move(r.insertion_point, d);
}

void apply_offset(Spline& r, Vector3 d) {
  for (Vector3& p : r.control_points) move(p, d);
  for (Vector3& p : r.fit_points) move(p, d);
}

void apply_offset(Helix& r, Vector3 d) {
  apply_offset(r.spline, d);
  move(r.axis_base_point, d);
  move(r.start_point, d);
}

void apply_offset(Dimension& r, Vector3 d) {
  // Every point of the dimension moves, as under a translation matrix: the world points by the
  // offset, the text midpoint, the clone insertion point and the angular arc point by the offset in
  // the dimension's object coordinates. The definition point is stored twice (here and as a kind
  // point), and both copies must stay equal.
  DimensionBase& b = r.base();
  const Vector3 o = ocs_offset(b.normal, d);
  move(b.definition_point, d);
  move(b.text_midpoint, o);
  move(b.clone_insertion_point, o);
  for_each_kind_point(r, [&](Vector3& p) { move(p, d); });
  if (auto* angular = std::get_if<Angular2LineDimension>(&r.record)) move(angular->arc_point, o);
}

void apply_offset(Hatch& r, Vector3 d) {
  const Vector3 o = ocs_offset(r.normal, d);
  r.elevation += o.z;
  for (HatchBoundaryPath& path : r.boundary_paths) {
    for (HatchEdge& edge : path.edges) {
      if (auto* line = std::get_if<HatchLineEdge>(&edge)) {
        move(line->start, o.x, o.y);
        move(line->end, o.x, o.y);
      } else if (auto* arc = std::get_if<HatchCircularArcEdge>(&edge)) {
        move(arc->center, o.x, o.y);
      } else if (auto* ellipse = std::get_if<HatchEllipticArcEdge>(&edge)) {
        move(ellipse->center, o.x, o.y);  // the major-axis end is relative and stays
      } else if (auto* spline = std::get_if<HatchSplineEdge>(&edge)) {
        for (HatchControlPoint& p : spline->control_points) {
          p.x += o.x;
          p.y += o.y;
        }
        for (Vector2& p : spline->fit_points) move(p, o.x, o.y);
      } else if (auto* poly = std::get_if<HatchPolylineEdge>(&edge)) {
        for (HatchPolylineVertex& v : poly->vertices) {
          v.x += o.x;
          v.y += o.y;
        }
      }
    }
  }
  for (Vector2& p : r.seed_points) move(p, o.x, o.y);
  // The pattern's lines start at points of the plane too; the lines between them and their dashes
  // are directions and lengths, which a move leaves.
  for (HatchPatternLine& line : r.pattern_lines) move(line.base_point, o.x, o.y);
}

void apply_offset(Solid& r, Vector3 d) {
  const Vector3 o = ocs_offset(r.normal, d);
  move(r.first_corner, o);
  move(r.second_corner, o);
  move(r.third_corner, o);
  move(r.fourth_corner, o);
}

void apply_offset(Face3D& r, Vector3 d) {
  move(r.first_corner, d);
  move(r.second_corner, d);
  move(r.third_corner, d);
  move(r.fourth_corner, d);
}

void apply_offset(Insert& r, Vector3 d) {
  // By way of world coordinates: to world, add the offset, back by the dot products.
  const Matrix3 frame = drawn_frame(r.normal);
  r.insertion_point = frame.to_object(frame.to_world(r.insertion_point) + d);
  for (Attribute& a : r.attributes) apply_offset(a, d);
}

void apply_offset(Block& r, Vector3 d) {
  move(r.base_point, d);
}
void apply_offset(BlockEnd&, Vector3) {}
void apply_offset(Ray& r, Vector3 d) {
  move(r.base_point, d);
}
void apply_offset(Viewport& r, Vector3 d) {
  move(r.center, d);
}

// The MTEXT of a multi-line attribute is what is drawn of it: it moves with the attribute.
void apply_offset(AttributeDefinition& r, Vector3 d) {
  const Vector3 o = ocs_offset(r.normal, d);
  move(r.insertion_point, o);
  move(r.alignment_point, o);
  if (r.mtext) apply_offset(*r.mtext, d);
}

void apply_offset(Attribute& r, Vector3 d) {
  const Vector3 o = ocs_offset(r.normal, d);
  move(r.insertion_point, o);
  move(r.alignment_point, o);
  if (r.mtext) apply_offset(*r.mtext, d);
}

void apply_offset(Leader& r, Vector3 d) {
  // The block and annotation offsets are vectors between points, which a move leaves as they are.
  for (Vector3& p : r.vertices) move(p, d);
}

void apply_offset(MultiLeader& r, Vector3 d) {
  MultiLeaderContext& c = r.context;
  move(c.content_base_point, d);
  move(c.text_location, d);
  move(c.block_content_location, d);
  move(c.plane_origin, d);
  for (MultiLeaderRoot& root : c.roots) {
    move(root.connection_point, d);
    move_breaks(root.breaks, d);
    for (MultiLeaderLine& line : root.lines) {
      for (Vector3& p : line.vertices) move(p, d);
      move_breaks(line.breaks, d);
    }
  }
}

void apply_offset(MLine& r, Vector3 d) {
  move(r.start_point, d);
  for (MLineVertex& v : r.vertices) move(v.position, d);
}

void apply_offset(Mesh& r, Vector3 d) {
  for (Vector3& p : r.vertices) move(p, d);
}

void apply_offset(RasterImage& r, Vector3 d) {
  move(r.insertion_point, d);
}

void apply_offset(Solid3D& r, Vector3 d) {
  move_modeler(r.acis, r.wires, r.silhouettes, r.reference_point, d);
}
void apply_offset(Surface& r, Vector3 d) {
  move_modeler(r.acis, r.wires, r.silhouettes, r.reference_point, d);
}

void apply_offset(Table& r, Vector3 d) {
  move(r.insertion_point, d);
}
void apply_offset(Tolerance& r, Vector3 d) {
  move(r.insertion_point, d);
}

void apply_offset(PolyfaceMesh& r, Vector3 d) {
  for (PolyfaceVertex& v : r.vertices) move(v.location, d);
}

void apply_offset(Wipeout& r, Vector3 d) {
  move(r.insertion_point, d);
}
void apply_offset(Shape& r, Vector3 d) {
  move(r.insertion_point, ocs_offset(r.normal, d));
}
void apply_offset(Underlay& r, Vector3 d) {
  move(r.insertion_point, d);
}
void apply_offset(SequenceEnd&, Vector3) {}

void apply_offset(Ole2Frame& r, Vector3 d) {
  move(r.upper_left, d);
  move(r.lower_right, d);
}

void apply_offset(PolygonMesh& r, Vector3 d) {
  for (PolygonMeshVertex& v : r.vertices) move(v.location, d);
}

void apply_offset(Light& r, Vector3 d) {
  move(r.position, d);
  move(r.target, d);
}

void apply_offset(SectionLine& r, Vector3 d) {
  // A segment's first three reals are its point; its direction does not move.
  for (SectionLineSegment& s : r.segments) {
    move(s.first_point, d.x, d.y);
    s.second_point.x += d.z;
  }
  move(r.start_point, d.x, d.y);
  move(r.end_point, d.x, d.y);
}

void apply_offset(DrawingView& r, Vector3 d) {
  move(r.first_corner, d.x, d.y);
  move(r.second_corner, d.x, d.y);
  move(r.base_point, d.x, d.y);
}

void apply_offset(ExtendedEntity& r, Vector3 d) {
  // By kind: the points each kind stores; the point clouds all their placement points.
  auto* section = std::get_if<SectionObjectData>(&r.data);
  auto* arc_text = std::get_if<ArcAlignedTextData>(&r.data);
  auto* rtext = std::get_if<RTextData>(&r.data);
  auto* marker = std::get_if<GeoPositionMarkerData>(&r.data);
  auto* cloud = std::get_if<PointCloudData>(&r.data);
  auto* cloud_ex = std::get_if<PointCloudExData>(&r.data);
  if (r.kind == ExtendedEntityKind::SectionObject && section) {
    for (Vector3& p : section->vertices) move(p, d);
    for (Vector3& p : section->back_line_vertices) move(p, d);
  } else if (r.kind == ExtendedEntityKind::ArcAlignedText && arc_text) {
    move(arc_text->center, d);
  } else if (r.kind == ExtendedEntityKind::RText && rtext) {
    move(rtext->insertion_point, d);
  } else if (r.kind == ExtendedEntityKind::GeoPositionMarker && marker) {
    move(marker->position, d);
    if (marker->notes) apply_offset(*marker->notes, d);  // the embedded text moves with its marker
  } else if (r.kind == ExtendedEntityKind::PointCloud && cloud) {
    for (Vector3& p : cloud->points) move(p, d);
  } else if (r.kind == ExtendedEntityKind::PointCloudEx && cloud_ex) {
    for (Vector3& p : cloud_ex->points) move(p, d);
  }
}

void apply_offset(UnknownEntity&, Vector3) {}

void Entity::translate(Vector3 offset) {
  // The document's pass that makes block geometry relative to its base point leaves section lines
  // and drawing views where they are; their own translate operation moves them.
  if (kind() == EntityKind::SectionLine || kind() == EntityKind::DrawingView) return;
  std::visit([&](auto& slot) { apply_offset(unbox(slot), offset); }, static_cast<EntityVariant&>(*this));
}

}  // namespace korvidan
