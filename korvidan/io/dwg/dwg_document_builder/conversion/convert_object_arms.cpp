// The arms of the object path for the fixed DWG object codes and the library's object codes.

#include <string>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/class_readers.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"

namespace korvidan {
namespace {

template <class R>
void keep_reactors(R& record, const ObjectCommonData& data) {
  record.reactors = data.reactors;
  record.xdictionary = data.xdictionary;
}

IndexObject simple_object(RecordConversion& c, const ObjectCommonData& data, SimpleObjectKind kind) {
  IndexObject object;
  object.handle = c.handle;
  object.owner = data.owner;
  object.kind = kind;
  keep_reactors(object, data);
  return object;
}

Object underlay_definition(RecordConversion& c, const ObjectCommonData& data, uint8_t kind) {
  UnderlayDefinition definition;
  definition.handle = c.handle;
  definition.owner = data.owner;
  definition.kind = kind;
  definition.file_name = c.record.read_text();
  definition.name = c.record.read_text();
  return definition;
}

}  // namespace

std::optional<ObjectArmResult> convert_object_arm(RecordConversion& c, const ObjectCommonData& data) {
  if (std::optional<ObjectArmResult> small = convert_small_object_arm(c, data)) return small;
  if (std::optional<ObjectArmResult> rest = convert_rest_object_arm(c, data)) return rest;
  if (std::optional<ObjectArmResult> table = convert_table_object_arm(c, data)) return table;
  if (std::optional<ObjectArmResult> misc = convert_misc_object_arm(c, data)) return misc;
  switch (c.code) {
    case 75:
      return ObjectArmResult{simple_object(c, data, SimpleObjectKind::Dummy)};
    case 76:
      return ObjectArmResult{simple_object(c, data, SimpleObjectKind::LongTransaction)};
    case 142:
      return ObjectArmResult{simple_object(c, data, SimpleObjectKind::ObjectPtr)};
    case 80:
      return ObjectArmResult{PlaceHolder{c.handle, data.owner}};
    case 81:
      // A VBA project the class reader does not accept leaves no object.
      if (auto project =
              dwg_class::read_misc_class_object(c.record, "VBA_PROJECT", c.format_class(), c.version())) {
        return ObjectArmResult{make_misc_class_object(c, data, std::move(*project))};
      }
      return ObjectArmResult{};
    case 125: {
      (void)c.record.data.read_bit_long();  // the class version, not kept
      ImageDefinitionReactor reactor;
      reactor.handle = c.handle;
      reactor.owner = data.owner;
      return ObjectArmResult{reactor};
    }
    case 130: {
      WipeoutVariables variables;
      variables.handle = c.handle;
      variables.owner = data.owner;
      variables.display_frame = c.record.data.read_bit_short();
      return ObjectArmResult{variables};
    }
    case 133: {
      DynamicBlockObject object;
      object.handle = c.handle;
      object.owner = data.owner;
      keep_reactors(object, data);
      BlockRepresentationData representation;
      representation.value = c.record.data.read_bit_short();
      representation.block = c.record.read_handle().value;
      c.out.block_representations.insert_or_assign(c.handle, representation.block);
      object.block_representation = representation;
      object.dxf_name = "ACDB_BLOCKREPRESENTATION_DATA";
      object.class_name = "AcDbBlockRepresentationData";
      return ObjectArmResult{std::move(object)};
    }
    case 135:
      return ObjectArmResult{underlay_definition(c, data, 0)};
    case 136:
      return ObjectArmResult{underlay_definition(c, data, 1)};
    case 137:
      return ObjectArmResult{underlay_definition(c, data, 2)};
    case 138: {
      Field field;
      field.handle = c.handle;
      field.dwg_record = Box<dwg_class::FieldData>(dwg_class::read_field(c.record, c.format_class()));
      return ObjectArmResult{std::move(field)};
    }
    case 139: {
      FieldList list;
      list.handle = c.handle;
      list.dwg_record = Box<dwg_class::FieldListData>(dwg_class::read_field_list(c.record));
      return ObjectArmResult{std::move(list)};
    }
    // MLEADERSTYLE waits for its arm; until then its records are kept as unknown objects.
    case 123:
      return ObjectArmResult{make_unknown_object(c, data)};
    default:
      return std::nullopt;
  }
}

}  // namespace korvidan
