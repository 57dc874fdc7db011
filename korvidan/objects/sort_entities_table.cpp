/*
 * Reads and writes draw-order handles through the one ordered map.
 */
#include "korvidan/objects/sort_entities_table.h"

namespace korvidan {

std::optional<Handle> SortEntitiesTable::sort_handle(Handle entity) const {
  const Handle* sort = entries.find(entity);
  if (sort == nullptr) return std::nullopt;
  // Copied out, so later insertions cannot invalidate the result.
  return *sort;
}

std::optional<Handle> SortEntitiesTable::set_sort_handle(Handle entity, Handle sort) {
  return entries.insert_or_replace(entity, sort);
}

}  // namespace korvidan
