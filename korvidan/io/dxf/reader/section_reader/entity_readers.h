#pragma once

// The DXF entity record readers of the ENTITIES and BLOCKS sections, and the dispatch that chooses
// one by the record name. Every record reader starts behind the record's group 0 and stops at the
// next group 0, which it gives back to the code reader, or at the end of the stream, which ends the
// record as it stands. Errors are those of the code reader, passed on unchanged.

#include <optional>
#include <string>
#include <string_view>

#include "korvidan/document/diagnostics.h"
#include "korvidan/entities/entity.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan {

// POINT, LINE and 3DLINE, RAY and XLINE (the caller chooses the kind), CIRCLE, ARC, ELLIPSE.
[[nodiscard]] Result<Point> read_point(DxfCodeReader& reader);
[[nodiscard]] Result<Line> read_line(DxfCodeReader& reader);
[[nodiscard]] Result<Ray> read_ray_or_xline(DxfCodeReader& reader);
[[nodiscard]] Result<Circle> read_circle(DxfCodeReader& reader);
[[nodiscard]] Result<Arc> read_arc(DxfCodeReader& reader);
[[nodiscard]] Result<Ellipse> read_ellipse(DxfCodeReader& reader);

// TEXT, ATTDEF and ATTRIB.
[[nodiscard]] Result<Text> read_text(DxfCodeReader& reader);
[[nodiscard]] Result<AttributeDefinition> read_attdef(DxfCodeReader& reader);
[[nodiscard]] Result<Attribute> read_attrib(DxfCodeReader& reader);

// INSERT (and ACDBVIEWREPBLOCKREFERENCE) with the ATTRIB records and the SEQEND that follow it when
// its group 66 says so. An ATTRIB that cannot be read is passed over with a note: it costs only
// itself, not the INSERT and its other attributes.
[[nodiscard]] Result<Insert> read_insert(DxfCodeReader& reader, ReaderNotes& notes);
// Drops the groups of a record up to the next group 0 (given back) or the end of the stream.
[[nodiscard]] Result<void> skip_record_groups(DxfCodeReader& reader);
// Reads the groups of a SEQEND record up to the next group 0 (given back) or the end of the stream
// and returns its handle (group 5; 0 when it has none): the record that closes a polyline's
// vertices or an insert's attributes, which a DWG read names too.
[[nodiscard]] Result<Handle> read_seqend_handle(DxfCodeReader& reader);

// LWPOLYLINE; POLYLINE with its VERTEX records and SEQEND, as one of the four polyline kinds.
// Nothing of a POLYLINE is lost without a note in `notes`: a VERTEX that fails to read is skipped
// with a note (only an I/O error fails the polyline), and face records, which a polygon mesh or a 3D
// polyline cannot hold, are dropped with one note per polyline that counts them. Every other VERTEX
// is a vertex of the polyline's kind, a polyface vertex in a mesh or 3D polyline included.
[[nodiscard]] Result<LwPolyline> read_lwpolyline(DxfCodeReader& reader);
[[nodiscard]] Result<Entity> read_polyline(DxfCodeReader& reader, ReaderNotes& notes);

// A record of a name no reader knows: its common data, its name as read and the groups the common
// code did not take.
[[nodiscard]] Result<UnknownEntity> read_unknown_entity(DxfCodeReader& reader, std::string_view name);

// The ENDBLK record that closes a block definition: its handle (5) and layer (8) in a fresh
// EntityCommon; every other group is dropped.
[[nodiscard]] Result<EntityCommon> read_block_end(DxfCodeReader& reader);

// The extended entity records (parameter and grip entities, camera, section object, point clouds,
// proxy entities, format and sequence-control records and the others that the document keeps as
// an ExtendedEntity), chosen by the record name with its ASCII letters upper-cased. None, without
// reading a group, for a name that is none of them.
[[nodiscard]] Result<std::optional<ExtendedEntity>> read_extended_entity(DxfCodeReader& reader,
                                                                         std::string_view name);
// A record of another application's class kept as a generic record: its layer, colour and line
// weight and its common groups applied, every other group kept as a typed value under its
// subclass marker.
[[nodiscard]] Result<ExtendedEntity> read_generic_extended_entity(DxfCodeReader& reader,
                                                                  std::string_view name);

// SURFACE and its six named kinds (the kind from the upper-cased name). Profiles, paths and
// revolved entities stored as DWG bit data are decoded by the layout of `version`.
[[nodiscard]] SurfaceKind surface_kind_from_name(std::string_view name);
[[nodiscard]] Result<Surface> read_surface_entity(DxfCodeReader& reader, std::string_view name,
                                                  DwgVersion version);
// SECTIONLINE and DRAWINGVIEW, which block definitions hold.
[[nodiscard]] Result<SectionLine> read_section_line(DxfCodeReader& reader);
[[nodiscard]] Result<DrawingView> read_drawing_view(DxfCodeReader& reader);

// SOLID and TRACE (the caller sets the trace flag), 3DFACE, SHAPE.
[[nodiscard]] Result<Solid> read_solid(DxfCodeReader& reader);
[[nodiscard]] Result<Face3D> read_face3d(DxfCodeReader& reader);
[[nodiscard]] Result<Shape> read_shape(DxfCodeReader& reader);

// SPLINE, HELIX and MESH.
[[nodiscard]] Result<Spline> read_spline(DxfCodeReader& reader);
[[nodiscard]] Result<Helix> read_helix(DxfCodeReader& reader);
[[nodiscard]] Result<Mesh> read_mesh(DxfCodeReader& reader);

// HATCH, and MPOLYGON with `multi_polygon` set. A path, edge or list whose fixed group order is
// broken fails the record with a "Parse error".
[[nodiscard]] Result<Hatch> read_hatch(DxfCodeReader& reader, bool multi_polygon);

// DIMENSION of every kind chosen by group 70; ARC_DIMENSION (the name in any letter case) and
// LARGE_RADIAL_DIMENSION (any other name).
[[nodiscard]] Result<Dimension> read_dimension(DxfCodeReader& reader);
[[nodiscard]] Result<Dimension> read_arc_dimension(DxfCodeReader& reader, std::string_view name);

// TOLERANCE and LEADER.
[[nodiscard]] Result<Tolerance> read_tolerance(DxfCodeReader& reader);
[[nodiscard]] Result<Leader> read_leader(DxfCodeReader& reader);

// MLINE, VIEWPORT, and LIGHT (ENTITIES only).
[[nodiscard]] Result<MLine> read_mline(DxfCodeReader& reader);
[[nodiscard]] Result<Viewport> read_viewport(DxfCodeReader& reader);
[[nodiscard]] Result<Light> read_light(DxfCodeReader& reader);

// 3DSOLID (keeping its group 2), and BODY and REGION: the SAT text of the model, decoded.
[[nodiscard]] Result<Solid3D> read_solid3d(DxfCodeReader& reader);
[[nodiscard]] Result<Solid3D> read_modeler_body(DxfCodeReader& reader);

// IMAGE, WIPEOUT, the underlays (DWFUNDERLAY and DGNUNDERLAY by name, PDF for any other name) and
// OLE2FRAME with its payload parsed.
[[nodiscard]] Result<RasterImage> read_image(DxfCodeReader& reader);
[[nodiscard]] Result<Wipeout> read_wipeout(DxfCodeReader& reader);
[[nodiscard]] Result<Underlay> read_underlay(DxfCodeReader& reader, std::string_view name);
[[nodiscard]] Result<Ole2Frame> read_ole2frame(DxfCodeReader& reader);

// ACAD_TABLE and TABLE. A row count beyond the table model's grid bound is cut to it with a
// "table-grid-clamped" note in `notes`.
[[nodiscard]] Result<Table> read_table_entity(DxfCodeReader& reader, ReaderNotes& notes);

// MULTILEADER and MLEADER, with the context block they carry.
[[nodiscard]] Result<MultiLeader> read_multileader(DxfCodeReader& reader);

// Which section's name table the dispatch uses.
enum class EntitySection : uint8_t { Entities, Blocks };

// Reads one record whose name was just read and gives back its entity, or none when the record adds
// nothing (a stray SEQEND). A name without a reader of its own becomes an UnknownEntity; in ENTITIES
// the note "Entity not supported, read as UnknownEntity: " with the name goes to `notes` first.
// `version` is the document's, for the records that carry DWG bit data.
[[nodiscard]] Result<std::optional<Entity>> read_entity_record(DxfCodeReader& reader, std::string_view name,
                                                               EntitySection section, ReaderNotes& notes,
                                                               DwgVersion version = DwgVersion::Unknown);

// The note for a record that failed to read: "Entity record <name> skipped: <error>".
std::string failed_record_note(std::string_view name, const Error& error);

}  // namespace korvidan
