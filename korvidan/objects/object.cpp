/*
 * Compiles the object variant's copy, move and destroy code once, checks its size, and reaches any
 * record's handle by visiting it.
 */
#include "korvidan/objects/object.h"

#include <type_traits>

namespace korvidan {

static_assert(std::is_nothrow_move_constructible_v<ObjectVariant> &&
                  std::is_nothrow_move_assignable_v<ObjectVariant>,
              "moving an object must not throw, so that containers of objects move instead of copy");

Object::Object(const Object& other) = default;
Object::Object(Object&& other) noexcept = default;
// Copy then move: the variant's own copy assignment would expand every record's assignment too.
Object& Object::operator=(const Object& other) {
  // A copy that throws does so in the temporary, leaving *this unchanged; the move cannot throw.
  if (this != &other) *this = Object(other);
  return *this;
}
Object& Object::operator=(Object&& other) noexcept = default;
Object::~Object() = default;

#if defined(__x86_64__) || defined(_M_X64)
static_assert(sizeof(Object) <= 176, "an object kind held by value has outgrown the budget; box it");
#endif

Handle object_handle(const Object& object) {
  // Every record kind needs a `handle` member of one type, or this won't compile.
  return visit_object_record(object, [](const auto& record) { return record.handle; });
}

void set_object_handle(Object& object, Handle handle) {
  // Changes the record only; an object already in the map must be re-keyed by the caller.
  visit_object_record(object, [handle](auto& record) { record.handle = handle; });
}

}  // namespace korvidan
