#pragma once

// The records of the object kinds that the DXF and DWG object readers build. Each holds at least its
// own handle, under which the objects map stores it; the readers add the fields they fill.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "korvidan/entities/box.h"
#include "korvidan/entities/dynamic_block_record.h"
#include "korvidan/entities/leaders.h"
#include "korvidan/entities/name.h"
#include "korvidan/entities/raw_payload.h"
#include "korvidan/entities/registered_class_payload.h"
#include "korvidan/entities/table.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/objects/assoc_object_record.h"
#include "korvidan/objects/assoc_records.h"
#include "korvidan/objects/dxf_field_record.h"
#include "korvidan/objects/dxf_geodata.h"
#include "korvidan/objects/dxf_object_records.h"
#include "korvidan/objects/dxf_support_object.h"
#include "korvidan/objects/dynamic_block_records.h"
#include "korvidan/objects/field_record.h"
#include "korvidan/objects/geodata_material.h"
#include "korvidan/objects/index_table_record.h"
#include "korvidan/objects/linestyle_record.h"
#include "korvidan/objects/misc_object_record.h"
#include "korvidan/objects/object_context_data.h"
#include "korvidan/objects/render_view_object.h"
#include "korvidan/objects/solid_history_record.h"
#include "korvidan/objects/sort_entities_table.h"
#include "korvidan/support/error.h"

namespace korvidan {

// A typed value of an extension record; the alternative's index is its tag: 0 text, 1 real, 2 Int16,
// 3 Int32, 4 Int64, 5 byte, 6 bool, 7 handle, 8 point, 9 binary.
using XRecordValue = std::variant<std::string, double, int16_t, int32_t, int64_t, uint8_t, bool, Handle,
                                  Vector3, std::vector<uint8_t>>;

// One data group of an extension record: its value and its DXF group code.
struct XRecordEntry {
  XRecordValue value;
  int32_t code = 0;

  friend bool operator==(const XRecordEntry&, const XRecordEntry&) = default;
};

// The kind of a reference by DXF group range: 350-359, 360-369, 330-339, 340-349.
enum class ReferenceKind : uint8_t { SoftOwner = 1, HardOwner = 2, SoftPointer = 3, HardPointer = 4 };

struct XRecordReference {
  Handle handle = 0;
  ReferenceKind kind = ReferenceKind::SoftPointer;

  friend bool operator==(const XRecordReference&, const XRecordReference&) = default;
};

// An extension record (XRECORD).
struct XRecord {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  std::string name{};                          // the name under which a dictionary lists it
  std::vector<XRecordEntry> entries{};         // every data group, in file order
  std::vector<XRecordReference> references{};  // the handles of groups 330 to 369
  std::vector<uint8_t> binary_data{};          // every binary data group, appended
  // The duplicate-record cloning flag (DXF 280), 0 to 5. A record that stores none (those of R13
  // and R14) keeps existing records (1), as a dictionary without one does.
  uint8_t cloning = 1;

  friend bool operator==(const XRecord&, const XRecord&) = default;
};

// A named group of entities (GROUP).
struct Group {
  std::string name;  // the name under which a dictionary lists it
  std::string description;
  std::vector<Handle> entity_handles;
  Handle handle = 0;
  Handle owner_handle = 0;
  int16_t unnamed = 0;  // kept as read
  bool selectable = false;

  friend bool operator==(const Group&, const Group&) = default;
};

// A raster image definition (IMAGEDEF); it begins with the image file path.
struct ImageDefinition {
  std::string file_name;
  Handle handle = 0;
  Handle owner = 0;              // DXF 330
  double pixel_width = 0.0;      // DXF 11, drawing units
  double pixel_height = 0.0;     // DXF 21
  uint32_t width = 0;            // DXF 10, pixels
  uint32_t height = 0;           // DXF 20
  bool loaded = false;           // DXF 280
  int32_t class_version = 0;     // DXF 90
  uint8_t resolution_units = 0;  // DXF 281: 0 none, 2 centimetres, 5 inches

  friend bool operator==(const ImageDefinition&, const ImageDefinition&) = default;
};

// An image definition's pixel count given as a real: negative and NaN give 0, too large gives the
// largest count, any other value is cut toward zero.
uint32_t image_pixel_count(double value);

// A PDF, DWF or DGN underlay definition.
struct UnderlayDefinition {
  Handle handle = 0;
  Handle owner = 0;
  uint8_t kind = 0;  // 0 PDF, 1 DWF, 2 DGN
  std::string file_name{};
  std::string name{};
  std::string further_text{};
  std::vector<std::string> further_list{};

  friend bool operator==(const UnderlayDefinition&, const UnderlayDefinition&) = default;
};

// The content of a table (TABLECONTENT): the grid of a table with its cell values, formats and
// merged ranges, in the records of the table entity.
struct TableContent {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  std::string name{};
  std::string description{};
  std::vector<TableColumn> columns{};
  std::vector<TableRow> rows{};
  std::vector<Handle> field_handles{};
  std::optional<TableFormat> table_cell_style{};  // the cell style of the whole table
  std::vector<MergedCellRange> merged_ranges{};
  Handle table_style = 0;  // the TABLESTYLE the table uses; 0: none

  // Gives a cell its first content: one default TableCellContent when `contents` is empty; a cell
  // that has a content already is left alone. Readers call it before they store content data.
  static void ensure_default_cell_style(TableCell& cell);

  friend bool operator==(const TableContent&, const TableContent&) = default;
};

// An annotation scale (SCALE): paper units to drawing units, e.g. "1:50" is 1 to 50.
struct Scale {
  std::string name;            // DXF 300
  double paper_units = 1.0;    // DXF 140
  double drawing_units = 1.0;  // DXF 141
  Handle handle = 0;
  Handle owner_handle = 0;
  int16_t leading_value = 0;   // DXF 70, kept as read
  bool is_unit_scale = false;  // DXF 290
  bool is_temporary = false;

  friend bool operator==(const Scale&, const Scale&) = default;
};

// Annotation-scale context data of an object, as a DXF file keeps it (DWG: DecodedContextData).
struct ObjectContextData {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  int16_t version = 0;
  bool is_default = false;
  ObjectContextKind kind = ObjectContextKind::AnnotationScale;
  Handle annotation_scale = 0;        // the SCALE object; 0: none
  Box<ObjectContextFields> fields{};  // the kind's own fields; empty for the annotation-scale kind

  friend bool operator==(const ObjectContextData&, const ObjectContextData&) = default;
};

// A dictionary variable (DICTIONARYVAR).
struct DictionaryVar {
  std::string value;        // DXF 1
  std::string second_text;  // DWG: a second text, kept as given
  Handle handle = 0;        // DXF 5
  Handle owner_handle = 0;  // DXF 330
  int16_t schema = 0;       // DXF 280

  friend bool operator==(const DictionaryVar&, const DictionaryVar&) = default;
};

// A visual style (VISUALSTYLE).
// One property of a visual style: a value of the kind its alternative says (short, integer,
// double, boolean, colour, text) and its property flags.
struct VisualStyleProperty {
  std::variant<int16_t, int32_t, double, bool, EntityColor, std::string> value;
  uint16_t flags = 1;

  friend bool operator==(const VisualStyleProperty&, const VisualStyleProperty&) = default;
};

struct VisualStyle {
  Handle handle = 0;
  // Filled by the DWG reader.
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  std::string description{};
  uint16_t style_type = 0;
  std::vector<VisualStyleProperty> properties{};
  // Values the record keeps apart from its property list: three of 16 bits, then three of 32.
  std::vector<int32_t> summary_values{};
  uint16_t lead_value = 2;
  bool flag = false;

  friend bool operator==(const VisualStyle&, const VisualStyle&) = default;
};

// What a DXF material holds beyond the DWG record: the normal map, filled by the diffuse and bump
// map groups once an advanced group has been read, and its strength (group 465).
struct DxfMaterialNormalMap {
  MaterialMapData map{.file_name = {},
                      .texture = {},
                      .blend_factor = 1.0,
                      .projection = 2,
                      .tiling = 1,
                      .auto_transform = 1,
                      .transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                      .source = 0};
  double strength = 1.0;

  friend bool operator==(const DxfMaterialNormalMap&, const DxfMaterialNormalMap&) = default;
};

// A material (MATERIAL) with its advanced settings.
struct Material {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  double value_460 = 1.0;
  double value_461 = 1.0;
  double value_462 = 1.0;
  double value_463 = 1.0;
  double value_464 = 0.0;
  int16_t value_270 = 0;
  int16_t value_271 = 0;
  int16_t value_272 = 0;
  int16_t value_273 = 0;
  bool two_sided = false;  // DXF 290
  bool anonymous = false;  // DXF 293
  bool has_advanced_values = false;
  Box<MaterialData> definition{};          // the record as read, with its maps and textures
  Box<DxfMaterialNormalMap> dxf_normal{};  // DXF only

  friend bool operator==(const Material&, const Material&) = default;
};

// The reactor that ties an image to its definition (IMAGEDEF_REACTOR).
struct ImageDefinitionReactor {
  Handle handle = 0;
  Handle owner = 0;
  uint64_t spare = 0;  // DWG: always 0

  friend bool operator==(const ImageDefinitionReactor&, const ImageDefinitionReactor&) = default;
};

// Geographic location data (GEODATA).
struct GeoData {
  Handle handle = 0;
  // Filled by the DWG reader.
  Handle owner = 0;
  Box<GeoDataData> data{};
  Box<DxfGeoData> dxf{};  // DXF: the record as read

  friend bool operator==(const GeoData&, const GeoData&) = default;
};

// A clipping boundary of a block reference (SPATIAL_FILTER): a polygon in the filter's plane, the
// plane, optional front and back clipping distances and two transforms (rows 0-2 as read, row 3
// (0, 0, 0, 1); identity when the record does not give all twelve values of one).
struct SpatialFilter {
  std::optional<double> front_clip_distance{};  // DXF 40 after 72 = 1
  std::optional<double> back_clip_distance{};   // DXF 41
  std::vector<Vector2> boundary{};              // DXF 10/20 pairs
  Handle handle = 0;
  Handle owner = 0;
  Vector3 normal{0.0, 0.0, 1.0};      // DXF 210/220/230
  Vector3 origin{};                   // DXF 11/21/31
  Matrix4 inverse_block_transform{};  // the first twelve other 40 values
  Matrix4 clip_transform{};           // the next twelve
  bool display_boundary = true;       // DXF 71

  friend bool operator==(const SpatialFilter&, const SpatialFilter&) = default;
};

// Raster image display settings (RASTERVARIABLES).
struct RasterVariables {
  Handle handle = 0;
  Handle owner = 0;             // DXF 330
  int32_t class_version = 0;    // DXF 90
  int16_t display_frame = 1;    // DXF 70
  int16_t display_quality = 1;  // DXF 71
  int16_t units = 0;            // DXF 72

  friend bool operator==(const RasterVariables&, const RasterVariables&) = default;
};

// A named colour of a colour book (DBCOLOR).
struct DbColor {
  Handle handle = 0;
  Handle owner = 0;        // DXF 330
  std::string color_name;  // DXF 1
  std::string book_name;   // DXF 2
  EntityColor color{};     // DXF 62, or 420 when given

  friend bool operator==(const DbColor&, const DbColor&) = default;
};

// Wipeout display settings (WIPEOUTVARIABLES).
struct WipeoutVariables {
  Handle handle = 0;
  Handle owner = 0;
  int16_t display_frame = 0;

  friend bool operator==(const WipeoutVariables&, const WipeoutVariables&) = default;
};

// The visibility parameter of a dynamic block (BLOCKVISIBILITYPARAMETER).
struct BlockVisibilityParameter {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  Box<BlockVisibilityParameterData> data{};                    // DWG: the parameter as read
  Box<dxf_dynblock::BlockVisibilityParameterData> dxf_data{};  // DXF: the parameter as read

  friend bool operator==(const BlockVisibilityParameter&, const BlockVisibilityParameter&) = default;
};

// The block representation data of a dynamic block reference (DWG ACDB_BLOCKREPRESENTATION_DATA).
struct BlockRepresentationData {
  int16_t value = 0;
  Handle block = 0;

  friend bool operator==(const BlockRepresentationData&, const BlockRepresentationData&) = default;
};

// Evaluation graphs, dynamic-block parameters, actions, grips and solid history.
struct DynamicBlockObject {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  std::string dxf_name{};    // DWG: the upper-cased DXF class name
  std::string class_name{};  // DWG: the program class name; empty when the class list has none
  std::optional<BlockRepresentationData> block_representation{};
  Box<dxf_dynblock::DynamicBlockRecord> record{};  // DXF: the record as read
  // DWG: the decoded record of a dynamic-block class.
  Box<dwg_class::DynamicBlockObjectData> dynamic_block{};
  // DWG: the decoded record of a solid-history class.
  Box<dwg_class::SolidHistoryData> solid_history{};

  friend bool operator==(const DynamicBlockObject&, const DynamicBlockObject&) = default;
};

// Associative networks, actions, action bodies, dependencies and action parameters.
struct AssociativeObject {
  Handle handle = 0;
  Box<dxf_assoc::AssocObjectRecord> record{};  // DXF: the record as read
  // DWG: the common data, names and decoded record of the object.
  Box<dwg_class::DwgAssocObject> dwg{};

  friend bool operator==(const AssociativeObject&, const AssociativeObject&) = default;
};

// Render settings, backgrounds, sun, data links, view styles, point-cloud definitions and the other extended
// objects.
struct ExtendedObject {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  // DWG: the decoded record of a miscellaneous registered class or of the VBA project.
  Box<dwg_class::MiscObjectRecord> record{};
  // DXF: the render, view or point-cloud object as read, with its kind's payload.
  Box<dxf_objects::RenderViewObject> render{};

  friend bool operator==(const ExtendedObject&, const ExtendedObject&) = default;
};

// The support objects that carry nothing but their common data.
enum class SimpleObjectKind : uint8_t { Other = 0, Dummy = 1, LongTransaction = 2, ObjectPtr = 3 };

// Index and table-related support objects (IDBUFFER, INDEX, DUMMY, BREAKDATA, ...).
struct IndexObject {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  SimpleObjectKind kind = SimpleObjectKind::Other;
  // DWG: the decoded record of an index or table helper class.
  Box<dwg_class::IndexTableObjectData> record{};
  // DXF: the support object's kind and that kind's data.
  Box<dxf_objects::SupportObjectData> dxf{};

  friend bool operator==(const IndexObject&, const IndexObject&) = default;
};

// A field (FIELD).
struct Field {
  Handle handle = 0;
  Handle owner = 0;
  // DWG: the decoded field.
  Box<dwg_class::FieldData> dwg_record{};
  // DXF: the field as read, with its cached value and data sets.
  Box<dxf_objects::FieldRecord> dxf{};

  friend bool operator==(const Field&, const Field&) = default;
};

// A list of fields (FIELDLIST).
struct FieldList {
  Handle handle = 0;
  Handle owner = 0;
  // DWG: the decoded list.
  Box<dwg_class::FieldListData> dwg_record{};
  // DXF: the field handles and the flag as read.
  Box<dwg_class::FieldListData> dxf_record{};

  friend bool operator==(const FieldList&, const FieldList&) = default;
};

// An object of a foreign or registered class kept with its handle references.
struct WrapperObject {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  std::string dxf_name{};    // DWG: the upper-cased DXF class name
  std::string class_name{};  // DWG: the program class name; empty when the class list has none
  DwgRawPayload payload{};
  std::optional<RegisteredClassPayload> registered{};  // a proxy that carried the library's payload
  // DXF: the object kept by its common data and its other groups.
  std::optional<dxf_objects::GenericObject> generic{};

  friend bool operator==(const WrapperObject&, const WrapperObject&) = default;
};

// A linetype definition or linetype component object.
struct LinetypeComponent {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  // DXF: the definition or component as read.
  Box<dxf_objects::LinetypeRecord> record{};
  // DWG: the decoded definition or component.
  Box<dwg_class::LinestyleObjectData> linestyle{};

  friend bool operator==(const LinetypeComponent&, const LinetypeComponent&) = default;
};

// A class-based object kept as undecoded data.
struct ProxyObject {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  std::string text{};        // DWG R2004+: the text before the format
  BinaryChunks data{};       // every bit of the data stream after the fields
  BinaryChunks text_bits{};  // every bit of the record's own text stream
  std::vector<ProxyObjectReference> references{};
  int16_t code = 499;
  int32_t class_id = 0;
  uint32_t version = 0;
  uint32_t maintenance_version = 0;
  bool flag = false;  // R2000+
  // DXF: the application's class number (91), the drawing format (95, made to agree with the
  // version and maintenance version) and the data flag (70).
  int32_t application_class_id = 0;
  int32_t drawing_format = 0;
  bool dxf_data_flag = false;

  friend bool operator==(const ProxyObject&, const ProxyObject&) = default;
};

// The kinds of annotation context data read from DWG records.
enum class ContextDataKind : uint8_t {
  AnnotationScale,
  Text,
  MText,
  AttributeText,
  BlockReference,
  Tolerance,
  Leader,
  MultiLeader,
  Dimension,
  HatchScale,
  HatchView,
};

// The fields of a multi-line text's context data; the columns are read only for a column type
// other than 0, the heights only for type 2.
struct ContextMTextFields {
  int32_t attachment = 0;
  Vector3 x_axis;
  Vector3 insertion_point;
  double rect_width = 0.0;
  double rect_height = 0.0;
  double extents_width = 0.0;
  double extents_height = 0.0;
  int32_t column_type = 0;
  int32_t column_count = 0;
  double column_width = 0.0;
  double column_gutter = 0.0;
  bool auto_height = false;
  bool flow_reversed = false;
  std::vector<double> column_heights;

  friend bool operator==(const ContextMTextFields&, const ContextMTextFields&) = default;
};

// One pattern line of hatch context data.
struct ContextPatternLine {
  double angle = 0.0;
  Vector2 base_point;
  Vector2 offset;
  std::vector<double> dashes;

  friend bool operator==(const ContextPatternLine&, const ContextPatternLine&) = default;
};

// The fields of annotation context data, by kind; a field that a kind does not read keeps its
// default.
struct ContextDataFields {
  // TEXT, attribute text
  int16_t horizontal_mode = 0;
  double rotation = 0.0;  // also block reference
  Vector2 insertion_point;
  Vector2 alignment_point;
  // attribute text
  bool has_multiline = false;
  int32_t multiline_value = 0;
  std::vector<bool> multiline_flags;  // the B values, in file order
  int16_t multiline_short = 0;
  std::vector<Handle> embedded_handles;  // owner, reactors, dictionary, last, as read
  // MTEXT, attribute text
  ContextMTextFields mtext;
  // block reference, tolerance, leader, dimensions
  Vector3 first_point;   // insertion point, location, the leader's further point
  Vector3 second_point;  // scale factors, direction
  Vector3 third_point;
  Vector3 fourth_point;
  std::vector<Vector3> vertices;  // leader
  // dimensions
  uint8_t dimension_kind = 0;  // 0 aligned, 1 angular, 2 diametric, 3 radial, 4 large radial, 5 ordinate
  Vector2 text_location;
  double value = 0.0;
  std::vector<bool> flags;  // the B values, in file order
  uint8_t byte_value = 0;
  Handle further_handle = 0;
  // hatches
  std::vector<ContextPatternLine> pattern_lines;
  std::array<double, 8> reals{};  // four, then four more for a hatch view
  std::vector<int32_t> longs;

  friend bool operator==(const ContextDataFields&, const ContextDataFields&) = default;
};

// Context data decoded from a DWG record.
struct DecodedContextData {
  Handle handle = 0;
  Handle owner = 0;
  std::optional<Handle> xdictionary{};
  std::vector<Handle> reactors{};
  ContextDataKind kind = ContextDataKind::AnnotationScale;
  int16_t version = 0;
  bool is_default = false;
  Handle scale = 0;  // the annotation scale
  ContextDataFields fields{};
  Box<MultiLeaderContext> multileader{};  // multileader context data: its annotation context

  friend bool operator==(const DecodedContextData&, const DecodedContextData&) = default;
};

// An object of a kind the readers do not know, kept by name. The name is shared: every unknown
// object of one DWG class holds the one text of its class.
struct UnknownObject {
  Name name;
  // DXF: every group but the handle and the owner, as code and value text in file order; absent
  // when there is none.
  std::optional<std::vector<std::pair<int32_t, std::string>>> pairs;
  Handle handle = 0;
  Handle owner = 0;
  std::optional<DwgRecordBytes> dwg_record;  // DWG: the record's whole data buffer
  std::optional<uint64_t> spare;             // DWG: left unset

  friend bool operator==(const UnknownObject&, const UnknownObject&) = default;
};

}  // namespace korvidan
