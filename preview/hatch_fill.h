#pragma once

// A HATCH as preview primitives: a solid hatch becomes one fill whose rings are its boundary loops
// (rings of 1025 points or more simplified first); a pattern hatch becomes its pattern lines,
// clipped to the loops by the even-odd rule and broken into dashes: every line of every family and
// every dash of every span, however many. No outline is drawn. A dashed pattern line none of whose
// dashes can draw is passed over; a family is swept over the lines that cross its loops alone,
// stepping over the empty lines between them however many, and the dashes of a line are walked by
// their drawable dashes alone, so that the walk costs what it draws. The boundary, the lines, their
// crossings and their dashes are charged to the build's work meter, and every piece where it enters
// the scene as any segment is; once the meter is spent the hatch stops where it is, and the scene
// says it was cut.

#include <vector>

#include "korvidan/geometry/vector.h"
#include "nurbs/work_budget.h"
#include "preview/primitives.h"
#include "preview/scene_builder.h"

namespace korvidan {
struct Hatch;
}

namespace orvane::preview {

// The loops and the pattern lie in the plane of the hatch's normal at its elevation, drawn through
// the placement's map of that plane.
void hatch_fill(SceneBuilder& builder, const Placement& p, const korvidan::Hatch& hatch);

// The box, in the hatch's plane (object x and y), of every point that a hatch of a block draws
// through any placement: of its solid rings or its pattern pieces, made and kept for its copies on
// first request as hatch_fill makes them (the work of one walk over them charged). False where the
// build was cut before they were made.
bool block_hatch_box(SceneBuilder& builder, const korvidan::Hatch& hatch, SceneBox& box);

// A ring of 1025 points or more reduced by repeated Ramer-Douglas-Peucker passes until it has fewer
// than 1025 points or the tolerance reaches a ten-thousandth of its diagonal; smaller rings as they
// are. Every point measured is taken from `work` when given; once it is overdrawn the ring is
// reduced to its first and last points.
std::vector<korvidan::Vector2> simplify_ring(const std::vector<korvidan::Vector2>& ring,
                                             nurbs::WorkBudget* work = nullptr);

}  // namespace orvane::preview
