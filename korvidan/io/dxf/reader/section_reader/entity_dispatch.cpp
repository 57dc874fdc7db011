// The choice of an entity record reader by the record name, shared by the ENTITIES and BLOCKS
// sections. Names are compared exactly (case matters); a name without a reader of its own is kept
// as an UnknownEntity.
#include <algorithm>
#include <array>
#include <string>

#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/mtext.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

namespace {

enum class RecordReader : uint8_t {
  Point,
  Line,
  Ray,
  XLine,
  Circle,
  Arc,
  Ellipse,
  Text,
  AttributeDefinition,
  Attribute,
  MText,
  Insert,
  LwPolyline,
  Polyline,
  SequenceEnd,
  Solid,
  Trace,
  Face3D,
  Shape,
  Spline,
  Helix,
  Mesh,
  Hatch,
  MultiPolygon,
  Dimension,
  ArcDimension,
  Tolerance,
  Leader,
  MLine,
  Viewport,
  Light,
  Solid3D,
  Region,
  Body,
  Image,
  Wipeout,
  Underlay,
  Ole2Frame,
  Table,
  MultiLeader,
  Unknown,
};

struct NamedReader {
  std::string_view name;
  RecordReader reader;
};

constexpr std::array kReaders = {
    NamedReader{"LINE", RecordReader::Line},
    NamedReader{"CIRCLE", RecordReader::Circle},
    NamedReader{"ARC", RecordReader::Arc},
    NamedReader{"LWPOLYLINE", RecordReader::LwPolyline},
    NamedReader{"TEXT", RecordReader::Text},
    NamedReader{"INSERT", RecordReader::Insert},
    NamedReader{"ELLIPSE", RecordReader::Ellipse},
    NamedReader{"MTEXT", RecordReader::MText},
    NamedReader{"POLYLINE", RecordReader::Polyline},
    NamedReader{"POINT", RecordReader::Point},
    NamedReader{"ATTDEF", RecordReader::AttributeDefinition},
    NamedReader{"ATTRIB", RecordReader::Attribute},
    NamedReader{"3DLINE", RecordReader::Line},
    NamedReader{"RAY", RecordReader::Ray},
    NamedReader{"XLINE", RecordReader::XLine},
    NamedReader{"ACDBVIEWREPBLOCKREFERENCE", RecordReader::Insert},
    NamedReader{"SEQEND", RecordReader::SequenceEnd},
    // Solids, curves, hatches and dimensions.
    NamedReader{"SOLID", RecordReader::Solid},
    NamedReader{"TRACE", RecordReader::Trace},
    NamedReader{"3DFACE", RecordReader::Face3D},
    NamedReader{"SHAPE", RecordReader::Shape},
    NamedReader{"SPLINE", RecordReader::Spline},
    NamedReader{"HELIX", RecordReader::Helix},
    NamedReader{"MESH", RecordReader::Mesh},
    NamedReader{"HATCH", RecordReader::Hatch},
    NamedReader{"MPOLYGON", RecordReader::MultiPolygon},
    NamedReader{"DIMENSION", RecordReader::Dimension},
    NamedReader{"ARC_DIMENSION", RecordReader::ArcDimension},
    NamedReader{"LARGE_RADIAL_DIMENSION", RecordReader::ArcDimension},
    NamedReader{"TOLERANCE", RecordReader::Tolerance},
    NamedReader{"LEADER", RecordReader::Leader},
    NamedReader{"MLINE", RecordReader::MLine},
    NamedReader{"VIEWPORT", RecordReader::Viewport},
    NamedReader{"LIGHT", RecordReader::Light},
    NamedReader{"3DSOLID", RecordReader::Solid3D},
    NamedReader{"REGION", RecordReader::Region},
    NamedReader{"BODY", RecordReader::Body},
    NamedReader{"IMAGE", RecordReader::Image},
    NamedReader{"WIPEOUT", RecordReader::Wipeout},
    NamedReader{"PDFUNDERLAY", RecordReader::Underlay},
    NamedReader{"DWFUNDERLAY", RecordReader::Underlay},
    NamedReader{"DGNUNDERLAY", RecordReader::Underlay},
    NamedReader{"OLE2FRAME", RecordReader::Ole2Frame},
    NamedReader{"ACAD_TABLE", RecordReader::Table},
    NamedReader{"TABLE", RecordReader::Table},
    NamedReader{"MULTILEADER", RecordReader::MultiLeader},
    NamedReader{"MLEADER", RecordReader::MultiLeader},
};

// The records kept as one extended record, each name exactly as written.
constexpr std::array<std::string_view, 36> kExtendedEntityNames = {
    "LOAD",
    "JUMP",
    "RTEXT",
    "CAMERA",
    "FORMAT",
    "Format",
    "REPEAT",
    "ENDREP",
    "OLEFRAME",
    "POINTCLOUD",
    "POINTCLOUDEX",
    "XYGRIPENTITY",
    "SECTIONOBJECT",
    "ARCALIGNEDTEXT",
    "POSITIONMARKER",
    "ACDBPOINTCLOUD",
    "FLIPGRIPENTITY",
    "NAVISWORKSMODEL",
    "POLARGRIPENTITY",
    "ACDBPOINTCLOUDEX",
    "LINEARGRIPENTITY",
    "GEOPOSITIONMARKER",
    "ACAD_PROXY_ENTITY",
    "LAYOUTPRINTCONFIG",
    "XYPARAMETERENTITY",
    "COORDINATION_MODEL",
    "ROTATIONGRIPENTITY",
    "FLIPPARAMETERENTITY",
    "POINTPARAMETERENTITY",
    "VISIBILITYGRIPENTITY",
    "LINEARPARAMETERENTITY",
    "ROTATIONPARAMETERENTITY",
    "ALIGNMENTPARAMETERENTITY",
    "BASEPOINTPARAMETERENTITY",
    "VISIBILITYPARAMETERENTITY",
    "BLOCKANGULARCONSTRAINTPARAMETERENTITY",
};

// Classes of other applications kept as generic records in ENTITIES, compared after full
// upper-casing.
constexpr std::array<std::string_view, 6> kGenericEntityNames = {
    "WALL", "MCSDBOBJECT", "NOTEPOSITION", "SPDSLEVELMARK", "SPDSRELATIONMARK", "ACAD_PROXY_ENTITY_WRAPPER",
};

bool is_surface_name(std::string_view name) {
  constexpr std::array<std::string_view, 7> kSurfaceNames = {
      "SURFACE",         "PLANESURFACE", "EXTRUDEDSURFACE", "LOFTEDSURFACE",
      "REVOLVEDSURFACE", "SWEPTSURFACE", "NURBSURFACE",
  };
  return std::find(kSurfaceNames.begin(), kSurfaceNames.end(), name) != kSurfaceNames.end();
}

bool is_extended_entity_name(std::string_view name) {
  return std::find(kExtendedEntityNames.begin(), kExtendedEntityNames.end(), name) !=
         kExtendedEntityNames.end();
}

bool is_generic_entity_name(std::string_view name) {
  const std::string upper = unicode_upper(name);
  return std::find(kGenericEntityNames.begin(), kGenericEntityNames.end(), upper) !=
         kGenericEntityNames.end();
}

RecordReader reader_for(std::string_view name) {
  for (const NamedReader& entry : kReaders) {
    if (entry.name == name) return entry.reader;
  }
  return RecordReader::Unknown;
}

// Wraps a reader's record in its entity kind.
template <EntityKind K, class Record>
Result<std::optional<Entity>> wrap(Result<Record>&& record) {
  if (!record) return std::unexpected(std::move(record.error()));
  return std::optional<Entity>(std::in_place, std::in_place_index<kind_index(K)>, std::move(*record));
}

}  // namespace

Result<std::optional<Entity>> read_entity_record(DxfCodeReader& reader, std::string_view name,
                                                 EntitySection section, ReaderNotes& notes,
                                                 DwgVersion version) {
  switch (reader_for(name)) {
    case RecordReader::Point:
      return wrap<EntityKind::Point>(read_point(reader));
    case RecordReader::Line:
      return wrap<EntityKind::Line>(read_line(reader));
    case RecordReader::Ray:
      return wrap<EntityKind::Ray>(read_ray_or_xline(reader));
    case RecordReader::XLine:
      return wrap<EntityKind::XLine>(read_ray_or_xline(reader));
    case RecordReader::Circle:
      return wrap<EntityKind::Circle>(read_circle(reader));
    case RecordReader::Arc:
      return wrap<EntityKind::Arc>(read_arc(reader));
    case RecordReader::Ellipse:
      return wrap<EntityKind::Ellipse>(read_ellipse(reader));
    case RecordReader::Text:
      return wrap<EntityKind::Text>(read_text(reader));
    case RecordReader::AttributeDefinition:
      return wrap<EntityKind::AttributeDefinition>(read_attdef(reader));
    case RecordReader::Attribute:
      return wrap<EntityKind::Attribute>(read_attrib(reader));
    case RecordReader::MText:
      return wrap<EntityKind::MText>(read_mtext(reader));
    case RecordReader::Insert:
      return wrap<EntityKind::Insert>(read_insert(reader, notes));
    case RecordReader::LwPolyline:
      return wrap<EntityKind::LwPolyline>(read_lwpolyline(reader));
    case RecordReader::Polyline: {
      Result<Entity> polyline = read_polyline(reader, notes);
      if (!polyline) return std::unexpected(std::move(polyline.error()));
      return std::optional<Entity>(std::move(*polyline));
    }
    case RecordReader::SequenceEnd: {
      // A SEQEND whose POLYLINE or INSERT did not take it adds nothing.
      Result<void> skipped = skip_record_groups(reader);
      if (!skipped) return std::unexpected(std::move(skipped.error()));
      return std::optional<Entity>();
    }
    case RecordReader::Solid:
      return wrap<EntityKind::Solid>(read_solid(reader));
    case RecordReader::Trace: {
      Result<Solid> trace = read_solid(reader);
      if (trace) trace->is_trace = true;
      return wrap<EntityKind::Solid>(std::move(trace));
    }
    case RecordReader::Face3D:
      return wrap<EntityKind::Face3D>(read_face3d(reader));
    case RecordReader::Shape:
      return wrap<EntityKind::Shape>(read_shape(reader));
    case RecordReader::Spline:
      return wrap<EntityKind::Spline>(read_spline(reader));
    case RecordReader::Helix:
      return wrap<EntityKind::Helix>(read_helix(reader));
    case RecordReader::Mesh:
      return wrap<EntityKind::Mesh>(read_mesh(reader));
    case RecordReader::Hatch:
      return wrap<EntityKind::Hatch>(read_hatch(reader, false));
    case RecordReader::MultiPolygon:
      return wrap<EntityKind::Hatch>(read_hatch(reader, true));
    case RecordReader::Dimension:
      return wrap<EntityKind::Dimension>(read_dimension(reader));
    case RecordReader::ArcDimension:
      return wrap<EntityKind::Dimension>(read_arc_dimension(reader, name));
    case RecordReader::Tolerance:
      return wrap<EntityKind::Tolerance>(read_tolerance(reader));
    case RecordReader::Leader:
      return wrap<EntityKind::Leader>(read_leader(reader));
    case RecordReader::MLine:
      return wrap<EntityKind::MLine>(read_mline(reader));
    case RecordReader::Viewport:
      return wrap<EntityKind::Viewport>(read_viewport(reader));
    case RecordReader::Light:
      // A block keeps LIGHT as an unknown record.
      if (section == EntitySection::Blocks) break;
      return wrap<EntityKind::Light>(read_light(reader));
    case RecordReader::Solid3D:
      return wrap<EntityKind::Solid3D>(read_solid3d(reader));
    case RecordReader::Region:
      return wrap<EntityKind::Region>(read_modeler_body(reader));
    case RecordReader::Body:
      return wrap<EntityKind::Body>(read_modeler_body(reader));
    case RecordReader::Image:
      return wrap<EntityKind::RasterImage>(read_image(reader));
    case RecordReader::Wipeout:
      return wrap<EntityKind::Wipeout>(read_wipeout(reader));
    case RecordReader::Underlay:
      return wrap<EntityKind::Underlay>(read_underlay(reader, name));
    case RecordReader::Ole2Frame:
      return wrap<EntityKind::Ole2Frame>(read_ole2frame(reader));
    case RecordReader::Table:
      return wrap<EntityKind::Table>(read_table_entity(reader, notes));
    case RecordReader::MultiLeader:
      return wrap<EntityKind::MultiLeader>(read_multileader(reader));
    case RecordReader::Unknown:
      break;
  }
  if (section == EntitySection::Entities && is_surface_name(name)) {
    return wrap<EntityKind::Surface>(read_surface_entity(reader, name, version));
  }
  if (section == EntitySection::Blocks && name == "SECTIONLINE") {
    return wrap<EntityKind::SectionLine>(read_section_line(reader));
  }
  if (section == EntitySection::Blocks && name == "DRAWINGVIEW") {
    return wrap<EntityKind::DrawingView>(read_drawing_view(reader));
  }
  if (is_extended_entity_name(name)) {
    Result<std::optional<ExtendedEntity>> extended = read_extended_entity(reader, name);
    if (!extended) return std::unexpected(std::move(extended.error()));
    if (*extended) {
      return std::optional<Entity>(std::in_place, std::in_place_index<kind_index(EntityKind::ExtendedEntity)>,
                                   std::move(**extended));
    }
  }
  if (section == EntitySection::Entities && is_generic_entity_name(name)) {
    return wrap<EntityKind::ExtendedEntity>(read_generic_extended_entity(reader, name));
  }
  if (section == EntitySection::Entities) {
    std::string note = "Entity not supported, read as UnknownEntity: ";
    note += name;
    push_reader_note(notes, kNoteUnsupported, std::move(note));
  }
  return wrap<EntityKind::UnknownEntity>(read_unknown_entity(reader, name));
}

std::string failed_record_note(std::string_view name, const Error& error) {
  std::string note = "Entity record ";
  note += name;
  note += " skipped: ";
  note += error.to_string();
  return note;
}

}  // namespace korvidan
