#pragma once

// Entity: one graphical object of a drawing, a value of the closed set of 48 entity kinds. It is a
// std::variant of the kind records in the fixed kind order, so index() is the kind index; kinds
// that share a record (RAY and XLINE; 3DSOLID, REGION and BODY) are told apart by the index alone.
//
// How the model stays small (a drawing in memory at most a few times its file), for readers and
// conversions that fill it:
// - Small, common kinds are held by value; big or rare kinds (is_boxed_record) in a Box. Reach a
//   record through get_if<R>() / get<R>() (or the kind index), never std::get on the variant: a
//   boxed kind is not an alternative itself. Copying an entity copies everything; moving is cheap.
// - EntityCommon keeps in line what nearly every entity has. Its rarely filled members (extension
//   dictionary, reactors, extended data, colour name, proxy graphics, the colour-book, visual-style,
//   material and plot-style handles) go through accessors and setters named after them (edit_extras
//   for changes in place); leave them unset when the file has nothing, so no box is allocated.
// - Layer and linetype names, text style names of TEXT and block names of INSERT are Names, shared
//   immutable texts: take them from the document's NamePool (DxfCodeReader::name in the DXF readers)
//   so that a name costs one allocation per drawing, not one per entity.
// - Add records to a document with Document::add_entity, or make their shared records with
//   make_shared_entity(entity, document.entity_arena): the record, and the record of a boxed kind
//   with it, then lies in the document's arena instead of a heap block of its own. Both the pool and
//   the arena are safe from several threads.
// - A new kind whose record outgrows the budget checked in entity.cpp goes into the box list.

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "korvidan/entities/blocks.h"
#include "korvidan/entities/box.h"
#include "korvidan/entities/curves.h"
#include "korvidan/entities/dimension.h"
#include "korvidan/entities/drawing_views.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/extended_entity.h"
#include "korvidan/entities/hatch.h"
#include "korvidan/entities/images.h"
#include "korvidan/entities/leaders.h"
#include "korvidan/entities/light.h"
#include "korvidan/entities/modeler.h"
#include "korvidan/entities/ole2frame.h"
#include "korvidan/entities/polylines.h"
#include "korvidan/entities/solids.h"
#include "korvidan/entities/surface.h"
#include "korvidan/entities/table.h"
#include "korvidan/entities/texts.h"
#include "korvidan/entities/unknown_entity.h"
#include "korvidan/entities/viewport.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// The entity kinds; the number is the kind index and the index of the kind's operation table.
enum class EntityKind : uint8_t {
  Point = 0,
  Line = 1,
  Circle = 2,
  Arc = 3,
  Ellipse = 4,
  Polyline = 5,
  Polyline2D = 6,
  Polyline3D = 7,
  LwPolyline = 8,
  Text = 9,
  MText = 10,
  Spline = 11,
  Helix = 12,
  Dimension = 13,
  Hatch = 14,
  Solid = 15,  // SOLID and TRACE
  Face3D = 16,
  Insert = 17,  // INSERT and MINSERT
  Block = 18,
  BlockEnd = 19,
  Ray = 20,
  XLine = 21,  // the Ray record
  Viewport = 22,
  AttributeDefinition = 23,
  Attribute = 24,
  Leader = 25,
  MultiLeader = 26,
  MLine = 27,
  Mesh = 28,
  RasterImage = 29,
  Solid3D = 30,
  Region = 31,  // the Solid3D record
  Body = 32,    // the Solid3D record
  Surface = 33,
  Table = 34,
  Tolerance = 35,
  PolyfaceMesh = 36,
  Wipeout = 37,
  Shape = 38,
  Underlay = 39,
  SequenceEnd = 40,
  Ole2Frame = 41,
  PolygonMesh = 42,
  Light = 43,
  SectionLine = 44,
  DrawingView = 45,
  ExtendedEntity = 46,
  UnknownEntity = 47,
};

inline constexpr std::size_t kEntityKindCount = 48;

constexpr std::size_t kind_index(EntityKind kind) {
  return static_cast<std::size_t>(kind);
}

// The record types of the kinds, by kind index (a type list; never made).
using EntityRecords =
    std::tuple<Point, Line, Circle, Arc, Ellipse, Polyline, Polyline2D, Polyline3D, LwPolyline, Text, MText,
               Spline, Helix, Dimension, Hatch, Solid, Face3D, Insert, Block, BlockEnd, Ray, Ray, Viewport,
               AttributeDefinition, Attribute, Leader, MultiLeader, MLine, Mesh, RasterImage, Solid3D,
               Solid3D, Solid3D, Surface, Table, Tolerance, PolyfaceMesh, Wipeout, Shape, Underlay,
               SequenceEnd, Ole2Frame, PolygonMesh, Light, SectionLine, DrawingView, ExtendedEntity,
               UnknownEntity>;

// The record type of kind index I.
template <std::size_t I>
using EntityRecord = std::tuple_element_t<I, EntityRecords>;

// Kinds held in a Box inside the entity: the big ones and the rare ones. Every other kind is held by
// value, which keeps an entity at most 256 bytes (see the guard in entity.cpp).
template <class R>
inline constexpr bool is_boxed_record =
    std::is_same_v<R, MText> || std::is_same_v<R, Spline> || std::is_same_v<R, Helix> ||
    std::is_same_v<R, Dimension> || std::is_same_v<R, Hatch> || std::is_same_v<R, Viewport> ||
    std::is_same_v<R, AttributeDefinition> || std::is_same_v<R, Attribute> || std::is_same_v<R, Leader> ||
    std::is_same_v<R, MultiLeader> || std::is_same_v<R, RasterImage> || std::is_same_v<R, Solid3D> ||
    std::is_same_v<R, Surface> || std::is_same_v<R, Table> || std::is_same_v<R, Wipeout> ||
    std::is_same_v<R, Underlay> || std::is_same_v<R, Ole2Frame> || std::is_same_v<R, Light> ||
    std::is_same_v<R, SectionLine> || std::is_same_v<R, DrawingView> || std::is_same_v<R, ExtendedEntity> ||
    std::is_same_v<R, UnknownEntity>;

// What the variant holds for a record: the record itself, or a Box of it (never null, except in an
// entity that was moved from).
template <class R>
using EntitySlot = std::conditional_t<is_boxed_record<R>, Box<R>, R>;

template <class Records>
struct EntityVariantOf;
template <class... R>
struct EntityVariantOf<std::tuple<R...>> {
  using type = std::variant<EntitySlot<R>...>;
};
using EntityVariant = EntityVariantOf<EntityRecords>::type;

static_assert(std::variant_size_v<EntityVariant> == kEntityKindCount);

template <class E>
class BoundEntityOps;  // entity_ops.h

// True for a record type that belongs to exactly one kind, so that the record alone says the kind
// (not Ray or Solid3D, which make_entity builds with their kind).
template <class R>
inline constexpr bool is_single_kind_record = []<std::size_t... I>(std::index_sequence<I...>) {
  return ((std::is_same_v<R, EntityRecord<I>> ? 1 : 0) + ...) == 1;
}(std::make_index_sequence<kEntityKindCount>{});

// The kind index of a single-kind record.
template <class R>
  requires is_single_kind_record<R>
inline constexpr std::size_t kind_index_of = []<std::size_t... I>(std::index_sequence<I...>) {
  std::size_t index = 0;
  ((std::is_same_v<R, EntityRecord<I>> ? (index = I, 0) : 0), ...);
  return index;
}(std::make_index_sequence<kEntityKindCount>{});

struct Entity : EntityVariant {
  // Making, copying, moving and destroying a variant of 48 large records expands into a
  // great deal of code; all of it is defined once, in entity.cpp, instead of in every file that
  // makes or copies an entity. A constructor defined here would do the same harm: it would need the
  // variant's destructor, with its 48 branches.
  Entity();  // a default POINT
  template <class R>
    requires is_single_kind_record<R>
  Entity(const R& record);  // NOLINT(google-explicit-constructor): an entity is its record
  template <class R>
    requires is_single_kind_record<R>
  Entity(R&& record);  // NOLINT(google-explicit-constructor)
  template <std::size_t I>
  Entity(std::in_place_index_t<I>, EntityRecord<I>&& record);
  // In place from the record's own constructor arguments (C++ list rules, as a record is built).
  template <std::size_t I, class... Args>
    requires(!(sizeof...(Args) == 1 && (std::is_same_v<Args, EntityRecord<I>> && ...)))
  explicit Entity(std::in_place_index_t<I> kind, Args&&... args)
      : Entity(kind, EntityRecord<I>(std::forward<Args>(args)...)) {}

  Entity(const Entity& other);
  Entity(Entity&& other) noexcept;
  Entity& operator=(const Entity& other);
  Entity& operator=(Entity&& other) noexcept;
  ~Entity();

  EntityKind kind() const { return static_cast<EntityKind>(index()); }

  // The record of kind index I, or null when the entity is of another kind. Boxed kinds are
  // reached the same way as the others.
  template <std::size_t I>
  EntityRecord<I>* get_if() noexcept {
    auto* slot = std::get_if<I>(static_cast<EntityVariant*>(this));
    if constexpr (is_boxed_record<EntityRecord<I>>) {
      return slot ? slot->get() : nullptr;
    } else {
      return slot;
    }
  }
  template <std::size_t I>
  const EntityRecord<I>* get_if() const noexcept {
    return const_cast<Entity*>(this)->get_if<I>();
  }
  // The same by record type, for the records that belong to one kind.
  template <class R>
    requires is_single_kind_record<R>
  R* get_if() noexcept {
    return get_if<kind_index_of<R>>();
  }
  template <class R>
    requires is_single_kind_record<R>
  const R* get_if() const noexcept {
    return get_if<kind_index_of<R>>();
  }
  // The record of kind index I (or of type R); std::bad_variant_access when the entity is of another
  // kind, as std::get.
  template <std::size_t I>
  EntityRecord<I>& get() {
    return unbox(std::get<I>(static_cast<EntityVariant&>(*this)));
  }
  template <std::size_t I>
  const EntityRecord<I>& get() const {
    return unbox(std::get<I>(static_cast<const EntityVariant&>(*this)));
  }
  template <class R>
    requires is_single_kind_record<R>
  R& get() {
    return get<kind_index_of<R>>();
  }
  template <class R>
    requires is_single_kind_record<R>
  const R& get() const {
    return get<kind_index_of<R>>();
  }
  // True when the entity holds a record of type R (for Ray and Solid3D, of any of their kinds).
  template <class R>
  bool holds() const noexcept {
    return [this]<std::size_t... I>(std::index_sequence<I...>) {
      return ((std::is_same_v<R, EntityRecord<I>> && index() == I) || ...);
    }(std::make_index_sequence<kEntityKindCount>{});
  }

  // The common data: for a Dimension that of its current dimension kind's record, for every other
  // kind the one at the start of its record.
  const EntityCommon& common() const;
  // The same, mutable. A shared record must be made exclusive (copy-on-write) first.
  EntityCommon& common_mut();

  // Moves the entity by a world offset, in place. Block geometry is made relative to its base
  // point with it; section lines and drawing views stay (their translate slot moves them). An
  // offset that is not finite is refused: the entity stays as it was.
  Result<void> translate(Vector3 offset);

  // The operation table of this entity's kind, bound to it (include entity_ops.h to call it).
  BoundEntityOps<const Entity> as_ops() const;
  BoundEntityOps<Entity> as_ops();
};

// Builds the entity of kind K from its record's constructor arguments; the way to make the kinds
// that share a record, e.g. make_entity<EntityKind::XLine>(base, direction).
template <EntityKind K, class... Args>
Entity make_entity(Args&&... args) {
  return Entity(std::in_place_index<kind_index(K)>, std::forward<Args>(args)...);
}

}  // namespace korvidan
