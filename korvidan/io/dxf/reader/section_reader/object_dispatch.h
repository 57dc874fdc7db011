#pragma once

// The choice of an OBJECTS record's reader by the record's name (the value of its group 0).

#include <cstdint>
#include <string_view>

namespace korvidan {

// The reader families of the OBJECTS section, one per row of the name table.
enum class ObjectReaderKind : uint8_t {
  Layout,
  Group,
  Scale,
  XRecord,
  Dictionary,
  MLineStyle,
  TableStyle,
  VisualStyle,
  Material,
  ImageDefinition,
  Field,
  GeoData,
  DbColor,
  PlotSettings,
  TableContent,
  SortEntitiesTable,
  DictionaryVar,
  MLeaderStyle,
  UnderlayDefinition,
  SpatialFilter,
  FieldList,
  SmallFixedObject,  // RASTERVARIABLES, WIPEOUTVARIABLES, IMAGEDEF_REACTOR, ACDBPLACEHOLDER
  DictionaryWithDefault,
  SupportObject,  // INDEX, IDBUFFER, CELLSTYLEMAP and the other shared class objects
  DynamicBlock,   // dynamic-block parameters, actions and grips, evaluation graphs, solid history
  ContextData,    // the annotation-scale context data records
  Associative,
  Render,  // render, background, sun, view-style, point-cloud and related objects
  LinetypeComponent,
  ProxyObject,
  Generic,
  Unknown,
};

// The reader of a record name, decided in this order: "LAYOUT"; the exact names of the common
// objects; the associative framework (by is_assoc_object_name); the exact names of the render
// family; the linetype components and then the foreign wrapper objects, compared after upper-casing,
// with the exact "ACAD_PROXY_OBJECT" between them; Unknown for every other name, the empty one
// included.
ObjectReaderKind object_reader_for_name(std::string_view name);

}  // namespace korvidan
