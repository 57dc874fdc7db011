#pragma once

// A draw-order table (SORTENTSTABLE): for the entities of one block record, the handle by which each
// sorts, kept in the order of first appearance.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"
#include "korvidan/support/ordered_map.h"

namespace korvidan {

struct SortEntitiesTable {
  Handle handle = 0;
  Handle owner = 0;
  Handle block_owner = 0;                // the block record whose entities the table orders (DXF 330)
  OrderedMap<Handle, Handle> entries{};  // entity handle to sort handle
  std::vector<std::pair<int32_t, std::string>> pairs{};  // DXF: every group of the record, in order
  DwgVersion version = DwgVersion::Unknown;              // the drawing's version when it was read

  // The sort handle stored for the entity, or none.
  std::optional<Handle> sort_handle(Handle entity) const;

  // Stores the pair: a known entity keeps its place and gets the new sort handle, whose
  // predecessor is returned; an unknown one is appended and the result is none.
  std::optional<Handle> set_sort_handle(Handle entity, Handle sort);

  friend bool operator==(const SortEntitiesTable& a, const SortEntitiesTable& b) {
    return a.entries.entries() == b.entries.entries() && a.handle == b.handle && a.owner == b.owner &&
           a.block_owner == b.block_owner && a.pairs == b.pairs && a.version == b.version;
  }
};

}  // namespace korvidan
