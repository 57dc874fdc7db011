// Fields and field lists.

#include "korvidan/io/dwg/class_object_readers/field_objects.h"

#include <utility>

#include "korvidan/io/dwg/class_object_readers/class_fields.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_cells.h"

namespace korvidan::dwg_class {

// Reads a field's texts, state, value and child handles, and the list record that holds handles of
// fields. read_field mixes its own ClassFields calls with read_cell_value on the same record, so
// both move the same streams and the order of the calls is the stored order. The handle lists at
// the end depend on counts read earlier.
FieldData read_field(ObjectRecordReader& record, DwgFormatClass format_class) {
  ClassFields f(record, record.version, format_class);
  const bool newer = format_class >= DwgFormatClass::R2007;
  FieldData out;
  out.evaluator_id = f.t();
  out.field_code = f.t();
  // Both handle counts come long before the handles they count, so they are held until the child
  // values have been read.
  const uint32_t child_field_count = f.count();
  const uint32_t object_count = f.count();
  // From R2007 on this text is not read: doing so would take the error message's text and shift
  // the texts after it.
  if (!newer) out.format_text = f.t();
  out.evaluation_option_flags = static_cast<uint32_t>(f.bl());
  out.filing_option_flags = static_cast<uint32_t>(f.bl());
  out.field_state_flags = static_cast<uint32_t>(f.bl());
  out.evaluation_status_flags = static_cast<uint32_t>(f.bl());
  out.evaluation_error_code = static_cast<uint32_t>(f.bl());
  out.evaluation_error_message = f.t();
  out.value = object_reader::read_cell_value(record, format_class, newer);
  out.value_text = f.t();
  out.value_text_length = static_cast<uint32_t>(f.bl());
  const uint32_t child_value_count = f.count();
  for (ClassEntries e = f.entries(child_value_count, kDataStream | kTextStream, out.child_values);
       e.next();) {
    FieldChildValue child;
    child.key = f.t();
    child.value = object_reader::read_cell_value(record, format_class, newer);
    out.child_values.push_back(std::move(child));
  }
  for (ClassEntries e = f.entries(child_field_count, kHandleStream, out.child_fields); e.next();) {
    out.child_fields.push_back(f.h());
  }
  for (ClassEntries e = f.entries(object_count, kHandleStream, out.objects); e.next();)
    out.objects.push_back(f.h());
  return out;
}

FieldListData read_field_list(ObjectRecordReader& record) {
  ClassFields f(record, record.version, DwgFormatClass::R2000);
  FieldListData out;
  // The flag lies between the count and the handles, so the count cannot be read inside the
  // f.entries call as elsewhere.
  const uint32_t field_count = f.count();
  out.list_flag = f.b();
  for (ClassEntries e = f.entries(field_count, kHandleStream, out.fields); e.next();)
    out.fields.push_back(f.h());
  return out;
}

}  // namespace korvidan::dwg_class
