/*
 * Streams these types as readable text when an assertion fails. GoogleTest finds PrintTo by
 * argument-dependent lookup, so the overloads must stay in the namespace of their types.
 */
#pragma once

// Readable test failure output for the value types the entity tests compare.

#include <ostream>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

inline void PrintTo(const Vector3& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const Vector2& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ")";
}
// The kind goes through int because a uint8_t would be streamed as a character, not a number.
inline void PrintTo(const EntityColor& c, std::ostream* os) {
  *os << "EntityColor{kind " << int{static_cast<uint8_t>(c.kind)} << ", index " << int{c.index} << ", rgb "
      << int{c.r} << "/" << int{c.g} << "/" << int{c.b} << "}";
}
inline void PrintTo(const LineWeight& w, std::ostream* os) {
  *os << "LineWeight{kind " << static_cast<uint16_t>(w.kind) << ", value " << w.value << "}";
}

}  // namespace korvidan
