// Kind readers of the render family: render settings, environment, entry and global; backgrounds;
// sun, sun study and light list; paths; point clouds; spatial index, layer filter and VBA project.
// Each takes its values out of the object's table in the order the format writes them.
#include <cmath>
#include <limits>

#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/io/dxf/reader/section_reader/render_groups.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

// A whole number of a day count to 32 bits: saturating at both ends, NaN giving 0, never an
// undefined conversion.
int32_t day_count_to_i32(double value) {
  // NaN has to be caught first: it compares false with both limits below and would otherwise reach
  // the cast.
  if (std::isnan(value)) return 0;
  // Both 32-bit limits are exact as doubles, so comparing in double loses nothing. A value such as
  // 3000000000 gives 2147483647, and what passes both tests fits the cast, which drops any
  // fraction.
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace

// Takes the part shared by the render settings kinds, under its own marker. Values are filed by
// marker and group code, so the order of the calls matters between reads of the same code: here
// the three texts, the two 90s and the five 290s must each stay in sequence. Swapping the first
// and last 90, for instance, would exchange the version and the display index.
dxf_objects::RenderSettingsBase read_render_settings_base(RenderGroups& g) {
  constexpr std::string_view m = "AcDbRenderSettings";
  dxf_objects::RenderSettingsBase b;
  b.version = g.i32(m, 90);
  b.name = g.text(m, 1);
  b.fog_enabled = g.flag(m, 290);
  b.fog_background_enabled = g.flag(m, 290);
  b.backfaces_enabled = g.flag(m, 290);
  b.environment_image_enabled = g.flag(m, 290);
  b.environment_image_file = g.text(m, 1);
  b.description = g.text(m, 1);
  b.display_index = g.i32(m, 90);
  b.predefined = g.flag(m, 290);
  return b;
}

dxf_objects::RenderSettings read_render_settings(RenderGroups& g) {
  return dxf_objects::RenderSettings{read_render_settings_base(g)};
}

dxf_objects::MentalRayRenderSettings read_mental_ray_render_settings(RenderGroups& g) {
  constexpr std::string_view m = "AcDbMentalRayRenderSettings";
  dxf_objects::MentalRayRenderSettings s;
  // The base is filed under a different marker, so its 90s and 290s do not mix with those taken
  // below for this kind.
  s.base = read_render_settings_base(g);
  s.version = g.i32(m, 90);
  // Here group 90 serves the version, the sampling limits, depths, counts, tile size and memory
  // limit alike. With 90s of 1, 4 and 16 at the start, the version is 1, the minimum 4 and the
  // maximum 16; one read added or left out shifts each later 90.
  s.sampling_min = g.i32(m, 90);
  s.sampling_max = g.i32(m, 90);
  s.sampling_filter_type = g.i16(m, 70);
  s.filter_width = g.f64(m, 40);
  s.filter_height = g.f64(m, 40);
  // The array's length sets how many 40s are taken here, after the filter's width and height;
  // changing it would move all later reals of this kind.
  for (double& c : s.sampling_contrast_color) c = g.f64(m, 40);
  s.shadow_mode = g.i16(m, 70);
  s.shadow_maps_enabled = g.flag(m, 290);
  s.ray_tracing_enabled = g.flag(m, 290);
  s.ray_trace_depth_reflections = g.i32(m, 90);
  s.ray_trace_depth_refractions = g.i32(m, 90);
  s.ray_trace_depth_max = g.i32(m, 90);
  s.global_illumination_enabled = g.flag(m, 290);
  s.gi_sample_count = g.i32(m, 90);
  s.gi_sample_radius_enabled = g.flag(m, 290);
  s.gi_sample_radius = g.f64(m, 40);
  s.gi_photons_per_light = g.i32(m, 90);
  s.photon_trace_depth_reflections = g.i32(m, 90);
  s.photon_trace_depth_refractions = g.i32(m, 90);
  s.photon_trace_depth_max = g.i32(m, 90);
  s.final_gathering_enabled = g.flag(m, 290);
  s.fg_ray_count = g.i32(m, 90);
  s.fg_radius_min_enabled = g.flag(m, 290);
  s.fg_radius_max_enabled = g.flag(m, 290);
  s.fg_radius_in_pixels = g.flag(m, 290);
  s.fg_radius_min = g.f64(m, 40);
  s.fg_radius_max = g.f64(m, 40);
  s.light_luminance_scale = g.f64(m, 40);
  s.diagnostics_mode = g.i16(m, 70);
  s.diagnostics_grid_mode = g.i16(m, 70);
  s.diagnostics_grid_size = g.f64(m, 40);
  s.diagnostics_photon_mode = g.i16(m, 70);
  s.diagnostics_bsp_mode = g.i16(m, 70);
  s.export_statistics_enabled = g.flag(m, 290);
  s.statistics_file = g.text(m, 1);
  s.tile_size = g.i32(m, 90);
  s.tile_order = g.i16(m, 70);
  s.memory_limit = g.i32(m, 90);
  s.energy_multiplier_enabled = g.flag(m, 290);
  s.energy_multiplier = g.f64(m, 40);
  return s;
}

dxf_objects::RapidRtRenderSettings read_rapid_rt_render_settings(RenderGroups& g) {
  constexpr std::string_view m = "AcDbRapidRTRenderSettings";
  dxf_objects::RapidRtRenderSettings s;
  // The predefined flag is the base's fifth 290, as for the other kinds: this part ends with the
  // filter height and holds no 290.
  s.base = read_render_settings_base(g);
  s.version = g.i32(m, 90);
  // The 70s of this kind are widened to 32 bits, unlike the mental ray settings, which keep theirs
  // in 16.
  s.render_target = g.i32(m, 70);
  s.render_level = g.i32(m, 90);
  s.render_time = g.i32(m, 90);
  s.lighting_model = g.i32(m, 70);
  s.filter_type = g.i32(m, 70);
  s.filter_width = g.f64(m, 40);
  s.filter_height = g.f64(m, 40);
  return s;
}

dxf_objects::RenderEnvironment read_render_environment(RenderGroups& g) {
  constexpr std::string_view m = "AcDbRenderEnvironment";
  dxf_objects::RenderEnvironment e;
  e.version = g.i32(m, 90);
  e.fog_enabled = g.flag(m, 290);
  e.fog_background_enabled = g.flag(m, 290);
  // Colour components are separate 280 groups, one byte each, stored in the order they were
  // written.
  for (uint8_t& c : e.fog_color) c = g.byte16(m, 280);
  e.fog_density_near = g.f64(m, 40);
  e.fog_density_far = g.f64(m, 40);
  e.near_distance = g.f64(m, 40);
  e.far_distance = g.f64(m, 40);
  // This is the third 290 of the marker, so both fog flags have to be taken before it.
  e.environment_image_enabled = g.flag(m, 290);
  e.environment_image_file = g.text(m, 1);
  return e;
}

dxf_objects::RenderEntry read_render_entry(RenderGroups& g) {
  constexpr std::string_view m = "AcDbRenderEntry";
  dxf_objects::RenderEntry e;
  e.version = g.i32(m, 90);
  e.image_file = g.text(m, 1);
  e.preset_name = g.text(m, 1);
  e.view_name = g.text(m, 1);
  e.width = g.i32(m, 90);
  e.height = g.i32(m, 90);
  // The parts of the time are successive 70s, and the array's length decides how many are taken.
  for (int16_t& part : e.time_parts) part = g.i16(m, 70);
  // The render time is a real from group 40, unlike that of the RapidRT settings, which is a whole
  // number from group 90.
  e.render_time = g.f64(m, 40);
  e.memory_amount = g.i32(m, 90);
  e.material_count = g.i32(m, 90);
  e.light_count = g.i32(m, 90);
  e.triangle_count = g.i32(m, 90);
  e.display_index = g.i32(m, 90);
  return e;
}

dxf_objects::RenderGlobal read_render_global(RenderGroups& g) {
  constexpr std::string_view m = "AcDbRenderGlobal";
  dxf_objects::RenderGlobal r;
  r.version = g.i32(m, 90);
  r.procedure = g.i32(m, 90);
  r.destination = g.i32(m, 90);
  r.save_enabled = g.flag(m, 290);
  r.save_file = g.text(m, 1);
  // The image size continues the run of 90s after version, procedure and destination. The save
  // flag and file name in between use other codes and do not disturb it.
  r.image_width = g.i32(m, 90);
  r.image_height = g.i32(m, 90);
  r.predefined_presets_first = g.flag(m, 290);
  r.high_info_level = g.flag(m, 290);
  return r;
}

dxf_objects::SolidBackground read_solid_background(RenderGroups& g) {
  constexpr std::string_view m = "AcDbSolidBackground";
  dxf_objects::SolidBackground b;
  b.version = g.i32(m, 90);
  // Version and colour share group 90, so the second one written is the colour.
  b.color = g.i32(m, 90);
  return b;
}

dxf_objects::GradientBackground read_gradient_background(RenderGroups& g) {
  constexpr std::string_view m = "AcDbGradientBackground";
  dxf_objects::GradientBackground b;
  b.version = g.i32(m, 90);
  // The top colour is the second 90, after the version; the other two colours have codes of their
  // own.
  b.color_top = g.i32(m, 90);
  b.color_middle = g.i32(m, 91);
  b.color_bottom = g.i32(m, 92);
  b.horizon = g.f64(m, 140);
  b.height = g.f64(m, 141);
  b.rotation = g.f64(m, 142);
  return b;
}

dxf_objects::GroundPlaneBackground read_ground_plane_background(RenderGroups& g) {
  constexpr std::string_view m = "AcDbGroundPlaneBackground";
  dxf_objects::GroundPlaneBackground b;
  b.version = g.i32(m, 90);
  // As in the gradient background, the first colour follows the version in group 90, and the
  // remaining five run from 91 to 95.
  b.color_sky_zenith = g.i32(m, 90);
  b.color_sky_horizon = g.i32(m, 91);
  b.color_underground_horizon = g.i32(m, 92);
  b.color_underground_azimuth = g.i32(m, 93);
  b.color_ground_plane_near = g.i32(m, 94);
  b.color_ground_plane_far = g.i32(m, 95);
  return b;
}

namespace {

// The offset or the scale of an image background from its x group: files write the y value in the
// next group (140 and 141, 142 and 143); a y written as the second coordinate of a point (150, 152)
// is taken when there is one.
std::array<double, 2> background_pair(RenderGroups& g, std::string_view m, int32_t x_code) {
  const double x = g.f64(m, x_code);
  // For the offset, x comes from 140 and y from 150 if that group is present, otherwise from 141.
  // For the scale the codes are 142, then 152 or 143. When the point form is present, the value in
  // the next group is left in the table.
  const double y = g.has(m, x_code + 10) ? g.f64(m, x_code + 10) : g.f64(m, x_code + 1);
  return {x, y};
}

}  // namespace

dxf_objects::ImageBackground read_image_background(RenderGroups& g) {
  constexpr std::string_view m = "AcDbImageBackground";
  dxf_objects::ImageBackground b;
  b.version = g.i32(m, 90);
  b.image_file = g.text(m, 300);
  b.fit_to_screen = g.flag(m, 290);
  b.maintain_aspect_ratio = g.flag(m, 291);
  b.use_tiling = g.flag(m, 292);
  b.offset = background_pair(g, m, 140);
  b.scale = background_pair(g, m, 142);
  return b;
}

// The sky background and the curve path: a version and one handle under their own marker.
namespace {
std::pair<int32_t, Handle> read_version_and_handle(RenderGroups& g, std::string_view marker) {
  const int32_t version = g.i32(marker, 90);
  return {version, g.handle(marker, 340)};
}
}  // namespace

dxf_objects::SkyBackground read_sky_background(RenderGroups& g) {
  const auto [version, handle] = read_version_and_handle(g, "AcDbSkyBackground");
  return dxf_objects::SkyBackground{version, handle};
}

dxf_objects::IblBackground read_ibl_background(RenderGroups& g) {
  constexpr std::string_view m = "AcDbIBLBackground";
  dxf_objects::IblBackground b;
  b.version = g.i32(m, 90);
  b.enabled = g.flag(m, 290);
  b.image_name = g.text(m, 1);
  b.rotation = g.f64(m, 40);
  // The second 290 of the marker; the first was the enabled flag.
  b.display_image = g.flag(m, 290);
  b.secondary_background_handle = g.handle(m, 340);
  return b;
}

dxf_objects::Sun read_sun(RenderGroups& g) {
  constexpr std::string_view m = "AcDbSun";
  dxf_objects::Sun s;
  s.version = g.i32(m, 90);
  s.is_on = g.flag(m, 290);
  s.color = g.color(m, 63);
  // A true colour replaces the index, as it does for every entity, wherever it stands.
  if (g.has(m, 421)) s.color = true_color_of(g.i32(m, 421));
  s.intensity = g.f64(m, 40);
  s.has_shadows = g.flag(m, 291);
  s.julian_day = g.i32(m, 91);
  s.seconds_past_midnight = g.i32(m, 92);
  s.daylight_saving = g.flag(m, 292);
  s.shadow_type = g.i32(m, 70);
  s.shadow_map_size = g.i16(m, 71);
  s.shadow_softness = g.byte16(m, 280);
  return s;
}

dxf_objects::SunStudy read_sun_study(RenderGroups& g) {
  constexpr std::string_view m = "AcDbSunStudy";
  dxf_objects::SunStudy s;
  s.version = g.i32(m, 90);
  s.name = g.text(m, 1);
  s.description = g.text(m, 2);
  s.output_type = g.i32(m, 70);
  // The subset flag and the two sheet set names are taken for output type 0 only. The flag shares
  // group 290 with the hours further down, so it must be taken before them, or it would be read as
  // the first hour.
  if (s.output_type == 0) {
    s.use_subset = g.flag(m, 290);
    s.sheet_set_name = g.text(m, 3);
    s.sheet_subset_name = g.text(m, 4);
  }
  s.select_dates_from_calendar = g.flag(m, 291);
  const std::size_t dates = render_list_count(g.i32(m, 91));
  // The version has already used the first 90, and each date then takes two more. With 91 holding
  // 1 and 90s of 0, 2460000 and 3600, the version is 0 and the single date is day 2460000 at 3600
  // seconds past midnight.
  for (std::size_t i = 0; g.entry_left(i, dates, g.has(m, 90)); ++i) {
    dxf_objects::SunStudyDate& date = s.dates.emplace_back();
    date.julian_day = g.i32(m, 90);
    date.seconds_past_midnight = g.i32(m, 90);
  }
  s.select_range_of_dates = g.flag(m, 292);
  s.start_time = g.i32(m, 93);
  s.end_time = g.i32(m, 94);
  s.interval = g.i32(m, 95);
  // The hour count is written in 73, each hour then in a 290.
  const std::size_t hours = render_list_count(g.i32(m, 73));
  // The presence test is made afresh on each turn, before the flag is taken, so it speaks of the
  // hour about to be read.
  for (std::size_t i = 0; g.entry_left(i, hours, g.has(m, 290)); ++i) s.hours.push_back(g.flag(m, 290));
  s.shade_plot_type = g.i32(m, 74);
  s.frames_per_second = g.i32(m, 75);
  s.total_frames = g.i32(m, 76);
  s.value_77 = g.i32(m, 77);
  s.step_size = g.f64(m, 40);
  s.lock_flag = g.flag(m, 293);
  s.save_flag = g.flag(m, 294);
  s.page_setup_handle = g.handle(m, 340);
  s.view_handle = g.handle(m, 341);
  s.visual_style_handle = g.handle(m, 342);
  s.text_style_handle = g.handle(m, 343);
  return s;
}

dxf_objects::LightList read_light_list(RenderGroups& g) {
  constexpr std::string_view m = "AcDbLightList";
  dxf_objects::LightList l;
  l.version = g.i32(m, 90);
  // The second 90 is the number of lights; the version must be taken first or it would serve as
  // the count.
  const std::size_t count = render_list_count(g.i32(m, 90));
  // An entry counts as present while either a handle or a name remains, so a light that lacks one
  // of the two does not end the list early.
  for (std::size_t i = 0; g.entry_left(i, count, g.any(m, {5, 1})); ++i) {
    dxf_objects::LightListEntry& entry = l.lights.emplace_back();
    entry.handle = g.handle(m, 5);
    entry.name = g.text(m, 1);
  }
  return l;
}

dxf_objects::MotionPath read_motion_path(RenderGroups& g) {
  constexpr std::string_view m = "AcDbMotionPath";
  dxf_objects::MotionPath p;
  p.version = g.i32(m, 90);
  // Three handles share group 340 and are told apart by position alone: camera path, target path,
  // view.
  p.camera_path_handle = g.handle(m, 340);
  p.target_path_handle = g.handle(m, 340);
  p.view_handle = g.handle(m, 340);
  // Frame count and rate follow the version in group 90 but are read as 16-bit values.
  p.frame_count = g.i16(m, 90);
  p.frame_rate = g.i16(m, 90);
  p.corner_deceleration = g.flag(m, 290);
  return p;
}

dxf_objects::CurvePath read_curve_path(RenderGroups& g) {
  const auto [version, handle] = read_version_and_handle(g, "AcDbCurvePath");
  return dxf_objects::CurvePath{version, handle};
}

dxf_objects::PointPath read_point_path(RenderGroups& g) {
  constexpr std::string_view m = "AcDbPointPath";
  dxf_objects::PointPath p;
  p.version = g.i16(m, 90);
  p.point = g.point3(m, 10);
  return p;
}

// The marker comes from the caller, because the plain and the extended definition hold the same
// groups under different names. The point count is read as 64 bits, so it can exceed the 32-bit
// range.
dxf_objects::PointCloudDefinition read_point_cloud_definition(RenderGroups& g, std::string_view m) {
  dxf_objects::PointCloudDefinition d;
  d.version = g.i32(m, 90);
  d.source_file = g.text(m, 1);
  d.is_loaded = g.flag(m, 280);
  d.point_count = g.i64(m, 160);
  d.extents_min = g.point3(m, 10);
  d.extents_max = g.point3(m, 11);
  return d;
}

// Takes one list of schemes from the front of what is left, so two calls in a row give two
// different lists. The caller has to take the version and the default scheme names first, since
// they share groups 70 and 1 with the schemes.
std::vector<dxf_objects::PointCloudColorScheme> read_point_cloud_color_map(RenderGroups& g) {
  constexpr std::string_view m = "AcDbPointCloudColorMap";
  std::vector<dxf_objects::PointCloudColorScheme> schemes;
  const std::size_t count = render_list_count(g.i32(m, 90));
  for (std::size_t i = 0; g.entry_left(i, count, g.any(m, {70, 90})); ++i) {
    dxf_objects::PointCloudColorScheme& scheme = schemes.emplace_back();
    scheme.header_value = g.i16(m, 70);
    // Each scheme's name count comes from the same group 90 as the scheme count. If the 90s are 2,
    // 3, 1, 1, 4, the first call makes two schemes with 3 and 1 names, and the second call makes
    // one scheme with 4.
    const std::size_t names = render_list_count(g.i32(m, 90));
    for (std::size_t n = 0; g.entry_left(n, names, g.has(m, 1)); ++n) scheme.names.push_back(g.text(m, 1));
  }
  return schemes;
}

dxf_objects::PointCloudColorMap read_point_cloud_color_map_object(RenderGroups& g) {
  constexpr std::string_view m = "AcDbPointCloudColorMap";
  dxf_objects::PointCloudColorMap map;
  map.version = g.i16(m, 70);
  map.default_intensity_scheme = g.text(m, 1);
  map.default_elevation_scheme = g.text(m, 1);
  map.default_classification_scheme = g.text(m, 1);
  // Colour schemes come first and classification schemes second; exchanging these two calls would
  // exchange the lists, as nothing in the groups marks which is which.
  map.color_schemes = read_point_cloud_color_map(g);
  map.classification_schemes = read_point_cloud_color_map(g);
  return map;
}

dxf_objects::SpatialIndex read_spatial_index(RenderGroups& g) {
  constexpr std::string_view m = "AcDbSpatialIndex";
  dxf_objects::SpatialIndex s;
  // The timestamp is filed under the index marker, apart from the 40s of the spatial index that
  // fill index_values.
  const double t = g.f64("AcDbIndex", 40);
  // Rounding down, not towards zero, keeps the rest between 0 and 1 for negative times too: -0.25
  // gives day -1 and 0.75 of a day.
  const double day = std::floor(t);
  s.timestamp_day = day_count_to_i32(day);
  // A day has 86400000 milliseconds, so 2451545.75 gives day 2451545 and 64800000 milliseconds.
  // For an infinite time the difference is NaN, which becomes 0, while the day goes to its limit.
  s.timestamp_milliseconds = day_count_to_i32(std::round((t - day) * 86400000.0));
  for (double& v : s.index_values) v = g.f64(m, 40);
  const std::size_t count = render_list_count(g.i32(m, 90));
  for (std::size_t i = 0; g.entry_left(i, count, g.has(m, 330)); ++i)
    s.entity_handles.push_back(g.handle(m, 330));
  // Taken and dropped. It is the 90 that follows the handle count, so it may not be moved ahead of
  // that read.
  g.i32(m, 90);
  g.binary(m);  // the index data is not kept
  return s;
}

dxf_objects::LayerFilter read_layer_filter(RenderGroups& g) {
  constexpr std::string_view m = "AcDbLayerFilter";
  dxf_objects::LayerFilter f;
  const std::size_t count = render_list_count(g.i32(m, 90));
  // The list ends by the declared count or when no further 8 is present, and names are kept as
  // written, duplicates included.
  for (std::size_t i = 0; g.entry_left(i, count, g.has(m, 8)); ++i) f.layer_names.push_back(g.text(m, 8));
  return f;
}

dxf_objects::VbaProject read_vba_project(RenderGroups& g) {
  constexpr std::string_view m = "AcDbVbaProject";
  // The first 90 is taken from the table but its value is not kept.
  g.i32(m, 90);
  std::vector<uint8_t> bytes;
  // All pieces of hex text are decoded into the same buffer, in file order, since the compound
  // file is parsed as one run of bytes and a single piece may hold only a part of it.
  for (const std::string& text : g.binary(m)) hex_text_to_bytes(bytes, text);
  // The compound file is only parsed and kept: nothing in a project is ever run.
  return dxf_objects::VbaProject{CompoundFile::parse(bytes)};
}

}  // namespace korvidan
