/*
 * Maps the name of a DXF OBJECTS record to the family of reader that handles it. Two large tables
 * hold exact names in sorted order and are searched by halving, while two short lists are scanned
 * in full against an upper-cased copy of the name. The lookup function tries these sources one
 * after another and stops at the first that knows the name, so the order of the steps is part of
 * the result. The tables are compile-time constants, and their sort order is checked when the file
 * is built. The code only classifies: it reads no groups and builds no objects.
 */
#include "korvidan/io/dxf/reader/section_reader/object_dispatch.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "korvidan/document/classes.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

using NamedObjectReader = std::pair<std::string_view, ObjectReaderKind>;

// The common objects by their exact name (case matters), sorted for a binary search.
constexpr std::array kCommonObjects = std::to_array<NamedObjectReader>({
    {"ACAD_EVALUATION_GRAPH", ObjectReaderKind::DynamicBlock},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", ObjectReaderKind::DynamicBlock},
    {"ACDBDICTIONARYWDFLT", ObjectReaderKind::DictionaryWithDefault},
    {"ACDBFIELD", ObjectReaderKind::Field},
    {"ACDBFIELDLIST", ObjectReaderKind::FieldList},
    {"ACDBPLACEHOLDER", ObjectReaderKind::SmallFixedObject},
    {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_BLOCKREPRESENTATION_DATA", ObjectReaderKind::DynamicBlock},
    {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_DYNAMICBLOCKPROXYNODE", ObjectReaderKind::DynamicBlock},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", ObjectReaderKind::DynamicBlock},
    {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_HATCHSCALECONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", ObjectReaderKind::ContextData},
    {"ACDSRECORD", ObjectReaderKind::SupportObject},
    {"ACDSSCHEMA", ObjectReaderKind::SupportObject},
    {"ACSH_BOOLEAN_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_BOX_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_BREP_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_CHAMFER_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_CONE_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_CYLINDER_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_EXTRUSION_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_FILLET_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_HISTORY_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_LOFT_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_PYRAMID_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_REVOLVE_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_SPHERE_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_SWEEP_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_TORUS_CLASS", ObjectReaderKind::DynamicBlock},
    {"ACSH_WEDGE_CLASS", ObjectReaderKind::DynamicBlock},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKALIGNMENTGRIP", ObjectReaderKind::DynamicBlock},
    {"BLOCKALIGNMENTPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKANGULARCONSTRAINTPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKARRAYACTION", ObjectReaderKind::DynamicBlock},
    {"BLOCKBASEPOINTPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKFLIPACTION", ObjectReaderKind::DynamicBlock},
    {"BLOCKFLIPGRIP", ObjectReaderKind::DynamicBlock},
    {"BLOCKFLIPPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKGRIPLOCATIONCOMPONENT", ObjectReaderKind::DynamicBlock},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKLINEARCONSTRAINTPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKLINEARGRIP", ObjectReaderKind::DynamicBlock},
    {"BLOCKLINEARPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKLOOKUPACTION", ObjectReaderKind::DynamicBlock},
    {"BLOCKLOOKUPGRIP", ObjectReaderKind::DynamicBlock},
    {"BLOCKLOOKUPPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKMOVEACTION", ObjectReaderKind::DynamicBlock},
    {"BLOCKPARAMDEPENDENCYBODY", ObjectReaderKind::DynamicBlock},
    {"BLOCKPOINTPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKPOLARGRIP", ObjectReaderKind::DynamicBlock},
    {"BLOCKPOLARPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKPOLARSTRETCHACTION", ObjectReaderKind::DynamicBlock},
    {"BLOCKPROPERTIESTABLE", ObjectReaderKind::DynamicBlock},
    {"BLOCKPROPERTIESTABLEGRIP", ObjectReaderKind::DynamicBlock},
    {"BLOCKRADIALCONSTRAINTPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKROTATEACTION", ObjectReaderKind::DynamicBlock},
    {"BLOCKROTATIONGRIP", ObjectReaderKind::DynamicBlock},
    {"BLOCKROTATIONPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKSCALEACTION", ObjectReaderKind::DynamicBlock},
    {"BLOCKSTRETCHACTION", ObjectReaderKind::DynamicBlock},
    {"BLOCKUSERPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKVISIBILITYGRIP", ObjectReaderKind::DynamicBlock},
    {"BLOCKVISIBILITYPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BLOCKXYGRIP", ObjectReaderKind::DynamicBlock},
    {"BLOCKXYPARAMETER", ObjectReaderKind::DynamicBlock},
    {"BREAKDATA", ObjectReaderKind::SupportObject},
    {"BREAKPOINTREF", ObjectReaderKind::SupportObject},
    {"CELLSTYLEMAP", ObjectReaderKind::SupportObject},
    {"DBCOLOR", ObjectReaderKind::DbColor},
    {"DGNDEFINITION", ObjectReaderKind::UnderlayDefinition},
    {"DICTIONARY", ObjectReaderKind::Dictionary},
    {"DICTIONARYVAR", ObjectReaderKind::DictionaryVar},
    {"DUMMY", ObjectReaderKind::SupportObject},
    {"DWFDEFINITION", ObjectReaderKind::UnderlayDefinition},
    {"FIELD", ObjectReaderKind::Field},
    {"FIELDLIST", ObjectReaderKind::FieldList},
    {"GEODATA", ObjectReaderKind::GeoData},
    {"GROUP", ObjectReaderKind::Group},
    {"IDBUFFER", ObjectReaderKind::SupportObject},
    {"IMAGEDEF", ObjectReaderKind::ImageDefinition},
    {"IMAGEDEF_REACTOR", ObjectReaderKind::SmallFixedObject},
    {"INDEX", ObjectReaderKind::SupportObject},
    {"LAYER_INDEX", ObjectReaderKind::SupportObject},
    {"LONG_TRANSACTION", ObjectReaderKind::SupportObject},
    {"MATERIAL", ObjectReaderKind::Material},
    {"MLEADERSTYLE", ObjectReaderKind::MLeaderStyle},
    {"MLINESTYLE", ObjectReaderKind::MLineStyle},
    {"OBJECT_PTR", ObjectReaderKind::SupportObject},
    {"PARTIAL_VIEWING_FILTER", ObjectReaderKind::SupportObject},
    {"PDFDEFINITION", ObjectReaderKind::UnderlayDefinition},
    {"PLOTSETTINGS", ObjectReaderKind::PlotSettings},
    {"RASTERVARIABLES", ObjectReaderKind::SmallFixedObject},
    {"SCALE", ObjectReaderKind::Scale},
    {"SORTENTSTABLE", ObjectReaderKind::SortEntitiesTable},
    {"SPATIALFILTER", ObjectReaderKind::SpatialFilter},
    {"SPATIAL_FILTER", ObjectReaderKind::SpatialFilter},
    {"TABLECONTENT", ObjectReaderKind::TableContent},
    {"TABLEGEOMETRY", ObjectReaderKind::SupportObject},
    {"TABLESTYLE", ObjectReaderKind::TableStyle},
    {"VISUALSTYLE", ObjectReaderKind::VisualStyle},
    {"WIPEOUTVARIABLES", ObjectReaderKind::SmallFixedObject},
    {"XRECORD", ObjectReaderKind::XRecord},
});
// The lookup halves this table, so one row out of place could hide itself or its neighbours
// without any error at run time; this check turns that into a build failure. The order is by
// character code, not alphabetical in the everyday sense: digits come before capitals and the
// underscore after them. That is why SPATIALFILTER stands before SPATIAL_FILTER, and ACDSRECORD
// after the whole ACDB_ group. Equal names pass the check, and the search would then reach only
// the first of them.
static_assert(std::is_sorted(kCommonObjects.begin(), kCommonObjects.end(),
                             [](const NamedObjectReader& a, const NamedObjectReader& b) { return a.first < b.first; }));

// The render, background, sun, view-style and point-cloud family by exact name, sorted.
constexpr std::array kRenderObjects = std::to_array<std::string_view>({
    "ACDBCURVEPATH",
    "ACDBDATATABLE",
    "ACDBDETAILVIEWSTYLE",
    "ACDBMOTIONPATH",
    "ACDBPERSSUBENTMANAGER",
    "ACDBPOINTCLOUDCOLORMAP",
    "ACDBPOINTCLOUDDEF",
    "ACDBPOINTCLOUDDEFEX",
    "ACDBPOINTCLOUDDEF_REACTOR",
    "ACDBPOINTCLOUDDEF_REACTOR_EX",
    "ACDBPOINTPATH",
    "ACDBSECTIONVIEWSTYLE",
    "ACDBSYMODELSPACEVIEWSELSET",
    "ACDBVIEWREP",
    "ACDBVIEWREPMODELSPACESOURCE",
    "ACDBVIEWREPORIENTATION",
    "ACDBVIEWREPORIENTATIONDEF",
    "ACDBVIEWREPSECTIONDEFINITION",
    "ACDBVIEWREPSOURCEMGR",
    "ACDBVIEWREPSTANDARD",
    "ACMECOMMANDHISTORY",
    "ACMESCOPE",
    "ACMESTATEMGR",
    "CONTEXTDATAMANAGER",
    "COORDINATION_MODEL_DEFINITION",
    "CSACDOCUMENTOPTIONS",
    "CURVEPATH",
    "DATALINK",
    "DATATABLE",
    "DETAILVIEWSTYLE",
    "GEOMAPIMAGE",
    "GRADIENT_BACKGROUND",
    "GROUND_PLANE_BACKGROUND",
    "IBL_BACKGROUND",
    "IMAGE_BACKGROUND",
    "LAYERFILTER",
    "LIGHTLIST",
    "MENTALRAYRENDERSETTINGS",
    "MOTIONPATH",
    "NAVISWORKSMODELDEF",
    "PARTIAL_VIEWING_INDEX",
    "POINTCLOUDCOLORMAP",
    "POINTCLOUDDEF",
    "POINTCLOUDDEFEX",
    "POINTCLOUDDEF_REACTOR",
    "POINTCLOUDDEF_REACTOR_EX",
    "POINTPATH",
    "RAPIDRTRENDERENVIRONMENT",
    "RAPIDRTRENDERSETTINGS",
    "RENDERENTRY",
    "RENDERENVIRONMENT",
    "RENDERGLOBAL",
    "RENDERSETTINGS",
    "SECTIONVIEWSTYLE",
    "SECTION_MANAGER",
    "SECTION_SETTINGS",
    "SKYLIGHT_BACKGROUND",
    "SOLID_BACKGROUND",
    "SPATIAL_INDEX",
    "SUN",
    "SUNSTUDY",
    "TVDEVICEPROPERTIES",
    "VBA_PROJECT",
});
// The same guard for the second table, which is also searched by halving. With the underscore
// after the capitals, POINTCLOUDDEFEX must stand before POINTCLOUDDEF_REACTOR, since E (69) is
// less than the underscore (95).
static_assert(std::is_sorted(kRenderObjects.begin(), kRenderObjects.end()));

// The linetype definition and component objects, compared after upper-casing.
constexpr std::array kLinetypeComponents = std::to_array<std::string_view>({
    "LSDEFINITION",
    "LSPOINTCOMPONENT",
    "LSSYMBOLCOMPONENT",
    "LSCOMPOUNDCOMPONENT",
    "LSINTERNALCOMPONENT",
    "LSSTROKEPATTERNCOMPONENT",
});

// Objects of foreign applications kept with their groups, compared after upper-casing.
constexpr std::array kGenericObjects = std::to_array<std::string_view>({
    "NPOCOLLECTION",
    "MCDBCONTAINER2",
    "XREFPANELOBJECT",
    "EXACXREFPANELOBJECT",
    "ACAD_PROXY_OBJECT_WRAPPER",
    "AEC_REFEDIT_STATUS_TRACKER",
});

// Tells whether a whole name equals an entry of a short list. The length is a template parameter
// because it belongs to the array's type, so a list can grow or shrink without a change here. No
// case is folded: the caller passes an upper-cased name, and an entry spelt with a lower-case
// letter could therefore never match.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  // A plain scan, because the lists passed in are not sorted: LSPOINTCOMPONENT, for one, stands
  // before LSCOMPOUNDCOMPONENT. A binary search here could miss names that are present.
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Each step returns as soon as it matches, so a name listed in two places gets the reader of the
// earlier one. A new exact name belongs in one of the sorted tables at its sorted place; a name
// that files may spell in mixed case belongs in one of the upper-cased lists.
ObjectReaderKind object_reader_for_name(std::string_view name) {
  // LAYOUT has no row in the common table, so this test is the one that finds it.
  if (name == "LAYOUT") return ObjectReaderKind::Layout;
  // Finds the first row whose name is not less than the key. The comparison takes a row and a bare
  // name, so no dummy pair has to be built for the search and the reader kind plays no part in the
  // order.
  const auto common =
      std::lower_bound(kCommonObjects.begin(), kCommonObjects.end(), name,
                       [](const NamedObjectReader& entry, std::string_view key) { return entry.first < key; });
  // The search gives a position even when the name is absent, so both tests are needed.
  // DICTIONARYWDFLT lands on DUMMY, the next greater row, and fails the equality test; XYZ sorts
  // after XRECORD and gives the end, which must not be dereferenced.
  if (common != kCommonObjects.end() && common->first == name) return common->second;
  // Asked before the render table, so a name this predicate accepts is never looked up there. It
  // gets the name as written, not upper-cased.
  if (is_assoc_object_name(name)) return ObjectReaderKind::Associative;
  // Every name in this table leads to the same kind, so a yes or no is enough and the position is
  // not needed. The match is exact: Sun does not equal SUN here, and the later steps do not
  // consult this table again.
  if (std::binary_search(kRenderObjects.begin(), kRenderObjects.end(), name)) return ObjectReaderKind::Render;
  // Only names that no exact step took are upper-cased.
  const std::string upper = unicode_upper(name);
  // From here on spelling in mixed case is accepted, so LsDefinition is found as LSDEFINITION.
  if (contains(kLinetypeComponents, upper)) return ObjectReaderKind::LinetypeComponent;
  // This tests the original name, not the upper-cased copy, so Acad_Proxy_Object does not match.
  if (name == "ACAD_PROXY_OBJECT") return ObjectReaderKind::ProxyObject;
  // Entries are compared whole, not by prefix, so ACAD_PROXY_OBJECT_WRAPPER is found here and not
  // by the proxy test above.
  if (contains(kGenericObjects, upper)) return ObjectReaderKind::Generic;
  // An unlisted name is an ordinary result and not an error, so the caller has to handle this kind
  // as well.
  return ObjectReaderKind::Unknown;
}

}  // namespace korvidan
