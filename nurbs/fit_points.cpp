#include "nurbs/fit_points.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "nurbs/spline.h"

namespace orvane::nurbs {
namespace {

// One equation of the system: coefficients of consecutive control points from `first`, and the
// point the combination must give.
struct Row {
  std::size_t first = 0;
  std::vector<double> coefficients;
  Vector3 value;
};

// The p + 1 basis functions that can be non-zero at t, of control points span - p .. span
// (the triangular scheme of Cox and de Boor).
std::vector<double> basis_functions(const std::vector<double>& knots, std::size_t p, std::size_t span,
                                    double t) {
  std::vector<double> n(p + 1, 0.0);
  std::vector<double> left(p + 1, 0.0);
  std::vector<double> right(p + 1, 0.0);
  n[0] = 1.0;
  for (std::size_t j = 1; j <= p; ++j) {
    left[j] = t - knots[span + 1 - j];
    right[j] = knots[span + j] - t;
    double saved = 0.0;
    for (std::size_t r = 0; r < j; ++r) {
      const double denominator = right[r + 1] + left[j - r];
      const double temp = denominator != 0.0 ? n[r] / denominator : 0.0;
      n[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    n[j] = saved;
  }
  return n;
}

Row interpolation_row(const std::vector<double>& knots, std::size_t p, std::size_t n, double t, Vector3 q) {
  const std::size_t span = knot_span(knots, p, n, t);
  return {span - p, basis_functions(knots, p, span, t), q};
}

// Solves the banded system by Gaussian elimination with partial pivoting; each row's coefficients
// lie within a band around its diagonal. None when a pivot vanishes or a value is not finite, or
// when `work` does not hold the work over the band (a unit a multiply-add of a row's coefficient and
// point): for each column, its row laid out (2 below + above + 1 values), its pivot sought among
// the `below` rows under it, each of those rows reduced over below + above + 1 columns and its point,
// and its value substituted back over below + above columns.
std::optional<std::vector<Vector3>> solve_banded(const std::vector<Row>& rows, WorkBudget* work) {
  const std::size_t n = rows.size();
  std::size_t below = 0;  // how far left of the diagonal a row reaches
  std::size_t above = 0;  // and how far right
  for (std::size_t i = 0; i < n; ++i) {
    const Row& r = rows[i];
    const std::size_t last = r.first + r.coefficients.size() - 1;
    if (last >= n) return std::nullopt;
    if (r.first < i) below = std::max(below, i - r.first);
    if (last > i) above = std::max(above, last - i);
  }
  const uint64_t band = uint64_t{below} + above;
  const uint64_t per_column = (band + below + 1) + below + uint64_t{below} * (band + 2) + band;
  if (work != nullptr && !work->take_units(per_column * n)) return std::nullopt;
  // Row i keeps columns i - below .. i + below + above: pivoting moves rows up by at most `below`,
  // which widens the upper band by as much.
  const std::size_t width = 2 * below + above + 1;
  std::vector<double> a(n * width, 0.0);
  std::vector<Vector3> b(n);
  auto at = [&](std::size_t i, std::size_t column) -> double& { return a[i * width + (column + below - i)]; };
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < rows[i].coefficients.size(); ++k)
      at(i, rows[i].first + k) = rows[i].coefficients[k];
    b[i] = rows[i].value;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t lowest = std::min(n - 1, k + below);
    const std::size_t rightmost = std::min(n - 1, k + below + above);
    std::size_t pivot = k;
    for (std::size_t r = k + 1; r <= lowest; ++r) {
      if (std::fabs(at(r, k)) > std::fabs(at(pivot, k))) pivot = r;
    }
    const double diagonal = at(pivot, k);
    if (!std::isfinite(diagonal) || diagonal == 0.0) return std::nullopt;
    if (pivot != k) {
      for (std::size_t c = k; c <= rightmost; ++c) std::swap(at(pivot, c), at(k, c));
      std::swap(b[pivot], b[k]);
    }
    for (std::size_t r = k + 1; r <= lowest; ++r) {
      const double factor = at(r, k) / diagonal;
      if (factor == 0.0) continue;
      for (std::size_t c = k; c <= rightmost; ++c) at(r, c) -= factor * at(k, c);
      b[r] = b[r] - b[k] * factor;
    }
  }
  std::vector<Vector3> x(n);
  for (std::size_t k = n; k-- > 0;) {
    Vector3 sum = b[k];
    const std::size_t rightmost = std::min(n - 1, k + below + above);
    for (std::size_t c = k + 1; c <= rightmost; ++c) sum = sum - x[c] * at(k, c);
    x[k] = sum * (1.0 / at(k, k));
    if (!std::isfinite(x[k].x) || !std::isfinite(x[k].y) || !std::isfinite(x[k].z)) return std::nullopt;
  }
  return x;
}

bool finite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The unit direction of a stored tangent, or none when it is not set.
std::optional<Vector3> tangent_direction(Vector3 t) {
  const double length = std::hypot(t.x, t.y, t.z);
  if (!std::isfinite(length) || !(length > 1e-12)) return std::nullopt;
  return t * (1.0 / length);
}

// Zero second derivative at the start of a clamped curve of degree p: (P2 - P1) / b = (P1 - P0) / a.
// At the end the same, mirrored.
Row no_bending_row(const std::vector<double>& knots, std::size_t p, std::size_t n, bool at_start) {
  if (at_start) {
    const double a = knots[p + 1] - knots[1];
    const double b = knots[p + 2] - knots[2];
    return {0, {1.0 / a, -(1.0 / a + 1.0 / b), 1.0 / b}, {}};
  }
  const double a = knots[n + p - 1] - knots[n - 1];
  const double b = knots[n + p - 2] - knots[n - 2];
  return {n - 3, {1.0 / b, -(1.0 / a + 1.0 / b), 1.0 / a}, {}};
}

// The first derivative at an end of a clamped curve is p / (knot distance) times the difference of
// the two end control points.
Row tangent_row(const std::vector<double>& knots, std::size_t p, std::size_t n, bool at_start, Vector3 d) {
  if (at_start) return {0, {-1.0, 1.0}, d * ((knots[p + 1] - knots[1]) / static_cast<double>(p))};
  return {n - 2, {-1.0, 1.0}, d * ((knots[n + p] - knots[n - 1]) / static_cast<double>(p))};
}

}  // namespace

std::optional<NurbsCurve> interpolate_fit_points(const FitPoints& fit, WorkBudget* work) {
  std::size_t p = fit.degree;
  if (p == 0 || p > kMaxDegree) return std::nullopt;
  std::vector<Vector3> q;
  for (const Vector3& point : fit.points) {
    if (!finite(point)) return std::nullopt;
    if (q.empty() || !(point == q.back())) q.push_back(point);
  }
  if (q.size() < 2) return std::nullopt;
  const std::size_t m = q.size() - 1;
  // The basis functions of each row: about p (p + 1) / 2 multiply-adds each, and as many divisions.
  if (work != nullptr && !work->take_units(uint64_t{q.size()} * (p + 1) * (p + 1))) return std::nullopt;

  // Parameters: 0, then one step per fit point.
  std::vector<double> u(m + 1, 0.0);
  double chords = 0.0;
  for (std::size_t k = 1; k <= m; ++k) {
    const Vector3 d = q[k] - q[k - 1];
    const double chord = std::hypot(d.x, d.y, d.z);
    chords += chord;
    double step = chord;
    if (fit.parameterisation == FitParameterisation::SquareRootChordLength) step = std::sqrt(chord);
    if (fit.parameterisation == FitParameterisation::Uniform) step = 1.0;
    u[k] = u[k - 1] + step;
    if (!std::isfinite(u[k]) || !(u[k] > u[k - 1])) return std::nullopt;
  }
  if (!std::isfinite(chords)) return std::nullopt;
  // A stored tangent is a direction: along chord-length parameters the curve advances by one unit of
  // length per unit of parameter, and other parameters keep that rate over the whole curve.
  const double rate = chords / u[m];
  const std::optional<Vector3> start = tangent_direction(fit.start_tangent);
  const std::optional<Vector3> end = tangent_direction(fit.end_tangent);

  std::vector<double> knots;
  std::vector<Row> rows;
  std::size_t n = 0;  // control points
  if (p == 1) {
    n = m + 1;
    knots.push_back(u[0]);
    knots.insert(knots.end(), u.begin(), u.end());
    knots.push_back(u[m]);
    for (std::size_t k = 0; k <= m; ++k) rows.push_back({k, {1.0}, q[k]});
  } else if (p == 3) {
    // Knots at the parameters; one condition more at each end: its tangent, or no bending.
    n = m + 3;
    knots.assign(4, u[0]);
    knots.insert(knots.end(), u.begin() + 1, u.end() - 1);
    knots.insert(knots.end(), 4, u[m]);
    rows.push_back({0, {1.0}, q[0]});
    rows.push_back(start ? tangent_row(knots, p, n, true, *start * rate) : no_bending_row(knots, p, n, true));
    for (std::size_t k = 1; k < m; ++k) rows.push_back(interpolation_row(knots, p, n, u[k], q[k]));
    rows.push_back(end ? tangent_row(knots, p, n, false, *end * rate) : no_bending_row(knots, p, n, false));
    rows.push_back({n - 1, {1.0}, q[m]});
  } else {
    // Knots averaged over the parameters, an end's parameter taken twice where its tangent is set.
    n = m + 1 + (start ? 1 : 0) + (end ? 1 : 0);
    p = std::min(p, n - 1);
    std::vector<double> t;
    if (start) t.push_back(u[0]);
    t.insert(t.end(), u.begin(), u.end());
    if (end) t.push_back(u[m]);
    knots.assign(p + 1, u[0]);
    for (std::size_t j = 1; j + p < n; ++j) {
      double sum = 0.0;
      for (std::size_t i = j; i < j + p; ++i) sum += t[i];
      knots.push_back(sum / static_cast<double>(p));
    }
    knots.insert(knots.end(), p + 1, u[m]);
    rows.push_back({0, {1.0}, q[0]});
    if (start && p > 1) rows.push_back(tangent_row(knots, p, n, true, *start * rate));
    for (std::size_t k = 1; k < m; ++k) rows.push_back(interpolation_row(knots, p, n, u[k], q[k]));
    if (end && p > 1) rows.push_back(tangent_row(knots, p, n, false, *end * rate));
    rows.push_back({n - 1, {1.0}, q[m]});
    if (rows.size() != n) return std::nullopt;
  }

  std::optional<std::vector<Vector3>> control_points = solve_banded(rows, work);
  if (!control_points) return std::nullopt;
  return NurbsCurve::create(p, std::move(*control_points), std::move(knots), std::nullopt);
}

}  // namespace orvane::nurbs
