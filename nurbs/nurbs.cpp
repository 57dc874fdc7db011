#include "nurbs/nurbs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <utility>

#include "nurbs/spline.h"

namespace orvane::nurbs {
namespace {

// The vector divided by its largest component magnitude; the zero vector stays zero.
Vector3 scaled_to_unit_box(Vector3 v) {
  const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  return largest > 0.0 ? v * (1.0 / largest) : v;
}

double angle_between(Vector3 u, Vector3 v) {
  double m = std::sqrt(korvidan::length_squared(u) * korvidan::length_squared(v));
  if (!std::isfinite(m) || m <= DBL_MIN) {
    // Squares of very large or very small derivatives leave the range of doubles: the angle is
    // taken between the vectors scaled to comparable size (zero stays zero and counts as pi).
    u = scaled_to_unit_box(u);
    v = scaled_to_unit_box(v);
    m = std::sqrt(korvidan::length_squared(u) * korvidan::length_squared(v));
    if (!std::isfinite(m) || m <= DBL_MIN) return std::numbers::pi;
  }
  return std::acos(std::clamp(korvidan::dot(u, v) / m, -1.0, 1.0));
}

}  // namespace

std::vector<double> clamped_uniform_knots(std::size_t degree, std::size_t control_points) {
  const std::size_t p = degree;
  const std::size_t n = control_points;
  std::vector<double> knots(p + 1, 0.0);
  knots.reserve(n + p + 1);
  for (std::size_t i = 1; i + p < n; ++i)
    knots.push_back(static_cast<double>(i) / static_cast<double>(n - p));
  knots.insert(knots.end(), p + 1, 1.0);
  return knots;
}

std::optional<NurbsCurve> NurbsCurve::create(std::size_t degree, std::vector<Vector3> control_points,
                                             std::vector<double> knots,
                                             std::optional<std::vector<double>> weights) {
  const std::size_t n = control_points.size();
  if (degree == 0 || degree > kMaxDegree || degree >= n) return std::nullopt;
  if (knots.size() != n + degree + 1) knots = clamped_uniform_knots(degree, n);
  // The evaluation bisects the knots and the sampling walks them in order: they must be finite and
  // must not decrease, or neither ends.
  for (std::size_t i = 0; i < knots.size(); ++i) {
    if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return std::nullopt;
  }
  NurbsCurve curve;
  curve.degree_ = degree;
  curve.knots_ = std::move(knots);
  curve.weights_ = weights && weights->size() == n ? std::move(*weights) : std::vector<double>(n, 1.0);
  curve.control_points_ = std::move(control_points);
  return curve;
}

// The Bezier forms of the last few knot spans evaluated: a sampling meets the span it cuts and, through
// the differences of its derivatives, the neighbours on either side, and little else at a time. The
// steps taken so far: degree + 1 a point, (degree + 1)^2 a form made.
class NurbsCurve::SpanForms {
 public:
  static constexpr std::size_t kSlots = 8;

  std::span<const HomogeneousPoint> of(const NurbsCurve& curve, std::size_t span) {
    const std::size_t p = curve.degree_;
    for (const Form& form : forms_) {
      if (form.span == span) return std::span<const HomogeneousPoint>(form.points.data(), p + 1);
    }
    Form& form = forms_[next_];
    next_ = (next_ + 1) % kSlots;
    form.span = span;
    for (std::size_t j = 0; j <= p; ++j) form.points[j] = curve.homogeneous(span - p + j);
    std::array<HomogeneousPoint, kMaxDegree + 1> scratch;
    bezier_form(p, curve.knots_, span, std::span<HomogeneousPoint>(form.points.data(), p + 1),
                std::span<HomogeneousPoint>(scratch.data(), p + 1));
    steps += (p + 1) * (p + 1);
    return std::span<const HomogeneousPoint>(form.points.data(), p + 1);
  }

  uint64_t steps = 0;

 private:
  struct Form {
    std::size_t span = SIZE_MAX;  // SIZE_MAX: not made yet
    std::array<HomogeneousPoint, kMaxDegree + 1> points;
  };
  std::array<Form, kSlots> forms_;
  std::size_t next_ = 0;
};

HomogeneousPoint NurbsCurve::homogeneous(std::size_t i) const {
  const Vector3 c = control_points_[i];
  const double w = weights_[i];
  return {c.x * w, c.y * w, c.z * w, w};
}

Vector3 NurbsCurve::point_in(SpanForms& forms, double t) const {
  const std::size_t p = degree_;
  const std::size_t n = control_points_.size();
  t = std::clamp(t, knots_[p], knots_[n]);
  const std::size_t span = knot_span(knots_, p, n, t);
  const double start = knots_[span];
  const double length = knots_[span + 1] - start;
  HomogeneousPoint h;
  if (length >= 1e-15) {
    h = bernstein_sum(forms.of(*this, span), (t - start) / length);
    forms.steps += p + 1;
  } else {
    // A span too short to divide by (the end of the domain, or an empty one): the triangle, which
    // blends across such knot differences with 0.
    std::array<HomogeneousPoint, kMaxDegree + 1> points;
    for (std::size_t j = 0; j <= p; ++j) points[j] = homogeneous(span - p + j);
    h = de_boor(p, knots_, span, t, std::span<HomogeneousPoint>(points.data(), p + 1));
    forms.steps += (p + 1) * (p + 1);
  }
  if (std::fabs(h.w) < 1e-15) return {h.x, h.y, h.z};
  return {h.x / h.w, h.y / h.w, h.z / h.w};
}

Vector3 NurbsCurve::derivative_in(SpanForms& forms, double t) const {
  const double a = knots_[degree_];
  const double b = knots_[control_points_.size()];
  if (b - a <= 0.0) return {};
  const double h = (b - a) * 1e-4;
  t = std::clamp(t, a + h, b - h);
  return (point_in(forms, t + h) - point_in(forms, t - h)) * (1.0 / (2.0 * h));
}

Vector3 NurbsCurve::point_at(double t) const {
  SpanForms forms;
  return point_in(forms, t);
}

Vector3 NurbsCurve::derivative_at(double t) const {
  SpanForms forms;
  return derivative_in(forms, t);
}

bool NurbsCurve::collapsed_span(double t) const {
  const std::size_t p = degree_;
  const std::size_t span = knot_span(knots_, p, control_points_.size(), t);
  const Vector3 first = control_points_[span - p];
  for (std::size_t j = span - p + 1; j <= span; ++j) {
    if (!(control_points_[j] == first)) return false;
  }
  return true;
}

// What one sampling shares across its pieces: the tolerance (and its cosine, so that most pairs of
// derivatives are judged without an arc cosine), the point budget and the work budget, the output,
// the forms of the spans met, and the derivative at the end of the piece judged last, where the next
// piece begins.
struct NurbsCurve::Sampling {
  Sampling(double tolerance, std::size_t most_points, WorkBudget* work, std::vector<Vector3>& out)
      : tolerance(tolerance),
        cos_low(std::cos(tolerance) - 1e-9),
        cos_high(std::cos(tolerance) + 1e-9),
        most_points(most_points),
        work(work),
        out(out) {}

  // Appends a point unless it equals the last one. Every point taken counts, appended or not: the
  // pieces of a curve that stays at one point while its derivatives turn (a rational curve ruled by
  // one weight) would otherwise split to the depth limit, their equal points left out, whatever
  // the point budget.
  void append(const Vector3& p) {
    ++taken;
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  }
  // The points taken so far, as many as the output holds when none was left out.
  std::size_t made() const { return taken; }
  // Takes the steps of the forms since the last charge from the work budget; false (and the sampling
  // stopped) once it is overdrawn.
  bool charge() {
    if (work != nullptr && !work->take_units(forms.steps)) stopped = true;
    forms.steps = 0;
    return !stopped;
  }

  double tolerance;
  double cos_low;   // a clamped cosine below this gives an angle surely above the tolerance
  double cos_high;  // above this, an angle surely not above it
  std::size_t most_points;
  std::size_t taken = 0;
  WorkBudget* work;
  std::vector<Vector3>& out;
  SpanForms forms;
  bool stopped = false;
  bool has_last = false;
  uint64_t last_bits = 0;
  Vector3 last_derivative{};
};

namespace {

// The units of curve arithmetic (WorkBudget) that judging one pair of derivatives takes.
constexpr uint64_t kPairUnits = 4;

uint64_t parameter_bits(double t) {
  return std::bit_cast<uint64_t>(t);
}

// Whether the largest angle between two of the nine derivatives exceeds the tolerance: the same
// answer as taking every angle with angle_between and comparing the largest. The cosine of a pair
// decides alone when it lies clearly on one side of the tolerance's cosine (an arc cosine changes by
// at least as much as its argument, and the margin of 1e-9 dwarfs the rounding of either); pairs
// near the tolerance and pairs of extreme lengths take the arc cosine as before.
bool turns_more_than(const std::array<Vector3, 9>& d, double tolerance, double cos_low, double cos_high) {
  std::array<double, 9> squares;
  for (std::size_t i = 0; i < d.size(); ++i) squares[i] = korvidan::length_squared(d[i]);
  for (std::size_t i = 0; i < d.size(); ++i) {
    for (std::size_t j = i + 1; j < d.size(); ++j) {
      const double m = std::sqrt(squares[i] * squares[j]);
      if (!std::isfinite(m) || m <= DBL_MIN) {
        if (angle_between(d[i], d[j]) > tolerance) return true;
        continue;
      }
      const double c = std::clamp(korvidan::dot(d[i], d[j]) / m, -1.0, 1.0);
      if (c < cos_low) return true;
      if (c > cos_high) continue;
      if (std::acos(c) > tolerance) return true;
    }
  }
  return false;
}

}  // namespace

void NurbsCurve::subdivide_span(Sampling& sampling, double u0, double u1, int depth,
                                const KnownDerivatives* parent) const {
  if (sampling.stopped) return;
  // Past the depth limit a piece is accepted whatever its derivatives are: they are not taken.
  if (sampling.made() >= sampling.most_points || depth > 15) {
    sampling.append(point_in(sampling.forms, u1));
    sampling.charge();
    return;
  }
  KnownDerivatives here;
  if (depth >= 2) {
    for (std::size_t i = 0; i < 9; ++i) {
      const double t = i < 8 ? u0 + (u1 - u0) * (0.125 * static_cast<double>(i)) : (u1 - u0) + u0;
      here.at[i] = t;
      const uint64_t bits = parameter_bits(t);
      const Vector3* known = nullptr;
      if (i == 0 && sampling.has_last && sampling.last_bits == bits) known = &sampling.last_derivative;
      for (std::size_t k = 0; parent != nullptr && known == nullptr && k < 9; ++k) {
        if (parameter_bits(parent->at[k]) == bits) known = &parent->derivative[k];
      }
      const Vector3 v = known != nullptr ? *known : derivative_in(sampling.forms, t);
      // A derivative that is not finite comes from control points or weights that are not (or from
      // coordinates so large that their differences overflow): no split makes the piece any better,
      // and splitting down to the depth limit would cost some two million evaluations per span. The
      // rest of the nine are not needed.
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        sampling.has_last = false;
        sampling.append(point_in(sampling.forms, u1));
        sampling.charge();
        return;
      }
      here.derivative[i] = v;
    }
    sampling.has_last = true;
    sampling.last_bits = parameter_bits(here.at[8]);
    sampling.last_derivative = here.derivative[8];
    // The turning is judged over 36 pairs of derivatives, a dot product and a root each.
    sampling.forms.steps += 36 * kPairUnits;
    if (!sampling.charge()) return;
    if (!turns_more_than(here.derivative, sampling.tolerance, sampling.cos_low, sampling.cos_high)) {
      sampling.append(point_in(sampling.forms, u1));
      sampling.charge();
      return;
    }
  }
  const double mid = (u0 + u1) * 0.5;
  const KnownDerivatives* known = depth >= 2 ? &here : nullptr;
  subdivide_span(sampling, u0, mid, depth + 1, known);
  subdivide_span(sampling, mid, u1, depth + 1, known);
}

std::vector<double> NurbsCurve::breakpoints() const {
  const double a = knots_[degree_];
  const double b = knots_[control_points_.size()];
  std::vector<double> breakpoints = {a};
  for (const double k : knots_) {
    if (a < k && k < b && k != breakpoints.back()) breakpoints.push_back(k);
  }
  breakpoints.push_back(b);
  return breakpoints;
}

std::size_t NurbsCurve::span_count() const {
  const std::size_t points = breakpoints().size();
  return points > 0 ? points - 1 : 0;
}

std::vector<Vector3> NurbsCurve::sample_spans(std::size_t pieces, WorkBudget* work) const {
  pieces = std::max<std::size_t>(pieces, 1);
  const std::vector<double> breakpoints = this->breakpoints();
  std::vector<Vector3> out;
  out.reserve((breakpoints.size() - 1) * pieces + 1);
  Sampling sampling(0.0, SIZE_MAX, work, out);
  sampling.forms.steps += knots_.size();  // the breakpoints
  sampling.append(point_in(sampling.forms, breakpoints.front()));
  for (std::size_t i = 0; i + 1 < breakpoints.size() && sampling.charge(); ++i) {
    const double u0 = breakpoints[i];
    const double u1 = breakpoints[i + 1];
    if (!(u1 > u0)) continue;  // an empty domain: its one point
    if (!collapsed_span(u0)) {
      for (std::size_t k = 1; k < pieces; ++k)
        sampling.append(point_in(sampling.forms,
                                 u0 + (u1 - u0) * (static_cast<double>(k) / static_cast<double>(pieces))));
    }
    sampling.append(point_in(sampling.forms, u1));
  }
  return out;
}

double NurbsCurve::span_chord_error(std::size_t pieces) const {
  if (std::any_of(weights_.begin(), weights_.end(), [&](double w) { return w != weights_.front(); }))
    return std::numeric_limits<double>::infinity();
  const std::size_t p = degree_;
  const std::size_t n = control_points_.size();
  double longest = 0.0;
  const std::vector<double> breakpoints = this->breakpoints();
  for (std::size_t i = 0; i + 1 < breakpoints.size(); ++i)
    longest = std::max(longest, breakpoints[i + 1] - breakpoints[i]);
  if (p < 2) return 0.0;  // straight within each span
  // The control points of the first derivative, Q_i = p (P_i+1 - P_i) / (u_i+p+1 - u_i+1), then of
  // the second, R_i = (p - 1) (Q_i+1 - Q_i) / (u_i+p+1 - u_i+2); a zero knot distance belongs to a
  // basis function that is zero everywhere.
  std::vector<Vector3> first(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double d = knots_[i + p + 1] - knots_[i + 1];
    first[i] =
        d > 0 ? (control_points_[i + 1] - control_points_[i]) * (static_cast<double>(p) / d) : Vector3{};
  }
  double largest = 0.0;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    const double d = knots_[i + p + 1] - knots_[i + 2];
    if (!(d > 0)) continue;
    largest =
        std::max(largest, korvidan::length((first[i + 1] - first[i]) * (static_cast<double>(p - 1) / d)));
  }
  const double h = longest / static_cast<double>(std::max<std::size_t>(pieces, 1));
  const double bound = largest * h * h / 8;
  return std::isnan(bound) ? std::numeric_limits<double>::infinity() : bound;
}

std::vector<Vector3> NurbsCurve::sample(double tolerance, std::size_t most_points, WorkBudget* work) const {
  if (!(std::isfinite(tolerance) && tolerance > 0.0)) tolerance = std::numbers::pi / 24;
  tolerance = std::min(tolerance, std::numbers::pi / 2);
  const std::vector<double> breakpoints = this->breakpoints();

  std::vector<Vector3> out;
  Sampling sampling(tolerance, most_points, work, out);
  sampling.forms.steps += knots_.size();  // the breakpoints
  sampling.append(point_in(sampling.forms, breakpoints.front()));
  for (std::size_t i = 0; i + 1 < breakpoints.size() && sampling.charge(); ++i) {
    const double u0 = breakpoints[i];
    const double u1 = breakpoints[i + 1];
    // A span of no length, or one whose control points coincide, is a single point: its turning
    // cannot be judged (every derivative is zero), and splitting it to the depth limit would give
    // 65,536 pieces of no length.
    if (!(u1 > u0)) continue;
    if (sampling.made() >= most_points || collapsed_span(u0)) {
      sampling.append(point_in(sampling.forms, u1));
    } else {
      subdivide_span(sampling, u0, u1, 0, nullptr);
    }
  }
  return out;
}

}  // namespace orvane::nurbs
