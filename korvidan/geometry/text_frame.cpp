#include "korvidan/geometry/text_frame.h"

#include <cmath>

namespace korvidan {

namespace {

double dot2(Vector2 a, Vector2 b) {
  return a.x * b.x + a.y * b.y;
}

double cross2(Vector2 a, Vector2 b) {
  return a.x * b.y - a.y * b.x;
}

bool finite2(Vector2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

GlyphAxes glyph_axes(double height, double rotation, double width_factor, double oblique_angle,
                     uint16_t generation_flags) {
  const Vector2 x{std::cos(rotation), std::sin(rotation)};
  const Vector2 y{-x.y, x.x};
  const double mirror_x = (generation_flags & kTextBackward) != 0 ? -1.0 : 1.0;
  const double mirror_y = (generation_flags & kTextUpsideDown) != 0 ? -1.0 : 1.0;
  return {x * (height * mirror_x * width_factor), (x * std::tan(oblique_angle) + y) * (height * mirror_y)};
}

std::optional<TextFrame> text_frame_of(const GlyphAxes& axes) {
  const Vector2 a = axes.along;
  const Vector2 b = axes.up;
  if (!finite2(a) || !finite2(b)) return std::nullopt;
  const double along = std::hypot(a.x, a.y);
  if (!(along > 0.0)) return std::nullopt;
  // Mirrored glyphs have their tops on the right of their baseline axis: the frame's baseline then
  // runs the other way, so that the tops stay on its left, and the width factor turns negative.
  const double sign = cross2(a, b) < 0.0 ? -1.0 : 1.0;
  TextFrame f;
  f.baseline = a * (sign / along);
  const Vector2 up{-f.baseline.y, f.baseline.x};
  f.height = dot2(b, up);
  if (!(f.height > 0.0) || !std::isfinite(f.height)) return std::nullopt;
  f.width_factor = sign * along / f.height;
  // Rounding leaves a slant of a few 1e-17 on a text that has none; one below 1e-12 is none.
  const double slant = dot2(b, f.baseline) / f.height;
  f.oblique_angle = std::fabs(slant) < 1e-12 ? 0.0 : std::atan(slant);
  if (!std::isfinite(f.width_factor)) return std::nullopt;
  return f;
}

double continued_angle(double reference, Vector2 direction) {
  const Vector2 r{std::cos(reference), std::sin(reference)};
  return reference + std::atan2(cross2(r, direction), dot2(r, direction));
}

}  // namespace korvidan
