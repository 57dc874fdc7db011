#pragma once

// The third reader of the DWG class-name route: dynamic-block parameters and constraint parameters,
// grips, actions, the evaluation graph and its companion records, with the shared parts they are
// built from (also used by the solid-history reader).
//
// Every reader takes the record positioned after its common data and never fails; lists keep what
// the record holds: they stop where the streams they read from end (class_fields.h).

#include <optional>
#include <string_view>
#include <vector>

#include "korvidan/entities/dynamic_block_record.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan::dwg_class {

// The record of a dynamic-block class, or none, having read nothing, when the name (ASCII letters
// upper-cased) is not one of the 49 accepted names.
std::optional<DynamicBlockObjectData> read_dynamic_block_object(ObjectRecordReader& record,
                                                                std::string_view class_name);

EvalExpr read_eval_expr(ObjectRecordReader& record);
std::vector<BlockConnection> read_connection_list(ObjectRecordReader& record);
ParameterValueSet read_parameter_value_set(ObjectRecordReader& record);
// A constraint parameter base followed by the diametric layout.
BlockValueConstraint read_constraint_parameter(ObjectRecordReader& record);

}  // namespace korvidan::dwg_class
