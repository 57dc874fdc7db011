// The HATCH and MPOLYGON arm of the entity path.

#include <utility>
#include <variant>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/record_payload.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/hatches.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// A boundary path in the document's form: its edges, or its polyline as one polyline edge.
HatchBoundaryPath convert_path(rd::HatchBoundaryPath& path) {
  HatchBoundaryPath converted;
  converted.flags = path.path_flags;
  if ((path.path_flags & 2) != 0) {
    HatchPolylineEdge polyline;
    polyline.vertices = std::move(path.polyline_vertices);
    polyline.closed = path.closed;
    converted.edges.emplace_back(std::move(polyline));
    return converted;
  }
  converted.edges.reserve(path.edges.size());
  for (rd::HatchEdge& edge : path.edges) {
    std::visit([&](auto& e) { converted.edges.emplace_back(std::move(e)); }, edge);
  }
  return converted;
}

}  // namespace

bool convert_hatch_arm(RecordConversion& c, EntityCommon& common) {
  if (c.code != type_code::kHatch && c.code != type_code::kMPolygon) return false;
  rd::HatchData data = rd::read_hatch(c.record, c.format_class(), c.code == type_code::kMPolygon);
  Hatch hatch;
  hatch.common = std::move(common);
  hatch.pattern_name = std::move(data.pattern_name);
  hatch.elevation = data.elevation;
  hatch.normal = data.extrusion;
  hatch.solid_fill = data.solid_fill;
  hatch.associative = data.associative;
  hatch.pattern_angle = data.pattern_angle;
  hatch.pattern_scale = data.pattern_scale;
  hatch.pattern_double = data.double_pattern;
  hatch.pattern_lines = std::move(data.pattern_lines);
  hatch.seed_points = std::move(data.seed_points);
  hatch.gradient_colors = std::move(data.gradient_colors);
  hatch.gradient_name = std::move(data.gradient_name);
  hatch.gradient_angle = data.gradient_angle;
  hatch.gradient_shift = data.gradient_shift;
  hatch.gradient_tint = data.gradient_tint;
  hatch.gradient_reserved = data.gradient_reserved;
  hatch.is_gradient = data.is_gradient;
  hatch.single_color_gradient = data.single_color_gradient;
  hatch.pixel_size = data.pixel_size;
  hatch.is_mpolygon = data.is_mpolygon;
  hatch.x_direction = data.mpolygon_x_direction;
  hatch.fill_color = data.mpolygon_fill_color;
  hatch.degenerate_path_count = data.mpolygon_trailing_count;
  hatch.hatch_style = data.style == 1 || data.style == 2 ? static_cast<uint8_t>(data.style) : 0;
  hatch.pattern_type =
      data.pattern_type == 0 || data.pattern_type == 2 ? static_cast<uint8_t>(data.pattern_type) : 1;
  hatch.boundary_paths.reserve(data.boundary_paths.size());
  for (rd::HatchBoundaryPath& path : data.boundary_paths) hatch.boundary_paths.push_back(convert_path(path));
  // The boundary objects of every path follow in the handle stream, path after path. The counts
  // may claim far more handles than the stream holds; the reading stops where it ends, and the
  // handles past it would all be zero, which are not kept anyway.
  for (std::size_t i = 0; i < data.boundary_paths.size(); ++i) {
    const uint32_t count = data.boundary_paths[i].boundary_object_count;
    std::vector<Handle>& handles = hatch.boundary_paths[i].source_handles;
    for (uint32_t n = 0; n < count && handle_bits_left(c.record) >= 8; ++n) {
      const Handle handle = c.record.read_handle().value;
      if (handle != 0) handles.push_back(handle);
    }
  }
  push_converted_entity(c.out.entities, Entity(std::move(hatch)));
  return true;
}

}  // namespace korvidan
