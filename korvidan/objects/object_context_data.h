#pragma once

// The geometry an annotative object has at one annotation scale, as the DXF context-data records
// keep it: one record per object and scale, its fields by the kind of object it belongs to. The DWG
// reader keeps the same records in its own form (DecodedContextData).

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "korvidan/entities/leaders.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The kind of object a context-data record belongs to, told by the record's name.
enum class ObjectContextKind : uint8_t {
  AnnotationScale,
  BlockReference,
  Text,
  MText,
  Dimension,
  MLeader,
  MTextAttribute,
  Leader,
  ToleranceFrame,
  HatchScale,
  HatchView,
};

// A single-line text (also the text part of a multiline text attribute).
struct TextContext {
  int16_t value_70 = 0;
  double rotation = 0.0;  // radians
  Vector2 insertion_point;
  Vector2 alignment_point;

  friend bool operator==(const TextContext&, const TextContext&) = default;
};

struct MTextContextColumns {
  int32_t column_count = 0;  // as read
  double column_width = 0.0;
  double gutter = 0.0;
  bool auto_height = false;
  bool flow_reversed = false;
  std::vector<double> column_heights;  // only for column type 2 without auto height

  friend bool operator==(const MTextContextColumns&, const MTextContextColumns&) = default;
};

struct MTextContext {
  int32_t value_70 = 0;
  Vector3 insertion_point;
  Vector3 direction;
  double value_40 = 0.0;
  double value_41 = 0.0;
  double value_42 = 0.0;
  double value_43 = 0.0;
  int32_t column_type = 0;
  std::optional<MTextContextColumns> columns;  // present when the column type is not 0

  friend bool operator==(const MTextContext&, const MTextContext&) = default;
};

// The multiline text context that a multiline text attribute record embeds.
struct EmbeddedMTextContext {
  int16_t version = 0;
  bool is_default = false;
  Handle annotation_scale = 0;
  MTextContext mtext;

  friend bool operator==(const EmbeddedMTextContext&, const EmbeddedMTextContext&) = default;
};

struct MTextAttributeContext {
  TextContext text;
  bool has_multiline_text = false;
  std::optional<EmbeddedMTextContext> embedded;

  friend bool operator==(const MTextAttributeContext&, const MTextAttributeContext&) = default;
};

enum class DimensionContextKind : uint8_t { Aligned, Angular, Diametric, Radial, RadialLarge, Ordinate };

struct DimensionContext {
  DimensionContextKind kind = DimensionContextKind::Aligned;
  Vector3 first_point;
  std::optional<Vector3> second_point;  // diametric, radial large and ordinate only
  Vector2 text_position;
  double value_140 = 0.0;
  Handle dimension_block = 0;           // the block record
  std::array<bool, 8> flags{};          // groups 294, 293, 298, 291, 70, 292, 71, 295
  std::array<bool, 2> further_flags{};  // groups 296, 297
  uint8_t value_280 = 0;

  friend bool operator==(const DimensionContext&, const DimensionContext&) = default;
};

struct BlockReferenceContext {
  double rotation = 0.0;  // radians
  Vector3 insertion_point;
  double x_scale = 0.0;
  double y_scale = 0.0;
  double z_scale = 0.0;

  friend bool operator==(const BlockReferenceContext&, const BlockReferenceContext&) = default;
};

struct LeaderContext {
  std::vector<Vector3> points;
  Vector3 point_11;
  Vector3 point_12;
  Vector3 point_13;
  bool flag_290 = false;

  friend bool operator==(const LeaderContext&, const LeaderContext&) = default;
};

struct ToleranceFrameContext {
  Vector3 point_10;
  Vector3 point_11;

  friend bool operator==(const ToleranceFrameContext&, const ToleranceFrameContext&) = default;
};

namespace dxf_objects {

// One pattern line of a hatch as drawn at one scale.
struct HatchPatternLine {
  std::vector<double> dashes;
  double angle = 0.0;  // radians
  double base_x = 0.0;
  double base_y = 0.0;
  double offset_x = 0.0;
  double offset_y = 0.0;

  friend bool operator==(const HatchPatternLine&, const HatchPatternLine&) = default;
};

// The hatch part of a hatch context-data record.
struct HatchContextData {
  std::vector<HatchPatternLine> pattern_lines;
  std::vector<int32_t> integer_values;
  double real_value = 0.0;
  Vector3 point;
  bool flag = false;

  friend bool operator==(const HatchContextData&, const HatchContextData&) = default;
};

}  // namespace dxf_objects

struct HatchViewContext {
  dxf_objects::HatchContextData hatch;
  Handle viewport_handle = 0;
  Vector3 point_10;
  double angle = 0.0;  // radians
  bool flag_290 = false;

  friend bool operator==(const HatchViewContext&, const HatchViewContext&) = default;
};

// The fields of a record by kind: none for the annotation-scale kind, the multileader's context
// block for the multileader kind, the hatch data for the hatch-scale kind.
using ObjectContextFields =
    std::variant<std::monostate, BlockReferenceContext, TextContext, MTextContext, DimensionContext,
                 MultiLeaderContext, MTextAttributeContext, LeaderContext, ToleranceFrameContext,
                 dxf_objects::HatchContextData, HatchViewContext>;

}  // namespace korvidan
