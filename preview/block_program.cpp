#include "preview/block_program.h"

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

bool program_settled(SceneBuilder& builder, BlockProgram& program) {
  return builder.block_programs && settled(builder, *builder.block_programs, program, 0);
}

}  // namespace orvane::preview
