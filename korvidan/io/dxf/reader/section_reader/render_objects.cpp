// The render, view and point-cloud family: every pair of the object is filed by subclass marker and
// group code (the common data taken apart on the way), then the kind that the name selects takes its
// values out in reading order.
#include <algorithm>
#include <utility>

#include "korvidan/io/dxf/reader/section_reader/extended_objects.h"
#include "korvidan/io/dxf/reader/section_reader/render_groups.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

// A tag stands between a record's name and its reader: read_render_objects looks the upper-cased
// name up in kRenderNames, and read_render_kind switches on the tag it finds. Several names may
// share one tag, as CURVEPATH and ACDBCURVEPATH do, and RAPIDRTRENDERENVIRONMENT leads to
// IblBackground. A new kind needs an enumerator here, at least one row in the table and a case in
// the switch. Nothing depends on the numeric order of the enumerators.
enum class RenderKindTag : uint8_t {
  ViewRep,
  ViewRepStandard,
  SpatialIndex,
  LayerFilter,
  VbaProject,
  SectionManager,
  SectionSettings,
  RenderSettings,
  MentalRayRenderSettings,
  RapidRtRenderSettings,
  RenderEnvironment,
  RenderEntry,
  RenderGlobal,
  GradientBackground,
  GroundPlaneBackground,
  IblBackground,
  ImageBackground,
  SkyBackground,
  SolidBackground,
  Sun,
  SunStudy,
  LightList,
  MotionPath,
  CurvePath,
  PointPath,
  PointCloudDef,
  PointCloudDefEx,
  PointCloudColorMap,
  DataTable,
  DataLink,
  ContextDataManager,
  GeomapImage,
  TvDeviceProperties,
  DetailViewStyle,
  SectionViewStyle,
  PartialViewingIndex,
  PersSubentManager,
  PointCloudDefReactor,
  PointCloudDefReactorEx,
  NavisworksModelDef,
  ViewRepSourceMgr,
  ViewRepOrientation,
  ViewRepSectionDefinition,
  ViewRepModelSpaceViewSelSet,
  ViewRepModelSpaceSource,
  AcMeCommandHistory,
  AcMeScope,
  AcMeStateMgr,
  CsAcDocumentOptions,
  ViewRepOrientationDef,
};

using RenderName = std::pair<std::string_view, RenderKindTag>;

// The accepted names, upper case, sorted for a binary search.
constexpr std::array kRenderNames = std::to_array<RenderName>({
    {"ACDBCURVEPATH", RenderKindTag::CurvePath},
    {"ACDBDATATABLE", RenderKindTag::DataTable},
    {"ACDBDETAILVIEWSTYLE", RenderKindTag::DetailViewStyle},
    {"ACDBMOTIONPATH", RenderKindTag::MotionPath},
    {"ACDBPERSSUBENTMANAGER", RenderKindTag::PersSubentManager},
    {"ACDBPOINTCLOUDCOLORMAP", RenderKindTag::PointCloudColorMap},
    {"ACDBPOINTCLOUDDEF", RenderKindTag::PointCloudDef},
    {"ACDBPOINTCLOUDDEFEX", RenderKindTag::PointCloudDefEx},
    {"ACDBPOINTCLOUDDEF_REACTOR", RenderKindTag::PointCloudDefReactor},
    {"ACDBPOINTCLOUDDEF_REACTOR_EX", RenderKindTag::PointCloudDefReactorEx},
    {"ACDBPOINTPATH", RenderKindTag::PointPath},
    {"ACDBSECTIONVIEWSTYLE", RenderKindTag::SectionViewStyle},
    {"ACDBSYMODELSPACEVIEWSELSET", RenderKindTag::ViewRepModelSpaceViewSelSet},
    {"ACDBVIEWREP", RenderKindTag::ViewRep},
    {"ACDBVIEWREPMODELSPACESOURCE", RenderKindTag::ViewRepModelSpaceSource},
    {"ACDBVIEWREPORIENTATION", RenderKindTag::ViewRepOrientation},
    {"ACDBVIEWREPORIENTATIONDEF", RenderKindTag::ViewRepOrientationDef},
    {"ACDBVIEWREPSECTIONDEFINITION", RenderKindTag::ViewRepSectionDefinition},
    {"ACDBVIEWREPSOURCEMGR", RenderKindTag::ViewRepSourceMgr},
    {"ACDBVIEWREPSTANDARD", RenderKindTag::ViewRepStandard},
    {"ACMECOMMANDHISTORY", RenderKindTag::AcMeCommandHistory},
    {"ACMESCOPE", RenderKindTag::AcMeScope},
    {"ACMESTATEMGR", RenderKindTag::AcMeStateMgr},
    {"CONTEXTDATAMANAGER", RenderKindTag::ContextDataManager},
    {"COORDINATION_MODEL_DEFINITION", RenderKindTag::NavisworksModelDef},
    {"CSACDOCUMENTOPTIONS", RenderKindTag::CsAcDocumentOptions},
    {"CURVEPATH", RenderKindTag::CurvePath},
    {"DATALINK", RenderKindTag::DataLink},
    {"DATATABLE", RenderKindTag::DataTable},
    {"DETAILVIEWSTYLE", RenderKindTag::DetailViewStyle},
    {"GEOMAPIMAGE", RenderKindTag::GeomapImage},
    {"GRADIENT_BACKGROUND", RenderKindTag::GradientBackground},
    {"GROUND_PLANE_BACKGROUND", RenderKindTag::GroundPlaneBackground},
    {"IBL_BACKGROUND", RenderKindTag::IblBackground},
    {"IMAGE_BACKGROUND", RenderKindTag::ImageBackground},
    {"LAYERFILTER", RenderKindTag::LayerFilter},
    {"LIGHTLIST", RenderKindTag::LightList},
    {"MENTALRAYRENDERSETTINGS", RenderKindTag::MentalRayRenderSettings},
    {"MOTIONPATH", RenderKindTag::MotionPath},
    {"NAVISWORKSMODELDEF", RenderKindTag::NavisworksModelDef},
    {"PARTIAL_VIEWING_INDEX", RenderKindTag::PartialViewingIndex},
    {"POINTCLOUDCOLORMAP", RenderKindTag::PointCloudColorMap},
    {"POINTCLOUDDEF", RenderKindTag::PointCloudDef},
    {"POINTCLOUDDEFEX", RenderKindTag::PointCloudDefEx},
    {"POINTCLOUDDEF_REACTOR", RenderKindTag::PointCloudDefReactor},
    {"POINTCLOUDDEF_REACTOR_EX", RenderKindTag::PointCloudDefReactorEx},
    {"POINTPATH", RenderKindTag::PointPath},
    {"RAPIDRTRENDERENVIRONMENT", RenderKindTag::IblBackground},
    {"RAPIDRTRENDERSETTINGS", RenderKindTag::RapidRtRenderSettings},
    {"RENDERENTRY", RenderKindTag::RenderEntry},
    {"RENDERENVIRONMENT", RenderKindTag::RenderEnvironment},
    {"RENDERGLOBAL", RenderKindTag::RenderGlobal},
    {"RENDERSETTINGS", RenderKindTag::RenderSettings},
    {"SECTIONVIEWSTYLE", RenderKindTag::SectionViewStyle},
    {"SECTION_MANAGER", RenderKindTag::SectionManager},
    {"SECTION_SETTINGS", RenderKindTag::SectionSettings},
    {"SKYLIGHT_BACKGROUND", RenderKindTag::SkyBackground},
    {"SOLID_BACKGROUND", RenderKindTag::SolidBackground},
    {"SPATIAL_INDEX", RenderKindTag::SpatialIndex},
    {"SUN", RenderKindTag::Sun},
    {"SUNSTUDY", RenderKindTag::SunStudy},
    {"TVDEVICEPROPERTIES", RenderKindTag::TvDeviceProperties},
    {"VBA_PROJECT", RenderKindTag::VbaProject},
});
// Both this check and the search in read_render_objects compare the names alone, byte by byte, so
// a row put in the wrong place stops the build instead of making some names impossible to find.
// The underscore sorts after the capital letters, which is why SECTIONVIEWSTYLE stands before
// SECTION_MANAGER and POINTCLOUDDEFEX before POINTCLOUDDEF_REACTOR.
static_assert(std::is_sorted(kRenderNames.begin(), kRenderNames.end(),
                             [](const RenderName& a, const RenderName& b) { return a.first < b.first; }));

// The tag alone decides which reader runs, and that reader takes its values out of g, so this can
// be called once for a filled table. The switch has no default, which lets a compiler that checks
// enum switches point out a tag without a case.
dxf_objects::RenderViewKind read_render_kind(RenderKindTag tag, RenderGroups& g) {
  switch (tag) {
    case RenderKindTag::ViewRep:
      return read_view_rep(g);
    case RenderKindTag::ViewRepStandard:
      return read_view_rep_standard(g);
    case RenderKindTag::SpatialIndex:
      return read_spatial_index(g);
    case RenderKindTag::LayerFilter:
      return read_layer_filter(g);
    case RenderKindTag::VbaProject:
      return read_vba_project(g);
    case RenderKindTag::SectionManager:
      return read_section_manager(g);
    case RenderKindTag::SectionSettings:
      return read_section_settings(g);
    case RenderKindTag::RenderSettings:
      return read_render_settings(g);
    case RenderKindTag::MentalRayRenderSettings:
      return read_mental_ray_render_settings(g);
    case RenderKindTag::RapidRtRenderSettings:
      return read_rapid_rt_render_settings(g);
    case RenderKindTag::RenderEnvironment:
      return read_render_environment(g);
    case RenderKindTag::RenderEntry:
      return read_render_entry(g);
    case RenderKindTag::RenderGlobal:
      return read_render_global(g);
    case RenderKindTag::GradientBackground:
      return read_gradient_background(g);
    case RenderKindTag::GroundPlaneBackground:
      return read_ground_plane_background(g);
    case RenderKindTag::IblBackground:
      return read_ibl_background(g);
    case RenderKindTag::ImageBackground:
      return read_image_background(g);
    case RenderKindTag::SkyBackground:
      return read_sky_background(g);
    case RenderKindTag::SolidBackground:
      return read_solid_background(g);
    case RenderKindTag::Sun:
      return read_sun(g);
    case RenderKindTag::SunStudy:
      return read_sun_study(g);
    case RenderKindTag::LightList:
      return read_light_list(g);
    case RenderKindTag::MotionPath:
      return read_motion_path(g);
    case RenderKindTag::CurvePath:
      return read_curve_path(g);
    case RenderKindTag::PointPath:
      return read_point_path(g);
    case RenderKindTag::PointCloudDef:
      // Both definition kinds hold the same fields and share one reader. Only the subclass marker
      // passed in and the type wrapped around the result differ, so a change to the shared reader
      // reaches both.
      return dxf_objects::PointCloudDef{read_point_cloud_definition(g, "AcDbPointCloudDef")};
    case RenderKindTag::PointCloudDefEx:
      return dxf_objects::PointCloudDefEx{read_point_cloud_definition(g, "AcDbPointCloudDefEx")};
    case RenderKindTag::PointCloudColorMap:
      return read_point_cloud_color_map_object(g);
    case RenderKindTag::DataTable:
      return read_data_table(g);
    case RenderKindTag::DataLink:
      return read_data_link(g);
    case RenderKindTag::ContextDataManager:
      return read_context_data_manager(g);
    case RenderKindTag::GeomapImage:
      return read_geomap_image(g);
    case RenderKindTag::TvDeviceProperties:
      return read_tv_device_properties(g);
    case RenderKindTag::DetailViewStyle:
      return read_detail_view_style(g);
    case RenderKindTag::SectionViewStyle:
      return read_section_view_style_object(g);
    case RenderKindTag::PartialViewingIndex:
      return read_partial_viewing_index(g);
    case RenderKindTag::PersSubentManager:
      return dxf_objects::PersSubentManager{read_pers_subent_manager(g)};
    case RenderKindTag::PointCloudDefReactor:
      // The reactor kinds keep a single number, taken straight from group 90 under their own
      // marker, so they have no reader function.
      return dxf_objects::PointCloudDefReactor{g.i32("AcDbPointCloudDefReactor", 90)};
    case RenderKindTag::PointCloudDefReactorEx:
      return dxf_objects::PointCloudDefReactorEx{g.i32("AcDbPointCloudDefReactorEx", 90)};
    case RenderKindTag::NavisworksModelDef:
      return read_navisworks_model_def(g);
    case RenderKindTag::ViewRepSourceMgr:
      return read_view_rep_source_mgr(g);
    case RenderKindTag::ViewRepOrientation:
      return read_view_rep_orientation(g);
    case RenderKindTag::ViewRepSectionDefinition:
      return read_view_rep_section_definition(g);
    case RenderKindTag::ViewRepModelSpaceViewSelSet:
      return read_view_rep_model_space_view_sel_set(g);
    case RenderKindTag::ViewRepModelSpaceSource:
      return read_view_rep_model_space_source(g);
    case RenderKindTag::AcMeCommandHistory:
      // This kind and the four after it take nothing from the table: the type of the value is all
      // that is recorded, which still tells them apart from an unknown name.
      return dxf_objects::AcMeCommandHistory{};
    case RenderKindTag::AcMeScope:
      return dxf_objects::AcMeScope{};
    case RenderKindTag::AcMeStateMgr:
      return dxf_objects::AcMeStateMgr{};
    case RenderKindTag::CsAcDocumentOptions:
      return dxf_objects::CsAcDocumentOptions{};
    case RenderKindTag::ViewRepOrientationDef:
      return dxf_objects::ViewRepOrientationDef{};
  }
  // Reached only when the tag holds a value outside the enumerators, since each case above
  // returns.
  return dxf_objects::Unrecognised{};
}

}  // namespace

// Tells whether at least one of the codes still has a value under the marker, without taking it.
// List readers use it where an entry may begin with either of two groups, as in the light list
// with 5 and 1. An empty list of codes gives false.
bool RenderGroups::any(std::string_view marker, std::initializer_list<int32_t> codes) const {
  return std::any_of(codes.begin(), codes.end(), [&](int32_t code) { return has(marker, code); });
}

// Turns a count read from the file into a loop bound. Zero and negative counts give 0; the test
// has to come before the cast, because -1 converted straight to std::size_t would become the
// largest value of that type. There is no upper limit here: the loops also pass entry_left whether
// another value is present.
std::size_t render_list_count(int32_t count) {
  return count < 1 ? 0 : static_cast<std::size_t>(count);
}

// Reads one whole object and returns its common data together with its kind. Only a failure to
// read the record itself is returned as an error; an unknown name or a list that runs out still
// gives a record.
Result<dxf_objects::RenderViewObject> read_render_objects(DxfCodeReader& reader, std::string_view name,
                                                          ReaderNotes& notes) {
  RenderGroups groups;
  // This call fills the table behind groups and hands back the common data separately, so it has
  // to come before any kind reader, which would otherwise find nothing to take.
  Result<GroupedRecordHeader> header = read_grouped_record(reader, groups.values());
  if (!header) return std::unexpected(std::move(header.error()));
  dxf_objects::RenderViewObject record;
  record.xdictionary_handle = header->extension_dictionary;
  record.reactor_handles = std::move(header->reactors);
  record.handle = header->handle;
  // An object without an owner is given owner handle 0, so the two cases, no owner written and
  // owner 0 written, look the same to later code.
  record.owner_handle = header->owner.value_or(0);
  // The table holds upper-case names only, so the name is folded first and any mix of case
  // matches. The string is kept in a named variable because the search looks at it through a view.
  const std::string upper = unicode_upper(name);
  const auto found =
      std::lower_bound(kRenderNames.begin(), kRenderNames.end(), std::string_view(upper),
                       [](const RenderName& entry, std::string_view key) { return entry.first < key; });
  // The search gives the first name not less than the key, which need not be the key itself: SUNX
  // would land on TVDEVICEPROPERTIES. Without the equality test, an unknown name would be read as
  // its neighbour. When it fails, the kind keeps its default and the common data is still
  // returned.
  if (found != kRenderNames.end() && found->first == upper)
    record.kind = read_render_kind(found->second, groups);
  // Asked after the kind reader has run, because the lists are taken there. The outcome is a
  // warning that carries the name as the file spelled it and the handle; the values already taken
  // stay in the record.
  if (groups.values().lists_past_end())
    push_reader_note(notes, kNoteWarning, list_past_end_note(name, record.handle));
  return record;
}

// Picks single values out of the style's arrays by fixed index, so it depends on the order in
// which the style's reader filled them. If that order changes, the indices here must change with
// it.
SectionViewStyleData section_view_style_data(const dxf_objects::SectionViewStyle& style) {
  SectionViewStyleData data;
  data.r8 = style.reals[0];
  data.r13 = style.reals[1];
  data.r15 = style.reals[2];
  data.r21 = style.reals[3];
  // The real at index 4 is passed over, so from here on the source index no longer follows on from
  // the line before.
  data.r33 = style.reals[5];
  data.r35 = style.reals[6];
  // The handle at index 0 is not copied, and it plays no part in no_handles below either.
  data.h10 = style.handles[1];
  data.h11 = style.handles[2];
  // The integers are stored signed and converted to unsigned with the same bit pattern, so -1
  // becomes 4294967295.
  data.l32 = static_cast<uint32_t>(style.integers[1]);
  data.l34 = static_cast<uint32_t>(style.integers[2]);
  // The first integer is a set of flags. The number in each field name below is the mask value and
  // not a bit position: with 10, which is 8 + 2, l6_bit2 and l6_bit8 are true and l6_bit32 is
  // false.
  const auto flags = static_cast<uint32_t>(style.integers[0]);
  data.l6_bit2 = (flags & 2) != 0;
  data.l6_bit8 = (flags & 8) != 0;
  data.l6_bit32 = (flags & 32) != 0;
  // True only when both copied handles are 0; one non-zero handle is enough to clear it. It is
  // derived from the fields of data, so it must follow their assignment.
  data.no_handles = data.h10 == 0 && data.h11 == 0;
  return data;
}

}  // namespace korvidan
