#pragma once

// The data store section "AcDb:AcDsPrototype_1b" (R2013 and later): the ACIS SAB data of modeler
// entities whose records leave it out, found by the data segments' entry tables or by scanning
// for SAB blobs, and given to the entities. Nothing here reports: damaged or foreign content only
// yields fewer blobs.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "korvidan/support/error.h"
#include "korvidan/support/keyed_hash.h"

namespace korvidan {

class Document;
struct AcisData;
struct Entity;
enum class EntityKind : uint8_t;

struct DataStoreRecord {
  Handle handle = 0;
  std::vector<uint8_t> sab_bytes;
};

// The blobs of the data segments' entry tables, keyed by the entries' handles, in table order.
// Entries of `wanted` handles whose window holds no blob are matched, in order, with the blobs
// before the first segment when those are exactly as many.
std::vector<DataStoreRecord> read_acds_prototype(std::span<const uint8_t> section,
                                                 const KeyedHashSet<Handle>& wanted);

// The earliest end marker ("End-of-ACIS-data", or the binary token run) lying wholly inside
// [start, min(limit, size)): its position and length (16 or 20).
std::optional<std::pair<uint64_t, uint64_t>> find_acis_end(std::span<const uint8_t> bytes, uint64_t start,
                                                           uint64_t limit);

// Every SAB blob of the section, from its start signature to the end of its end marker, in order.
std::vector<std::vector<uint8_t>> scan_acis_blobs(std::span<const uint8_t> section);

// Gives each record's blob to the entity with its handle; empties data_store_handles first.
// Returns how many were attached.
uint64_t attach_acds_records(Document& document, std::vector<DataStoreRecord> records);

// Gives the blobs, in order, to the entities of data_store_handles (which is emptied), or, when
// that list is empty, to the modeler entities in entity order. Returns how many were attached.
uint64_t attach_acds_sab_blobs(Document& document, std::vector<std::vector<uint8_t>> blobs);

// True for the kinds that carry modeler data: 3DSOLID, REGION, BODY and SURFACE.
bool is_modeler(EntityKind kind);

// Stores the blob in a SURFACE, 3DSOLID, REGION or BODY entity (a solid whose point of reference is
// exactly the origin takes the centre of the model's points, or its translation); false for any
// other kind.
bool attach_sab_blob(Entity& entity, std::vector<uint8_t> blob);

// The blob, less its valid 80-byte "blob01" page headers, as the SAB data of `acis`.
void store_sab_blob(AcisData& acis, std::vector<uint8_t> blob);

}  // namespace korvidan
