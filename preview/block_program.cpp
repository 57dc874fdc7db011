#include "preview/block_program.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "korvidan/document/document.h"
#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity.h"
#include "preview/entity_emission.h"

namespace orvane::preview {
namespace {

using korvidan::EntityKind;
using korvidan::kind_index;

bool hidden_layer(const ResolvedLayer* layer) {
  return layer != nullptr && layer->layer != nullptr && (layer->layer->off || layer->layer->frozen);
}

// The pen of an entity of a block: its own layer unless it lies on layer "0".
PenSource pen_of(SceneBuilder& builder, const korvidan::EntityCommon& common) {
  PenSource pen;
  if (!(common.layer == "0")) pen.layer = &resolve_layer(builder, common.layer, true);
  pen.common = &common;
  return pen;
}

// The vertices of a fitted polyline that are drawn (its frame left out), by index; the others are
// drawn through all their vertices.
template <class Vertex>
void pick_vertices(SceneBuilder& builder, const std::vector<Vertex>& vertices, BlockProgram& program,
                   ProgramEntity& e) {
  // A step a vertex looked at.
  builder.charge_work(vertices.size());
  if (!holds_fitted_vertices(vertices)) return;
  e.picked_vertices = true;
  e.first_vertex = static_cast<uint32_t>(program.vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    if (!is_frame_vertex(vertices[i])) program.vertices.push_back(static_cast<uint32_t>(i));
  }
  e.vertex_count = static_cast<uint32_t>(program.vertices.size() - e.first_vertex);
}

// A reference in the block: its block found, its attributes that can show compiled (an attribute
// lies on its own layer and keeps its own colour, whatever its reference's).
ProgramInsert compile_insert(SceneBuilder& builder, const korvidan::Insert& insert, CompiledTexts& texts) {
  ProgramInsert compiled;
  compiled.insert = &insert;
  compiled.record = resolve_block(builder, insert.block_name);
  compiled.draws = compiled.record != nullptr;
  // A step an attribute, whatever it holds: the walk over them is made here, once.
  builder.charge_work(insert.attributes.size());
  for (const korvidan::Attribute& attribute : insert.attributes) {
    if (builder.meter.spent) break;
    if (attribute.common.invisible) continue;
    ProgramAttribute a;
    a.pen.layer = &resolve_layer(builder, attribute.common.layer, true);
    if (hidden_layer(a.pen.layer)) continue;
    a.pen.common = &attribute.common;
    if (!attribute.invisible) a.texts = compile_attribute(builder, attribute, texts);
    a.draws = !a.texts.empty();
    compiled.draws = compiled.draws || a.draws;
    if (a.draws) compiled.drawing.push_back(static_cast<uint32_t>(compiled.attributes.size()));
    compiled.attributes.push_back(a);
  }
  return compiled;
}

// Whether an entity of the kind can draw anything once compiled.
bool can_draw(const BlockProgram& program, const ProgramEntity& e, bool ole_frames_collected) {
  switch (e.entity->kind()) {
    case EntityKind::Line:
    case EntityKind::Circle:
    case EntityKind::Arc:
    case EntityKind::Ellipse:
    case EntityKind::Polyline:
    case EntityKind::Polyline2D:
    case EntityKind::Polyline3D:
    case EntityKind::LwPolyline:
    case EntityKind::Spline:
    case EntityKind::Hatch:
    case EntityKind::Solid:
    case EntityKind::Face3D:
      return true;
    case EntityKind::Text:
    case EntityKind::MText:
    case EntityKind::Attribute:
      return !e.texts.empty();
    case EntityKind::Insert:
      return program.inserts[e.insert].draws;
    case EntityKind::Ole2Frame:
      return !ole_frames_collected;
    // The kinds that draw nothing, named one by one without a default, so that a new kind fails to
    // compile until it is placed here or above (and drawn in entity_emission.cpp).
    case EntityKind::Point:
    case EntityKind::Helix:
    case EntityKind::Dimension:
    case EntityKind::Block:
    case EntityKind::BlockEnd:
    case EntityKind::Ray:
    case EntityKind::XLine:
    case EntityKind::Viewport:
    case EntityKind::AttributeDefinition:
    case EntityKind::Leader:
    case EntityKind::MultiLeader:
    case EntityKind::MLine:
    case EntityKind::Mesh:
    case EntityKind::RasterImage:
    case EntityKind::Solid3D:
    case EntityKind::Region:
    case EntityKind::Body:
    case EntityKind::Surface:
    case EntityKind::Table:
    case EntityKind::Tolerance:
    case EntityKind::PolyfaceMesh:
    case EntityKind::Wipeout:
    case EntityKind::Shape:
    case EntityKind::Underlay:
    case EntityKind::SequenceEnd:
    case EntityKind::PolygonMesh:
    case EntityKind::Light:
    case EntityKind::SectionLine:
    case EntityKind::DrawingView:
    case EntityKind::ExtendedEntity:
    case EntityKind::UnknownEntity:
      return false;
  }
  return false;
}

void compile_program(SceneBuilder& builder, const korvidan::BlockRecord& record, BlockProgram& program) {
  std::vector<const korvidan::Entity*> sources;
  korvidan::gather_block_entities(*builder.document, record, sources);
  if (!builder.charge_work(record.entity_handles.size())) return;
  // Names and texts of block entities are kept by their records' addresses (ResolvedNames).
  const bool saved = builder.drawing_copies;
  builder.drawing_copies = true;
  for (std::size_t i = 0; i < sources.size() && !builder.meter.spent; ++i) {
    const korvidan::Entity& entity = *sources[i];
    const korvidan::EntityCommon& common = entity.common();
    if (common.invisible) continue;
    ProgramEntity e;
    e.entity = &entity;
    e.pen = pen_of(builder, common);
    if (hidden_layer(e.pen.layer)) continue;
    switch (entity.kind()) {
      case EntityKind::Text:
        e.texts = compile_text(builder, *entity.get_if<kind_index(EntityKind::Text)>(), program.texts);
        break;
      case EntityKind::MText:
        e.texts = compile_mtext(builder, *entity.get_if<kind_index(EntityKind::MText)>(), program.texts);
        break;
      case EntityKind::Attribute: {
        const auto& attribute = *entity.get_if<kind_index(EntityKind::Attribute)>();
        if (!attribute.invisible) e.texts = compile_attribute(builder, attribute, program.texts);
        break;
      }
      case EntityKind::Insert:
        e.insert = static_cast<uint32_t>(program.inserts.size());
        program.inserts.push_back(
            compile_insert(builder, *entity.get_if<kind_index(EntityKind::Insert)>(), program.texts));
        break;
      case EntityKind::Polyline2D:
        pick_vertices(builder, entity.get_if<kind_index(EntityKind::Polyline2D)>()->vertices, program, e);
        break;
      case EntityKind::Polyline3D:
        pick_vertices(builder, entity.get_if<kind_index(EntityKind::Polyline3D)>()->vertices, program, e);
        break;
      default:
        break;
    }
    // What draws nothing on layer "0" has no effect at all (its layer is its reference's, which that
    // reference's own pen has placed among the scene's layers already), unless it is a reference
    // whose attributes lie on layers of their own.
    const bool drawing = can_draw(program, e, builder.ole_frames_collected);
    const bool places_layers = e.pen.layer != nullptr || (entity.kind() == EntityKind::Insert &&
                                                          !program.inserts[e.insert].attributes.empty());
    if (!drawing && !places_layers) continue;
    if (drawing) program.drawing.push_back(static_cast<uint32_t>(program.entities.size()));
    program.entities.push_back(e);
  }
  builder.drawing_copies = saved;
}

}  // namespace

void BlockProgramsDeleter::operator()(BlockPrograms* programs) const {
  delete programs;
}

BlockProgram& block_program(SceneBuilder& builder, const korvidan::BlockRecord& record) {
  if (!builder.block_programs) builder.block_programs.reset(new BlockPrograms);
  std::unique_ptr<BlockProgram>& program = builder.block_programs->by_block[&record];
  if (!program) {
    program = std::make_unique<BlockProgram>();
    program->record = &record;
    compile_program(builder, record, *program);
  }
  return *program;
}

namespace {

bool settled(SceneBuilder& builder, BlockPrograms& programs, BlockProgram& program, uint64_t depth) {
  if (program.settled) return true;
  if (!program.first_walked || depth > kMaxBlockDepth || program.unsettled_at == programs.first_walks)
    return false;
  // Unsettled until its references are found settled: a cycle back to it finds it so.
  program.unsettled_at = programs.first_walks;
  for (const ProgramInsert& insert : program.inserts) {
    if (!builder.charge_work(1)) return false;
    if (insert.record == nullptr || insert.record == program.record) continue;
    const korvidan::BlockPlacement placement(*insert.insert);
    if (placement.rows() == 0 || placement.columns() == 0) continue;
    const auto found = programs.by_block.find(insert.record);
    if (found == programs.by_block.end() || !settled(builder, programs, *found->second, depth + 1))
      return false;
  }
  program.settled = true;
  return true;
}

}  // namespace

namespace {

double coordinate(korvidan::Vector3 p, int axis) {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// Halves, so that the sum of two coordinates near the largest double does not overflow.
double centre(const SpaceBox& box, int axis) {
  return coordinate(box.lo, axis) / 2 + coordinate(box.hi, axis) / 2;
}

// What a copy that reaches a node pays to find what in it can be seen: its entities times the size
// of their box (the sum of its sides).
double spread(std::span<const EntityBox> boxes) {
  SpaceBox all;
  for (const EntityBox& b : boxes) all.widen(b.box);
  if (all.empty()) return 0.0;
  const double sides = (all.hi.x - all.lo.x) + (all.hi.y - all.lo.y) + (all.hi.z - all.lo.z);
  return static_cast<double>(boxes.size()) * sides;
}

struct TreeBuild {
  SceneBuilder& builder;
  std::span<EntityBox> boxes;
  ReachTree& tree;

  // Where the range [lo, hi) is split, its boxes reordered so that each half is contiguous.
  std::size_t split(std::size_t lo, std::size_t hi, std::size_t depth) {
    const std::span<EntityBox> range = boxes.subspan(lo, hi - lo);
    double least[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity()};
    double most[3] = {-least[0], -least[0], -least[0]};
    for (const EntityBox& b : range) {
      for (int a = 0; a < 3; ++a) {
        least[a] = std::min(least[a], centre(b.box, a));
        most[a] = std::max(most[a], centre(b.box, a));
      }
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a) {
      if (most[a] - least[a] > most[axis] - least[axis]) axis = a;
    }
    const std::size_t half = range.size() / 2;
    // All centres at one place: the halves in block order.
    if (!(most[axis] > least[axis])) return lo + half;
    const auto by_centre = [axis](const EntityBox& a, const EntityBox& b) {
      return centre(a.box, axis) < centre(b.box, axis);
    };
    const double middle = least[axis] / 2 + most[axis] / 2;
    const auto below = [axis, middle](const EntityBox& b) { return centre(b.box, axis) < middle; };
    std::size_t at_middle = 0;
    double middle_spread = std::numeric_limits<double>::infinity();
    if (depth < kMaxReachTreeDepth / 2) {
      at_middle = static_cast<std::size_t>(std::partition(range.begin(), range.end(), below) - range.begin());
      if (at_middle > 0 && at_middle < range.size())
        middle_spread = spread(range.first(at_middle)) + spread(range.subspan(at_middle));
    }
    std::nth_element(range.begin(), range.begin() + static_cast<std::ptrdiff_t>(half), range.end(),
                     by_centre);
    const double half_spread = spread(range.first(half)) + spread(range.subspan(half));
    if (middle_spread < half_spread) {
      std::partition(range.begin(), range.end(), below);
      return lo + at_middle;
    }
    return lo + half;
  }

  // The node of the range [lo, hi) and its subtree; its index. A step for each entity of the range
  // for its box, and some more for its split.
  uint32_t node(std::size_t lo, std::size_t hi, std::size_t depth) {
    const auto at = static_cast<uint32_t>(tree.nodes.size());
    tree.nodes.emplace_back();
    ReachNode n;
    n.first = static_cast<uint32_t>(lo);
    n.count = static_cast<uint32_t>(hi - lo);
    for (std::size_t i = lo; i < hi; ++i) {
      n.box.widen(boxes[i].box);
      n.reach = std::max(n.reach, boxes[i].reach);
      n.floor = std::max(n.floor, boxes[i].floor);
    }
    if (hi - lo > 1 && depth + 1 < kMaxReachTreeDepth && builder.charge_work(4 * (hi - lo))) {
      const std::size_t mid = split(lo, hi, depth);
      node(lo, mid, depth + 1);
      n.second = node(mid, hi, depth + 1);
    }
    tree.nodes[at] = n;
    return at;
  }
};

}  // namespace

bool build_reach_tree(SceneBuilder& builder, std::vector<EntityBox>& boxes, ReachTree& tree) {
  tree = {};
  if (boxes.empty() || boxes.size() > UINT32_MAX || !builder.charge_work(boxes.size())) return false;
  tree.nodes.reserve(2 * boxes.size() - 1);
  TreeBuild{builder, boxes, tree}.node(0, boxes.size(), 0);
  tree.order.reserve(boxes.size());
  for (const EntityBox& b : boxes) tree.order.push_back(b.entity);
  // A copy gathers no more than all of them: its walk allocates nothing.
  tree.gathered.reserve(boxes.size());
  // Held for the build, as the caches of block copies are: charged the room it takes, as work.
  const uint64_t bytes =
      tree.nodes.capacity() * sizeof(ReachNode) + 2 * tree.order.capacity() * sizeof(uint32_t);
  if (builder.meter.spent || !builder.charge_work(room_steps(bytes))) {
    tree = {};
    return false;
  }
  return true;
}

bool program_settled(SceneBuilder& builder, BlockProgram& program) {
  return builder.block_programs && settled(builder, *builder.block_programs, program, 0);
}

}  // namespace orvane::preview
