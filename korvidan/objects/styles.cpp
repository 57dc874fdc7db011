/*
 * Supplies default contents for multiline and table styles, and applies one text style across a
 * table style's cells.
 */
#include "korvidan/objects/styles.h"

namespace korvidan {

MLineStyle MLineStyle::standard() {
  MLineStyle style("Standard");
  style.elements.push_back({"BYLAYER", 0.5, EntityColor::by_layer()});
  style.elements.push_back({"BYLAYER", -0.5, EntityColor::by_layer()});
  return style;
}

std::array<TableCellStyle, 3> TableStyle::default_cell_styles() {
  std::array<TableCellStyle, 3> styles{};
  // Index 0, the data cells, keeps the member defaults of 0.18 and 5.
  for (std::size_t i = 1; i < styles.size(); ++i) {
    styles[i].text_height = 0.25;
    styles[i].alignment = 2;
  }
  return styles;
}

void TableStyle::set_text_style(std::string_view text_style_name, std::optional<Handle> text_style_handle) {
  for (TableCellStyle& style : cell_styles) {
    style.text_style_name = text_style_name;
    // None clears any earlier handle.
    style.text_style_handle = text_style_handle;
  }
}

}  // namespace korvidan
