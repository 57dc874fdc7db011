// Records kept without a model of their own: the application classes read as generic records
// (their groups as typed values) and proxy entities (their graphics, data and references, or the
// generic form when the data is a registered-class payload).
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/extended_readers.h"
#include "korvidan/io/dxf/reader/section_reader/typed_pairs.h"

namespace korvidan {

Result<ExtendedEntity> read_generic_extended_entity(DxfCodeReader& reader, std::string_view name) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::GenericRecord;
  GenericEntityData data;
  data.record_name = name;
  Name marker;  // one text for all the groups under it
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    switch (pair.code) {
      case 8:
        entity.common.layer = reader.name(pair.value);
        continue;
      case 62:
        entity.common.color = EntityColor::from_aci(pair.int16_value().value_or(256));
        continue;
      case 370:
        if (const std::optional<int16_t> v = pair.int16_value())
          entity.common.line_weight = line_weight_of(*v);
        continue;
      case 100:
        marker = Name(pair.value);
        continue;
      default:
        break;
    }
    if (marker.empty() || marker == "AcDbEntity") {
      Result<bool> taken = apply_common_entity_code(reader, pair, entity.common);
      if (!taken) return std::unexpected(std::move(taken.error()));
      if (*taken) continue;
    }
    data.values.push_back(pair_to_typed_value(marker, pair));
  }
  data.class_name = class_info_for_dxf_name(name);
  entity.data = std::move(data);
  return entity;
}

namespace {

// A declared size: the 32-bit integer when it is above 0, else 0.
uint32_t declared_proxy_size(const CodePair& pair) {
  const int32_t value = extended_int32(pair);
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

}  // namespace

Result<ExtendedEntity> read_dxf_proxy_entity(DxfCodeReader& reader) {
  ExtendedEntity entity;
  ProxyEntityData proxy;
  std::string marker;
  bool references_on = false;
  std::vector<uint8_t> graphics;
  std::vector<uint8_t> entity_data;
  std::vector<uint8_t> common_graphics;
  uint32_t graphics_size = 0;
  uint32_t data_bits = 0;
  uint32_t common_graphics_size = 0;
  int32_t low_version = 0;
  int32_t high_version = 0;
  int32_t version_word = 0;
  // The proxy graphics under "AcDbEntity" are this record's common graphics, by the rules below.
  const auto take = [&](const CodePair& pair) {
    const bool under_entity = marker == "AcDbEntity";
    if (pair.code >= 310 && pair.code <= 319) {
      // The declared sizes say where the proxy graphics end and the entity data begin; the bytes
      // beyond a size are cut at the end, so they are never kept.
      std::vector<uint8_t>* target = &graphics;
      if (under_entity) {
        target = &common_graphics;
      } else if (references_on || (graphics_size > 0 && graphics.size() >= graphics_size)) {
        target = &entity_data;
      }
      hex_text_to_bytes(*target, pair.value);
      return true;
    }
    switch (pair.code) {
      case 70:
        proxy.data_format_flag = extended_int_flag(pair);
        return true;
      case 71:
        low_version = extended_int32(pair);
        return true;
      case 90:
        proxy.class_id = pair.int32_value().value_or(498);
        return true;
      case 91:
        proxy.application_class_id = extended_int32(pair);
        return true;
      case 92:
        if (under_entity) {
          common_graphics_size = declared_proxy_size(pair);
        } else {
          references_on = false;
          graphics_size = declared_proxy_size(pair);
        }
        return true;
      case 93:
        data_bits = declared_proxy_size(pair);
        references_on = true;
        return true;
      case 94:
        return true;
      case 95:
        version_word = extended_int32(pair);
        return true;
      case 97:
        high_version = extended_int32(pair);
        return true;
      case 100:
        marker = pair.value;
        return true;
      case 160:
        if (!under_entity) return false;
        common_graphics_size = declared_proxy_size(pair);
        return true;
      case 330:
      case 340:
      case 350:
      case 360:
        if (!references_on) return false;
        proxy.object_references.push_back(
            ProxyObjectReference{extended_handle(pair), static_cast<uint8_t>((pair.code - 330) / 10 + 1)});
        return true;
      default:
        return false;
    }
  };
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, take, ProxyGraphicsBy::reader);
  if (!read) return std::unexpected(std::move(read.error()));

  if (common_graphics_size > 0) {
    if (common_graphics.size() > common_graphics_size) common_graphics.resize(common_graphics_size);
    entity.common.set_graphics_data(std::move(common_graphics));
  }
  graphics.resize(std::min<std::size_t>(graphics.size(), graphics_size));
  if (low_version != 0 || high_version != 0) {
    proxy.version_word = static_cast<int32_t>((static_cast<uint32_t>(high_version) << 16) |
                                              (static_cast<uint32_t>(low_version) & 0xFFFFu));
    proxy.low_version = low_version;
    proxy.high_version = high_version;
  } else {
    proxy.version_word = version_word;
    proxy.low_version = version_word & 0xFFFF;
    proxy.high_version = version_word >> 16;
  }
  // The declared bit count bounds the data: bytes beyond it carry nothing and are cut. A count
  // beyond the bytes is kept as declared; the payload decoder refuses such data.
  const std::size_t data_bytes = (static_cast<std::size_t>(data_bits) + 7) / 8;
  if (entity_data.size() > data_bytes) entity_data.resize(data_bytes);
  proxy.data = split_binary_chunks(entity_data, data_bits, true);
  if (std::optional<RegisteredClassPayload> payload = decode_registered_class_payload(proxy.data)) {
    entity.kind = ExtendedEntityKind::Generic;
    GenericEntityData generic;
    generic.record_name = std::move(payload->first_text);
    generic.class_name = std::move(payload->second_text);
    generic.registered_values = std::move(payload->values);
    generic.data = std::move(payload->data);
    generic.object_references = std::move(proxy.object_references);
    if (!graphics.empty()) entity.common.set_graphics_data(std::move(graphics));
    entity.data = std::move(generic);
    return entity;
  }
  entity.kind = ExtendedEntityKind::ProxyEntity;
  const uint64_t graphics_bits = static_cast<uint64_t>(graphics.size()) * 8;
  proxy.graphics = split_binary_chunks(
      graphics,
      static_cast<uint32_t>(std::min<uint64_t>(graphics_bits, std::numeric_limits<uint32_t>::max())), false);
  entity.data = std::move(proxy);
  return entity;
}

}  // namespace korvidan
