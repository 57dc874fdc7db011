// The readers of entities with counted lists: SPLINE forms by version and scenario, HATCH and
// MPOLYGON with every path and edge kind, MLINE with its per-line parameters and the 16-bit count
// that ends a record, and MESH with its face list; and the bound on nested counts of damaged
// records.

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/hatches.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mlines_meshes.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/splines.h"
#include "korvidan/support/internal_failure.h"
#include "testing/entity_record.h"

namespace splines_hatches_test {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::EntityColor;
using korvidan::Vector2;
using korvidan::Vector3;
using orvane::testing::BitWriter;
using orvane::testing::entity_writer;
using orvane::testing::FramedEntity;
using orvane::testing::RecordWriter;
using orvane::testing::version_name;
namespace reader = korvidan::object_reader;

// One row drives both halves of the test: want_control_form picks the field sequence that is
// written as well as the members that are checked. A row whose expectation disagrees with the
// reader therefore also writes a record in the wrong layout, and tends to fail in several checks
// at once.
struct SplineCase {
  DwgVersion version;
  // Written for every version, but it settles the form only before R2013, where 1 means the
  // control form and the other values tested mean the fit form. From R2013 the two fields below
  // decide.
  int32_t stored_scenario;
  uint32_t flags;           // R2013+
  uint32_t knot_parameter;  // R2013+
  // Has an effect only together with want_control_form; the fit branch writes no weights and
  // expects rational to be false.
  bool weighted;
  bool want_control_form;
  bool want_closed;
  const char* why;
};

// The three rows from AC1027 on store a scenario that contradicts the form they expect (2 with the
// control form, 1 with the fit form), so they fail if the reader goes by the stored scenario
// instead of the flags and the knot parameter.
const SplineCase kSplineCases[] = {
    {DwgVersion::AC1018, 2, 0, 0, false, false, false, "scenario 2: fit form"},
    {DwgVersion::AC1015, 0, 0, 0, false, false, false, "scenario 0: fit form too"},
    {DwgVersion::AC1021, 1, 0, 0, true, true, true, "control form with weights"},
    {DwgVersion::AC1027, 2, 0, 0, false, true, false, "R2013: flags 0 give the control form"},
    {DwgVersion::AC1027, 1, 0x8 | 0x4, 0, false, false, true, "R2013: flag 0x8 fit form, closed by 0x4"},
    {DwgVersion::AC1032, 2, 0x8, 15, false, true, false, "knot parameter 15 keeps the control form"},
};

TEST(SplineReader, FormsByVersionAndScenario) {
  for (const SplineCase& c : kSplineCases) {
    SCOPED_TRACE(version_name(c.version) + ": " + c.why);
    RecordWriter w = entity_writer(c.version);
    auto& d = w.data();
    d.write_bit_long(c.stored_scenario);
    // These two longs exist only from R2013. Written for an older version, they would be taken for
    // the degree and the fields after it.
    if (c.version >= DwgVersion::AC1027) {
      d.write_bit_long(static_cast<int32_t>(c.flags));
      d.write_bit_long(static_cast<int32_t>(c.knot_parameter));
    }
    d.write_bit_long(3);
    if (c.want_control_form) {
      // The rational bit is separate from the bit after the two counts, which says whether a
      // weight follows each control point. Both are set from c.weighted here, so the rows never
      // make them differ.
      d.write_bit(c.weighted);  // rational
      d.write_bit(c.want_closed);
      d.write_bit(false);
      // The two tolerances differ so that a swap shows: the second one, 1e-10, must arrive as
      // control_tolerance.
      d.write_bit_double(1e-9);
      d.write_bit_double(1e-10);
      // Both counts come before both lists. A cubic spline with 2 control points would normally
      // need 2 + 3 + 1 = 6 knots; the 5 written here must come back as 5, so the reader is
      // expected to return the lists as stored and not to reject the mismatch.
      d.write_bit_long(5);
      d.write_bit_long(2);
      d.write_bit(c.weighted);
      for (double k : {0.0, 0.0, 0.5, 1.0, 1.0}) d.write_bit_double(k);
      d.write_3bd(0, 0, 0);
      if (c.weighted) d.write_bit_double(0.5);
      d.write_3bd(1, 2, 3);
      if (c.weighted) d.write_bit_double(2.0);
    } else {
      // The fit form has a single tolerance, then the start and end tangents, and only then the
      // point count. The last point is (2, 2 * 2, 0) = (2, 4, 0), which is checked below.
      d.write_bit_double(1e-6);
      d.write_3bd(1, 0, 0);
      d.write_3bd(0, 1, 0);
      d.write_bit_long(3);
      for (int i = 0; i < 3; ++i) d.write_3bd(i, i * i, 0);
    }
    FramedEntity f = orvane::testing::open_entity(w, 36);
    const reader::SplineData s = reader::read_spline(f.record, c.version);
    EXPECT_EQ(s.degree, 3);
    EXPECT_EQ(s.closed, c.want_closed);
    if (c.want_control_form) {
      EXPECT_EQ(s.knots.size(), 5u);
      EXPECT_EQ(s.control_points, (std::vector<Vector3>{{0, 0, 0}, {1, 2, 3}}));
      EXPECT_EQ(s.weights, c.weighted ? std::vector<double>({0.5, 2.0}) : std::vector<double>());
      EXPECT_EQ(s.rational, c.weighted);
      EXPECT_EQ(s.control_tolerance, 1e-10);
      EXPECT_TRUE(s.fit_points.empty());
    } else {
      EXPECT_TRUE(s.control_points.empty());
      EXPECT_EQ(s.fit_points.size(), 3u);
      EXPECT_EQ(s.fit_points[2], (Vector3{2, 4, 0}));
      EXPECT_EQ(s.fit_tolerance, 1e-6);
      EXPECT_EQ(s.end_tangent, (Vector3{0, 1, 0}));
      EXPECT_FALSE(s.rational);
      EXPECT_FALSE(s.periodic);
    }
    // Records older than R2013 hold no flags, so the member has to stay 0 for them.
    EXPECT_EQ(s.spline_flags, c.version >= DwgVersion::AC1027 ? c.flags : 0u);
    // The reader must stop exactly where the written data ends. This catches a field read too
    // often or left out even when the values checked above happen to be right.
    EXPECT_EQ(position(f), f.data_end());
  }
}

// An edge path with every edge kind and an unknown type byte, then a polyline path with bulges.
template <class Writer>
void write_two_paths(Writer& d, DwgFormatClass format_class, uint32_t polyline_flags) {
  // Bit 0x2 of the path flags selects the polyline layout. It is clear here, so an edge count and
  // typed edges follow; polyline_flags must contain 0x2, or the second path's fields would be read
  // as edges.
  d.write_bit_long(0x1);  // an edge path
  // Five type bytes are counted, but check_two_paths expects four edges. The unknown type 7 is
  // followed at once by the next type byte, so the reader may consume nothing for it beyond that
  // byte.
  d.write_bit_long(5);
  d.write_raw_char(1);
  d.write_2rd(0, 0);
  d.write_2rd(10, 0);
  d.write_raw_char(2);
  d.write_2rd(10, 5);
  d.write_bit_double(5);
  d.write_bit_double(-1.5);
  d.write_bit_double(1.5);
  d.write_bit(true);
  d.write_raw_char(7);  // unknown: counts as an edge, adds none
  d.write_raw_char(3);
  d.write_2rd(5, 10);
  d.write_2rd(5, 0);
  d.write_bit_double(0.5);
  d.write_bit_double(0);
  d.write_bit_double(3.14);
  d.write_bit(false);
  // For the spline edge the counts agree: 3 control points of degree 2 need 3 + 2 + 1 = 6 knots.
  d.write_raw_char(4);
  d.write_bit_long(2);
  d.write_bit(true);  // rational
  d.write_bit(false);
  d.write_bit_long(6);
  d.write_bit_long(3);
  for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) d.write_bit_double(k);
  // Coordinates are raw doubles, while the weight is a bit double that is there because the edge
  // is rational. The last point is (2, -2) with weight 0.5 + 2 = 2.5.
  for (int i = 0; i < 3; ++i) {
    d.write_raw_double(i);
    d.write_raw_double(-i);
    d.write_bit_double(0.5 + i);
  }
  // Before R2010 the edge ends with its control points. A count written for those versions would
  // be read as the path's boundary object count and shift everything after it.
  if (format_class >= DwgFormatClass::R2010Plus) d.write_bit_long(0);  // no fit points: no tangents
  d.write_bit_long(2);                                                 // boundary objects
  d.write_bit_long(static_cast<int32_t>(polyline_flags));
  // With this bit set a bulge follows every vertex, including those whose bulge is 0.
  d.write_bit(true);  // has bulges
  d.write_bit(true);  // closed
  d.write_bit_long(3);
  for (int i = 0; i < 3; ++i) {
    d.write_raw_double(i);
    d.write_raw_double(2 * i);
    d.write_bit_double(i == 1 ? 1.0 : 0.0);
  }
  d.write_bit_long(0);
}

// Must mirror write_two_paths: a value changed there has to change here too. A failed ASSERT
// leaves only this function, so the calling test still runs its own remaining checks.
void check_two_paths(const reader::HatchData& h, uint32_t polyline_flags) {
  ASSERT_EQ(h.boundary_paths.size(), 2u);
  const reader::HatchBoundaryPath& edges = h.boundary_paths[0];
  ASSERT_EQ(edges.edges.size(), 4u);
  const auto* line = std::get_if<korvidan::HatchLineEdge>(&edges.edges[0]);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->end, (Vector2{10, 0}));
  const auto* arc = std::get_if<korvidan::HatchCircularArcEdge>(&edges.edges[1]);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->radius, 5.0);
  EXPECT_TRUE(arc->counterclockwise);
  const auto* ellipse = std::get_if<korvidan::HatchEllipticArcEdge>(&edges.edges[2]);
  ASSERT_NE(ellipse, nullptr);
  EXPECT_EQ(ellipse->major_axis, (Vector2{5, 0}));
  EXPECT_EQ(ellipse->minor_ratio, 0.5);
  EXPECT_FALSE(ellipse->counterclockwise);
  const auto* spline = std::get_if<korvidan::HatchSplineEdge>(&edges.edges[3]);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->degree, 2u);
  EXPECT_TRUE(spline->rational);
  EXPECT_EQ(spline->knots.size(), 6u);
  ASSERT_EQ(spline->control_points.size(), 3u);
  EXPECT_EQ(spline->control_points[2].y, -2.0);
  EXPECT_EQ(spline->control_points[2].weight, 2.5);
  EXPECT_TRUE(spline->fit_points.empty());
  EXPECT_EQ(spline->end_tangent, (Vector2{0, 0}));
  EXPECT_EQ(edges.boundary_object_count, 2u);
  // An edge path stores no closed bit, so the member keeps its false default; only the polyline
  // path sets it.
  EXPECT_FALSE(edges.closed);

  const reader::HatchBoundaryPath& poly = h.boundary_paths[1];
  EXPECT_EQ(poly.path_flags, polyline_flags);
  EXPECT_TRUE(poly.closed);
  ASSERT_EQ(poly.polyline_vertices.size(), 3u);
  EXPECT_EQ(poly.polyline_vertices[1].bulge, 1.0);
  EXPECT_EQ(poly.polyline_vertices[2].y, 4.0);
}

TEST(HatchReader, PatternedHatchOfR2000WithEveryPathKind) {
  RecordWriter w = entity_writer(DwgVersion::AC1015);
  auto& d = w.data();
  d.write_bit_double(1.5);  // elevation: the first field without gradient data
  d.write_3bd(0, 0, 1);
  w.text("ANSI31");
  d.write_bit(false);  // not solid
  d.write_bit(true);   // associative
  d.write_bit_long(2);
  write_two_paths(d, DwgFormatClass::R2000, 0x2 | 0x4);
  d.write_bit_short(1);
  d.write_bit_short(1);
  // From here to the last dash length the fields are present only because the solid bit above is
  // false: angle, scale, double flag, line count, then the lines. The solid fills in the next test
  // go straight from the pattern type to what follows it.
  d.write_bit_double(0.785);
  d.write_bit_double(2.0);
  d.write_bit(true);
  d.write_bit_short(1);
  d.write_bit_double(0.785);
  d.write_2bd(0, 0);
  d.write_2bd(-0.0883883476483184, 0.0883883476483185);
  // Each pattern line carries its own dash count, and a negative length such as -0.25 must be kept
  // with its sign.
  d.write_bit_short(2);
  d.write_bit_double(0.5);
  d.write_bit_double(-0.25);
  d.write_bit_double(0.01);  // pixel size: a path has flag 0x4
  d.write_bit_long(1);
  d.write_2rd(3, 4);
  FramedEntity f = orvane::testing::open_entity(w, 78);
  const reader::HatchData h = reader::read_hatch(f.record, w.format_class(), false);
  EXPECT_FALSE(h.is_gradient);
  EXPECT_TRUE(h.gradient_colors.empty());
  EXPECT_EQ(h.elevation, 1.5);
  EXPECT_EQ(h.pattern_name, "ANSI31");
  EXPECT_TRUE(h.associative);
  check_two_paths(h, 0x2 | 0x4);
  EXPECT_EQ(h.pattern_angle, 0.785);
  EXPECT_EQ(h.pattern_scale, 2.0);
  EXPECT_TRUE(h.double_pattern);
  ASSERT_EQ(h.pattern_lines.size(), 1u);
  EXPECT_EQ(h.pattern_lines[0].dash_lengths, (std::vector<double>{0.5, -0.25}));
  EXPECT_EQ(h.pixel_size, 0.01);
  EXPECT_EQ(h.seed_points, (std::vector<Vector2>{{3, 4}}));
  // A plain HATCH stores neither of these two MPOLYGON values, so they must hold their defaults.
  EXPECT_EQ(h.mpolygon_x_direction, (Vector2{1, 0}));
  EXPECT_EQ(h.mpolygon_fill_color, EntityColor::by_layer());
  EXPECT_EQ(position(f), f.data_end());
}

// Solid gradient fills of R2004+: gradient data first; no pattern fields, so the seed points come
// right after the pattern type (no pixel size without a path flag 0x4). A spline edge of R2010+
// stores a fit-point count.
TEST(HatchReader, SolidGradientFillsAndMPolygons) {
  for (const DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1024}) {
    for (const bool mpolygon : {false, true}) {
      SCOPED_TRACE(version_name(version) + (mpolygon ? " MPOLYGON" : " HATCH"));
      RecordWriter w = entity_writer(version);
      auto& d = w.data();
      // An MPOLYGON has one extra short before the gradient data. Reading it for a HATCH, or
      // missing it here, would shift the whole record, which is why each version runs with both
      // kinds.
      if (mpolygon) d.write_bit_short(-3);
      d.write_bit_long(1);
      d.write_bit_long(0);
      d.write_bit_double(0.5);
      d.write_bit_double(0.25);
      // This long marks a single-colour gradient and the double after it is the tint, yet the
      // colour list that follows still has two entries. Each entry is a double and then a colour.
      d.write_bit_long(1);
      d.write_bit_double(0.75);
      d.write_bit_long(2);
      d.write_bit_double(0);
      // The top byte of the colour value says how to read the rest: 0xC3 means a colour index in
      // the low byte, here 5, and 0xC2 in the next entry means RGB, here FF, 80, 00.
      d.write_cmc_color(0xC3000005u, 0, "", "", version);
      d.write_bit_double(1);
      // A colour with a name: from R2007 the name lies in the string data.
      d.write_bit_short(0);
      d.write_bit_long(static_cast<int32_t>(0xC2FF8000u));
      // This byte announces the name that follows. The name goes through w.text and not d, because
      // its place depends on the version.
      d.write_raw_char(1);
      w.text("orange");
      w.text("LINEAR");
      d.write_bit_double(0);
      d.write_3bd(0, 0, 1);
      w.text("SOLID");
      d.write_bit(true);
      d.write_bit(false);
      d.write_bit_long(2);
      write_two_paths(d, w.format_class(), 0x2);
      d.write_bit_short(0);
      d.write_bit_short(1);
      // The two kinds part after the pattern type: an MPOLYGON stores a fill colour, a direction
      // and one long where a HATCH has its counted seed points.
      if (mpolygon) {
        d.write_cmc_color(0xC3000001u, 0, "", "", version);
        d.write_2rd(0, 1);
        // Negative on purpose: the value has to come back as -7 and must not be used to size a
        // list.
        d.write_bit_long(-7);
      } else {
        d.write_bit_long(1);
        d.write_2rd(9, 9);
      }
      FramedEntity f = orvane::testing::open_entity(w, mpolygon ? 500 : 78);
      const reader::HatchData h = reader::read_hatch(f.record, w.format_class(), mpolygon);
      EXPECT_EQ(h.is_mpolygon, mpolygon);
      EXPECT_EQ(h.mpolygon_leading_value, mpolygon ? -3 : 0);
      EXPECT_TRUE(h.is_gradient);
      EXPECT_TRUE(h.single_color_gradient);
      EXPECT_EQ(h.gradient_tint, 0.75);
      ASSERT_EQ(h.gradient_colors.size(), 2u);
      EXPECT_EQ(h.gradient_colors[0].color, EntityColor::from_index(5));
      EXPECT_EQ(h.gradient_colors[1].color, EntityColor::from_rgb(0xFF, 0x80, 0));
      EXPECT_EQ(h.gradient_name, "LINEAR");
      EXPECT_EQ(h.pattern_name, "SOLID");
      EXPECT_TRUE(h.solid_fill);
      check_two_paths(h, 0x2);
      EXPECT_EQ(h.pattern_type, 1);
      // Nothing was stored for these, so they show the defaults of a solid fill: angle 0, scale 1
      // and no lines.
      EXPECT_EQ(h.pattern_angle, 0.0);
      EXPECT_EQ(h.pattern_scale, 1.0);
      EXPECT_TRUE(h.pattern_lines.empty());
      EXPECT_EQ(h.pixel_size, 0.0);
      if (mpolygon) {
        EXPECT_EQ(h.mpolygon_fill_color, EntityColor::from_index(1));
        EXPECT_EQ(h.mpolygon_x_direction, (Vector2{0, 1}));
        EXPECT_EQ(h.mpolygon_trailing_count, -7);
        EXPECT_TRUE(h.seed_points.empty());
      } else {
        EXPECT_EQ(h.seed_points, (std::vector<Vector2>{{9, 9}}));
      }
      EXPECT_EQ(position(f), f.data_end());
    }
  }
}

// Calls the path reader directly on a bare record, so the data starts with the path flags and no
// entity fields come before them. Knots and control points are both empty, which leaves the fit
// points as the only list under test.
TEST(HatchReader, SplineEdgeFitPointsFromR2010) {
  BitWriter d;
  d.write_bit_long(0);
  d.write_bit_long(1);
  d.write_raw_char(4);
  d.write_bit_long(3);
  d.write_bit(false);
  d.write_bit(false);
  d.write_bit_long(0);
  d.write_bit_long(0);
  // A count other than 0 brings two tangents after the points, the start tangent and then the end
  // tangent. With the count of 0 used in write_two_paths they are absent.
  d.write_bit_long(2);  // fit points
  d.write_2rd(1, 1);
  d.write_2rd(2, 2);
  d.write_2rd(1, 0);
  d.write_2rd(0, 1);
  d.write_bit_long(0);
  korvidan::ObjectRecordReader record = orvane::testing::bare_record(d, DwgVersion::AC1024);
  const reader::HatchBoundaryPath path = reader::read_hatch_boundary_paths(record, DwgFormatClass::R2010Plus);
  ASSERT_EQ(path.edges.size(), 1u);
  const auto& spline = std::get<korvidan::HatchSplineEdge>(path.edges[0]);
  EXPECT_EQ(spline.fit_points, (std::vector<Vector2>{{1, 1}, {2, 2}}));
  EXPECT_EQ(spline.start_tangent, (Vector2{1, 0}));
  EXPECT_EQ(spline.end_tangent, (Vector2{0, 1}));
  EXPECT_EQ(record.data.bit_position(), d.bit_count());
}

// An R2000 hatch record that claims 100000 boundary paths, the first of them not a polyline path
// and claiming 100000 edges, followed by `edges` line edges and nothing else; read.
reader::HatchData hatch_claiming_more_than_its_line_edges(int edges) {
  // R2000 has no gradient data, so the elevation comes first. The fields up to the path count have
  // to be well formed, or the reader would not reach the oversized counts at all.
  BitWriter d;
  d.write_bit_double(0);
  d.write_3bd(0, 0, 1);
  d.write_variable_text("", DwgVersion::AC1015);
  d.write_bit(false);
  d.write_bit(false);
  d.write_bit_long(100000);  // paths
  d.write_bit_long(0);       // not a polyline path
  d.write_bit_long(100000);  // edges
  // An edge takes 8 + 4 * 64 = 264 bits, or 33 bytes, so 200 edges make about 6,600 bytes. The
  // data stops after the last edge, in the middle of the first path.
  for (int i = 0; i < edges; ++i) {
    d.write_raw_char(1);
    d.write_2rd(i, 0);
    d.write_2rd(i + 1, 1);
  }
  korvidan::ObjectRecordReader record = orvane::testing::bare_record(d, DwgVersion::AC1015);
  return reader::read_hatch(record, DwgFormatClass::R2000, false);
}

// A damaged count cannot make a small record ask for more than its bits can hold: 100000 paths of
// 100000 edges each over a few bytes keep the one path and edge the data holds, and reserve no
// more than the data could back.
TEST(HatchReader, NestedCountsAreHeldToTheData) {
  const reader::HatchData h = hatch_claiming_more_than_its_line_edges(1);
  ASSERT_EQ(h.boundary_paths.size(), 1u);
  // The size alone would not show an oversized reservation, since only one path is kept either
  // way; the capacity does.
  EXPECT_LT(h.boundary_paths.capacity(), 64u);
  ASSERT_EQ(h.boundary_paths[0].edges.size(), 1u);
  EXPECT_LT(h.boundary_paths[0].edges.capacity(), 64u);
  EXPECT_TRUE(h.seed_points.empty());
}

// A count that the bits left could back but the data does not fill: 100000 paths claimed over a
// record of 200 line edges. The one path read keeps at most 64 KiB of list storage; the claim once
// reserved storage for about 8,800 paths (over half a megabyte from a 6.6 KB record, and so for every
// such hatch).
TEST(HatchReader, AClaimedListKeepsNoStorageBeyondWhatItsElementsNeed) {
  const reader::HatchData h = hatch_claiming_more_than_its_line_edges(200);
  ASSERT_EQ(h.boundary_paths.size(), 1u);
  EXPECT_EQ(h.boundary_paths[0].edges.size(), 200u);
  // Measured in bytes because a path is a large element: a modest-looking capacity can still hold
  // far more memory than the one path needs.
  EXPECT_LE(h.boundary_paths.capacity() * sizeof(reader::HatchBoundaryPath), std::size_t{64} << 10);
}

// Writes one vertex: the point, two direction vectors, and for each line a counted list of segment
// parameters and a list with the single area fill parameter -1.0. The number of lines is not
// written here, so lines.size() must equal the lines-in-style byte the caller wrote earlier;
// otherwise the reader loses its place.
template <class Writer>
void write_mline_vertex(Writer& d, double x, const std::vector<std::vector<double>>& lines) {
  d.write_3bd(x, 0, 0);
  d.write_3bd(1, 0, 0);
  d.write_3bd(0, 1, 0);
  for (const std::vector<double>& params : lines) {
    d.write_bit_short(static_cast<int16_t>(params.size()));
    for (double p : params) d.write_bit_double(p);
    d.write_bit_short(1);
    d.write_bit_double(-1.0);
  }
}

TEST(MLineReader, VerticesWithTheirLineParameters) {
  RecordWriter w = entity_writer(DwgVersion::AC1018);
  auto& d = w.data();
  d.write_bit_double(20.0);
  d.write_raw_char(1);
  d.write_3bd(0, 0, 0);
  d.write_3bd(0, 0, 1);
  d.write_bit_short(3);
  d.write_raw_char(2);
  d.write_bit_short(2);
  write_mline_vertex(d, 0, {{0.5}, {-0.5, 0.25}});
  // The empty list writes a segment parameter count of 0. The reader must still create an entry
  // for that line and go on to its area fill list.
  write_mline_vertex(d, 10, {{}, {1.0}});
  w.handle(5, 0x18);
  FramedEntity f = orvane::testing::open_entity(w, 47);
  const reader::MLineData m = reader::read_mline(f.record);
  EXPECT_EQ(m.scale, 20.0);
  EXPECT_EQ(m.justification, 1);
  EXPECT_EQ(m.flags, 3);
  EXPECT_EQ(m.lines_in_style, 2);
  EXPECT_EQ(m.vertex_count, 2);
  ASSERT_EQ(m.vertices.size(), 2u);
  EXPECT_EQ(m.vertices[1].point, (Vector3{10, 0, 0}));
  EXPECT_EQ(m.vertices[1].miter_direction, (Vector3{0, 1, 0}));
  ASSERT_EQ(m.vertices[0].line_parameters.size(), 2u);
  EXPECT_EQ(m.vertices[0].line_parameters[1].segment_parameters, (std::vector<double>{-0.5, 0.25}));
  EXPECT_EQ(m.vertices[1].line_parameters[0].segment_parameters, (std::vector<double>{}));
  EXPECT_EQ(m.vertices[1].line_parameters[1].area_fill_parameters, (std::vector<double>{-1.0}));
  EXPECT_EQ(m.style_handle, 0x18u);
  EXPECT_EQ(position(f), f.data_end());
}

// A count of 32768 or more cannot size a list: the record ends with the internal-failure type,
// whether the vertex count or a parameter count says so.
TEST(MLineReader, CountsOf32768AndMoreEndTheRecord) {
  // Both cases share the fields up to the line count, which is 1, so that the second case reaches
  // a parameter count right after the three vectors of its first vertex.
  for (const bool in_parameters : {false, true}) {
    SCOPED_TRACE(in_parameters ? "parameter count" : "vertex count");
    BitWriter d;
    d.write_bit_double(1);
    d.write_raw_char(0);
    d.write_3bd(0, 0, 0);
    d.write_3bd(0, 0, 1);
    d.write_bit_short(0);
    d.write_raw_char(1);
    if (in_parameters) {
      d.write_bit_short(1);
      d.write_3bd(0, 0, 0);
      d.write_3bd(1, 0, 0);
      d.write_3bd(0, 1, 0);
      // As an unsigned 16-bit value this is 0x8000 = 32768, the smallest count that must be
      // refused. The vertex count below, -1, is the largest one, 65535.
      d.write_bit_short(-32768);
    } else {
      d.write_bit_short(-1);
    }
    korvidan::ObjectRecordReader record = orvane::testing::bare_record(d, DwgVersion::AC1015);
    EXPECT_THROW(reader::read_mline(record), korvidan::InternalFailure);
  }
}

TEST(MeshReader, FaceListThenEdgesCreasesAndTrailingValue) {
  struct Case {
    // Counts the longs in the face list, not the faces. Each face takes one long for its size plus
    // its indices, so two triangles give (1 + 3) + (1 + 3) = 8.
    int32_t face_list_size;
    std::vector<std::vector<int32_t>> faces;
  };
  for (const Case& c : {Case{8, {{0, 1, 2}, {2, 3, 0}}}, Case{0, {}}}) {
    SCOPED_TRACE(c.face_list_size);
    RecordWriter w = entity_writer(DwgVersion::AC1027);
    auto& d = w.data();
    d.write_bit_short(2);
    d.write_bit(true);
    d.write_bit_long(1);
    d.write_bit_long(4);
    for (int i = 0; i < 4; ++i) d.write_3bd(i, i % 2, 0);
    // With a size of 0 no face longs follow and the edge count comes next. A reader that took this
    // number for a face count would read the edges as faces in the first case.
    d.write_bit_long(c.face_list_size);
    for (const auto& face : c.faces) {
      d.write_bit_long(static_cast<int32_t>(face.size()));
      for (int32_t index : face) d.write_bit_long(index);
    }
    d.write_bit_long(2);  // the edge count follows the face list directly
    d.write_bit_long(0);
    d.write_bit_long(1);
    d.write_bit_long(1);
    d.write_bit_long(2);
    // The creases have a count of their own after the index pairs; here it equals the edge count,
    // one value for each edge.
    d.write_bit_long(2);
    d.write_bit_double(0.5);
    d.write_bit_double(1.5);
    d.write_bit_long(99);
    FramedEntity f = orvane::testing::open_entity(w, 500);
    const reader::MeshData m = reader::read_mesh(f.record);
    EXPECT_EQ(m.version, 2);
    EXPECT_TRUE(m.blend_crease);
    EXPECT_EQ(m.subdivision_level, 1);
    EXPECT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.faces, c.faces);
    EXPECT_EQ(m.edges, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 2}}));
    EXPECT_EQ(m.creases, (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(m.trailing_value, 99);
    EXPECT_EQ(position(f), f.data_end());
  }
}

}  // namespace splines_hatches_test
