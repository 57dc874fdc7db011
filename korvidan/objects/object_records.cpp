#include "korvidan/objects/object_records.h"

namespace korvidan {

void TableContent::ensure_default_cell_style(TableCell& cell) {
  if (cell.contents.empty()) cell.contents.emplace_back();
}

}  // namespace korvidan
