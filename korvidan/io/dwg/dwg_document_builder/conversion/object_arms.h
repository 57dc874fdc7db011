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

// The arms of the object families, each answering for its own codes and none for any other:
// dictionaries, dictionary variables, groups, sort tables and extension records;
std::optional<ObjectArmResult> convert_dictionary_arm(RecordConversion& conversion,
                                                      const ObjectCommonData& data);
// multiline styles, visual styles, materials, colour book colours and annotation scales;
std::optional<ObjectArmResult> convert_style_arm(RecordConversion& conversion, const ObjectCommonData& data);
// layouts and plot settings;
std::optional<ObjectArmResult> convert_layout_arm(RecordConversion& conversion, const ObjectCommonData& data);
// image definitions, raster variables and spatial filters;
std::optional<ObjectArmResult> convert_image_clip_arm(RecordConversion& conversion,
                                                      const ObjectCommonData& data);
// TABLECONTENT and TABLESTYLE.
std::optional<ObjectArmResult> convert_table_object_arm(RecordConversion& conversion,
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
