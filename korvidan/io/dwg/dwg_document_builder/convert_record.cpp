// The frame of one record's conversion: entity or object, symbol-table records left to the table
// pass, then the entity or the object path.

#include <unordered_set>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/conversion.h"

namespace korvidan {
namespace {

// The fixed entity type numbers (TEXT to XLINE and OLEFRAME to MLINE, around DICTIONARY; OLE2FRAME,
// LWPOLYLINE, HATCH), the proxy entity and the library's class-entity codes.
bool is_entity_code(InternalTypeCode code) {
  namespace t = type_code;
  if ((code >= t::kText && code <= t::kXLine) || (code >= t::kOleFrame && code <= t::kMLine)) return true;
  return code == t::kOle2Frame || code == t::kLwPolyline || code == t::kHatch || code == t::kProxyEntity ||
         (code >= t::kFirstClassEntity && code <= t::kLastClassEntity);
}

}  // namespace

void convert_record(const ObjectReader& reader, Handle handle, uint16_t raw_type, InternalTypeCode code,
                    ObjectRecordReader&& record, RecordChunkOutput& out, const DwgBuildContext& context,
                    const KeyedHashSet<uint16_t>& entity_classes, bool international_lighting) {
  // A class number without an internal code stays apart from the codes: a number that reads like a
  // class-entity code (65508 to 65535) or a negative one (32768 and up) is still only a class
  // number, an entity exactly when its class is flagged as one.
  const bool raw_class = raw_type >= type_code::kFirstClassNumber &&
                         !context.class_codes.contains(static_cast<int16_t>(raw_type));
  const bool entity = raw_class ? entity_classes.contains(raw_type)
                                : (code >= type_code::kFirstClassNumber &&
                                   entity_classes.contains(static_cast<uint16_t>(code))) ||
                                      is_entity_code(code);
  if (!entity && type_code::is_table_code(code)) return;  // the table pass reads these

  const bool entity_class = raw_type >= type_code::kFirstClassNumber && entity_classes.contains(raw_type);
  RecordConversion conversion{reader,   record, out,       context,      handle,
                              raw_type, code,   raw_class, entity_class, international_lighting};
  if (entity) {
    convert_entity_record(conversion);
  } else {
    convert_object_record(conversion);
  }
}

}  // namespace korvidan
