#pragma once

// The OBJECTS records that say how 3D views are shaded and where the drawing lies on the earth:
// visual styles, materials and geographic data. Each reader starts behind its record's group 0 and
// stops at the next group 0, which it gives back, or at the end of the input; only a failure of the
// code reader (also inside a 102 group) fails it, and then the partial record is dropped.

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/object.h"
#include "korvidan/support/error.h"

namespace korvidan {

// A visual style property's value: short, integer, real, boolean, colour or text.
using VisualStyleValue = decltype(VisualStyleProperty::value);

// VISUALSTYLE in any of its three layouts: one group per property (before value mode), each value
// followed by its flags in a group 176 (value mode, set by group 177), or a property count in a
// second group 70 followed by value and 176 pairs (list mode). The summary values are those of
// groups 71, 72, 73, 90, 74 and 91; in value mode properties 0, 1, 2, 3, 7 and 8 give them when
// they hold integers.
[[nodiscard]] Result<VisualStyle> read_visual_style(DxfCodeReader& reader);

// GEODATA: points, directions, scales and texts by group; a mesh point from 13, 23, 14 and 24 in
// that order (13 and 23 either way), a face from 97 and 98 before 99; between "CIVIL3D_DATA_BEGIN"
// and "CIVIL3D_DATA_END" groups 14 and 24 and the civil groups are civil values. Handles are read
// with parse_handle_hex (0 when invalid); the 330 and 360 inside 102 groups are the reactors and
// the extension dictionary.
[[nodiscard]] Result<GeoData> read_geodata(DxfCodeReader& reader);

}  // namespace korvidan
