// BLOCKANGULARCONSTRAINTPARAMETERENTITY: a dynamic-block parameter stored as an entity, whose
// groups mean different things under each of its six subclass markers.
#include <string>

#include "korvidan/io/dxf/reader/section_reader/extended_readers.h"

namespace korvidan {

namespace {

// Takes one parameter record group by group. A group 100 selects the current part, and the groups
// after it are read by that part's meaning until another marker arrives. Scalar, text and list
// values go straight into the data, while 3D points gather their components in accumulators and
// are copied in once the last group has been read. The callback answers true for a group it has
// taken and false for one it leaves alone.
enum class AngularConstraintPart : uint8_t {
  None,
  EvalExpr,
  BlockElement,
  BlockParameter,
  ConstraintParameter,
  TwoPoint,
  Own
};

// The whole text must match, in the same case. An unlisted marker gives None, so the groups after
// it are left alone instead of being read with the previous part's meaning.
AngularConstraintPart angular_constraint_part(std::string_view marker) {
  if (marker == "AcDbEvalExpr") return AngularConstraintPart::EvalExpr;
  if (marker == "AcDbBlockElement") return AngularConstraintPart::BlockElement;
  if (marker == "AcDbBlockParameter") return AngularConstraintPart::BlockParameter;
  if (marker == "AcDbBlockConstraintParameter") return AngularConstraintPart::ConstraintParameter;
  if (marker == "AcDbBlock2PtParameter") return AngularConstraintPart::TwoPoint;
  if (marker == "AcDbBlockAngularConstraintParameterEntity") return AngularConstraintPart::Own;
  return AngularConstraintPart::None;
}

}  // namespace

Result<ExtendedEntity> read_angular_constraint_parameter(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::BlockAngularConstraintParameterEntity;
  AngularConstraintParameterData data;
  AngularConstraintPart part = AngularConstraintPart::None;
  // The x of a 2D value, held from group 10 until group 20 brings the y. A 20 with no 10 before it
  // gets x = 0.
  double pending_x = 0.0;
  // Next free slot of data.numbers. It counts over the whole record, so a repeated marker
  // continues the list and overwrites nothing.
  std::size_t numbers_taken = 0;
  PointAccumulator first_point;
  PointAccumulator second_point;
  // Kept apart from second_point because codes 1011, 1021 and 1031 occur under two markers: the
  // second point there, the first own point here.
  std::array<PointAccumulator, 2> own_points;
  // Layer, colour and line weight apply as in every other extended record, so the parameter
  // follows its layer's visibility and shows its colour.
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    // Tested before the part, and taken even when the marker is unknown, so the switch below never
    // sees a group 100.
    if (pair.code == 100) {
      part = angular_constraint_part(pair.value);
      return true;
    }
    switch (part) {
      case AngularConstraintPart::EvalExpr:
        // Text, point, real, integer and handle all land in the one expression_value, so the last
        // such group wins.
        switch (pair.code) {
          case 1:
            data.expression_value = std::string(pair.value);
            return true;
          case 10:
            pending_x = extended_real(pair);
            return true;
          case 20:
            data.expression_value = Vector2{pending_x, extended_real(pair)};
            return true;
          case 40:
            data.expression_value = extended_real(pair);
            return true;
          case 70:
            data.value_type = extended_int16(pair);
            return true;
          case 90:
            // Group 90 depends on a 70 read earlier: after a 70 of 90, a 90 holding 5 is the value
            // itself; after a 70 of 40 it goes to expression_number. A 70 that follows does not
            // move it.
            if (data.value_type == 90) {
              data.expression_value = extended_int32(pair);
            } else {
              data.expression_number = extended_int32(pair);
            }
            return true;
          case 91:
            data.expression_value = extended_handle(pair);
            return true;
          case 98:
          case 99:
            data.expression_numbers[static_cast<std::size_t>(pair.code - 98)] = extended_int32(pair);
            return true;
          default:
            return false;
        }
      case AngularConstraintPart::BlockElement:
        switch (pair.code) {
          case 98:
          case 99:
            data.element_numbers[static_cast<std::size_t>(pair.code - 98)] = extended_int32(pair);
            return true;
          case 300:
            data.element_name = pair.value;
            return true;
          case 1071:
            data.element_numbers[2] = extended_int32(pair);
            return true;
          default:
            return false;
        }
      case AngularConstraintPart::BlockParameter:
        // Keeps the index below at 0 or 1.
        if (pair.code != 280 && pair.code != 281) return false;
        data.parameter_flags[static_cast<std::size_t>(pair.code - 280)] = extended_int_flag(pair);
        return true;
      case AngularConstraintPart::ConstraintParameter:
        if (pair.code != 330) return false;
        data.constraint_handle = extended_handle(pair);
        return true;
      case AngularConstraintPart::TwoPoint:
        switch (pair.code) {
          case 1010:
          case 1020:
          case 1030:
            pair.point_component(first_point);
            return true;
          case 1011:
          case 1021:
          case 1031:
            pair.point_component(second_point);
            return true;
          case 91:
            // A 91 beyond the array's size is dropped, yet still reported as taken.
            if (numbers_taken < data.numbers.size()) data.numbers[numbers_taken++] = extended_int32(pair);
            return true;
          case 92:
          case 93:
          case 94:
          case 95:
            // Opens an unnamed entry in the list of its code; 301 to 304 name the entry later. A
            // 93 holding 7 and then a 302 holding "A" give entries[1] the entry ("A", 7).
            data.entries[static_cast<std::size_t>(pair.code - 92)].push_back(
                BlockParameterEntry{std::string(), extended_int32(pair)});
            return true;
          case 177:
            data.short_value = extended_int16(pair);
            return true;
          case 301:
          case 302:
          case 303:
          case 304: {
            std::vector<BlockParameterEntry>& list = data.entries[static_cast<std::size_t>(pair.code - 301)];
            // A name that comes before any number has no entry to go to and is dropped, since
            // back() needs a non-empty list. A second name replaces the first.
            if (!list.empty()) list.back().name = pair.value;
            return true;
          }
          default:
            return false;
        }
      case AngularConstraintPart::Own:
        switch (pair.code) {
          case 96:
            data.long_value = extended_int32(pair);
            return true;
          case 128:
          case 129:
          case 130:
            data.reals[static_cast<std::size_t>(pair.code - 128)] = extended_real(pair);
            return true;
          case 131:
            data.real_list.push_back(extended_real(pair));
            return true;
          case 140:
            data.real_value = extended_real(pair);
            return true;
          case 280:
            data.flag = extended_int_flag(pair);
            return true;
          case 305:
          case 306:
          case 307:
            data.texts[static_cast<std::size_t>(pair.code - 305)] = pair.value;
            return true;
          case 1011:
          case 1021:
          case 1031:
            pair.point_component(own_points[0]);
            return true;
          case 1012:
          case 1022:
          case 1032:
            pair.point_component(own_points[1]);
            return true;
          default:
            return false;
        }
      case AngularConstraintPart::None:
        break;
    }
    // Reached under None alone, as the other cases return on each of their paths.
    return false;
  });
  // Leaves before the points are copied, so a failed read hands out no partial entity.
  if (!read) return std::unexpected(std::move(read.error()));
  // The components come as separate groups, so a point can be taken from its accumulator after the
  // last group at the earliest; {} is passed as the fallback.
  data.first_point = extended_point_or(first_point, {});
  data.second_point = extended_point_or(second_point, {});
  data.points[0] = extended_point_or(own_points[0], {});
  data.points[1] = extended_point_or(own_points[1], {});
  entity.data = std::move(data);
  return entity;
}

}  // namespace korvidan
