#pragma once

// The building blocks of Document::resolve_references, the handle repair that runs once after a DXF
// read: rewriting references through the map of renumbered object handles, and taking an object out
// of the objects map.

#include <optional>
#include <unordered_map>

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

}  // namespace korvidan
