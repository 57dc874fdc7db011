/*
 * Builds, copies, moves and destroys entities, and gives access to the common data and operations
 * of whichever kind one holds. A constructor wraps its record in an EntitySlot at the variant
 * index of the kind, and that index is what tells the kind from then on. The constructor templates
 * have their bodies here alone, so a kind can be built elsewhere only if the explicit
 * instantiations below name it. Compile-time checks guard the size limits and the no-throw moves
 * that containers of entities depend on.
 */
#include "korvidan/entities/entity.h"

#include <type_traits>

#include "korvidan/entities/entity_ops.h"

namespace korvidan {

// std::vector moves its elements while growing only if their move constructor is noexcept. The
// moves of Entity are declared noexcept as well, so a slot whose move did throw would end the
// program.
static_assert(std::is_nothrow_move_constructible_v<EntityVariant> &&
                  std::is_nothrow_move_assignable_v<EntityVariant>,
              "moving an entity must not throw, so that vectors of entities move instead of copy");

Entity::Entity() = default;

// The budgets that keep a drawing small in memory: an entity of a small kind needs no allocation
// beyond its shared record, and the common data of every entity stays small.
#if defined(__x86_64__) || defined(_M_X64)
static_assert(sizeof(Entity) <= 256, "a kind held by value has outgrown the entity budget; box it");
// A record held by value has its EntityCommon inside it, so each byte added there also counts
// against the 256 bytes of Entity.
static_assert(sizeof(EntityCommon) <= 128, "the common data has outgrown its budget");
#endif

// kind_index_of is unambiguous only because the constraint shuts out Ray and Solid3D: a Ray record
// alone could mean index 20 or 21.
template <class R>
  requires is_single_kind_record<R>
Entity::Entity(const R& record)
    : EntityVariant(std::in_place_index<kind_index_of<R>>, EntitySlot<R>(record)) {}

// R&& would also accept lvalues, but then R deduces to a reference type such as Point&, which
// fails the constraint. Lvalues and const records therefore take the copying constructor above.
template <class R>
  requires is_single_kind_record<R>
Entity::Entity(R&& record)
    : EntityVariant(std::in_place_index<kind_index_of<R>>, EntitySlot<R>(std::move(record))) {}

// The index comes from the caller, so this also serves shared records: I = 21 takes a Ray record
// and makes an XLine.
template <std::size_t I>
Entity::Entity(std::in_place_index_t<I> kind, EntityRecord<I>&& record)
    : EntityVariant(kind, EntitySlot<EntityRecord<I>>(std::move(record))) {}

// Each constructor is instantiated here once per kind; other files only call them.
#define KORVIDAN_ENTITY_FROM_RECORD(R) \
  template Entity::Entity(const R&);   \
  template Entity::Entity(R&&);
// Ray and Solid3D are absent because they fail the constraint; their kinds 20, 21 and 30 to 32 are
// built by index below. A new single-kind record needs a line in both lists, or callers fail to
// link.
KORVIDAN_ENTITY_FROM_RECORD(Point)
KORVIDAN_ENTITY_FROM_RECORD(Line)
KORVIDAN_ENTITY_FROM_RECORD(Circle)
KORVIDAN_ENTITY_FROM_RECORD(Arc)
KORVIDAN_ENTITY_FROM_RECORD(Ellipse)
KORVIDAN_ENTITY_FROM_RECORD(Polyline)
KORVIDAN_ENTITY_FROM_RECORD(Polyline2D)
KORVIDAN_ENTITY_FROM_RECORD(Polyline3D)
KORVIDAN_ENTITY_FROM_RECORD(LwPolyline)
KORVIDAN_ENTITY_FROM_RECORD(Text)
KORVIDAN_ENTITY_FROM_RECORD(MText)
KORVIDAN_ENTITY_FROM_RECORD(Spline)
KORVIDAN_ENTITY_FROM_RECORD(Helix)
KORVIDAN_ENTITY_FROM_RECORD(Dimension)
KORVIDAN_ENTITY_FROM_RECORD(Hatch)
KORVIDAN_ENTITY_FROM_RECORD(Solid)
KORVIDAN_ENTITY_FROM_RECORD(Face3D)
KORVIDAN_ENTITY_FROM_RECORD(Insert)
KORVIDAN_ENTITY_FROM_RECORD(Block)
KORVIDAN_ENTITY_FROM_RECORD(BlockEnd)
KORVIDAN_ENTITY_FROM_RECORD(Viewport)
KORVIDAN_ENTITY_FROM_RECORD(AttributeDefinition)
KORVIDAN_ENTITY_FROM_RECORD(Attribute)
KORVIDAN_ENTITY_FROM_RECORD(Leader)
KORVIDAN_ENTITY_FROM_RECORD(MultiLeader)
KORVIDAN_ENTITY_FROM_RECORD(MLine)
KORVIDAN_ENTITY_FROM_RECORD(Mesh)
KORVIDAN_ENTITY_FROM_RECORD(RasterImage)
KORVIDAN_ENTITY_FROM_RECORD(Surface)
KORVIDAN_ENTITY_FROM_RECORD(Table)
KORVIDAN_ENTITY_FROM_RECORD(Tolerance)
KORVIDAN_ENTITY_FROM_RECORD(PolyfaceMesh)
KORVIDAN_ENTITY_FROM_RECORD(Wipeout)
KORVIDAN_ENTITY_FROM_RECORD(Shape)
KORVIDAN_ENTITY_FROM_RECORD(Underlay)
KORVIDAN_ENTITY_FROM_RECORD(SequenceEnd)
KORVIDAN_ENTITY_FROM_RECORD(Ole2Frame)
KORVIDAN_ENTITY_FROM_RECORD(PolygonMesh)
KORVIDAN_ENTITY_FROM_RECORD(Light)
KORVIDAN_ENTITY_FROM_RECORD(SectionLine)
KORVIDAN_ENTITY_FROM_RECORD(DrawingView)
KORVIDAN_ENTITY_FROM_RECORD(ExtendedEntity)
KORVIDAN_ENTITY_FROM_RECORD(UnknownEntity)
#undef KORVIDAN_ENTITY_FROM_RECORD

#define KORVIDAN_ENTITY_IN_PLACE(I) template Entity::Entity(std::in_place_index_t<I>, EntityRecord<I>&&);
KORVIDAN_ENTITY_IN_PLACE(0)
KORVIDAN_ENTITY_IN_PLACE(1)
KORVIDAN_ENTITY_IN_PLACE(2)
KORVIDAN_ENTITY_IN_PLACE(3)
KORVIDAN_ENTITY_IN_PLACE(4)
KORVIDAN_ENTITY_IN_PLACE(5)
KORVIDAN_ENTITY_IN_PLACE(6)
KORVIDAN_ENTITY_IN_PLACE(7)
KORVIDAN_ENTITY_IN_PLACE(8)
KORVIDAN_ENTITY_IN_PLACE(9)
KORVIDAN_ENTITY_IN_PLACE(10)
KORVIDAN_ENTITY_IN_PLACE(11)
KORVIDAN_ENTITY_IN_PLACE(12)
KORVIDAN_ENTITY_IN_PLACE(13)
KORVIDAN_ENTITY_IN_PLACE(14)
KORVIDAN_ENTITY_IN_PLACE(15)
KORVIDAN_ENTITY_IN_PLACE(16)
KORVIDAN_ENTITY_IN_PLACE(17)
KORVIDAN_ENTITY_IN_PLACE(18)
KORVIDAN_ENTITY_IN_PLACE(19)
KORVIDAN_ENTITY_IN_PLACE(20)
KORVIDAN_ENTITY_IN_PLACE(21)
KORVIDAN_ENTITY_IN_PLACE(22)
KORVIDAN_ENTITY_IN_PLACE(23)
KORVIDAN_ENTITY_IN_PLACE(24)
KORVIDAN_ENTITY_IN_PLACE(25)
KORVIDAN_ENTITY_IN_PLACE(26)
KORVIDAN_ENTITY_IN_PLACE(27)
KORVIDAN_ENTITY_IN_PLACE(28)
KORVIDAN_ENTITY_IN_PLACE(29)
KORVIDAN_ENTITY_IN_PLACE(30)
KORVIDAN_ENTITY_IN_PLACE(31)
KORVIDAN_ENTITY_IN_PLACE(32)
KORVIDAN_ENTITY_IN_PLACE(33)
KORVIDAN_ENTITY_IN_PLACE(34)
KORVIDAN_ENTITY_IN_PLACE(35)
KORVIDAN_ENTITY_IN_PLACE(36)
KORVIDAN_ENTITY_IN_PLACE(37)
KORVIDAN_ENTITY_IN_PLACE(38)
KORVIDAN_ENTITY_IN_PLACE(39)
KORVIDAN_ENTITY_IN_PLACE(40)
KORVIDAN_ENTITY_IN_PLACE(41)
KORVIDAN_ENTITY_IN_PLACE(42)
KORVIDAN_ENTITY_IN_PLACE(43)
KORVIDAN_ENTITY_IN_PLACE(44)
KORVIDAN_ENTITY_IN_PLACE(45)
KORVIDAN_ENTITY_IN_PLACE(46)
KORVIDAN_ENTITY_IN_PLACE(47)
#undef KORVIDAN_ENTITY_IN_PLACE

Entity::Entity(const Entity& other) = default;
// The source keeps its kind index, but a boxed slot in it is left null, so assign to it before
// asking for its record or common data.
Entity::Entity(Entity&& other) noexcept = default;
// Copy then move: the variant's own copy assignment would expand every record's assignment too.
Entity& Entity::operator=(const Entity& other) {
  // The copy is complete before this entity is touched, so a copy that throws leaves it unchanged.
  // The temporary is an rvalue, which selects the move assignment and not this operator again.
  if (this != &other) *this = Entity(other);
  return *this;
}
Entity& Entity::operator=(Entity&& other) noexcept = default;
Entity::~Entity() = default;

const EntityCommon& Entity::common() const {
  // The explicit reference return type matters: a plain lambda would return EntityCommon by value,
  // and the caller would get a reference to a dead temporary.
  return std::visit([](const auto& slot) -> const EntityCommon& { return common_of(unbox(slot)); },
                    static_cast<const EntityVariant&>(*this));
}

EntityCommon& Entity::common_mut() {
  return std::visit([](auto& slot) -> EntityCommon& { return common_of(unbox(slot)); },
                    static_cast<EntityVariant&>(*this));
}

// The overload follows the constness of the entity, so a const entity yields operations bound to a
// const Entity. entity.h only declares BoundEntityOps, hence the include of entity_ops.h here.
BoundEntityOps<const Entity> Entity::as_ops() const {
  return BoundEntityOps<const Entity>(*this);
}

BoundEntityOps<Entity> Entity::as_ops() {
  return BoundEntityOps<Entity>(*this);
}

}  // namespace korvidan
