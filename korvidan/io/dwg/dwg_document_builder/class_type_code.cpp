#include "korvidan/io/dwg/dwg_document_builder/build_context.h"

#include <string>

#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

struct NamedCode {
  std::string_view name;
  uint16_t code;
};

// Every accepted name with its code. Several codes take two names; a view-representation block
// reference is read as an INSERT (7).
constexpr NamedCode kClassCodes[] = {
    {"ACDBVIEWREPBLOCKREFERENCE", 7},
    {"OLE2FRAME", 74},
    {"LONG_TRANSACTION", 76},
    {"LWPOLYLINE", 77},
    {"HATCH", 78},
    {"XRECORD", 79},
    {"ACDBPLACEHOLDER", 80},
    {"LAYOUT", 82},
    {"TABLECONTENT", 105},
    {"TABLESTYLE", 106},
    {"ACDBDICTIONARYWDFLT", 120},
    {"DICTIONARYVAR", 121},
    {"PLOTSETTINGS", 122},
    {"MLEADERSTYLE", 123},
    {"IMAGEDEF", 124},
    {"IMAGEDEF_REACTOR", 125},
    {"SCALE", 126},
    {"SORTENTSTABLE", 127},
    {"RASTERVARIABLES", 128},
    {"DBCOLOR", 129},
    {"WIPEOUTVARIABLES", 130},
    {"GEODATA", 131},
    {"ACDBGEODATA", 131},
    {"BLOCKVISIBILITYPARAMETER", 132},
    {"BLOCKREPRESENTATION", 133},
    {"ACDB_BLOCKREPRESENTATION_DATA", 133},
    {"SPATIALFILTER", 134},
    {"SPATIAL_FILTER", 134},
    {"PDFDEFINITION", 135},
    {"DWFDEFINITION", 136},
    {"DGNDEFINITION", 137},
    {"FIELD", 138},
    {"ACDBFIELD", 138},
    {"FIELDLIST", 139},
    {"ACDBFIELDLIST", 139},
    {"VISUALSTYLE", 140},
    {"MATERIAL", 141},
    {"OBJECT_PTR", 142},
    {"ACAD_PROXY_ENTITY", 498},
    {"ACAD_PROXY_OBJECT", 499},
    {"MPOLYGON", 0xFFE4},
    {"POINTCLOUDEX", 0xFFE5},
    {"ACDBPOINTCLOUDEX", 0xFFE5},
    {"POINTCLOUD", 0xFFE6},
    {"ACDBPOINTCLOUD", 0xFFE6},
    {"NAVISWORKSMODEL", 0xFFE7},
    {"COORDINATION_MODEL", 0xFFE7},
    {"GEOPOSITIONMARKER", 0xFFE8},
    {"POSITIONMARKER", 0xFFE8},
    {"RTEXT", 0xFFE9},
    {"ARCALIGNEDTEXT", 0xFFEA},
    {"SECTIONOBJECT", 0xFFEB},
    {"CAMERA", 0xFFEC},
    {"LARGE_RADIAL_DIMENSION", 0xFFED},
    {"ARC_DIMENSION", 0xFFEE},
    {"LIGHT", 0xFFEF},
    {"ACAD_TABLE", 0xFFF0},
    {"HELIX", 0xFFF1},
    {"DGNUNDERLAY", 0xFFF2},
    {"DWFUNDERLAY", 0xFFF3},
    {"PDFUNDERLAY", 0xFFF4},
    {"NURBSURFACE", 0xFFF5},
    {"SWEPTSURFACE", 0xFFF6},
    {"REVOLVEDSURFACE", 0xFFF7},
    {"LOFTEDSURFACE", 0xFFF8},
    {"EXTRUDEDSURFACE", 0xFFF9},
    {"PLANESURFACE", 0xFFFA},
    {"SURFACE", 0xFFFB},
    {"WIPEOUT", 0xFFFC},
    {"MULTILEADER", 0xFFFD},
    {"MESH", 0xFFFE},
    {"IMAGE", 0xFFFF},
};

constexpr std::size_t kShortestClassName = 4;
constexpr std::size_t kLongestClassName = 29;

constexpr bool lengths_in_bounds() {
  for (const NamedCode& entry : kClassCodes) {
    if (entry.name.size() < kShortestClassName || entry.name.size() > kLongestClassName) return false;
  }
  return true;
}
static_assert(lengths_in_bounds());

}  // namespace

std::optional<InternalTypeCode> class_type_code(std::string_view dxf_name) {
  // A character takes at most four bytes and its upper case at least one (a dotless i becomes
  // "I"), so a name longer than this cannot become a table name.
  if (dxf_name.size() > 4 * kLongestClassName) return std::nullopt;
  std::string upper;
  upper.reserve(dxf_name.size());
  append_unicode_upper(upper, dxf_name);
  if (upper.size() < kShortestClassName || upper.size() > kLongestClassName) return std::nullopt;
  for (const NamedCode& entry : kClassCodes) {
    if (entry.name.size() == upper.size() && entry.name == upper) {
      return static_cast<InternalTypeCode>(entry.code);
    }
  }
  return std::nullopt;
}

}  // namespace korvidan
