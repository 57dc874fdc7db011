/*
 * Maps the DXF name of a registered class to the library's internal type code by a linear search
 * of a fixed table. The table holds its names in upper case, so class_type_code folds the incoming
 * name into a local buffer first and compares the folded form whole. Length limits taken from the
 * table turn away hopeless names before the folding and again before the search. A compile-time
 * check ties those limits to the table, so the two have to be changed together.
 */
#include "korvidan/io/dwg/dwg_document_builder/build_context.h"

#include <string>

#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

// The name views a string literal, which lives as long as the program, so an entry owns nothing.
struct NamedCode {
  std::string_view name;
  InternalTypeCode code;
};

// Every accepted name with its code. Several codes take two names; a view-representation block
// reference is read as an INSERT.
constexpr NamedCode kClassCodes[] = {
    {"ACDBVIEWREPBLOCKREFERENCE", type_code::kInsert},
    {"OLE2FRAME", type_code::kOle2Frame},
    {"LONG_TRANSACTION", type_code::kLongTransaction},
    {"LWPOLYLINE", type_code::kLwPolyline},
    {"HATCH", type_code::kHatch},
    {"XRECORD", type_code::kXRecord},
    {"ACDBPLACEHOLDER", type_code::kPlaceholder},
    {"LAYOUT", type_code::kLayout},
    {"TABLECONTENT", type_code::kTableContent},
    {"TABLESTYLE", type_code::kTableStyle},
    {"ACDBDICTIONARYWDFLT", type_code::kDictionaryWithDefault},
    {"DICTIONARYVAR", type_code::kDictionaryVar},
    {"PLOTSETTINGS", type_code::kPlotSettings},
    {"MLEADERSTYLE", type_code::kMLeaderStyle},
    {"IMAGEDEF", type_code::kImageDef},
    {"IMAGEDEF_REACTOR", type_code::kImageDefReactor},
    {"SCALE", type_code::kScale},
    {"SORTENTSTABLE", type_code::kSortEntsTable},
    {"RASTERVARIABLES", type_code::kRasterVariables},
    {"DBCOLOR", type_code::kDbColor},
    {"WIPEOUTVARIABLES", type_code::kWipeoutVariables},
    {"GEODATA", type_code::kGeoData},
    {"ACDBGEODATA", type_code::kGeoData},
    {"BLOCKVISIBILITYPARAMETER", type_code::kBlockVisibilityParameter},
    {"BLOCKREPRESENTATION", type_code::kBlockRepresentation},
    {"ACDB_BLOCKREPRESENTATION_DATA", type_code::kBlockRepresentation},
    {"SPATIALFILTER", type_code::kSpatialFilter},
    {"SPATIAL_FILTER", type_code::kSpatialFilter},
    {"PDFDEFINITION", type_code::kPdfDefinition},
    {"DWFDEFINITION", type_code::kDwfDefinition},
    {"DGNDEFINITION", type_code::kDgnDefinition},
    {"FIELD", type_code::kField},
    {"ACDBFIELD", type_code::kField},
    {"FIELDLIST", type_code::kFieldList},
    {"ACDBFIELDLIST", type_code::kFieldList},
    {"VISUALSTYLE", type_code::kVisualStyle},
    {"MATERIAL", type_code::kMaterial},
    {"OBJECT_PTR", type_code::kObjectPtr},
    {"ACAD_PROXY_ENTITY", type_code::kProxyEntity},
    {"ACAD_PROXY_OBJECT", type_code::kProxyObject},
    {"MPOLYGON", type_code::kMPolygon},
    {"POINTCLOUDEX", type_code::kPointCloudEx},
    {"ACDBPOINTCLOUDEX", type_code::kPointCloudEx},
    {"POINTCLOUD", type_code::kPointCloud},
    {"ACDBPOINTCLOUD", type_code::kPointCloud},
    {"NAVISWORKSMODEL", type_code::kNavisworksModel},
    {"COORDINATION_MODEL", type_code::kNavisworksModel},
    {"GEOPOSITIONMARKER", type_code::kGeoPositionMarker},
    {"POSITIONMARKER", type_code::kGeoPositionMarker},
    {"RTEXT", type_code::kRText},
    {"ARCALIGNEDTEXT", type_code::kArcAlignedText},
    {"SECTIONOBJECT", type_code::kSectionObject},
    {"CAMERA", type_code::kCamera},
    {"LARGE_RADIAL_DIMENSION", type_code::kLargeRadialDimension},
    {"ARC_DIMENSION", type_code::kArcDimension},
    {"LIGHT", type_code::kLight},
    {"ACAD_TABLE", type_code::kAcadTable},
    {"HELIX", type_code::kHelix},
    {"DGNUNDERLAY", type_code::kDgnUnderlay},
    {"DWFUNDERLAY", type_code::kDwfUnderlay},
    {"PDFUNDERLAY", type_code::kPdfUnderlay},
    {"NURBSURFACE", type_code::kNurbSurface},
    {"SWEPTSURFACE", type_code::kSweptSurface},
    {"REVOLVEDSURFACE", type_code::kRevolvedSurface},
    {"LOFTEDSURFACE", type_code::kLoftedSurface},
    {"EXTRUDEDSURFACE", type_code::kExtrudedSurface},
    {"PLANESURFACE", type_code::kPlaneSurface},
    {"SURFACE", type_code::kSurface},
    {"WIPEOUT", type_code::kWipeout},
    {"MULTILEADER", type_code::kMultiLeader},
    {"MESH", type_code::kMesh},
    {"IMAGE", type_code::kImage},
};

// Set by "MESH", at 4 bytes.
constexpr std::size_t kShortestClassName = 4;
// Set by "ACDB_BLOCKREPRESENTATION_DATA", at 29 bytes. The limit on the name before upper-casing
// derives from it: 4 * 29 = 116 bytes.
constexpr std::size_t kLongestClassName = 29;

// Runs in the compiler over the whole table. An entry outside the limits could never be found,
// because class_type_code drops names of that length before it searches.
constexpr bool lengths_in_bounds() {
  for (const NamedCode& entry : kClassCodes) {
    if (entry.name.size() < kShortestClassName || entry.name.size() > kLongestClassName) return false;
  }
  return true;
}
// Adding a name of 30 bytes stops the build here until kLongestClassName is raised. The check does
// not notice limits that are wider than the table needs.
static_assert(lengths_in_bounds());

}  // namespace

std::optional<InternalTypeCode> class_type_code(std::string_view dxf_name) {
  // A character takes at most four bytes and its upper case at least one (a dotless i becomes
  // "I"), so a name longer than this cannot become a table name.
  if (dxf_name.size() > 4 * kLongestClassName) return std::nullopt;
  std::string upper;
  // Only a starting capacity: upper-casing can change the byte length of a name.
  upper.reserve(dxf_name.size());
  append_unicode_upper(upper, dxf_name);
  // Tests the folded length, the one that has to equal a table name's. An empty name ends here, as
  // does a name of 100 bytes that passed the first limit and stayed long.
  if (upper.size() < kShortestClassName || upper.size() > kLongestClassName) return std::nullopt;
  for (const NamedCode& entry : kClassCodes) {
    // A whole match, not a prefix: "image" folds to "IMAGE" and gives kImage, never the code of
    // "IMAGEDEF". No name is listed twice, so the order of the table does not affect the result.
    if (entry.name.size() == upper.size() && entry.name == upper) {
      return entry.code;
    }
  }
  return std::nullopt;
}

}  // namespace korvidan
