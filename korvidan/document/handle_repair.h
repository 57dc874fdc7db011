#pragma once

// The building blocks of Document::resolve_references, the handle repair that runs once after a DXF
// read: rewriting references through the map of renumbered object handles, taking an object out of
// the objects map, and giving entities that repeat a handle fresh ones (which the DWG read uses too).

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "korvidan/objects/object.h"
#include "korvidan/support/error.h"
#include "korvidan/support/keyed_hash.h"

namespace korvidan {

// Old handle of a renumbered object to its new handle.
using HandleMap = KeyedHashMap<Handle, Handle>;

// Replaces the handle by its new value when the map holds it; 0 is never a key, so it stays 0.
void remap_handle(const HandleMap& handle_map, Handle& handle);

// The same for an optional handle; an absent one stays absent.
void remap_handle(const HandleMap& handle_map, std::optional<Handle>& handle);

// Rewrites the handle fields of a block visibility parameter record through the map.
void remap_record_handles(BlockVisibilityParameter& record, const HandleMap& handle_map);

// Removes the object stored under the handle and returns it, or none.
std::optional<Object> take_object_by_handle(KeyedHashMap<Handle, Object>& objects, Handle handle);

class Document;

// An entity that took a fresh handle because an earlier entity of the list holds the one it was
// read with.
struct RenumberedEntity {
  std::size_t position = 0;  // in Document::entities
  Handle read_handle = 0;
  Handle new_handle = 0;
};

// Later entities that repeat an earlier entity's non-zero handle take fresh handles from
// Document::allocate_handle, so that every handle names one entity; the first keeps it, and so do
// the rest when no handle is left. The entity index follows, as do the owners of a renumbered
// INSERT's attributes and the block-record listings of the repeated handle. `handles`: every
// entity's handle, in list order. Returns the renumbered entities by repeated handle, ascending,
// then in list order; nothing when every handle is unique.
std::vector<RenumberedEntity> renumber_repeated_entities(Document& doc, const std::vector<Handle>& handles);

}  // namespace korvidan
