// SECTIONLINE and DRAWINGVIEW, the section and view-border symbols that block definitions of
// model documentation drawings hold. Groups under the record's own subclass markers fill its
// fields; every other group is common entity data, layer, colour and line weight included.
#include <algorithm>
#include <string>

#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/extended_readers.h"

namespace korvidan {

namespace {

// Room reserved for the vertices a section line announces: a few, whatever its count says, so a
// forged count costs nothing; the list grows with the vertices that come.
constexpr std::size_t kSectionLineReserve = 1024;

double section_real(const CodePair& pair) {
  return pair.real_value().value_or(0.0);
}

}  // namespace

Result<SectionLine> read_section_line(DxfCodeReader& reader) {
  SectionLine line;
  std::string marker;
  int symbol_flags = 0;
  int counts = 0;
  SectionLineSegment* vertex = nullptr;
  Result<RecordEnd> read = read_extended_groups(reader, line.common, [&](const CodePair& pair) {
    if (pair.code == 100) {
      marker = pair.value;
      return true;
    }
    if (marker == "AcDbViewSymbol") {
      switch (pair.code) {
        case 330:
          line.first_handle = pair.handle_value().value_or(0);
          break;
        case 340:
          line.second_handle = pair.handle_value().value_or(0);
          break;
        case 40:
          line.first_real = pair.real_value().value_or(1.0);
          break;
        case 70:
          if (symbol_flags < 2)
            (symbol_flags == 0 ? line.leading_short : line.second_short) = extended_int16(pair);
          ++symbol_flags;
          break;
        default:
          break;
      }
      return true;
    }
    if (marker != "AcDbSectionSymbol") return false;
    switch (pair.code) {
      case 10:
        line.segments.emplace_back();
        vertex = &line.segments.back();
        vertex->first_point.x = section_real(pair);
        return true;
      case 70:
        line.third_short = extended_int16(pair);
        return true;
      case 90: {
        const int32_t value = extended_int32(pair);
        if (counts == 0) line.first_long = value;
        if (counts == 1) line.second_long = value;
        if (counts == 2) {
          line.segment_count = value;
          if (value > 0)
            line.segments.reserve(
                std::min<std::size_t>(static_cast<std::size_t>(value), kSectionLineReserve));
          vertex = line.segments.empty() ? nullptr : &line.segments.back();
        }
        ++counts;
        return true;
      }
      default:
        break;
    }
    if (vertex == nullptr) return true;
    // The vertex's groups: 10/20 its point, 30 and 40 its second pair, 11/21/31 its three values
    // (the DWG record's layout, so the start and end values are those of group 21).
    switch (pair.code) {
      case 1:
        vertex->label = pair.value;
        break;
      case 20:
        vertex->first_point.y = section_real(pair);
        break;
      case 30:
        vertex->second_point.x = section_real(pair);
        break;
      case 40:
        vertex->second_point.y = section_real(pair);
        break;
      case 11:
        vertex->values[0] = section_real(pair);
        break;
      case 21:
        vertex->values[1] = section_real(pair);
        break;
      case 31:
        vertex->values[2] = section_real(pair);
        break;
      case 280:
        vertex->flag = static_cast<uint8_t>(pair.int32_value().value_or(0));
        break;
      default:
        break;
    }
    return true;
  });
  if (!read) return std::unexpected(std::move(read.error()));
  if (!line.segments.empty()) {
    line.start_point = line.segments.front().first_point;
    line.end_point = line.segments.back().first_point;
    line.start_value = line.segments.front().values[1];
    line.end_value = line.segments.back().values[1];
    for (const SectionLineSegment& segment : line.segments) {
      if (!segment.label.empty()) {
        line.label = segment.label;
        break;
      }
    }
  }
  return line;
}

Result<DrawingView> read_drawing_view(DxfCodeReader& reader) {
  DrawingView view;
  std::string marker;
  int corner = 0;
  int reals = 0;
  Result<RecordEnd> read = read_extended_groups(reader, view.common, [&](const CodePair& pair) {
    if (pair.code == 100) {
      marker = pair.value;
      return true;
    }
    if (marker != "AcDbViewBorder") return false;
    switch (pair.code) {
      case 10:
        if (corner < 2) (corner == 0 ? view.first_corner : view.second_corner).x = section_real(pair);
        break;
      case 20:
        if (corner < 2) (corner == 0 ? view.first_corner : view.second_corner).y = section_real(pair);
        ++corner;
        break;
      case 40: {
        // In the order first, second, third, fourth value: the first two are the record's third
        // pair, the last two its base point.
        double* slots[] = {&view.third_pair.x, &view.third_pair.y, &view.base_point.x, &view.base_point.y};
        if (reals < 4) *slots[reals] = section_real(pair);
        ++reals;
        break;
      }
      case 70:
        view.flags = extended_int16(pair);
        break;
      case 330:
        view.first_handle = pair.handle_value().value_or(0);
        break;
      case 340:
        view.second_handle = pair.handle_value().value_or(0);
        break;
      default:
        break;
    }
    return true;
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return view;
}

}  // namespace korvidan
