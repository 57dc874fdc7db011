#pragma once

// Sums and products of sizes and counts that stop at the largest value instead of wrapping, for
// totals over data from a file that only need to be compared with a limit.

#include <cstdint>
#include <limits>

namespace korvidan {

inline constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();

constexpr uint64_t saturating_add(uint64_t a, uint64_t b) { return b > kSaturated - a ? kSaturated : a + b; }

constexpr uint64_t saturating_mul(uint64_t a, uint64_t b) {
  return a != 0 && b > kSaturated / a ? kSaturated : a * b;
}

}  // namespace korvidan
