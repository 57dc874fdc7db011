#pragma once

// The reader of BLOCKVISIBILITYPARAMETER, the named visibility states of a dynamic block, layered
// as its subclasses: the expression header with its typed value, the block element, the parameter
// flags, the one-point parameter with its connection lists, and the visibility states with the
// entity handles each state shows. The layout is the same in every version.

#include "korvidan/objects/geodata_material.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

BlockVisibilityParameterData read_block_visibility_parameter(ObjectRecordReader& record);

}  // namespace korvidan::object_reader
