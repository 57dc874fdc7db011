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

// The most mesh points and faces a GEODATA record gives.
inline constexpr uint32_t kMaxGeoMeshCount = 50000;
// Texture lists deeper than this are not read: the value of such a texture is absent.
inline constexpr int kMaxTextureDepth = 8;

GeoDataData read_geodata(ObjectRecordReader& record);
MaterialData read_material(ObjectRecordReader& record, DwgFormatClass format_class);
MaterialMapData read_material_map(ObjectRecordReader& record);
MaterialTextureData read_material_texture(ObjectRecordReader& record, int depth);

}  // namespace korvidan::object_reader
