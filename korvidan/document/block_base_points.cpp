/*
 * Finds the blocks whose base point is off the origin and shifts their entities so that the point
 * lands there. block_base_points lists the work as copies; Document::apply_block_base_points moves
 * the entities by the negated point, then zeroes it in the BLOCK entity and the record, which
 * keeps a second call from shifting the geometry again.
 */
#include "korvidan/document/block_base_points.h"

#include "korvidan/document/document.h"
#include "korvidan/entities/entity_ops.h"

namespace korvidan {
namespace {

constexpr double kOriginTolerance = 1e-12;

Block* block_of(Entity* entity) {
  return entity == nullptr ? nullptr : entity->get_if<kind_index(EntityKind::Block)>();
}

// Whether `name` starts with `stem` when both are compared without regard to ASCII case.
bool starts_with_ascii_nocase(std::string_view name, std::string_view stem) {
  if (name.size() < stem.size()) return false;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Only `name` is folded, so `stem` must be in upper case.
    if (c != stem[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> layout_block_name(std::string_view name) {
  constexpr std::string_view kModel = "*MODEL_SPACE";
  constexpr std::string_view kPaper = "*PAPER_SPACE";
  if (name.size() == kModel.size() && starts_with_ascii_nocase(name, kModel)) return "*Model_Space";
  if (!starts_with_ascii_nocase(name, kPaper)) return std::nullopt;
  const std::string_view digits = name.substr(kPaper.size());
  // No digits at all also passes: "*paper_space" gives "*Paper_Space", and "*PAPER_SPACE12" gives
  // "*Paper_Space12".
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return "*Paper_Space" + std::string(digits);
}

std::vector<BlockBasePoint> block_base_points(const Document& document) {
  std::vector<BlockBasePoint> items;
  for (const BlockRecord& record : document.block_records) {
    if (layout_block_name(record.name)) continue;
    Vector3 base;
    if (const Entity* e = document.entity(record.block_entity_handle)) {
      if (const Block* block = e->get_if<kind_index(EntityKind::Block)>()) base = block->base_point;
    }
    // The negated test also sends a NaN length to the record's point; a NaN there fails the next
    // test and leaves the block out.
    if (!(length(base) > kOriginTolerance)) base = record.base_point;
    if (length(base) > kOriginTolerance) {
      items.push_back({record.name, record.entity_handles, record.block_entity_handle, base});
    }
  }
  return items;
}

void Document::apply_block_base_points() {
  // Collected first: the moves below change the records it reads.
  const std::vector<BlockBasePoint> items = block_base_points(*this);
  for (const BlockBasePoint& item : items) {
    for (const Handle h : item.entity_handles) {
      const auto it = entity_index.find(h);
      if (it == entity_index.end() || it->second >= entities.size()) continue;
      Entity& entity = make_entity_mut(entities[it->second]);
      // A BLOCK entity in the list has its point zeroed instead of being translated, which would
      // count the shift twice.
      if (Block* block = block_of(&entity)) {
        block->base_point = {};
      } else if (entity.kind() != EntityKind::BlockEnd) {
        entity.translate(-item.base_point);
      }
    }
    // The BLOCK entity need not be in the record's list, so it is reset by its own handle too.
    if (const Entity* e = entity(item.block_entity_handle); e != nullptr && e->kind() == EntityKind::Block) {
      if (Block* block = block_of(entity_mut(item.block_entity_handle))) block->base_point = {};
    }
    if (BlockRecord* record = block_records.get_mut(item.name)) record->base_point = {};
  }
}

}  // namespace korvidan
