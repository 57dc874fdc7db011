// Render settings (the shared start and the three classes), render environment, global render
// options, render history entries and the six backgrounds. Each is read straight through; nothing
// here is counted or conditional apart from the trailing bit of the shared start.

#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"
#include "korvidan/io/dwg/class_object_readers/misc_kinds.h"

namespace korvidan::dwg_class {

// Decodes render-settings, environment, global-option, history-entry and background records into
// their typed structs. read_render_family picks the reader by kind, and the three settings classes
// start with read_render_settings_common before reading fields of their own. Position is kept in
// the record, not in ClassFields, so a reader that wraps the same record again carries on where
// the last one stopped. Each f call consumes its field, which makes the order of the assignments
// the order of the record: moving, adding or dropping one shifts what follows.
RenderSettingsCommon read_render_settings_common(ObjectRecordReader& record, DwgVersion version,
                                                 bool rapid_rt) {
  // The version comes from the caller but the format class from the record itself. The wrapper
  // refers to the caller's record, so these reads also advance the caller's own ClassFields.
  ClassFields f(record, version, record.data.format_class());
  RenderSettingsCommon common;
  // Held in a local because the version stored in the result is this number after the adjustment
  // below.
  const int32_t stored_version = f.bl();
  common.name = f.t();
  // The size of the flags array decides how many bits are consumed here, so resizing it would move
  // the texts and numbers after it.
  for (bool& flag : common.flags) flag = f.b();
  common.second_text = f.t();
  common.third_text = f.t();
  common.index_value = f.bl();
  const bool from_ac1027 = version >= DwgVersion::AC1027;
  // For the rapid-RT class, and before AC1027, no bit is consumed and last_flag keeps its default.
  // Reading it there would put the class's own fields one bit off.
  if (from_ac1027 && !rapid_rt) common.last_flag = f.b();
  // The stored class version is one higher than the class's own from AC1027 on, except for the
  // rapid-RT class, whose AC1027 files store it one lower.
  int32_t adjustment = 0;
  // With a stored 2, an AC1027 record gives 1 for the two other classes and 3 for rapid-RT. Before
  // AC1027 both give 2, and after it rapid-RT gives 2 again.
  if (!rapid_rt && from_ac1027) adjustment = -1;
  if (rapid_rt && version == DwgVersion::AC1027) adjustment = 1;
  // The sum is done unsigned so that it wraps instead of overflowing a signed integer: the lowest
  // int32 value with -1 becomes the highest. An empty record reads 0 and so yields -1 where the
  // adjustment is -1.
  common.class_version =
      static_cast<int32_t>(static_cast<uint32_t>(stored_version) + static_cast<uint32_t>(adjustment));
  return common;
}

namespace {

// Two versions are kept: base.class_version has the adjustment applied, while class_version below
// is the class's own number as stored. Fields switched off by an enabling bit are still in the
// record, so the values are read whatever the bits say.
MentalRayRenderSettings read_mental_ray_settings(ClassFields& f) {
  MentalRayRenderSettings s;
  s.base = read_render_settings_common(f.record(), f.version(), false);
  s.class_version = f.bl();
  s.min_samples = f.bl();
  s.max_samples = f.bl();
  s.filter_type = f.bs();
  s.filter_width = f.bd();
  s.filter_height = f.bd();
  s.contrast_red = f.bd();
  s.contrast_green = f.bd();
  s.contrast_blue = f.bd();
  s.contrast_alpha = f.bd();
  s.shadow_mode = f.bs();
  s.shadow_maps_enabled = f.b();
  s.ray_tracing_enabled = f.b();
  s.ray_trace_depth_reflections = f.bl();
  s.ray_trace_depth_refractions = f.bl();
  s.ray_trace_depth_max = f.bl();
  s.global_illumination_enabled = f.b();
  s.gi_sample_count = f.bl();
  // This bit does not decide whether the radius is present; the radius that follows is read either
  // way.
  s.gi_sample_radius_enabled = f.b();
  s.gi_sample_radius = f.bd();
  s.gi_photons_per_light = f.bl();
  s.photon_trace_depth_reflections = f.bl();
  s.photon_trace_depth_refractions = f.bl();
  s.photon_trace_depth_max = f.bl();
  s.final_gathering_enabled = f.b();
  s.fg_ray_count = f.bl();
  s.fg_radius_min_enabled = f.b();
  s.fg_radius_max_enabled = f.b();
  s.fg_radius_in_pixels = f.b();
  s.fg_sample_radius_min = f.bd();
  s.fg_sample_radius_max = f.bd();
  s.light_luminance_scale = f.bd();
  s.diagnostics_mode = f.bs();
  s.diagnostics_grid_mode = f.bs();
  s.diagnostics_grid_size = f.bd();
  s.diagnostics_photon_mode = f.bs();
  s.diagnostics_bsp_mode = f.bs();
  s.export_mi_enabled = f.b();
  s.mi_file_name = f.t();
  s.tile_size = f.bl();
  s.tile_order = f.bs();
  s.memory_limit = f.bl();
  // A single bit, unlike the other diagnostics modes, which are BS values.
  s.diagnostics_samples_mode = f.b();
  s.energy_multiplier = f.bd();
  return s;
}

// Passing true to the shared start skips the trailing bit and selects the rapid-RT version
// adjustment; with false the fields below would be misaligned from AC1027 on.
RapidRtRenderSettings read_rapid_rt_settings(ClassFields& f) {
  RapidRtRenderSettings s;
  s.base = read_render_settings_common(f.record(), f.version(), true);
  s.class_version = f.bl();
  s.render_target = f.bl();
  s.render_level = f.bl();
  s.render_time = f.bl();
  s.lighting_model = f.bl();
  // BL here but BS in the mental-ray class, so the two filter types cannot share one read.
  s.filter_type = f.bl();
  s.filter_width = f.bd();
  s.filter_height = f.bd();
  s.flag = f.b();
  return s;
}

RenderEnvironment read_render_environment(ClassFields& f) {
  RenderEnvironment e;
  e.class_version = f.bl();
  e.fog_enabled = f.b();
  e.fog_background_enabled = f.b();
  // The fog colour is three plain bytes, red first, not a CMC value as in the sun record.
  e.fog_color.red = f.rc();
  e.fog_color.green = f.rc();
  e.fog_color.blue = f.rc();
  e.fog_density_near = f.bd();
  e.fog_density_far = f.bd();
  e.fog_distance_near = f.bd();
  e.fog_distance_far = f.bd();
  e.environment_image_enabled = f.b();
  e.environment_image_file_name = f.t();
  return e;
}

RenderGlobal read_render_global(ClassFields& f) {
  RenderGlobal g;
  g.class_version = f.bl();
  g.procedure = f.bl();
  g.destination = f.bl();
  g.save_enabled = f.b();
  g.save_file_name = f.t();
  g.image_width = f.bl();
  g.image_height = f.bl();
  g.predefined_presets_first = f.b();
  g.high_info_level = f.b();
  return g;
}

RenderEntry read_render_entry(ClassFields& f) {
  RenderEntry e;
  e.class_version = f.bl();
  e.image_file_name = f.t();
  e.preset_name = f.t();
  e.view_name = f.t();
  e.dimension_x = f.bl();
  e.dimension_y = f.bl();
  // As many BS values as time_parts has elements, with no count stored before them.
  for (int16_t& part : e.time_parts) part = f.bs();
  e.render_time = f.bd();
  e.memory_amount = f.bl();
  e.material_count = f.bl();
  e.light_count = f.bl();
  e.triangle_count = f.bl();
  e.display_index = f.bl();
  return e;
}

// The class version opens each of the six layouts, so it is read once before the switch and copied
// into whichever struct is built.
MiscObjectKinds read_background(MiscKind kind, ClassFields& f) {
  const int32_t class_version = f.bl();
  switch (kind) {
    case MiscKind::SolidBackground: {
      SolidBackground b;
      b.class_version = class_version;
      b.color = f.bl();
      return b;
    }
    case MiscKind::GradientBackground: {
      GradientBackground b;
      b.class_version = class_version;
      b.color_top = f.bl();
      b.color_middle = f.bl();
      b.color_bottom = f.bl();
      b.horizon = f.bd();
      b.height = f.bd();
      b.rotation = f.bd();
      return b;
    }
    case MiscKind::ImageBackground: {
      ImageBackground b;
      b.class_version = class_version;
      b.file_name = f.t();
      b.fit_to_screen = f.b();
      b.maintain_aspect_ratio = f.b();
      b.use_tiling = f.b();
      b.offset = f.bd2();
      b.scale = f.bd2();
      return b;
    }
    case MiscKind::GroundPlaneBackground: {
      GroundPlaneBackground b;
      b.class_version = class_version;
      b.color_sky_zenith = f.bl();
      b.color_sky_horizon = f.bl();
      b.color_underground_horizon = f.bl();
      b.color_underground_azimuth = f.bl();
      b.color_near = f.bl();
      b.color_far = f.bl();
      return b;
    }
    case MiscKind::SkylightBackground: {
      SkylightBackground b;
      b.class_version = class_version;
      // Only a handle is stored; the sun's own fields are not part of this record.
      b.sun = f.h();
      return b;
    }
    // Takes IblBackground by elimination. A new background kind needs its own case above, or its
    // record would be read with this layout.
    default: {
      IblBackground b;
      b.class_version = class_version;
      b.enabled = f.b();
      b.image_name = f.t();
      b.rotation = f.bd();
      b.display_image = f.b();
      b.secondary_background = f.h();
      return b;
    }
  }
}

}  // namespace

MiscObjectKinds read_render_family(MiscKind kind, ClassFields& f) {
  switch (kind) {
    case MiscKind::RenderSettings:
      return RenderSettings{read_render_settings_common(f.record(), f.version(), false)};
    case MiscKind::MentalRayRenderSettings:
      return read_mental_ray_settings(f);
    case MiscKind::RapidRtRenderSettings:
      return read_rapid_rt_settings(f);
    case MiscKind::RenderEnvironment:
      return read_render_environment(f);
    case MiscKind::RenderGlobal:
      return read_render_global(f);
    case MiscKind::RenderEntry:
      return read_render_entry(f);
    // Whatever is not listed above goes on to read_background, so callers must pass only kinds of
    // the render family.
    default:
      return read_background(kind, f);
  }
}

}  // namespace korvidan::dwg_class
