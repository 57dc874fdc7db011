/*
 * Picks the library reader for one record, runs it and drops the decoded values, so that what is
 * left is the DXF type name and the record's read position after the fields. Fixed type codes are
 * handled in decode_entity_record, class numbers go on from there to decode_class_entity by name,
 * and class objects have their own entry, decode_object_record. The name tables tell which type a
 * code is counted under without touching a record; they stand apart from the branches that read,
 * so a change to one has to be carried over to the other.
 */
#include "testing/entity_reader_dispatch.h"

#include <algorithm>
#include <iterator>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/curves.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/hatches.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/images.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/inserts_polylines.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/leaders.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mlines_meshes.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/modeler_geometry.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/proxies_lights.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/splines.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/tables.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/texts.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/viewports.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/block_visibility.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/geodata_material.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_content.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_styles.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/visual_styles.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"

namespace orvane::testing {

namespace r = korvidan::object_reader;
namespace tc = korvidan::type_code;

namespace {

// The position in the array is cast straight to SurfaceKind, so the names must stand in the order
// of its enumerators: "PLANESURFACE" is found at index 1 and gives the kind with value 1.
// Inserting a name in the middle would shift each kind after it.
std::optional<korvidan::SurfaceKind> surface_kind_of_name(std::string_view name) {
  constexpr std::string_view kSurfaces[] = {"SURFACE",       "PLANESURFACE",    "EXTRUDEDSURFACE",
                                            "LOFTEDSURFACE", "REVOLVEDSURFACE", "SWEPTSURFACE",
                                            "NURBSURFACE"};
  for (std::size_t i = 0; i < std::size(kSurfaces); ++i) {
    if (kSurfaces[i] == name) return static_cast<korvidan::SurfaceKind>(i);
  }
  return std::nullopt;
}

// Compares the name before reading anything, and the first match decides the reader. The returned
// name is the caller's own view, not a literal, so a result from here must not outlive the string
// that holds the class name.
std::optional<DecodedEntity> decode_class_entity(korvidan::ObjectRecordReader& record, std::string_view name,
                                                 korvidan::DwgFormatClass fc, korvidan::DwgVersion version) {
  // Both kinds go through one reader; only the returned name still tells them apart.
  if (name == "IMAGE" || name == "WIPEOUT") {
    (void)r::read_raster_image(record, fc);
    return DecodedEntity{name};
  }
  if (name == "PDFUNDERLAY" || name == "DWFUNDERLAY" || name == "DGNUNDERLAY") {
    (void)r::read_underlay(record);
    return DecodedEntity{name};
  }
  // R14 keeps these two as classes.
  if (name == "LWPOLYLINE") {
    (void)r::read_lwpolyline(record, fc, false);
    return DecodedEntity{name};
  }
  // HATCH and MPOLYGON share read_hatch, and the last argument is what tells the reader which of
  // the two it has: false here, true for MPOLYGON.
  if (name == "HATCH") {
    (void)r::read_hatch(record, fc, false);
    return DecodedEntity{name};
  }
  if (name == "OLE2FRAME") {
    (void)r::read_ole2frame(record, fc);
    return DecodedEntity{name};
  }
  if (name == "MULTILEADER") {
    (void)r::read_multileader(record, fc, version);
    return DecodedEntity{name};
  }
  if (name == "ARC_DIMENSION") {
    (void)r::read_arc_dimension(record, fc);
    return DecodedEntity{name};
  }
  if (name == "LARGE_RADIAL_DIMENSION") {
    (void)r::read_large_radial_dimension(record, fc);
    return DecodedEntity{name};
  }
  if (name == "HELIX") {
    // The helix fields after the spline are the conversion's: two BL, three 3BD, three BD, a B
    // and an RC.
    (void)r::read_spline(record, version);
    // A reference, not a copy: these reads go on from the bit where read_spline stopped, and they
    // move the position the caller sees. The fields are packed without byte alignment and have
    // varying lengths, so leaving one out or changing the order would misread those after it.
    korvidan::BitReader& data = record.data;
    for (int i = 0; i < 2; ++i) (void)data.read_bit_long();
    for (int i = 0; i < 3; ++i) (void)data.read_3bd_point();
    for (int i = 0; i < 3; ++i) (void)data.read_bit_double();
    (void)data.read_bit();
    (void)data.read_raw_char();
    return DecodedEntity{name};
  }
  if (name == "MESH") {
    (void)r::read_mesh(record);
    return DecodedEntity{name};
  }
  if (name == "MPOLYGON") {
    (void)r::read_hatch(record, fc, true);
    return DecodedEntity{name};
  }
  if (name == "ARCALIGNEDTEXT") {
    (void)r::read_arc_aligned_text(record);
    return DecodedEntity{name};
  }
  if (name == "RTEXT") {
    (void)r::read_rtext(record);
    return DecodedEntity{name};
  }
  if (name == "GEOPOSITIONMARKER" || name == "POSITIONMARKER") {
    (void)r::read_geo_position_marker(record, version);
    return DecodedEntity{name};
  }
  // One test covers the seven surface names, and the kind found goes on to the reader, so a plain
  // "SURFACE" passes the first enumerator and "NURBSURFACE" the one with value 6.
  if (const std::optional<korvidan::SurfaceKind> kind = surface_kind_of_name(name)) {
    (void)r::read_surface(record, fc, version, false, *kind);
    return DecodedEntity{name};
  }
  if (name == "ACAD_TABLE") {
    (void)r::read_table_entity(record, fc, version);
    return DecodedEntity{name};
  }
  if (name == "LIGHT") {
    // The corpus drawings do not use international lighting units.
    (void)r::read_light(record, false);
    return DecodedEntity{name};
  }
  if (name == "CAMERA") {
    (void)r::read_camera(record);
    return DecodedEntity{name};
  }
  if (name == "SECTIONOBJECT") {
    (void)r::read_section_object(record);
    return DecodedEntity{name};
  }
  // The class may carry either spelling, and the result keeps the one that was given, so the two
  // are counted separately.
  if (name == "POINTCLOUD" || name == "ACDBPOINTCLOUD") {
    (void)r::read_point_cloud(record, version);
    return DecodedEntity{name};
  }
  if (name == "POINTCLOUDEX" || name == "ACDBPOINTCLOUDEX") {
    (void)r::read_point_cloud_ex(record);
    return DecodedEntity{name};
  }
  if (name == "NAVISWORKSMODEL" || name == "COORDINATION_MODEL") {
    (void)r::read_navisworks_model(record);
    return DecodedEntity{name};
  }
  // No name matched, so no field was read and the record stands where the caller left it.
  return std::nullopt;
}

}  // namespace

namespace {

// Indexed by type code, so each entry's position matters: 17 is "ARC", 19 is "LINE" and 47, the
// last, is "MLINE". Codes that share a DXF type repeat its name, as 20 to 26 do with "DIMENSION".
// An empty string marks a code that is counted under no type; it must stay in place to keep the
// later entries at their codes.
constexpr std::string_view kFixed[] = {
    "",          "TEXT",      "ATTRIB",    "ATTDEF",   "",          "",          "",          "INSERT",
    "INSERT",    "",          "VERTEX",    "VERTEX",   "VERTEX",    "VERTEX",    "VERTEX",    "POLYLINE",
    "POLYLINE",  "ARC",       "CIRCLE",    "LINE",     "DIMENSION", "DIMENSION", "DIMENSION", "DIMENSION",
    "DIMENSION", "DIMENSION", "DIMENSION", "POINT",    "3DFACE",    "POLYLINE",  "POLYLINE",  "SOLID",
    "TRACE",     "SHAPE",     "VIEWPORT",  "ELLIPSE",  "SPLINE",    "REGION",    "3DSOLID",   "BODY",
    "RAY",       "XLINE",     "",          "OLEFRAME", "MTEXT",     "LEADER",    "TOLERANCE", "MLINE"};
// Names matched exactly against a class's DXF name. LWPOLYLINE and HATCH stand here although they
// also have fixed codes, because a record can reach them through a class number too. Each name
// needs its branch in decode_class_entity, or its records would be counted under a type that
// decodes to none.
constexpr std::string_view kClasses[] = {"IMAGE",          "WIPEOUT",
                                         "PDFUNDERLAY",    "DWFUNDERLAY",
                                         "DGNUNDERLAY",    "MULTILEADER",
                                         "ARC_DIMENSION",  "LARGE_RADIAL_DIMENSION",
                                         "HELIX",          "MESH",
                                         "MPOLYGON",       "ARCALIGNEDTEXT",
                                         "RTEXT",          "GEOPOSITIONMARKER",
                                         "POSITIONMARKER", "LWPOLYLINE",
                                         "HATCH",          "SURFACE",
                                         "PLANESURFACE",   "EXTRUDEDSURFACE",
                                         "LOFTEDSURFACE",  "REVOLVEDSURFACE",
                                         "SWEPTSURFACE",   "NURBSURFACE",
                                         "ACAD_TABLE"};
// The proxy and the class entities of the readers of proxies, point clouds, sections, lights,
// cameras and coordination models.
constexpr std::string_view kMiscClasses[] = {
    "LIGHT",        "CAMERA",           "SECTIONOBJECT",   "POINTCLOUD",         "ACDBPOINTCLOUD",
    "POINTCLOUDEX", "ACDBPOINTCLOUDEX", "NAVISWORKSMODEL", "COORDINATION_MODEL", "ACAD_PROXY_ENTITY"};

}  // namespace

bool entity_dxf_name_is_read(std::string_view dxf_name) {
  // The fixed table holds empty strings for its gaps, so without this test an empty name would be
  // found there and reported as read.
  if (dxf_name.empty()) return false;
  return std::find(std::begin(kFixed), std::end(kFixed), dxf_name) != std::end(kFixed) ||
         std::find(std::begin(kClasses), std::end(kClasses), dxf_name) != std::end(kClasses) ||
         std::find(std::begin(kMiscClasses), std::end(kMiscClasses), dxf_name) != std::end(kMiscClasses);
}

// Tries the fixed table first, then the four fixed codes that lie beyond it, then the class names.
// The class name is looked at only for class numbers; for a code such as 19 the answer is "LINE"
// whatever name is passed in.
std::optional<std::string_view> entity_dxf_name(int16_t type_code, std::string_view class_dxf_name) {
  if (type_code >= 0 && static_cast<std::size_t>(type_code) < std::size(kFixed)) {
    const std::string_view name = kFixed[static_cast<std::size_t>(type_code)];
    // A gap in the table ends the search here: code 0 gives none, even when a class name is
    // passed.
    if (name.empty()) return std::nullopt;
    return name;
  }
  if (type_code == tc::kOle2Frame) return "OLE2FRAME";
  if (type_code == tc::kLwPolyline) return "LWPOLYLINE";
  if (type_code == tc::kHatch) return "HATCH";
  if (type_code == tc::kProxyEntity) return "ACAD_PROXY_ENTITY";
  // What is left below the first class number is a fixed code without a reader here, or a negative
  // one; neither has a class to look up.
  if (type_code < tc::kFirstClassNumber) return std::nullopt;
  for (const std::string_view name : kClasses) {
    // Gives back the table's own view rather than the argument, so the result stays valid after
    // the caller's string is gone.
    if (name == class_dxf_name) return name;
  }
  for (const std::string_view name : kMiscClasses) {
    if (name == class_dxf_name) return name;
  }
  return std::nullopt;
}

// Fixed codes are decoded in the switch, and only a code without a case goes on to the class name.
// The format class and version are passed on to the readers whose layout depends on them, so they
// must be those of the file the record came from.
std::optional<DecodedEntity> decode_entity_record(korvidan::ObjectRecordReader& record, int16_t type_code,
                                                  std::string_view class_dxf_name,
                                                  korvidan::DwgFormatClass fc, korvidan::DwgVersion version) {
  switch (type_code) {
    case tc::kText:
      (void)r::read_text(record, fc);
      return DecodedEntity{"TEXT"};
    case tc::kAttrib:
      (void)r::read_attribute(record, fc, version);
      return DecodedEntity{"ATTRIB"};
    case tc::kAttdef:
      (void)r::read_attribute_definition(record, fc, version);
      return DecodedEntity{"ATTDEF"};
    case tc::kInsert: {
      // From R2004 an insert with attributes counts them after its own fields (the conversion's).
      if (r::read_insert(record, fc).has_attributes && fc >= korvidan::DwgFormatClass::R2004) {
        (void)record.data.read_bit_long();
      }
      return DecodedEntity{"INSERT"};
    }
    // An insert with rows and columns has its own code and reader but is counted as a plain
    // INSERT, as in the fixed table.
    case tc::kMinsert:
      (void)r::read_minsert(record, fc);
      return DecodedEntity{"INSERT"};
    case tc::kVertex2d:
      (void)r::read_vertex_2d(record, fc);
      return DecodedEntity{"VERTEX"};
    // Three vertex kinds share one reader; the face record of a polyface mesh holds other fields
    // and has its own case below.
    case tc::kVertex3d:
    case tc::kVertexMesh:
    case tc::kVertexPface:
      (void)r::read_vertex_3d(record);
      return DecodedEntity{"VERTEX"};
    case tc::kVertexPfaceFace:
      (void)r::read_pface_face(record);
      return DecodedEntity{"VERTEX"};
    case tc::kPolyline2d:
      (void)r::read_polyline_2d(record, fc);
      return DecodedEntity{"POLYLINE"};
    case tc::kPolyline3d:
      (void)r::read_polyline_3d(record, fc);
      return DecodedEntity{"POLYLINE"};
    case tc::kArc:
      (void)r::read_arc(record);
      return DecodedEntity{"ARC"};
    case tc::kCircle:
      (void)r::read_circle(record);
      return DecodedEntity{"CIRCLE"};
    case tc::kLine:
      (void)r::read_line(record, fc);
      return DecodedEntity{"LINE"};
    case tc::kDimensionOrdinate:
      (void)r::read_dimension_ordinate(record, fc);
      return DecodedEntity{"DIMENSION"};
    case tc::kDimensionLinear:
      (void)r::read_dimension_linear(record, fc);
      return DecodedEntity{"DIMENSION"};
    case tc::kDimensionAligned:
      (void)r::read_dimension_aligned(record, fc);
      return DecodedEntity{"DIMENSION"};
    case tc::kDimensionAng3Pt:
      (void)r::read_dimension_angular_3point(record, fc);
      return DecodedEntity{"DIMENSION"};
    case tc::kDimensionAng2Ln:
      (void)r::read_dimension_angular_2line(record, fc);
      return DecodedEntity{"DIMENSION"};
    // Radius and diameter dimensions share one reader, and neither the call nor the returned name
    // tells which code came in.
    case tc::kDimensionRadius:
    case tc::kDimensionDiameter:
      (void)r::read_dimension_radial(record, fc);
      return DecodedEntity{"DIMENSION"};
    case tc::kPoint:
      (void)r::read_point(record);
      return DecodedEntity{"POINT"};
    case tc::kFace3d:
      (void)r::read_face3d(record, fc);
      return DecodedEntity{"3DFACE"};
    case tc::kPolylinePface:
      (void)r::read_polyface_mesh(record, fc);
      return DecodedEntity{"POLYLINE"};
    case tc::kPolylineMesh:
      (void)r::read_polygon_mesh(record, fc);
      return DecodedEntity{"POLYLINE"};
    case tc::kSolid:
      (void)r::read_solid(record);
      return DecodedEntity{"SOLID"};
    // A trace is read with the solid's reader, and only the name differs.
    case tc::kTrace:
      (void)r::read_solid(record);
      return DecodedEntity{"TRACE"};
    case tc::kShape:
      (void)r::read_shape(record);
      return DecodedEntity{"SHAPE"};
    case tc::kViewport:
      (void)r::read_viewport(record, fc);
      return DecodedEntity{"VIEWPORT"};
    case tc::kRegion:
    case tc::kSolid3d:
    case tc::kBody:
      // A data-store record (R2013+) reads the same fields as one whose empty flag is set.
      (void)r::read_modeler_geometry(record, fc, version, false, false);
      // The three codes share a reader but not a name, so the name is taken from the fixed table:
      // 37 gives "REGION", 38 "3DSOLID" and 39 "BODY".
      return DecodedEntity{kFixed[static_cast<std::size_t>(type_code)]};
    case tc::kEllipse:
      (void)r::read_ellipse(record);
      return DecodedEntity{"ELLIPSE"};
    case tc::kSpline:
      (void)r::read_spline(record, version);
      return DecodedEntity{"SPLINE"};
    case tc::kRay:
      (void)r::read_ray(record);
      return DecodedEntity{"RAY"};
    // Rays and construction lines are read alike, so only the returned name keeps them apart.
    case tc::kXLine:
      (void)r::read_ray(record);
      return DecodedEntity{"XLINE"};
    case tc::kOleFrame:
      (void)r::read_ole_frame(record, fc);
      return DecodedEntity{"OLEFRAME"};
    case tc::kMText:
      (void)r::read_mtext(record, fc, version);
      return DecodedEntity{"MTEXT"};
    case tc::kLeader:
      (void)r::read_leader(record, fc, version);
      return DecodedEntity{"LEADER"};
    case tc::kTolerance:
      (void)r::read_tolerance(record, fc);
      return DecodedEntity{"TOLERANCE"};
    case tc::kMLine:
      (void)r::read_mline(record);
      return DecodedEntity{"MLINE"};
    case tc::kOle2Frame:
      (void)r::read_ole2frame(record, fc);
      return DecodedEntity{"OLE2FRAME"};
    case tc::kLwPolyline:
      (void)r::read_lwpolyline(record, fc, false);
      return DecodedEntity{"LWPOLYLINE"};
    case tc::kHatch:
      (void)r::read_hatch(record, fc, false);
      return DecodedEntity{"HATCH"};
    case tc::kProxyEntity:
      (void)r::read_proxy_entity(record, fc, version, {}, record.own_handle);
      return DecodedEntity{"ACAD_PROXY_ENTITY"};
    default:
      break;
  }
  // Only class numbers may go on by name. A fixed code without a case ends here with nothing read,
  // even if a class name was passed along with it.
  if (type_code < tc::kFirstClassNumber) return std::nullopt;
  return decode_class_entity(record, class_dxf_name, fc, version);
}

// Goes by the class name alone, with no type code, so the caller has to look up the class first.
// The name is compared before any read: false means that the record's position has not moved.
bool decode_object_record(korvidan::ObjectRecordReader& record, std::string_view name,
                          korvidan::DwgFormatClass fc, korvidan::DwgVersion version) {
  if (name == "MLEADERSTYLE") {
    (void)r::read_mleader_style(record, fc, version);
    return true;
  }
  if (name == "VISUALSTYLE") {
    (void)r::read_visual_style(record, fc, version);
    return true;
  }
  if (name == "TABLESTYLE") {
    (void)r::read_table_style(record, fc);
    return true;
  }
  if (name == "TABLECONTENT") {
    (void)r::read_table_content(record, fc);
    return true;
  }
  // Both spellings lead to the same reader, and as the result is only true, the caller cannot see
  // which one matched.
  if (name == "GEODATA" || name == "ACDBGEODATA") {
    (void)r::read_geodata(record);
    return true;
  }
  if (name == "MATERIAL") {
    (void)r::read_material(record, fc);
    return true;
  }
  if (name == "BLOCKVISIBILITYPARAMETER") {
    (void)r::read_block_visibility_parameter(record);
    return true;
  }
  // The multileader context reader starts after a short header, so a bit short, a bit and a handle
  // are read here first; without them it would begin at the wrong bit. The handle is read through
  // the record and not through its data reader, because handles are stored apart from the data
  // bits.
  if (name == "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS") {
    (void)record.data.read_bit_short();
    (void)record.data.read_bit();
    (void)record.read_handle();
    (void)r::read_mleader_context(record, fc, true);
    return true;
  }
  return false;
}

}  // namespace orvane::testing
