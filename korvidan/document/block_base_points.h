#pragma once

// The blocks whose geometry must move so that their base point becomes the origin, and the names
// of the layout blocks, which never move.

#include <optional>
#include <string>
#include <string_view>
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

// The standard name of a layout block: "*Model_Space" for "*MODEL_SPACE", and "*Paper_Space"
// followed by the same digits for "*PAPER_SPACE" with none or more decimal digits, each compared
// without regard to ASCII case. None for every other name.
std::optional<std::string> layout_block_name(std::string_view name);

// In table order, every block whose base point is not the origin (longer than 1e-12): the BLOCK
// entity's base point, or the record's when the BLOCK entity's is the origin or missing. The layout
// blocks (model space and the paper spaces) are left out: their entities are the drawing itself and
// stay where the file put them, whatever base point their records carry.
std::vector<BlockBasePoint> block_base_points(const Document& document);

}  // namespace korvidan
