#pragma once

// The records of the object kinds that the DXF and DWG object readers build. Each holds at least its
// own handle, under which the objects map stores it; the readers add the fields they fill.

#include <string>

#include "korvidan/support/error.h"

namespace korvidan {

// An extension record (XRECORD).
struct XRecord {
  Handle handle = 0;

  friend bool operator==(const XRecord&, const XRecord&) = default;
};

// A named group of entities (GROUP).
struct Group {
  Handle handle = 0;

  friend bool operator==(const Group&, const Group&) = default;
};

// A raster image definition (IMAGEDEF); it begins with the image file path.
struct ImageDefinition {
  std::string file_name;
  Handle handle = 0;

  friend bool operator==(const ImageDefinition&, const ImageDefinition&) = default;
};

// A PDF, DWF or DGN underlay definition.
struct UnderlayDefinition {
  Handle handle = 0;

  friend bool operator==(const UnderlayDefinition&, const UnderlayDefinition&) = default;
};

// The content of a table (TABLECONTENT).
struct TableContent {
  Handle handle = 0;

  friend bool operator==(const TableContent&, const TableContent&) = default;
};

// An annotation scale (SCALE).
struct Scale {
  Handle handle = 0;

  friend bool operator==(const Scale&, const Scale&) = default;
};

// Annotation-scale context data of an object.
struct ObjectContextData {
  Handle handle = 0;

  friend bool operator==(const ObjectContextData&, const ObjectContextData&) = default;
};

// A draw-order table (SORTENTSTABLE).
struct SortEntitiesTable {
  Handle handle = 0;

  friend bool operator==(const SortEntitiesTable&, const SortEntitiesTable&) = default;
};

// A dictionary variable (DICTIONARYVAR).
struct DictionaryVar {
  Handle handle = 0;

  friend bool operator==(const DictionaryVar&, const DictionaryVar&) = default;
};

// A visual style (VISUALSTYLE).
struct VisualStyle {
  Handle handle = 0;

  friend bool operator==(const VisualStyle&, const VisualStyle&) = default;
};

// A material (MATERIAL).
struct Material {
  Handle handle = 0;

  friend bool operator==(const Material&, const Material&) = default;
};

// The reactor that ties an image to its definition (IMAGEDEF_REACTOR).
struct ImageDefinitionReactor {
  Handle handle = 0;

  friend bool operator==(const ImageDefinitionReactor&, const ImageDefinitionReactor&) = default;
};

// Geographic location data (GEODATA).
struct GeoData {
  Handle handle = 0;

  friend bool operator==(const GeoData&, const GeoData&) = default;
};

// A clipping boundary of a block reference (SPATIAL_FILTER).
struct SpatialFilter {
  Handle handle = 0;

  friend bool operator==(const SpatialFilter&, const SpatialFilter&) = default;
};

// Raster image display settings (RASTERVARIABLES).
struct RasterVariables {
  Handle handle = 0;

  friend bool operator==(const RasterVariables&, const RasterVariables&) = default;
};

// A named colour of a colour book (DBCOLOR).
struct DbColor {
  Handle handle = 0;

  friend bool operator==(const DbColor&, const DbColor&) = default;
};

// Wipeout display settings (WIPEOUTVARIABLES).
struct WipeoutVariables {
  Handle handle = 0;

  friend bool operator==(const WipeoutVariables&, const WipeoutVariables&) = default;
};

// The visibility parameter of a dynamic block (BLOCKVISIBILITYPARAMETER).
struct BlockVisibilityParameter {
  Handle handle = 0;

  friend bool operator==(const BlockVisibilityParameter&, const BlockVisibilityParameter&) = default;
};

// Evaluation graphs, dynamic-block parameters, actions, grips and solid history.
struct DynamicBlockObject {
  Handle handle = 0;

  friend bool operator==(const DynamicBlockObject&, const DynamicBlockObject&) = default;
};

// Associative networks, actions, action bodies, dependencies and action parameters.
struct AssociativeObject {
  Handle handle = 0;

  friend bool operator==(const AssociativeObject&, const AssociativeObject&) = default;
};

// Render settings, backgrounds, sun, data links, view styles, point-cloud definitions and the other extended
// objects.
struct ExtendedObject {
  Handle handle = 0;

  friend bool operator==(const ExtendedObject&, const ExtendedObject&) = default;
};

// Index and table-related support objects (IDBUFFER, INDEX, DUMMY, BREAKDATA, ...).
struct IndexObject {
  Handle handle = 0;

  friend bool operator==(const IndexObject&, const IndexObject&) = default;
};

// A field (FIELD).
struct Field {
  Handle handle = 0;

  friend bool operator==(const Field&, const Field&) = default;
};

// A list of fields (FIELDLIST).
struct FieldList {
  Handle handle = 0;

  friend bool operator==(const FieldList&, const FieldList&) = default;
};

// An object of a foreign or registered class kept with its handle references.
struct WrapperObject {
  Handle handle = 0;

  friend bool operator==(const WrapperObject&, const WrapperObject&) = default;
};

// A linetype definition or linetype component object.
struct LinetypeComponent {
  Handle handle = 0;

  friend bool operator==(const LinetypeComponent&, const LinetypeComponent&) = default;
};

// A class-based object kept as undecoded data.
struct ProxyObject {
  Handle handle = 0;

  friend bool operator==(const ProxyObject&, const ProxyObject&) = default;
};

// Context data decoded from a DWG record.
struct DecodedContextData {
  Handle handle = 0;

  friend bool operator==(const DecodedContextData&, const DecodedContextData&) = default;
};

// An object of a kind the readers do not know, kept by name.
struct UnknownObject {
  std::string name;
  Handle handle = 0;
  Handle owner = 0;

  friend bool operator==(const UnknownObject&, const UnknownObject&) = default;
};

}  // namespace korvidan
