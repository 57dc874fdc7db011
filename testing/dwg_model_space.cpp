#include "testing/dwg_model_space.h"

#include <set>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"

namespace orvane::testing {

using namespace korvidan;

namespace {

// Kinds whose DWG readers come later: their records may stay unknown entities meanwhile, and are
// counted under their type either way.
const std::set<std::string, std::less<>> kKindsKeptUnknown = {
    "3DSOLID", "REGION", "BODY", "VIEWPORT", "ACAD_TABLE", "LIGHT", "ACAD_PROXY_ENTITY"};

// The DXF type of an unknown entity: by its fixed code, or by the class of the drawing whose
// internal code it carries, or the name it keeps.
std::string unknown_dxf_type(const UnknownEntity& unknown, const Document& document) {
  static const std::map<int16_t, std::string_view> kFixed = {
      {34, "VIEWPORT"}, {37, "REGION"}, {38, "3DSOLID"}, {39, "BODY"}, {498, "ACAD_PROXY_ENTITY"}};
  if (const auto fixed = kFixed.find(unknown.dwg_type); fixed != kFixed.end())
    return std::string(fixed->second);
  if (unknown.dwg_type < 0) {
    for (const ClassRecord& c : document.classes.records) {
      if (class_type_code(c.dxf_name) == unknown.dwg_type) return c.dxf_name;
    }
  }
  return unknown.class_name.str();
}

// The DXF type a converted entity is written under. An unknown entity of a kind whose reader comes
// later counts under its type; any other unknown entity under "unknown" and its type, so that the
// comparison shows it.
std::string model_space_dxf_type(const Entity& entity, const Document& document) {
  switch (entity.kind()) {
    case EntityKind::Point:
      return "POINT";
    case EntityKind::Line:
      return "LINE";
    case EntityKind::Circle:
      return "CIRCLE";
    case EntityKind::Arc:
      return "ARC";
    case EntityKind::Ellipse:
      return "ELLIPSE";
    case EntityKind::Polyline:
    case EntityKind::Polyline2D:
    case EntityKind::Polyline3D:
    case EntityKind::PolygonMesh:
    case EntityKind::PolyfaceMesh:
      return "POLYLINE";
    case EntityKind::LwPolyline:
      return "LWPOLYLINE";
    case EntityKind::Text:
      return "TEXT";
    case EntityKind::MText:
      return "MTEXT";
    case EntityKind::Spline:
      return "SPLINE";
    case EntityKind::Helix:
      return "HELIX";
    case EntityKind::Dimension: {
      const DimensionKind kind = entity.get<kind_index(EntityKind::Dimension)>().kind();
      if (kind == DimensionKind::ArcDimension) return "ARC_DIMENSION";
      if (kind == DimensionKind::LargeRadial) return "LARGE_RADIAL_DIMENSION";
      return "DIMENSION";
    }
    case EntityKind::Hatch:
      return entity.get<kind_index(EntityKind::Hatch)>().is_mpolygon ? "MPOLYGON" : "HATCH";
    case EntityKind::Solid:
      return entity.get<kind_index(EntityKind::Solid)>().is_trace ? "TRACE" : "SOLID";
    case EntityKind::Face3D:
      return "3DFACE";
    case EntityKind::Insert:
      return entity.get<kind_index(EntityKind::Insert)>().is_minsert ? "MINSERT" : "INSERT";
    case EntityKind::Ray:
      return "RAY";
    case EntityKind::XLine:
      return "XLINE";
    case EntityKind::Viewport:
      return "VIEWPORT";
    case EntityKind::AttributeDefinition:
      return "ATTDEF";
    case EntityKind::Attribute:
      return "ATTRIB";
    case EntityKind::Leader:
      return "LEADER";
    case EntityKind::MultiLeader:
      return "MULTILEADER";
    case EntityKind::MLine:
      return "MLINE";
    case EntityKind::Mesh:
      return "MESH";
    case EntityKind::RasterImage:
      return "IMAGE";
    case EntityKind::Solid3D:
      return "3DSOLID";
    case EntityKind::Region:
      return "REGION";
    case EntityKind::Body:
      return "BODY";
    case EntityKind::Table:
      return "ACAD_TABLE";
    case EntityKind::Tolerance:
      return "TOLERANCE";
    case EntityKind::Wipeout:
      return "WIPEOUT";
    case EntityKind::Shape:
      return "SHAPE";
    case EntityKind::Ole2Frame:
      return "OLE2FRAME";
    case EntityKind::Light:
      return "LIGHT";
    case EntityKind::ExtendedEntity: {
      const ExtendedEntity& extended = entity.get<kind_index(EntityKind::ExtendedEntity)>();
      if (extended.kind == ExtendedEntityKind::ProxyEntity || extended.kind == ExtendedEntityKind::Generic) {
        return "ACAD_PROXY_ENTITY";
      }
      switch (extended.kind) {
        case ExtendedEntityKind::Camera:
          return "CAMERA";
        case ExtendedEntityKind::SectionObject:
          return "SECTIONOBJECT";
        case ExtendedEntityKind::ArcAlignedText:
          return "ARCALIGNEDTEXT";
        case ExtendedEntityKind::RText:
          return "RTEXT";
        case ExtendedEntityKind::GeoPositionMarker:
          return "GEOPOSITIONMARKER";
        case ExtendedEntityKind::PointCloud:
          return "POINTCLOUD";
        case ExtendedEntityKind::PointCloudEx:
          return "POINTCLOUDEX";
        case ExtendedEntityKind::LayoutPrintConfig:
          return "LAYOUTPRINTCONFIG";
        default:
          return "extended entity " + std::to_string(static_cast<uint64_t>(extended.kind));
      }
    }
    case EntityKind::UnknownEntity: {
      std::string type = unknown_dxf_type(entity.get<kind_index(EntityKind::UnknownEntity)>(), document);
      return kKindsKeptUnknown.contains(type) ? type : "unknown " + type;
    }
    default:
      return "kind " + std::to_string(kind_index(entity.kind()));
  }
}

}  // namespace

// Model-space entities by DXF type: those owned by the model space's block record, without the
// BLOCK and ENDBLK records that frame the space (DXF keeps those in its BLOCKS section).
std::map<std::string, std::size_t> dwg_model_space_counts(const Document& document) {
  std::map<std::string, std::size_t> counts;
  const Handle model = document.header.model_space_block_handle;
  for (const SharedEntity& entity : document.entities) {
    if (entity->common().owner != model) continue;
    if (entity->kind() == EntityKind::Block || entity->kind() == EntityKind::BlockEnd) continue;
    ++counts[model_space_dxf_type(*entity, document)];
  }
  return counts;
}

}  // namespace orvane::testing
