// The ACDSDATA section: ACIS data of solids, regions, bodies and surfaces kept as binary records
// beside the entities. The records are collected first and applied only when the whole section
// has been read, so a section that fails changes no entity.
#include <utility>
#include <vector>

#include "korvidan/acis/acis_queries.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader.h"

namespace korvidan {

namespace {

struct AcdsRecord {
  bool asm_data = false;  // a group 2 "ASM_Data" came before the data
  std::optional<Handle> handle;
  std::vector<uint8_t> bytes;
};

// Appends the bytes that a chunk's trimmed text gives, two characters at a time; a pair with a
// character that is no hexadecimal digit is passed over, and a last single character is ignored.
void append_hex_bytes(std::string_view text, std::vector<uint8_t>& bytes) {
  const std::string_view trimmed = trim_value_text(text);
  for (std::size_t i = 0; 2 <= trimmed.size() - i; i += 2) {
    const int hi = hex_digit_value(trimmed[i]);
    const int lo = hex_digit_value(trimmed[i + 1]);
    if (hi >= 0 && lo >= 0) bytes.push_back(static_cast<uint8_t>((hi << 4) | lo));
  }
}

void apply_record(Document& document, Handle handle, std::vector<uint8_t> bytes) {
  Entity* entity = document.entity_mut(handle);
  if (!entity) return;
  const auto set_binary = [&](AcisData& acis) {
    acis.sab_bytes = std::move(bytes);
    acis.format_version = 2;
    acis.is_binary = true;
  };
  Entity& variant = *entity;
  Solid3D* solid = nullptr;  // 3DSOLID, REGION and BODY share one record
  switch (entity->kind()) {
    case EntityKind::Solid3D:
      solid = variant.get_if<kind_index(EntityKind::Solid3D)>();
      break;
    case EntityKind::Region:
      solid = variant.get_if<kind_index(EntityKind::Region)>();
      break;
    case EntityKind::Body:
      solid = variant.get_if<kind_index(EntityKind::Body)>();
      break;
    case EntityKind::Surface:
      set_binary(variant.get<Surface>().acis);
      return;
    default:
      return;  // any other entity: the data has no place there
  }
  set_binary(solid->acis);
  // The reference point is the centre of the model's points, else its translation; a model that
  // gives neither leaves the point as it was.
  if (const std::optional<Vector3> center = acis_points_center(solid->acis)) {
    solid->reference_point = *center;
  } else if (const std::optional<Vector3> translation = acis_translation(solid->acis)) {
    solid->reference_point = *translation;
  }
}

}  // namespace

Result<void> read_acds_section(DxfCodeReader& reader, Document& document) {
  std::vector<std::pair<Handle, std::vector<uint8_t>>> kept;
  AcdsRecord current;
  bool in_record = false;  // pairs before the first group 0 belong to no record
  const auto close = [&] {
    if (in_record && current.asm_data && current.handle && !current.bytes.empty()) {
      kept.emplace_back(*current.handle, std::move(current.bytes));
    }
    current = AcdsRecord{};
    in_record = false;
  };
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      close();
      if (pair.value == "ENDSEC") break;
      if (ends_open_section(reader, document.notes, "ACDSDATA", pair)) break;
      in_record = true;
      continue;
    }
    if (!in_record) continue;
    switch (pair.code) {
      case 2:
        if (pair.value == "ASM_Data") current.asm_data = true;
        break;
      case 320:
        if (const std::optional<Handle> h = pair.handle_value()) current.handle = *h;
        break;
      case 310:
        if (current.asm_data) append_hex_bytes(pair.value, current.bytes);
        break;
      default:
        break;
    }
  }
  close();
  for (auto& [handle, bytes] : kept) apply_record(document, handle, std::move(bytes));
  return {};
}

}  // namespace korvidan
