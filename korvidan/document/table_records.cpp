#include "korvidan/document/table_records.h"

namespace korvidan {

Layer Layer::layer_zero() {
  Layer layer;
  layer.name = "0";
  return layer;
}

LineType LineType::continuous() {
  LineType linetype;
  linetype.name = "Continuous";
  linetype.description = "Solid line";
  return linetype;
}

TextStyle TextStyle::standard() {
  TextStyle style;
  style.name = "Standard";
  return style;
}

}  // namespace korvidan
