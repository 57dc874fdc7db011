// A stand-in for the conversion of records: it reads each record's common data and keeps nothing,
// and it knows no class codes. The conversion proper replaces this file.

#include <optional>
#include <string_view>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"

namespace korvidan {

namespace {

bool is_entity_code(InternalTypeCode code, uint16_t raw_type,
                    const std::unordered_set<uint16_t>& entity_classes) {
  if (raw_type >= 500 && entity_classes.contains(raw_type)) return true;
  if ((code >= 1 && code <= 41) || (code >= 43 && code <= 47)) return true;
  return code == 74 || code == 77 || code == 78 || code == 498 || (code >= -28 && code <= -1);
}

}  // namespace

std::optional<InternalTypeCode> class_type_code(std::string_view /*dxf_name*/) {
  return std::nullopt;
}

void convert_record(const ObjectReader& reader, Handle /*handle*/, uint16_t raw_type, InternalTypeCode code,
                    ObjectRecordReader record, RecordChunkOutput& /*out*/, const DwgBuildContext& /*context*/,
                    const std::unordered_set<uint16_t>& entity_classes, bool /*international_lighting*/) {
  if (code >= 48 && code <= 71) return;
  if (is_entity_code(code, raw_type, entity_classes)) {
    (void)read_entity_common_data(reader, record, code);
    return;
  }
  (void)read_object_common_data(reader, record, code);
}

}  // namespace korvidan
