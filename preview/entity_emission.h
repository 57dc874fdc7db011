#pragma once

// Entity emission: one entity of the drawing becomes primitives of the scene. The entity is skipped
// when it is invisible or its layer is off or frozen; otherwise its pen (colour, scene layer, line
// weight) is resolved, it is drawn by kind, the caller's pen is put back, and with a clip window
// everything it produced is taken back again when none of it touches the window.
//
// Block references are expanded one MINSERT cell at a time, at most 32 levels deep, never a block
// inside itself. No copy of a block entity is made: a block is compiled once (block_program.h), and
// each copy walks its compiled entities through the product of the matrices of the references that
// place it (Placement), whatever their kind, taking the reference's layer where they are on layer
// "0" and its colour and line weight where they are ByBlock. Every cell draws every copy (a
// translation can bring into range a copy that drew nothing in another cell), each charged to the
// work meter as it is walked and drawn, and no further copy is made once the build is cut (the
// meter spent, or a cap of the scene budget reached). Under a clip window, copies that lie wholly
// outside it by the box of what their block draws (found once a build, with how far its texts
// reach) are passed over before they are drawn, once the block's layers have their places among
// the scene's and the drawn extents pass every side of the window the copies reach beyond: the
// scene, and what the build reports, are what drawing them and taking them back would leave. So
// are the runs of an array's cells that its placement shows cannot meet the window, each asked
// once, and within a copy that reaches into the window, the entities whose boxes lie so, found
// through a hierarchy of the boxes of its block's entities (ReachTree, block_program.h); what is
// drawn keeps its order. A spline of a block is cut once per tolerance class and its points mapped
// by each copy; a hatch's boundary, rings and pattern are made once; what else a copy draws is
// mapped from its record. A cell or a reference whose placement is not finite draws nothing and
// costs a few steps, its attributes included.
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "nurbs/nurbs.h"
#include "preview/primitives.h"
#include "preview/scene_builder.h"

namespace korvidan {
struct Entity;
struct Spline;
}  // namespace korvidan

namespace orvane::preview {

inline constexpr uint64_t kMaxBlockDepth = 32;

// An entity outside any block, drawn through `t` (the scene builder's is the identity).
void emit_entity(SceneBuilder& builder, const korvidan::Entity& entity, const Affine2& t, uint64_t depth);

// A SPLINE: sampled from its control data when that is usable (0 < degree < control points), else
// from the curve through its fit points (see nurbs/fit_points.h); what cannot be interpolated (one
// distinct fit point, values that are not finite) gets eight straight pieces between each pair of
// its fit points (or control points). Its points are world points, drawn through the placement.
void emit_spline(SceneBuilder& builder, const Placement& t, const korvidan::Spline& spline);

// Whether a spline is drawn from its control data: 0 < degree < control points.
bool uses_control_points(const korvidan::Spline& spline);
// The curve of a spline drawn from its control data, as emit_spline samples it; none when the curve
// cannot be made or no point of it would be finite.
std::optional<nurbs::NurbsCurve> control_point_curve(const korvidan::Spline& spline);

// The curves through the fit points of the drawing's splines that are stored by their fit points
// alone, each interpolated once per build, by the drawing's spline record; none where the points
// cannot be interpolated.
struct FitPointCurves {
  // unkeyed-hash: keyed by address
  std::unordered_map<const korvidan::Spline*, std::optional<nurbs::NurbsCurve>> by_spline;

  // The curve of the spline, interpolated on first request with its solve taken from `work`; null
  // when there is none (or the budget did not hold the solve).
  const nurbs::NurbsCurve* of(const korvidan::Spline& spline, nurbs::WorkBudget& work);
};

}  // namespace orvane::preview
