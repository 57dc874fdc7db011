/*
 * Constructors that move the by-value name into the new object, sparing a second string copy.
 */
#include "korvidan/entities/blocks.h"

#include <utility>

namespace korvidan {

Insert::Insert(std::string name, Vector3 insertion)
    : block_name(std::move(name)), insertion_point(insertion) {}

Block::Block(std::string block_name, Vector3 base) : name(std::move(block_name)), base_point(base) {}

}  // namespace korvidan
