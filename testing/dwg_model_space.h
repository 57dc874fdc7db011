#pragma once

// The model space of a document read from DWG, counted by the DXF type each entity is written
// under, for comparing a DWG read with the reference figures of its DXF twin.

#include <cstddef>
#include <map>
#include <string>

#include "korvidan/document/document.h"

namespace orvane::testing {

// The entities owned by the model space's block record (without the BLOCK and ENDBLK records that
// frame it), by DXF type ("LINE", "POLYLINE" for every old-style polyline, "ARC_DIMENSION"...).
// Records of kinds whose DWG readers come later (3DSOLID, REGION, BODY, VIEWPORT, ACAD_TABLE, LIGHT,
// ACAD_PROXY_ENTITY) count under their type whether converted or kept unknown; any other unknown
// entity counts under "unknown " and its type.
std::map<std::string, std::size_t> dwg_model_space_counts(const korvidan::Document& document);

}  // namespace orvane::testing
