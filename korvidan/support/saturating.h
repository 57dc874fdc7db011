#pragma once

// Sums of sizes and counts that stop at the largest value instead of wrapping, for totals over data
// from a file that only need to be compared with a limit.

#include <cstdint>
#include <limits>

namespace korvidan {

constexpr uint64_t saturating_add(uint64_t a, uint64_t b) {
  return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace korvidan
