#include "korvidan/document/table_records.h"

namespace korvidan {

// Names are moved in whole: GCC 12 at -O3 misreports assigning a short literal to a string
// (-Wrestrict), and a moved string never takes that path.
Layer Layer::layer_zero() {
  Layer layer;
  layer.name = std::string("0");
  return layer;
}

LineType LineType::continuous() {
  LineType linetype;
  linetype.name = std::string("Continuous");
  linetype.description = std::string("Solid line");
  return linetype;
}

TextStyle TextStyle::standard() {
  TextStyle style;
  style.name = std::string("Standard");
  return style;
}

}  // namespace korvidan
