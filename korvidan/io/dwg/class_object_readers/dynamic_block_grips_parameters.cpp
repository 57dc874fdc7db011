// Dynamic-block grips, parameters and constraint parameters.

#include "korvidan/io/dwg/class_object_readers/dynamic_block_parts.h"

namespace korvidan::dwg_class {

namespace db = dynblock;

// Reads the part common to grips before looking at the kind, since each one starts with it, and
// then moves it into the struct for that kind. Only kinds 3, 4 and 5 have further fields; the
// others differ just in the type returned, which is what tells the caller which grip it was.
// Expects kinds 3 to 11.
DynamicBlockKinds read_dyn_grip(ClassFields& f, std::size_t kind) {
  BlockGrip grip = dyn_grip_base(f);
  switch (kind) {
    case 3: {
      // The base is moved, not copied, which is fine because a single case runs and grip isn't
      // used afterwards. The empty braces give orientation a value until the next line reads it.
      db::BlockAlignmentGrip out{std::move(grip), {}};
      out.orientation = f.bd3();
      return out;
    }
    case 4: {
      db::BlockFlipGrip out{std::move(grip), 0, {}};
      // The state comes before the orientation here, so this case can't share the reading of the
      // alignment and linear grips.
      out.combined_state = f.bl();
      out.orientation = f.bd3();
      return out;
    }
    case 5: {
      db::BlockLinearGrip out{std::move(grip), {}};
      out.orientation = f.bd3();
      return out;
    }
    case 6:
      return db::BlockLookupGrip{std::move(grip)};
    case 7:
      return db::BlockPolarGrip{std::move(grip)};
    case 8:
      return db::BlockRotationGrip{std::move(grip)};
    case 9:
      return db::BlockVisibilityGrip{std::move(grip)};
    case 10:
      return db::BlockXYGrip{std::move(grip)};
    // Reached for kind 11 within the range read_dyn_kind sends here.
    default:
      return db::BlockPropertiesTableGrip{std::move(grip)};
  }
}

// Expects kinds 12 to 28 and 39. Each case first reads a one-point or two-point base, which takes
// in the element, flags, points and property lists, and then the fields special to the kind. The
// order of the assignments is the order in the record, so swapping two of them changes what both
// receive.
DynamicBlockKinds read_dyn_parameter(ClassFields& f, std::size_t kind) {
  switch (kind) {
    case 12: {
      db::BlockAlignmentParameter out;
      out.parameter = dyn_two_point_parameter(f);
      out.align_perpendicular = f.b();
      return out;
    }
    case 13: {
      db::BlockBasePointParameter out;
      out.parameter = dyn_one_point_parameter(f);
      out.first_position = f.bd3();
      out.second_position = f.bd3();
      return out;
    }
    case 14: {
      db::BlockFlipParameter out;
      out.parameter = dyn_two_point_parameter(f);
      out.flip_label = f.t();
      out.flip_description = f.t();
      out.base_state_label = f.t();
      out.flipped_state_label = f.t();
      out.label_point = f.bd3();
      out.flip_value = f.bl();
      out.flip_text = f.t();
      return out;
    }
    case 15: {
      db::BlockLinearParameter out;
      out.parameter = dyn_two_point_parameter(f);
      out.distance_name = f.t();
      out.distance_description = f.t();
      out.distance = f.bd();
      // The value set holds its own count and ends with that many numbers, so it can be read
      // without knowing the parameter kind.
      out.distance_values = dyn_value_set(f);
      return out;
    }
    case 16: {
      db::BlockLookupParameter out;
      out.parameter = dyn_one_point_parameter(f);
      out.lookup_value = f.bl();
      out.lookup_name = f.t();
      out.lookup_description = f.t();
      out.lookup_text = f.t();
      return out;
    }
    case 17: {
      db::BlockPointParameter out;
      out.parameter = dyn_one_point_parameter(f);
      out.position_name = f.t();
      out.position_description = f.t();
      out.label_point = f.bd3();
      return out;
    }
    case 18: {
      db::BlockPolarParameter out;
      out.parameter = dyn_two_point_parameter(f);
      out.distance_name = f.t();
      out.distance_description = f.t();
      out.angle_name = f.t();
      out.angle_description = f.t();
      out.offset = f.bd();
      // Two complete value sets follow each other, each with its own flags, limits and count. The
      // second starts where the values of the first stop.
      out.first_values = dyn_value_set(f);
      out.second_values = dyn_value_set(f);
      return out;
    }
    case 19: {
      db::BlockRotationParameter out;
      out.parameter = dyn_two_point_parameter(f);
      out.base_angle_point = f.bd3();
      out.angle_name = f.t();
      out.angle_description = f.t();
      out.angle = f.bd();
      out.angle_values = dyn_value_set(f);
      return out;
    }
    case 20: {
      db::BlockUserParameter out;
      out.parameter = dyn_one_point_parameter(f);
      out.user_flags = f.bs();
      out.variable = f.h();
      out.expression = f.t();
      // The type code has to be read before the value, because it selects how the value is stored:
      // 40 reads a double, 1 a text, 90 an integer. A code that dyn_eval_expr_value doesn't list
      // reads nothing, and user_type then follows the code directly.
      out.value_type = f.bs();
      out.value = dyn_eval_expr_value(f, out.value_type);
      out.user_type = f.bs();
      return out;
    }
    case 21: {
      db::BlockXYParameter out;
      out.parameter = dyn_two_point_parameter(f);
      out.x_label = f.t();
      out.x_description = f.t();
      out.y_label = f.t();
      out.y_description = f.t();
      out.x_value = f.bd();
      out.y_value = f.bd();
      // The x set comes first and the y set second, in the same order as the two numbers above.
      out.x_values = dyn_value_set(f);
      out.y_values = dyn_value_set(f);
      return out;
    }
    // From here on the layout is shared and only the wrapping type differs. Kinds 23 to 28 all use
    // dyn_value_constraint, while 22 and the default use dyn_angular_constraint, so a change to
    // either function affects each kind built on it.
    case 22:
      return db::BlockAngularConstraintParameter{dyn_angular_constraint(f)};
    case 23:
      return db::BlockDiametricConstraintParameter{dyn_value_constraint(f)};
    case 24:
      return db::BlockRadialConstraintParameter{dyn_value_constraint(f)};
    case 25:
      return db::BlockAlignedConstraintParameter{dyn_value_constraint(f)};
    case 26:
      return db::BlockLinearConstraintParameter{dyn_value_constraint(f)};
    case 27:
      return db::BlockHorizontalConstraintParameter{dyn_value_constraint(f)};
    case 28:
      return db::BlockVerticalConstraintParameter{dyn_value_constraint(f)};
    // Kind 39 lies apart from the other parameters in the numbering but has the same layout as
    // kind 22.
    default:
      return db::BlockAngularConstraintParameterEntity{dyn_angular_constraint(f)};
  }
}

}  // namespace korvidan::dwg_class
