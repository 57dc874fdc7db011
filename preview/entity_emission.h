#pragma once

// Entity emission: one entity of the drawing becomes primitives of the scene. The entity is skipped
// when it is invisible or its layer is off or frozen; otherwise its pen (colour, scene layer, line
// weight) is resolved, it is drawn by kind, the caller's pen is put back, and with a clip window
// everything it produced is taken back again when none of it touches the window. Block references
// are expanded through explode_insert one MINSERT cell at a time, at most 32 levels deep, never a
// block inside itself, and within the build's budget of block-entity copies.

#include <cstdint>

#include "preview/primitives.h"
#include "preview/scene_builder.h"

namespace korvidan {
struct Entity;
struct Spline;
}  // namespace korvidan

namespace orvane::preview {

inline constexpr uint64_t kMaxBlockDepth = 32;

void emit_entity(SceneBuilder& builder, const korvidan::Entity& entity, const Affine2& t, uint64_t depth);

// A SPLINE: sampled from its control data when that is usable (0 < degree < control points), else
// from the curve through its fit points (see nurbs/fit_points.h); what cannot be interpolated (one
// distinct fit point, values that are not finite) gets eight straight pieces between each pair of
// its fit points (or control points).
void emit_spline(SceneBuilder& builder, const Affine2& t, const korvidan::Spline& spline);

}  // namespace orvane::preview
