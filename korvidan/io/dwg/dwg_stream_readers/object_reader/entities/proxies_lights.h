#pragma once

// The readers of the remaining class and proxy entities: ACAD_PROXY_ENTITY (its data bits, string
// bits and handle references kept whole, or the library's own registered-class payload when the
// data bits carry one), POINTCLOUD and POINTCLOUDEX, SECTIONOBJECT, LIGHT, CAMERA and the
// coordination model. Every count is held to its clamp and to what the stream it is read from can
// still hold, and every list stops where that stream ends.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/registered_class_payload.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/binary_chunks.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// A handle reference of a proxy: the absolute handle and its kind, 1 soft owner, 2 hard owner,
// 3 soft pointer, 4 hard pointer, 0 for any other reference code.
struct ProxyHandleReference {
  Handle handle = 0;
  uint8_t kind = 0;
};

struct ProxyEntityData {
  int32_t class_id = 0;
  std::string text;  // R2004+
  uint32_t version_word = 0;
  uint32_t version = 0;
  uint32_t maintenance_version = 0;
  bool from_dxf = false;  // R2000+
  BinaryChunks graphics;
  BinaryChunks data;
  BinaryChunks strings;
  std::vector<ProxyHandleReference> handles;
  int16_t type_code = 498;
};

// A proxy whose data bits are the library's registered-class payload.
struct RegisteredEntityData {
  RegisteredClassPayload payload;
  std::vector<ProxyHandleReference> handles;
};

using ProxyEntityResult = std::variant<ProxyEntityData, RegisteredEntityData>;

struct PointCloudClip {
  bool inverted = false;
  int16_t clip_type = 0;
  std::vector<Vector2> points;
  std::array<double, 2> extra_values{};  // clip type 1 only
};

struct PointCloudData {
  int16_t version = 0;
  Vector3 origin;
  std::string saved_file_name;
  std::vector<std::string> source_file_names;
  Vector3 extents_min;
  Vector3 extents_max;
  uint64_t point_count = 0;
  std::string ucs_name;
  Vector3 ucs_origin;
  Vector3 ucs_x_axis{1, 0, 0};
  Vector3 ucs_y_axis{0, 1, 0};
  Vector3 ucs_z_axis{0, 0, 1};
  // R2013+:
  Handle first_handle = 0;
  Handle second_handle = 0;
  bool display_flag = false;
  int16_t style_index = 0;
  std::array<double, 4> style_values{};
  bool clip_flag = false;
  std::vector<PointCloudClip> clips;
};

struct PointCloudExItem {
  int16_t item_kind = 0;
  bool first_flag = false;
  bool second_flag = false;
  std::array<double, 9> values{};
  std::vector<Vector3> points;
};

// The fields are named after their places in the record; the reader does not interpret them.
struct PointCloudExData {
  int16_t version = 0;
  std::array<double, 18> values{};
  bool first_flag = false;
  Handle first_handle = 0;
  Handle second_handle = 0;
  std::string name;
  bool second_flag = false;
  bool third_flag = false;
  std::vector<PointCloudExItem> items;
  // Read only when the record has no items.
  int32_t first_long = 0;
  int32_t second_long = 0;
  int16_t first_short = 0;
  std::string first_text;
  std::string second_text;
  std::string third_text;
  double first_double = 0.0;
  double second_double = 0.0;
  int32_t third_long = 0;
  int32_t fourth_long = 0;
  int16_t second_short = 0;
  int16_t third_short = 0;
  bool fourth_flag = false;
  bool fifth_flag = false;
  bool sixth_flag = false;
};

struct SectionObjectData {
  int32_t state = 0;
  int32_t flags = 0;
  std::string name;
  Vector3 vertical_direction;
  double top_height = 0.0;
  double bottom_height = 0.0;
  int16_t indicator_transparency = 0;
  EntityColor indicator_color;
  std::vector<Vector3> vertices;
  std::vector<Vector3> back_line_vertices;
  Handle settings = 0;
};

struct LightPhotometricData {
  bool has_web_file = false;
  std::string web_file;
  int16_t intensity_method = 0;
  double physical_intensity = 0.0;
  double illuminance_distance = 0.0;
  int16_t lamp_color_type = 0;
  double lamp_color_temperature = 0.0;
  int16_t lamp_color_preset = 0;
  Vector3 web_rotation;
  int16_t extended_light_shape = 0;
  double extended_light_length = 0.0;
  double extended_light_width = 0.0;
  double extended_light_radius = 0.0;
  int16_t web_file_type = 0;
  int16_t web_symmetry = 0;
  int16_t has_target_grip = 0;
  double web_flux = 0.0;
  std::array<double, 5> web_angles{};
  int16_t glyph_display_type = 0;
};

struct LightData {
  int32_t class_version = 0;
  std::string name;
  int32_t light_type = 0;
  bool status = false;
  EntityColor color;
  bool plot_glyph = false;
  double intensity = 0.0;
  Vector3 position;
  Vector3 target;
  int32_t attenuation_type = 0;
  bool use_attenuation_limits = false;
  double attenuation_start_limit = 0.0;
  double attenuation_end_limit = 0.0;
  double hotspot_angle = 0.0;
  double falloff_angle = 0.0;
  bool cast_shadows = false;
  int32_t shadow_type = 0;
  int16_t shadow_map_size = 0;
  uint8_t shadow_map_softness = 0;
  bool international_lighting = false;  // the flag as passed
  std::optional<LightPhotometricData> photometric;
};

struct CameraData {
  Handle view = 0;
};

struct NavisworksModelData {
  int16_t version = 0;
  Handle definition = 0;
  Matrix4 transform;  // the sixteen values in reading order
  double unit_factor = 0.0;
};

// The proxy's graphics bytes come from its common data (empty when it has none); `own_handle` is
// the base of its relative handle references.
ProxyEntityResult read_proxy_entity(ObjectRecordReader& record, DwgFormatClass format_class,
                                    DwgVersion version, std::span<const uint8_t> graphics, Handle own_handle);
PointCloudData read_point_cloud(ObjectRecordReader& record, DwgVersion version);
PointCloudExData read_point_cloud_ex(ObjectRecordReader& record);
SectionObjectData read_section_object(ObjectRecordReader& record);
// The photometric part is read only for a drawing with international lighting units.
LightData read_light(ObjectRecordReader& record, bool international_lighting);
CameraData read_camera(ObjectRecordReader& record);
NavisworksModelData read_navisworks_model(ObjectRecordReader& record);

}  // namespace korvidan::object_reader
