// The post pass (polylines take their vertices, inserts their attributes, names that DWG keeps on
// other records are copied) and the ownership phase (entities that repeat a handle take fresh ones,
// then every entity belongs to a block record, whose entity list follows the drawing's order).

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "korvidan/document/handle_repair.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/io/dwg/dwg_document_builder/builder_state.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/work_pool.h"

namespace korvidan {

namespace {

void attach_vertices(Entity& entity, std::vector<VertexRecord> vertices,
                     const KeyedHashMap<Handle, Handle>& seqends, Handle handle) {
  if (auto* polyline = entity.get_if<kind_index(EntityKind::Polyline2D)>()) {
    std::vector<Polyline2DVertex> out;
    for (const VertexRecord& record : vertices) {
      const auto* v = std::get_if<Vertex2DRecord>(&record);
      if (v == nullptr) continue;
      Polyline2DVertex vertex;
      vertex.location = v->location;
      vertex.start_width = v->start_width;
      vertex.end_width = v->end_width;
      vertex.bulge = v->bulge;
      vertex.tangent_direction = v->tangent_direction;
      vertex.id = v->vertex_id;
      vertex.flags = v->flags;
      out.push_back(vertex);
    }
    polyline->vertices = std::move(out);
    // A vertex whose widths differ from the polyline's has widths of its own (the vertices that
    // DXF writes with 40 or 41); the defaults then live in the vertices alone, as a DXF read has them.
    const bool any_own_width = std::any_of(
        polyline->vertices.begin(), polyline->vertices.end(), [&](const Polyline2DVertex& vertex) {
          return vertex.start_width != polyline->default_start_width ||
                 vertex.end_width != polyline->default_end_width;
        });
    if (any_own_width) {
      polyline->default_start_width = 0.0;
      polyline->default_end_width = 0.0;
    }
  } else if (auto* polyline3d = entity.get_if<kind_index(EntityKind::Polyline3D)>()) {
    std::vector<Polyline3DVertex> out;
    for (const VertexRecord& record : vertices) {
      const auto* v = std::get_if<Vertex3DRecord>(&record);
      if (v == nullptr) continue;
      Polyline3DVertex vertex;
      vertex.layer = v->common.layer;
      vertex.handle = v->handle;
      vertex.location = v->location;
      vertex.flags = v->flags;
      out.push_back(std::move(vertex));
    }
    polyline3d->vertices = std::move(out);
  } else if (auto* mesh = entity.get_if<kind_index(EntityKind::PolyfaceMesh)>()) {
    for (VertexRecord& record : vertices) {
      if (auto* v = std::get_if<Vertex3DRecord>(&record)) {
        PolyfaceVertex vertex;
        vertex.common = std::move(v->common);
        vertex.location = v->location;
        vertex.flags = static_cast<uint8_t>(v->flags & ~4);
        mesh->vertices.push_back(std::move(vertex));
      } else if (auto* f = std::get_if<FaceRecord>(&record)) {
        PolyfaceFace face;
        face.common = std::move(f->common);
        face.color = face.common.color;  // a face record's colour is the face's
        face.flags = 128;  // what makes a VERTEX record a face, as its DXF form says
        face.vertex_indices = f->vertex_indices;
        mesh->faces.push_back(std::move(face));
      }
    }
    if (const auto seqend = seqends.find(handle); seqend != seqends.end())
      mesh->seqend_handle = seqend->second;
  } else if (auto* grid = entity.get_if<kind_index(EntityKind::PolygonMesh)>()) {
    std::vector<PolygonMeshVertex> out;
    for (VertexRecord& record : vertices) {
      auto* v = std::get_if<Vertex3DRecord>(&record);
      if (v == nullptr) continue;
      PolygonMeshVertex vertex;
      vertex.common = std::move(v->common);  // its handle, layer and the rest, as a polyface vertex's
      vertex.location = v->location;
      vertex.flags = v->flags;
      out.push_back(std::move(vertex));
    }
    grid->vertices = std::move(out);
  }
}

Handle record_handle(const VertexRecord& record) {
  return std::visit([](const auto& r) { return r.handle; }, record);
}

Handle record_next(const VertexRecord& record) {
  return std::visit([](const auto& r) { return r.next; }, record);
}

Handle record_handle(const AttributeRecord& record) {
  return record.attribute.common.handle;
}

Handle record_next(const AttributeRecord& record) {
  return record.next;
}

// The records an owner keeps apart (in handle order, as the records were converted) in the order
// the owner gives: its list of owned records from R2004, or the chain from its first record to its
// last before. Records that neither reaches follow in handle order, and `unreached` counts them.
template <class Record>
std::vector<Record> in_owner_order(std::vector<Record> records, const OwnedRecordLinks& links,
                                   std::size_t& unreached) {
  unreached = 0;
  if (links.owned.empty() && links.first == 0) return records;
  KeyedHashMap<Handle, std::size_t> position;
  for (std::size_t i = 0; i < records.size(); ++i) position.emplace(record_handle(records[i]), i);
  std::vector<bool> taken(records.size(), false);
  std::vector<Record> ordered;
  ordered.reserve(records.size());
  const auto take = [&](Handle h) {
    const auto found = position.find(h);
    if (found == position.end() || taken[found->second]) return false;
    taken[found->second] = true;
    ordered.push_back(std::move(records[found->second]));
    return true;
  };
  if (!links.owned.empty()) {
    for (const Handle h : links.owned) take(h);
  } else {
    // Each step takes a record, so the walk ends within the records however the links run.
    Handle h = links.first;
    while (take(h)) {
      if (h == links.last) break;
      h = record_next(ordered.back());
    }
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (taken[i]) continue;
    ordered.push_back(std::move(records[i]));
    ++unreached;
  }
  return ordered;
}

// The records of an owner in its order, with a warning when some of them are not where it lists
// them: "POLYLINE 0x50: 1 vertex records are missing from its list of owned records; ...".
template <class Record>
std::vector<Record> in_owner_order_noted(BuildState& state, std::vector<Record> records,
                                         const OwnedRecordLinks& links, std::string_view owner, Handle handle,
                                         std::string_view what) {
  std::size_t unreached = 0;
  records = in_owner_order(std::move(records), links, unreached);
  if (unreached > 0) {
    push_reader_note(state.input.notes, kNoteWarning,
                     std::string(owner) + " " + hex_form(handle) + ": " +
                         decimal(static_cast<uint64_t>(unreached)) + " " + std::string(what) +
                         (links.owned.empty() ? " records lie off its chain of entities"
                                              : " records are missing from its list of owned records") +
                         "; they are kept after the others, in handle order");
  }
  return records;
}

void complete_polylines(BuildState& state) {
  Document& doc = state.document;
  HandleAllocator allocator(doc);
  for (PendingPolyline& pending : state.pending_polylines) {
    std::vector<VertexRecord> vertices;
    if (auto found = state.vertices_by_owner.find(pending.handle); found != state.vertices_by_owner.end()) {
      vertices = std::move(found->second);
      state.vertices_by_owner.erase(found);
    }
    vertices =
        in_owner_order_noted(state, std::move(vertices), pending.links, "POLYLINE", pending.handle, "vertex");
    attach_vertices(pending.entity, std::move(vertices), state.seqend_by_owner, pending.handle);
    Handle h = pending.entity.common().handle;
    if (h != 0) {
      doc.next_handle = std::max(doc.next_handle, one_past_handle(h));
      doc.header.handseed = std::max(doc.header.handseed, one_past_handle(h));
    } else if (const std::optional<Handle> fresh = allocator.next()) {
      h = *fresh;
      pending.entity.as_ops().set_handle(h);
    }
    doc.entities.push_back(make_shared_entity(std::move(pending.entity), doc.entity_arena));
    doc.entity_index.insert_or_assign(h, doc.entities.size() - 1);
    state.converted = saturating_add(state.converted, 1);
  }
  state.pending_polylines.clear();
  state.vertices_by_owner.clear();
}

// Each INSERT takes the ATTRIBs that name it as their owner, in the order it lists them, as a
// POLYLINE takes its vertices.
void attach_attributes(BuildState& state) {
  if (state.attributes_by_owner.empty()) return;
  const OwnedRecordLinks no_links;
  for (SharedEntity& element : state.document.entities) {
    if (element->kind() != EntityKind::Insert) continue;
    Insert& insert = *make_entity_mut(element).get_if<kind_index(EntityKind::Insert)>();
    const Handle h = insert.common.handle;
    if (auto found = state.attributes_by_owner.find(h); found != state.attributes_by_owner.end()) {
      const auto links = state.attribute_links.find(h);
      std::vector<AttributeRecord> records = in_owner_order_noted(
          state, std::move(found->second), links != state.attribute_links.end() ? links->second : no_links,
          "INSERT", h, "ATTRIB");
      state.attributes_by_owner.erase(found);
      insert.attributes.clear();
      insert.attributes.reserve(records.size());
      for (AttributeRecord& record : records) insert.attributes.push_back(std::move(record.attribute));
    }
    if (auto seqend = state.seqend_by_owner.find(h); seqend != state.seqend_by_owner.end())
      insert.spare_handle = seqend->second;
  }
  state.attributes_by_owner.clear();
}

void copy_style_and_path_names(Document& doc) {
  KeyedHashMap<Handle, std::string> mline_styles;
  for (auto& [handle, object] : doc.objects) {
    if (const MLineStyle* style = object.get_if<MLineStyle>()) mline_styles.emplace(handle, style->name);
  }
  KeyedHashMap<Handle, std::string> image_files;
  for (auto& [handle, object] : doc.objects) {
    if (const ImageDefinition* definition = object.get_if<ImageDefinition>();
        definition && !definition->file_name.empty())
      image_files.emplace(handle, definition->file_name);
  }
  if (mline_styles.empty() && image_files.empty()) return;
  for (SharedEntity& element : doc.entities) {
    if (element->kind() == EntityKind::MLine && !mline_styles.empty()) {
      const auto& mline = *element->get_if<kind_index(EntityKind::MLine)>();
      if (!mline.style_handle) continue;
      const auto style = mline_styles.find(*mline.style_handle);
      if (style == mline_styles.end()) continue;
      make_entity_mut(element).get_if<kind_index(EntityKind::MLine)>()->style_name = style->second;
    } else if (element->kind() == EntityKind::RasterImage && !image_files.empty()) {
      const auto& image = *element->get_if<kind_index(EntityKind::RasterImage)>();
      if (!image.image_name.empty() || !image.image_def_handle) continue;
      const auto file = image_files.find(*image.image_def_handle);
      if (file == image_files.end()) continue;
      make_entity_mut(element).get_if<kind_index(EntityKind::RasterImage)>()->image_name = file->second;
    }
  }
}

// A GROUP takes the name under which a dictionary lists it; dictionaries are walked in handle order,
// so of several names the last one met there wins.
void name_groups(Document& doc) {
  KeyedHashMap<Handle, std::string> entry_names;
  for (const auto& [handle, dictionary] : objects_by_handle<Dictionary>(doc)) {
    for (const DictionaryEntry& entry : dictionary->entries)
      entry_names.insert_or_assign(entry.handle, entry.name);
  }
  for (const auto& [handle, name] : entry_names) {
    const auto object = doc.objects.find(handle);
    if (object == doc.objects.end()) continue;
    if (Group* group = object->second.get_if<Group>()) group->name = name;
  }
}

// A stable sort by position, `position_of(handle)` giving UINT64_MAX for a handle without one:
// insertion for short lists, a merge through one buffer above that; a list already in order is
// left as it is.
template <class PositionOf>
void sort_by_position(std::vector<Handle>& list, PositionOf&& position_of) {
  if (list.size() < 2) return;
  std::vector<uint64_t> keys(list.size());
  bool ordered = true;
  for (std::size_t i = 0; i < list.size(); ++i) {
    keys[i] = position_of(list[i]);
    ordered = ordered && (i == 0 || keys[i - 1] <= keys[i]);
  }
  if (ordered) return;
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto before = [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; };
  if (order.size() <= 20) {
    for (std::size_t i = 1; i < order.size(); ++i) {
      const std::size_t item = order[i];
      std::size_t j = i;
      for (; j > 0 && before(item, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = item;
    }
  } else {
    std::vector<std::size_t> buffer(order.size());
    for (std::size_t width = 1; width < order.size(); width *= 2) {
      for (std::size_t low = 0; low < order.size(); low += 2 * width) {
        const std::size_t mid = std::min(low + width, order.size());
        const std::size_t high = std::min(low + 2 * width, order.size());
        std::size_t a = low, b = mid, out = low;
        while (a < mid && b < high) buffer[out++] = before(order[b], order[a]) ? order[b++] : order[a++];
        while (a < mid) buffer[out++] = order[a++];
        while (b < high) buffer[out++] = order[b++];
      }
      order.swap(buffer);
    }
  }
  std::vector<Handle> sorted(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = list[order[i]];
  list = std::move(sorted);
}

uint64_t position_in(const KeyedHashMap<Handle, uint64_t>& positions, Handle h) {
  const auto found = positions.find(h);
  return found != positions.end() ? found->second : UINT64_MAX;
}

// The record offsets of the catalogue, which is sorted by handle. Handles asked for in ascending
// order (the entity list's usual order) walk the catalogue once; others are searched.
class CatalogOffsets {
 public:
  explicit CatalogOffsets(const std::vector<RecordCatalogEntry>& catalog) : catalog_(catalog) {}
  uint64_t operator()(Handle h) {
    if (h < last_) {
      cursor_ = static_cast<std::size_t>(
          std::lower_bound(catalog_.begin(), catalog_.end(), h,
                           [](const RecordCatalogEntry& entry, Handle key) { return entry.handle < key; }) -
          catalog_.begin());
    }
    while (cursor_ < catalog_.size() && catalog_[cursor_].handle < h) ++cursor_;
    last_ = h;
    return cursor_ < catalog_.size() && catalog_[cursor_].handle == h
               ? static_cast<uint64_t>(catalog_[cursor_].offset)
               : UINT64_MAX;
  }

 private:
  const std::vector<RecordCatalogEntry>& catalog_;
  std::size_t cursor_ = 0;
  Handle last_ = 0;
};

// Where the order of a block record without its own list comes from: record offsets from a map or
// from the catalogue, or none.
struct OffsetSource {
  const KeyedHashMap<Handle, uint64_t>* map = nullptr;
  const std::vector<RecordCatalogEntry>* catalog = nullptr;
};

// Two records may hold the same handle (the map names each under its own key). Later entities that
// repeat an earlier one's handle take fresh handles, with a warning each, as the DXF read gives
// them: otherwise their block would list the handle twice and every pass that walks the listing
// (base points, explosion) would treat one entity twice and the other never.
void renumber_repeated_handles(BuildState& state) {
  Document& doc = state.document;
  std::vector<Handle> handles;
  handles.reserve(doc.entities.size());
  for (const SharedEntity& element : doc.entities) handles.push_back(element->common().handle);
  const Document::HandleRun run(doc);
  for (const RenumberedEntity& moved : renumber_repeated_entities(doc, handles)) {
    push_reader_note(state.input.notes, kNoteWarning,
                     "Entity " + std::string(doc.entities[moved.position]->as_ops().entity_type()) + " " +
                         format_handle_hex(moved.read_handle) +
                         ": handle already in use, stored under the new handle " +
                         format_handle_hex(moved.new_handle));
  }
}

void assign_ownership(Document& doc, const KeyedHashMap<Handle, std::vector<Handle>>& owned_entities,
                      const KeyedHashMap<Handle, Handle>* owner_links, OffsetSource offsets) {
  KeyedHashSet<Handle> blocks;
  for (const BlockRecord& record : doc.block_records) blocks.insert(record.handle);
  OwnerContext context;
  context.overrides = owner_links;
  context.model_space_block = doc.header.model_space_block_handle;
  context.paper_space_block = doc.header.paper_space_block_handle;
  context.block_records = &blocks;
  context.paper_space_to_paper_block = blocks.contains(context.paper_space_block);
  context.model_space_fallback = blocks.contains(context.model_space_block);
  std::vector<std::optional<std::pair<Handle, Handle>>> results(doc.entities.size());
  current_work_pool().for_each_index(doc.entities.size(), [&](std::size_t i) {
    results[i] = resolve_entity_owner(context, doc.entities[i]);
  });
  KeyedHashMap<Handle, std::vector<Handle>> groups;
  for (const auto& result : results) {
    if (result) groups[result->first].push_back(result->second);
  }
  for (BlockRecord& record : doc.block_records) {
    std::vector<Handle> list;
    if (auto group = groups.find(record.handle); group != groups.end()) list = std::move(group->second);
    // Nothing to order. Block records that share a handle take its entities once, in the first of
    // them: the others must not walk the owned list again.
    if (list.size() < 2) {
      record.entity_handles = std::move(list);
      continue;
    }
    const auto owned = owned_entities.find(record.handle);
    if (owned != owned_entities.end() && !owned->second.empty()) {
      // When a handle is listed twice, its later position counts.
      KeyedHashMap<Handle, uint64_t> positions;
      for (std::size_t i = 0; i < owned->second.size(); ++i) positions.insert_or_assign(owned->second[i], i);
      sort_by_position(list, [&](Handle h) { return position_in(positions, h); });
    } else if (offsets.map != nullptr) {
      if (!offsets.map->empty())
        sort_by_position(list, [&](Handle h) { return position_in(*offsets.map, h); });
    } else if (offsets.catalog != nullptr) {
      sort_by_position(list, CatalogOffsets(*offsets.catalog));
    }
    record.entity_handles = std::move(list);
  }
}

}  // namespace

// A layout that lists no viewports takes those its block record holds, as a DXF read gives them: a
// record before R2004 lists none, and later ones may list none.
void settle_dwg_layouts(Document& document) {
  document.assign_layout_viewports();
}

void run_post_pass(BuildState& state) {
  complete_polylines(state);
  attach_attributes(state);
  state.seqend_by_owner.clear();
  state.attribute_links.clear();
  copy_style_and_path_names(state.document);
  name_groups(state.document);
  state.document.normalize_object_entries();
  state.document.link_material_entries();
}

void assign_block_ownership(Document& doc, const KeyedHashMap<Handle, std::vector<Handle>>& owned_entities,
                            const KeyedHashMap<Handle, Handle>* owner_links,
                            const KeyedHashMap<Handle, uint64_t>* offsets) {
  assign_ownership(doc, owned_entities, owner_links, OffsetSource{offsets, nullptr});
}

void run_ownership(BuildState& state) {
  state.report(925);
  renumber_repeated_handles(state);
  // Before R2004 block records list no entities; their records' order in the section stands in.
  const bool by_offset = state.input.reader.format_class == DwgFormatClass::R13R14 ||
                         state.input.reader.format_class == DwgFormatClass::R2000;
  assign_ownership(state.document, state.owned_entities, &state.context.owner_links,
                   OffsetSource{nullptr, by_offset ? &state.catalog : nullptr});
}

}  // namespace korvidan
