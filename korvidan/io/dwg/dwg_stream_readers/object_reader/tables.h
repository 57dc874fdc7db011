#pragma once

// Readers of the symbol-table records (APPID, LAYER, VPORT, DIMSTYLE, LTYPE, STYLE, BLOCK_HEADER,
// UCS, VIEW, VP_ENT_HDR) and of the two control objects that carry data (the block control and the
// viewport-entity-header control). Each takes the record positioned after its common object data
// and returns a plain record of exactly the fields it read; nothing fails (a short record reads as
// zeros) and every count is bounded before anything is allocated for it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan::object_reader {

// The flags every table record (but VP_ENT_HDR) carries after its name. Before AC1021: B
// referenced, BS xref index plus one, B xref dependent; from AC1021 only the BS, and referenced is
// always true. The marker says whether the BS was 256; from AC1021 so does xref dependent.
struct TableEntryFlags {
  bool referenced = false;
  bool xref_index_marker = false;
  bool xref_dependent = false;
};

struct AppIdData {
  std::string name;
  uint8_t trailing_byte = 0;
  Handle xref_block = 0;
  Handle handle = 0;  // the record's own, set by the caller
};

struct LayerData {
  std::string name;
  bool xref_dependent = false;
  bool frozen = false;
  bool off = false;
  bool frozen_in_new_viewports = false;
  bool locked = false;
  // An AC1012-AC1014 layer stores neither: it is plotted, at the default weight, as the same layer is in
  // the drawing's DXF.
  bool plot = true;
  int16_t line_weight = -3;  // hundredths of a millimetre; -1 by layer, -2 by block, -3 default
  EntityColor color;
  Handle xref_block = 0;
  std::optional<Handle> plot_style;  // AC1015+
  std::optional<Handle> material;    // AC1021+
  Handle linetype = 0;
  std::optional<Handle> trailing_handle;  // AC1027+
  Handle handle = 0;
};

struct VPortData {
  std::string name;
  TableEntryFlags flags;
  double view_height = 0.0;
  double aspect_ratio = 0.0;
  Vector2 view_center;
  Vector3 view_target;
  Vector3 view_direction;
  double view_twist = 0.0;
  double lens_length = 0.0;
  double front_clip = 0.0;
  double back_clip = 0.0;
  std::array<bool, 4> view_mode{};
  std::optional<uint8_t> render_mode;  // AC1015+
  bool use_default_lights = true;      // AC1021+
  uint8_t default_lighting_type = 1;   // AC1021+
  double brightness = 0.0;             // AC1021+
  double contrast = 0.0;               // AC1021+
  EntityColor ambient_color = EntityColor::from_index(250);  // AC1021+
  Vector2 lower_left;
  Vector2 upper_right;
  bool ucs_follow = false;
  int16_t circle_zoom = 0;
  bool fast_zoom = false;
  std::array<bool, 2> ucs_icon{};
  bool grid_on = false;
  Vector2 grid_spacing;
  bool snap_on = false;
  bool snap_style = false;
  int16_t snap_isopair = 0;
  double snap_rotation = 0.0;
  Vector2 snap_base;
  Vector2 snap_spacing;
  bool reserved_flag = false;    // AC1015+
  bool ucs_per_viewport = true;  // AC1015+
  Vector3 ucs_origin;
  Vector3 ucs_x_axis{1.0, 0.0, 0.0};
  Vector3 ucs_y_axis{0.0, 1.0, 0.0};
  double ucs_elevation = 0.0;
  int16_t ucs_ortho_type = 0;
  int16_t grid_flags = 2;  // AC1021+
  int16_t grid_major = 5;  // AC1021+
  Handle xref_block = 0;
  Handle background = 0;  // AC1021+
  Handle visual_style = 0;
  Handle sun = 0;
  Handle named_ucs = 0;  // AC1015+
  Handle base_ucs = 0;
  Handle handle = 0;
};

struct DimStyleData {
  std::string name;
  TableEntryFlags flags;
  std::string dimpost;
  std::string dimapost;
  double dimscale = 1.0;
  double dimasz = 0.18;
  double dimexo = 0.0625;
  double dimdli = 0.38;
  double dimexe = 0.18;
  double dimrnd = 0.0;
  double dimdle = 0.0;
  double dimtp = 0.0;
  double dimtm = 0.0;
  // The defaults of a record before R2007, which stores neither, as its DXF reads.
  double dimfxl = 1.0;
  double dimjogang = 0.7853981633974483;  // 45 degrees
  int16_t dimtfill = 0;
  EntityColor dimtfillclr = EntityColor::by_block();
  bool dimtol = false;
  bool dimlim = false;
  bool dimtih = true;
  bool dimtoh = true;
  bool dimse1 = false;
  bool dimse2 = false;
  int16_t dimtad = 0;
  int16_t dimzin = 0;
  int16_t dimazin = 0;
  int16_t dimarcsym = 0;
  double dimtxt = 0.18;
  double dimcen = 0.09;
  double dimtsz = 0.0;
  double dimaltf = 25.4;
  double dimlfac = 1.0;
  double dimtvp = 0.0;
  double dimtfac = 1.0;
  double dimgap = 0.09;
  double dimaltrnd = 0.0;
  bool dimalt = false;
  int16_t dimaltd = 2;
  bool dimtofl = false;
  bool dimsah = false;
  bool dimtix = false;
  bool dimsoxd = false;
  EntityColor dimclrd = EntityColor::by_block();
  EntityColor dimclre = EntityColor::by_block();
  EntityColor dimclrt = EntityColor::by_block();
  int16_t dimadec = 0;
  int16_t dimdec = 4;
  int16_t dimtdec = 4;
  int16_t dimaltu = 2;
  int16_t dimalttd = 2;
  int16_t dimaunit = 0;
  int16_t dimfrac = 0;
  int16_t dimlunit = 2;
  int16_t dimdsep = 46;
  int16_t dimtmove = 0;
  int16_t dimjust = 0;
  bool dimsd1 = false;
  bool dimsd2 = false;
  int16_t dimtolj = 1;
  int16_t dimtzin = 0;
  int16_t dimaltz = 0;
  int16_t dimalttz = 0;
  bool dimupt = false;
  int16_t dimatfit = 3;
  int16_t dimfit = 0;   // AC1012-AC1014 only
  int16_t dimunit = 2;  // AC1012-AC1014 only
  bool dimfxlon = false;
  bool dimtxtdirection = false;
  double dimaltmzf = 0.0;
  std::string dimaltmzs;
  double dimmzf = 0.0;
  std::string dimmzs;
  // Before AC1015 a dimension style stores neither: its lines take the weight of the block, as in the
  // drawing's DXF.
  int16_t dimlwd = -2;
  int16_t dimlwe = -2;
  std::string dimblk_name;  // AC1012-AC1014: the arrow blocks by name
  std::string dimblk1_name;
  std::string dimblk2_name;
  Handle xref_block = 0;
  Handle dimtxsty = 0;
  std::optional<Handle> dimldrblk;  // AC1015+
  std::optional<Handle> dimblk;
  std::optional<Handle> dimblk1;
  std::optional<Handle> dimblk2;
  Handle dimltype = 0;  // AC1021+
  Handle dimltex1 = 0;
  Handle dimltex2 = 0;
  Handle handle = 0;
};

struct LineTypeDashData {
  double length = 0.0;
  uint16_t complex_shape_code = 0;
  double x_offset = 0.0;
  double y_offset = 0.0;
  double scale = 0.0;
  double rotation = 0.0;
  uint16_t shape_flags = 0;
  std::string text;  // cut from the text area when shape flag 0x02 is set
};

struct LineTypeData {
  std::string name;
  bool xref_dependent = false;
  std::string description;
  double pattern_length = 0.0;
  uint8_t alignment = 0;
  std::vector<LineTypeDashData> dashes;
  Handle xref_block = 0;
  std::vector<Handle> shape_files;  // one per dash
  Handle handle = 0;
};

struct TextStyleData {
  std::string name;
  bool xref_dependent = false;
  bool vertical = false;
  bool shape_file = false;
  double fixed_height = 0.0;
  double width_factor = 0.0;
  double oblique_angle = 0.0;
  uint8_t generation = 0;
  double last_height = 0.0;
  std::string font_file;
  std::string big_font_file;
  Handle xref_block = 0;
  Handle handle = 0;
};

struct BlockHeaderData {
  std::string name;
  bool anonymous = false;
  bool has_attributes = false;
  bool is_xref = false;
  bool xref_overlaid = false;
  std::optional<bool> loaded;  // AC1015+
  bool owned_count_read = false;
  uint32_t owned_count = 0;  // AC1018+, not for xrefs
  Vector3 base_point;
  std::string xref_path;
  bool r2000_part_read = false;
  std::vector<uint8_t> insert_count_bytes;  // AC1015+, the non-zero bytes
  std::optional<std::string> description;   // AC1015+
  uint32_t preview_size = 0;
  std::vector<uint8_t> preview;
  bool r2007_part_read = false;
  std::optional<int16_t> insert_units;  // AC1021+
  std::optional<bool> explodable;
  std::optional<uint8_t> block_scaling;
  Handle xref_block = 0;
  Handle block_entity = 0;
  std::vector<Handle> owned_entities;  // when the owned count was read
  Handle end_block_entity = 0;
  std::vector<Handle> insert_handles;  // AC1015+, one per insert count byte
  std::optional<Handle> layout;        // AC1015+
  Handle handle = 0;
};

struct UcsData {
  std::string name;
  TableEntryFlags flags;
  Vector3 origin;
  Vector3 x_direction;
  Vector3 y_direction;
  std::optional<double> elevation;           // AC1015+
  std::optional<int16_t> ortho_view_type;    // AC1015+
  std::optional<int16_t> ortho_type;         // AC1015+
  Handle xref_block = 0;
  Handle base_ucs = 0;   // AC1015+
  Handle named_ucs = 0;  // AC1015+
  Handle handle = 0;
};

struct ViewData {
  std::string name;
  TableEntryFlags flags;
  double view_height = 0.0;
  double view_width = 0.0;
  Vector2 view_center;
  Vector3 view_target;
  Vector3 view_direction;
  double twist_angle = 0.0;
  double lens_length = 0.0;
  double front_clip = 0.0;
  double back_clip = 0.0;
  std::array<bool, 4> view_mode{};
  std::optional<uint8_t> render_mode;  // AC1015+
  bool use_default_lights = true;      // AC1021+
  uint8_t default_lighting_type = 1;
  double brightness = 0.0;
  double contrast = 0.0;
  EntityColor ambient_color = EntityColor::from_index(250);
  bool paper_space = false;
  bool associated_ucs = false;  // AC1015+
  Vector3 ucs_origin;
  Vector3 ucs_x_axis{1.0, 0.0, 0.0};
  Vector3 ucs_y_axis{0.0, 1.0, 0.0};
  double ucs_elevation = 0.0;
  int16_t ucs_ortho_view_type = 0;
  bool camera_plottable = false;  // AC1021+
  Handle xref_block = 0;
  Handle background = 0;  // AC1021+
  Handle visual_style = 0;
  Handle sun = 0;
  Handle base_ucs = 0;  // AC1015+ with an associated UCS
  Handle named_ucs = 0;
  Handle live_section = 0;  // AC1021+
  Handle handle = 0;
};

struct BlockControlData {
  uint32_t count = 0;
  std::vector<Handle> entries;
  Handle model_space = 0;
  Handle paper_space = 0;
};

struct VpEntHdrControlData {
  int16_t count = 0;  // negative counts are kept as 0
  std::vector<Handle> entries;
};

struct VpEntHdrData {
  std::string name;
  bool referenced = false;
  bool xref_index_marker = false;
  bool xref_dependent = false;
  bool on = false;
  std::array<Handle, 3> handles{};
  Handle handle = 0;
};

TableEntryFlags read_table_entry_flags(ObjectRecordReader& record, DwgFormatClass format_class);

AppIdData read_appid(ObjectRecordReader& record, DwgFormatClass format_class);
LayerData read_layer(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version);
VPortData read_vport(ObjectRecordReader& record, DwgFormatClass format_class);
DimStyleData read_dimstyle(ObjectRecordReader& record, DwgFormatClass format_class);
// LTYPE: the dash texts are cut from the record's text area (256 bytes in the drawing's code page
// before AC1021, else 512 bytes of UTF-16, present only when a dash carries text).
LineTypeData read_linetype(ObjectRecordReader& record, DwgFormatClass format_class);
TextStyleData read_text_style(ObjectRecordReader& record, DwgFormatClass format_class);
BlockHeaderData read_block_header(ObjectRecordReader& record, DwgFormatClass format_class);
UcsData read_ucs(ObjectRecordReader& record, DwgFormatClass format_class);
ViewData read_view(ObjectRecordReader& record, DwgFormatClass format_class);
BlockControlData read_table_control(ObjectRecordReader& record);
VpEntHdrControlData read_vp_ent_hdr_control(ObjectRecordReader& record);
VpEntHdrData read_vp_ent_hdr(ObjectRecordReader& record);

// The line weight of a LAYER's 5-bit index: 0-23 the table of weights, 24-27 and 31 -3 (default),
// 28 and 29 -1 (by layer), 30 -2 (by block).
int16_t layer_line_weight(unsigned index);

// The line weight of a LAYER's code: -1 by layer, -2 by block, -3 default, 0 to 211 that many
// hundredths of a millimetre. Any other code is out of range and gives the default.
LineWeight layer_line_weight_of_code(int16_t code);

}  // namespace korvidan::object_reader
