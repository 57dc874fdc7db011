#pragma once

// The boundary paths of a hatch as closed polygon loops in the hatch's own plane: every edge is cut
// into a piece (a point list), the pieces of a path are joined end to end, nearest end points
// first, into chains, and the chains become loops. A path that gives fewer than three chains is
// joined once more without a distance limit into a single loop.

#include <cstdint>
#include <span>
#include <vector>

#include "korvidan/entities/hatch.h"
#include "korvidan/geometry/vector.h"
#include "nurbs/work_budget.h"

namespace orvane::preview {

using HatchLoop = std::vector<korvidan::Vector2>;

// Loops of at least three points before closing, each closed (its last point equals its first or
// lies within 1e-7 of it), the loops of all paths in path order. Paths with the text-box bit (8) or
// the bit of value 32 are skipped.
//
// `point_allowance`, when given, is what the build's budget still allows: every point that the
// edges are cut into is taken from it, and once it is used up the remaining edges give none (a
// small drawing of many degenerate spline edges could otherwise ask for billions of points).
// `work`, when given, is the build's work meter's share: every edge, point, search for the nearest
// piece and point of a loop is taken from it, and once it is overdrawn the loops made so far are
// returned (the caller, seeing the share overdrawn, stops the build). The points are held once per
// stage that needs them: by the pieces of a path, then by its loops; its chains name their pieces.
std::vector<HatchLoop> hatch_boundary_loops(std::span<const korvidan::HatchBoundaryPath> paths,
                                            uint64_t* point_allowance = nullptr,
                                            nurbs::WorkBudget* work = nullptr);

// The piece of one edge: a line's two ends, an arc's n + 1 points (one piece per pi/32 of its
// sweep, 8 to 128), a spline's samples (a point equal to the one before it left out, a span whose
// control points coincide one point) or fit points, a polyline's vertices and bulge arcs. A spline
// is sampled into at most about `most_points` points, its work taken from `work` when given.
std::vector<korvidan::Vector2> tessellate_hatch_edge(const korvidan::HatchEdge& edge,
                                                     uint64_t most_points = UINT64_MAX,
                                                     nurbs::WorkBudget* work = nullptr);

}  // namespace orvane::preview
