#include "korvidan/document/document.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <variant>

#include "korvidan/entities/entity_ops.h"
#include "korvidan/support/internal_failure.h"

namespace korvidan {
namespace {

Handle one_past(Handle h) {
  return h == kLargestHandle ? h : h + 1;
}

template <class Record, class Visit>
void visit_table_handles(const SymbolTable<Record>& table, Visit visit) {
  visit(table.handle);
  for (const Record& record : table) visit(record.handle);
}

// Every handle of the table side: the control objects, the records, and the BLOCK and ENDBLK
// handles of the block records.
template <class Visit>
void visit_table_side(const Document& document, Visit visit) {
  visit_table_handles(document.layers, visit);
  visit_table_handles(document.line_types, visit);
  visit_table_handles(document.text_styles, visit);
  visit_table_handles(document.dim_styles, visit);
  visit_table_handles(document.app_ids, visit);
  visit_table_handles(document.views, visit);
  visit_table_handles(document.vports, visit);
  visit_table_handles(document.ucss, visit);
  visit_table_handles(document.vport_entity_headers, visit);
  visit(document.block_records.handle);
  for (const BlockRecord& record : document.block_records) {
    visit(record.handle);
    visit(record.block_entity_handle);
    visit(record.end_block_handle);
  }
}

}  // namespace

SharedEntity make_shared_entity(Entity entity) {
  return std::make_shared<Entity>(std::move(entity));
}

SharedEntity make_shared_entity(Entity entity, const std::shared_ptr<EntityArena>& arena) {
  if (!arena) return make_shared_entity(std::move(entity));
  std::shared_ptr<Entity> record =
      std::allocate_shared<Entity>(EntityArenaAllocator<Entity>(arena), std::move(entity));
  // A boxed record (a spline, a dimension, a text of many lines...) joins its entity in the arena:
  // its heap block is given back at once, for the next record to reuse, and a large read keeps
  // its records in the arena's large pages instead of growing the heap a page at a time.
  std::visit(
      [&arena]<class Slot>(Slot& slot) {
        if constexpr (is_box_v<Slot>) {
          using Record = typename Slot::value_type;
          if (slot.has_value()) slot.move_to(arena->allocate(sizeof(Record), alignof(Record)));
        }
      },
      static_cast<EntityVariant&>(*record));
  return record;
}

Entity& make_entity_mut(SharedEntity& element) {
  check_internal(element != nullptr, "make_entity_mut on an empty entity element");
  if (element.use_count() == 1) {
    // Pairs with the release of the holder that dropped its reference last, so that its reads of the
    // record happen before our writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    // Every record is made by make_shared_entity as a non-const Entity.
    return const_cast<Entity&>(*element);
  }
  std::shared_ptr<Entity> copy = std::make_shared<Entity>(*element);
  Entity& result = *copy;
  element = std::move(copy);
  return result;
}

Document::Document() {
  add_defaults();
}

Document Document::with_version(DwgVersion v) {
  Document document;
  document.version = v;
  return document;
}

std::vector<Handle> Document::table_side_handles() const {
  std::vector<Handle> found;
  visit_table_side(*this, [&](Handle h) {
    if (h != 0) found.push_back(h);
  });
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

const std::vector<Handle>& Document::run_table_side() {
  if (!run_.table_side_ready) {
    run_.table_side = table_side_handles();
    run_.table_side_ready = true;
  }
  return run_.table_side;
}

bool Document::is_handle_in_use(Handle handle) const {
  if (handle == 0) return false;
  if (entity_index.contains(handle) || objects.contains(handle)) return true;
  if (run_.table_side_ready) return std::binary_search(run_.table_side.begin(), run_.table_side.end(), handle);
  bool found = false;
  visit_table_side(*this, [&](Handle h) { found = found || h == handle; });
  return found;
}

Result<Handle> Document::allocate_handle() {
  // Outside a run the tables are gathered for this one call.
  std::optional<HandleRun> single;
  if (run_.depth == 0) single.emplace(*this);
  const std::vector<Handle>& table_side = run_table_side();
  // The lowest free handle from `from` up to (not including) `end`, or none.
  const auto lowest_free = [&](Handle from, Handle end) -> std::optional<Handle> {
    auto next_table = std::lower_bound(table_side.begin(), table_side.end(), from);
    for (Handle h = from; h < end; ++h) {
      while (next_table != table_side.end() && *next_table < h) ++next_table;
      const bool taken = (next_table != table_side.end() && *next_table == h) || entity_index.contains(h) ||
                         objects.contains(h);
      if (!taken) return h;
    }
    return std::nullopt;
  };
  const Handle start = std::max({header.handseed, next_handle, Handle{1}});  // 0 means "no handle"
  if (const std::optional<Handle> h = lowest_free(start, kLargestHandle)) {
    next_handle = *h + 1;
    header.handseed = *h + 1;
    return *h;
  }
  // A file may set $HANDSEED to the very top, though nearly every handle below it is free. The
  // handles below the seed from next_handle on are then handed out instead: next_handle stands past
  // every handle the readers have counted, and the seed already lies above whatever is handed out.
  const Handle below = std::max(next_handle, Handle{1});
  if (const std::optional<Handle> h = lowest_free(below, start)) {
    next_handle = *h + 1;
    return *h;
  }
  // A handle the file gave at the very top raises next_handle there too, though nearly every handle
  // below it is free: the lowest free one serves, found from where the run's last such search
  // stopped, so that a run of such allocations walks the handles in use once. The counters stay.
  const Handle low = std::max(run_.lowest_unsearched, Handle{1});
  if (const std::optional<Handle> h = lowest_free(low, below)) {
    run_.lowest_unsearched = *h + 1;
    return *h;
  }
  run_.lowest_unsearched = below;
  return std::unexpected(Error::other("No free handle is left in the drawing"));
}

BlockRecord* Document::block_record_with_handle(Handle handle) {
  if (handle == 0) return nullptr;
  if (run_.depth > 0) return indexed_block_record(handle);
  for (BlockRecord& record : block_records) {
    if (record.handle == handle) return &record;
  }
  return nullptr;
}

BlockRecord* Document::indexed_block_record(Handle handle) {
  // Records appended since the index was made are indexed now; a table that shrank is indexed anew.
  if (block_records.size() < run_.indexed_block_records) {
    run_.block_record_positions.clear();
    run_.indexed_block_records = 0;
  }
  for (; run_.indexed_block_records < block_records.size(); ++run_.indexed_block_records) {
    run_.block_record_positions.try_emplace(block_records.at(run_.indexed_block_records).handle,
                                            run_.indexed_block_records);
  }
  const auto it = run_.block_record_positions.find(handle);
  if (it == run_.block_record_positions.end()) return nullptr;
  return &block_records.at(it->second);
}

Document::HandleRun::HandleRun(Document& document) : document_(document) {
  ++document_.run_.depth;
}

Document::HandleRun::~HandleRun() {
  if (--document_.run_.depth == 0) document_.run_.drop_lists();
}

void Document::RunState::drop_lists() {
  table_side_ready = false;
  lowest_unsearched = 1;
  std::vector<Handle>().swap(table_side);
  indexed_block_records = 0;
  KeyedHashMap<Handle, std::size_t>().swap(block_record_positions);
}

Result<Handle> Document::add_entity(Entity entity) {
  Insert* insert = entity.get_if<kind_index(EntityKind::Insert)>();
  if (insert != nullptr) {
    for (const Attribute& attribute : insert->attributes) {
      header.handseed = std::max(header.handseed, one_past(attribute.common.handle));
    }
  }

  Handle h = entity.common().handle;
  if (h != 0) {
    next_handle = std::max(next_handle, one_past(h));
    header.handseed = std::max(header.handseed, one_past(h));
  } else {
    const Result<Handle> allocated = allocate_handle();
    if (!allocated) return std::unexpected(allocated.error());
    h = *allocated;
    entity.as_ops().set_handle(h);
  }

  if (insert != nullptr) {
    for (Attribute& attribute : insert->attributes) {
      if (attribute.common.handle == 0) {
        const Result<Handle> allocated = allocate_handle();
        if (!allocated) return std::unexpected(allocated.error());
        attribute.common.handle = *allocated;
      }
      attribute.common.owner = h;
    }
  }

  EntityCommon& common = entity.common_mut();
  if (common.owner == 0) {
    if (common.entity_mode == 1 && header.paper_space_block_handle != 0) {
      common.owner = header.paper_space_block_handle;
    } else if (header.model_space_block_handle != 0) {
      common.owner = header.model_space_block_handle;
    }
  }

  const EntityKind kind = entity.kind();
  if (kind != EntityKind::Block && kind != EntityKind::BlockEnd && kind != EntityKind::Attribute) {
    if (BlockRecord* owner_record = block_record_with_handle(common.owner); owner_record != nullptr) {
      owner_record->entity_handles.push_back(h);
    } else if (BlockRecord* model = block_records.get_mut("*Model_Space"); model != nullptr) {
      model->entity_handles.push_back(h);
      common.owner = model->handle;
    }
  }

  entities.push_back(make_shared_entity(std::move(entity), entity_arena));
  entity_index.insert_or_assign(h, entities.size() - 1);
  return h;
}

const Entity* Document::entity(Handle handle) const {
  const auto it = entity_index.find(handle);
  if (it == entity_index.end() || it->second >= entities.size()) return nullptr;
  return entities[it->second].get();
}

Entity* Document::entity_mut(Handle handle) {
  const auto it = entity_index.find(handle);
  if (it == entity_index.end() || it->second >= entities.size()) return nullptr;
  return &make_entity_mut(entities[it->second]);
}

const Object* Document::object(Handle handle) const {
  const auto it = objects.find(handle);
  return it == objects.end() ? nullptr : &it->second;
}

}  // namespace korvidan
