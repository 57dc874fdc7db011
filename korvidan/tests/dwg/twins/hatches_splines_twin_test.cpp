// Hatches, splines, helices and multilines written both as DWG records and as DXF groups read alike,
// field by field. Each entity is described once, as the document holds it; one writer lays it out as
// the DWG record of each version, another as the groups a saving program writes for it (angles in
// degrees where DXF writes degrees), and both files are read through the real readers.

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "testing/twin_fixture.h"

namespace korvidan {
namespace hatches_splines_twin_test {

using orvane::testing::BitWriter;
using orvane::testing::DxfBuilder;
using orvane::testing::EntityCommonSpec;
using orvane::testing::RecordWriter;
using orvane::testing::SectionFixture;
using orvane::testing::version_name;

// Type numbers the DWG format fixes for these three entities. HELIX and MPOLYGON have no fixed
// number, so class_number looks theirs up for the version under test.
constexpr uint16_t kSplineType = 36;
constexpr uint16_t kMLineType = 47;
constexpr uint16_t kHatchType = 78;
// The DWG record, group 5 of the DXF entity and the lookup in compare_twins all use this handle.
// If one of them changed alone, the two reads could no longer be paired.
constexpr Handle kHandle = 0x2A;

// The document and the DWG records hold angles in radians, so the entity builders convert the
// readable degree values once, here. radians(30) is about 0.5236.
double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// Uppercase digits without prefix or padding, as DXF writes handles: 0x2A gives "2A". The longest
// result, 16 digits and the terminating null, fits the 24 characters.
std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

// Starts a record with the common entity data in place. The caller appends the entity's own fields
// in record order and then calls finish with the type number.
RecordWriter writer_2a(DwgVersion version) {
  EntityCommonSpec spec;
  spec.handle = kHandle;
  return orvane::testing::entity_writer(version, spec);
}

// The common groups a saving program writes first; the entity's own groups follow.
DxfBuilder dxf_entity(std::string_view type) {
  DxfBuilder out;
  out.add(0, type).add(5, hex(kHandle)).add(100, "AcDbEntity").add(8, "0");
  return out;
}

// ---------------------------------------------------------------------------------------------
// HATCH

// A colour as a DWG CMC: its number before R2004; from R2004 the 32-bit value with its kind in the
// top byte.
void write_cmc(BitWriter& d, const EntityColor& color, DwgVersion version) {
  // Before R2004 the number is written whatever the colour's kind, so a case that runs on those
  // versions needs an indexed colour. multi_polygon, which starts at AC1015, uses index 3 for that
  // reason.
  if (version < DwgVersion::AC1018) {
    d.write_cmc_color(static_cast<int16_t>(color.index), version);
  } else if (color.kind == EntityColorKind::Rgb) {
    // Kind byte 0xC2 marks a true colour, with red, green and blue below it: (200, 40, 10) becomes
    // 0xC2C8280A.
    d.write_cmc_color(0xC2000000u | (color.r << 16) | (color.g << 8) | color.b, 0, "", "", version);
  } else {
    // Kind byte 0xC3 marks an indexed colour, with the index in the low bits: index 3 becomes
    // 0xC3000003.
    d.write_cmc_color(0xC3000000u | color.index, 0, "", "", version);
  }
}

// A polyline path stores bulges only when one of its vertices has one.
bool has_bulges(const HatchPolylineEdge& polyline) {
  // Both writers ask this for the flag and again for each vertex, so the flag and the values that
  // follow agree. One nonzero bulge makes all vertices carry one: the closed polyline of
  // every_path_form writes 0.25, 0, -0.5 and 0.
  for (const HatchPolylineVertex& v : polyline.vertices) {
    if (v.bulge != 0.0) return true;
  }
  return false;
}

// One path with flag 0x4 is enough, as the pixel size is stored once for the hatch and not per
// path. The early return matters because multi_polygon keeps its path with flag 0x4, yet an
// MPOLYGON has no place for the value.
bool needs_pixel_size(const Hatch& hatch) {
  if (hatch.is_mpolygon) return false;
  for (const HatchBoundaryPath& path : hatch.boundary_paths) {
    if ((path.flags & 0x4) != 0) return true;
  }
  return false;
}

// The leading byte (1 line, 2 circular arc, 3 elliptic arc, 4 spline) tells the reader which
// fields follow, since the bit stream has no tags. A polyline matches none of these branches;
// write_dwg_hatch lays it out itself for paths with flag 0x2.
void write_dwg_edge(BitWriter& d, const HatchEdge& edge, DwgVersion version) {
  if (const auto* line = std::get_if<HatchLineEdge>(&edge)) {
    d.write_raw_char(1);
    d.write_2rd(line->start.x, line->start.y);
    d.write_2rd(line->end.x, line->end.y);
  } else if (const auto* arc = std::get_if<HatchCircularArcEdge>(&edge)) {
    d.write_raw_char(2);
    d.write_2rd(arc->center.x, arc->center.y);
    d.write_bit_double(arc->radius);
    d.write_bit_double(arc->start_angle);
    d.write_bit_double(arc->end_angle);
    // The direction is a bit of its own and the angles go out as held, so a clockwise arc from 290
    // to 110 degrees is neither negated nor swapped.
    d.write_bit(arc->counterclockwise);
  } else if (const auto* ellipse = std::get_if<HatchEllipticArcEdge>(&edge)) {
    d.write_raw_char(3);
    d.write_2rd(ellipse->center.x, ellipse->center.y);
    d.write_2rd(ellipse->major_axis.x, ellipse->major_axis.y);
    d.write_bit_double(ellipse->minor_ratio);
    d.write_bit_double(ellipse->start_angle);
    d.write_bit_double(ellipse->end_angle);
    d.write_bit(ellipse->counterclockwise);
  } else if (const auto* spline = std::get_if<HatchSplineEdge>(&edge)) {
    d.write_raw_char(4);
    d.write_bit_long(static_cast<int32_t>(spline->degree));
    d.write_bit(spline->rational);
    d.write_bit(spline->periodic);
    // Both counts come before both lists, so the reader knows how many knots to take before the
    // first control point begins.
    d.write_bit_long(static_cast<int32_t>(spline->knots.size()));
    d.write_bit_long(static_cast<int32_t>(spline->control_points.size()));
    for (const double knot : spline->knots) d.write_bit_double(knot);
    for (const HatchControlPoint& p : spline->control_points) {
      d.write_2rd(p.x, p.y);
      // The weight sits between control points, not in a list of its own, and exists only when the
      // rational bit was set. A mismatch with that bit would shift everything read after it.
      if (spline->rational) d.write_bit_double(p.weight);
    }
    // From R2010 the fit-point count is always written, even as 0; the points and the two tangents
    // follow only when it is not 0. Earlier versions have none of this, and add_dxf_edge leaves it
    // out for the same versions so the twins still match.
    if (version >= DwgVersion::AC1024) {
      d.write_bit_long(static_cast<int32_t>(spline->fit_points.size()));
      if (!spline->fit_points.empty()) {
        for (const Vector2& p : spline->fit_points) d.write_2rd(p.x, p.y);
        d.write_2rd(spline->start_tangent.x, spline->start_tangent.y);
        d.write_2rd(spline->end_tangent.x, spline->end_tangent.y);
      }
    }
  }
}

// The order of the writes is the format: the record has no tags, so a field moved, added or
// dropped here makes the reader misread all that follows. Strings go through the RecordWriter and
// not the data writer, because from R2007 DWG keeps text in a separate stream.
void write_dwg_hatch(RecordWriter& w, const Hatch& hatch) {
  const DwgVersion version = w.version();
  BitWriter& d = w.data();
  if (hatch.is_mpolygon) d.write_bit_short(1);  // the record's version
  // The gradient block is written for plain pattern hatches too, with flag 0 and their own colour
  // count. It comes before the elevation here, while in DXF the same fields close the entity.
  if (version >= DwgVersion::AC1018) {
    d.write_bit_long(hatch.is_gradient ? 1 : 0);
    d.write_bit_long(hatch.gradient_reserved);
    d.write_bit_double(hatch.gradient_angle);
    d.write_bit_double(hatch.gradient_shift);
    d.write_bit_long(hatch.single_color_gradient ? 1 : 0);
    d.write_bit_double(hatch.gradient_tint);
    d.write_bit_long(static_cast<int32_t>(hatch.gradient_colors.size()));
    for (const HatchGradientColor& color : hatch.gradient_colors) {
      d.write_bit_double(color.value);
      write_cmc(d, color.color, version);
    }
    w.text(hatch.gradient_name);
  }
  d.write_bit_double(hatch.elevation);
  d.write_3bd(hatch.normal.x, hatch.normal.y, hatch.normal.z);
  w.text(hatch.pattern_name);
  d.write_bit(hatch.solid_fill);
  d.write_bit(hatch.associative);
  d.write_bit_long(static_cast<int32_t>(hatch.boundary_paths.size()));
  for (const HatchBoundaryPath& path : hatch.boundary_paths) {
    d.write_bit_long(static_cast<int32_t>(path.flags));
    if ((path.flags & 0x2) != 0) {
      // A polyline path holds its vertices in a single HatchPolylineEdge at the front of its
      // edges. Flag 0x2 and that content have to agree: std::get throws for another edge kind, and
      // front() needs a non-empty list.
      const auto& polyline = std::get<HatchPolylineEdge>(path.edges.front());
      d.write_bit(has_bulges(polyline));
      d.write_bit(polyline.closed);
      d.write_bit_long(static_cast<int32_t>(polyline.vertices.size()));
      for (const HatchPolylineVertex& v : polyline.vertices) {
        d.write_raw_double(v.x);
        d.write_raw_double(v.y);
        if (has_bulges(polyline)) d.write_bit_double(v.bulge);
      }
    } else {
      d.write_bit_long(static_cast<int32_t>(path.edges.size()));
      for (const HatchEdge& edge : path.edges) write_dwg_edge(d, edge, version);
    }
    // Only the count belongs to the path's data. The handles themselves are written after all
    // other fields, at the end of this function.
    d.write_bit_long(static_cast<int32_t>(path.source_handles.size()));
  }
  d.write_bit_short(hatch.hatch_style);
  d.write_bit_short(hatch.pattern_type);
  // A solid fill has no pattern data at all, not even a line count of 0. The bit written earlier
  // tells the reader to skip it.
  if (!hatch.solid_fill) {
    d.write_bit_double(hatch.pattern_angle);
    d.write_bit_double(hatch.pattern_scale);
    d.write_bit(hatch.pattern_double);
    d.write_bit_short(static_cast<int16_t>(hatch.pattern_lines.size()));
    for (const HatchPatternLine& line : hatch.pattern_lines) {
      d.write_bit_double(line.angle);
      d.write_bit_double(line.base_point.x);
      d.write_bit_double(line.base_point.y);
      d.write_bit_double(line.offset.x);
      d.write_bit_double(line.offset.y);
      d.write_bit_short(static_cast<int16_t>(line.dash_lengths.size()));
      for (const double dash : line.dash_lengths) d.write_bit_double(dash);
    }
  }
  // The two entities end differently: an MPOLYGON with fill colour, x direction and
  // degenerate-path count, a HATCH with an optional pixel size and its seed points.
  if (hatch.is_mpolygon) {
    write_cmc(d, hatch.fill_color, version);
    d.write_2rd(hatch.x_direction.x, hatch.x_direction.y);
    d.write_bit_long(hatch.degenerate_path_count);
  } else {
    if (needs_pixel_size(hatch)) d.write_bit_double(hatch.pixel_size);
    d.write_bit_long(static_cast<int32_t>(hatch.seed_points.size()));
    for (const Vector2& p : hatch.seed_points) d.write_2rd(p.x, p.y);
  }
  // The handles run on with nothing to separate the paths, so they must go out in path order. With
  // the counts 1, 2, 0, 2, 0 of every_path_form, the reader gives 0x51 to the first path, 0x52 and
  // 0x53 to the second, and 0x54 and 0x55 to the fourth.
  for (const HatchBoundaryPath& path : hatch.boundary_paths) {
    for (const Handle handle : path.source_handles) w.handle(5, handle);
  }
}

// Group 72 carries the same edge numbers 1 to 4 as the DWG byte, and it must come first because
// later codes change meaning with it: group 40 is a radius for an arc, an axis ratio for an
// ellipse and a knot for a spline.
void add_dxf_edge(DxfBuilder& g, const HatchEdge& edge, DwgVersion version) {
  if (const auto* line = std::get_if<HatchLineEdge>(&edge)) {
    g.add_int(72, 1).add_point(10, line->start.x, line->start.y, 0, true);
    g.add_point(11, line->end.x, line->end.y, 0, true);
  } else if (const auto* arc = std::get_if<HatchCircularArcEdge>(&edge)) {
    g.add_int(72, 2).add_point(10, arc->center.x, arc->center.y, 0, true).add_real(40, arc->radius);
    // Converts back to the degrees the builders started from: the counterclockwise arc writes 30
    // and 200. The clockwise one writes 290 and 110 unchanged and differs in group 73 being 0.
    g.add_real(50, degrees(arc->start_angle)).add_real(51, degrees(arc->end_angle));
    g.add_int(73, arc->counterclockwise ? 1 : 0);
  } else if (const auto* ellipse = std::get_if<HatchEllipticArcEdge>(&edge)) {
    g.add_int(72, 3).add_point(10, ellipse->center.x, ellipse->center.y, 0, true);
    g.add_point(11, ellipse->major_axis.x, ellipse->major_axis.y, 0, true).add_real(40, ellipse->minor_ratio);
    g.add_real(50, degrees(ellipse->start_angle)).add_real(51, degrees(ellipse->end_angle));
    g.add_int(73, ellipse->counterclockwise ? 1 : 0);
  } else if (const auto* spline = std::get_if<HatchSplineEdge>(&edge)) {
    g.add_int(72, 4).add_int(94, spline->degree).add_int(73, spline->rational ? 1 : 0);
    g.add_int(74, spline->periodic ? 1 : 0);
    g.add_int(95, static_cast<int64_t>(spline->knots.size()));
    g.add_int(96, static_cast<int64_t>(spline->control_points.size()));
    for (const double knot : spline->knots) g.add_real(40, knot);
    for (const HatchControlPoint& p : spline->control_points) {
      g.add_point(10, p.x, p.y, 0, true);
      if (spline->rational) g.add_real(42, p.weight);
    }
    // Group 97 counts fit points here and source handles at the end of the path, so only order
    // tells them apart. For the path ending in the plain spline, R2010 and later write 97 as 0 and
    // then 97 as 2; earlier versions write just the 2, followed by handles 54 and 55.
    if (version >= DwgVersion::AC1024) {
      g.add_int(97, static_cast<int64_t>(spline->fit_points.size()));
      for (const Vector2& p : spline->fit_points) g.add_point(11, p.x, p.y, 0, true);
      if (!spline->fit_points.empty()) {
        g.add_point(12, spline->start_tangent.x, spline->start_tangent.y, 0, true);
        g.add_point(13, spline->end_tangent.x, spline->end_tangent.y, 0, true);
      }
    }
  }
}

DxfBuilder dxf_hatch(const Hatch& hatch, DwgVersion version) {
  DxfBuilder g = dxf_entity(hatch.is_mpolygon ? "MPOLYGON" : "HATCH");
  g.add(100, hatch.is_mpolygon ? "AcDbMPolygon" : "AcDbHatch");
  // The elevation travels as the z of a point whose x and y are 0. Group 10 returns later for path
  // points and seed points, which are told apart by where they stand.
  g.add_point(10, 0, 0, hatch.elevation).add_point(210, hatch.normal.x, hatch.normal.y, hatch.normal.z);
  g.add(2, hatch.pattern_name);
  // A HATCH writes its solid-fill flag and its associativity; an MPOLYGON its record's version (1)
  // and its solid-fill flag.
  if (hatch.is_mpolygon)
    g.add_int(70, 1).add_int(71, hatch.solid_fill ? 1 : 0);
  else
    g.add_int(70, hatch.solid_fill ? 1 : 0).add_int(71, hatch.associative ? 1 : 0);
  g.add_int(91, static_cast<int64_t>(hatch.boundary_paths.size()));
  for (const HatchBoundaryPath& path : hatch.boundary_paths) {
    g.add_int(92, path.flags);
    if ((path.flags & 0x2) != 0) {
      const auto& polyline = std::get<HatchPolylineEdge>(path.edges.front());
      // In a polyline path groups 72 and 73 are the bulge flag and the closed flag; in an edge
      // path they are the edge type and a direction or rational flag. The 0x2 bit of group 92
      // decides which reading applies.
      g.add_int(72, has_bulges(polyline) ? 1 : 0).add_int(73, polyline.closed ? 1 : 0);
      g.add_int(93, static_cast<int64_t>(polyline.vertices.size()));
      for (const HatchPolylineVertex& v : polyline.vertices) {
        g.add_point(10, v.x, v.y, 0, true);
        if (has_bulges(polyline)) g.add_real(42, v.bulge);
      }
    } else {
      g.add_int(93, static_cast<int64_t>(path.edges.size()));
      for (const HatchEdge& edge : path.edges) add_dxf_edge(g, edge, version);
    }
    g.add_int(97, static_cast<int64_t>(path.source_handles.size()));
    // Unlike in the DWG record, the handles follow their count directly, inside the path they
    // belong to.
    for (const Handle handle : path.source_handles) g.add(330, hex(handle));
  }
  g.add_int(75, hatch.hatch_style).add_int(76, hatch.pattern_type);
  if (!hatch.solid_fill) {
    // Only the angles change units. Base points, offsets and dashes are the same numbers as in the
    // DWG record, with no division by the pattern scale: at scale 2.5 an offset of -7.9375 is
    // still written as -7.9375.
    g.add_real(52, degrees(hatch.pattern_angle)).add_real(41, hatch.pattern_scale);
    g.add_int(77, hatch.pattern_double ? 1 : 0).add_int(78, static_cast<int64_t>(hatch.pattern_lines.size()));
    for (const HatchPatternLine& line : hatch.pattern_lines) {
      g.add_real(53, degrees(line.angle)).add_real(43, line.base_point.x).add_real(44, line.base_point.y);
      g.add_real(45, line.offset.x).add_real(46, line.offset.y);
      g.add_int(79, static_cast<int64_t>(line.dash_lengths.size()));
      for (const double dash : line.dash_lengths) g.add_real(49, dash);
    }
  }
  if (hatch.is_mpolygon) {
    g.add_int(63, hatch.fill_color.index);  // the fill colour, after the pattern data
    // The x direction uses group 11, which line and elliptic edges use as well. It is written
    // after the paths and the pattern data, so it does not fall inside an edge.
    g.add_point(11, hatch.x_direction.x, hatch.x_direction.y, 0, true).add_int(99, hatch.degenerate_path_count);
  } else {
    if (needs_pixel_size(hatch)) g.add_real(47, hatch.pixel_size);
    g.add_int(98, static_cast<int64_t>(hatch.seed_points.size()));
    for (const Vector2& p : hatch.seed_points) g.add_point(10, p.x, p.y, 0, true);
  }
  // The gradient groups come last, after the seed points. Group 63 also carries the MPOLYGON fill
  // colour, so the 463 before each gradient colour is what ties a 63 to the gradient.
  if (version >= DwgVersion::AC1018) {
    g.add_int(450, hatch.is_gradient ? 1 : 0).add_int(451, hatch.gradient_reserved);
    g.add_int(452, hatch.single_color_gradient ? 1 : 0);
    g.add_int(453, static_cast<int64_t>(hatch.gradient_colors.size()));
    // The gradient angle stays in radians, unlike groups 50 to 53: an angle of 0.7 is written as
    // 0.7 and must not pass through degrees().
    g.add_real(460, hatch.gradient_angle).add_real(461, hatch.gradient_shift).add_real(462, hatch.gradient_tint);
    for (const HatchGradientColor& color : hatch.gradient_colors) {
      g.add_real(463, color.value);
      if (color.color.kind == EntityColorKind::Rgb) {
        g.add_int(63, 5);  // the nearest indexed colour, which the true colour overrides
        // The DXF value has no kind byte, unlike the one write_cmc builds: (15, 90, 250) gives
        // 983040 + 23040 + 250 = 1006330.
        g.add_int(421, (color.color.r << 16) | (color.color.g << 8) | color.color.b);
      } else {
        g.add_int(63, color.color.index);
      }
    }
    g.add(470, hatch.gradient_name);
  }
  return g;
}

// Boundary paths of every form: a closed polyline with bulges, an edge path of lines and circular
// arcs both ways, and an edge path of elliptic arcs with a rotated major axis both ways and a
// rational spline (with fit data and tangents, which DWG and DXF store from R2010 on).
std::vector<HatchBoundaryPath> every_path_form() {
  HatchPolylineEdge polyline;
  // The third number is the bulge of the segment that starts at the vertex, the tangent of a
  // quarter of its arc angle. 0.25 bends the bottom side by about 56 degrees counterclockwise, and
  // -0.5 the top side by about 106 degrees clockwise.
  polyline.vertices = {{0, 0, 0.25}, {10, 0, 0}, {10, 8, -0.5}, {0, 8, 0}};
  polyline.closed = true;
  HatchBoundaryPath outer{{polyline}, {0x51}, 0x1 | 0x2};  // external, polyline

  HatchCircularArcEdge ccw{{5, 4}, 2.5, radians(30), radians(200), true};
  HatchCircularArcEdge cw{{6, 3}, 1.25, radians(290), radians(110), false};
  HatchBoundaryPath arcs{{HatchLineEdge{{1, 1}, {4, 1.5}}, ccw, HatchLineEdge{{4, 6}, {1, 1}}, cw},
                         {0x52, 0x53},
                         0x10};  // outermost

  // The second pair is the end of the major axis relative to the centre. (1.5, 2.0) is 2.5 long
  // and turned by about 53 degrees, and ratio 0.4 makes the minor radius 1.0.
  HatchEllipticArcEdge ellipse_ccw{{3, 3}, {1.5, 2.0}, 0.4, radians(20), radians(250), true};
  HatchEllipticArcEdge ellipse_cw{{7, 5}, {-0.5, 1.2}, 0.65, radians(300), radians(80), false};
  HatchSplineEdge spline;
  spline.degree = 2;
  spline.rational = true;
  spline.periodic = false;
  // A spline needs control points + degree + 1 knots: 4 + 2 + 1 = 7 here, and 4 + 3 + 1 = 8 for
  // the cubic one below.
  spline.knots = {0, 0, 0, 0.5, 1, 1, 1};
  spline.control_points = {{2, 2, 1.0}, {3, 4, 0.7071}, {5, 4.5, 1.25}, {6, 2, 1.0}};
  // Set whatever the version under test, because the builder does not know it. Both edge writers
  // leave the fit data out before R2010.
  spline.fit_points = {{2, 2}, {4, 4.1}, {6, 2}};
  spline.start_tangent = {0.6, 0.8};
  spline.end_tangent = {0.8, -0.6};
  HatchBoundaryPath curves{{ellipse_ccw, ellipse_cw, spline}, {}, 0x4};  // derived: a pixel size follows

  // A spline edge without fit data that ends its path: in DXF the source-handle count follows its
  // control points (from R2010 after a fit-point count of 0).
  HatchSplineEdge plain;
  plain.degree = 3;
  plain.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  plain.control_points = {{8, 0, 1}, {9, 1, 1}, {9, 3, 1}, {8, 4, 1}};
  HatchBoundaryPath island{{HatchLineEdge{{8, 4}, {8, 0}}, plain}, {0x54, 0x55}, 0x1};
  // An open polyline without bulges.
  HatchPolylineEdge straight;
  straight.vertices = {{1, 9, 0}, {3, 9.5, 0}, {2, 11, 0}};
  HatchBoundaryPath open{{straight}, {}, 0x2};
  // Paths with one, two and no source handles are mixed on purpose in this list. A reader that
  // divided the trailing DWG handles wrongly would move them to a neighbouring path.
  return {outer, arcs, curves, island, open};
}

// The base of the fill builders below, which change the pattern or gradient and keep the geometry.
// The pixel size has an effect only because one path carries flag 0x4.
Hatch hatch_with_every_path_form() {
  Hatch hatch;
  hatch.boundary_paths = every_path_form();
  hatch.elevation = 2.5;
  // Unit length and with unequal components, so a swapped or lost one changes the value.
  hatch.normal = {0.0, 0.6, 0.8};
  hatch.associative = true;
  hatch.hatch_style = 1;
  hatch.pixel_size = 0.125;
  hatch.seed_points = {{2.5, 3.5}, {7.25, -1.5}};
  return hatch;
}

// A user-defined double pattern: two crossing lines, rotated and spaced.
Hatch user_defined_pattern() {
  Hatch hatch = hatch_with_every_path_form();
  hatch.pattern_name = "_USER";
  // Must be false here, or both writers would skip the pattern data and the case would compare
  // none of it.
  hatch.solid_fill = false;
  hatch.pattern_type = 0;
  hatch.pattern_double = true;
  hatch.pattern_angle = radians(30);
  hatch.pattern_scale = 1.0;
  // Each offset is perpendicular to its line and 0.75 long: for the line at 30 degrees, 0.75 times
  // (cos 120, sin 120) gives (-0.375, 0.6495). The second line and its offset are the first turned
  // by 90 degrees.
  hatch.pattern_lines = {{{}, radians(30), {0, 0}, {-0.375, 0.6495}},
                         {{}, radians(120), {0, 0}, {-0.6495, -0.375}}};
  return hatch;
}

// A predefined pattern at an angle and a scale, its lines with base points, offsets and dashes.
Hatch predefined_pattern() {
  Hatch hatch = hatch_with_every_path_form();
  hatch.pattern_name = "ANSI33";
  hatch.solid_fill = false;
  hatch.pattern_type = 1;
  hatch.pattern_angle = radians(15);
  hatch.pattern_scale = 2.5;
  hatch.hatch_style = 2;
  // Line angles are stored as drawn, with the hatch angle already added: the pattern's own 45
  // degrees plus 15 gives 60.
  hatch.pattern_lines = {{{}, radians(60), {0, 0}, {-7.9375, 0.4593}},
                         {{7.9375, -4.5833}, radians(60), {0.5, 0.25}, {-7.9375, 0.4593}}};
  // Positive values are dashes, negative ones gaps and 0 a dot, so the signs and the zero have to
  // survive both formats.
  hatch.pattern_lines[1].dash_lengths = {7.9375, -3.175, 0.0, -1.5875};
  return hatch;
}

// Gradient fills, stored from R2004 on: two colours, or one colour with its tint.
Hatch two_colour_gradient() {
  Hatch hatch = hatch_with_every_path_form();
  hatch.is_gradient = true;
  hatch.gradient_name = "SPHERICAL";
  hatch.gradient_angle = 0.7;
  hatch.gradient_shift = 0.25;
  hatch.gradient_colors = {{0.0, EntityColor::from_rgb(200, 40, 10)}, {1.0, EntityColor::from_rgb(15, 90, 250)}};
  return hatch;
}

Hatch one_colour_gradient() {
  // Keeps both colours of the two-colour gradient and sets the flag and the tint besides. The
  // angle of 4.2 radians, about 241 degrees, lies beyond half a turn.
  Hatch hatch = two_colour_gradient();
  hatch.gradient_name = "CURVED";
  hatch.single_color_gradient = true;
  hatch.gradient_tint = 0.35;
  hatch.gradient_angle = 4.2;
  hatch.gradient_shift = 0.0;
  return hatch;
}

// A multi-polygon: a pattern fill with its fill colour, x direction and count of degenerate paths,
// and no pixel size or seed points.
Hatch multi_polygon() {
  Hatch hatch = predefined_pattern();
  hatch.is_mpolygon = true;
  // The DWG record has an associativity bit for an MPOLYGON too, but its DXF groups use 70 and 71
  // for the version and the solid fill. A true value would therefore reach one file and not the
  // other.
  hatch.associative = false;
  hatch.pixel_size = 0.0;
  hatch.seed_points.clear();
  for (HatchBoundaryPath& path : hatch.boundary_paths) path.source_handles.clear();
  // Has to be an indexed colour: the DXF writer gives an MPOLYGON's fill colour as group 63 alone,
  // which cannot hold a true colour.
  hatch.fill_color = EntityColor::from_index(3);
  hatch.x_direction = {0.8, 0.6};
  hatch.degenerate_path_count = 2;
  return hatch;
}

// The DWG class number of a class entity in a new drawing of that version.
uint16_t class_number(DwgVersion version, std::string_view dxf_name) {
  // Class entities get their number from the drawing's class table, and it can differ between
  // versions, so it is looked up in a new document. A result of 0 means the class is not there; it
  // cannot be mistaken for a real number, since DWG class numbers start at 500.
  const Document document = Document::with_version(version);
  for (const ClassRecord& record : document.classes.records) {
    if (record.dxf_name == dxf_name) return static_cast<uint16_t>(record.class_number);
  }
  return 0;
}

// The builder is kept as a function pointer, so the test makes a new hatch for each version.
// Versions below first_version are skipped, which keeps the gradients to R2004 and later, where
// their data exists.
struct HatchCase {
  const char* name;
  Hatch (*make)();
  DwgVersion first_version;
};

// One description goes through write_dwg_hatch and dxf_hatch, and compare_twins reads both
// results; an empty message means no field differed. With the skipped versions left out, the five
// cases make 6 + 5 + 4 + 4 + 5 = 24 comparisons.
TEST(HatchesSplinesTwin, HatchesOfEveryBoundaryFormFillAndVersionReadAlike) {
  const HatchCase cases[] = {
      {"user-defined double pattern", &user_defined_pattern, DwgVersion::AC1014},
      {"predefined pattern", &predefined_pattern, DwgVersion::AC1015},
      {"two-colour gradient", &two_colour_gradient, DwgVersion::AC1018},
      {"one-colour gradient", &one_colour_gradient, DwgVersion::AC1018},
      {"multi-polygon", &multi_polygon, DwgVersion::AC1015},
  };
  for (const HatchCase& c : cases) {
    // The versions lie on both sides of the layout changes in the writers: AC1018 brings the
    // gradient block and 32-bit colours, AC1024 the fit data of spline edges.
    for (const DwgVersion version : {DwgVersion::AC1014, DwgVersion::AC1015, DwgVersion::AC1018, DwgVersion::AC1021,
                                     DwgVersion::AC1024, DwgVersion::AC1032}) {
      if (version < c.first_version) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + version_name(version));
      const Hatch hatch = c.make();
      SectionFixture section(version);
      RecordWriter w = writer_2a(version);
      write_dwg_hatch(w, hatch);
      section.add_raw(kHandle, w.finish(hatch.is_mpolygon ? class_number(version, "MPOLYGON") : kHatchType));
      const auto twins = orvane::testing::compare_twins(section, dxf_hatch(hatch, version), kHandle);
      EXPECT_TRUE(twins.message.empty()) << twins.message;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// SPLINE and HELIX

// The spline part of a SPLINE or HELIX record. From R2013 the form follows from the flags word and
// the knot parameter (flag 0x8 and any knot parameter but 15 select the fit form; flag 0x4 closes a
// fit spline), before that from the scenario.
void write_dwg_spline(BitWriter& d, const Spline& spline, DwgVersion version) {
  // The form depends on fit points alone. A spline that had both fit and control points would be
  // written as a fit spline and lose its control points, knots and weights.
  const bool fit_form = !spline.fit_points.empty();
  d.write_bit_long(fit_form ? 2 : 1);
  if (version >= DwgVersion::AC1027) {
    // The flags give 0x8 for an open fit spline, 0x8 | 0x4 = 0xC for a closed one and 0x1 for the
    // control-point form. The knot parameter below must agree with them: 0 for the fit form, 15
    // for the other.
    d.write_bit_long(fit_form ? 0x8 | (spline.closed ? 0x4 : 0) : 0x1);
    d.write_bit_long(fit_form ? 0 : 15);
  }
  d.write_bit_long(spline.degree);
  if (fit_form) {
    d.write_bit_double(spline.fit_tolerance);
    d.write_3bd(spline.start_tangent.x, spline.start_tangent.y, spline.start_tangent.z);
    d.write_3bd(spline.end_tangent.x, spline.end_tangent.y, spline.end_tangent.z);
    d.write_bit_long(static_cast<int32_t>(spline.fit_points.size()));
    for (const Vector3& p : spline.fit_points) d.write_3bd(p.x, p.y, p.z);
    // A fit record ends here. Its closed state is nowhere but in the flags word above, so it is
    // lost before R2013.
    return;
  }
  d.write_bit(spline.rational);
  d.write_bit(spline.closed);
  d.write_bit(spline.periodic);
  d.write_bit_double(spline.knot_tolerance);
  d.write_bit_double(spline.control_point_tolerance);
  d.write_bit_long(static_cast<int32_t>(spline.knots.size()));
  d.write_bit_long(static_cast<int32_t>(spline.control_points.size()));
  // This bit follows the weight list, not the rational flag. Where weights exist there must be one
  // for each control point, as the loop below indexes them by the point's position.
  d.write_bit(!spline.weights.empty());
  for (const double knot : spline.knots) d.write_bit_double(knot);
  for (std::size_t i = 0; i < spline.control_points.size(); ++i) {
    const Vector3& p = spline.control_points[i];
    d.write_3bd(p.x, p.y, p.z);
    if (!spline.weights.empty()) d.write_bit_double(spline.weights[i]);
  }
}

// The spline groups a saving program writes. A fit spline's DXF record also holds the control
// frame the program computed for it, which its DWG record does not; the corpus pairs show that
// difference, so the frame is left out here.
void add_dxf_spline(DxfBuilder& g, const Spline& spline) {
  const bool fit_form = !spline.fit_points.empty();
  g.add(100, "AcDbSpline");
  // Closed, periodic and rational are bits 1, 2 and 4: the periodic test spline gives 7, a closed
  // fit spline 1.
  g.add_int(70, (spline.closed ? 1 : 0) | (spline.periodic ? 2 : 0) | (spline.rational ? 4 : 0));
  // The three counts are written in both forms, so a fit spline states 0 knots and 0 control
  // points, and the other form 0 fit points.
  g.add_int(71, spline.degree).add_int(72, static_cast<int64_t>(spline.knots.size()));
  g.add_int(73, static_cast<int64_t>(spline.control_points.size()));
  g.add_int(74, static_cast<int64_t>(spline.fit_points.size()));
  if (fit_form) {
    g.add_real(44, spline.fit_tolerance);
    g.add_point(12, spline.start_tangent.x, spline.start_tangent.y, spline.start_tangent.z);
    g.add_point(13, spline.end_tangent.x, spline.end_tangent.y, spline.end_tangent.z);
    for (const Vector3& p : spline.fit_points) g.add_point(11, p.x, p.y, p.z);
    return;
  }
  g.add_real(42, spline.knot_tolerance).add_real(43, spline.control_point_tolerance);
  for (const double knot : spline.knots) g.add_real(40, knot);
  for (std::size_t i = 0; i < spline.control_points.size(); ++i) {
    const Vector3& p = spline.control_points[i];
    // Each weight follows its own point, as in the DWG record, so the two lists keep their
    // pairing.
    g.add_point(10, p.x, p.y, p.z);
    if (!spline.weights.empty()) g.add_real(41, spline.weights[i]);
  }
}

// A rational closed periodic spline in 3D (so not planar), its tolerances not the defaults.
Spline rational_periodic_spline() {
  Spline spline;
  spline.degree = 2;
  spline.rational = true;
  spline.closed = true;
  spline.periodic = true;
  spline.knot_tolerance = 2.5e-7;
  spline.control_point_tolerance = 4.0e-6;
  // Eight knots for 5 control points of degree 2 (5 + 2 + 1). They start below 0 and are evenly
  // spaced, with no repeated end knots, as suits a periodic curve.
  spline.knots = {-0.5, -0.25, 0, 0.25, 0.5, 0.75, 1, 1.25};
  spline.control_points = {{0, 0, 0}, {4, 1, 2}, {5, 5, -1}, {1, 6, 3}, {-2, 3, 0.5}};
  spline.weights = {1.0, 0.5, 2.0, 0.75, 1.5};
  return spline;
}

// A fit-point spline in 3D with its start and end tangents.
Spline fit_spline(bool closed) {
  Spline spline;
  spline.degree = 3;
  spline.closed = closed;
  spline.fit_tolerance = 0.0125;
  spline.start_tangent = {0.6, 0.0, 0.8};
  spline.end_tangent = {0.0, -0.8, 0.6};
  spline.fit_points = {{1, 1, 0}, {3, 4, 1.5}, {6, 2, -0.5}, {9, 5, 2}};
  return spline;
}

// Only a DWG record of R2013 on stores the flags word and the knot parameter (and the frame flag,
// a bit of that word); the DXF read leaves them 0.
const std::initializer_list<std::string_view> kDwgOnlySplineFields = {"common", "spline_flags", "knot_parameter",
                                                                     "frame_flag"};

// Versions are listed per case rather than given as a first version, since the three cases run on
// different selections of them.
struct SplineCase {
  const char* name;
  Spline spline;
  std::vector<DwgVersion> versions;
};

// The DXF groups are the same for all versions; the DWG side changes at R2013, where the flags
// word and knot parameter come in. Each case therefore includes a version from R2013 on.
TEST(HatchesSplinesTwin, SplinesOfEachFormReadAlike) {
  const SplineCase cases[] = {
      {"rational closed periodic", rational_periodic_spline(),
       {DwgVersion::AC1012, DwgVersion::AC1015, DwgVersion::AC1021, DwgVersion::AC1027}},
      {"fit points with tangents", fit_spline(false), {DwgVersion::AC1015, DwgVersion::AC1021, DwgVersion::AC1027}},
      // Before R2013 a fit spline's record cannot say that it is closed.
      {"closed fit points", fit_spline(true), {DwgVersion::AC1027, DwgVersion::AC1032}},
  };
  for (const SplineCase& c : cases) {
    for (const DwgVersion version : c.versions) {
      SCOPED_TRACE(std::string(c.name) + ", " + version_name(version));
      SectionFixture section(version);
      RecordWriter w = writer_2a(version);
      write_dwg_spline(w.data(), c.spline, version);
      section.add_raw(kHandle, w.finish(kSplineType));
      DxfBuilder g = dxf_entity("SPLINE");
      add_dxf_spline(g, c.spline);
      const auto twins = orvane::testing::compare_twins(section, g, kHandle, kDwgOnlySplineFields);
      EXPECT_TRUE(twins.message.empty()) << twins.message;
    }
  }
}

struct HelixCase {
  DwgVersion version;
  bool right_handed;
  uint8_t constraint;  // 0 turn height, 1 turns, 2 height
};

// The three cases take each constraint value once and include both twist directions. Their
// versions cover the spline layout before and from R2013.
TEST(HatchesSplinesTwin, HelicesTwistingBothWaysReadAlike) {
  for (const HelixCase& c : {HelixCase{DwgVersion::AC1021, false, 1}, HelixCase{DwgVersion::AC1024, true, 2},
                             HelixCase{DwgVersion::AC1027, false, 0}}) {
    SCOPED_TRACE(version_name(c.version) + (c.right_handed ? ", right-handed" : ", left-handed"));
    Spline spline = rational_periodic_spline();
    spline.rational = false;
    spline.closed = false;
    spline.periodic = false;
    // Needed together with rational = false: the writers decide on weights by the list, so
    // leftover weights would still be written for a spline that says it is not rational.
    spline.weights.clear();
    const uint16_t helix_type = class_number(c.version, "HELIX");
    ASSERT_NE(helix_type, 0);

    SectionFixture section(c.version);
    RecordWriter w = writer_2a(c.version);
    BitWriter& d = w.data();
    // The spline part has to come first. The helix fields follow it directly, with no marker or
    // length between them.
    write_dwg_spline(d, spline, c.version);
    d.write_bit_long(32);  // major and maintenance release
    d.write_bit_long(7);
    d.write_3bd(1.5, -2.0, 0.25);  // axis base point
    // Consistent with the other values: the start point lies 3.0 from the base point along x,
    // which equals the radius and is at right angles to the axis (0, 0.6, 0.8).
    d.write_3bd(4.5, -2.0, 0.25);  // start point
    d.write_3bd(0.0, 0.6, 0.8);    // axis vector
    d.write_bit_double(3.0);       // radius
    d.write_bit_double(4.75);      // turns
    d.write_bit_double(1.2);       // turn height
    d.write_bit(c.right_handed);
    d.write_raw_char(c.constraint);
    section.add_raw(kHandle, w.finish(helix_type));

    DxfBuilder g = dxf_entity("HELIX");
    add_dxf_spline(g, spline);
    // The subclass marker separates the two sets of groups. After it 10, 40, 41 and 42 mean base
    // point, radius, turns and turn height; in the spline part they were control points, knots,
    // weights and knot tolerance.
    g.add(100, "AcDbHelix").add_int(90, 32).add_int(91, 7);
    g.add_point(10, 1.5, -2.0, 0.25).add_point(11, 4.5, -2.0, 0.25).add_point(12, 0.0, 0.6, 0.8);
    g.add_real(40, 3.0).add_real(41, 4.75).add_real(42, 1.2);
    g.add_int(290, c.right_handed ? 1 : 0).add_int(280, c.constraint);

    const auto twins = orvane::testing::compare_twins(
        section, g, kHandle,
        {"common", "spline.spline_flags", "spline.knot_parameter", "spline.frame_flag"});  // as for SPLINE
    EXPECT_TRUE(twins.message.empty()) << twins.message;
  }
}

// ---------------------------------------------------------------------------------------------
// MLINE

void write_dwg_mline(RecordWriter& w, const MLine& mline) {
  BitWriter& d = w.data();
  d.write_bit_double(mline.scale);
  d.write_raw_char(static_cast<uint8_t>(mline.justification));
  d.write_3bd(mline.start_point.x, mline.start_point.y, mline.start_point.z);
  d.write_3bd(mline.normal.x, mline.normal.y, mline.normal.z);
  d.write_bit_short(static_cast<int16_t>(mline.flags));
  // The element count is stated once, in one byte, and not repeated per vertex. Each vertex must
  // therefore hold exactly this many element_params, or the reader loses its place.
  d.write_raw_char(static_cast<uint8_t>(mline.style_element_count));
  d.write_bit_short(static_cast<int16_t>(mline.vertices.size()));
  for (const MLineVertex& v : mline.vertices) {
    d.write_3bd(v.position.x, v.position.y, v.position.z);
    d.write_3bd(v.direction.x, v.direction.y, v.direction.z);
    d.write_3bd(v.miter.x, v.miter.y, v.miter.z);
    for (const MLineElementParams& element : v.element_params) {
      // Each element has two counted lists, segment parameters and fill parameters. An empty one
      // still writes its count of 0.
      d.write_bit_short(static_cast<int16_t>(element.params.size()));
      for (const double p : element.params) d.write_bit_double(p);
      d.write_bit_short(static_cast<int16_t>(element.fill_params.size()));
      for (const double p : element.fill_params) d.write_bit_double(p);
    }
  }
  // The style handle must be set, as it is dereferenced without a test. The DWG record gives no
  // style name, so the name has to come from the style object that add_mline_style puts in the
  // section.
  w.handle(5, *mline.style_handle);
}

DxfBuilder dxf_mline(const MLine& mline) {
  DxfBuilder g = dxf_entity("MLINE");
  g.add(100, "AcDbMline");
  g.add(2, mline.style_name).add(340, hex(*mline.style_handle)).add_real(40, mline.scale);
  g.add_int(70, mline.justification).add_int(71, mline.flags);
  g.add_int(72, static_cast<int64_t>(mline.vertices.size()));
  g.add_int(73, static_cast<int64_t>(mline.style_element_count));
  g.add_point(10, mline.start_point.x, mline.start_point.y, mline.start_point.z);
  g.add_point(210, mline.normal.x, mline.normal.y, mline.normal.z);
  // The vertex order is position, direction, miter, then the elements. Groups 74 and 75 give the
  // lengths of the lists of 41 and 42 that follow them, and group 73 above says how many such
  // pairs belong to a vertex.
  for (const MLineVertex& v : mline.vertices) {
    g.add_point(11, v.position.x, v.position.y, v.position.z);
    g.add_point(12, v.direction.x, v.direction.y, v.direction.z);
    g.add_point(13, v.miter.x, v.miter.y, v.miter.z);
    for (const MLineElementParams& element : v.element_params) {
      g.add_int(74, static_cast<int64_t>(element.params.size()));
      for (const double p : element.params) g.add_real(41, p);
      g.add_int(75, static_cast<int64_t>(element.fill_params.size()));
      for (const double p : element.fill_params) g.add_real(42, p);
    }
  }
  return g;
}

// The multiline style 0x18 that the multilines name, with three elements; a DWG multiline names its
// style by handle, a DXF one by name too.
void add_mline_style(SectionFixture& section) {
  // Type 73 is the multiline style object. Its handle and its name must equal style_handle and
  // style_name in three_element_mline, or the DXF twin would name a different style.
  section.add_object(0x18, 73, [&](RecordWriter& w) {
    const DwgVersion version = w.version();
    w.text("WALL_3");
    w.text("three lines");
    w.data().write_bit_short(0);
    w.data().write_cmc_color(256, version);
    w.data().write_bit_double(radians(90));
    w.data().write_bit_double(radians(90));
    // The count must match the offsets in the loop below and the style_element_count of 3 in the
    // multilines.
    w.data().write_raw_char(3);
    for (const double offset : {0.5, -0.25, -1.0}) {
      w.data().write_bit_double(offset);
      w.data().write_cmc_color(256, version);
      w.data().write_bit_short(0x7FFF);  // ByLayer
    }
  });
}

// Three elements, on a tilted plane; the middle vertex's elements are broken (two segment
// parameters more) and the first element is area-filled.
MLine three_element_mline(uint16_t justification, uint16_t flags) {
  // The geometry fits together: direction, miter and the steps between the vertices are all at
  // right angles to the normal (0, -0.6, 0.8), and the start point equals the first vertex.
  MLine mline;
  mline.style_handle = 0x18;
  mline.style_name = "WALL_3";
  mline.scale = 2.5;
  mline.justification = justification;
  mline.flags = flags;
  mline.style_element_count = 3;
  mline.normal = {0.0, -0.6, 0.8};
  mline.start_point = {1.0, 2.0, 1.5};
  const Vector3 positions[] = {{1.0, 2.0, 1.5}, {6.0, 2.0, 1.5}, {6.0, 7.0, 5.25}};
  for (const Vector3& position : positions) {
    MLineVertex vertex;
    vertex.position = position;
    vertex.direction = {0.0, 0.8, 0.6};
    vertex.miter = {-0.707107, 0.565685, 0.424264};
    // One entry for each of the three style elements: segment parameters first, then fill
    // parameters. The first segment parameter repeats the element's offset in the style: 0.5,
    // -0.25 and -1.0.
    vertex.element_params = {{{0.5, 0.0}, {0.25, 1.75}}, {{-0.25, 0.0}, {}}, {{-1.0, 0.0}, {}}};
    mline.vertices.push_back(vertex);
  }
  // Changes one element of one vertex, so list lengths differ within the multiline (4 parameters
  // beside 2) and a reader cannot get by with a fixed length.
  mline.vertices[1].element_params[1].params = {-0.25, 0.0, 1.5, 2.25};
  return mline;
}

TEST(HatchesSplinesTwin, MultilinesOfEachJustificationOpenAndClosedReadAlike) {
  // Flags: 1 has vertices, 2 closed, 4 and 8 start and end caps suppressed; a bit above those
  // is dropped by both reads alike.
  const MLine cases[] = {three_element_mline(0, 1 | 2), three_element_mline(2, 1 | 4 | 8),
                         three_element_mline(1, 0x10 | 1 | 2)};
  // Three versions and three multilines make nine comparisons. The sections are built afresh, so
  // the style has to be added to each one along with the multiline.
  for (const DwgVersion version : {DwgVersion::AC1012, DwgVersion::AC1015, DwgVersion::AC1021}) {
    for (const MLine& mline : cases) {
      SCOPED_TRACE(version_name(version) + ", justification " + std::to_string(mline.justification));
      SectionFixture section(version);
      add_mline_style(section);
      RecordWriter w = writer_2a(version);
      write_dwg_mline(w, mline);
      section.add_raw(kHandle, w.finish(kMLineType));
      const auto twins = orvane::testing::compare_twins(section, dxf_mline(mline), kHandle);
      EXPECT_TRUE(twins.message.empty()) << twins.message;
    }
  }
}

}  // namespace hatches_splines_twin_test
}  // namespace korvidan
