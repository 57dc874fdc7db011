#pragma once
// Comparisons with a tolerance for geometry tests.

#include <cmath>
#include <string>
#include <type_traits>
#include <variant>

#include <gtest/gtest.h>

#include "korvidan/entities/entity.h"
#include "korvidan/geometry/bounding_box.h"
#include "korvidan/geometry/vector.h"

namespace korvidan::testing {

inline constexpr double kTight = 1e-12;

inline ::testing::AssertionResult near(Vector3 got, Vector3 want, double tolerance = kTight) {
  if (std::fabs(got.x - want.x) <= tolerance && std::fabs(got.y - want.y) <= tolerance &&
      std::fabs(got.z - want.z) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not ("
                                       << want.x << ", " << want.y << ", " << want.z << ")";
}

inline ::testing::AssertionResult near(Vector2 got, Vector2 want, double tolerance = kTight) {
  return near(Vector3{got.x, got.y, 0}, Vector3{want.x, want.y, 0}, tolerance);
}

inline ::testing::AssertionResult near(const BoundingBox& got, const BoundingBox& want,
                                       double tolerance = kTight) {
  ::testing::AssertionResult lo = near(got.min, want.min, tolerance);
  if (!lo) return lo << " (minimum)";
  ::testing::AssertionResult hi = near(got.max, want.max, tolerance);
  if (!hi) return hi << " (maximum)";
  return ::testing::AssertionSuccess();
}

// The record of an entity, for kinds that share a record type too (RAY and XLINE, the modeler
// kinds).
// Only the kind indices whose record is R are looked at, so each R instantiates a few get_if calls
// instead of a visit over all 48 kinds (which made these tests slow to compile).
template <class R, std::size_t... I>
const R* find_record(const Entity& e, std::index_sequence<I...>) {
  const R* found = nullptr;
  ((found = found ? found : [&]() -> const R* {
     if constexpr (std::is_same_v<EntityRecord<I>, R>) {
       return e.get_if<I>();
     } else {
       return nullptr;
     }
   }()),
   ...);
  return found;
}

template <class R>
const R& record_of(const Entity& e) {
  const R* found = find_record<R>(e, std::make_index_sequence<kEntityKindCount>{});
  EXPECT_NE(found, nullptr);
  return *found;
}

}  // namespace korvidan::testing
