#include "korvidan/io/dwg/dwg_document_builder/conversion/class_readers.h"

namespace korvidan::dwg_class {

std::optional<FieldData> read_field(ObjectRecordReader&, DwgFormatClass) {
  return std::nullopt;
}

}  // namespace korvidan::dwg_class
