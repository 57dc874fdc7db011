#pragma once

// The part every record begins with: its own handle and extended data, then the common entity data
// (graphics, owner, reactors, dictionary, layer, linetype, colour, styles, visibility, line
// weight) or the common object data. Type-specific readers start where these leave the streams.

#include <cstdint>
#include <optional>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/extended_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan {

struct ObjectHeader {
  std::vector<ExtendedDataBlock> extended_data;
  Handle handle = 0;
  int16_t type_code = 0;
};

struct EntityCommonData {
  ObjectHeader header;
  bool graphic_present = false;
  std::optional<std::vector<uint8_t>> graphic_data;  // present when graphic_present, possibly empty
  uint8_t entity_mode = 0;                           // 0 owner given, 1 paper space, 2 model space
  Handle owner = 0;                                  // read only for entity mode 0
  std::vector<Handle> reactors;
  std::optional<Handle> xdictionary;
  bool has_binary_data = false;  // R2013+
  Handle layer = 0;
  uint8_t linetype_flags = 0;  // 3: a linetype handle was read
  Handle linetype = 0;
  std::optional<Handle> prev_entity;  // R13 to R2000
  std::optional<Handle> next_entity;
  EntityColor color;
  uint8_t transparency = 0;
  std::optional<Handle> color_handle;  // R2004+
  double linetype_scale = 1.0;
  uint8_t material_flags = 0;  // R2007+
  std::optional<Handle> material;
  uint8_t shadow_flags = 0;
  uint8_t plot_style_flags = 0;  // R2000+
  std::optional<Handle> plot_style;
  std::optional<Handle> full_visual_style;  // R2010+
  std::optional<Handle> face_visual_style;
  std::optional<Handle> edge_visual_style;
  bool invisible = false;
  // The raw code, R2000+; an R13 or R14 record stores none, and its entity takes its layer's weight
  // (29, ByLayer), as the same entity does in the drawing's DXF.
  uint8_t line_weight = 29;
};

struct ObjectCommonData {
  std::optional<Handle> xdictionary;
  ObjectHeader header;
  std::vector<Handle> reactors;
  Handle owner = 0;
};

// From the data stream: R2000/R2004 the size RL (ignored), the own handle (stored in the record as
// the base of relative references), then the extended-data blocks.
ObjectHeader read_handle_and_eed(const ObjectReader& reader, ObjectRecordReader& record, int16_t type_code);

// The common entity data in the order of the format; the data stream ends at the entity's first
// own field. The graphic bytes stop at the end of the record; a reactor list stops where the
// handle stream ends.
EntityCommonData read_entity_common_data(const ObjectReader& reader, ObjectRecordReader& record,
                                         int16_t internal_type);

ObjectCommonData read_object_common_data(const ObjectReader& reader, ObjectRecordReader& record,
                                         int16_t type_code);

// The data-stream items of the style fields (colour, linetype scale, linetype, material and
// shadow, plot style, visual-style bits, invisibility, line weight; no handles), after one skipped
// bit when asked, and returns the BS that follows. The MULTILEADER probe reads it twice.
uint16_t read_entity_style_fields(bool r2007_plus, bool r2010_plus, ObjectRecordReader& record,
                                  bool skip_one_bit);

}  // namespace korvidan
