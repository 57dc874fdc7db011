#pragma once

// The blocks whose geometry must move so that their base point becomes the origin.

#include <string>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {

class Document;

struct BlockBasePoint {
  std::string name;
  std::vector<Handle> entity_handles;  // a copy of the record's list
  Handle block_entity_handle = 0;
  Vector3 base_point;
};

// In table order, every block whose base point is not the origin (longer than 1e-12): the BLOCK
// entity's base point, or the record's when the BLOCK entity's is the origin or missing.
std::vector<BlockBasePoint> block_base_points(const Document& document);

}  // namespace korvidan
