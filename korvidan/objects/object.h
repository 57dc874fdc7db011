#pragma once

// The value stored in a document's objects map: one of the object kinds, in a fixed order (the
// variant index is the kind number).

#include <cstddef>
#include <variant>

#include "korvidan/objects/dictionary.h"
#include "korvidan/objects/layout.h"
#include "korvidan/objects/object_records.h"
#include "korvidan/objects/styles.h"

namespace korvidan {

using ObjectVariant = std::variant<Dictionary,                // 0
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

inline constexpr std::size_t kObjectKindCount = std::variant_size_v<ObjectVariant>;

struct Object : ObjectVariant {
  using ObjectVariant::ObjectVariant;
  using ObjectVariant::operator=;

  // Copying, moving and destroying a variant of many records expands into a great deal of code;
  // these are defined once, in object.cpp, instead of in every file that copies an object.
  Object(const Object& other);
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();
};

// The object's own handle, the key under which the objects map stores it.
inline Handle object_handle(const Object& object) {
  return std::visit([](const auto& record) { return record.handle; }, object);
}

// Sets the object's own handle.
inline void set_object_handle(Object& object, Handle handle) {
  std::visit([handle](auto& record) { record.handle = handle; }, object);
}

}  // namespace korvidan
