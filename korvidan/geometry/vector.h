#pragma once

// Points and directions: `Vector3` and the plane's `Vector2`, with the arithmetic, dot and cross
// products and lengths that every record and operation uses.

#include <cmath>

namespace korvidan {

// A point or a direction in three dimensions; nothing in the type tells the two apart.
struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vector3 operator*(Vector3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector3 operator*(double s, Vector3 a) { return a * s; }
  friend constexpr bool operator==(Vector3 a, Vector3 b) = default;
};

// A point in the plane: polyline and hatch vertices, bulge segment ends.
struct Vector2 {
  double x = 0.0;
  double y = 0.0;

  friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vector2 operator*(Vector2 a, double s) { return {a.x * s, a.y * s}; }
  friend constexpr bool operator==(Vector2 a, Vector2 b) = default;
};

constexpr double dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr double dot(Vector2 a, Vector2 b) {
  return a.x * b.x + a.y * b.y;
}

constexpr Vector3 cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr double length_squared(Vector3 v) { return dot(v, v); }
inline double length(Vector3 v) { return std::sqrt(length_squared(v)); }

// Whether every coordinate is a finite number (neither infinite nor NaN).
inline bool all_finite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The vector divided by its length when its squared length is positive; a zero vector (and one
// with a NaN coordinate) is returned as it is.
inline Vector3 normalized_or_same(Vector3 v) {
  const double s = length_squared(v);
  return s > 0.0 ? v * (1.0 / std::sqrt(s)) : v;
}

}  // namespace korvidan
