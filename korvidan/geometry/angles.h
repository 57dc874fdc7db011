#pragma once

// Angles in radians that the entity operations and the preview share.

#include <cmath>
#include <numbers>

namespace korvidan {

inline constexpr double kTwoPi = 2 * std::numbers::pi;   // a full turn
inline constexpr double kHalfPi = std::numbers::pi / 2;  // a quarter turn

// The sweep of an arc drawn counter-clockwise from the angle `start` to the angle `end`: end - start,
// a turn added when that is negative, so that equal angles give 0 and an end one whole turn on from
// the start gives the whole circle. Angles further apart than a turn count modulo a turn (an arc from
// 10 to 400 degrees sweeps 30 degrees): an arc never sweeps more than once round. An end that lies a
// whole turn on within 1e-10 (the rounding of start + 2 pi) is a whole turn. NaN stays NaN.
inline double arc_sweep(double start, double end) {
  constexpr double kTurnRounding = 1e-10;
  double sweep = end - start;
  if (sweep < 0) sweep += kTwoPi;
  if (sweep > kTwoPi) return sweep - kTwoPi <= kTurnRounding ? kTwoPi : std::fmod(sweep, kTwoPi);
  if (sweep < 0) {
    if (sweep >= -kTurnRounding) return 0.0;
    const double r = std::fmod(sweep, kTwoPi);
    return r < 0 ? r + kTwoPi : r;
  }
  return sweep;
}

// The end angle of an arc that starts at `start` and sweeps `sweep` (from arc_sweep): start + sweep,
// brought back by a turn when that passes a half turn and the arc is not a whole turn, so that an
// arc whose start lies in (-pi, pi] ends there too (a half turn of an arc from 0 to pi/2 ends at
// -pi/2, not 3 pi/2). A whole turn ends a turn after its start, which is what keeps it whole.
inline double arc_end(double start, double sweep) {
  const double end = start + sweep;
  return sweep < kTwoPi && end > std::numbers::pi ? end - kTwoPi : end;
}

}  // namespace korvidan
