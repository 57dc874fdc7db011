// HATCH and MPOLYGON records. The boundary paths, their edges and source handles, the pattern lines,
// the seed points and the gradient are nested structures in one flat run of groups; some of them
// have a fixed group order, where a missing group fails the record with a "Parse error" that the
// section readers note before they go on with the next record.
#include <algorithm>
#include <charconv>
#include <string>

#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {

using entity_groups::read_entity_groups;

namespace {

// Room reserved in advance for a list whose count the file states: the rest grows as items arrive.
constexpr int64_t kHatchReserveLimit = 1024;

std::size_t hatch_reserve_bound(int64_t count) {
  return static_cast<std::size_t>(std::min(count, kHatchReserveLimit));
}

double hatch_real_or(const CodePair& pair, double otherwise) {
  return pair.real_value().value_or(otherwise);
}

// A 16-bit integer group read as a flag; any other value gives `otherwise`.
bool hatch_flag_or(const CodePair& pair, bool otherwise) {
  const std::optional<int16_t> v = pair.int16_value();
  return v ? *v != 0 : otherwise;
}

Result<CodePair> expect_hatch_group(DxfCodeReader& reader, int32_t code) {
  Result<std::optional<CodePair>> next = reader.next_pair();
  if (!next) return std::unexpected(std::move(next.error()));
  if (!*next) return std::unexpected(Error::parse("Unexpected EOF in HATCH group " + std::to_string(code)));
  if ((*next)->code != code) {
    reader.push_back(**next);
    return std::unexpected(Error::parse("HATCH expected group " + std::to_string(code) + ", found " +
                                        std::to_string((*next)->code)));
  }
  return std::move(**next);
}

// The next pair when it has `code`: its real (0 when it is none) goes to `value`. Any other pair is
// given back and the result is false; so is the end of the input.
Result<bool> take_hatch_real(DxfCodeReader& reader, int32_t code, double& value) {
  Result<std::optional<CodePair>> next = reader.next_pair();
  if (!next) return std::unexpected(std::move(next.error()));
  if (!*next) return false;
  if ((*next)->code != code) {
    reader.push_back(**next);
    return false;
  }
  value = hatch_real_or(**next, 0);
  return true;
}

// The count of `what` that a group states (`value` as parsed, `text` as written).
Result<int64_t> hatch_count_of(std::optional<int64_t> value, std::string_view text, std::string_view what) {
  if (value && *value >= 0 && *value <= 2147483647) return *value;
  std::string message = "Invalid HATCH ";
  message += what;
  message += " count: ";
  message += text;
  return std::unexpected(Error::parse(std::move(message)));
}

Result<int64_t> read_hatch_count(const CodePair& pair, std::string_view what) {
  return hatch_count_of(pair.int64_value(), pair.value, what);
}

// Takes pairs while `take(pair)` accepts them, at most `limit` reads; the first pair it refuses is
// given back. The end of the stream ends the run.
template <class Take>
Result<void> read_hatch_run(DxfCodeReader& reader, int limit, Take&& take) {
  for (int i = 0; i < limit; ++i) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    if (!take(**next)) {
      reader.push_back(**next);
      return {};
    }
  }
  return {};
}

Result<HatchEdge> read_hatch_line_edge(DxfCodeReader& reader) {
  HatchLineEdge edge;
  Result<void> read = read_hatch_run(reader, 4, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
        edge.start.x = hatch_real_or(pair, 0);
        return true;
      case 20:
        edge.start.y = hatch_real_or(pair, 0);
        return true;
      case 11:
        edge.end.x = hatch_real_or(pair, 0);
        return true;
      case 21:
        edge.end.y = hatch_real_or(pair, 0);
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return HatchEdge(edge);
}

Result<HatchEdge> read_hatch_arc_edge(DxfCodeReader& reader) {
  HatchCircularArcEdge edge;
  Result<void> read = read_hatch_run(reader, 6, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
        edge.center.x = hatch_real_or(pair, 0);
        return true;
      case 20:
        edge.center.y = hatch_real_or(pair, 0);
        return true;
      case 40:
        edge.radius = hatch_real_or(pair, 0);
        return true;
      case 50:
        edge.start_angle = hatch_real_or(pair, 0) * kRadiansPerDegree;
        return true;
      case 51:
        edge.end_angle = hatch_real_or(pair, 0) * kRadiansPerDegree;
        return true;
      case 73:
        edge.counterclockwise = hatch_flag_or(pair, true);
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return HatchEdge(edge);
}

Result<HatchEdge> read_hatch_ellipse_edge(DxfCodeReader& reader) {
  HatchEllipticArcEdge edge;
  Result<void> read = read_hatch_run(reader, 8, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
        edge.center.x = hatch_real_or(pair, 0);
        return true;
      case 20:
        edge.center.y = hatch_real_or(pair, 0);
        return true;
      case 11:
        edge.major_axis.x = hatch_real_or(pair, 0);
        return true;
      case 21:
        edge.major_axis.y = hatch_real_or(pair, 0);
        return true;
      case 40:
        edge.minor_ratio = hatch_real_or(pair, 1);
        return true;
      // The parameters are written in degrees, as a circular edge's angles; a DWG record holds
      // radians.
      case 50:
        edge.start_angle = hatch_real_or(pair, 0) * kRadiansPerDegree;
        return true;
      case 51:
        edge.end_angle = hatch_real_or(pair, 360) * kRadiansPerDegree;
        return true;
      case 73:
        edge.counterclockwise = hatch_flag_or(pair, true);
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return HatchEdge(edge);
}

// A spline edge, and the source-handle count of its path when the 97 after the control points
// turned out to be that count rather than the edge's fit-point count.
struct HatchSplineRead {
  HatchEdge edge;
  std::optional<int64_t> path_handle_count;
};

bool is_hatch_tangent_code(int32_t code) {
  return code == 12 || code == 22 || code == 13 || code == 23;
}

Result<HatchSplineRead> read_hatch_spline_edge(DxfCodeReader& reader) {
  HatchSplineEdge edge;
  int64_t knot_count = 0;
  int64_t control_count = 0;
  std::optional<Error> count_error;
  Result<void> header = read_hatch_run(reader, 5, [&](const CodePair& pair) {
    switch (pair.code) {
      case 73:
        edge.rational = hatch_flag_or(pair, false);
        return true;
      case 74:
        edge.periodic = hatch_flag_or(pair, false);
        return true;
      case 94: {
        const std::optional<int32_t> v = pair.int32_value();
        edge.degree = static_cast<uint32_t>(v.value_or(3));
        return true;
      }
      case 95:
      case 96: {
        if (count_error) return true;
        Result<int64_t> count = read_hatch_count(pair, pair.code == 95 ? "knots" : "control points");
        if (!count) {
          count_error = std::move(count.error());
        } else {
          (pair.code == 95 ? knot_count : control_count) = *count;
        }
        return true;
      }
      default:
        return false;
    }
  });
  if (!header) return std::unexpected(std::move(header.error()));
  if (count_error) return std::unexpected(std::move(*count_error));

  edge.knots.reserve(hatch_reserve_bound(knot_count));
  for (int64_t i = 0; i < knot_count; ++i) {
    Result<CodePair> knot = expect_hatch_group(reader, 40);
    if (!knot) return std::unexpected(std::move(knot.error()));
    edge.knots.push_back(hatch_real_or(*knot, 0));
  }
  edge.control_points.reserve(hatch_reserve_bound(control_count));
  for (int64_t i = 0; i < control_count; ++i) {
    HatchControlPoint point;
    Result<CodePair> x = expect_hatch_group(reader, 10);
    if (!x) return std::unexpected(std::move(x.error()));
    point.x = hatch_real_or(*x, 0);
    Result<CodePair> y = expect_hatch_group(reader, 20);
    if (!y) return std::unexpected(std::move(y.error()));
    point.y = hatch_real_or(*y, 0);
    Result<void> weight = read_hatch_run(reader, 1, [&](const CodePair& pair) {
      if (pair.code != 42) return false;
      point.weight = hatch_real_or(pair, 1);
      return true;
    });
    if (!weight) return std::unexpected(std::move(weight.error()));
    edge.control_points.push_back(point);
  }

  // Fit data (a 97 with the fit-point count, the points as 11/21, then the tangents) follows the
  // control points from R2010 on. Older files have none, and the 97 that may come next is the
  // count of the path's source handles. The group after the 97 tells them apart: fit points or
  // tangents follow a fit-point count, a 330 or anything else follows a handle count.
  int64_t fit_count = 0;
  Result<std::optional<CodePair>> next = reader.next_pair();
  if (!next) return std::unexpected(std::move(next.error()));
  if (*next && (*next)->code != 97) reader.push_back(**next);
  if (*next && (*next)->code == 97) {
    // The value text is kept for the message: the pair does not outlive the next read.
    const std::optional<int64_t> value = (*next)->int64_value();
    const std::string text((*next)->value);
    Result<std::optional<CodePair>> after = reader.next_pair();
    if (!after) return std::unexpected(std::move(after.error()));
    const bool fit_data = *after && ((*after)->code == 11 || is_hatch_tangent_code((*after)->code));
    if (*after) reader.push_back(**after);
    Result<int64_t> count = hatch_count_of(value, text, fit_data ? "fit points" : "boundary handles");
    if (!count) return std::unexpected(std::move(count.error()));
    if (!fit_data) return HatchSplineRead{HatchEdge(std::move(edge)), *count};
    fit_count = *count;
  }
  edge.fit_points.reserve(hatch_reserve_bound(fit_count));
  for (int64_t i = 0; i < fit_count; ++i) {
    Result<CodePair> x = expect_hatch_group(reader, 11);
    if (!x) return std::unexpected(std::move(x.error()));
    Result<CodePair> y = expect_hatch_group(reader, 21);
    if (!y) return std::unexpected(std::move(y.error()));
    edge.fit_points.push_back(Vector2{hatch_real_or(*x, 0), hatch_real_or(*y, 0)});
  }

  Result<void> tangents = read_hatch_run(reader, 4, [&](const CodePair& pair) {
    switch (pair.code) {
      case 12:
        edge.start_tangent.x = hatch_real_or(pair, 0);
        return true;
      case 22:
        edge.start_tangent.y = hatch_real_or(pair, 0);
        return true;
      case 13:
        edge.end_tangent.x = hatch_real_or(pair, 0);
        return true;
      case 23:
        edge.end_tangent.y = hatch_real_or(pair, 0);
        return true;
      default:
        return false;
    }
  });
  if (!tangents) return std::unexpected(std::move(tangents.error()));
  return HatchSplineRead{HatchEdge(std::move(edge)), std::nullopt};
}

// The `count` source handles of a path, each a 330 in the fixed order.
Result<void> read_hatch_source_handles(DxfCodeReader& reader, int64_t count, HatchBoundaryPath& path) {
  for (int64_t i = 0; i < count; ++i) {
    Result<CodePair> handle = expect_hatch_group(reader, 330);
    if (!handle) return std::unexpected(std::move(handle.error()));
    const std::optional<Handle> value = handle->handle_value();
    if (!value) return std::unexpected(Error::parse("Invalid HATCH boundary handle"));
    path.source_handles.push_back(*value);
  }
  return {};
}

// The polyline of a path whose flags hold the value 2: a header of 72, 73 and 93 in any order,
// then the vertices in their fixed order.
Result<HatchPolylineEdge> read_hatch_polyline_path(DxfCodeReader& reader) {
  HatchPolylineEdge polyline;
  bool has_bulge = false;
  int64_t vertex_count = 0;
  std::optional<Error> count_error;
  Result<void> header = read_hatch_run(reader, 3, [&](const CodePair& pair) {
    switch (pair.code) {
      case 72:
        has_bulge = hatch_flag_or(pair, false);
        return true;
      case 73:
        polyline.closed = hatch_flag_or(pair, false);
        return true;
      case 93: {
        Result<int64_t> count = read_hatch_count(pair, "polyline vertices");
        if (!count) {
          if (!count_error) count_error = std::move(count.error());
        } else {
          vertex_count = *count;
        }
        return true;
      }
      default:
        return false;
    }
  });
  if (!header) return std::unexpected(std::move(header.error()));
  if (count_error) return std::unexpected(std::move(*count_error));

  polyline.vertices.reserve(hatch_reserve_bound(vertex_count));
  // The counted vertices must all be there. Some files give more than the count says: each 10 that
  // follows the last counted vertex opens another, so the path is filled with every vertex the file
  // gives. Past the count a 10 without its 20 is no vertex and is passed over, as the main loop
  // would pass it over.
  for (int64_t i = 0;; ++i) {
    HatchPolylineVertex vertex;
    if (i < vertex_count) {
      Result<CodePair> x = expect_hatch_group(reader, 10);
      if (!x) return std::unexpected(std::move(x.error()));
      vertex.x = hatch_real_or(*x, 0);
      Result<CodePair> y = expect_hatch_group(reader, 20);
      if (!y) return std::unexpected(std::move(y.error()));
      vertex.y = hatch_real_or(*y, 0);
    } else {
      Result<bool> x = take_hatch_real(reader, 10, vertex.x);
      if (!x) return std::unexpected(std::move(x.error()));
      if (!*x) break;
      Result<bool> y = take_hatch_real(reader, 20, vertex.y);
      if (!y) return std::unexpected(std::move(y.error()));
      if (!*y) break;
    }
    if (has_bulge) {
      if (Result<bool> bulge = take_hatch_real(reader, 42, vertex.bulge); !bulge) {
        return std::unexpected(std::move(bulge.error()));
      }
    }
    polyline.vertices.push_back(vertex);
  }
  return polyline;
}

// The lines of a pattern definition after its 78 group. A line that finds none of its groups ends
// the list: every line after it would be as empty, and a large count must not make a run of empty
// lines out of nothing. A line's dashes are the 49 groups that follow its header.
Result<void> read_hatch_pattern_lines(DxfCodeReader& reader, int16_t count,
                                      std::vector<HatchPatternLine>& lines) {
  for (int16_t i = 0; i < count; ++i) {
    HatchPatternLine line;
    bool took_any = false;
    for (;;) {
      Result<std::optional<CodePair>> next = reader.next_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      const CodePair& pair = **next;
      if (pair.code == 79) {  // the dash count, which ends the line's header
        took_any = true;
        break;
      }
      if (pair.code == 53) {
        line.angle = hatch_real_or(pair, 0) * kRadiansPerDegree;
      } else if (pair.code == 43) {
        line.base_point.x = hatch_real_or(pair, 0);
      } else if (pair.code == 44) {
        line.base_point.y = hatch_real_or(pair, 0);
      } else if (pair.code == 45) {
        line.offset.x = hatch_real_or(pair, 0);
      } else if (pair.code == 46) {
        line.offset.y = hatch_real_or(pair, 0);
      } else {
        reader.push_back(pair);
        break;
      }
      took_any = true;
    }
    if (!took_any) return {};
    // The dashes are every 49 that follows, whatever the count says: a count below the dashes given
    // would leave the rest to end the pattern, and the lines after them would be lost.
    for (;;) {
      double dash = 0;
      Result<bool> taken = take_hatch_real(reader, 49, dash);
      if (!taken) return std::unexpected(std::move(taken.error()));
      if (!*taken) break;
      line.dash_lengths.push_back(dash);
    }
    lines.push_back(std::move(line));
  }
  return {};
}

// A signed decimal integer of the value text (trimmed; optional sign), when it fits T.
template <class T>
std::optional<T> hatch_decimal_text(std::string_view text) {
  text = trim_whitespace(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The gradient groups that follow a 450 group, up to the first pair of another code (given back).
Result<void> read_hatch_gradient(DxfCodeReader& reader, Hatch& hatch) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const CodePair& pair = **next;
    switch (pair.code) {
      case 451:
        hatch.gradient_reserved = pair.int32_value().value_or(0);
        break;
      case 452:
        hatch.single_color_gradient = hatch_flag_or(pair, false);
        break;
      case 453:
        break;
      case 460:
        set_real(pair, hatch.gradient_angle);
        break;
      case 461:
        set_real(pair, hatch.gradient_shift);
        break;
      case 462:
        set_real(pair, hatch.gradient_tint);
        break;
      case 463:
        hatch.gradient_colors.push_back(HatchGradientColor{hatch_real_or(pair, 0), EntityColor::by_layer()});
        break;
      case 63:
        if (const std::optional<int16_t> v = hatch_decimal_text<int16_t>(pair.value)) {
          if (!hatch.gradient_colors.empty()) hatch.gradient_colors.back().color = EntityColor::from_aci(*v);
        }
        break;
      case 421:
        if (const std::optional<int32_t> v = hatch_decimal_text<int32_t>(pair.value)) {
          if (!hatch.gradient_colors.empty()) hatch.gradient_colors.back().color = true_color_of(*v);
        }
        break;
      case 470:
        hatch.gradient_name = std::string(pair.value);
        break;
      default:
        reader.push_back(pair);
        return {};
    }
  }
}

}  // namespace

Result<Hatch> read_hatch(DxfCodeReader& reader, bool multi_polygon) {
  Hatch hatch;
  hatch.is_mpolygon = multi_polygon;
  HatchBoundaryPath path;
  bool inside_path = false;
  PointAccumulator elevation_point;
  PointAccumulator extrusion;
  PointAccumulator polygon_vector;
  std::string subclass;
  Name layer = "0";
  EntityColor color = EntityColor::by_layer();
  const auto in_polygon_data = [&] { return multi_polygon && subclass == "AcDbMPolygon"; };

  const auto close_path = [&] {
    if (!inside_path || path.edges.empty()) return;
    hatch.boundary_paths.push_back(std::move(path));
    path = HatchBoundaryPath{};
  };

  Result<void> read = read_entity_groups(reader, hatch.common, [&](const CodePair& pair) -> Result<bool> {
    switch (pair.code) {
      case 2:
        hatch.pattern_name = std::string(pair.value);
        return true;
      case 8:
        layer = reader.name(pair.value);
        return true;
      case 10:
      case 20:
      case 30:
        if (inside_path) return false;
        pair.point_component(elevation_point);
        return true;
      case 11:
      case 21:
        if (!in_polygon_data()) return false;
        pair.point_component(polygon_vector);
        return true;
      case 41:
        set_real(pair, hatch.pattern_scale);
        return true;
      case 47:
        set_real(pair, hatch.pixel_size);
        return true;
      case 52:
        set_radians(pair, hatch.pattern_angle);
        return true;
      case 62:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          (in_polygon_data() ? hatch.fill_color : color) = EntityColor::from_aci(*v);
        }
        return true;
      case 63:  // an MPOLYGON's fill colour, written after its pattern data
        if (!in_polygon_data()) return false;
        if (const std::optional<int16_t> v = pair.int16_value()) hatch.fill_color = EntityColor::from_aci(*v);
        return true;
      // A HATCH writes its solid-fill flag in 70 and its associativity in 71; an MPOLYGON writes the
      // version of its record (always 1) in 70 and its solid-fill flag in 71.
      case 70:
        if (multi_polygon) return true;
        if (const std::optional<int16_t> v = pair.int16_value()) hatch.solid_fill = *v != 0;
        return true;
      case 71:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          (multi_polygon ? hatch.solid_fill : hatch.associative) = *v != 0;
        }
        return true;
      case 72: {
        const std::optional<int16_t> type = pair.int16_value();
        if (!type || *type < 1 || *type > 4) return true;
        if (*type == 4) {
          Result<HatchSplineRead> spline = read_hatch_spline_edge(reader);
          if (!spline) return std::unexpected(std::move(spline.error()));
          path.edges.push_back(std::move(spline->edge));
          if (!spline->path_handle_count) return true;
          Result<void> handles = read_hatch_source_handles(reader, *spline->path_handle_count, path);
          if (!handles) return std::unexpected(std::move(handles.error()));
          return true;
        }
        Result<HatchEdge> edge = *type == 1   ? read_hatch_line_edge(reader)
                                 : *type == 2 ? read_hatch_arc_edge(reader)
                                              : read_hatch_ellipse_edge(reader);
        if (!edge) return std::unexpected(std::move(edge.error()));
        path.edges.push_back(std::move(*edge));
        return true;
      }
      case 75:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          hatch.hatch_style = *v == 2 ? 2 : *v == 1 ? 1 : 0;
        }
        return true;
      case 76:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          hatch.pattern_type = *v == 0 ? 0 : *v == 2 ? 2 : 1;
        }
        return true;
      case 77:
        if (const std::optional<int16_t> v = pair.int16_value()) hatch.pattern_double = *v != 0;
        return true;
      case 78: {
        const std::optional<int16_t> v = pair.int16_value();
        Result<void> lines = read_hatch_pattern_lines(reader, v && *v > 0 ? *v : 0, hatch.pattern_lines);
        if (!lines) return std::unexpected(std::move(lines.error()));
        return true;
      }
      case 91:
      case 93:
        return true;
      case 92: {
        close_path();
        inside_path = true;
        path.flags = static_cast<uint32_t>(pair.int32_value().value_or(0));
        if ((path.flags & 2) != 0) {
          Result<HatchPolylineEdge> polyline = read_hatch_polyline_path(reader);
          if (!polyline) return std::unexpected(std::move(polyline.error()));
          path.edges.emplace_back(std::move(*polyline));
        }
        return true;
      }
      case 97: {
        Result<int64_t> count = read_hatch_count(pair, "boundary handles");
        if (!count) return std::unexpected(std::move(count.error()));
        Result<void> handles = read_hatch_source_handles(reader, *count, path);
        if (!handles) return std::unexpected(std::move(handles.error()));
        return true;
      }
      case 98: {
        Result<int64_t> count = read_hatch_count(pair, "seed points");
        if (!count) return std::unexpected(std::move(count.error()));
        for (int64_t i = 0; i < *count; ++i) {
          Result<CodePair> x = expect_hatch_group(reader, 10);
          if (!x) return std::unexpected(std::move(x.error()));
          Result<CodePair> y = expect_hatch_group(reader, 20);
          if (!y) return std::unexpected(std::move(y.error()));
          hatch.seed_points.push_back(Vector2{hatch_real_or(*x, 0), hatch_real_or(*y, 0)});
        }
        return true;
      }
      case 99:
        if (!multi_polygon) return false;
        hatch.degenerate_path_count = pair.int32_value().value_or(0);
        return true;
      case 100:
        subclass = std::string(pair.value);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(extrusion);
        return true;
      case 370:
        if (const std::optional<int16_t> v = pair.int16_value())
          hatch.common.line_weight = line_weight_of(*v);
        return true;
      case 450: {
        const std::optional<int32_t> v = pair.int32_value();
        hatch.is_gradient = v && *v != 0;
        Result<void> gradient = read_hatch_gradient(reader, hatch);
        if (!gradient) return std::unexpected(std::move(gradient.error()));
        return true;
      }
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  close_path();
  hatch.common.layer = std::move(layer);
  if (hatch.common.color.kind != EntityColorKind::Rgb) hatch.common.color = color;
  if (elevation_point.has_xy()) hatch.elevation = elevation_point.z.value_or(0.0);
  take_point(extrusion, hatch.normal);
  if (polygon_vector.has_xy()) hatch.x_direction = Vector2{*polygon_vector.x, *polygon_vector.y};
  return hatch;
}

}  // namespace korvidan
