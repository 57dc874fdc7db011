#pragma once

// The readers of objects that a drawing stores as registered classes and that the library knows by
// name: the associative framework, index and table support, dynamic blocks, solid history, complex
// linetype components, the miscellaneous classes and fields. Each takes the record after its common
// data and the upper-cased DXF class name, and gives a record, or none for a name it does not
// handle, leaving the streams to the next step of the route. A reader that does not decode its
// classes yet answers none for every name, and the route keeps such records as unknown objects.

#include <optional>
#include <string_view>

#include "korvidan/io/dwg/class_object_readers/assoc_readers.h"
#include "korvidan/io/dwg/class_object_readers/dynamic_block_objects.h"
#include "korvidan/io/dwg/class_object_readers/field_objects.h"
#include "korvidan/io/dwg/class_object_readers/index_table_objects.h"
#include "korvidan/io/dwg/class_object_readers/linestyle_components.h"
#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"
#include "korvidan/io/dwg/class_object_readers/solid_history_objects.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan::dwg_class {

// read_assoc_object: class_object_readers/assoc_readers.h.
// read_index_and_table_objects: class_object_readers/index_table_objects.h.
// read_dynamic_block_object: class_object_readers/dynamic_block_objects.h.
// read_solid_history_object: class_object_readers/solid_history_objects.h.
// read_linestyle_component: class_object_readers/linestyle_components.h.
// read_misc_class_object: class_object_readers/misc_class_object.h.
// read_field, read_field_list: class_object_readers/field_objects.h.

}  // namespace korvidan::dwg_class
