#pragma once

// A block compiled once for all its copies. Everything about a block entity that does not depend on
// the copy is resolved when the block is first referenced: which entities can show at all (not
// invisible, not on a layer that is off or frozen), their layers, the texts with their values
// converted, their styles and marks found and an MTEXT's lines resolved, the block of each reference
// the block holds and the attributes of that reference that can draw, the vertices a fitted
// polyline is drawn through. A copy then walks the compiled list through its placement and resolves
// per entity only what depends on it: the layer, colour and line weight its reference lends to
// entities on layer "0" or ByBlock, the visibility of that layer, and the clip test. What a copy
// costs is a constant per entity plus what it draws.
//
// Entities that draw nothing (of a kind the preview does not draw, a text that is empty, an
// attribute hidden by its flag) still give their layer its place among the scene's layers when the
// first copy meets them, as they always did; the copies after the first pass them over.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "preview/primitives.h"
#include "preview/scene_builder.h"
#include "preview/text_emission.h"

namespace korvidan {
struct BlockRecord;
struct Entity;
struct Insert;
}  // namespace korvidan

namespace orvane::preview {

// The pen an entity of a block is drawn with, as far as the block decides it: its layer (none when
// it lies on layer "0" and takes its reference's), and the record whose colour and line weight it
// takes (ByBlock: its reference's).
struct PenSource {
  ResolvedLayer* layer = nullptr;
  const korvidan::EntityCommon* common = nullptr;
};

// An attribute of a reference that lies in a block: its own pen (an attribute takes nothing from the
// reference) and its texts.
struct ProgramAttribute {
  PenSource pen;
  TextRange texts;
  bool draws = false;  // false: hidden by its flag, or empty; it only places its layer
};

// A reference that lies in a block: its block, found once (none when the drawing has no such block),
// and its attributes that are not invisible and lie on a layer that is shown.
struct ProgramInsert {
  const korvidan::Insert* insert = nullptr;
  const korvidan::BlockRecord* record = nullptr;
  std::vector<ProgramAttribute> attributes;
  std::vector<uint32_t> drawing;  // the attributes that draw, which the copies after the first walk
  bool draws = false;             // a block to expand, or an attribute that draws
  bool first_walked = false;      // a copy has met every attribute
};

struct ProgramEntity {
  const korvidan::Entity* entity = nullptr;  // its geometry, which every copy maps
  PenSource pen;
  TextRange texts;            // a TEXT's, an MTEXT's, an attribute's
  uint32_t insert = 0;        // a reference's, in BlockProgram::inserts
  uint32_t first_vertex = 0;  // a fitted polyline's vertices, in BlockProgram::vertices
  uint32_t vertex_count = 0;
  bool picked_vertices = false;
};

// Where the copies of a block draw, in the block's coordinates (found by entity_emission.cpp):
// every point a copy draws, and every box that the clip test or the drawn extents take of what it
// draws, lies within the image of `box` under the copy's placement grown by `reach` times the most
// the placement lengthens a vector, and by `floor`. Not `bounded` where the block holds what has no
// such bound known: a value that is not finite, a spline whose weights are not all above 0, a
// reference that nests the block in itself again, more than kMaxBlockDepth levels of references.
struct ProgramReach {
  bool bounded = false;
  SpaceBox box;
  double reach = 0.0;
  double floor = 0.0;
};

// The boxes of the entities a copy of a block draws, in a hierarchy split by where they lie, so that
// a copy that reaches into the clip window can pass over the entities that lie outside it however
// they are interleaved with the ones it keeps. Each node bounds its entities as ProgramReach bounds
// the whole copy: every point they draw lies within the image of `box` under the copy's placement,
// grown by `reach` times the most the placement lengthens a vector and by `floor`. Entities that
// draw nothing (an empty box) are in no node. A node's entities are order[first, first + count),
// its first child follows it and `second` is its second child (0 for a leaf).
struct ReachNode {
  SpaceBox box;
  double reach = 0.0;
  double floor = 0.0;
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t second = 0;
};

// No path from the root to a leaf is longer than this: a build splits by position for half of it,
// then by count, which halves what a node holds.
inline constexpr std::size_t kMaxReachTreeDepth = 64;

struct ReachTree {
  std::vector<ReachNode> nodes;    // the root first; none when the block has no tree
  std::vector<uint32_t> order;     // indices into BlockProgram::entities
  std::vector<uint32_t> gathered;  // the entities a copy draws, gathered by its walk
};

// The box of one entity that a copy draws, as ProgramReach takes it, in the block's coordinates.
struct EntityBox {
  uint32_t entity = 0;  // in BlockProgram::entities
  SpaceBox box;
  double reach = 0.0;
  double floor = 0.0;
};

// The tree over the boxes (none empty, every coordinate finite), in `tree`. A node is split across
// the longest side of the box of its entities' centres, at its middle or at the middle entity,
// whichever leaves the two halves less to reach; past half of kMaxReachTreeDepth always at the
// middle entity. Charges the work meter a step for each entity at each level and the room the tree
// holds; false, and the tree left empty, when the meter does not hold them.
bool build_reach_tree(SceneBuilder& builder, std::vector<EntityBox>& boxes, ReachTree& tree);

struct BlockProgram {
  const korvidan::BlockRecord* record = nullptr;
  // Every entity that can show, in block order; and of them, the ones that can draw something.
  std::vector<ProgramEntity> entities;
  std::vector<uint32_t> drawing;
  CompiledTexts texts;
  std::vector<ProgramInsert> inserts;
  std::vector<uint32_t> vertices;  // the vertices of fitted polylines that are drawn, by index
  bool first_walked = false;       // a copy has met every entity
  // Where its copies draw, found once it is asked for (and `reaching` while it is being found).
  std::optional<ProgramReach> reach;
  bool reaching = false;
  // The boxes of its entities (ReachTree), built at the first copy that asks which of them can be
  // seen; `tree_walking` while a copy draws what it gathered.
  ReachTree tree;
  bool tree_built = false;
  bool tree_walking = false;
  // Every layer its copies can give a place among the scene's layers has one (program_settled); and
  // if not, the first walks counted when that was last found (BlockPrograms::first_walks).
  bool settled = false;
  uint64_t unsettled_at = UINT64_MAX;
};

struct BlockPrograms {
  // unkeyed-hash: keyed by address
  std::unordered_map<const korvidan::BlockRecord*, std::unique_ptr<BlockProgram>> by_block;
  uint64_t first_walks = 0;  // the programs whose first walk has begun
};

// The program of the block, compiled on first request. Compiling walks the block once and charges
// the work meter with it (a step a handle, and what names and texts cost to resolve).
BlockProgram& block_program(SceneBuilder& builder, const korvidan::BlockRecord& record);

// Whether every layer that a copy of the block can give a place among the scene's layers has one
// already, whatever placement and nesting the copy has: the program's first walk has been made
// (which placed the layers of its entities and of the attributes of its references), and so has
// that of every block its references expand, at any depth (a reference to the block itself is never
// expanded in its copies). A copy of a settled block that draws nothing the clip test keeps leaves
// the scene as it was. Memoised: a program is looked at again only once another first walk has
// begun; a step a reference looked at. False for references nested in a cycle, or deeper than
// kMaxBlockDepth.
bool program_settled(SceneBuilder& builder, BlockProgram& program);

// The program's entities a copy walks: all of them for the first copy, then only those that draw.
// Marks the first walk as made, and counts it.
template <class Visit>
void walk_program(BlockPrograms& programs, BlockProgram& program, Visit visit) {
  if (!program.first_walked) {
    program.first_walked = true;
    ++programs.first_walks;
    for (const ProgramEntity& e : program.entities) {
      if (!visit(e)) return;
    }
    return;
  }
  for (const uint32_t i : program.drawing) {
    if (!visit(program.entities[i])) return;
  }
}

// Vertex flags of a fitted polyline: 8 a vertex the fitting made, 16 a control point of the frame it
// was fitted to. The curve is drawn through the fitted vertices; the frame is not part of it.
inline constexpr unsigned kFittedVertex = 8;
inline constexpr unsigned kFrameVertex = 16;

template <class Vertex>
bool is_frame_vertex(const Vertex& v) {
  return (v.flags & kFrameVertex) != 0;
}

template <class Vertex>
bool holds_fitted_vertices(const std::vector<Vertex>& vertices) {
  for (const Vertex& v : vertices) {
    if ((v.flags & kFittedVertex) != 0) return true;
  }
  return false;
}

}  // namespace orvane::preview
