// The object path of a record conversion: the common steps of every object record, the arms of
// the fixed and library object codes, proxy objects, the class-name route and unknown objects.

#include <string>
#include <string_view>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/conversion.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/record_payload.h"
#include "korvidan/io/dwg/note_text.h"

namespace korvidan {

Name unknown_object_name(const DwgBuildContext& context, uint16_t raw_type) {
  const auto found = context.class_dxf_names.find(static_cast<int16_t>(raw_type));
  if (found != context.class_dxf_names.end()) return found->second;
  return Name("DWG_OBJ_" + decimal(static_cast<uint32_t>(raw_type)));
}

UnknownObject make_unknown_object(RecordConversion& c, const ObjectCommonData& data) {
  UnknownObject unknown;
  unknown.name = unknown_object_name(c.context, c.raw_type);
  unknown.handle = c.handle;
  unknown.owner = data.owner;
  unknown.dwg_record = dwg_record_bytes(c.record);
  c.out.note_unsupported(false, c.raw_type, unknown.name);
  return unknown;
}

void convert_object_record(RecordConversion& c) {
  ObjectCommonData data = read_object_common_data(c.reader, c.record, c.code);
  // The batch's tables keep what every object record has, under the record's own handle.
  const Handle own = data.header.handle;
  if (!data.header.extended_data.empty())
    c.out.extended_data.insert_or_assign(own, data.header.extended_data);
  if (data.xdictionary) c.out.extension_dictionaries.insert_or_assign(own, *data.xdictionary);
  if (!data.reactors.empty()) c.out.reactors.insert_or_assign(own, data.reactors);

  std::optional<Object> object;
  if (c.raw_class) {
    object = convert_by_class_name(c, data);
  } else if (c.code == type_code::kProxyObject) {
    object = convert_proxy_object(c, data);
  } else if (const std::optional<ObjectArmResult> arm = convert_object_arm(c, data)) {
    object = std::move(arm->object);
  } else {
    object = convert_by_class_name(c, data);
  }
  if (object) c.out.objects.insert_or_assign(c.handle, std::move(*object));
}

}  // namespace korvidan
