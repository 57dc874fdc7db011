#pragma once

// The third reader of the DWG class-name route: dynamic-block parameters and constraint parameters,
// grips, actions, the evaluation graph and its companion records, with the shared parts they are
// built from (also used by the solid-history reader).
//
// Every reader takes the record positioned after its common data and never fails; counts are held
// to their limits and lists stop where the streams they read from end (class_fields.h).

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

EvalExprValue read_eval_expr_value(ObjectRecordReader& record, int16_t type_code);
EvalExpr read_eval_expr(ObjectRecordReader& record);
BlockElement read_block_element_header(ObjectRecordReader& record);
std::vector<BlockConnection> read_connection_list(ObjectRecordReader& record);
BlockConnection read_action_connection(ObjectRecordReader& record);
ParameterValueSet read_parameter_value_set(ObjectRecordReader& record);
BlockOnePointParameter read_one_point_parameter(ObjectRecordReader& record);
BlockTwoPointParameter read_two_point_parameter(ObjectRecordReader& record);
BlockGrip read_block_grip_base(ObjectRecordReader& record);
BlockAction read_block_action_base(ObjectRecordReader& record);
BlockActionWithBasePoint read_block_action_with_base_point(ObjectRecordReader& record);
// A constraint parameter base followed by the diametric layout.
BlockValueConstraint read_constraint_parameter(ObjectRecordReader& record);

}  // namespace korvidan::dwg_class
