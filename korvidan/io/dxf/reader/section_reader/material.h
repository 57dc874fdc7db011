#pragma once

// The MATERIAL record and the procedural textures its maps may carry. A texture is a 277 group with
// the texture type, then two colour triples (types 0 and 1) or one value (type 2), which may be a
// table of named textures; textures are kept to kMaxTextureDepth levels, and the entries of a table
// at that level are read past. Unexpected groups end the part being read and are given back, so the
// material reader reads them next; only a failure of the code reader fails a read, and then
// everything read so far is dropped.

#include <cstdint>

#include "korvidan/document/diagnostics.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/object.h"
#include "korvidan/support/error.h"

namespace korvidan {

using ProceduralTexture = MaterialTextureData;
using MapColor = MaterialColorData;
using GenericValue = MaterialTextureValue;
using GenericEntry = MaterialTextureEntry;
using MaterialMap = MaterialMapData;

// One procedural texture at `depth` (0 for a map's own texture); an empty box when the next group is
// no 277 (it is given back) or the input ends, and at a depth above kMaxTextureDepth, where nothing
// is read. The type is kept as its 16 bits in texture_class; a table's closing 292 group is the
// list's flag. The entries of a table at kMaxTextureDepth, with every group of their textures, are
// read past and left out, and `deeper`, when given, is then set.
[[nodiscard]] Result<Box<ProceduralTexture>> read_procedural_texture(DxfCodeReader& reader, unsigned depth,
                                                                     bool* deeper = nullptr);

// A colour triple of groups (method, factor, value); a group out of turn ends it and is given back.
[[nodiscard]] Result<MapColor> read_map_color(DxfCodeReader& reader, int32_t method_code, int32_t factor_code,
                                              int32_t value_code);

// MATERIAL: colours, the six maps and the advanced values into `definition`, the normal map into
// `dxf_normal`. Groups 148, 149, 468, 93, 94 and 282 are the translucence, self-illumination,
// reflectivity, illumination model, channel flags and mode. Once a group 290, 293 or 460 to 464 has
// been read, groups 3, 42, 43 and 72 to 75 go to the normal map and 270 to 273 to the advanced values.
// A material whose textures nest deeper than kMaxTextureDepth is noted in `notes`.
[[nodiscard]] Result<Material> read_material(DxfCodeReader& reader, ReaderNotes& notes);

}  // namespace korvidan
