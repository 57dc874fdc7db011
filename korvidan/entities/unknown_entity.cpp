#include "korvidan/entities/unknown_entity.h"

#include <utility>

namespace korvidan {

UnknownEntity::UnknownEntity(std::string name) : class_name(std::move(name)) {}

}  // namespace korvidan
