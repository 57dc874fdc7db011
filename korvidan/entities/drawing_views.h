#pragma once

// SECTIONLINE (class AcDbSectionSymbol) and DRAWINGVIEW (class AcDbViewBorder): the section and
// view-border symbols of model documentation drawings, read from DWG only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

struct SectionLineSegment {
  std::string label;
  Vector2 first_point;
  Vector2 second_point;
  std::array<double, 3> values{};
  uint8_t flag = 0;
};

struct SectionLine {
  EntityCommon common;
  std::vector<SectionLineSegment> segments;
  std::string label;  // of the first segment whose label is not empty
  Handle first_handle = 0;
  double first_real = 1.0;
  Handle second_handle = 0;
  Vector2 start_point;  // first_point of the first segment
  Vector2 end_point;    // first_point of the last segment
  double start_value = 0.0;
  double end_value = 0.0;
  int32_t first_long = 0;
  int32_t second_long = 0;
  int32_t segment_count = 0;  // as read
  int16_t leading_short = 0;
  int16_t second_short = 0;
  int16_t third_short = 0;
};

struct DrawingView {
  EntityCommon common;
  Vector2 first_corner;
  Vector2 second_corner;
  Vector2 base_point;
  Vector2 third_pair{1, 0};
  Handle first_handle = 0;
  Handle second_handle = 0;
  int16_t flags = 0;
};

}  // namespace korvidan
