#pragma once

// The pairs of one render, view or point-cloud object filed by subclass marker and group code, each
// key a queue of value texts in file order that the kind readers take values out of; and the kind
// readers themselves. Private to the section reader.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/io/dxf/reader/section_reader/grouped_values.h"
#include "korvidan/objects/render_view_object.h"

namespace korvidan {

// The object's values (GroupedValues) with the reads the kind readers make of them: each read takes
// the next value of (marker, code); an empty queue, or a number text that does not parse after
// trimming, gives the default.
class RenderGroups {
 public:
  GroupedValues& values() { return values_; }

  std::string text(std::string_view marker, int32_t code) { return values_.group_text(marker, code); }
  int16_t i16(std::string_view marker, int32_t code) { return values_.group_i16(marker, code); }
  int32_t i32(std::string_view marker, int32_t code) { return values_.group_i32(marker, code); }
  int64_t i64(std::string_view marker, int32_t code) { return values_.group_i64(marker, code); }
  double f64(std::string_view marker, int32_t code) { return values_.group_f64(marker, code); }
  bool flag(std::string_view marker, int32_t code) { return i32(marker, code) != 0; }
  uint8_t byte16(std::string_view marker, int32_t code) { return static_cast<uint8_t>(i16(marker, code)); }
  uint8_t byte32(std::string_view marker, int32_t code) { return static_cast<uint8_t>(i32(marker, code)); }
  Handle handle(std::string_view marker, int32_t code) { return values_.group_handle(marker, code); }
  EntityColor color(std::string_view marker, int32_t code) {
    return EntityColor::from_aci(i16(marker, code));
  }
  Vector3 point3(std::string_view marker, int32_t code) { return values_.group_point3(marker, code); }
  std::array<double, 2> point2(std::string_view marker, int32_t code) {
    const Vector2 point = values_.group_point2(marker, code);
    return {point.x, point.y};
  }
  // Every code-310 value of the marker, in file order.
  std::vector<std::string> binary(std::string_view marker) { return values_.group_binary(marker); }

  // Whether (marker, code) has a value left.
  bool has(std::string_view marker, int32_t code) const { return values_.group_has_value(marker, code); }
  // Whether any of the codes has a value left under the marker: a counted list ends at the first
  // entry for which none has, since it and every later entry would be all defaults. The codes are
  // those every entry takes when present; a code that only a nested list or one entry type takes
  // could stay behind and add empty entries up to the count.
  bool any(std::string_view marker, std::initializer_list<int32_t> codes) const;
  // Whether entry `i` of a counted list is read (GroupedValues::entry_left): below the count while
  // `held`; a list that its values end before its count marks the object, which the read notes.
  bool entry_left(std::size_t i, std::size_t count, bool held) {
    return values_.entry_left(static_cast<int64_t>(i), static_cast<int64_t>(count), held);
  }

 private:
  GroupedValues values_;
};

// The entries a counted list asks for: none below 1. The count never cuts the list nor sizes
// anything: each reading loop also ends at the first entry with no value left, so the entries
// follow the values the object holds.
std::size_t render_list_count(int32_t count);

// Kind readers, one per payload; each takes its values out of the object's table.
dxf_objects::RenderSettingsBase read_render_settings_base(RenderGroups& groups);
dxf_objects::RenderSettings read_render_settings(RenderGroups& groups);
dxf_objects::MentalRayRenderSettings read_mental_ray_render_settings(RenderGroups& groups);
dxf_objects::RapidRtRenderSettings read_rapid_rt_render_settings(RenderGroups& groups);
dxf_objects::RenderEnvironment read_render_environment(RenderGroups& groups);
dxf_objects::RenderEntry read_render_entry(RenderGroups& groups);
dxf_objects::RenderGlobal read_render_global(RenderGroups& groups);
dxf_objects::SolidBackground read_solid_background(RenderGroups& groups);
dxf_objects::GradientBackground read_gradient_background(RenderGroups& groups);
dxf_objects::GroundPlaneBackground read_ground_plane_background(RenderGroups& groups);
dxf_objects::ImageBackground read_image_background(RenderGroups& groups);
dxf_objects::SkyBackground read_sky_background(RenderGroups& groups);
dxf_objects::IblBackground read_ibl_background(RenderGroups& groups);
dxf_objects::Sun read_sun(RenderGroups& groups);
dxf_objects::SunStudy read_sun_study(RenderGroups& groups);
dxf_objects::LightList read_light_list(RenderGroups& groups);
dxf_objects::MotionPath read_motion_path(RenderGroups& groups);
dxf_objects::CurvePath read_curve_path(RenderGroups& groups);
dxf_objects::PointPath read_point_path(RenderGroups& groups);
dxf_objects::PointCloudDefinition read_point_cloud_definition(RenderGroups& groups, std::string_view marker);
std::vector<dxf_objects::PointCloudColorScheme> read_point_cloud_color_map(RenderGroups& groups);
dxf_objects::PointCloudColorMap read_point_cloud_color_map_object(RenderGroups& groups);
dxf_objects::SpatialIndex read_spatial_index(RenderGroups& groups);
dxf_objects::LayerFilter read_layer_filter(RenderGroups& groups);
dxf_objects::VbaProject read_vba_project(RenderGroups& groups);
dxf_objects::SectionManager read_section_manager(RenderGroups& groups);
dxf_objects::SectionSettings read_section_settings(RenderGroups& groups);
dxf_objects::DataTable read_data_table(RenderGroups& groups);
dxf_objects::DataLink read_data_link(RenderGroups& groups);
dxf_objects::ContextDataManager read_context_data_manager(RenderGroups& groups);
dxf_objects::GeomapImage read_geomap_image(RenderGroups& groups);
dxf_objects::TvDeviceProperties read_tv_device_properties(RenderGroups& groups);
dxf_objects::ViewRep read_view_rep(RenderGroups& groups);
dxf_objects::ViewRepStandard read_view_rep_standard(RenderGroups& groups);
dxf_objects::ModelDocViewStyle read_model_doc_view_style(RenderGroups& groups);
dxf_objects::SectionViewStyle read_section_view_style_object(RenderGroups& groups);
dxf_objects::DetailViewStyle read_detail_view_style(RenderGroups& groups);
dxf_objects::ViewRepSourceMgr read_view_rep_source_mgr(RenderGroups& groups);
dxf_objects::ViewRepOrientation read_view_rep_orientation(RenderGroups& groups);
dxf_objects::ViewRepModelSpaceViewSelSet read_view_rep_model_space_view_sel_set(RenderGroups& groups);
dxf_objects::ViewRepModelSpaceSource read_view_rep_model_space_source(RenderGroups& groups);
dxf_objects::ViewRepSectionDefinition read_view_rep_section_definition(RenderGroups& groups);
dxf_objects::NavisworksModelDef read_navisworks_model_def(RenderGroups& groups);
dxf_objects::PartialViewingIndex read_partial_viewing_index(RenderGroups& groups);
dxf_objects::PersSubentManagerData read_pers_subent_manager(RenderGroups& groups);

}  // namespace korvidan
