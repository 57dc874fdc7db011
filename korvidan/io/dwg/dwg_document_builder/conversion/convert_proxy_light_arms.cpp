// The arms of the entity path for proxy entities, point clouds, section objects, lights, cameras
// and coordination models.

#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/proxies_lights.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// Copies each handle with its kind, in the order read and with duplicates kept; an empty list
// gives an empty result. Both outcomes of convert_proxy_entity use it, so registered and plain
// proxies hold their references in the same form.
std::vector<ProxyObjectReference> proxy_references_of(const std::vector<rd::ProxyHandleReference>& handles) {
  std::vector<ProxyObjectReference> references;
  references.reserve(handles.size());
  for (const rd::ProxyHandleReference& reference : handles)
    references.push_back(ProxyObjectReference{reference.handle, reference.kind});
  return references;
}

// Pairs the common entity fields with one kind and its data. The kind tag and the alternative held
// in data are set separately and not compared here, so a caller must pass two that belong
// together, such as ExtendedEntityKind::PointCloud with a PointCloudData.
ExtendedEntity extended_entity_of(EntityCommon common, ExtendedEntityKind kind, ExtendedEntityData data) {
  ExtendedEntity entity;
  entity.common = std::move(common);
  entity.kind = kind;
  entity.data = std::move(data);
  return entity;
}

// ACAD_PROXY_ENTITY: the registered-class payload as a generic record, else the proxy's bits.
ExtendedEntity convert_proxy_entity(RecordConversion& c, EntityCommon common) {
  // The span owns no bytes and stays empty when the entity has no graphics. common must therefore
  // not be moved from until read_proxy_entity has returned; both branches below move it only in
  // their return statements.
  std::span<const uint8_t> graphics;
  if (common.graphics_data()) graphics = *common.graphics_data();
  rd::ProxyEntityResult read =
      rd::read_proxy_entity(c.record, c.format_class(), c.version(), graphics, c.handle);
  // get_if gives null when the result holds another alternative, so this test alone decides
  // between a Generic record and a ProxyEntity.
  if (auto* registered = std::get_if<rd::RegisteredEntityData>(&read)) {
    GenericEntityData generic;
    // The payload's two texts are told apart only by position: the first names the record, the
    // second the class.
    generic.record_name = std::move(registered->payload.first_text);
    generic.class_name = std::move(registered->payload.second_text);
    generic.registered_values = std::move(registered->payload.values);
    generic.data = std::move(registered->payload.data);
    generic.object_references = proxy_references_of(registered->handles);
    return extended_entity_of(std::move(common), ExtendedEntityKind::Generic, std::move(generic));
  }
  // std::get throws std::bad_variant_access if the variant holds anything else, so a further
  // alternative in ProxyEntityResult would need its own branch before this line.
  rd::ProxyEntityData& proxy = std::get<rd::ProxyEntityData>(read);
  ProxyEntityData kept;
  kept.name = std::move(proxy.text);
  kept.graphics = std::move(proxy.graphics);
  kept.data = std::move(proxy.data);
  kept.object_references = proxy_references_of(proxy.handles);
  // The names cross over here: class_id receives the proxy's type_code, while the proxy's own
  // class_id goes to application_class_id. Matching the fields by name would swap the two values.
  kept.class_id = proxy.type_code;
  kept.application_class_id = proxy.class_id;
  kept.version_word = static_cast<int32_t>(proxy.version_word);
  // The low version is the proxy's version and the high one its maintenance version; version_word
  // is kept beside them as a value of its own, not computed from the two.
  kept.low_version = static_cast<int32_t>(proxy.version);
  kept.high_version = static_cast<int32_t>(proxy.maintenance_version);
  kept.data_format_flag = proxy.from_dxf;
  kept.strings = std::move(proxy.strings);
  return extended_entity_of(std::move(common), ExtendedEntityKind::ProxyEntity, std::move(kept));
}

// POINTCLOUD in the kind's record: the texts, points and axes in the places of their DXF groups.
PointCloudData convert_point_cloud(rd::PointCloudData read) {
  // The reader's data arrives by value, so its texts and clip points can be moved out instead of
  // copied.
  PointCloudData cloud;
  cloud.first_text = std::move(read.saved_file_name);
  cloud.texts = std::move(read.source_file_names);
  cloud.second_text = std::move(read.ucs_name);
  // The position in this list is all that tells the points apart: origin, smallest extents,
  // largest extents, then the UCS origin.
  cloud.points = {read.origin, read.extents_min, read.extents_max, read.ucs_origin};
  cloud.number = static_cast<int64_t>(read.point_count);
  cloud.x_axis = read.ucs_x_axis;
  cloud.y_axis = read.ucs_y_axis;
  cloud.z_axis = read.ucs_z_axis;
  cloud.first_handle = read.first_handle;
  cloud.second_handle = read.second_handle;
  cloud.reals = read.style_values;
  cloud.first_number = read.version;
  cloud.second_number = read.style_index;
  cloud.first_flag = read.display_flag;
  cloud.second_flag = read.clip_flag;
  cloud.clips.reserve(read.clips.size());
  // The loop variable is a non-const reference because each clip's point list is moved out; the
  // flag, type and extra values are copied.
  for (rd::PointCloudClip& clip : read.clips)
    cloud.clips.push_back(
        PointCloudClipBoundary{std::move(clip.points), clip.extra_values, clip.clip_type, clip.inverted});
  return cloud;
}

// Takes three neighbouring values as x, y and z. The array ends at index 17, so first may be at
// most 15; with first = 9 it reads the values 9, 10 and 11.
Vector3 cloud_vector(const std::array<double, 18>& values, std::size_t first) {
  return Vector3{values[first], values[first + 1], values[first + 2]};
}

// POINTCLOUDEX: its eighteen values are three points and three axes; each item is a group.
PointCloudExData convert_point_cloud_ex(rd::PointCloudExData read) {
  PointCloudExData cloud;
  cloud.name = std::move(read.name);
  cloud.texts = {std::move(read.first_text), std::move(read.second_text), std::move(read.third_text)};
  cloud.groups.reserve(read.items.size());
  for (rd::PointCloudExItem& item : read.items) {
    // The reference is used only until the next emplace_back, and the group is filled in place, so
    // nothing has to be copied into the list afterwards.
    PointCloudExGroup& group = cloud.groups.emplace_back();
    group.type = item.item_kind;
    group.first_flag = item.first_flag;
    group.second_flag = item.second_flag;
    // Each item's values are read in threes: 0 to 2 are the point, 3 to 5 the first direction and
    // 6 to 8 the second.
    group.point = Vector3{item.values[0], item.values[1], item.values[2]};
    group.first_direction = Vector3{item.values[3], item.values[4], item.values[5]};
    group.second_direction = Vector3{item.values[6], item.values[7], item.values[8]};
    group.vertices = std::move(item.points);
  }
  // The offsets 0, 3 and 6 here and 9, 12 and 15 below cover all eighteen values once, without
  // overlap.
  cloud.points = {cloud_vector(read.values, 0), cloud_vector(read.values, 3), cloud_vector(read.values, 6)};
  cloud.x_axis = cloud_vector(read.values, 9);
  cloud.y_axis = cloud_vector(read.values, 12);
  cloud.z_axis = cloud_vector(read.values, 15);
  cloud.first_handle = read.first_handle;
  cloud.second_handle = read.second_handle;
  // Only two doubles come from the reader; the third place is filled with 0.0 and says nothing
  // about the record.
  cloud.reals = {read.first_double, read.second_double, 0.0};
  cloud.first_long = read.first_long;
  cloud.second_long = read.second_long;
  cloud.further_longs = {read.third_long, read.fourth_long};
  // The version takes the first place, so first_short is at index 1 and third_short at index 3.
  cloud.numbers = {read.version, read.first_short, read.second_short, read.third_short};
  cloud.flags = {read.first_flag,  read.second_flag, read.third_flag,
                 read.fourth_flag, read.fifth_flag,  read.sixth_flag};
  return cloud;
}

// Moves the name and both vertex lists and copies the rest. Values are passed on as read, without
// range checks, so an unexpected state or flags value reaches the document unchanged.
SectionObjectData convert_section_object(rd::SectionObjectData read) {
  SectionObjectData section;
  section.name = std::move(read.name);
  section.vertices = std::move(read.vertices);
  section.back_line_vertices = std::move(read.back_line_vertices);
  section.vertical_direction = read.vertical_direction;
  section.top_height = read.top_height;
  section.bottom_height = read.bottom_height;
  section.geometry_settings_handle = read.settings;
  section.indicator_color = read.indicator_color;
  section.state = read.state;
  section.flags = read.flags;
  section.indicator_transparency = read.indicator_transparency;
  return section;
}

// The photometric values in the order the kind's record keeps the DXF groups that hold them.
LightPhotometric convert_light_photometric(rd::LightPhotometricData read) {
  LightPhotometric p;
  p.web_file = std::move(read.web_file);
  p.value_40 = read.physical_intensity;
  p.value_41 = read.illuminance_distance;
  p.value_42 = read.lamp_color_temperature;
  // The web rotation is stored whole as vector_43, which is why the numbered values go on at 46.
  p.vector_43 = read.web_rotation;
  p.value_46 = read.extended_light_length;
  p.value_47 = read.extended_light_width;
  p.value_48 = read.extended_light_radius;
  p.value_49 = read.web_flux;
  p.further_reals = read.web_angles;
  p.value_70 = read.intensity_method;
  p.value_71 = read.lamp_color_type;
  p.value_72 = read.lamp_color_preset;
  p.value_73 = read.extended_light_shape;
  p.value_74 = read.web_file_type;
  p.value_75 = read.web_symmetry;
  p.value_76 = read.has_target_grip;
  p.further_value = read.glyph_display_type;
  p.flag_290 = read.has_web_file;
  return p;
}

// Lights become a Light entity of their own rather than an ExtendedEntity. The reader is given
// c.international_lighting, so that setting must be in place before a light record is converted.
Light convert_light(RecordConversion& c, EntityCommon common) {
  rd::LightData read = rd::read_light(c.record, c.international_lighting);
  Light light;
  light.common = std::move(common);
  light.name = std::move(read.name);
  light.version = read.class_version;
  light.light_type = read.light_type;
  light.is_on = read.status;
  light.color = read.color;
  light.plot_glyph = read.plot_glyph;
  light.intensity = read.intensity;
  light.position = read.position;
  light.target = read.target;
  light.attenuation_type = read.attenuation_type;
  light.use_attenuation_limits = read.use_attenuation_limits;
  light.attenuation_start = read.attenuation_start_limit;
  light.attenuation_end = read.attenuation_end_limit;
  light.hotspot_angle = read.hotspot_angle;
  light.falloff_angle = read.falloff_angle;
  light.cast_shadows = read.cast_shadows;
  light.shadow_type = read.shadow_type;
  light.shadow_map_size = read.shadow_map_size;
  light.shadow_map_softness = read.shadow_map_softness;
  // Without photometric data the flag and the photometric part keep the values of a new Light;
  // with it, both are set together.
  if (read.photometric) {
    light.has_photometric_data = true;
    light.photometric = convert_light_photometric(std::move(*read.photometric));
  }
  return light;
}

// Takes the data by const reference, unlike its neighbours, since it moves nothing out of it.
CoordinationModelData convert_coordination_model(const rd::NavisworksModelData& read) {
  CoordinationModelData model;
  model.transform = read.transform.m;
  model.definition_handle = read.definition;
  model.unit_factor = read.unit_factor;
  // The value the reader calls version is kept under the name flags.
  model.flags = read.version;
  return model;
}

}  // namespace

// Returns true after pushing one entity for a code it handles. For other codes it returns false
// before common is touched, so the caller can still hand the same common to another arm.
bool convert_proxy_light_arm(RecordConversion& c, EntityCommon& common) {
  switch (c.code) {
    case type_code::kProxyEntity:
      push_entity(c, Entity(convert_proxy_entity(c, std::move(common))));
      return true;
    case type_code::kPointCloudEx:
      // C++ does not fix whether common is moved or the record read first among these arguments.
      // Either order works because the reader gets only c.record; a proxy entity, whose reader
      // needs the graphics in common, has its own function for that reason.
      push_entity(c, Entity(extended_entity_of(std::move(common), ExtendedEntityKind::PointCloudEx,
                                               convert_point_cloud_ex(rd::read_point_cloud_ex(c.record)))));
      return true;
    case type_code::kPointCloud:
      push_entity(
          c, Entity(extended_entity_of(std::move(common), ExtendedEntityKind::PointCloud,
                                       convert_point_cloud(rd::read_point_cloud(c.record, c.version())))));
      return true;
    case type_code::kNavisworksModel:
      push_entity(
          c, Entity(extended_entity_of(std::move(common), ExtendedEntityKind::CoordinationModel,
                                       convert_coordination_model(rd::read_navisworks_model(c.record)))));
      return true;
    case type_code::kSectionObject:
      push_entity(c, Entity(extended_entity_of(std::move(common), ExtendedEntityKind::SectionObject,
                                               convert_section_object(rd::read_section_object(c.record)))));
      return true;
    case type_code::kCamera:
      // Only the view handle is taken from the camera data.
      push_entity(c, Entity(extended_entity_of(std::move(common), ExtendedEntityKind::Camera,
                                               CameraData{rd::read_camera(c.record).view})));
      return true;
    case type_code::kLight:
      push_entity(c, Entity(convert_light(c, std::move(common))));
      return true;
    default:
      return false;
  }
}

}  // namespace korvidan
