#include "nurbs/spline.h"

#include <cmath>

namespace orvane::nurbs {
namespace {

// q alpha + prev (1 - alpha), in place.
void blend(HomogeneousPoint& q, const HomogeneousPoint& prev, double alpha) {
  q.x = q.x * alpha + prev.x * (1.0 - alpha);
  q.y = q.y * alpha + prev.y * (1.0 - alpha);
  q.z = q.z * alpha + prev.z * (1.0 - alpha);
  q.w = q.w * alpha + prev.w * (1.0 - alpha);
}

}  // namespace

std::size_t knot_span(std::span<const double> knots, std::size_t degree, std::size_t n, double t) {
  if (t >= knots[n]) return n - 1;
  std::size_t low = degree;
  std::size_t high = n;
  while (high - low > 1) {
    const std::size_t mid = (low + high) / 2;
    if (knots[mid] > t) {
      high = mid;
    } else {
      low = mid;
    }
  }
  return low;
}

HomogeneousPoint de_boor(std::size_t degree, std::span<const double> knots, std::size_t span, double t,
                         std::span<HomogeneousPoint> points) {
  const std::size_t p = degree;
  for (std::size_t r = 1; r <= p; ++r) {
    for (std::size_t j = p; j >= r; --j) {
      const double left = knots[span - p + j];
      const double denominator = knots[span + j + 1 - r] - left;
      const double alpha = std::fabs(denominator) < 1e-15 ? 0.0 : (t - left) / denominator;
      blend(points[j], points[j - 1], alpha);
    }
  }
  return points[p];
}

void bezier_form(std::size_t degree, std::span<const double> knots, std::size_t span,
                 std::span<HomogeneousPoint> points, std::span<HomogeneousPoint> scratch) {
  const std::size_t p = degree;
  const std::size_t s = span;
  const double a = knots[s];
  const double b = knots[s + 1];
  // The de Boor triangle at a: after level r its last point is the control point p - r of the span
  // with a inserted p times (the points before it are those of the span's left neighbour).
  scratch[p] = points[p];
  for (std::size_t r = 1; r <= p; ++r) {
    for (std::size_t j = p; j >= r; --j) {
      const double left = knots[s - p + j];
      blend(points[j], points[j - 1], (a - left) / (knots[s + j + 1 - r] - left));
    }
    scratch[p - r] = points[p];
  }
  // Those points over the knots a (p times), knots[s + 1 ..]: the triangle at b leaves, as its first
  // point of each level r, the Bezier point r; later levels do not touch it again.
  for (std::size_t r = 1; r <= p; ++r) {
    for (std::size_t j = p; j >= r; --j)
      blend(scratch[j], scratch[j - 1], (b - a) / (knots[s + 1 + j - r] - a));
  }
  // Each Bezier point times its binomial coefficient, exact in doubles up to the highest degree.
  double coefficient = 1.0;
  for (std::size_t i = 0; i <= p; ++i) {
    const HomogeneousPoint& q = scratch[i];
    points[i] = {q.x * coefficient, q.y * coefficient, q.z * coefficient, q.w * coefficient};
    coefficient = coefficient * static_cast<double>(p - i) / static_cast<double>(i + 1);
  }
}

HomogeneousPoint bernstein_sum(std::span<const HomogeneousPoint> scaled, double u) {
  const std::size_t p = scaled.size() - 1;
  const bool low = u <= 0.5;
  const double ratio = low ? u / (1.0 - u) : (1.0 - u) / u;
  const double base = low ? 1.0 - u : u;
  // Low: the sum of c_i ratio^i times (1 - u)^p, from the highest term down; high: of
  // c_i ratio^(p - i) times u^p, from the lowest term up.
  HomogeneousPoint sum = scaled[low ? p : 0];
  double scale = 1.0;
  for (std::size_t k = 1; k <= p; ++k) {
    const HomogeneousPoint& c = scaled[low ? p - k : k];
    sum = {sum.x * ratio + c.x, sum.y * ratio + c.y, sum.z * ratio + c.z, sum.w * ratio + c.w};
    scale *= base;
  }
  return {sum.x * scale, sum.y * scale, sum.z * scale, sum.w * scale};
}

}  // namespace orvane::nurbs
