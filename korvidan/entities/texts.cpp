/*
 * Attribute texts are moved into their records, whose line_count stays 1 until something else sets
 * it from attribute_line_count().
 */
#include "korvidan/entities/texts.h"

#include <utility>

namespace korvidan {

Attribute::Attribute(std::string tag_text, std::string value_text)
    : tag(std::move(tag_text)), value(std::move(value_text)) {}

AttributeDefinition::AttributeDefinition(std::string tag_text, std::string prompt_text,
                                         std::string value_text)
    : tag(std::move(tag_text)), prompt(std::move(prompt_text)), value(std::move(value_text)) {}

uint16_t attribute_line_count(std::string_view value) {
  uint32_t count = 1;
  for (std::size_t at = value.find("\\P"); at != std::string_view::npos; at = value.find("\\P", at + 2)) {
    // Stopping at 65535 keeps the cast below from wrapping; "a\Pb\Pc" ends the loop at 3.
    if (++count == UINT16_MAX) break;
  }
  return static_cast<uint16_t>(count);
}

}  // namespace korvidan
