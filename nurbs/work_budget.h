#pragma once

// A share of the scene build's work meter, handed to a computation that cannot see the build (the
// sampling of a curve, the boundary of a hatch): the steps it may take and the steps it took. A
// computation takes its steps as it goes and stops once it has taken more than it may; its caller
// then charges the meter with what was taken, which spends the meter exactly when the share was
// overdrawn.

#include <cstdint>

namespace orvane::nurbs {

struct WorkBudget {
  uint64_t allowed = UINT64_MAX;
  uint64_t taken = 0;  // saturates at UINT64_MAX

  // Takes n steps; false once more than allowed have been taken.
  bool take(uint64_t n) {
    taken = n > UINT64_MAX - taken ? UINT64_MAX : taken + n;
    return taken <= allowed;
  }
  bool spent() const { return taken > allowed; }
};

}  // namespace orvane::nurbs
