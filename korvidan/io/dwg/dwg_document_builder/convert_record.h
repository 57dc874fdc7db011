#pragma once

// The conversion of one framed record into what the document keeps of it.

#include <cstdint>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"

namespace korvidan {

// True for the internal type codes of entity records: the fixed entity codes, the proxy entity,
// the class-entity codes (-28 to -1) and the classes the context lists as entities.
bool is_entity_code(int16_t code, const DwgBuildContext& context);

// Converts the record into `batch`. This body reads the record's common data (entity or object;
// symbol-table records, codes 48 to 71, are left to the table pass) and keeps nothing yet.
void convert_record(const ObjectReader& reader, Handle handle, int16_t raw_type, int16_t code,
                    ObjectRecordReader record, RecordChunkOutput& batch, const DwgBuildContext& context,
                    bool international_lighting);

}  // namespace korvidan
