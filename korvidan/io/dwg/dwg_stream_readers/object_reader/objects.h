#pragma once

// Readers of the small non-graphical objects: DICTIONARY, ACDBDICTIONARYWDFLT, GROUP, SCALE,
// DBCOLOR, DICTIONARYVAR, SORTENTSTABLE, RASTERVARIABLES, IMAGEDEF, SPATIALFILTER and MLINESTYLE.
// Each continues the record after its common object data and returns a plain record of what it
// read; nothing fails (a short record reads as zeros) and every count is bounded first.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan::object_reader {

struct DictionaryEntry {
  std::string name;
  Handle handle = 0;
  bool hard_owned = false;  // the handle came as a hard-owner reference (code 3; DXF 360)
};

struct DictionaryData {
  std::vector<DictionaryEntry> entries;  // in reading order; duplicates and empty names kept
  // Before AC1015 a dictionary stores none: it keeps existing records (1), as in the drawing's DXF.
  int16_t cloning = 1;
  bool hard_owner = false;
};

struct DictionaryWithDefaultData {
  std::vector<DictionaryEntry> entries;
  int16_t cloning = 0;
  bool hard_owner = false;
  Handle default_entry = 0;
};

struct GroupData {
  std::string description;
  std::vector<Handle> entities;
  int16_t unnamed = 0;
  bool selectable = false;
};

struct ScaleData {
  int16_t leading_value = 0;
  std::string name;
  double paper_units = 0.0;
  double drawing_units = 0.0;
  bool unit_scale = false;
};

struct DbColorData {
  EntityColor color;
  std::string color_name;
  std::string book_name;
};

struct DictionaryVarData {
  uint8_t schema = 0;
  std::string value;
};

struct SortEntsTableData {
  std::vector<std::pair<Handle, Handle>> entries;  // (sort handle, entity handle)
  Handle block_owner = 0;
};

struct RasterVariablesData {
  int32_t class_version = 0;
  int16_t display_frame = 0;
  int16_t display_quality = 0;
  int16_t units = 0;
};

struct ImageDefData {
  int32_t class_version = 0;
  Vector2 image_size;
  std::string file_path;
  bool loaded = false;
  uint8_t resolution_units = 0;
  Vector2 pixel_size;
};

struct SpatialFilterData {
  std::vector<Vector2> boundary;
  Vector3 extrusion;
  Vector3 origin;
  bool display_boundary = false;
  std::optional<double> front_clip;
  std::optional<double> back_clip;
  std::array<double, 12> inverse_block_transform{};
  std::array<double, 12> clip_transform{};
};

struct MLineStyleElementData {
  double offset = 0.0;
  EntityColor color;
  int64_t linetype = 0;  // before AC1032 a linetype index, from AC1032 a linetype handle
};

struct MLineStyleData {
  std::string name;
  std::string description;
  int16_t flags = 0;
  EntityColor fill_color;
  double start_angle = 0.0;
  double end_angle = 0.0;
  std::vector<MLineStyleElementData> elements;
};

DictionaryData read_dictionary(ObjectRecordReader& record, DwgFormatClass format_class);
DictionaryWithDefaultData read_dictionary_with_default(ObjectRecordReader& record);
// An entry name as dictionaries keep it: the text as read (decoded with the drawing's code page
// before R2007), cut before the first control character (below 32), in every version.
std::string read_dictionary_entries(std::string_view name);
GroupData read_group(ObjectRecordReader& record);
ScaleData read_scale(ObjectRecordReader& record);
DbColorData read_dbcolor(ObjectRecordReader& record);
DictionaryVarData read_dictionary_var(ObjectRecordReader& record);
SortEntsTableData read_sort_ents_table(ObjectRecordReader& record);
RasterVariablesData read_raster_variables(ObjectRecordReader& record);
ImageDefData read_image_def(ObjectRecordReader& record);
SpatialFilterData read_spatial_filter(ObjectRecordReader& record);
MLineStyleData read_mlinestyle(ObjectRecordReader& record, DwgVersion version);

}  // namespace korvidan::object_reader
