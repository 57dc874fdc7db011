// Fields and field lists.

#include "korvidan/io/dwg/class_object_readers/field_objects.h"

#include "korvidan/io/dwg/class_object_readers/class_fields.h"

namespace korvidan::dwg_class {

namespace {

constexpr uint32_t kFieldCountLimit = 20000;

}  // namespace

FieldListData read_field_list(ObjectRecordReader& record) {
  ClassFields f(record, record.version, DwgFormatClass::R2000);
  FieldListData out;
  const int32_t stored = f.bl();
  out.list_flag = f.b();
  const uint32_t count = stored < 1 ? 0 : std::min(static_cast<uint32_t>(stored), kFieldCountLimit);
  for (ClassEntries e = f.entries(count, kHandleStream); e.next();) out.fields.push_back(f.h());
  return out;
}

}  // namespace korvidan::dwg_class
