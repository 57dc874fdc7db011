#pragma once

// The arms of the object path: the fixed and library object codes, proxy objects, the class-name
// route and unknown objects.

#include <optional>

#include "korvidan/io/dwg/dwg_document_builder/conversion/conversion.h"

namespace korvidan {

// What an arm made of its record: an object, or none when the arm keeps no object.
struct ObjectArmResult {
  std::optional<Object> object;
};

// The arm of the record's code, or none when the code has no arm (the class-name route takes it).
std::optional<ObjectArmResult> convert_object_arm(RecordConversion& conversion, const ObjectCommonData& data);

// The arms served by the readers of the small objects (dictionaries, groups, multiline styles,
// dictionary variables, scales, sort tables); none for any other code.
std::optional<ObjectArmResult> convert_small_object_arm(RecordConversion& conversion,
                                                        const ObjectCommonData& data);

// The arms served by the readers of visual styles, layouts and plot settings, extension records,
// materials, geographic data and tables; none for any other code.
std::optional<ObjectArmResult> convert_rest_object_arm(RecordConversion& conversion,
                                                       const ObjectCommonData& data);

// The arms of TABLECONTENT and TABLESTYLE; none for any other code.
std::optional<ObjectArmResult> convert_table_object_arm(RecordConversion& conversion,
                                                        const ObjectCommonData& data);

// The arms served by the readers of geographic data, materials and block visibility parameters;
// none for any other code.
std::optional<ObjectArmResult> convert_misc_object_arm(RecordConversion& conversion,
                                                       const ObjectCommonData& data);

// ACAD_PROXY_OBJECT (499): a WrapperObject when its data is the library's registered-class payload,
// else a ProxyObject with every data bit and handle reference.
std::optional<Object> convert_proxy_object(RecordConversion& conversion, const ObjectCommonData& data);

// The class-name route of an object record: the class readers, the names handled here, context
// data, and the unknown object that keeps every record no step recognises.
std::optional<Object> convert_by_class_name(RecordConversion& conversion, const ObjectCommonData& data);

// The object of a miscellaneous class record or a VBA project: its common data and the record.
ExtendedObject make_misc_class_object(RecordConversion& conversion, const ObjectCommonData& data,
                                      dwg_class::MiscObjectRecord record);

// The object of an associative class record: its common data, its upper-cased and program class
// names, the drawing's version and the record.
AssociativeObject make_assoc_class_object(RecordConversion& conversion, const ObjectCommonData& data,
                                          std::string_view upper, dwg_class::AssocObjectRecord record);

// The object of a dynamic-block or solid-history class record, without its record: its common data
// and its upper-cased and program class names.
DynamicBlockObject make_dynamic_block_class_object(RecordConversion& conversion, const ObjectCommonData& data,
                                                   std::string_view upper);

// The unknown object of a record: the name of its raw type, its handle and owner, its whole data
// buffer with its code page and the drawing's version.
UnknownObject make_unknown_object(RecordConversion& conversion, const ObjectCommonData& data);

}  // namespace korvidan
