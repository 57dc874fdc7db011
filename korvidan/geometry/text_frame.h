#pragma once

// Where the glyphs of a single-line text lie in its plane, and the same after any linear map of the
// plane: a height, a baseline direction, a width factor that is negative for mirrored glyphs, and
// a slant. A map that mirrors, stretches unevenly or shears a text is taken in whole this way; the
// height follows the text's own up axis and the width factor the ratio of its baseline axis to it.

#include <cstdint>
#include <optional>

#include "korvidan/geometry/vector.h"

namespace korvidan {

// Text generation flags of TEXT, ATTRIB and ATTDEF.
inline constexpr uint16_t kTextBackward = 2;    // mirrored along the baseline
inline constexpr uint16_t kTextUpsideDown = 4;  // mirrored across the baseline

// The images of the two glyph axes: `along` of one text height along the baseline of the glyphs
// (width factor and mirror included), `up` of one text height up a glyph (slant included).
struct GlyphAxes {
  Vector2 along;
  Vector2 up;
};

// A text's glyph axes from its record values: height, rotation (radians), width factor, oblique
// angle (radians) and the generation flags, of which only the two mirror bits count.
GlyphAxes glyph_axes(double height, double rotation, double width_factor, double oblique_angle,
                     uint16_t generation_flags);

// The glyph axes taken apart again. The baseline is a unit vector; the height is the distance of
// the glyph tops from the baseline, always above 0; the width factor is negative when the glyphs
// are mirrored, that is when they read against `baseline` with their tops on its left.
struct TextFrame {
  double height = 1.0;
  Vector2 baseline{1, 0};
  double width_factor = 1.0;
  double oblique_angle = 0.0;
};

// None when the axes are not finite or are parallel (a text flattened to a line). A slant below
// 1e-12 (the tangent of the oblique angle) counts as none: it is what rounding leaves.
std::optional<TextFrame> text_frame_of(const GlyphAxes& axes);

// The angle of `direction` counted on from `reference`: reference plus the turn, in (-pi, pi], from
// the direction of `reference` to `direction`. Counting on rather than taking the angle afresh keeps
// a rotation that a map does not turn as it was stored (4 stays 4, not 4 - 2 pi).
double continued_angle(double reference, Vector2 direction);

}  // namespace korvidan
