#pragma once

// The cells of a data table (DATATABLE), which both formats store by their column's type: a column
// of integers (DWG BL, DXF 93), of reals (BD, 40) or of handles (an H of the handle stream, 360).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "korvidan/support/error.h"

namespace korvidan {

// One cell: an integer, a real or a handle, as its column's type says.
struct DataTableCell {
  std::variant<int32_t, double, Handle> value;

  friend bool operator==(const DataTableCell&, const DataTableCell&) = default;
};

// What the cells of a column of this type hold: the index of the alternative of
// DataTableCell::value, or none for a type whose cells the readers do not know how to read (its
// cells, and in a DWG record the columns after it, are not read).
constexpr std::optional<std::size_t> data_table_cell_alternative(int32_t column_type) {
  switch (column_type) {
    case 1:
      return 0;  // integers
    case 2:
      return 1;  // reals
    case 6:
      return 2;  // handles
    default:
      return std::nullopt;
  }
}

}  // namespace korvidan
