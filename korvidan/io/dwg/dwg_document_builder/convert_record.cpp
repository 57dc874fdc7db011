#include "korvidan/io/dwg/dwg_document_builder/convert_record.h"

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"

namespace korvidan {

bool is_entity_code(int16_t code, const DwgBuildContext& context) {
  if (code > 499) return context.entity_class_numbers.contains(code);
  if ((code >= 1 && code <= 41) || (code >= 43 && code <= 47)) return true;
  return code == 74 || code == 77 || code == 78 || code == 498 || (code >= -28 && code <= -1);
}

void convert_record(const ObjectReader& reader, Handle /*handle*/, int16_t /*raw_type*/, int16_t code,
                    ObjectRecordReader record, RecordChunkOutput& /*batch*/, const DwgBuildContext& context,
                    bool /*international_lighting*/) {
  if (is_entity_code(code, context)) {
    (void)read_entity_common_data(reader, record, code);
    return;
  }
  if (code >= 48 && code <= 71) return;
  (void)read_object_common_data(reader, record, code);
}

}  // namespace korvidan
