#include "korvidan/entities/texts.h"

#include <utility>

namespace korvidan {

Attribute::Attribute(std::string tag_text, std::string value_text)
    : tag(std::move(tag_text)), value(std::move(value_text)) {}

AttributeDefinition::AttributeDefinition(std::string tag_text, std::string prompt_text,
                                         std::string value_text)
    : tag(std::move(tag_text)), prompt(std::move(prompt_text)), value(std::move(value_text)) {}

}  // namespace korvidan
