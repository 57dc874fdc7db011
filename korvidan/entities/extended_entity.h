#pragma once

// EXTENDED_ENTITY: the entity classes the library keeps in one generic record (dynamic-block
// parameter and grip entities, camera, section object, remote and arc-aligned text, position
// marker, coordination model, point clouds, proxies, format and sequence-control records), each a
// kind number and the kind's data.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/entities/box.h"
#include "korvidan/entities/dynamic_block_record.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/raw_payload.h"
#include "korvidan/entities/registered_class_payload.h"
#include "korvidan/entities/texts.h"
#include "korvidan/entities/typed_value.h"
#include "korvidan/entities/unknown_entity.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/binary_chunks.h"

namespace korvidan {

// The kind numbers of extended entities. Numbers not named here (below 57 other than 16, 72, 73
// and 87) belong to kinds that only DWG files produce.
enum class ExtendedEntityKind : uint64_t {
  GenericRecord = 16,  // a class without a model of its own: its groups as read
  AlignmentParameterEntity = 57,
  BasePointParameterEntity = 58,
  FlipParameterEntity = 59,
  LinearParameterEntity = 60,
  PointParameterEntity = 61,
  RotationParameterEntity = 62,
  VisibilityParameterEntity = 63,
  XyParameterEntity = 64,
  BlockAngularConstraintParameterEntity = 65,
  FlipGripEntity = 66,
  LinearGripEntity = 67,
  PolarGripEntity = 68,
  RotationGripEntity = 69,
  VisibilityGripEntity = 70,
  XyGripEntity = 71,
  Camera = 74,
  SectionObject = 75,
  ArcAlignedText = 76,
  RText = 77,
  GeoPositionMarker = 78,
  CoordinationModel = 79,
  PointCloud = 80,
  PointCloudEx = 81,
  ProxyEntity = 82,
  OleFrame = 83,
  LayoutPrintConfig = 84,
  Format = 85,
  SequenceControl = 86,
  RawPayload = 87,  // DWG: a foreign class kept undecoded with its handle references
  Generic = 88,     // a proxy entity whose data is a registered-class payload
};

// The kind 57 to 71 of a dynamic-block parameter or grip entity name, compared in full after
// upper-casing its ASCII letters; none for the empty name and every other name.
std::optional<ExtendedEntityKind> extended_entity_kind(std::string_view name);

struct CameraData {
  Handle view_handle = 0;
};

// DXF group codes in the comments.
struct SectionObjectData {
  std::string name;                         // 1
  std::vector<Vector3> vertices;            // 11/21/31
  std::vector<Vector3> back_line_vertices;  // 12/22/32
  Vector3 vertical_direction{0, 0, 1};      // 10/20/30
  double top_height = 0.0;                  // 40
  double bottom_height = 0.0;               // 41
  Handle geometry_settings_handle = 0;      // 360
  EntityColor indicator_color;              // 62
  int32_t state = 0;                        // 90
  int32_t flags = 0;                        // 91
  int16_t indicator_transparency = 0;       // 70
};

// DXF group codes in the comments.
struct ArcAlignedTextData {
  std::string text;                // 1
  std::string font_name;           // 2
  std::string big_font_name;       // 3
  std::string style_name;          // 7
  Vector3 center;                  // 10/20/30
  double radius = 0.0;             // 40
  double width_factor = 1.0;       // 41
  double text_height = 0.0;        // 42
  double character_spacing = 0.0;  // 43
  double offset_from_arc = 0.0;    // 44
  double right_offset = 0.0;       // 45
  double left_offset = 0.0;        // 46
  double start_angle = 0.0;        // 50, as read
  double end_angle = 0.0;          // 51, as read
  Vector3 normal{0, 0, 1};         // 210/220/230
  Handle arc_handle = 0;           // 330
  int32_t color = 0;               // 90
  int16_t direction = 0;           // 71
  int16_t alignment = 0;           // 72
  int16_t side = 0;                // 73
  int16_t character_set = 0;       // 77
  int16_t pitch_and_family = 0;    // 78
  bool reversed_order = false;     // 70
  bool bold = false;               // 74
  bool italic = false;             // 75
  bool underline = false;          // 76
  bool font_type = false;          // 79
  bool wizard_flag = false;        // 280
};

// DXF group codes in the comments.
struct RTextData {
  std::string style_name;     // 7
  std::string contents;       // 1
  Vector3 insertion_point;    // 10/20/30
  Vector3 normal{0, 0, 1};    // 210/220/230
  double rotation = 0.0;      // 50, in radians
  double height = 0.0;        // 40
  double further_real = 0.0;  // no group
  int16_t flags = 0;          // 70
};

// DXF group codes in the comments.
struct GeoPositionMarkerData {
  Box<MText> notes;          // the embedded MTEXT; empty: none
  std::string text;          // 1
  Vector3 position;          // 10/20/30
  double first_real = 0.0;   // the first 40
  double second_real = 0.0;  // the last of the later 40s
  int32_t number = 0;        // 90
  bool first_flag = false;   // the first 290
  bool second_flag = false;  // the last of the later 290s
  uint8_t byte_value = 0;    // 280
};

struct CoordinationModelData {
  std::array<double, 16> transform{};  // row by row
  Handle definition_handle = 0;
  double unit_factor = 1.0;
  int16_t flags = 0;
};

// DWG R2013+: a clip boundary of a point cloud (two corners, a polygon, ...).
struct PointCloudClipBoundary {
  std::vector<Vector2> points;
  std::array<double, 2> extra_values{};  // clip type 1 only
  int16_t clip_type = 0;
  bool inverted = false;
};

// DXF group codes in the comments.
struct PointCloudData {
  std::string first_text;                  // 1
  std::vector<std::string> texts;          // 2, in file order
  std::string second_text;                 // 3
  std::vector<std::string> further_texts;  // no group
  std::array<Vector3, 4> points{};         // 10/20/30, 11/21/31, 12/22/32, 13/23/33
  int64_t number = 0;                      // 92
  Vector3 x_axis{1, 0, 0};                 // 210/220/230
  Vector3 y_axis{0, 1, 0};                 // 211/221/231
  Vector3 z_axis{0, 0, 1};                 // 212/222/232
  Handle first_handle = 0;                 // 330
  Handle second_handle = 0;                // 360
  std::array<double, 4> reals{};           // 40, 41, 42, 43
  int16_t first_number = 0;                // 70
  int16_t second_number = 0;               // 71
  bool first_flag = false;                 // 290
  bool second_flag = false;                // no group
  // DWG R2013+: the clip boundaries.
  std::vector<PointCloudClipBoundary> clips;
};

struct PointCloudExGroup {
  std::vector<Vector3> vertices;
  Vector3 point;
  Vector3 first_direction{1, 0, 0};
  Vector3 second_direction{0, 1, 0};
  int16_t type = 0;
  bool first_flag = false;
  bool second_flag = false;
};

// DXF group codes in the comments.
struct PointCloudExData {
  std::string name;                       // the first 1
  std::array<std::string, 3> texts;       // the next three 1s
  std::vector<PointCloudExGroup> groups;  // each opened by a 280
  std::array<Vector3, 3> points{};        // 10/20/30, 11/21/31, 12/22/32
  Vector3 x_axis{1, 0, 0};                // 210/220/230
  Vector3 y_axis{0, 1, 0};                // 211/221/231
  Vector3 z_axis{0, 0, 1};                // 212/222/232
  Handle first_handle = 0;                // 330
  Handle second_handle = 0;               // 360
  std::array<double, 3> reals{};          // 40, 41, then one without a group
  int32_t first_long = 0;                 // 90
  int32_t second_long = 0;                // 91
  std::array<int16_t, 4> numbers{};       // 70, the first 71, the last of the later 71s, 72
  std::array<bool, 6> flags{};            // 290 (outside a group), 291, 295, 292, 293, 294
  // DWG: two 32-bit values of the record that have no DXF group.
  std::array<int32_t, 2> further_longs{};
};

struct ProxyEntityData {
  std::string name;
  BinaryChunks graphics;
  BinaryChunks data;
  uint32_t number = 0;
  bool flag = true;
  std::vector<ProxyObjectReference> object_references;
  int32_t class_id = 498;
  int32_t application_class_id = 0;
  int32_t version_word = 0;
  int32_t low_version = 0;
  int32_t high_version = 0;
  bool data_format_flag = false;
  BinaryChunks strings;  // DWG R2007+: the bits of the record's string data
};

struct LayoutPrintConfigData {
  int16_t first_number = 0;
  int16_t second_number = 0;
};

struct FormatData {
  uint64_t first_value = ~uint64_t{0};
  std::vector<TextGroup> groups;  // every group of the record, in file order
  uint64_t second_value = 0;
  uint8_t byte_value = 255;
  std::optional<DwgRecordBytes> dwg_record;  // DWG: the record kept undecoded
};

// DWG: a record of a foreign class kept undecoded: the class's DXF and program names, the rest of
// its data and its handle references.
struct RawPayloadData {
  std::string dxf_name;
  std::string class_name;
  DwgRawPayload payload;
};

struct SequenceRepeat {
  uint16_t count = 0;
};
struct SequenceEndRepeat {
  int16_t first_number = 0;
  int16_t second_number = 0;
  double first_real = 0.0;
  double second_real = 0.0;
};
struct SequenceLoad {
  std::string text;
};
struct SequenceJump {
  int32_t target = 0;
};
// LOAD, JUMP, REPEAT and ENDREP.
using SequenceControlData = std::variant<SequenceRepeat, SequenceEndRepeat, SequenceLoad, SequenceJump>;

// OLEFRAME: the compound file of its binary groups (marked not parsed when they hold none) and
// the numbers of DXF groups 70 and 71.
struct OleFrameData {
  CompoundFile file;
  int16_t first_number = 0;
  int16_t second_number = 0;
};

// A record kept without a model of its own: a class of another application read from DXF (kind
// GenericRecord: its groups as typed values) or a proxy entity whose data is a registered-class
// payload (kind Generic: the payload's names, values and data, and the proxy's references).
struct GenericEntityData {
  std::string record_name;  // as read; the payload's first text for a proxy
  std::string class_name;   // the payload's second text for a proxy
  std::vector<TypedPair> values;
  std::vector<RegisteredValue> registered_values;
  BinaryChunks data;
  int32_t number = 0;
  bool flag = true;
  std::vector<ProxyObjectReference> object_references;
};

// The value of a dynamic-block expression: none, text, real, 2D point, 32-bit integer or handle.
using EvalExprValue = std::variant<std::monostate, std::string, double, Vector2, int32_t, Handle>;

// One entry of a two-point parameter's lists: a name (301 to 304) and a number (92 to 95).
struct BlockParameterEntry {
  std::string name;
  int32_t number = 0;

  friend bool operator==(const BlockParameterEntry&, const BlockParameterEntry&) = default;
};

// BLOCKANGULARCONSTRAINTPARAMETERENTITY, as far as DXF carries it; the subclass of each group
// in the comments.
struct AngularConstraintParameterData {
  std::string element_name;                                 // AcDbBlockElement 300
  EvalExprValue expression_value;                           // AcDbEvalExpr 1, 10/20, 40, 90, 91
  std::array<int32_t, 2> expression_numbers{};              // AcDbEvalExpr 98, 99
  int32_t expression_number = 0;                            // AcDbEvalExpr 90
  int16_t value_type = 0;                                   // AcDbEvalExpr 70
  std::array<int32_t, 3> element_numbers{};                 // AcDbBlockElement 98, 99, 1071
  std::array<bool, 2> parameter_flags{};                    // AcDbBlockParameter 280, 281
  std::array<std::vector<BlockParameterEntry>, 4> entries;  // AcDbBlock2PtParameter 92-95, 301-304
  Vector3 first_point;                                      // AcDbBlock2PtParameter 1010/1020/1030
  Vector3 second_point;                                     // AcDbBlock2PtParameter 1011/1021/1031
  std::array<int32_t, 4> numbers{};                         // AcDbBlock2PtParameter 91, the first four
  int16_t short_value = 0;                                  // AcDbBlock2PtParameter 177
  Handle constraint_handle = 0;                             // AcDbBlockConstraintParameter 330
  // AcDbBlockAngularConstraintParameterEntity:
  std::array<std::string, 3> texts;  // 305, 306, 307
  std::vector<double> real_list;     // 131
  std::array<double, 3> reals{};     // 128, 129, 130
  int32_t long_value = 0;            // 96
  std::array<Vector3, 2> points{};   // 1011/1021/1031, 1012/1022/1032
  double real_value = 0.0;           // 140
  bool flag = false;                 // 280
};

// The data of an extended entity. The parameter and grip entities carry none (std::monostate). A
// DWG angular constraint parameter entity keeps the dynamic-block record read from behind its
// common data.
using ExtendedEntityData =
    std::variant<std::monostate, CameraData, SectionObjectData, ArcAlignedTextData, RTextData,
                 GeoPositionMarkerData, CoordinationModelData, PointCloudData, PointCloudExData,
                 ProxyEntityData, LayoutPrintConfigData, FormatData, SequenceControlData, RawPayloadData,
                 OleFrameData, GenericEntityData, AngularConstraintParameterData,
                 Box<dwg_class::DynamicBlockObjectData>>;

struct ExtendedEntity {
  EntityCommon common;
  ExtendedEntityKind kind = ExtendedEntityKind::GenericRecord;
  ExtendedEntityData data;
};

}  // namespace korvidan
