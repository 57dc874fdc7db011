#include "preview/ole_frame_pass.h"

#include <algorithm>
#include <bit>
#include <tuple>
#include <unordered_set>

#include "korvidan/document/document.h"
#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity.h"
#include "korvidan/objects/dictionary.h"
#include "korvidan/objects/sort_entities_table.h"
#include "korvidan/support/saturating.h"
#include "preview/embedded_images.h"

namespace orvane::preview {
namespace {

using korvidan::EntityKind;
using korvidan::kind_index;

constexpr uint64_t kMaxFrames = 100'000;
// The steps of one visit: an entity looked up, or a cell's matrix made and composed.
constexpr uint64_t kVisitWork = 16;
constexpr uint64_t kMaxDepth = 32;

const korvidan::SortEntitiesTable* sort_table(const korvidan::Document& document, uint64_t handle) {
  const korvidan::Object* object = document.object(handle);
  return object != nullptr ? object->get_if<korvidan::SortEntitiesTable>() : nullptr;
}

// A visit, charged to the work meter; false (and the pass stopped) once it is spent. No count of
// visits bounds the pass: a drawing of many references shows every picture its allowance holds.
bool take_visit(SceneBuilder& builder, OleFramePass& pass) {
  if (!builder.charge_work(kVisitWork)) {
    pass.stopped = true;
    return false;
  }
  return true;
}

// Sorting n handles: log2 n steps each.
uint64_t sort_steps(std::size_t n) {
  return korvidan::saturating_mul(n, std::bit_width(n));
}

// The block records that show an OLE2FRAME, directly or through block references: those holding
// one that is not invisible, then every block that references a block already found, breadth first over the
// references turned round (linear in the blocks' entities, whatever the references' cycles). Charged a step
// an entity and the bytes of each block name looked up.
korvidan::KeyedHashSet<uint64_t> blocks_showing_frames(SceneBuilder& builder, const korvidan::Document& document) {
  korvidan::KeyedHashSet<uint64_t> found;
  std::vector<uint64_t> queue;
  korvidan::KeyedHashMap<uint64_t, std::vector<uint64_t>> referenced_by;
  for (const korvidan::BlockRecord& record : document.block_records) {
    if (!builder.charge_work(record.entity_handles.size())) return found;
    for (const uint64_t handle : record.entity_handles) {
      const korvidan::Entity* e = document.entity(handle);
      if (e == nullptr) continue;
      // An invisible frame is never placed: its block shows none through it.
      if (e->kind() == EntityKind::Ole2Frame) {
        if (!e->common().invisible && found.insert(record.handle).second) queue.push_back(record.handle);
      } else if (const auto* insert = e->get_if<kind_index(EntityKind::Insert)>()) {
        if (const korvidan::BlockRecord* inner = resolve_block(builder, insert->block_name))
          referenced_by[inner->handle].push_back(record.handle);
      }
    }
  }
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const auto users = referenced_by.find(queue[i]);
    if (users == referenced_by.end()) continue;
    for (const uint64_t user : users->second) {
      if (found.insert(user).second) queue.push_back(user);
    }
  }
  return found;
}

void walk_insert(SceneBuilder& builder, OleFramePass& pass, const korvidan::Insert& insert,
                 const korvidan::Matrix4& m, const korvidan::Name& layer_name, uint64_t depth) {
  const korvidan::Document& document = *pass.document;
  const korvidan::BlockRecord* record = resolve_block(builder, insert.block_name);
  if (record == nullptr) return;
  if (!pass.blocks_showing_frames) pass.blocks_showing_frames = blocks_showing_frames(builder, document);
  if (!pass.blocks_showing_frames->contains(record->handle)) return;
  if (std::find(pass.block_stack.begin(), pass.block_stack.end(), record->handle) != pass.block_stack.end())
    return;
  // A block's order depends on nothing but the block: it is found at its first reference.
  const auto [ordered, fresh] = pass.ordered_children.try_emplace(record);
  if (fresh) {
    ordered->second = order_block_references(pass, record->entity_handles);
    if (!builder.charge_work(sort_steps(record->entity_handles.size()))) {
      pass.stopped = true;
      return;
    }
  }
  const std::vector<uint64_t>& children = ordered->second;
  if (children.empty()) return;
  pass.block_stack.push_back(record->handle);
  if (insert.is_minsert || insert.column_count > 1 || insert.row_count > 1) {
    // Each cell's matrix is made from the insert as it stands: no record is copied to move its point.
    const korvidan::BlockPlacement placement(insert);
    for (uint64_t r = 0; r < placement.rows() && !pass.stopped; ++r) {
      for (uint64_t c = 0; c < placement.columns(); ++c) {
        if (!take_visit(builder, pass)) break;
        // The offsets move the insertion point along the insert's own turned x and y axes, unscaled.
        place_ole_frames(builder, pass, children, korvidan::matrix4_multiply(m, placement.cell_matrix(r, c)),
                         &layer_name, depth + 1);
        if (pass.stopped) break;
      }
    }
  } else {
    place_ole_frames(builder, pass, children,
                     korvidan::matrix4_multiply(m, korvidan::insert_transform(insert)), &layer_name, depth + 1);
  }
  pass.block_stack.pop_back();
}

void place_frame(SceneBuilder& builder, OleFramePass& pass, const korvidan::Ole2Frame& frame,
                 const korvidan::Matrix4& m, ResolvedLayer& layer) {
  if (pass.frames_seen > kMaxFrames - 1) {
    pass.stopped = true;
    return;
  }
  ++pass.frames_seen;
  const korvidan::Vector3 a = frame.upper_left;
  const korvidan::Vector3 c = frame.lower_right;
  const korvidan::Vector3 origin = m.transform_point(a);
  const korvidan::Vector3 u = m.transform_point({c.x, a.y, a.z});
  const korvidan::Vector3 v = m.transform_point({a.x, c.y, c.z});
  // The scene layer of the name, with the colour of the document's layer (white without one): the
  // one the emission gives the name.
  if (!layer.scene_layer) {
    const uint32_t colour = layer.layer != nullptr ? layer_color_word(layer.layer->color) : kSceneWhite;
    layer.scene_layer = intern_layer(builder, layer.name, colour, 0);
  }
  add_embedded_image(builder, frame, PlacementCorners{{origin.x, origin.y}, {u.x, u.y}, {v.x, v.y}},
                     *layer.scene_layer);
}

}  // namespace

korvidan::KeyedHashMap<uint64_t, const korvidan::SortEntitiesTable*> collect_sort_tables(
    const korvidan::Document& document) {
  korvidan::KeyedHashMap<uint64_t, const korvidan::SortEntitiesTable*> tables;
  for (const auto& [handle, object] : document.objects) {
    const korvidan::SortEntitiesTable* table = object.get_if<korvidan::SortEntitiesTable>();
    if (table == nullptr || table->block_owner == 0) continue;
    auto [at, added] = tables.try_emplace(table->block_owner, table);
    if (!added && table->handle < at->second->handle) at->second = table;
  }
  // The blocks' extension dictionaries in one walk over the objects, not one walk per block.
  std::vector<korvidan::Handle> blocks;
  blocks.reserve(tables.size());
  for (const auto& [block, table] : tables) blocks.push_back(block);
  const korvidan::KeyedHashMap<korvidan::Handle, korvidan::Handle> xdictionaries =
      document.extension_dictionaries(blocks);
  for (auto& [block, table] : tables) {
    const auto xdictionary = xdictionaries.find(block);
    if (xdictionary == xdictionaries.end()) continue;
    const korvidan::Object* object = document.object(xdictionary->second);
    const korvidan::Dictionary* dictionary =
        object != nullptr ? object->get_if<korvidan::Dictionary>() : nullptr;
    if (dictionary == nullptr) continue;
    const std::optional<korvidan::Handle> entry = dictionary->entry("ACAD_SORTENTS");
    if (!entry) continue;
    const korvidan::SortEntitiesTable* named = sort_table(document, *entry);
    if (named != nullptr && named->block_owner == block) table = named;
  }
  return tables;
}

std::vector<uint64_t> order_block_references(const OleFramePass& pass, std::span<const uint64_t> handles) {
  struct Keyed {
    uint64_t group;
    uint64_t key;
    uint64_t position;
    uint64_t handle;
  };
  std::vector<Keyed> kept;
  korvidan::KeyedHashMap<uint64_t, uint64_t> groups;  // owner to its rank among the owners met so far
  for (uint64_t p = 0; p < handles.size(); ++p) {
    const korvidan::Entity* e = pass.document->entity(handles[p]);
    if (e == nullptr || (e->kind() != EntityKind::Insert && e->kind() != EntityKind::Ole2Frame)) continue;
    const korvidan::EntityCommon& common = e->common();
    const uint64_t group = groups.try_emplace(common.owner, groups.size()).first->second;
    uint64_t key = p;
    const auto table = pass.sort_tables.find(common.owner);
    if (table != pass.sort_tables.end()) {
      key = table->second->sort_handle(common.handle).value_or(common.handle);
      if (key == 0) key = UINT64_MAX;
    }
    kept.push_back({group, key, p, handles[p]});
  }
  std::sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.group, a.key, a.position) < std::tie(b.group, b.key, b.position);
  });
  std::vector<uint64_t> ordered;
  ordered.reserve(kept.size());
  for (const Keyed& k : kept) ordered.push_back(k.handle);
  return ordered;
}

void place_ole_frames(SceneBuilder& builder, OleFramePass& pass, std::span<const uint64_t> handles,
                      const korvidan::Matrix4& m, const korvidan::Name* inherited, uint64_t depth) {
  if (depth > kMaxDepth || pass.stopped) return;
  for (const uint64_t handle : handles) {
    if (!take_visit(builder, pass)) return;
    const korvidan::Entity* e = pass.document->entity(handle);
    if (e == nullptr || e->common().invisible) continue;
    const korvidan::EntityCommon& common = e->common();
    // The layer's name resolved once for every visit of the entity (or of the reference it takes
    // layer "0" from), however many copies of it the pass walks.
    const korvidan::Name& layer_name = common.layer == "0" && inherited != nullptr ? *inherited : common.layer;
    ResolvedLayer& layer = resolve_layer(builder, layer_name, true);
    if (layer.layer != nullptr && (layer.layer->off || layer.layer->frozen)) continue;
    if (const auto* insert = e->get_if<kind_index(EntityKind::Insert)>()) {
      walk_insert(builder, pass, *insert, m, layer_name, depth);
    } else if (const auto* frame = e->get_if<kind_index(EntityKind::Ole2Frame)>()) {
      place_frame(builder, pass, *frame, m, layer);
    }
    if (pass.stopped) return;
  }
}

}  // namespace orvane::preview
