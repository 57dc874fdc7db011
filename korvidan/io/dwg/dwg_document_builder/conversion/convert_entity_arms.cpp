// The arms of the entity path, one per internal type code: the reader of the record's kind, then
// the rules by which its plain record becomes the document's entity.

#include <cmath>
#include <string>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/curves.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/inserts_polylines.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// A scale factor of (nearly) zero would make the block vanish and its transform singular.
double nonzero_scale(double value) {
  // The limit is on the size, so a mirroring scale of -1 passes unchanged, while 0 and -1e-13 both
  // become +1e-12.
  return std::abs(value) < 1e-12 ? 1e-12 : value;
}

// The curve types of old-style polylines: quadratic and cubic B-spline and Bezier, else none.
uint8_t curve_type(uint16_t value) {
  // For example, 6 stays 6, while 7 and 300 give 0. The value is tested before it is narrowed, so
  // a large number can't wrap round to a valid type.
  return value == 5 || value == 6 || value == 8 ? static_cast<uint8_t>(value) : 0;
}

// Builds the part that INSERT and MINSERT have in common. It takes over the common data, so
// callers read the handle from insert.common afterwards. It reads nothing from the record, which
// leaves the streams where the record reader stopped for the attribute links that follow.
Insert make_insert(RecordConversion& c, const rd::InsertData& data, EntityCommon common) {
  Insert insert(std::string(block_name_for_handle(c.context, data.block_handle).view()),
                data.insertion_point);
  // The constructor needs a std::string, so it gets a copy of the name. The field is then set from
  // the same lookup without that conversion.
  insert.block_name = block_name_for_handle(c.context, data.block_handle);
  insert.common = std::move(common);
  insert.x_scale = nonzero_scale(data.scale.x);
  insert.y_scale = nonzero_scale(data.scale.y);
  insert.z_scale = nonzero_scale(data.scale.z);
  insert.rotation = data.rotation;
  insert.normal = data.extrusion;
  return insert;
}

// Takes the links by value so that the list of owned handles can be moved rather than copied. The
// first and last vertex handles go along unchanged, and the same form serves the attributes of an
// INSERT.
OwnedRecordLinks owned_record_links(rd::PolylineLinks links) {
  return OwnedRecordLinks{std::move(links.owned), links.first_vertex, links.last_vertex};
}

// A POLYLINE's record ends with the handles of what follows it.
void add_pending_polyline(RecordConversion& c, Handle handle, Entity entity, int32_t owned_object_count) {
  // Call this after the fields of the record have been read, since the links come from the same
  // record and the count is one of those fields. The polyline is set aside with its links instead
  // of being pushed, because its vertices are separate records that are collected by owner in
  // vertices_by_owner.
  rd::PolylineLinks links = rd::read_polyline_links(c.record, c.format_class(), owned_object_count);
  c.out.pending_polylines.push_back({handle, std::move(entity), owned_record_links(std::move(links))});
}

// An INSERT or MINSERT with attributes names them after its block handle as a POLYLINE names its
// vertices (its owned records from R2004, the first and last of its chain before), then its SEQEND;
// the post pass orders the attributes by them.
void add_attribute_links(RecordConversion& c, Handle insert, bool has_attributes, int32_t owned_count) {
  // Without attributes nothing is read, so the next handle read from the record is still the one
  // after the block handle.
  if (!has_attributes) return;
  rd::PolylineLinks links = rd::read_polyline_links(c.record, c.format_class(), owned_count);
  // If the handle of the insert is already present, try_emplace keeps the earlier links.
  c.out.attribute_links.try_emplace(insert, owned_record_links(std::move(links)));
}

// Each case reads the record, moves the common data into a new entity and pushes it. There is no
// result to tell whether a case matched, so convert_entity_arm asks is_curve_code first. After a
// match, common is moved from and must not be used again.
void convert_curves(RecordConversion& c, EntityCommon& common) {
  switch (c.code) {
    case type_code::kArc: {
      const rd::ArcData data = rd::read_arc(c.record);
      Arc arc;
      arc.common = std::move(common);
      arc.center = data.center;
      arc.radius = data.radius;
      arc.start_angle = data.start_angle;
      arc.end_angle = data.end_angle;
      arc.thickness = data.thickness;
      arc.normal = data.extrusion;
      push_entity(c, Entity(std::move(arc)));
      return;
    }
    case type_code::kCircle: {
      const rd::CircleData data = rd::read_circle(c.record);
      Circle circle;
      circle.common = std::move(common);
      circle.center = data.center;
      circle.radius = data.radius;
      circle.thickness = data.thickness;
      circle.normal = data.extrusion;
      push_entity(c, Entity(std::move(circle)));
      return;
    }
    case type_code::kLine: {
      const rd::LineData data = rd::read_line(c.record, c.format_class());
      Line line;
      line.common = std::move(common);
      line.start = data.start;
      line.end = data.end;
      line.thickness = data.thickness;
      line.normal = data.extrusion;
      push_entity(c, Entity(std::move(line)));
      return;
    }
    case type_code::kPoint: {
      const rd::PointData data = rd::read_point(c.record);
      Point point;
      point.common = std::move(common);
      point.location = data.position;
      point.thickness = data.thickness;
      point.normal = data.extrusion;
      point.x_axis_angle = data.x_axis_angle;
      push_entity(c, Entity(std::move(point)));
      return;
    }
    case type_code::kFace3d: {
      const rd::Face3dData data = rd::read_face3d(c.record, c.format_class());
      // The four corners keep the order of the record, which the edges depend on: the bits of
      // invisible_edges number the edges by it.
      Face3D face(data.corners[0], data.corners[1], data.corners[2], data.corners[3]);
      face.common = std::move(common);
      face.invisible_edges = static_cast<uint8_t>(data.invisible_edges);
      push_entity(c, Entity(std::move(face)));
      return;
    }
    case type_code::kSolid:
    case type_code::kTrace: {
      const rd::SolidData data = rd::read_solid(c.record);
      // The record holds flat corners and one elevation for the four of them. A corner (1, 2) with
      // elevation 3 becomes (1, 2, 3), with the extrusion kept separately as the normal.
      const auto corner = [&](int i) {
        const Vector2& p = data.corners[static_cast<std::size_t>(i)];
        return Vector3{p.x, p.y, data.elevation};
      };
      Solid solid(corner(0), corner(1), corner(2), corner(3));
      solid.common = std::move(common);
      solid.thickness = data.thickness;
      solid.normal = data.extrusion;
      // SOLID and TRACE share one record layout and one entity type, so this flag is what keeps
      // them apart in the document.
      solid.is_trace = c.code == type_code::kTrace;
      push_entity(c, Entity(std::move(solid)));
      return;
    }
    case type_code::kShape: {
      const rd::ShapeData data = rd::read_shape(c.record);
      Shape shape;
      shape.common = std::move(common);
      shape.insertion_point = data.insertion_point;
      shape.size = data.scale;
      shape.rotation = data.rotation;
      shape.width_factor = data.width_factor;
      shape.oblique_angle = data.oblique_angle;
      shape.thickness = data.thickness;
      shape.shape_number = data.shape_number;
      shape.normal = data.extrusion;
      shape.style_handle = data.style_handle;
      push_entity(c, Entity(std::move(shape)));
      return;
    }
    case type_code::kEllipse: {
      const rd::EllipseData data = rd::read_ellipse(c.record);
      Ellipse ellipse;
      ellipse.common = std::move(common);
      ellipse.center = data.center;
      ellipse.major_axis = data.major_axis;
      ellipse.normal = data.extrusion;
      ellipse.ratio = data.axis_ratio;
      ellipse.start_parameter = data.start_parameter;
      ellipse.end_parameter = data.end_parameter;
      push_entity(c, Entity(std::move(ellipse)));
      return;
    }
    case type_code::kRay:
    case type_code::kXLine: {  // the direction is normalised by the record's constructor
      const rd::RayData data = rd::read_ray(c.record);
      Ray ray(data.base_point, data.direction);
      ray.common = std::move(common);
      // Both kinds are stored as the C++ type Ray, so the type alone can't choose the alternative
      // of Entity. The index does, and it must match the type code or a ray would turn into a
      // construction line.
      if (c.code == type_code::kRay) {
        push_entity(c, Entity(std::in_place_index<kind_index(EntityKind::Ray)>, std::move(ray)));
      } else {
        push_entity(c, Entity(std::in_place_index<kind_index(EntityKind::XLine)>, std::move(ray)));
      }
      return;
    }
    // Reached only if is_curve_code accepts a code that has no case here. The record would then
    // count as converted although no entity was pushed, so the two lists must change together.
    default:
      return;
  }
}

// Must name the same codes as the cases of convert_curves. A code missing here goes on to the
// other arms and never reaches its case there.
bool is_curve_code(InternalTypeCode code) {
  switch (code) {
    case type_code::kArc:
    case type_code::kCircle:
    case type_code::kLine:
    case type_code::kPoint:
    case type_code::kFace3d:
    case type_code::kSolid:
    case type_code::kTrace:
    case type_code::kShape:
    case type_code::kEllipse:
    case type_code::kRay:
    case type_code::kXLine:
      return true;
    default:
      return false;
  }
}

// INSERT, MINSERT, the old-style polylines and their vertices, and LWPOLYLINE.
bool convert_inserts_and_polylines(RecordConversion& c, EntityCommonData& data, EntityCommon& common) {
  switch (c.code) {
    case type_code::kInsert: {
      const rd::InsertData record = rd::read_insert(c.record, c.format_class());
      // The common data moves into the insert here, which is why the handle is taken from
      // insert.common below.
      Insert insert = make_insert(c, record, std::move(common));
      // From R2004 the count of the attributes follows the has-attributes bit, as in a MINSERT.
      const int32_t owned_count = record.has_attributes && c.format_class() >= DwgFormatClass::R2004
                                      ? c.record.data.read_bit_long()
                                      : 0;
      add_attribute_links(c, insert.common.handle, record.has_attributes, owned_count);
      // A view-representation block reference carries the handle of its view representation after
      // those of the block reference.
      const auto raw_name = c.context.class_dxf_names.find(static_cast<int16_t>(c.raw_type));
      if (raw_name != c.context.class_dxf_names.end() && is_view_rep_block_reference(raw_name->second)) {
        // Handles are read in sequence, so this must stay after add_attribute_links. Read earlier,
        // it would take the first attribute handle when there are attributes.
        insert.view_rep_handle = c.record.read_handle().value;
      }
      push_entity(c, Entity(std::move(insert)));
      return true;
    }
    case type_code::kMinsert: {
      // The MINSERT reader delivers the attribute count with its record, so unlike in the INSERT
      // case no separate read is needed here.
      const rd::MInsertData record = rd::read_minsert(c.record, c.format_class());
      Insert insert = make_insert(c, record, std::move(common));
      insert.column_count = record.column_count;
      insert.row_count = record.row_count;
      insert.column_spacing = record.column_spacing;
      insert.row_spacing = record.row_spacing;
      insert.is_minsert = true;
      add_attribute_links(c, insert.common.handle, record.has_attributes, record.owned_attribute_count);
      push_entity(c, Entity(std::move(insert)));
      return true;
    }
    case type_code::kVertex2d: {
      const rd::Vertex2dData record = rd::read_vertex_2d(c.record, c.format_class());
      Vertex2DRecord vertex;
      vertex.handle = common.handle;
      // The link to the next vertex is worked out from the vertex's own handle, while data.owner
      // chooses the list it is filed in.
      vertex.next = next_in_chain(c, data, common.handle);
      vertex.location = record.point;
      vertex.start_width = record.start_width;
      vertex.end_width = record.end_width;
      vertex.bulge = record.bulge;
      vertex.tangent_direction = record.tangent_direction;
      vertex.vertex_id = record.vertex_id;
      vertex.flags = record.flags;
      // The subscript creates the list on the first vertex of an owner. The polyline's own record
      // therefore need not have been converted before its vertices.
      c.out.vertices_by_owner[data.owner].emplace_back(std::move(vertex));
      return true;
    }
    // The three kinds share one layout and one record type. The type code is not stored with the
    // vertex; its flags and its owner go along instead.
    case type_code::kVertex3d:
    case type_code::kVertexMesh:
    case type_code::kVertexPface: {
      const rd::Vertex3dData record = rd::read_vertex_3d(c.record);
      Vertex3DRecord vertex;
      vertex.handle = common.handle;
      vertex.next = next_in_chain(c, data, common.handle);
      vertex.location = record.point;
      vertex.flags = record.flags;
      // Moved last, after the handle has been used for the chain link. A 2D vertex does not keep
      // its common data, but this one and the face record do.
      vertex.common = std::move(common);
      c.out.vertices_by_owner[data.owner].emplace_back(std::move(vertex));
      return true;
    }
    // A face goes into the same list as the vertices of its mesh, so that list can hold different
    // record types, in the order in which the records were converted.
    case type_code::kVertexPfaceFace: {
      const rd::PfaceFaceData record = rd::read_pface_face(c.record);
      FaceRecord face;
      face.handle = common.handle;
      face.next = next_in_chain(c, data, common.handle);
      face.vertex_indices = record.indices;
      face.common = std::move(common);
      c.out.vertices_by_owner[data.owner].emplace_back(std::move(face));
      return true;
    }
    case type_code::kPolyline2d: {
      const rd::Polyline2dData record = rd::read_polyline_2d(c.record, c.format_class());
      Polyline2D polyline;
      // Copied before common is moved into the polyline, since it also identifies the pending
      // entry.
      const Handle handle = common.handle;
      polyline.common = std::move(common);
      polyline.flags = record.flags;
      polyline.curve_type = curve_type(record.curve_type);
      polyline.default_start_width = record.start_width;
      polyline.default_end_width = record.end_width;
      polyline.thickness = record.thickness;
      polyline.elevation = record.elevation;
      polyline.normal = record.extrusion;
      // The owned object count comes from the record just read and is handed on because the reader
      // of the links needs it.
      add_pending_polyline(c, handle, Entity(std::move(polyline)), record.owned_object_count);
      return true;
    }
    case type_code::kPolyline3d: {
      const rd::Polyline3dData record = rd::read_polyline_3d(c.record, c.format_class());
      Polyline3D polyline;
      const Handle handle = common.handle;
      polyline.common = std::move(common);
      // Only the lowest bit means closed, so a value of 3 is closed and 2 is open.
      polyline.closed = (record.closed_flags & 1) != 0;
      polyline.curve_type = curve_type(record.curve_type_flags);
      polyline.spline_fit = record.curve_type_flags != 0;
      add_pending_polyline(c, handle, Entity(std::move(polyline)), record.owned_object_count);
      return true;
    }
    case type_code::kPolylinePface: {  // the counts are not kept; the vertex records give them
      const rd::PolyfaceMeshData record = rd::read_polyface_mesh(c.record, c.format_class());
      PolyfaceMesh mesh;
      const Handle handle = common.handle;
      mesh.common = std::move(common);
      add_pending_polyline(c, handle, Entity(std::move(mesh)), record.owned_object_count);
      return true;
    }
    case type_code::kPolylineMesh: {
      const rd::PolygonMeshData record = rd::read_polygon_mesh(c.record, c.format_class());
      PolygonMesh mesh;
      const Handle handle = common.handle;
      mesh.common = std::move(common);
      // The 3D-polyline and polyface bits do not belong to a mesh.
      mesh.flags = record.flags & 0xB7;
      // The smooth surface types of a mesh use the same numbers 5, 6 and 8 as the curve types, so
      // the same filter applies.
      mesh.surface_type = curve_type(record.curve_type);
      mesh.m_count = record.m_vertex_count;
      mesh.n_count = record.n_vertex_count;
      mesh.m_density = record.m_density;
      mesh.n_density = record.n_density;
      add_pending_polyline(c, handle, Entity(std::move(mesh)), record.owned_object_count);
      return true;
    }
    case type_code::kLwPolyline: {
      // Not const, so that the vertices can be moved out below. They are part of this record,
      // which is why the polyline is pushed at once instead of waiting with the old-style ones.
      rd::LwPolylineData record = rd::read_lwpolyline(c.record, c.format_class(), false);
      LwPolyline polyline;
      polyline.common = std::move(common);
      // These are the bits of the binary record, not those of the DXF flags, where closed is 1 and
      // plinegen is 128. A value of 768 (512 + 256) sets both.
      polyline.closed = (record.flags & 512) != 0;
      polyline.plinegen = (record.flags & 256) != 0;
      polyline.constant_width = record.constant_width;
      polyline.elevation = record.elevation;
      polyline.thickness = record.thickness;
      polyline.normal = record.normal;
      polyline.vertices = std::move(record.vertices);
      push_entity(c, Entity(std::move(polyline)));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Gives the handle of the next record in an owner's chain. From R2004 the owner lists its records,
// so there is no chain and the result is 0. Before that, a stored link is used as it is; without
// one the next record is taken to have the following handle, so 0x2A leads to 0x2B.
Handle next_in_chain(const RecordConversion& c, const EntityCommonData& data, Handle own) {
  if (c.format_class() >= DwgFormatClass::R2004) return 0;
  if (data.next_entity) return *data.next_entity;
  return own + 1;
}

// Offers the record to one arm after another and returns true as soon as one takes it. On true,
// common may have been moved from.
bool convert_entity_arm(RecordConversion& c, EntityCommonData& data, EntityCommon& common) {
  if (is_curve_code(c.code)) {
    convert_curves(c, common);
    return true;
  }
  // The || stops at the first arm that returns true, so a record is not converted twice. This
  // relies on an arm returning false before it reads from the record or moves common, as the later
  // arms use both.
  if (convert_inserts_and_polylines(c, data, common) || convert_text_arm(c, data, common) ||
      convert_dimension_arm(c, common) || convert_hatch_arm(c, common) || convert_leader_arm(c, common) ||
      convert_spline_mesh_arm(c, common) || convert_image_ole_arm(c, common) ||
      convert_viewport_arm(c, common) || convert_modeler_arm(c, data, common) ||
      convert_table_entity_arm(c, common) || convert_proxy_light_arm(c, common)) {
    return true;
  }
  switch (c.code) {
    case type_code::kBlock: {  // the name is all the record holds
      Block block(c.record.read_text(), Vector3{});
      block.common = std::move(common);
      push_entity(c, Entity(std::move(block)));
      return true;
    }
    case type_code::kEndblk:
      push_entity(c, Entity(BlockEnd{std::move(common)}));
      return true;
    case type_code::kSeqend:  // only the link from its polyline
      // Filed by owner and not pushed as an entity. If an owner has more than one SEQEND, the last
      // one converted replaces the earlier ones.
      c.out.seqend_by_owner.insert_or_assign(data.owner, common.handle);
      return true;
    default:
      return false;
  }
}

}  // namespace korvidan
