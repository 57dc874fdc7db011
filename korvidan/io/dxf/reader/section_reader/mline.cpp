// MLINE records: a run of vertices, each with its directions and, per style element, its parameters
// and area fill parameters, cut out of one flat stream of repeated groups.
#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

namespace {

// The vertex being read and its elements.
struct MLineVertexState {
  // The three points gather their coordinates one group at a time; finish_mline_vertex settles
  // them once the vertex is complete.
  PointAccumulator position;
  PointAccumulator direction;
  PointAccumulator miter;
  std::vector<MLineElementParams> elements;
  // The element still taking 41 and 42 values. It joins elements at the next 74 group or when the
  // vertex ends, and only if element_open is set.
  MLineElementParams element;
  bool vertex_open = false;
  bool element_open = false;
  // Decides where a 41 value goes: to params after a 74 group, to fill_params after a 75.
  bool fill_follows = false;
};

// Closes the vertex held in state and appends it. No group marks the end of a vertex, so
// read_mline calls this when the next 11 group arrives and once more after the last group.
void finish_mline_vertex(std::vector<MLineVertex>& vertices, MLineVertexState& state) {
  if (state.element_open) {
    state.elements.push_back(std::move(state.element));
    state.element = MLineElementParams{};
    state.element_open = false;
  }
  MLineVertex vertex;
  vertex.element_params = std::move(state.elements);
  // state serves the next vertex too, so the moved-from vector is put back to a known empty one.
  state.elements = {};
  take_point(state.position, vertex.position);
  // The defaults go in before take_point, so a vertex without 12 groups keeps the X axis and one
  // without 13 groups the Y axis.
  vertex.direction = Vector3{1, 0, 0};
  take_point(state.direction, vertex.direction);
  vertex.miter = Vector3{0, 1, 0};
  take_point(state.miter, vertex.miter);
  vertices.push_back(std::move(vertex));
}

}  // namespace

Result<MLine> read_mline(DxfCodeReader& reader) {
  MLine mline;
  MLineVertexState state;
  PointAccumulator start;
  PointAccumulator extrusion;
  Result<void> read = read_entity_groups(reader, mline.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 2:
        mline.style_name = std::string(pair.value);
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(start);
        return true;
      case 11:
        // The previous vertex must be closed before the accumulators are cleared, as its points
        // are still in them.
        if (state.vertex_open) finish_mline_vertex(mline.vertices, state);
        state.position = PointAccumulator{};
        state.direction = PointAccumulator{};
        state.miter = PointAccumulator{};
        pair.point_component(state.position);
        // Elements gathered before the first 11 group belong to no vertex and are dropped here.
        state.elements.clear();
        state.element = MLineElementParams{};
        state.element_open = false;
        state.fill_follows = false;
        state.vertex_open = true;
        return true;
      case 21:
      case 31:
        pair.point_component(state.position);
        return true;
      case 12:
      case 22:
      case 32:
        pair.point_component(state.direction);
        return true;
      case 13:
      case 23:
      case 33:
        pair.point_component(state.miter);
        return true;
      case 40:
        set_real(pair, mline.scale);
        return true;
      case 41:
        if (const std::optional<double> v = pair.real_value()) {
          // In the run 74, 41, 41, 75, 41 the first two values go to params and the last to
          // fill_params. With no open element and no 75 before it, a value is dropped.
          if (state.fill_follows) {
            state.element.fill_params.push_back(*v);
          } else if (state.element_open) {
            state.element.params.push_back(*v);
          }
        }
        return true;
      case 42:
        if (const std::optional<double> v = pair.real_value()) state.element.fill_params.push_back(*v);
        return true;
      case 70:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          // 0 and 2 are kept and anything else becomes 1, so -1 and 7 both give 1.
          mline.justification = static_cast<uint16_t>(*v == 0 ? 0 : *v == 2 ? 2 : 1);
        }
        return true;
      case 71:
        // Only the low four bits are kept: 19 becomes 3.
        if (const std::optional<int16_t> v = pair.int16_value()) mline.flags = static_cast<uint16_t>(*v & 15);
        return true;
      case 73:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          mline.style_element_count = static_cast<uint64_t>(static_cast<int64_t>(*v));
        }
        return true;
      case 74:
        // A 74 group closes the element before it and opens a new one. Its value is not used, as
        // the values that follow are taken as they come.
        if (state.element_open) state.elements.push_back(std::move(state.element));
        state.element = MLineElementParams{};
        state.element_open = true;
        state.fill_follows = false;
        return true;
      case 75:
        state.fill_follows = true;
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(extrusion);
        return true;
      case 340:
        if (const std::optional<Handle> h = parse_hex_digits(pair.value)) mline.style_handle = *h;
        return true;
      default:
        return take_style_group(reader, pair, mline.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // No 11 group follows the last vertex, so it is closed here. A record without 11 groups yields
  // no vertices.
  if (state.vertex_open) finish_mline_vertex(mline.vertices, state);
  take_point(start, mline.start_point);
  take_point(extrusion, mline.normal);
  return mline;
}

}  // namespace korvidan
