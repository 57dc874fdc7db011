#pragma once

// Angles in radians that the entity operations and the preview share.

#include <numbers>

namespace korvidan {

inline constexpr double kTwoPi = 2 * std::numbers::pi;   // a full turn
inline constexpr double kHalfPi = std::numbers::pi / 2;  // a quarter turn

}  // namespace korvidan
