#include "preview/ole_frame_pass.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "korvidan/document/document.h"
#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity.h"
#include "korvidan/objects/dictionary.h"
#include "korvidan/objects/sort_entities_table.h"
#include "preview/embedded_images.h"

namespace orvane::preview {
namespace {

using korvidan::EntityKind;
using korvidan::kind_index;

constexpr uint64_t kMaxVisits = 1'000'000;
constexpr uint64_t kMaxFrames = 100'000;
constexpr uint64_t kMaxDepth = 32;

const korvidan::SortEntitiesTable* sort_table(const korvidan::Document& document, uint64_t handle) {
  const korvidan::Object* object = document.object(handle);
  return object != nullptr ? object->get_if<korvidan::SortEntitiesTable>() : nullptr;
}

bool take_visit(OleFramePass& pass) {
  if (pass.visited > kMaxVisits - 1) {
    pass.stopped = true;
    return false;
  }
  ++pass.visited;
  return true;
}

// The block records that show an OLE2FRAME, directly or through block references: those holding
// one, then every block that references a block already found, breadth first over the references
// turned round (linear in the blocks' entities, whatever the references' cycles).
korvidan::KeyedHashSet<uint64_t> blocks_showing_frames(const korvidan::Document& document) {
  korvidan::KeyedHashSet<uint64_t> found;
  std::vector<uint64_t> queue;
  korvidan::KeyedHashMap<uint64_t, std::vector<uint64_t>> referenced_by;
  for (const korvidan::BlockRecord& record : document.block_records) {
    for (const uint64_t handle : record.entity_handles) {
      const korvidan::Entity* e = document.entity(handle);
      if (e == nullptr) continue;
      if (e->kind() == EntityKind::Ole2Frame) {
        if (found.insert(record.handle).second) queue.push_back(record.handle);
      } else if (const auto* insert = e->get_if<kind_index(EntityKind::Insert)>()) {
        if (const korvidan::BlockRecord* inner = document.block_record(insert->block_name))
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
                 const korvidan::Matrix4& m, const std::string& layer_name, uint64_t depth) {
  const korvidan::Document& document = *pass.document;
  const korvidan::BlockRecord* record = document.block_record(insert.block_name);
  if (record == nullptr) return;
  if (!pass.blocks_showing_frames) pass.blocks_showing_frames = blocks_showing_frames(document);
  if (!pass.blocks_showing_frames->contains(record->handle)) return;
  if (std::find(pass.block_stack.begin(), pass.block_stack.end(), record->handle) != pass.block_stack.end())
    return;
  // A block's order depends on nothing but the block: it is found at its first reference.
  const auto [ordered, fresh] = pass.ordered_children.try_emplace(record);
  if (fresh) ordered->second = order_block_references(pass, record->entity_handles);
  const std::vector<uint64_t>& children = ordered->second;
  if (children.empty()) return;
  pass.block_stack.push_back(record->handle);
  const std::optional<std::string> inherited = layer_name;
  if (insert.is_minsert || insert.column_count > 1 || insert.row_count > 1) {
    korvidan::Insert cell = insert;
    cell.attributes.clear();
    for (uint32_t r = 0; r < insert.row_count && !pass.stopped; ++r) {
      for (uint32_t c = 0; c < insert.column_count; ++c) {
        if (!take_visit(pass)) break;
        // The offsets move the insertion point along the insert's own turned x and y axes, unscaled.
        cell.insertion_point = korvidan::array_cell_point(insert, r, c);
        place_ole_frames(builder, pass, children,
                         korvidan::matrix4_multiply(m, korvidan::insert_transform(cell)), inherited,
                         depth + 1);
        if (pass.stopped) break;
      }
    }
  } else {
    place_ole_frames(builder, pass, children,
                     korvidan::matrix4_multiply(m, korvidan::insert_transform(insert)), inherited, depth + 1);
  }
  pass.block_stack.pop_back();
}

void place_frame(SceneBuilder& builder, OleFramePass& pass, const korvidan::Ole2Frame& frame,
                 const korvidan::Matrix4& m, const std::string& layer_name) {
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
  const korvidan::Layer* layer = pass.document->layer(layer_name);
  const uint32_t colour = layer != nullptr ? layer_color_word(layer->color) : kSceneWhite;
  const uint32_t index = intern_layer(builder, layer_name, colour, 0);
  add_embedded_image(builder, frame, PlacementCorners{{origin.x, origin.y}, {u.x, u.y}, {v.x, v.y}}, index);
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
                      const korvidan::Matrix4& m, const std::optional<std::string>& inherited,
                      uint64_t depth) {
  if (depth > kMaxDepth || pass.stopped) return;
  for (const uint64_t handle : handles) {
    if (!take_visit(pass)) return;
    const korvidan::Entity* e = pass.document->entity(handle);
    if (e == nullptr || e->common().invisible) continue;
    const korvidan::EntityCommon& common = e->common();
    const std::string layer_name =
        common.layer == "0" && inherited ? *inherited : std::string(common.layer.view());
    const korvidan::Layer* layer = pass.document->layer(layer_name);
    if (layer != nullptr && (layer->off || layer->frozen)) continue;
    if (const auto* insert = e->get_if<kind_index(EntityKind::Insert)>()) {
      walk_insert(builder, pass, *insert, m, layer_name, depth);
    } else if (const auto* frame = e->get_if<kind_index(EntityKind::Ole2Frame)>()) {
      place_frame(builder, pass, *frame, m, layer_name);
    }
    if (pass.stopped) return;
  }
}

}  // namespace orvane::preview
