/*
 * Checks the helpers that turn raw decoded values into document types: text into numbers and
 * handles, and decoder structures into mesh, hatch, polyline and multiline data. Inputs are built
 * by hand and results compared value by value, so the tests share no state. The text parsers treat
 * bad input in two ways: parse_doubles drops it, so its output can be shorter than its input,
 * while parse_integers and parse_group_values put 0 in its place, so positions still match.
 */
#include "korvidan/document/conversions.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace conversions_test {

TEST(Conversions, ParseDoublesKeepsOnlyNumbers) {
  // Rejected texts leave no placeholder: four strings give two numbers.
  EXPECT_EQ(parse_doubles({"1.5", "abc", "-2e3", ""}), (std::vector<double>{1.5, -2000.0}));

  struct Case {
    std::string text;
    bool parses;
    const char* why;
  };
  const Case cases[] = {
      {"+.5", true, "sign and a fraction without integer digits"},
      {"7.", true, "a point without fraction digits"},
      {"1E+2", true, "exponent with a sign"},
      {"INFINITY", true, "a word in any case"},
      {"-inf", true, "a signed word"},
      {"NaN", true, "not a number"},
      {"+", false, "a sign alone"},
      {".", false, "a point alone"},
      {"1e", false, "an exponent without digits"},
      {" 1", false, "surrounding blanks are not trimmed"},
      {"1 ", false, "trailing blank"},
      {"0x10", false, "hexadecimal"},
      {"1,5", false, "a comma"},
      {"infinit", false, "a cut word"},
  };
  // Each text is parsed alone, so a result size of 1 or 0 tells whether it was accepted. Comparing
  // sizes instead of values also lets the NaN row work, since NaN is unequal to itself.
  for (const Case& c : cases) EXPECT_EQ(parse_doubles({c.text}).size(), c.parses ? 1u : 0u) << c.why;
}

TEST(Conversions, ParseDoublesOutOfRange) {
  // Out-of-range numbers are still well formed, so they keep their place instead of being dropped.
  // The last one equals 1e-326, below the smallest subnormal double (about 4.9e-324), although its
  // exponent alone would still be in range.
  const std::vector<double> v = parse_doubles({"1e400", "-1e400", "1e-400", "0.000001e-320"});
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], std::numeric_limits<double>::infinity());
  EXPECT_EQ(v[1], -std::numeric_limits<double>::infinity());
  EXPECT_EQ(v[2], 0.0);
  EXPECT_EQ(v[3], 0.0);
}

TEST(Conversions, ParseIntegers) {
  // A plus sign is accepted, a minus sign gives 0. Twenty nines do not fit in 64 bits; wrapping
  // around would leave a non-zero value, so the 0 shows that overflow is rejected.
  EXPECT_EQ(parse_integers({"42", "+7", "-7", "+", std::string(20, '9')}),
            (std::vector<uint64_t>{42, 7, 0, 0, 0}));
  // The first text is 2^64 - 1, the largest value that fits, and the second is one more. Leading
  // zeros do not switch to octal: "00012" is 12, not 10.
  EXPECT_EQ(parse_integers({"18446744073709551615", "18446744073709551616", "", " 1", "00012"}),
            (std::vector<uint64_t>{18446744073709551615ull, 0, 0, 0, 12}));
}

TEST(Conversions, ParseGroupValues) {
  EXPECT_EQ(parse_group_values({"1F", "+a0", "ZZ", ""}), (std::vector<Handle>{0x1F, 0xA0, 0, 0}));
}

TEST(Conversions, WidenFaceIndicesSignExtends) {
  const std::vector<MeshFace> faces = widen_face_indices({{0, 1, -1}, {}});
  ASSERT_EQ(faces.size(), 2u);
  // -1 must become 64 set bits; a zero extension would leave the upper bits clear.
  EXPECT_EQ(faces[0], (MeshFace{0, 1, ~uint64_t{0}}));
  EXPECT_TRUE(faces[1].empty());
}

TEST(Conversions, HatchBoundaries) {
  // Three shapes of input: vertices only, edges only, and both in one path.
  decoded_elements::HatchBoundaryPath polyline;
  polyline.polyline_vertices = {{0, 0, 0}, {1, 0, 0.5}, {1, 1, 0}};
  polyline.closed = true;
  polyline.flags = 1;
  decoded_elements::HatchBoundaryPath edges;
  edges.edges = {HatchLineEdge{{0, 0}, {1, 0}}, HatchLineEdge{{1, 0}, {1, 1}}};
  edges.flags = 1;
  decoded_elements::HatchBoundaryPath mixed;
  mixed.polyline_vertices = {{2, 2, 0}};
  mixed.edges = {HatchCircularArcEdge{{0, 0}, 2.0, 0.0, 1.0, false}};

  const std::vector<HatchBoundaryPath> paths = convert_hatch_boundaries({polyline, edges, mixed});
  ASSERT_EQ(paths.size(), 3u);

  // The path came in with flags 1 and has vertices, so bit value 2 is added: 1 | 2 = 3.
  EXPECT_EQ(paths[0].flags, 3u);
  // The three vertices become a single polyline edge that carries the closed flag and the bulges.
  ASSERT_EQ(paths[0].edges.size(), 1u);
  const auto* pl = std::get_if<HatchPolylineEdge>(&paths[0].edges[0]);
  ASSERT_NE(pl, nullptr);
  EXPECT_TRUE(pl->closed);
  ASSERT_EQ(pl->vertices.size(), 3u);
  EXPECT_EQ(pl->vertices[1].bulge, 0.5);

  // Without vertices there is no polyline edge, and the flags stay as they came.
  EXPECT_EQ(paths[1].flags, 1u);
  ASSERT_EQ(paths[1].edges.size(), 2u);
  EXPECT_EQ(hatch_edge_kind(paths[1].edges[1]), HatchEdgeKind::Line);
  EXPECT_EQ(std::get<HatchLineEdge>(paths[1].edges[1]).end, (Vector2{1, 1}));

  // The polyline edge comes first, then the decoded edges; the flags gain bit value 2.
  EXPECT_EQ(paths[2].flags, 2u);
  ASSERT_EQ(paths[2].edges.size(), 2u);
  EXPECT_EQ(hatch_edge_kind(paths[2].edges[0]), HatchEdgeKind::Polyline);
  const auto& arc = std::get<HatchCircularArcEdge>(paths[2].edges[1]);
  EXPECT_EQ(arc.radius, 2.0);
  EXPECT_FALSE(arc.counterclockwise);
  for (const HatchBoundaryPath& path : paths) EXPECT_TRUE(path.source_handles.empty());
}

TEST(Conversions, VerticesAndPatternLinesKeepTheirValues) {
  // The values stand for x, y, bulge, start width, end width and id. They all differ, so two
  // swapped fields would show up.
  const std::vector<LwPolylineVertex> lw = convert_lwpolyline_vertices({{1, 2, 0.25, 3, 4, 9}});
  ASSERT_EQ(lw.size(), 1u);
  EXPECT_EQ(lw[0].location, (Vector2{1, 2}));
  EXPECT_EQ(lw[0].bulge, 0.25);
  EXPECT_EQ(lw[0].start_width, 3.0);
  EXPECT_EQ(lw[0].end_width, 4.0);
  EXPECT_EQ(lw[0].id, 9);

  decoded_elements::MLineVertex decoded;
  decoded.point = {1, 2, 3};
  decoded.vertex_direction = {1, 0, 0};
  decoded.miter_direction = {0, 1, 0};
  // The first element fills only its line parameters and the second only its fill parameters, so
  // mixing up the two lists would fail below.
  decoded.line_params = {{{0.5, 1.5}, {}}, {{}, {2.5}}};
  const std::vector<MLineVertex> ml = convert_mline_vertices({decoded});
  ASSERT_EQ(ml.size(), 1u);
  EXPECT_EQ(ml[0].position, (Vector3{1, 2, 3}));
  EXPECT_EQ(ml[0].direction, (Vector3{1, 0, 0}));
  EXPECT_EQ(ml[0].miter, (Vector3{0, 1, 0}));
  ASSERT_EQ(ml[0].element_params.size(), 2u);
  EXPECT_EQ(ml[0].element_params[0].params, (std::vector<double>{0.5, 1.5}));
  EXPECT_EQ(ml[0].element_params[1].fill_params, (std::vector<double>{2.5}));

  // The order is dash lengths, angle, base point x and y, offset x and y. The negative dash length
  // must keep its sign.
  const std::vector<HatchPatternLine> lines = convert_hatch_pattern_lines({{{1.0, -0.5}, 0.75, 1, 2, 3, 4}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].dash_lengths, (std::vector<double>{1.0, -0.5}));
  EXPECT_EQ(lines[0].angle, 0.75);
  EXPECT_EQ(lines[0].base_point, (Vector2{1, 2}));
  EXPECT_EQ(lines[0].offset, (Vector2{3, 4}));
}

}  // namespace conversions_test
}  // namespace korvidan
