// Block parameters with one and two points, the visibility parameter and the constraint
// parameters.
#include <string>

#include "korvidan/io/dxf/reader/section_reader/dynamic_block/db_readers.h"
#include "korvidan/support/hex_values.h"

namespace korvidan::dxf_dynblock {

namespace {

// Builds the data of block parameters and constraint parameters from the pairs of one object. Each
// case of the two switches first takes the base data from a shared reader, which needs no marker,
// and then reads its own fields under the marker of its kind. The marker matters because the same
// code can stand for different things in different subclasses. Where a code repeats within one
// subclass, values are told apart by position, and nth_text gives an empty string for a position
// the file does not fill. A kind that a switch does not list gives std::monostate.
std::string nth_text(const std::vector<std::string_view>& texts, std::size_t n) {
  return n < texts.size() ? std::string(texts[n]) : std::string();
}

// The value of a user parameter can be a text, a real, an integer or a handle. Code 70 names the
// type, and the type in turn is the code under which the value is looked up.
BlockUserParameterData read_user_parameter(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlockUserParameter";
  BlockUserParameterData data;
  data.value_type = static_cast<int16_t>(pairs_i32(pairs, kMarker, 70));
  // Type 40, for instance, takes the value from code 40 as a real, and type 1 takes it from code 1
  // as text. The assigned C++ type selects what data.value holds, so the int16_t cast and the
  // separate reader calls are part of the result.
  switch (data.value_type) {
    case 1:
      data.value = pairs_text(pairs, kMarker, 1);
      break;
    case 40:
      data.value = pairs_f64(pairs, kMarker, 40);
      break;
    case 70:
      data.value = static_cast<int16_t>(pairs_i32(pairs, kMarker, 70));
      break;
    case 90:
      data.value = pairs_i32(pairs, kMarker, 90);
      break;
    case 91:
      // Code 91 is read as a handle here, not as a decimal integer as in type 90.
      data.value = pairs_handle(pairs, kMarker, 91);
      break;
    default:
      // For an unlisted type the value keeps its initial state, and the remaining fields are still
      // read.
      break;
  }
  data.one_point = read_block_1pt_parameter(pairs);
  // Read whatever the value type is; with type 90 the same code has also supplied the value above.
  data.number_90 = static_cast<int16_t>(pairs_i32(pairs, kMarker, 90));
  data.handle_330 = pairs_handle(pairs, kMarker, 330);
  data.text_301 = pairs_text(pairs, kMarker, 301);
  data.number_170 = static_cast<int16_t>(pairs_i32(pairs, kMarker, 170));
  return data;
}

}  // namespace

// Serves the parameters based on one point or two points. Constraint parameters have a switch of
// their own in read_constraint_parameter and would come out empty here.
DynamicBlockData read_block_parameter(const SubclassPairs& pairs, DynamicBlockKind kind) {
  switch (kind) {
    case DynamicBlockKind::PointParameter: {
      constexpr std::string_view kMarker = "AcDbBlockPointParameter";
      BlockPointParameterData data;
      data.one_point = read_block_1pt_parameter(pairs);
      data.text_303 = pairs_text(pairs, kMarker, 303);
      data.text_304 = pairs_text(pairs, kMarker, 304);
      data.point_1011 = pairs_point3(pairs, kMarker, 1011);
      return data;
    }
    case DynamicBlockKind::BasepointParameter: {
      constexpr std::string_view kMarker = "AcDbBlockBasepointParameter";
      BlockBasepointParameterData data;
      data.one_point = read_block_1pt_parameter(pairs);
      data.point_1011 = pairs_point3(pairs, kMarker, 1011);
      data.point_1012 = pairs_point3(pairs, kMarker, 1012);
      return data;
    }
    case DynamicBlockKind::LookupParameter: {
      constexpr std::string_view kMarker = "AcDbBlockLookupParameter";
      BlockLookupParameterData data;
      data.one_point = read_block_1pt_parameter(pairs);
      data.number_94 = pairs_i32(pairs, kMarker, 94);
      data.text_303 = pairs_text(pairs, kMarker, 303);
      data.text_304 = pairs_text(pairs, kMarker, 304);
      return data;
    }
    case DynamicBlockKind::UserParameter:
      return read_user_parameter(pairs);
    case DynamicBlockKind::AlignmentParameter:
      // Aggregate initialization fills the members in declaration order, so the base data must
      // stay the first member of the struct and the flag the second.
      return BlockAlignmentParameterData{read_block_2pt_parameter(pairs),
                                         pairs_i32(pairs, "AcDbBlockAlignmentParameter", 280) != 0};
    case DynamicBlockKind::LinearParameter: {
      constexpr std::string_view kMarker = "AcDbBlockLinearParameter";
      BlockLinearParameterData data;
      data.two_point = read_block_2pt_parameter(pairs);
      data.text_305 = pairs_text(pairs, kMarker, 305);
      data.text_306 = pairs_text(pairs, kMarker, 306);
      data.real_140 = pairs_f64(pairs, kMarker, 140);
      // The three numbers are the integer, real and text codes of the value set, in that order.
      // They vary between the kinds: 96, 141 and 307 here, but 96, 142 and 410 for the first set
      // of the XY and polar kinds.
      data.value_set = read_value_set(pairs, kMarker, 96, 141, 307);
      return data;
    }
    case DynamicBlockKind::RotationParameter: {
      constexpr std::string_view kMarker = "AcDbBlockRotationParameter";
      BlockRotationParameterData data;
      data.two_point = read_block_2pt_parameter(pairs);
      data.point_1011 = pairs_point3(pairs, kMarker, 1011);
      data.text_305 = pairs_text(pairs, kMarker, 305);
      data.text_306 = pairs_text(pairs, kMarker, 306);
      data.real_140 = pairs_f64(pairs, kMarker, 140);
      data.value_set = read_value_set(pairs, kMarker, 96, 141, 307);
      return data;
    }
    case DynamicBlockKind::FlipParameter: {
      constexpr std::string_view kMarker = "AcDbBlockFlipParameter";
      BlockFlipParameterData data;
      data.two_point = read_block_2pt_parameter(pairs);
      data.text_305 = pairs_text(pairs, kMarker, 305);
      data.text_306 = pairs_text(pairs, kMarker, 306);
      // Code 307 is a plain text in a flip parameter, whereas the linear and rotation kinds hand
      // it to read_value_set. The same holds for 309 below, which the XY and polar kinds use for
      // their second value set.
      data.text_307 = pairs_text(pairs, kMarker, 307);
      data.text_308 = pairs_text(pairs, kMarker, 308);
      data.point_1012 = pairs_point3(pairs, kMarker, 1012);
      data.number_96 = pairs_i32(pairs, kMarker, 96);
      data.text_309 = pairs_text(pairs, kMarker, 309);
      return data;
    }
    case DynamicBlockKind::XYParameter: {
      constexpr std::string_view kMarker = "AcDbBlockXYParameter";
      BlockXYParameterData data;
      data.two_point = read_block_2pt_parameter(pairs);
      data.text_305 = pairs_text(pairs, kMarker, 305);
      data.text_306 = pairs_text(pairs, kMarker, 306);
      data.text_307 = pairs_text(pairs, kMarker, 307);
      data.text_308 = pairs_text(pairs, kMarker, 308);
      data.real_142 = pairs_f64(pairs, kMarker, 142);
      data.real_141 = pairs_f64(pairs, kMarker, 141);
      // Code 142 serves twice, for real_142 above and as the real code of this first set.
      data.value_set = read_value_set(pairs, kMarker, 96, 142, 410);
      // The two sets stay apart only through their codes: 97, 146 and 309 belong to the second.
      data.second_value_set = read_value_set(pairs, kMarker, 97, 146, 309);
      return data;
    }
    case DynamicBlockKind::PolarParameter: {
      constexpr std::string_view kMarker = "AcDbBlockPolarParameter";
      BlockPolarParameterData data;
      data.two_point = read_block_2pt_parameter(pairs);
      // A polar parameter repeats 305 and 306 where the XY kind uses four distinct codes. The
      // first occurrence of each goes to the first pair of texts and the second to the other: 305
      // A, 306 B, 305 C, 306 D gives A and B, then C and D. If 305 occurs once, second_text_305 is
      // empty.
      const std::vector<std::string_view> t305 = pairs_values(pairs, kMarker, 305);
      const std::vector<std::string_view> t306 = pairs_values(pairs, kMarker, 306);
      data.text_305 = nth_text(t305, 0);
      data.text_306 = nth_text(t306, 0);
      data.second_text_305 = nth_text(t305, 1);
      data.second_text_306 = nth_text(t306, 1);
      data.real_140 = pairs_f64(pairs, kMarker, 140);
      data.value_set = read_value_set(pairs, kMarker, 96, 142, 410);
      data.second_value_set = read_value_set(pairs, kMarker, 97, 146, 309);
      return data;
    }
    case DynamicBlockKind::VisibilityParameter:
      return read_visibility_parameter(pairs);
    default:
      return std::monostate{};
  }
}

// Reads the handles under 331 as one list for the whole parameter and the states from five
// parallel or flat lists that are put together by collect_visibility_states.
BlockVisibilityParameterData read_visibility_parameter(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbBlockVisibilityParameter";
  BlockVisibilityParameterData data;
  data.one_point = read_block_1pt_parameter(pairs);
  for (const std::string_view text : pairs_values(pairs, kMarker, 331))
    data.handles_331.push_back(parse_handle_hex(text));
  // The collector takes both cursors by reference, one for each handle list, so they must be
  // variables and start at 0. Their final values are not used here.
  uint64_t cursor_1 = 0;
  uint64_t cursor_2 = 0;
  // All five lists have the same type, so a swapped argument would still compile. The order is
  // names (303), the two count lists (94, 95), then the two handle lists (332, 333).
  data.states = collect_visibility_states(pairs_values(pairs, kMarker, 303), pairs_values(pairs, kMarker, 94),
                                          pairs_values(pairs, kMarker, 95), pairs_values(pairs, kMarker, 332),
                                          pairs_values(pairs, kMarker, 333), cursor_1, cursor_2);
  data.text_301 = pairs_text(pairs, kMarker, 301);
  data.text_302 = pairs_text(pairs, kMarker, 302);
  data.flag_281 = pairs_i32(pairs, kMarker, 281) != 0;
  data.flag_91 = pairs_i32(pairs, kMarker, 91) != 0;
  return data;
}

// Counterpart of read_block_parameter for the kinds whose base is read by
// read_block_constraint_parameter or its linear variant.
DynamicBlockData read_constraint_parameter(const SubclassPairs& pairs, DynamicBlockKind kind) {
  switch (kind) {
    case DynamicBlockKind::AngularConstraintParameter: {
      constexpr std::string_view kMarker = "AcDbBlockAngularConstraintParameter";
      BlockAngularConstraintParameterData data;
      data.constraint = read_block_constraint_parameter(pairs);
      data.point_1011 = pairs_point3(pairs, kMarker, 1011);
      data.point_1012 = pairs_point3(pairs, kMarker, 1012);
      data.text_305 = pairs_text(pairs, kMarker, 305);
      data.text_306 = pairs_text(pairs, kMarker, 306);
      data.real_140 = pairs_f64(pairs, kMarker, 140);
      data.flag_280 = pairs_i32(pairs, kMarker, 280) != 0;
      // The constraint kinds pass 128 as the real code of their value set, where the linear and
      // rotation parameters pass 141.
      data.value_set = read_value_set(pairs, kMarker, 96, 128, 307);
      return data;
    }
    case DynamicBlockKind::RadialConstraintParameter:
    case DynamicBlockKind::DiametricConstraintParameter: {
      // Radial and diametric parameters have the same fields and share one struct; only the marker
      // differs. Fields read under the wrong one of the two would be looked up in another
      // subclass.
      const std::string_view marker = kind == DynamicBlockKind::RadialConstraintParameter
                                          ? "AcDbBlockRadialConstraintParameter"
                                          : "AcDbBlockDiametricConstraintParameter";
      BlockRadialConstraintParameterData data;
      data.constraint = read_block_constraint_parameter(pairs);
      data.text_305 = pairs_text(pairs, marker, 305);
      data.text_306 = pairs_text(pairs, marker, 306);
      data.real_140 = pairs_f64(pairs, marker, 140);
      data.value_set = read_value_set(pairs, marker, 96, 128, 307);
      return data;
    }
    case DynamicBlockKind::LinearConstraintParameter:
    case DynamicBlockKind::AlignedConstraintParameter:
    case DynamicBlockKind::HorizontalConstraintParameter:
    case DynamicBlockKind::VerticalConstraintParameter:
      // One reader covers all four kinds and does not receive the kind, so the caller must keep it
      // to tell a horizontal parameter from a vertical one.
      return read_block_linear_constraint_parameter(pairs);
    default:
      return std::monostate{};
  }
}

}  // namespace korvidan::dxf_dynblock
