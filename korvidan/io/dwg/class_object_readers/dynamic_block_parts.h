#pragma once

// Inside the dynamic-block reader: the shared parts and the readers of each family over one
// record's fields.

#include <cstdint>
#include <vector>

#include "korvidan/entities/dynamic_block_record.h"
#include "korvidan/io/dwg/class_object_readers/class_fields.h"

namespace korvidan::dwg_class {

EvalExprValue dyn_eval_expr_value(ClassFields& f, int16_t type_code);
EvalExpr dyn_eval_expr(ClassFields& f);
BlockElement dyn_block_element(ClassFields& f);
BlockConnection dyn_connection(ClassFields& f);
std::vector<BlockConnection> dyn_connection_list(ClassFields& f);
ParameterValueSet dyn_value_set(ClassFields& f);
BlockOnePointParameter dyn_one_point_parameter(ClassFields& f);
BlockTwoPointParameter dyn_two_point_parameter(ClassFields& f);
BlockGrip dyn_grip_base(ClassFields& f);
BlockAction dyn_action_base(ClassFields& f);
BlockActionWithBasePoint dyn_action_with_base_point(ClassFields& f);
BlockValueConstraint dyn_value_constraint(ClassFields& f);
BlockAngularConstraint dyn_angular_constraint(ClassFields& f);

// The families, by the kind's index in DynamicBlockKinds.
DynamicBlockKinds read_dyn_grip(ClassFields& f, std::size_t kind);
DynamicBlockKinds read_dyn_parameter(ClassFields& f, std::size_t kind);
DynamicBlockKinds read_dyn_action(ClassFields& f, std::size_t kind);
DynamicBlockKinds read_dyn_companion(ClassFields& f, std::size_t kind);

}  // namespace korvidan::dwg_class
