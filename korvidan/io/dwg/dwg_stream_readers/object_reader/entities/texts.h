#pragma once

// Readers of the text entities: TEXT, ATTRIB and ATTDEF (which share the text part), MTEXT, the
// MTEXT body embedded in R2018 attributes and in position markers, and the class entities
// ARCALIGNEDTEXT, RTEXT and GEOPOSITIONMARKER. Texts come from the record's text stream when it
// has one; a record that ends early reads as zeros and empty texts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/extended_entity.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// The text part shared by TEXT, ATTRIB and ATTDEF. Both points carry the elevation as their z.
struct TextData {
  std::string text;
  Vector3 insertion_point;
  Vector3 alignment_point;
  Vector3 extrusion;
  double thickness = 0.0;
  double oblique_angle = 0.0;  // radians
  double rotation = 0.0;
  double height = 0.0;
  double width_factor = 0.0;
  Handle style_handle = 0;  // filled by the entity readers, not by read_text_data
  int16_t generation_flags = 0;
  int16_t horizontal_alignment = 0;
  int16_t vertical_alignment = 0;
};

struct MTextData {
  std::string text;
  std::vector<double> column_heights;
  Vector3 insertion_point;
  Vector3 extrusion;
  Vector3 x_axis_direction;
  double rect_width = 0.0;
  double rect_height = 0.0;  // 0.0 before R2007
  double text_height = 0.0;
  double extents_height = 0.0;  // the DXF group 43 value
  double extents_width = 0.0;   // the DXF group 42 value
  Handle style_handle = 0;
  double line_spacing_factor = 0.0;  // R2000+; 1.0 (with style 1) for R13 and R14, which store none
  double background_scale = 1.5;     // 1.5 when the record stores no background data
  double column_width = 0.0;
  double column_gutter = 0.0;
  EntityColor background_color;  // ByLayer when the record stores no background data
  uint32_t background_flags = 0;
  uint32_t background_transparency = 0;
  uint32_t column_count = 0;  // the count as read, negative as 0
  int16_t attachment_point = 0;
  int16_t drawing_direction = 0;
  int16_t line_spacing_style = 0;
  int16_t column_type = 0;
  bool spacing_bit = false;  // the bit after the line-spacing factor, uninterpreted
  bool annotative = false;   // R2018: true when the record stores no column data of its own
  bool column_flow_reversed = false;
  bool column_auto_height = false;
};

// ATTRIB and ATTDEF.
struct AttributeData {
  TextData text;  // its style handle included
  std::string tag;
  std::string prompt;                  // "" for ATTRIB
  std::optional<MTextData> multiline;  // R2018 multi-line attributes
  int16_t field_length = 0;
  bool lock_position = false;  // R2007+
  uint8_t version = 0;         // R2010+; 0 before
  uint8_t attribute_type = 0;  // 1 single line, 2 or more multi-line; 1 before R2018
  uint8_t flags = 0;
};

// ARCALIGNEDTEXT holds what the document keeps of it, field for field.
using korvidan::ArcAlignedTextData;

struct RTextData {
  std::string style_name;  // "" as read; the caller names the style from the handle
  std::string contents;
  Vector3 insertion_point;
  Vector3 extrusion;
  double rotation = 0.0;
  double height = 0.0;
  Handle style_handle = 0;
  int16_t flags = 0;
};

struct GeoPositionMarkerData {
  Box<MText> converted_text;  // left empty: the caller converts `text` into it
  std::string notes;
  Vector3 position;
  double radius = 0.0;
  double landing_gap = 0.0;
  int32_t marker_type = 0;
  bool text_visible = false;
  bool has_text = false;
  uint8_t text_alignment = 0;
  std::optional<MTextData> text;  // present when has_text
};

// The text part alone: R13/R14 (`format_class` 0) store every field; from R2000 a data-flag byte
// leaves fields out (the alignment point then is (0, 0), the width factor 1.0, the rest 0).
TextData read_text_data(ObjectRecordReader& record, DwgFormatClass format_class);
// TEXT: the text part and its style handle.
TextData read_text(ObjectRecordReader& record, DwgFormatClass format_class);
// ATTRIB and ATTDEF. From R2018 a multi-line attribute carries an embedded MTEXT whose text, when
// not empty, replaces the text part's.
AttributeData read_attribute(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version);
AttributeData read_attribute_definition(ObjectRecordReader& record, DwgFormatClass format_class,
                                        DwgVersion version);
// MTEXT. The line-spacing fields are stored from R2000. From R2018 a not-annotative bit announces the
// record's own column data; column heights are read only for dynamic columns without auto height, as many as
// the data holds.
MTextData read_mtext(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version);
// An MTEXT body inside another record, after an entity-style preamble that is read and dropped;
// its two extents are stored in the other order, and every optional part is present.
MTextData read_embedded_mtext(ObjectRecordReader& record, DwgVersion version);
ArcAlignedTextData read_arc_aligned_text(ObjectRecordReader& record);
RTextData read_rtext(ObjectRecordReader& record);
GeoPositionMarkerData read_geo_position_marker(ObjectRecordReader& record, DwgVersion version);

}  // namespace korvidan::object_reader
