// TOLERANCE and LEADER records. Both write layer, colour number and line weight into the common
// data as they come, so between 62 and 420 the later group decides the colour.
#include <array>

#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"

namespace korvidan {

using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

// The callback answers true for each group it handles itself and leaves the rest to
// take_style_group. Point components arrive as separate groups, so they are gathered in
// accumulators first.
Result<Tolerance> read_tolerance(DxfCodeReader& reader) {
  Tolerance tolerance;
  PointAccumulator insertion;
  PointAccumulator direction;
  PointAccumulator normal;
  Result<void> read = read_entity_groups(reader, tolerance.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 1:
        tolerance.text = std::string(pair.value);
        return true;
      case 3:
        tolerance.dimension_style_name = std::string(pair.value);
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(insertion);
        return true;
      case 11:
      case 21:
      case 31:
        pair.point_component(direction);
        return true;
      // The extrusion too: a mirrored tolerance has (0, 0, -1) and is drawn where it stands only
      // when its normal is kept.
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        return take_style_group(reader, pair, tolerance.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // The points are handed over only once the whole record has been read, because their components
  // may stand anywhere in it.
  take_point(insertion, tolerance.insertion_point);
  take_point(direction, tolerance.direction);
  take_point(normal, tolerance.normal);
  return tolerance;
}

Result<Leader> read_leader(DxfCodeReader& reader) {
  Leader leader;
  PointAccumulator vertex;
  PointAccumulator normal;
  // The 211-213, 221-223 and 231-233 vectors: horizontal direction, block offset, annotation offset.
  std::array<PointAccumulator, 3> vectors;
  // Stores the gathered vertex if it has both x and y, with a missing z read as 0, and starts
  // afresh. The groups 10, 20, 10, 20, 30 give two vertices, the first with z 0; a 10 without a 20
  // gives none.
  const auto close_vertex = [&] {
    if (vertex.has_xy()) leader.vertices.push_back(Vector3{*vertex.x, *vertex.y, vertex.z.value_or(0.0)});
    // Without this reset, the z of one vertex would carry over to a next one that has no 30.
    vertex = PointAccumulator{};
  };
  Result<void> read = read_entity_groups(reader, leader.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 3:
        leader.dimension_style_name = std::string(pair.value);
        return true;
      case 10:
        // A 10 opens a new vertex, so the previous one must be stored before its x is overwritten.
        // At the first 10 the accumulator is empty and nothing is added.
        close_vertex();
        pair.point_component(vertex);
        return true;
      case 20:
      case 30:
        pair.point_component(vertex);
        return true;
      case 40:
        set_real(pair, leader.text_height);
        return true;
      case 41:
        set_real(pair, leader.text_width);
        return true;
      case 71:
        if (const std::optional<int16_t> v = pair.int16_value()) leader.arrowhead = *v != 0;
        return true;
      case 72:
        // Only 1 sets this flag, as with 74, while 71 and 75 accept any value other than 0.
        if (const std::optional<int16_t> v = pair.int16_value()) leader.spline_path = *v == 1;
        return true;
      case 73:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          // Values from 0 to 2 are kept and everything else becomes 3, so -1 and 7 both give 3.
          leader.creation_type = static_cast<uint8_t>(*v >= 0 && *v <= 2 ? *v : 3);
        }
        return true;
      case 74:
        if (const std::optional<int16_t> v = pair.int16_value()) leader.hookline_on_x = *v == 1;
        return true;
      case 75:
        if (const std::optional<int16_t> v = pair.int16_value()) leader.hookline = *v != 0;
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      case 211:
      case 212:
      case 213:
      case 221:
      case 222:
      case 223:
      case 231:
      case 232:
      case 233: {
        const std::optional<double> v = pair.real_value();
        if (!v) return true;
        // The units digit picks the vector and the tens digit the coordinate: 222 gives index 1
        // and y, the y of the block offset. The index cannot fall below 0, since 210, 220 and 230
        // are handled above.
        PointAccumulator& target = vectors[static_cast<std::size_t>(pair.code % 10 - 1)];
        (pair.code < 220 ? target.x : pair.code < 230 ? target.y : target.z) = *v;
        return true;
      }
      case 340:
        if (const std::optional<Handle> h = pair.handle_value()) leader.annotation_handle = *h;
        return true;
      default:
        return take_style_group(reader, pair, leader.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // No further 10 follows the last vertex, so it has to be stored here or it would be lost.
  close_vertex();
  take_point(normal, leader.normal);
  take_point(vectors[0], leader.horizontal_direction);
  take_point(vectors[1], leader.block_offset);
  take_point(vectors[2], leader.annotation_offset);
  return leader;
}

}  // namespace korvidan
