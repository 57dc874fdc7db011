#pragma once

// The MATERIAL record and the procedural textures its maps may carry. A texture is a 277 group with
// the texture type, then two colour triples (types 0 and 1) or one value (type 2), which may be a
// table of named textures; tables nest at most kMaxTextureDepth levels deep. Unexpected groups end
// the part being read and are given back, so the material reader reads them next; only a failure of
// the code reader fails a read, and then everything read so far is dropped.

#include <cstdint>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/object.h"
#include "korvidan/support/error.h"

namespace korvidan {

using ProceduralTexture = MaterialTextureData;
using MapColor = MaterialColorData;
using GenericValue = MaterialTextureValue;
using GenericEntry = MaterialTextureEntry;
using MaterialMap = MaterialMapData;

// The deepest nesting of a procedural texture: a table entry one level deeper reads nothing.
inline constexpr unsigned kMaxTextureDepth = 32;

// One procedural texture at `depth` (0 for a map's own texture); an empty box when the next group is
// no 277 (it is given back) or the input ends. The type is kept as its 16 bits in texture_class; a
// table's closing 292 group is the list's flag.
[[nodiscard]] Result<Box<ProceduralTexture>> read_procedural_texture(DxfCodeReader& reader, unsigned depth);

// A colour triple of groups (method, factor, value); a group out of turn ends it and is given back.
[[nodiscard]] Result<MapColor> read_map_color(DxfCodeReader& reader, int32_t method_code, int32_t factor_code,
                                              int32_t value_code);

// MATERIAL: colours, the six maps and the advanced values into `definition`, the normal map into
// `dxf_normal`. Groups 148, 149, 468, 93, 94 and 282 are the translucence, self-illumination,
// reflectivity, illumination model, channel flags and mode. Once a group 290, 293 or 460 to 464 has
// been read, groups 3, 42, 43 and 72 to 75 go to the normal map and 270 to 273 to the advanced values.
[[nodiscard]] Result<Material> read_material(DxfCodeReader& reader);

}  // namespace korvidan
