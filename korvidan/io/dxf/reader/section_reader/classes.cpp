// The CLASSES section: one ClassRecord per CLASS record that names a DXF record type.
#include <limits>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"

namespace korvidan {

namespace {

// Reads the groups of one CLASS record up to the next group 0 (given back) or the end of the
// stream; a later group of the same code replaces the earlier value.
Result<ClassRecord> read_class_record(DxfCodeReader& reader) {
  ClassRecord record;  // application "ObjectDBX Classes", item class id 499 (an object class)
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return record;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 0:
        reader.push_back(pair);
        return record;
      case 1:
        record.dxf_name = pair.value;
        break;
      case 2:
        record.class_name = pair.value;
        break;
      case 3:
        record.application_name = pair.value;
        break;
      case 90:  // proxy flags; the field keeps the low 16 bits
        if (const auto v = pair.int32_value()) record.proxy_flags = static_cast<uint16_t>(*v);
        break;
      case 91:
        if (const auto v = pair.int32_value()) record.instance_count = static_cast<uint32_t>(*v);
        break;
      case 280:
        if (const auto v = pair.int16_value()) record.was_zombie = *v != 0;
        break;
      case 281:
        if (const auto v = pair.int16_value()) {
          record.is_entity = *v != 0;
          record.item_class_id = record.is_entity ? 498 : 499;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace

Result<void> read_classes_section(DxfCodeReader& reader, Document& document) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const CodePair& pair = **next;
    if (pair.code != 0) continue;
    if (pair.value == "ENDSEC") return {};
    if (ends_open_section(reader, document.notes, "CLASSES", pair)) return {};
    if (pair.value != "CLASS") continue;
    Result<ClassRecord> record = read_class_record(reader);
    if (!record) return std::unexpected(std::move(record.error()));
    if (!record->dxf_name.empty()) document.classes.add(std::move(*record));
  }
}

}  // namespace korvidan
