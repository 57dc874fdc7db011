#pragma once

// Style objects kept in the objects map: multiline styles, multileader styles and table styles.

#include <array>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/support/error.h"

namespace korvidan {

// One line of a multiline style.
struct MLineStyleElement {
  std::string linetype;                         // DXF 6
  double offset = 0.0;                          // DXF 49
  EntityColor color = EntityColor::by_layer();  // DXF 62

  friend bool operator==(const MLineStyleElement&, const MLineStyleElement&) = default;
};

struct MLineStyle {
  std::string name;         // DXF 2
  std::string description;  // DXF 3
  std::vector<MLineStyleElement> elements;
  bool display_miters = false;                       // DXF 70 bit 2
  bool fill_on = false;                              // DXF 70 bit 1
  bool start_square_cap = false;                     // DXF 70 bit 16
  bool start_round_cap = false;                      // DXF 70 bit 64
  bool start_inner_arcs = false;                     // DXF 70 bit 32
  bool end_square_cap = false;                       // DXF 70 bit 256
  bool end_round_cap = false;                        // DXF 70 bit 1024
  bool end_inner_arcs = false;                       // DXF 70 bit 512
  Handle handle = 0;                                 // DXF 5
  Handle owner = 0;                                  // DXF 330
  double start_angle = std::numbers::pi / 2.0;       // radians (DXF 51)
  double end_angle = std::numbers::pi / 2.0;         // radians (DXF 52)
  EntityColor fill_color = EntityColor::by_layer();  // DXF 62

  MLineStyle() = default;
  explicit MLineStyle(std::string style_name) : name(std::move(style_name)) {}

  // "Standard": two "BYLAYER" lines at offsets +0.5 and -0.5, both ByLayer.
  static MLineStyle standard();

  friend bool operator==(const MLineStyle&, const MLineStyle&) = default;
};

// The integer and flag settings of a multileader style, in record order. Both readers fill every
// field; the spare fields have the meaning written beside them (with the DXF group in parentheses).
struct MLeaderStyleSettings {
  uint64_t spare_value1 = 0;  // first segment angle constraint (40), the bits of its double
  uint64_t spare_value2 = 0;  // second segment angle constraint (41), the bits of its double
  LineWeight leader_line_weight = LineWeight::by_block();   // DXF 92
  EntityColor leader_line_color = EntityColor::by_block();  // DXF 91
  EntityColor text_color = EntityColor::by_block();         // DXF 93
  EntityColor block_color = EntityColor::by_block();        // block content colour (94)
  uint32_t spare_value3 = 2;                                // maximum leader points (90)
  uint16_t spare_value4 = 0;           // bottom text attachment (272), above 10 stored as 1
  uint16_t spare_value5 = 0;           // top text attachment (273), above 10 stored as 1
  uint16_t spare_value6 = 0;           // the flags kMLeaderStyleAlwaysAlignTextLeft ... below
  uint16_t spare_value7 = 0;           // the enumerations kMLeaderStyleDrawMultiLeaderOrder ... below
  uint16_t leader_line_type = 1;       // DXF 173
  uint16_t text_angle_type = 1;        // DXF 175
  uint16_t text_alignment_type = 0;    // DXF 176
  uint16_t content_type = 2;           // DXF 170
  uint16_t text_left_attachment = 1;   // DXF 174
  uint16_t text_right_attachment = 1;  // DXF 178
  uint16_t spare_value8 = 0;
  uint16_t spare_value9 = 4;
  bool landing_enabled = true;      // DXF 290
  bool dogleg_enabled = true;       // DXF 291
  bool text_frame_enabled = false;  // DXF 292
  bool annotative = false;          // DXF 296

  friend bool operator==(const MLeaderStyleSettings&, const MLeaderStyleSettings&) = default;
};

// The bits of MLeaderStyleSettings::spare_value6: the style flags that have no field of their own.
// With landing, dogleg, text frame and annotative they are the style's eight flags in the order
// landing, dogleg, text frame, align left, block scale, block rotation, annotative, property
// overridden; a DWG record stores the last two the other way round.
inline constexpr uint16_t kMLeaderStyleAlwaysAlignTextLeft = 1u << 0;   // (297)
inline constexpr uint16_t kMLeaderStyleBlockScaleEnabled = 1u << 1;     // (293)
inline constexpr uint16_t kMLeaderStyleBlockRotationEnabled = 1u << 2;  // (294)
inline constexpr uint16_t kMLeaderStylePropertyOverridden = 1u << 3;    // (295)
inline constexpr uint16_t kMLeaderStyleTrailingFlag = 1u << 4;          // the last flag of newer records (298)

// The bits of MLeaderStyleSettings::spare_value7: four enumerations, each kept as whether its value
// is 1.
inline constexpr uint16_t kMLeaderStyleDrawMultiLeaderOrder = 1u << 0;     // (171)
inline constexpr uint16_t kMLeaderStyleDrawLeaderOrder = 1u << 1;          // (172)
inline constexpr uint16_t kMLeaderStyleBlockConnectionType = 1u << 2;      // (177)
inline constexpr uint16_t kMLeaderStyleTextAttachmentDirection = 1u << 3;  // (271)

// A multileader style. Neither record holds the style's name: it is the name of the dictionary
// entry that lists the style, which the document's object pass gives it after a read.
struct MLeaderStyle {
  std::optional<Handle> spare_handle1;      // leader linetype (DXF 340)
  std::optional<Handle> spare_handle2;      // arrowhead block (DXF 341)
  std::optional<Handle> text_style_handle;  // DXF 342
  std::optional<Handle> spare_handle3;      // block content (DXF 343)
  std::string name = "Standard";            // the name its dictionary entry gives
  std::string description;                  // default text contents (DXF 300)
  std::string spare_text;                   // the style description (DXF 3; a DXF 304 sets it too)
  Handle handle = 0;                        // DXF 5
  Handle owner = 0;                         // DXF 330
  double dogleg_length = 0.36;              // landing distance (DXF 43)
  double landing_gap = 0.09;                // DXF 42
  double arrowhead_size = 0.18;             // DXF 44
  double text_height = 0.18;                // DXF 45
  // Element 0 the align space (DXF 46), elements 1 to 3 the block content scale X, Y, Z (47, 49,
  // 140), element 4 the overall scale (142), element 5 the block content rotation (141).
  std::array<double, 6> spare_reals{0.0, 1.0, 1.0, 1.0, 1.0, 0.0};
  double break_gap = 0.125;  // the break size (DXF 143)
  MLeaderStyleSettings spare_settings;

  friend bool operator==(const MLeaderStyle&, const MLeaderStyle&) = default;
};

// One of the six borders of a table cell style.
struct TableCellBorder {
  Handle spare_handle = 0;
  LineWeight line_weight = LineWeight::by_block();  // DXF 274 to 279
  EntityColor color = EntityColor::by_block();      // DXF 64 to 69, 422 to 427
  uint32_t spare_value = 0;
  int16_t spare_integer = 1;
  bool visibility_flag = false;  // the inverse of DXF 284 to 289

  friend bool operator==(const TableCellBorder&, const TableCellBorder&) = default;
};

// The order of TableCellStyle::borders.
enum class TableBorder : uint8_t { Left, Right, Top, Bottom, InsideHorizontal, InsideVertical };

struct TableCellStyle {
  std::optional<Handle> text_style_handle;
  std::string text_style_name = "Standard";             // DXF 7, which opens the cell style
  std::string format;                                   // DXF 1
  std::array<TableCellBorder, 6> borders{};             // indexed by TableBorder
  double text_height = 0.18;                            // DXF 140
  EntityColor text_color = EntityColor::by_block();     // DXF 62, 420
  EntityColor fill_color = EntityColor::from_index(7);  // DXF 63, 421
  int32_t data_type = 512;                              // DXF 90
  int32_t unit_type = 0;                                // DXF 91
  int16_t alignment = 5;                                // DXF 170: 1 to 9, other values give 5
  bool fill_enabled = false;                            // DXF 283

  friend bool operator==(const TableCellStyle&, const TableCellStyle&) = default;
};

struct TableStyle {
  // Data cells, column headers, title: the order in which the DXF groups give them.
  std::array<TableCellStyle, 3> cell_styles = default_cell_styles();
  std::string name;  // DXF 3
  std::string spare_text;
  std::vector<Handle> spare_handles;
  std::optional<std::string> spare_optional_text;
  // Every group of the object in file order, as the DXF reader keeps them.
  std::optional<std::vector<std::pair<int32_t, std::string>>> groups;
  Handle handle = 0;                // DXF 5
  Handle owner = 0;                 // DXF 330
  double horizontal_margin = 0.06;  // DXF 40
  double vertical_margin = 0.06;    // DXF 41
  std::tuple<uint64_t, uint32_t, uint32_t, uint16_t> spare_values{0, 8, 101, 0};
  int16_t version = 0;             // DXF 280 before the group 3
  int16_t flags = 0;               // DXF 71
  bool title_suppressed = false;   // DXF 280 after the group 3
  bool header_suppressed = false;  // DXF 281
  bool annotative = false;         // extended data of "AcadAnnotative"
  bool flow_up = false;            // DXF 70 equal to 1

  TableStyle() = default;
  // The name may be any byte string; it is stored as it is.
  explicit TableStyle(std::string style_name) : name(std::move(style_name)) {}

  // Gives each of the three cell styles, in order, the text style name and handle.
  void set_text_style(std::string_view text_style_name, std::optional<Handle> text_style_handle);

  // The three cell styles of a new table style: they differ only in text height (0.18, 0.25, 0.25)
  // and alignment (5, 2, 2).
  static std::array<TableCellStyle, 3> default_cell_styles();

  friend bool operator==(const TableStyle&, const TableStyle&) = default;
};

}  // namespace korvidan
