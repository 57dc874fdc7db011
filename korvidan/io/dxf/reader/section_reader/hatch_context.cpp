// The hatch pattern of a hatch context-data record: the pattern lines with their dashes, a list of
// integers, a real, a point and a flag, each taken from the record's grouped values in file order.
#include <cstdint>
#include <utility>

#include "korvidan/io/dxf/reader/section_reader/context_data.h"

namespace korvidan {
namespace {

constexpr std::string_view kHatchContextMarker = "AcDbHatchObjectContextData";
constexpr double kHatchRadiansPerDegree = 0.017453292519943295;

// True while a further pattern line has any of its values left in the record.
bool pattern_line_left(const GroupedValues& values) {
  for (const int32_t code : {53, 43, 44, 45, 46, 79}) {
    if (values.group_has_value(kHatchContextMarker, code)) return true;
  }
  return false;
}

}  // namespace

dxf_objects::HatchContextData read_hatch_context_data(GroupedValues& values) {
  dxf_objects::HatchContextData data;
  // A count fills its list only as far as the record holds values: a damaged count must not make
  // millions of empty lines or dashes, and no count cuts what the record holds.
  const int32_t line_count = values.group_i32(kHatchContextMarker, 78);
  for (int32_t i = 0; values.entry_left(i, line_count, pattern_line_left(values)); ++i) {
    dxf_objects::HatchPatternLine line;
    line.angle = values.group_f64(kHatchContextMarker, 53) * kHatchRadiansPerDegree;
    line.base_x = values.group_f64(kHatchContextMarker, 43);
    line.base_y = values.group_f64(kHatchContextMarker, 44);
    line.offset_x = values.group_f64(kHatchContextMarker, 45);
    line.offset_y = values.group_f64(kHatchContextMarker, 46);
    const int32_t dash_count = values.group_i32(kHatchContextMarker, 79);
    for (int32_t d = 0; values.entry_left(d, dash_count, values.group_has_value(kHatchContextMarker, 49));
         ++d)
      line.dashes.push_back(values.group_f64(kHatchContextMarker, 49));
    data.pattern_lines.push_back(std::move(line));
  }
  data.real_value = values.group_f64(kHatchContextMarker, 40);
  data.point = values.group_point3(kHatchContextMarker, 10);
  const int32_t integer_count = values.group_i32(kHatchContextMarker, 90);
  for (int32_t i = 0; values.entry_left(i, integer_count, values.group_has_value(kHatchContextMarker, 90));
       ++i)
    data.integer_values.push_back(values.group_i32(kHatchContextMarker, 90));
  data.flag = values.group_i32(kHatchContextMarker, 290) != 0;
  return data;
}

}  // namespace korvidan
