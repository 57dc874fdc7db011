#pragma once

// The readers of GEODATA (both layouts of its record, the mesh of point pairs and faces) and of
// MATERIAL (its colours, six maps and their procedural textures, nested at most eight lists deep).
// Every count is held to its clamp and to what the data stream can still hold, and lists stop where
// the data ends.

#include <cstdint>

#include "korvidan/objects/geodata_material.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

class MemoryBudget;

// Texture lists deeper than this are not read: the value of such a texture is absent.
inline constexpr int kMaxTextureDepth = 8;

GeoDataData read_geodata(ObjectRecordReader& record);
MaterialData read_material(ObjectRecordReader& record, DwgFormatClass format_class);
// The texture entries of the maps of one MATERIAL record share one MemoryBudget (conventions.h), on
// the read's allowance: an entry can take two bits of the record and well over a hundred bytes of
// memory, so each kept entry is charged its size, its name and its text. Once it is spent the
// entries that follow are read (so the fields after them stay in place) but dropped.
MaterialMapData read_material_map(ObjectRecordReader& record, MemoryBudget& budget);
MaterialTextureData read_material_texture(ObjectRecordReader& record, int depth, MemoryBudget& budget);

}  // namespace korvidan::object_reader
