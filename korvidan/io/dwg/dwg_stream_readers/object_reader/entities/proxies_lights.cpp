#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/proxies_lights.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/modeler_geometry.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan::object_reader {
namespace {

// Smallest encodings of the list elements, in bits: a 3BD of three zero BDs, a 2RD, a clip (a bit,
// a BS and at least two 2RD points or a BL count), an extended point-cloud item (BS, two bits, nine
// BD, a BL count).
constexpr uint32_t kMinPoint3Bits = 6;
constexpr uint32_t kMinPoint2Bits = 128;
constexpr uint32_t kMinClipBits = 5;
constexpr uint32_t kMinCloudItemBits = 24;

// The end of a proxy's data bits: the start of the record's string data when it has one, else the
// end of its data part (the handle stream), else the end of the record.
uint64_t proxy_data_end_bit(const ObjectRecordReader& record) {
  const uint64_t size = record.data.size_in_bits();
  const int64_t end = record.data_end > 0 ? record.data_end : record.handle_start;
  return end > 0 ? std::min(static_cast<uint64_t>(end), size) : size;
}

// The bits of `stream` from its position up to `end_bit`, most significant bit first, in a zeroed
// buffer; `bits` is set to their number (at most 2^32 - 1).
std::vector<uint8_t> copy_proxy_bits(BitReader& stream, uint64_t end_bit, uint32_t& bits) {
  const uint64_t position = stream.bit_position();
  const uint64_t wanted = end_bit > position ? end_bit - position : 0;
  bits = static_cast<uint32_t>(std::min<uint64_t>(wanted, std::numeric_limits<uint32_t>::max()));
  std::vector<uint8_t> bytes((static_cast<std::size_t>(bits) + 7) / 8, 0);
  for (uint32_t i = 0; i < bits; ++i) {
    if (stream.read_bit()) bytes[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
  }
  return bytes;
}

// A copy of a record's bytes in chunks, kept when the read's allowance can hold its chunks and their
// bytes (the record's ledger); otherwise none is kept.
void keep_chunks(ObjectRecordReader& record, BinaryChunks& chunks) {
  if (record.ledger != nullptr && !record.ledger->keep_element(binary_chunks_heap_bytes(chunks))) chunks = {};
}

uint8_t proxy_reference_kind(uint8_t code) {
  return code >= 2 && code <= 5 ? static_cast<uint8_t>(code - 1) : 0;
}

// The bits a text list can still take: those of the string data left (R2007+), else those of the
// data stream, where the texts are read in line.
uint64_t proxy_list_text_bits_left(ObjectRecordReader& record) {
  if (!record.text) return record.data.bits_remaining();
  const BitReader& strings = *record.text;
  if (strings.string_pos() < 0 || strings.string_end() <= strings.string_pos()) return 0;
  return static_cast<uint64_t>(strings.string_end() - strings.string_pos());
}

// `count` texts, held to what the stream they come from can hold (a text takes at least its
// length: 16 bits in the string data, a 2-bit BS in line).
std::vector<std::string> read_text_list(ObjectRecordReader& record, uint32_t count) {
  const uint64_t held = proxy_list_text_bits_left(record) / (record.text ? 16 : 2);
  const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, held));
  std::vector<std::string> texts;
  texts.reserve(n);
  for (uint32_t i = 0; i < n && record.keep_list_element(sizeof(std::string)); ++i)
    texts.push_back(record.read_text());
  return texts;
}

std::vector<Vector3> read_point3_list(ObjectRecordReader& record, uint32_t count) {
  return read_list<Vector3>(record, count, kMinPoint3Bits, [&] { return record.data.read_3bd_point(); });
}

PointCloudClip read_point_cloud_clip(ObjectRecordReader& record) {
  BitReader& data = record.data;
  PointCloudClip clip;
  clip.inverted = data.read_bit();
  clip.clip_type = data.read_bit_short();
  const uint32_t count = clip.clip_type == 3 ? read_count(record) : 2;
  clip.points = read_list<Vector2>(record, count, kMinPoint2Bits, [&] { return data.read_2rd(); });
  if (clip.clip_type == 1) {
    clip.extra_values[0] = data.read_bit_double();
    clip.extra_values[1] = data.read_bit_double();
  }
  return clip;
}

PointCloudExItem read_point_cloud_ex_item(ObjectRecordReader& record) {
  BitReader& data = record.data;
  PointCloudExItem item;
  item.item_kind = data.read_bit_short();
  item.first_flag = data.read_bit();
  item.second_flag = data.read_bit();
  for (double& value : item.values) value = data.read_bit_double();
  item.points = read_point3_list(record, read_count(record));
  return item;
}

}  // namespace

ProxyEntityResult read_proxy_entity(ObjectRecordReader& record, DwgFormatClass format_class,
                                    DwgVersion version, std::span<const uint8_t> graphics,
                                    Handle own_handle) {
  BitReader& data = record.data;
  ProxyEntityData proxy;
  proxy.class_id = data.read_bit_long();
  if (version >= DwgVersion::AC1018) proxy.text = record.read_text();
  if (version >= DwgVersion::AC1032) {
    proxy.version = static_cast<uint32_t>(data.read_bit_long());
    proxy.maintenance_version = static_cast<uint32_t>(data.read_bit_long());
    proxy.version_word = (proxy.version & 0xFFFFu) | (proxy.maintenance_version << 16);
  } else {
    proxy.version_word = static_cast<uint32_t>(data.read_bit_long());
    proxy.version = proxy.version_word & 0xFFFFu;
    // The high half is a signed 16-bit number, widened as such.
    proxy.maintenance_version =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(proxy.version_word >> 16)));
  }
  if (format_class >= DwgFormatClass::R2000) proxy.from_dxf = data.read_bit();

  uint32_t data_bits = 0;
  const std::vector<uint8_t> data_bytes = copy_proxy_bits(data, proxy_data_end_bit(record), data_bits);

  // The string data of an R2007+ record, from its start to its end.
  std::vector<uint8_t> string_bytes;
  uint32_t string_bits = 0;
  if (record.text && record.data_end >= 0 && record.text->string_end() >= 0) {
    BitReader strings = BitReader::borrowing(record.text->bytes(), record.version, record.text->encoding());
    strings.seek_bit(static_cast<uint64_t>(record.data_end));
    string_bytes = copy_proxy_bits(strings, static_cast<uint64_t>(record.text->string_end()), string_bits);
  }

  std::vector<ProxyHandleReference> handles;
  BitReader& handle_stream = record.handle_stream();
  while (handle_stream.bits_remaining() >= 8) {
    const HandleReference reference = handle_stream.read_handle_reference(own_handle);
    if (!record.keep_in(handles, ProxyHandleReference{reference.value, proxy_reference_kind(reference.code)}))
      break;
  }

  proxy.data = split_binary_chunks(data_bytes, data_bits, true);
  keep_chunks(record, proxy.data);
  if (std::optional<RegisteredClassPayload> payload = decode_registered_class_payload(proxy.data)) {
    return RegisteredEntityData{std::move(*payload), std::move(handles)};
  }
  const uint64_t graphics_bits =
      std::min<uint64_t>(8 * static_cast<uint64_t>(graphics.size()), std::numeric_limits<uint32_t>::max());
  proxy.graphics = split_binary_chunks(graphics, static_cast<uint32_t>(graphics_bits), false);
  keep_chunks(record, proxy.graphics);
  proxy.strings = split_binary_chunks(string_bytes, string_bits, true);
  keep_chunks(record, proxy.strings);
  proxy.handles = std::move(handles);
  return proxy;
}

PointCloudData read_point_cloud(ObjectRecordReader& record, DwgVersion version) {
  BitReader& data = record.data;
  PointCloudData cloud;
  cloud.version = data.read_bit_short();
  cloud.origin = data.read_3bd_point();
  cloud.saved_file_name = record.read_text();
  const uint32_t source_count = read_count(record);
  if (source_count > 0) {
    // A record that names its source files ends with them.
    cloud.source_file_names = read_text_list(record, source_count);
    return cloud;
  }
  cloud.extents_min = data.read_3bd_point();
  cloud.extents_max = data.read_3bd_point();
  cloud.point_count = data.read_bit_long_long();
  cloud.ucs_name = record.read_text();
  cloud.ucs_origin = data.read_3bd_point();
  cloud.ucs_x_axis = data.read_3bd_point();
  cloud.ucs_y_axis = data.read_3bd_point();
  cloud.ucs_z_axis = data.read_3bd_point();
  if (version < DwgVersion::AC1027) return cloud;
  cloud.first_handle = record.read_handle().value;
  cloud.second_handle = record.read_handle().value;
  cloud.display_flag = data.read_bit();
  cloud.style_index = data.read_bit_short();
  for (double& value : cloud.style_values) value = data.read_bit_double();
  cloud.clip_flag = data.read_bit();
  cloud.clips = read_list<PointCloudClip>(record, read_count(record), kMinClipBits,
                                          [&] { return read_point_cloud_clip(record); });
  return cloud;
}

PointCloudExData read_point_cloud_ex(ObjectRecordReader& record) {
  BitReader& data = record.data;
  PointCloudExData cloud;
  cloud.version = data.read_bit_short();
  for (double& value : cloud.values) value = data.read_bit_double();
  cloud.first_flag = data.read_bit();
  cloud.first_handle = record.read_handle().value;
  cloud.second_handle = record.read_handle().value;
  cloud.name = record.read_text();
  cloud.second_flag = data.read_bit();
  cloud.third_flag = data.read_bit();
  const uint32_t item_count = read_count(record);
  if (item_count > 0) {
    // A record with items ends with them.
    cloud.items = read_list<PointCloudExItem>(record, item_count, kMinCloudItemBits,
                                              [&] { return read_point_cloud_ex_item(record); });
    return cloud;
  }
  cloud.first_long = data.read_bit_long();
  cloud.second_long = data.read_bit_long();
  cloud.first_short = data.read_bit_short();
  cloud.first_text = record.read_text();
  cloud.second_text = record.read_text();
  cloud.third_text = record.read_text();
  cloud.first_double = data.read_bit_double();
  cloud.second_double = data.read_bit_double();
  cloud.third_long = data.read_bit_long();
  cloud.fourth_long = data.read_bit_long();
  cloud.second_short = data.read_bit_short();
  cloud.third_short = data.read_bit_short();
  cloud.fourth_flag = data.read_bit();
  cloud.fifth_flag = data.read_bit();
  cloud.sixth_flag = data.read_bit();
  return cloud;
}

SectionObjectData read_section_object(ObjectRecordReader& record) {
  BitReader& data = record.data;
  SectionObjectData section;
  section.state = data.read_bit_long();
  section.flags = data.read_bit_long();
  section.name = record.read_text();
  section.vertical_direction = data.read_3bd_point();
  section.top_height = data.read_bit_double();
  section.bottom_height = data.read_bit_double();
  section.indicator_transparency = data.read_bit_short();
  section.indicator_color = read_cmc(record);
  section.vertices = read_point3_list(record, read_count(record));
  section.back_line_vertices = read_point3_list(record, read_count(record));
  section.settings = record.read_handle().value;
  return section;
}

LightData read_light(ObjectRecordReader& record, bool international_lighting) {
  BitReader& data = record.data;
  LightData light;
  light.class_version = data.read_bit_long();
  light.name = record.read_text();
  light.light_type = data.read_bit_long();
  light.status = data.read_bit();
  light.color = read_cmc(record);
  light.plot_glyph = data.read_bit();
  light.intensity = data.read_bit_double();
  light.position = data.read_3bd_point();
  light.target = data.read_3bd_point();
  light.attenuation_type = data.read_bit_long();
  light.use_attenuation_limits = data.read_bit();
  light.attenuation_start_limit = data.read_bit_double();
  light.attenuation_end_limit = data.read_bit_double();
  light.hotspot_angle = data.read_bit_double();
  light.falloff_angle = data.read_bit_double();
  light.cast_shadows = data.read_bit();
  light.shadow_type = data.read_bit_long();
  light.shadow_map_size = data.read_bit_short();
  light.shadow_map_softness = data.read_raw_char();
  light.international_lighting = international_lighting;
  // Only drawings in international lighting units store the photometric part.
  if (!international_lighting || !data.read_bit()) return light;
  LightPhotometricData& p = light.photometric.emplace();
  p.has_web_file = data.read_bit();
  p.web_file = record.read_text();  // stored whatever the flag says
  p.intensity_method = data.read_bit_short();
  p.physical_intensity = data.read_bit_double();
  p.illuminance_distance = data.read_bit_double();
  p.lamp_color_type = data.read_bit_short();
  p.lamp_color_temperature = data.read_bit_double();
  p.lamp_color_preset = data.read_bit_short();
  p.web_rotation = data.read_3bd_point();
  p.extended_light_shape = data.read_bit_short();
  p.extended_light_length = data.read_bit_double();
  p.extended_light_width = data.read_bit_double();
  p.extended_light_radius = data.read_bit_double();
  p.web_file_type = data.read_bit_short();
  p.web_symmetry = data.read_bit_short();
  p.has_target_grip = data.read_bit_short();
  p.web_flux = data.read_bit_double();
  for (double& angle : p.web_angles) angle = data.read_bit_double();
  p.glyph_display_type = data.read_bit_short();
  return light;
}

CameraData read_camera(ObjectRecordReader& record) {
  return CameraData{record.read_handle().value};
}

NavisworksModelData read_navisworks_model(ObjectRecordReader& record) {
  NavisworksModelData model;
  model.version = record.data.read_bit_short();
  model.definition = record.read_handle().value;
  model.transform = read_matrix4(record);
  model.unit_factor = record.data.read_bit_double();
  return model;
}

}  // namespace korvidan::object_reader
