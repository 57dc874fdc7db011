#include "korvidan/io/dwg/dwg_document_builder/conversion/class_readers.h"

namespace korvidan::dwg_class {

std::optional<AssocObjectRecord> read_assoc_object(ObjectRecordReader&, std::string_view, DwgFormatClass,
                                                   DwgVersion) {
  return std::nullopt;
}

std::optional<IndexTableObjectData> read_index_and_table_objects(ObjectRecordReader&, std::string_view) {
  return std::nullopt;
}

std::optional<DynamicBlockObjectData> read_dynamic_block_object(ObjectRecordReader&, std::string_view) {
  return std::nullopt;
}

std::optional<SolidHistoryData> read_solid_history_object(ObjectRecordReader&, std::string_view,
                                                          DwgFormatClass, DwgVersion) {
  return std::nullopt;
}

std::optional<LinestyleObjectData> read_linestyle_component(ObjectRecordReader&, std::string_view) {
  return std::nullopt;
}

std::optional<FieldData> read_field(ObjectRecordReader&, DwgFormatClass) {
  return std::nullopt;
}

std::optional<FieldListData> read_field_list(ObjectRecordReader&) {
  return std::nullopt;
}

}  // namespace korvidan::dwg_class
