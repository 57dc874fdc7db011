#include "preview/curve_tally.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

#include "korvidan/support/saturating.h"
#include "preview/primitives.h"

namespace orvane::preview {

uint64_t arc_pieces_by_size(double tolerance, double radius, double sweep, uint64_t fixed) {
  const double turn = std::fabs(sweep);
  if (!std::isfinite(turn) || std::isnan(radius)) return fixed;
  const uint64_t least =
      std::max<uint64_t>(4, static_cast<uint64_t>(std::ceil(8 * std::min(turn, kTwoPi) / kTwoPi)));
  uint64_t n = 1;
  if (std::fabs(radius) > tolerance) {
    // r (1 - cos(step / 2)) = 2 r sin^2(step / 4) = tolerance
    const double step = 4 * std::asin(std::sqrt(tolerance / (2 * std::fabs(radius))));
    n = step > 0 ? piece_count(turn / step) : UINT64_MAX;
  }
  return std::min(fixed, std::max(n, least));
}

uint64_t spline_span_pieces(double tolerance, double four_error) {
  if (!(four_error >= 0) || !(tolerance > 0)) return 0;
  if (four_error <= tolerance) return 4;
  // error(k) = four_error (4 / k)^2
  const double k = std::ceil(4 * std::sqrt(four_error / tolerance));
  if (!(k <= static_cast<double>(kMostSpanPieces))) return 0;
  const auto pieces = static_cast<uint64_t>(k);
  // Rounding may leave the error of k pieces a hair above the tolerance: one more then.
  const double error = four_error * 16 / static_cast<double>(pieces * pieces);
  return error <= tolerance ? pieces : pieces < kMostSpanPieces ? pieces + 1 : 0;
}

int32_t CurveTally::size_step(double size) {
  size = std::fabs(size);
  if (size == 0) return kNoSize;
  if (!std::isfinite(size)) return kUnknownSize;
  // log2 of a finite double lies within -1075 .. 1024: the step fits, short of the markers.
  return static_cast<int32_t>(std::ceil(std::log2(size) * kSizeStepsPerOctave));
}

double CurveTally::size_of(int32_t step) {
  if (step == kNoSize) return 0;
  if (step == kUnknownSize) return NAN;
  return std::exp2(static_cast<double>(step) / kSizeStepsPerOctave);
}

void CurveTally::add_arc(double radius, double sweep, uint64_t fixed, uint64_t count) {
  const double turn = std::fabs(sweep);
  Class c;
  c.kind = Kind::kArc;
  c.fixed = fixed;
  c.count = count;
  if (!std::isfinite(sweep)) {
    c.size = kUnknownSize;
  } else {
    c.size = std::isnan(radius) ? kUnknownSize : size_step(radius);
    // A sweep of more than a turn (an arc whose angles were never brought within one) is cut as
    // stored; past four million turns every count is held to its fixed one anyway.
    c.sweep = static_cast<uint32_t>(std::min(std::ceil(turn / kTwoPi * kSweepSteps), 4e9));
  }
  add(c);
}

void CurveTally::add_spline(double four_error, uint64_t spans) {
  Class c;
  c.kind = Kind::kSpline;
  c.fixed = spans;
  c.count = 1;
  c.size = std::isnan(four_error) ? kUnknownSize : size_step(four_error);
  add(c);
}

void CurveTally::add_scaled(const CurveTally& other, double stretch, uint64_t times) {
  if (times == 0) return;
  // Sizes grow with the stretch: the step moves by its octaves, rounded up.
  const double shift = std::ceil(std::log2(stretch) * kSizeStepsPerOctave);
  for (Class c : other.classes_) {
    c.count = korvidan::saturating_mul(c.count, times);
    if (c.size != kNoSize && c.size != kUnknownSize) {
      const double moved = static_cast<double>(c.size) + shift;
      if (std::isnan(moved) || moved >= static_cast<double>(kUnknownSize)) {
        c.size = kUnknownSize;
      } else if (moved <= static_cast<double>(kNoSize)) {
        c.size = kNoSize;
      } else {
        c.size = static_cast<int32_t>(moved);
      }
    }
    add(c);
  }
}

void CurveTally::add(const Class& c) {
  ++steps_;
  if (c.count == 0) return;
  classes_.push_back(c);
  if (classes_.size() >= 2 * merged_ + 1024) merge();
}

void CurveTally::merge() {
  auto key = [](const Class& c) { return std::tie(c.size, c.sweep, c.kind, c.fixed); };
  steps_ = korvidan::saturating_add(
      steps_, korvidan::saturating_mul(classes_.size(), std::bit_width(classes_.size())));
  std::sort(classes_.begin(), classes_.end(),
            [&](const Class& a, const Class& b) { return key(a) < key(b); });
  std::size_t out = 0;
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    if (out > 0 && classes_[out - 1].same_kind_as(classes_[i])) {
      classes_[out - 1].count = korvidan::saturating_add(classes_[out - 1].count, classes_[i].count);
    } else {
      classes_[out++] = classes_[i];
    }
  }
  classes_.resize(out);
  merged_ = out;
}

uint64_t CurveTally::pieces(const Class& c, double tolerance) {
  const double size = size_of(c.size);
  if (c.kind == Kind::kArc) {
    if (c.size == kUnknownSize) return c.fixed;
    return arc_pieces_by_size(tolerance, size, static_cast<double>(c.sweep) / kSweepSteps * kTwoPi, c.fixed);
  }
  // A spline sampled by its turning is counted at the most pieces a span cut by size takes.
  const uint64_t per_span = spline_span_pieces(tolerance, size);
  return korvidan::saturating_mul(c.fixed, per_span == 0 ? kMostSpanPieces : per_span);
}

uint64_t CurveTally::segments_at(double tolerance) const {
  steps_ = korvidan::saturating_add(steps_, classes_.size());
  uint64_t total = 0;
  for (const Class& c : classes_) {
    total = korvidan::saturating_add(total, korvidan::saturating_mul(c.count, pieces(c, tolerance)));
  }
  return total;
}

double CurveTally::finest_tolerance(uint64_t straight, uint64_t target, double coarsest) {
  merge();
  auto fits = [&](double tolerance) {
    return straight <= target && segments_at(tolerance) <= target - straight;
  };
  if (!(coarsest > 0) || !std::isfinite(coarsest) || !fits(coarsest)) return coarsest;
  // The segments fall as the tolerance grows: bisect its exponent below the coarsest, to a 64th of
  // an octave.
  double fitting = 0;    // octaves below the coarsest known to fit
  double too_fine = 40;  // octaves below the coarsest known not to fit, or the floor
  if (fits(std::ldexp(coarsest, -40))) return std::ldexp(coarsest, -40);
  while (too_fine - fitting > 1.0 / kSizeStepsPerOctave) {
    const double mid = (fitting + too_fine) / 2;
    if (fits(coarsest * std::exp2(-mid))) {
      fitting = mid;
    } else {
      too_fine = mid;
    }
  }
  return coarsest * std::exp2(-fitting);
}

}  // namespace orvane::preview
