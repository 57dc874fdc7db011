#pragma once

// The readers of GEODATA (both layouts of its record, the mesh of point pairs and faces) and of
// MATERIAL (its colours, six maps and their procedural textures, kept to kMaxTextureDepth levels and
// read past below). Every count is held to what the data stream can still hold, and lists stop
// where the data ends.

#include <cstdint>

#include "korvidan/objects/geodata_material.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

class MemoryBudget;

GeoDataData read_geodata(ObjectRecordReader& record);
// `deeper`, when given, is set when a texture list lay below kMaxTextureDepth (the entries of a
// list at that level are read past, the list keeping its flag), so that the read can say so.
MaterialData read_material(ObjectRecordReader& record, DwgFormatClass format_class, bool* deeper = nullptr);
// The texture entries of the maps of one MATERIAL record share one MemoryBudget (conventions.h), on
// the read's allowance: an entry can take two bits of the record and well over a hundred bytes of
// memory, so each kept entry is charged its size, its name and its text. The first entry it cannot
// pay for ends the record's read. `depth` is the texture's level, 0 for a map's own.
MaterialMapData read_material_map(ObjectRecordReader& record, MemoryBudget& budget, bool* deeper = nullptr);
MaterialTextureData read_material_texture(ObjectRecordReader& record, unsigned depth, MemoryBudget& budget,
                                          bool* deeper = nullptr);

}  // namespace korvidan::object_reader
