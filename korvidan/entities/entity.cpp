#include "korvidan/entities/entity.h"

#include <type_traits>

#include "korvidan/entities/entity_ops.h"

namespace korvidan {

namespace {

template <class R>
auto& common_of(R& record) {
  return record.common;
}
const EntityCommon& common_of(const Dimension& dimension) {
  return dimension.base().common;
}
EntityCommon& common_of(Dimension& dimension) {
  return dimension.base().common;
}

}  // namespace

static_assert(std::is_nothrow_move_constructible_v<EntityVariant> && std::is_nothrow_move_assignable_v<EntityVariant>,
              "moving an entity must not throw, so that vectors of entities move instead of copy");

Entity::Entity(const Entity& other) = default;
Entity::Entity(Entity&& other) noexcept = default;
// Copy then move: the variant's own copy assignment would expand every record's assignment too.
Entity& Entity::operator=(const Entity& other) {
  if (this != &other) *this = Entity(other);
  return *this;
}
Entity& Entity::operator=(Entity&& other) noexcept = default;
Entity::~Entity() = default;

const EntityCommon& Entity::common() const {
  return std::visit([](const auto& record) -> const EntityCommon& { return common_of(record); },
                    static_cast<const EntityVariant&>(*this));
}

EntityCommon& Entity::common_mut() {
  return std::visit([](auto& record) -> EntityCommon& { return common_of(record); },
                    static_cast<EntityVariant&>(*this));
}

BoundEntityOps<const Entity> Entity::as_ops() const {
  return {entity_ops(kind()), *this};
}

BoundEntityOps<Entity> Entity::as_ops() {
  return {entity_ops(kind()), *this};
}

}  // namespace korvidan
