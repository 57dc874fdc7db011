#include "nurbs/spline.h"

#include <cmath>

namespace orvane::nurbs {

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
      HomogeneousPoint& q = points[j];
      const HomogeneousPoint& prev = points[j - 1];
      q.x = q.x * alpha + prev.x * (1.0 - alpha);
      q.y = q.y * alpha + prev.y * (1.0 - alpha);
      q.z = q.z * alpha + prev.z * (1.0 - alpha);
      q.w = q.w * alpha + prev.w * (1.0 - alpha);
    }
  }
  return points[p];
}

}  // namespace orvane::nurbs
