// The sun, sun studies and light lists, motion, curve and point paths, and the point-cloud
// definitions, reactors and colour maps.

#include <cstdint>
#include <utility>

#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"
#include "korvidan/io/dwg/class_object_readers/misc_kinds.h"

namespace korvidan::dwg_class {

namespace {

// Decodes sun, sun-study, light-list, path and point-cloud records into their typed structs.
// read_sun_path_cloud_family picks the reader by kind and hands it the ClassFields, or the bare
// record for the point-cloud bodies and colour ramps. Those readers wrap the record again, and
// since the position lives in the record, reading goes on from the same place. Lists share one
// pattern: read the count, reserve bounded room, then loop until the count is reached or a stream
// they read from ends.
Sun read_sun_record(ClassFields& f) {
  Sun sun;
  sun.class_version = f.bl();
  sun.is_on = f.b();
  sun.color = f.cmc();
  sun.intensity = f.bd();
  sun.has_shadow = f.b();
  sun.julian_day = f.bl();
  sun.time = f.bl();
  sun.daylight_saving = f.b();
  sun.shadow_type = f.bl();
  sun.shadow_map_size = f.bs();
  sun.shadow_softness = f.rc();
  return sun;
}

LightList read_light_list_record(ClassFields& f) {
  LightList list;
  list.class_version = f.bl();
  const uint32_t count = f.count();
  // An entry takes its handle and its name from these two streams and nothing from the data
  // stream, so these are the ones that limit the loop.
  constexpr uint8_t streams = kHandleStream | kTextStream;
  // The count is only what the record claims. Room is reserved through a bound, because a damaged
  // count used directly could ask for gigabytes; the loop decides the real length.
  reserve_claimed(list.lights, f.reserve_bound(count, streams, 8));
  for (ClassEntries more_i = f.entries(count, streams, list.lights); more_i.next();) {
    LightListEntry entry;
    entry.light = f.h();
    entry.name = f.t();
    list.lights.push_back(std::move(entry));
  }
  return list;
}

SunStudy read_sun_study_record(ClassFields& f) {
  SunStudy study;
  study.class_version = f.bl();
  study.setup_name = f.t();
  study.description = f.t();
  study.output_type = f.bl();
  // These three fields are in the record only for output type 0. For another type they keep their
  // defaults, and reading them would misalign what follows.
  if (study.output_type == 0) {
    study.use_subset = f.b();
    study.sheet_set_name = f.t();
    study.sheet_subset_name = f.t();
  }
  study.select_dates_from_calendar = f.b();
  const uint32_t date_count = f.count();
  // A date is two BL values of at least 2 bits each, so it cannot take fewer than 4 bits.
  reserve_claimed(study.dates, f.reserve_bound(date_count, kDataStream, 4));
  for (ClassEntries more_i = f.entries(date_count, kDataStream, study.dates); more_i.next();) {
    SunStudyDate date;
    date.julian_day = f.bl();
    date.time = f.bl();
    study.dates.push_back(date);
  }
  study.select_range_of_dates = f.b();
  // The bit decides whether the three numbers are stored at all; when it is clear, the hour count
  // comes next.
  if (study.select_range_of_dates) {
    study.start_time = f.bl();
    study.end_time = f.bl();
    study.interval = f.bl();
  }
  const uint32_t hour_count = f.count();
  reserve_claimed(study.hours, f.reserve_bound(hour_count, kDataStream, 1));
  // Each hour is one bit, not a number.
  for (ClassEntries more_i = f.entries(hour_count, kDataStream, study.hours); more_i.next();)
    study.hours.push_back(f.b());
  study.shade_plot_type = f.bl();
  study.viewports_per_page = f.bl();
  study.viewport_rows = f.bl();
  study.viewport_columns = f.bl();
  study.spacing = f.bd();
  study.lock_viewports = f.b();
  study.label_viewports = f.b();
  study.page_setup_wizard = f.h();
  study.view = f.h();
  study.visual_style = f.h();
  study.text_style = f.h();
  return study;
}

MotionPath read_motion_path_record(ClassFields& f) {
  MotionPath path;
  path.class_version = f.bl();
  path.camera_path = f.h();
  path.target_path = f.h();
  path.view = f.h();
  path.frame_count = f.bs();
  path.frame_rate = f.bs();
  path.corner_deceleration = f.b();
  return path;
}

PointCloudColorMap read_point_cloud_color_map_record(ClassFields& f) {
  PointCloudColorMap map;
  // A BS value, where the sun, light-list and motion-path records store their class version as BL.
  map.class_version = f.bs();
  map.default_intensity_scheme = f.t();
  map.default_elevation_scheme = f.t();
  map.default_classification_scheme = f.t();
  map.color_ramps = read_point_cloud_color_ramps(f.record());
  // The second list has its own count and starts where the first stopped, so the two calls must
  // stay in this order.
  map.classification_color_ramps = read_point_cloud_color_ramps(f.record());
  return map;
}

}  // namespace

PointCloudDefBody read_point_cloud_def_body(ObjectRecordReader& record) {
  ClassFields f(record, record.data.version(), record.data.format_class());
  PointCloudDefBody body;
  body.class_version = f.bl();
  body.source_file_name = f.t();
  body.is_loaded = f.b();
  // BLL, a 64-bit value, unlike the BL counts elsewhere in these readers.
  body.point_count = f.bll();
  body.extents_min_x = f.bd();
  body.extents_min_y = f.bd();
  body.extents_min_z = f.bd();
  body.extents_max_x = f.bd();
  body.extents_max_y = f.bd();
  body.extents_max_z = f.bd();
  return body;
}

std::vector<PointCloudColorRamp> read_point_cloud_color_ramps(ObjectRecordReader& record) {
  ClassFields f(record, record.data.version(), record.data.format_class());
  const uint32_t ramp_count = f.count();
  constexpr uint8_t streams = kDataStream | kTextStream;
  std::vector<PointCloudColorRamp> ramps;
  // Bounded by the data stream alone, since a ramp without names takes nothing from the text
  // stream.
  reserve_claimed(ramps, f.reserve_bound(ramp_count, kDataStream, 4));
  for (ClassEntries more_i = f.entries(ramp_count, streams, ramps); more_i.next();) {
    PointCloudColorRamp ramp;
    ramp.class_version = f.bs();
    const uint32_t name_count = f.count();
    reserve_claimed(ramp.scheme_names, f.reserve_bound(name_count, kTextStream, 2));
    // The name count is in the data stream but the names come from the text stream, so only the
    // end of the text can cut this list short.
    for (ClassEntries more_n = f.entries(name_count, kTextStream, ramp.scheme_names); more_n.next();)
      ramp.scheme_names.push_back(f.t());
    ramps.push_back(std::move(ramp));
  }
  return ramps;
}

MiscObjectKinds read_sun_path_cloud_family(MiscKind kind, ClassFields& f) {
  switch (kind) {
    case MiscKind::Sun:
      return read_sun_record(f);
    case MiscKind::SunStudy:
      return read_sun_study_record(f);
    case MiscKind::LightList:
      return read_light_list_record(f);
    case MiscKind::MotionPath:
      return read_motion_path_record(f);
    case MiscKind::CurvePath: {
      CurvePath path;
      path.class_version = f.bl();
      path.curve = f.h();
      return path;
    }
    case MiscKind::PointPath: {
      PointPath path;
      // BS here, though the curve path above stores its version as BL.
      path.class_version = f.bs();
      path.point = f.bd3();
      return path;
    }
    case MiscKind::PointCloudDef:
      // Both definition classes have the same body and differ only in the type returned, which
      // tells later code which class the record had.
      return PointCloudDef{read_point_cloud_def_body(f.record())};
    case MiscKind::PointCloudDefEx:
      return PointCloudDefEx{read_point_cloud_def_body(f.record())};
    case MiscKind::PointCloudDefReactor:
      return PointCloudDefReactor{f.bl()};
    case MiscKind::PointCloudDefReactorEx:
      return PointCloudDefReactorEx{f.bl()};
    // Takes the colour map by elimination, so a new kind of this family needs a case above.
    default:
      return read_point_cloud_color_map_record(f);
  }
}

}  // namespace korvidan::dwg_class
