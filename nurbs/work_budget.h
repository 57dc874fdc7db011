#pragma once

// A share of the scene build's work meter, handed to a computation that cannot see the build (the
// sampling of a curve, the boundary of a hatch): the steps it may take and the steps it took. A
// computation takes its steps as it goes and stops once it has taken more than it may; its caller
// then charges the meter with what was taken, which spends the meter exactly when the share was
// overdrawn.

#include <cstdint>

namespace orvane::nurbs {

// The arithmetic of curves is counted finer than the meter's steps: in units of one multiply-add of a
// point (four values, with its weight), which take about a nanosecond. So many of them make a step
// of the meter, whose steps (a byte hashed, a segment stored, a hatch crossing found) take some 4 to
// 23 nanoseconds; counted one to one, a curve of high degree would spend a build's allowance in a
// hundredth of the time that the allowance stands for.
inline constexpr uint64_t kUnitsPerStep = 8;

struct WorkBudget {
  uint64_t allowed = UINT64_MAX;
  uint64_t taken = 0;  // saturates at UINT64_MAX
  uint64_t units = 0;  // units of curve arithmetic not yet taken as a whole step

  // Takes n steps; false once more than allowed have been taken.
  bool take(uint64_t n) {
    taken = n > UINT64_MAX - taken ? UINT64_MAX : taken + n;
    return taken <= allowed;
  }
  // Takes n units of curve arithmetic, a step for each kUnitsPerStep of them.
  bool take_units(uint64_t n) {
    const uint64_t all = n > UINT64_MAX - units ? UINT64_MAX : units + n;
    units = all % kUnitsPerStep;
    return take(all / kUnitsPerStep);
  }
  bool spent() const { return taken > allowed; }
};

}  // namespace orvane::nurbs
