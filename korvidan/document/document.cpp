#include "korvidan/document/document.h"

#include <algorithm>
#include <atomic>
#include <iterator>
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
  work = ReadWork{};  // the work of a read counts from here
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
    work.table_handles_gathered += run_.table_side.size();
  }
  return run_.table_side;
}

bool Document::is_handle_in_use(Handle handle) const {
  if (handle == 0) return false;
  if (entity_index.contains(handle) || objects.contains(handle)) return true;
  if (run_.table_side_ready)
    return std::binary_search(run_.table_side.begin(), run_.table_side.end(), handle);
  bool found = false;
  visit_table_side(*this, [&](Handle h) { found = found || h == handle; });
  return found;
}

Result<Handle> Document::allocate_handle() {
  // Outside a run the tables are gathered for this one call.
  std::optional<HandleRun> single;
  if (run_.depth == 0) single.emplace(*this);
  const std::vector<Handle>& table_side = run_table_side();
  const HeldHandles* const held = run_.held;
  // The lowest free handle from `from` up to (not including) `end`, or none. The table side and the
  // held handles are walked in step with the search, each held handle passed asked for once.
  const auto lowest_free = [&](Handle from, Handle end) -> std::optional<Handle> {
    auto next_table = std::lower_bound(table_side.begin(), table_side.end(), from);
    std::optional<Handle> next_held = held != nullptr && from < end ? held->lowest_from(from) : std::nullopt;
    for (Handle h = from; h < end; ++h) {
      while (next_table != table_side.end() && *next_table < h) ++next_table;
      if (next_held && *next_held < h) next_held = held->lowest_from(h);
      const bool taken = (next_table != table_side.end() && *next_table == h) ||
                         (next_held && *next_held == h) || entity_index.contains(h) || objects.contains(h);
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
  const std::optional<std::size_t> position = block_record_position(handle);
  return position ? &block_records.at(*position) : nullptr;
}

std::optional<std::size_t> Document::block_record_position(Handle handle) {
  if (handle == 0) return std::nullopt;
  if (run_.depth > 0) return indexed_block_record_position(handle);
  for (std::size_t i = 0; i < block_records.size(); ++i) {
    if (block_records.at(i).handle == handle) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> Document::indexed_block_record_position(Handle handle) {
  // Records appended since the index was made are indexed now; a table that shrank is indexed anew.
  if (block_records.size() < run_.indexed_block_records) drop_block_record_index();
  for (; run_.indexed_block_records < block_records.size(); ++run_.indexed_block_records) {
    ++work.block_records_indexed;
    const Handle h = block_records.at(run_.indexed_block_records).handle;
    if (h == 0) continue;  // no look-up asks for 0
    if (!run_.block_record_positions.try_emplace(h, run_.indexed_block_records).second)
      run_.block_record_handles_repeat = true;
  }
  if (handle != 0 && handle == run_.found_owner) return run_.found_position;
  const auto it = run_.block_record_positions.find(handle);
  if (it == run_.block_record_positions.end()) return std::nullopt;
  run_.found_owner = handle;
  run_.found_position = it->second;
  return it->second;
}

void Document::drop_block_record_index() {
  run_.found_owner = 0;
  run_.indexed_block_records = 0;
  run_.block_record_handles_repeat = false;
  KeyedHashMap<Handle, std::size_t>().swap(run_.block_record_positions);
}

void Document::block_record_handle_changed(std::size_t position, Handle old_handle) {
  // A record the index has not reached yet is indexed with its new handle when it is reached.
  if (run_.depth == 0 || position >= run_.indexed_block_records) return;
  run_.found_owner = 0;
  if (run_.block_record_handles_repeat) {
    drop_block_record_index();
    return;
  }
  // Every indexed handle names one record: the old one leaves, the new one names the first of the
  // records that hold it.
  if (const auto it = run_.block_record_positions.find(old_handle);
      it != run_.block_record_positions.end() && it->second == position) {
    run_.block_record_positions.erase(it);
  }
  const Handle handle = block_records.at(position).handle;
  if (handle == 0) return;
  const auto [it, added] = run_.block_record_positions.try_emplace(handle, position);
  if (added) return;
  run_.block_record_handles_repeat = true;
  it->second = std::min(it->second, position);
}

void Document::block_records_changed() {
  if (run_.depth > 0) drop_block_record_index();
}

void Document::HandleLedger::hold(Handle handle) {
  if (handle == 0) return;
  // One past the range the last handle fell in extends it in constant time, joining the range after
  // it when the two meet.
  if (grown_ != ranges_.end() && grown_->second != kLargestHandle && handle == grown_->second + 1) {
    grown_->second = handle;
    const auto next = std::next(grown_);
    if (next != ranges_.end() && next->first == handle + 1) {
      grown_->second = next->second;
      ranges_.erase(next);
    }
    return;
  }
  // The range that starts after the handle, and the one before it.
  auto next = ranges_.upper_bound(handle);
  if (next != ranges_.begin()) {
    auto before = std::prev(next);
    if (handle <= before->second) {  // held already
      grown_ = before;
      return;
    }
    if (handle == before->second + 1) {
      before->second = handle;
      if (next != ranges_.end() && next->first == handle + 1) {
        before->second = next->second;
        ranges_.erase(next);
      }
      grown_ = before;
      return;
    }
  }
  if (next != ranges_.end() && next->first == handle + 1) {
    const Handle last = next->second;
    grown_ = ranges_.emplace_hint(ranges_.erase(next), handle, last);
    return;
  }
  grown_ = ranges_.emplace_hint(next, handle, handle);
}

std::optional<Handle> Document::HandleLedger::lowest_from(Handle from) const {
  auto next = ranges_.upper_bound(from);
  if (next != ranges_.begin()) {
    const auto before = std::prev(next);
    if (from <= before->second) return from;
  }
  if (next == ranges_.end()) return std::nullopt;
  return next->first;
}

Document::HandleRun::HandleRun(Document& document, const HeldHandles* held)
    : document_(document), outer_held_(document.run_.held) {
  ++document_.run_.depth;
  if (held != nullptr) document_.run_.held = held;
}

Document::HandleRun::~HandleRun() {
  document_.run_.held = outer_held_;
  if (--document_.run_.depth == 0) document_.run_.drop_lists();
}

void Document::RunState::drop_lists() {
  table_side_ready = false;
  lowest_unsearched = 1;
  std::vector<Handle>().swap(table_side);
  indexed_block_records = 0;
  block_record_handles_repeat = false;
  found_owner = 0;
  KeyedHashMap<Handle, std::size_t>().swap(block_record_positions);
}

namespace {

// Raises $HANDSEED past the handles of an INSERT's attributes and both counters past the entity's
// own handle, as add_entity does before it hands out any.
void raise_counters_for(const Entity& entity, HeaderVariables& header, uint64_t& next_handle) {
  if (const Insert* insert = entity.get_if<kind_index(EntityKind::Insert)>()) {
    for (const Attribute& attribute : insert->attributes) {
      header.handseed = std::max(header.handseed, one_past(attribute.common.handle));
    }
  }
  if (const Handle h = entity.common().handle; h != 0) {
    next_handle = std::max(next_handle, one_past(h));
    header.handseed = std::max(header.handseed, one_past(h));
  }
}

// The attributes of an INSERT are owned by it.
void own_attributes(Entity& entity, Handle owner) {
  if (Insert* insert = entity.get_if<kind_index(EntityKind::Insert)>()) {
    for (Attribute& attribute : insert->attributes) attribute.common.owner = owner;
  }
}

}  // namespace

bool Document::needs_handles(const Entity& entity) {
  if (entity.common().handle == 0) return true;
  const Insert* insert = entity.get_if<kind_index(EntityKind::Insert)>();
  if (insert == nullptr) return false;
  return std::any_of(insert->attributes.begin(), insert->attributes.end(),
                     [](const Attribute& attribute) { return attribute.common.handle == 0; });
}

Result<Handle> Document::add_entity(Entity entity) {
  raise_counters_for(entity, header, next_handle);
  Handle h = entity.common().handle;
  if (h == 0) {
    const Result<Handle> allocated = allocate_handle();
    if (!allocated) return std::unexpected(allocated.error());
    h = *allocated;
    entity.as_ops().set_handle(h);
  }
  if (const Result<void> given = give_attribute_handles(entity, h); !given)
    return std::unexpected(given.error());
  file_entity(std::move(entity), h);
  return h;
}

Result<void> Document::give_attribute_handles(Entity& entity, Handle h) {
  Insert* insert = entity.get_if<kind_index(EntityKind::Insert)>();
  if (insert == nullptr) return {};
  for (Attribute& attribute : insert->attributes) {
    if (attribute.common.handle != 0) continue;
    const Result<Handle> allocated = allocate_handle();
    if (!allocated) return std::unexpected(allocated.error());
    attribute.common.handle = *allocated;
  }
  own_attributes(entity, h);
  return {};
}

Document::WaitingEntity Document::add_entity_waiting(Entity entity) {
  raise_counters_for(entity, header, next_handle);
  const Handle h = entity.common().handle;
  if (h != 0) own_attributes(entity, h);
  return file_entity(std::move(entity), h);
}

Result<Handle> Document::give_waiting_handles(const WaitingEntity& waiting) {
  check_internal(waiting.position < entities.size(), "a waiting entity outside the entity list");
  Entity& entity = make_entity_mut(entities[waiting.position]);
  Handle h = entity.common().handle;
  if (h == 0) {
    const Result<Handle> allocated = allocate_handle();
    if (!allocated) return std::unexpected(allocated.error());
    h = *allocated;
    entity.as_ops().set_handle(h);
    entity_index.insert_or_assign(h, waiting.position);
    if (waiting.record && *waiting.record < block_records.size()) {
      std::vector<Handle>& listed = block_records.at(*waiting.record).entity_handles;
      if (waiting.listing < listed.size() && listed[waiting.listing] == 0) listed[waiting.listing] = h;
    }
  }
  if (const Result<void> given = give_attribute_handles(entity, h); !given)
    return std::unexpected(given.error());
  return h;
}

Document::WaitingEntity Document::file_entity(Entity entity, Handle h) {
  WaitingEntity filed;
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
    filed.record = block_record_position(common.owner);
    if (!filed.record) {
      filed.record = block_records.entries().position_of(AsciiFoldedName{"*Model_Space"});
      if (filed.record) common.owner = block_records.at(*filed.record).handle;
    }
    if (filed.record) {
      std::vector<Handle>& listed = block_records.at(*filed.record).entity_handles;
      filed.listing = listed.size();
      listed.push_back(h);
    }
  }

  entities.push_back(make_shared_entity(std::move(entity), entity_arena));
  filed.position = entities.size() - 1;
  if (h != 0) entity_index.insert_or_assign(h, filed.position);
  return filed;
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
