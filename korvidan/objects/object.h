#pragma once

// The value stored in a document's objects map: one of the object kinds, in a fixed order (the
// variant index is the kind number).

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "korvidan/entities/box.h"
#include "korvidan/objects/dictionary.h"
#include "korvidan/objects/layout.h"
#include "korvidan/objects/object_records.h"
#include "korvidan/objects/styles.h"

namespace korvidan {

// The record types of the object kinds, by kind number (a type list; never made).
using ObjectRecords = std::tuple<Dictionary,                // 0
                                 Layout,                    // 1
                                 XRecord,                   // 2
                                 Group,                     // 3
                                 MLineStyle,                // 4
                                 ImageDefinition,           // 5
                                 UnderlayDefinition,        // 6
                                 PlotSettings,              // 7
                                 MLeaderStyle,              // 8
                                 TableStyle,                // 9
                                 TableContent,              // 10
                                 Scale,                     // 11
                                 ObjectContextData,         // 12
                                 SortEntitiesTable,         // 13
                                 DictionaryVar,             // 14
                                 VisualStyle,               // 15
                                 Material,                  // 16
                                 ImageDefinitionReactor,    // 17
                                 GeoData,                   // 18
                                 SpatialFilter,             // 19
                                 RasterVariables,           // 20
                                 DbColor,                   // 21
                                 PlaceHolder,               // 22
                                 DictionaryWithDefault,     // 23
                                 WipeoutVariables,          // 24
                                 BlockVisibilityParameter,  // 25
                                 DynamicBlockObject,        // 26
                                 AssociativeObject,         // 27
                                 ExtendedObject,            // 28
                                 IndexObject,               // 29
                                 Field,                     // 30
                                 FieldList,                 // 31
                                 WrapperObject,             // 32
                                 LinetypeComponent,         // 33
                                 ProxyObject,               // 34
                                 DecodedContextData,        // 35
                                 UnknownObject>;            // 36

inline constexpr std::size_t kObjectKindCount = std::tuple_size_v<ObjectRecords>;

template <std::size_t I>
using ObjectRecord = std::tuple_element_t<I, ObjectRecords>;

// The big object kinds are held in a Box, so that every entry of the objects map is as small as an
// extension record (see the guard in object.cpp).
template <class R>
inline constexpr bool is_boxed_object_record = std::is_same_v<R, Layout> || std::is_same_v<R, PlotSettings> ||
                                               std::is_same_v<R, MLeaderStyle> || std::is_same_v<R, TableStyle> ||
                                               std::is_same_v<R, TableContent> ||
                                               std::is_same_v<R, WrapperObject> || std::is_same_v<R, ProxyObject> ||
                                               std::is_same_v<R, DecodedContextData> ||
                                               std::is_same_v<R, SpatialFilter> ||
                                               std::is_same_v<R, DynamicBlockObject>;

template <class R>
using ObjectSlot = std::conditional_t<is_boxed_object_record<R>, Box<R>, R>;

template <class Records>
struct ObjectVariantOf;
template <class... R>
struct ObjectVariantOf<std::tuple<R...>> {
  using type = std::variant<ObjectSlot<R>...>;
};
using ObjectVariant = ObjectVariantOf<ObjectRecords>::type;

// The kind number of an object record type; kObjectKindCount for any other type.
template <class R>
inline constexpr std::size_t object_kind_index_of = []<std::size_t... I>(std::index_sequence<I...>) {
  std::size_t index = kObjectKindCount;
  ((std::is_same_v<R, ObjectRecord<I>> ? (index = I, 0) : 0), ...);
  return index;
}(std::make_index_sequence<kObjectKindCount>{});

template <class R>
concept ObjectKindRecord = object_kind_index_of<std::remove_cvref_t<R>> < kObjectKindCount;

struct Object : ObjectVariant {
  using ObjectVariant::ObjectVariant;
  using ObjectVariant::operator=;

  // An object is its record; the variant's own constructor takes the records held by value, this one
  // the boxed ones.
  template <ObjectKindRecord R>
    requires is_boxed_object_record<R>
  Object(R record)  // NOLINT(google-explicit-constructor)
      : ObjectVariant(std::in_place_index<object_kind_index_of<R>>, ObjectSlot<R>(std::move(record))) {}

  // Copying, moving and destroying a variant of many records expands into a great deal of code;
  // these are defined once, in object.cpp, instead of in every file that copies an object.
  Object(const Object& other);
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();

  // The record of type R, or null when the object is of another kind; boxed kinds are reached the
  // same way as the others.
  template <ObjectKindRecord R>
  R* get_if() noexcept {
    auto* slot = std::get_if<object_kind_index_of<R>>(static_cast<ObjectVariant*>(this));
    if constexpr (is_boxed_object_record<R>) {
      return slot ? slot->get() : nullptr;
    } else {
      return slot;
    }
  }
  template <ObjectKindRecord R>
  const R* get_if() const noexcept {
    return const_cast<Object*>(this)->get_if<R>();
  }
  // The record of type R; std::bad_variant_access when the object is of another kind, as std::get.
  template <ObjectKindRecord R>
  R& get() {
    return unbox(std::get<object_kind_index_of<R>>(static_cast<ObjectVariant&>(*this)));
  }
  template <ObjectKindRecord R>
  const R& get() const {
    return unbox(std::get<object_kind_index_of<R>>(static_cast<const ObjectVariant&>(*this)));
  }
  template <ObjectKindRecord R>
  bool holds() const noexcept {
    return index() == object_kind_index_of<R>;
  }
};

// Calls `visit` with the object's record (never with the box that may hold it).
template <class O, class Visit>
  requires std::is_same_v<std::remove_const_t<O>, Object>
decltype(auto) visit_object_record(O& object, Visit&& visit) {
  using Variant = std::conditional_t<std::is_const_v<O>, const ObjectVariant, ObjectVariant>;
  return std::visit([&](auto& slot) -> decltype(auto) { return visit(unbox(slot)); },
                    static_cast<Variant&>(object));
}

// The object's own handle, the key under which the objects map stores it.
Handle object_handle(const Object& object);

// Sets the object's own handle.
void set_object_handle(Object& object, Handle handle);

}  // namespace korvidan
