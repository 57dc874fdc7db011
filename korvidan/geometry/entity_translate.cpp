// Translation of entity records by a world offset. World points move by the offset; points stored
// in the object coordinate system of a normal move by the offset expressed in that system (and the
// planar kinds raise their elevation by its normal part); directions, sizes and angles stay.
#include <type_traits>
#include <variant>

#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/transform_rules.h"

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

// A curve a surface was made from moves as an entity of its kind does.
void move_embedded(EmbeddedEntity& embedded, Vector3 d) {
  std::visit(
      [&](auto& curve) {
        if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(curve)>, UndecodedEntity>) {
          apply_offset(curve, d);
          move_extended_data(curve.common, d);
        }
      },
      embedded);
}

void move_embedded(Box<EmbeddedEntity>& embedded, Vector3 d) {
  if (embedded) move_embedded(*embedded, d);
}

void move_placement(Matrix4& placement, Vector3 d) {
  placement = matrix4_multiply(Matrix4::translation(d), placement);
}

// The points, placement matrices and curves of the parameters a surface was made with; its vectors,
// directions, angles and distances stay.
void move_surface_parameters(SurfaceParameters& parameters, Vector3 d) {
  std::visit(
      [&](auto& p) {
        using P = std::remove_cvref_t<decltype(p)>;
        if constexpr (std::is_same_v<P, ExtrudedSurfaceData>) {
          move_placement(p.sweep_options.sweep_transform, d);
          move_placement(p.sweep_options.path_transform, d);
          move_placement(p.transform, d);
          move_embedded(p.profile, d);
        } else if constexpr (std::is_same_v<P, LoftedSurfaceData>) {
          move_placement(p.transform, d);
          for (EmbeddedEntity& e : p.cross_section_entities) move_embedded(e, d);
          for (EmbeddedEntity& e : p.guide_entities) move_embedded(e, d);
          move_embedded(p.path_entity, d);
        } else if constexpr (std::is_same_v<P, RevolvedSurfaceData>) {
          move(p.axis_point, d);
          move_placement(p.transform, d);
          move_embedded(p.profile, d);
        } else if constexpr (std::is_same_v<P, SweptSurfaceData>) {
          move_embedded(p.profile, d);
          move_embedded(p.path, d);
          move_placement(p.sweep_options.sweep_transform, d);
          move_placement(p.sweep_options.path_transform, d);
          move_placement(p.profile_transform, d);
          move_placement(p.path_transform, d);
        } else if constexpr (std::is_same_v<P, NurbSurfaceData>) {
          for (std::size_t i = 0; i + 2 < p.values.size(); i += 3) {
            p.values[i] += d.x;
            p.values[i + 1] += d.y;
            p.values[i + 2] += d.z;
          }
        }
      },
      parameters);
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
  // The polyline is drawn in the plane of its elevation, whatever height its vertices hold: the
  // elevation moves, and each vertex takes it, as under any map.
  const Vector3 o = ocs_offset(r.normal, d);
  r.elevation += o.z;
  for (Polyline2DVertex& v : r.vertices) v.location = {v.location.x + o.x, v.location.y + o.y, r.elevation};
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
  move_extended_data(r.spline.common, d);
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
  for (Attribute& a : r.attributes) {
    apply_offset(a, d);
    move_extended_data(a.common, d);
  }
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
  if (r.mtext) {
    apply_offset(*r.mtext, d);
    move_extended_data(r.mtext->common, d);
  }
}

void apply_offset(Attribute& r, Vector3 d) {
  const Vector3 o = ocs_offset(r.normal, d);
  move(r.insertion_point, o);
  move(r.alignment_point, o);
  if (r.mtext) {
    apply_offset(*r.mtext, d);
    move_extended_data(r.mtext->common, d);
  }
}

void apply_offset(Leader& r, Vector3 d) {
  // The block and annotation offsets are vectors between points, which a move leaves as they are.
  for (Vector3& p : r.vertices) move(p, d);
  move(r.origin, d);
}

void apply_offset(MultiLeader& r, Vector3 d) {
  MultiLeaderContext& c = r.context;
  move(c.content_base_point, d);
  move(c.text_location, d);
  move(c.block_content_location, d);
  move(c.plane_origin, d);
  compose_placement(Matrix4::translation(d), c.block_transform);
  for (MultiLeaderRoot& root : c.roots) {
    move(root.connection_point, d);
    move_breaks(root.breaks, d);
    for (MultiLeaderLine& line : root.lines) {
      for (Vector3& p : line.vertices) move(p, d);
      move_breaks(line.breaks, d);
      for (MultiLeaderBreakGroup& group : line.break_groups) move_breaks(group.breaks, d);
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
  move_surface_parameters(r.parameters, d);
}

void apply_offset(Table& r, Vector3 d) {
  move(r.insertion_point, d);
}
void apply_offset(Tolerance& r, Vector3 d) {
  move(r.insertion_point, d);
}

void apply_offset(PolyfaceMesh& r, Vector3 d) {
  for (PolyfaceVertex& v : r.vertices) {
    move(v.location, d);
    move_extended_data(v.common, d);
  }
  for (PolyfaceFace& f : r.faces) move_extended_data(f.common, d);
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
  for (PolygonMeshVertex& v : r.vertices) {
    move(v.location, d);
    move_extended_data(v.common, d);
  }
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
  // By the data it holds: the points each kind stores; the point clouds all their placement points.
  std::visit(
      [&](auto& data) {
        using D = std::remove_cvref_t<decltype(data)>;
        if constexpr (std::is_same_v<D, SectionObjectData>) {
          for (Vector3& p : data.vertices) move(p, d);
          for (Vector3& p : data.back_line_vertices) move(p, d);
        } else if constexpr (std::is_same_v<D, ArcAlignedTextData>) {
          move(data.center, d);
        } else if constexpr (std::is_same_v<D, RTextData>) {
          move(data.insertion_point, d);
        } else if constexpr (std::is_same_v<D, GeoPositionMarkerData>) {
          move(data.position, d);
          if (data.notes) {  // the embedded text moves with its marker
            apply_offset(*data.notes, d);
            move_extended_data(data.notes->common, d);
          }
        } else if constexpr (std::is_same_v<D, CoordinationModelData>) {
          compose_placement(Matrix4::translation(d), data.transform);
        } else if constexpr (std::is_same_v<D, PointCloudData> || std::is_same_v<D, PointCloudExData>) {
          for (Vector3& p : data.points) move(p, d);
        } else if constexpr (std::is_same_v<D, AngularConstraintParameterData>) {
          move(data.first_point, d);
          move(data.second_point, d);
          for (Vector3& p : data.points) move(p, d);
        }
      },
      r.data);
}

void apply_offset(UnknownEntity&, Vector3) {}

Result<void> Entity::translate(Vector3 offset) {
  if (!all_finite(offset)) return refused_map();
  // The document's pass that makes block geometry relative to its base point leaves section lines
  // and drawing views where they are; their own translate operation moves them.
  if (kind() == EntityKind::SectionLine || kind() == EntityKind::DrawingView) return {};
  std::visit([&](auto& slot) { apply_offset(unbox(slot), offset); }, static_cast<EntityVariant&>(*this));
  move_extended_data(common_mut(), offset);
  return {};
}

}  // namespace korvidan
