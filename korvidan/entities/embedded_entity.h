#pragma once

// EmbeddedEntity: an entity that another record carries as a bare DWG-encoded bit string (surface
// profiles and paths, solid-history data, proxy data), decoded into a free-standing record of one
// of the curve kinds, or kept undecoded.

#include <cstdint>
#include <variant>
#include <vector>

#include "korvidan/entities/curves.h"
#include "korvidan/entities/polylines.h"

namespace korvidan {

// The bit string of an embedded entity that was not decoded: its DWG type code, bit count and
// bytes.
struct UndecodedEntity {
  uint16_t type_code = 0;
  uint64_t bit_count = 0;
  std::vector<uint8_t> bytes;
};

enum class EmbeddedEntityKind : uint8_t {
  Point = 0,
  Line = 1,
  Arc = 2,
  Circle = 3,
  Ellipse = 4,
  Spline = 5,
  LwPolyline = 6,
  Ray = 7,
  XLine = 8,
  Undecoded = 9,
};

// The alternative's index is its EmbeddedEntityKind; RAY and XLINE share the Ray record.
using EmbeddedEntity =
    std::variant<Point, Line, Arc, Circle, Ellipse, Spline, LwPolyline, Ray, Ray, UndecodedEntity>;

}  // namespace korvidan
