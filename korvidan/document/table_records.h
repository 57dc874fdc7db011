#pragma once

// The records of the drawing's symbol tables: layers, linetypes, text styles, block records,
// application ids, viewports, views, UCSs and viewport entity headers (dimension styles are in
// dim_style.h). Plain data; the default member values are the values a reader starts from.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {

struct Layer {
  std::string name;                     // DXF 2
  std::string linetype = "Continuous";  // DXF 6; DWG: the name its linetype handle names
  std::string spare_text;
  Handle handle = 0;             // DXF 5
  Handle material_handle = 0;    // DWG 2007 format and later
  Handle plot_style_handle = 0;  // DWG 2000 format and later
  Handle xref_block_handle = 0;  // the external-reference block record it comes from (DWG)
  LineWeight line_weight = LineWeight::default_weight();  // DXF 370
  EntityColor color = EntityColor::from_index(7);         // DXF 62, 420
  bool frozen = false;                                    // DXF 70 bit 1 (DWG flag 1)
  bool locked = false;                                    // DXF 70 bit 4 (DWG flag 8)
  bool frozen_in_new_viewports = false;                   // DXF 70 bit 2 (DWG flag 4)
  bool off = false;                                       // DXF 62 negative (DWG flag 2)
  bool xref_dependent = false;                            // DXF 70 bit 16
  bool plot = true;                                       // DXF 290 (DWG flag 16)
  uint8_t transparency = 0;  // 0 opaque to 255 fully transparent ("AcCmTransparency")

  // The layer "0": linetype "Continuous", colour index 7, line weight Default, on and plotted.
  static Layer layer_zero();

  friend bool operator==(const Layer&, const Layer&) = default;
};

// What a complex linetype element draws: a shape by number, or a text.
struct LineTypeShape {
  uint16_t number = 0;
  friend bool operator==(const LineTypeShape&, const LineTypeShape&) = default;
};
using LineTypeEmbedded = std::variant<LineTypeShape, std::string>;

// The shape or text embedded in a complex linetype element.
struct LineTypeComplex {
  LineTypeEmbedded embedded = LineTypeShape{};  // DXF 74, 75, 9
  Handle style_handle = 0;                      // DXF 340
  double scale = 1.0;                           // DXF 46
  double rotation = 0.0;                        // radians (DXF 50 in degrees)
  double x_offset = 0.0;                        // DXF 44
  double y_offset = 0.0;                        // DXF 45
  bool absolute_rotation = false;               // DXF 74 bit 1

  friend bool operator==(const LineTypeComplex&, const LineTypeComplex&) = default;
};

// One dash (positive), gap (negative) or dot (0) of a linetype pattern.
struct LineTypeElement {
  double length = 0.0;                     // DXF 49
  std::optional<LineTypeComplex> complex;  // present only for a complex element

  friend bool operator==(const LineTypeElement&, const LineTypeElement&) = default;
};

struct LineType {
  std::string name;         // DXF 2
  std::string description;  // DXF 3
  std::vector<LineTypeElement> elements;
  Handle handle = 0;            // DXF 5
  double pattern_length = 0.0;  // DXF 40
  char32_t alignment = U'A';    // always 'A'
  bool xref_dependent = false;  // DXF 70 bit 16

  // "Continuous", described as "Solid line", with no elements.
  static LineType continuous();

  friend bool operator==(const LineType&, const LineType&) = default;
};

struct TextStyle {
  std::string name;               // DXF 2
  std::string font_file = "txt";  // DXF 3
  std::string big_font_file;      // DXF 4
  std::string spare_text;
  Handle handle = 0;          // DXF 5
  double fixed_height = 0.0;  // DXF 40; 0 means not fixed
  double width_factor = 1.0;  // DXF 41
  // Radians, whichever reader filled it: the DXF reader converts the degrees of DXF 50, the DWG
  // builder stores the file's radians.
  double oblique_angle = 0.0;
  double last_height = 2.5;     // DXF 42
  bool backward = false;        // DXF 71 bit 2
  bool upside_down = false;     // DXF 71 bit 4
  bool xref_dependent = false;  // DXF 70 bit 16
  bool shape_file = false;      // DXF 70 bit 1
  bool vertical = false;        // DXF 70 bit 4
  bool annotative = false;      // marked by extended data of "AcadAnnotative"

  // "Standard" with the font file "txt" and every other field at its default.
  static TextStyle standard();

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct BlockRecord {
  std::string name;                         // DXF 2
  std::vector<Handle> entity_handles;       // the block's entities in listing order
  std::string xref_path;                    // the BLOCK entity's DXF 1; DWG: the xref path
  std::string description;                  // DWG 2000 format and later
  std::vector<uint8_t> insert_count_bytes;  // one non-zero byte per referencing INSERT (DWG)
  std::vector<uint8_t> preview;             // preview image data, whole as the file gives it
  std::vector<Handle> insert_handles;       // the referencing INSERTs (DWG)
  Handle handle = 0;                        // DXF 5
  Handle block_entity_handle = 0;           // its BLOCK entity
  Handle end_block_handle = 0;              // its ENDBLK entity
  Handle layout_handle = 0;                 // its LAYOUT object (DXF 340)
  Vector3 base_point;
  uint16_t insert_units = 0;     // DXF 70
  bool anonymous = false;        // BLOCK DXF 70 bit 1
  bool has_attributes = false;   // BLOCK DXF 70 bit 2
  bool is_xref = false;          // BLOCK DXF 70 bit 4
  bool is_xref_overlay = false;  // BLOCK DXF 70 bit 8
  bool spare_flag = false;
  bool explodable = true;  // DXF 280 non-zero
  bool scalable = false;   // DXF 281 non-zero

  friend bool operator==(const BlockRecord&, const BlockRecord&) = default;
};

struct AppId {
  std::string name;   // DXF 2
  Handle handle = 0;  // DXF 5

  friend bool operator==(const AppId&, const AppId&) = default;
};

// A viewport configuration; the active one is named "*Active".
struct VPort {
  std::string name = "*Active";           // DXF 2
  Handle handle = 0;                      // DXF 5
  Vector2 lower_left{0.0, 0.0};           // DXF 10/20
  Vector2 upper_right{1.0, 1.0};          // DXF 11/21
  Vector2 view_center{0.0, 0.0};          // DXF 12/22
  Vector2 snap_base{0.0, 0.0};            // DXF 13/23
  Vector2 snap_spacing{0.5, 0.5};         // DXF 14/24
  Vector2 grid_spacing{10.0, 10.0};       // DXF 15/25
  Vector3 view_direction{0.0, 0.0, 1.0};  // DXF 16/26/36
  Vector3 view_target;                    // DXF 17/27/37
  double view_height = 10.0;              // DXF 40
  double aspect_ratio = 1.0;              // DXF 41
  double lens_length = 50.0;              // DXF 42
  double view_twist = 0.0;                // radians (DXF 51 in degrees)
  double front_clip = 0.0;                // DXF 43
  double back_clip = 0.0;                 // DXF 44
  double snap_rotation = 0.0;             // radians (DXF 50 in degrees)
  double brightness = 0.0;                // DXF 141
  double contrast = 0.0;                  // DXF 142
  Vector3 ucs_origin;                     // DXF 110/120/130
  Vector3 ucs_x_axis{1.0, 0.0, 0.0};      // DXF 111/121/131
  Vector3 ucs_y_axis{0.0, 1.0, 0.0};      // DXF 112/122/132
  double elevation = 0.0;                 // DXF 146
  Handle spare_handle = 0;
  Handle background_handle = 0;                              // DXF 332
  Handle visual_style_handle = 0;                            // DXF 348
  Handle sun_handle = 0;                                     // DXF 361
  Handle named_ucs_handle = 0;                               // DXF 345
  Handle base_ucs_handle = 0;                                // DXF 346
  bool grid_beyond_limits = false;                           // DXF 60 bit 1
  bool grid_adaptive = true;                                 // DXF 60 bit 2
  bool grid_subdivision = false;                             // DXF 60 bit 4
  bool grid_follow_dynamic_ucs = false;                      // DXF 60 bit 8
  EntityColor ambient_color = EntityColor::from_index(250);  // DXF 63, 421
  int16_t circle_zoom = 100;                                 // DXF 72
  int16_t snap_isopair = 0;                                  // DXF 78
  int16_t default_lighting_type = 1;                         // DXF 282
  int16_t ucs_ortho_type = 0;                                // DXF 79
  int16_t grid_major = 5;                                    // DXF 61
  bool ucs_follow = false;                                   // DXF 71 bit 8
  bool fast_zoom = true;                                     // DXF 73
  bool grid_on = false;                                      // DXF 76
  bool snap_on = false;                                      // DXF 75
  bool snap_style = false;                                   // isometric snap (DXF 77)
  bool perspective = false;                                  // DXF 71 bit 1
  bool front_clip_on = false;                                // DXF 71 bit 2
  bool back_clip_on = false;                                 // DXF 71 bit 4
  bool front_clip_not_at_eye = false;                        // DXF 71 bit 16
  bool ucs_icon_on = true;                                   // DXF 74 bit 1
  bool ucs_icon_at_origin = true;                            // DXF 74 bit 2
  bool default_lighting = true;                              // DXF 292
  bool spare_flag = false;
  bool ucs_per_viewport = true;  // DXF 65
  bool referenced = false;       // DXF 70 bit 64
  bool xref_resolved = false;    // DXF 70 bit 32
  bool xref_dependent = false;   // DXF 70 bit 16
  uint8_t render_mode = 0;       // DXF 281: 1 to 6 kept, anything else 0

  friend bool operator==(const VPort&, const VPort&) = default;
};

// A named view.
struct View {
  std::string name;                                          // DXF 2
  Handle handle = 0;                                         // DXF 5
  Vector3 view_center;                                       // DXF 10/20/30 (DWG gives x and y)
  double view_height = 1.0;                                  // DXF 40
  double view_width = 1.0;                                   // DXF 41
  Vector3 view_direction{0.0, 0.0, 1.0};                     // DXF 11/21/31
  Vector3 view_target;                                       // DXF 12/22/32
  double lens_length = 50.0;                                 // DXF 42
  double front_clip = 0.0;                                   // DXF 43
  double back_clip = 0.0;                                    // DXF 44
  double twist_angle = 0.0;                                  // radians (DXF 50 in degrees)
  double brightness = 0.0;                                   // DXF 141
  double contrast = 0.0;                                     // DXF 142
  Vector3 ucs_origin;                                        // DXF 110/120/130
  Vector3 ucs_x_axis{1.0, 0.0, 0.0};                         // DXF 111/121/131
  Vector3 ucs_y_axis{0.0, 1.0, 0.0};                         // DXF 112/122/132
  double elevation = 0.0;                                    // DXF 146
  Handle xref_block_handle = 0;                              // DWG only
  Handle background_handle = 0;                              // DXF 332
  Handle live_section_handle = 0;                            // DXF 334
  Handle visual_style_handle = 0;                            // DXF 348
  Handle sun_handle = 0;                                     // DXF 361
  Handle named_ucs_handle = 0;                               // DXF 345
  Handle base_ucs_handle = 0;                                // DXF 346
  EntityColor ambient_color = EntityColor::from_index(250);  // DXF 63, 421
  int16_t default_lighting_type = 1;                         // DXF 282
  int16_t ucs_ortho_type = 0;                                // DXF 79
  bool perspective = false;                                  // DXF 71 bit 1
  bool front_clip_on = false;                                // DXF 71 bit 2
  bool back_clip_on = false;                                 // DXF 71 bit 4
  bool front_clip_not_at_eye = false;                        // DXF 71 bit 16
  bool default_lighting = true;                              // DXF 292
  bool paper_space = false;                                  // DXF 70 bit 1
  bool associated_ucs = false;                               // DXF 72
  bool camera_plottable = false;                             // DXF 73
  bool referenced = false;                                   // DXF 70 bit 64
  bool xref_resolved = false;                                // DXF 70 bit 32
  bool xref_dependent = false;                               // DXF 70 bit 16
  uint8_t render_mode = 0;                                   // DXF 281: 1 to 6 kept, anything else 0

  friend bool operator==(const View&, const View&) = default;
};

struct Ucs {
  std::string name;          // DXF 2
  Handle handle = 0;         // DXF 5
  Vector3 origin;            // DXF 10/20/30
  Vector3 x_axis;            // DXF 11/21/31
  Vector3 y_axis;            // DXF 12/22/32
  double elevation = 0.0;    // DXF 146
  Handle spare_handle1 = 0;  // the named UCS (DXF 345)
  Handle spare_handle2 = 0;  // the base UCS (DXF 346)
  Handle xref_block_handle = 0;  // DWG only
  int16_t ortho_view_type = 0;   // DXF 79
  int16_t ortho_type = 0;        // DXF 71
  bool referenced = false;       // DXF 70 bit 64
  bool xref_resolved = false;    // DXF 70 bit 32
  bool xref_dependent = false;   // DXF 70 bit 16

  friend bool operator==(const Ucs&, const Ucs&) = default;
};

// A record of the DWG viewport-entity-header table, copied from the file as it stands.
struct VPortEntityHeader {
  std::string name;
  Handle handle = 0;
  std::array<Handle, 3> related_handles{};
  std::vector<uint8_t> flag_bytes;

  friend bool operator==(const VPortEntityHeader&, const VPortEntityHeader&) = default;
};

}  // namespace korvidan
