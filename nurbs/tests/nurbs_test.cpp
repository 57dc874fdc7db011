#include "nurbs/nurbs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::nurbs {
namespace nurbs_test {

std::vector<Vector3> line_points(std::size_t n) {
  std::vector<Vector3> points;
  for (std::size_t i = 0; i < n; ++i)
    points.push_back({static_cast<double>(i), static_cast<double>(i * i), 0});
  return points;
}

// n points along the x axis, one apart.
std::vector<Vector3> straight(std::size_t n) {
  std::vector<Vector3> points;
  for (std::size_t i = 0; i < n; ++i) points.push_back({static_cast<double>(i), 0, 0});
  return points;
}

TEST(NurbsCurve, ConstructionRefusesAndRepairs) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::size_t degree;
    std::size_t points;
    std::vector<double> knots;
    bool made;
    const char* why;
  } cases[] = {
      {0, 3, {}, false, "degree 0"},
      {3, 3, {}, false, "a degree equal to the number of control points"},
      {2, 4, {0, 1, 2, 3, 4}, true, "a wrong knot count is repaired"},
      {1, 3, {0, 0, std::nan(""), 1, 1}, false, "a NaN knot"},
      {1, 3, {0, 0, inf, 1, 1}, false, "an infinite knot"},
      {1, 3, {0, 0, 2, 1, 1}, false, "decreasing knots"},
      {1, 3, {0, 0, 0.5, 0.5, 1}, true, "equal knots are fine"},
      {kMaxDegree, kMaxDegree + 1, {}, true, "the highest degree"},
      {kMaxDegree + 1, kMaxDegree + 2, {}, false, "a degree above the highest"},
      {5000, 5001, {}, false, "a degree in the thousands"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NurbsCurve::create(c.degree, line_points(c.points), c.knots, std::nullopt).has_value(), c.made)
        << c.why;
  }
  const std::optional<NurbsCurve> repaired =
      NurbsCurve::create(2, line_points(4), {0, 1, 2, 3, 4}, std::vector<double>{2, 2});
  ASSERT_TRUE(repaired.has_value());
  EXPECT_EQ(repaired->knots(), (std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}));
  EXPECT_EQ(repaired->weights(), (std::vector<double>{1, 1, 1, 1})) << "weights of another count become 1";
}

TEST(NurbsCurve, EvaluationAtTheDomainsEnds) {
  const std::vector<Vector3> points = line_points(5);
  const std::optional<NurbsCurve> curve = NurbsCurve::create(3, points, {}, std::nullopt);
  ASSERT_TRUE(curve.has_value());
  EXPECT_EQ(curve->point_at(0.0), points.front());
  EXPECT_EQ(curve->point_at(-5.0), points.front()) << "below the domain: its start";
  EXPECT_EQ(curve->point_at(1.0), points.back());

  // A weight of 0 everywhere blends to w = 0: the point is taken without division.
  const std::optional<NurbsCurve> weightless =
      NurbsCurve::create(1, {{1, 2, 0}, {3, 4, 0}}, {}, std::vector<double>{0, 0});
  ASSERT_TRUE(weightless.has_value());
  EXPECT_EQ(weightless->point_at(0.5), (Vector3{0, 0, 0}));
}

TEST(NurbsCurve, SamplingPieceCounts) {
  struct Case {
    std::size_t degree;
    std::vector<Vector3> points;
    std::vector<double> knots;
    double tolerance;
    std::size_t want;
    const char* why;
  } cases[] = {
      {1,
       {{0, 0, 0}, {4, 0, 0}},
       {},
       0.1,
       5,
       "a straight line: two forced depths, then parallel derivatives"},
      {1,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
       {0, 0, 0, 1, 1},
       3,
       5,
       "knots at the domain's ends add no breakpoint"},
      {1,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
       {0, 0, 0.5, 1, 1},
       3,
       9,
       "an interior knot starts a second span"},
      {1,
       {{0, 0, 0}, {1, 0, 0}, {1.5, 0, 0}, {2, 0, 0}},
       {0, 0, 0.5, 0.5, 1, 1},
       3,
       9,
       "a repeated interior knot is one breakpoint"},
      {1, {{2, 2, 0}, {3, 2, 0}}, {0, 0, 0, 0}, 0.1, 1, "an empty domain is its one point"},
      {3, std::vector<Vector3>(6, {2, 2, 0}), {}, 0.1, 1, "control points that coincide: one point"},
      {1,
       {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}},
       {0, 0, 1, 2, 3, 3},
       0.1,
       9,
       "a span whose control points coincide adds nothing to the spans beside it"},
      {1,
       straight(20'000),
       {},
       0.1,
       1 + 4 * 19'999,
       "4 points for each of 19,999 spans: no count of points cuts a long curve short"},
  };
  for (const Case& c : cases) {
    const std::optional<NurbsCurve> curve = NurbsCurve::create(c.degree, c.points, c.knots, std::nullopt);
    ASSERT_TRUE(curve.has_value()) << c.why;
    const std::vector<Vector3> samples = curve->sample(c.tolerance);
    EXPECT_EQ(samples.size(), c.want) << c.why;
    EXPECT_EQ(samples.front(), curve->point_at(-1e300)) << c.why;
  }
  // A caller's share of its budget: once the output holds it, nothing is split further.
  const std::optional<NurbsCurve> fine_turns = NurbsCurve::create(
      2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}}, {0, 0, 0, 1, 2, 3, 3, 3}, std::nullopt);
  const size_t bounded = fine_turns->sample(1e-9, 100).size();
  EXPECT_GE(bounded, 100u);
  EXPECT_LE(bounded, 100u + 16 + 3) << "at most one point for each piece still pending, and each span";

  const std::optional<NurbsCurve> line = NurbsCurve::create(1, {{0, 0, 0}, {4, 0, 0}}, {}, std::nullopt);
  const std::vector<Vector3> five = line->sample(0.1);
  for (std::size_t i = 0; i < five.size(); ++i) EXPECT_DOUBLE_EQ(five[i].x, static_cast<double>(i)) << i;

  // Tolerances outside (0, pi/2] are replaced: 0, negative and NaN by pi/24, 3 by pi/2.
  const std::optional<NurbsCurve> arc =
      NurbsCurve::create(2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, std::vector<double>{1, std::sqrt(0.5), 1});
  ASSERT_TRUE(arc.has_value());
  const std::size_t fine = arc->sample(std::numbers::pi / 24).size();
  EXPECT_GT(fine, arc->sample(std::numbers::pi / 2).size());
  for (const double t : {0.0, -1.0, std::nan("")}) EXPECT_EQ(arc->sample(t).size(), fine) << t;
  EXPECT_EQ(arc->sample(3.0).size(), arc->sample(std::numbers::pi / 2).size());
}

// Points inside the domain against values worked out by hand from the curves' closed forms.
TEST(NurbsCurve, InteriorPointsAgainstIndependentValues) {
  auto expect_at = [](const NurbsCurve& curve, double t, double x, double y, const char* why) {
    const Vector3 p = curve.point_at(t);
    EXPECT_NEAR(p.x, x, 1e-12) << why << " at " << t;
    EXPECT_NEAR(p.y, y, 1e-12) << why << " at " << t;
  };
  // The rational quadratic quarter of the unit circle: its middle lies on the diagonal, and every
  // point on the circle.
  const std::optional<NurbsCurve> arc =
      NurbsCurve::create(2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, std::vector<double>{1, std::sqrt(0.5), 1});
  ASSERT_TRUE(arc.has_value());
  expect_at(*arc, 0.5, std::sqrt(0.5), std::sqrt(0.5), "quarter circle");
  for (const double t : {0.1, 0.25, 0.7}) {
    const Vector3 p = arc->point_at(t);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12) << "on the circle at " << t;
  }
  // A cubic Bezier curve (clamped knots, no interior knot): the Bernstein weights 1, 3, 3, 1 over 8
  // at 0.5, and 27, 27, 9, 1 over 64 at 0.25.
  const std::optional<NurbsCurve> bezier =
      NurbsCurve::create(3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}}, {}, std::nullopt);
  ASSERT_TRUE(bezier.has_value());
  expect_at(*bezier, 0.5, 2.0, 1.5, "cubic Bezier");
  expect_at(*bezier, 0.25, 0.90625, 1.125, "cubic Bezier");
  // Degree 31, the highest. A Bezier curve over x_i = i / 31, y_i = x_i^2 is x = t,
  // y = t^2 + t (1 - t) / 31 (the square's degree raised to 31); a clamped B-spline over 45 control
  // points at their Greville abscissae (the mean of the 31 knots after each) is x = t across its 14
  // spans.
  std::vector<Vector3> square;
  for (int i = 0; i <= 31; ++i) square.push_back({i / 31.0, (i / 31.0) * (i / 31.0), 0});
  const std::optional<NurbsCurve> high = NurbsCurve::create(31, square, {}, std::nullopt);
  ASSERT_TRUE(high.has_value());
  for (const double t : {0.1, 0.5, 0.77}) expect_at(*high, t, t, t * t + t * (1 - t) / 31, "degree 31");
  const std::vector<double> knots = clamped_uniform_knots(31, 45);
  std::vector<Vector3> greville;
  for (std::size_t i = 0; i < 45; ++i) {
    double sum = 0;
    for (std::size_t k = i + 1; k <= i + 31; ++k) sum += knots[k];
    greville.push_back({sum / 31, 1, 0});
  }
  const std::optional<NurbsCurve> spans = NurbsCurve::create(31, greville, knots, std::nullopt);
  ASSERT_TRUE(spans.has_value());
  for (const double t : {0.03, 0.5, 0.93}) expect_at(*spans, t, t, 1, "degree 31 over 14 spans");

  // A uniform cubic B-spline span: at its middle the four basis functions are 1, 23, 23, 1 over 48.
  const std::optional<NurbsCurve> uniform = NurbsCurve::create(
      3, {{0, 0, 0}, {48, 0, 0}, {0, 48, 0}, {48, 48, 0}}, {0, 1, 2, 3, 4, 5, 6, 7}, std::nullopt);
  ASSERT_TRUE(uniform.has_value());
  expect_at(*uniform, 3.5, (23 * 48 + 48) / 48.0, (23 * 48 + 48) / 48.0, "uniform cubic span");
}

// A piece is split only when the largest angle between two of its nine derivatives is above the
// tolerance. On the quarter circle the derivative at t points along the circle's tangent, so the
// angle over the first piece of depth 2, [0, 0.25], is the angle the circle turns through between
// the first and the last of its nine parameters, taken here from the closed form of the curve (the
// derivative is a central difference over a ten-thousandth of the domain, and the first parameter
// is held that far inside it).
TEST(NurbsCurve, SplitOnlyAboveTheTolerance) {
  const std::optional<NurbsCurve> arc =
      NurbsCurve::create(2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, std::vector<double>{1, std::sqrt(0.5), 1});
  ASSERT_TRUE(arc.has_value());
  const double r = std::sqrt(0.5);
  auto closed_form = [r](double t) {
    const double a = (1 - t) * (1 - t);
    const double b = 2 * t * (1 - t) * r;
    const double c = t * t;
    const double w = a + b + c;
    return Vector3{(a + b) / w, (b + c) / w, 0};
  };
  const double h = 1e-4;
  auto chord_angle = [&](double t) {
    const Vector3 d = closed_form(t + h) - closed_form(t - h);
    return std::atan2(d.y, d.x);
  };
  const double turning = chord_angle(0.25) - chord_angle(h);
  ASSERT_GT(turning, 0.3);
  const std::vector<Vector3> whole = arc->sample(turning + 1e-7);
  ASSERT_GE(whole.size(), 2u);
  EXPECT_EQ(whole[1], arc->point_at(0.25)) << "turning by less than the tolerance: kept whole";
  const std::vector<Vector3> split = arc->sample(turning - 1e-7);
  ASSERT_GE(split.size(), 2u);
  EXPECT_EQ(split[1], arc->point_at(0.125)) << "turning by more: split";
}

// Equal pieces per knot span, and a bound on how far the curve strays from them: for a cubic
// Bezier curve (x = 3t, y = 6t(1 - t) at unit speed in x, second derivative (0, -12) over the domain
// [0, 1]) cut into 4 pieces, each piece bulges by 12 (1/4)^2 / 8 = 0.09375 from its chord, exactly
// the bound.
TEST(NurbsCurve, PiecesPerSpanAndTheirChordError) {
  const std::optional<NurbsCurve> bezier =
      NurbsCurve::create(3, {{0, 0, 0}, {1, 2, 0}, {2, 2, 0}, {3, 0, 0}}, {}, std::nullopt);
  ASSERT_TRUE(bezier.has_value());
  const std::vector<Vector3> four = bezier->sample_spans(4);
  ASSERT_EQ(four.size(), 5u);
  for (std::size_t i = 0; i < four.size(); ++i) EXPECT_NEAR(four[i].x, 0.75 * i, 1e-12) << i;
  EXPECT_NEAR(bezier->span_chord_error(4), 0.09375, 1e-12);
  const Vector3 middle = bezier->point_at(0.125);
  EXPECT_NEAR(middle.y - (four[0].y + four[1].y) / 2, 0.09375, 1e-12) << "the bound is met";

  const std::optional<NurbsCurve> two_spans = NurbsCurve::create(
      2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, {0, 0, 0, 0.5, 1, 1, 1}, std::nullopt);
  EXPECT_EQ(two_spans->sample_spans(4).size(), 9u) << "four pieces for each of two spans";
  const std::optional<NurbsCurve> line = NurbsCurve::create(1, line_points(3), {}, std::nullopt);
  EXPECT_EQ(line->span_chord_error(4), 0.0) << "straight within its spans";
  const std::optional<NurbsCurve> arc =
      NurbsCurve::create(2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, std::vector<double>{1, std::sqrt(0.5), 1});
  EXPECT_EQ(arc->span_chord_error(4), std::numeric_limits<double>::infinity())
      << "a rational curve has no bound";
}

// The sampling takes its steps from a work budget: unbounded, it says what the curve cost; given half
// of that, it stops part way and says the budget is overdrawn.
TEST(NurbsCurve, SamplingTakesItsWorkFromTheBudget) {
  const std::optional<NurbsCurve> arc =
      NurbsCurve::create(2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, std::vector<double>{1, std::sqrt(0.5), 1});
  ASSERT_TRUE(arc.has_value());
  WorkBudget whole;
  const std::vector<Vector3> all = arc->sample(0.01, SIZE_MAX, &whole);
  EXPECT_FALSE(whole.spent());
  EXPECT_EQ(all, arc->sample(0.01)) << "a budget that holds changes nothing";
  WorkBudget half{whole.taken / 2};
  const std::vector<Vector3> part = arc->sample(0.01, SIZE_MAX, &half);
  EXPECT_TRUE(half.spent());
  EXPECT_LT(part.size(), all.size());
  WorkBudget spans_short_of{0};
  EXPECT_LT(arc->sample_spans(8, &spans_short_of).size(), 9u);
  EXPECT_TRUE(spans_short_of.spent());
}

// Derivatives out of the range of doubles once split every piece down to the depth limit (65,537
// points and some two million evaluations per span), which made a small damaged drawing take
// seconds: a piece that cannot be drawn is not split, and huge derivatives still give their angle.
TEST(NurbsCurve, SamplingOfExtremeCurvesStaysShort) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<Vector3> points;
    std::size_t want;
    const char* why;
  } cases[] = {
      {{{0, 0, 0}, {nan, 0, 0}}, 5, "a NaN control point"},
      {{{0, 0, 0}, {inf, 1, 0}}, 5, "an infinite control point"},
      {{{-1e300, -1e300, 0}, {1e300, 1e300, 0}}, 5, "a line whose derivative squared overflows"},
      {{{0, 0, 0}, {1e-300, 1e-300, 0}}, 5, "a line whose derivative squared underflows"},
  };
  for (const Case& c : cases) {
    const std::optional<NurbsCurve> curve = NurbsCurve::create(1, c.points, {}, std::nullopt);
    ASSERT_TRUE(curve.has_value()) << c.why;
    EXPECT_EQ(curve->sample(0.1).size(), c.want) << c.why;
  }
  // A curved span of huge coordinates is still split where it turns.
  const std::optional<NurbsCurve> arc = NurbsCurve::create(
      2, {{1e300, 0, 0}, {1e300, 1e300, 0}, {0, 1e300, 0}}, {}, std::vector<double>{1, std::sqrt(0.5), 1});
  const std::optional<NurbsCurve> unit =
      NurbsCurve::create(2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, std::vector<double>{1, std::sqrt(0.5), 1});
  EXPECT_EQ(arc->sample(0.1).size(), unit->sample(0.1).size());
}

// A rational quadratic ruled by one weight of 6.4e20, its first weight infinite and two control
// points not finite, as a damaged hatch boundary gave it: its points stay at (4, 4) while its
// derivatives turn, so its pieces split to the depth limit and nearly all their points equal the one
// before. Those points were left out of the output and counted for nothing, so a budget of 100
// points let the sampling take some 3.3 million steps (with 100 points it costs about 2,000); every
// point taken counts toward it now.
TEST(NurbsCurve, PointsLeftOutCountTowardThePointBudget) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const std::optional<NurbsCurve> curve = NurbsCurve::create(
      2,
      {{5, 4, 0},
       {nan, 0, 0},
       {20.25, 21.25, 0},
       {4, 4, 0},
       {21, 20.25, 0},
       {4, 4, 0},
       {23, 23, 0},
       {21, 4, 0},
       {-inf, nan, 0}},
      {}, std::vector<double>{-inf, 22.75, 21.75, 6.3761239605885954e+20, 4, 1, 23.25, 4, 1});
  ASSERT_TRUE(curve.has_value());
  WorkBudget work;
  const std::vector<Vector3> points = curve->sample(std::numbers::pi / 32, 100, &work);
  EXPECT_LE(points.size(), 100u + curve->span_count());
  EXPECT_LT(work.taken, 20'000u);
}

}  // namespace nurbs_test
}  // namespace orvane::nurbs
