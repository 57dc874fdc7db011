#pragma once

// The dimension style record. Every variable is named after its DXF header variable in lower case;
// the default member values are those of the style "Standard".

#include <array>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>

#include "korvidan/entities/entity_common.h"
#include "korvidan/support/error.h"

namespace korvidan {

struct DimStyle {
  std::string name = "Standard";  // DXF 2
  std::string dimblk_name;        // DXF 5
  std::string dimblk1_name;       // DXF 6
  std::string dimblk2_name;       // DXF 7
  std::string spare_text1;
  std::string spare_text2;
  std::string dimtxsty_name = "Standard";  // the text style's name
  std::string dimapost;                    // DXF 4
  std::string dimpost = "<>";              // DXF 3
  Handle handle = 0;                       // DXF 105
  Handle spare_handle = 0;
  double dimdle = 0.0;          // DXF 46
  double dimdli = 3.75;         // DXF 43
  double dimgap = 0.625;        // DXF 147
  double dimexe = 1.25;         // DXF 44
  double dimexo = 0.625;        // DXF 42
  double dimfxl = 1.0;          // DXF 49
  double dimasz = 0.18;         // DXF 41
  Handle dimblk_handle = 0;     // DXF 342
  Handle dimblk1_handle = 0;    // DXF 343
  Handle dimblk2_handle = 0;    // DXF 344
  Handle dimldrblk_handle = 0;  // DXF 341
  double dimcen = 0.09;         // DXF 141
  double dimtsz = 0.0;          // DXF 142
  double dimtxt = 0.18;         // DXF 140
  double dimtvp = 0.0;          // DXF 145
  double spare_real1 = 0.0;     // set only by the DWG builder
  double spare_real2 = 0.0;
  Handle dimtxsty_handle = 0;                 // DXF 340
  double dimscale = 1.0;                      // DXF 40
  double dimlfac = 1.0;                       // DXF 144
  double dimrnd = 0.0;                        // DXF 45
  double dimaltf = 25.4;                      // DXF 143
  double dimaltrnd = 0.0;                     // DXF 148
  double dimtp = 0.0;                         // DXF 47
  double dimtm = 0.0;                         // DXF 48
  double dimtfac = 1.0;                       // DXF 146
  double dimjogang = std::numbers::pi / 4.0;  // DXF 50
  Handle dimltype_handle = 0;                 // DXF 345
  Handle dimltex1_handle = 0;                 // DXF 346
  Handle dimltex2_handle = 0;                 // DXF 347
  // The file's full dimension colours (DIMCLRD, DIMCLRE, DIMCLRT, DIMTFILLCLR), set only by the DWG
  // builder for true colours; none until then.
  std::array<std::optional<EntityColor>, 4> full_colors{};
  int16_t dimclrd = 0;                   // DXF 176
  int16_t dimlwd = -2;                   // DXF 371
  int16_t dimclre = 0;                   // DXF 177
  int16_t dimlwe = -2;                   // DXF 372
  int16_t dimclrt = 0;                   // DXF 178
  int16_t dimjust = 0;                   // DXF 280
  int16_t dimtad = 1;                    // DXF 77
  int16_t dimtfill = 0;                  // DXF 69
  int16_t flags = 0;                     // DXF 70, the whole word
  int16_t dimtmove = 0;                  // DXF 279
  int16_t dimlunit = 2;                  // DXF 277
  int16_t dimdec = 2;                    // DXF 271
  int16_t dimdsep = 46;                  // DXF 278, '.'
  int16_t dimzin = 8;                    // DXF 78
  int16_t dimaunit = 0;                  // DXF 275
  int16_t dimadec = 0;                   // DXF 179
  int16_t dimazin = 0;                   // DXF 79
  int16_t dimaltd = 3;                   // DXF 171
  int16_t dimaltu = 2;                   // DXF 273
  int16_t dimalttd = 3;                  // DXF 274
  int16_t dimaltz = 0;                   // DXF 285
  int16_t dimalttz = 0;                  // DXF 286
  int16_t dimtdec = 2;                   // DXF 272
  int16_t dimtolj = 0;                   // DXF 283
  int16_t dimtzin = 8;                   // DXF 284
  int16_t dimatfit = 3;                  // DXF 289
  int16_t dimfit = 0;                    // DXF 287
  int16_t dimfrac = 0;                   // DXF 276
  int16_t dimarcsym = 0;                 // DXF 90
  int16_t dimunit = 2;                   // DXF 270
  int16_t dimtfillclr = 0;               // DXF 70 of DIMTFILLCLR; DWG: the fill colour as a colour number
  std::array<uint8_t, 3> spare_bytes{};  // set only by the DWG builder
  bool dimsd1 = false;                   // DXF 281
  bool dimsd2 = false;                   // DXF 282
  bool dimse1 = false;                   // DXF 75
  bool dimse2 = false;                   // DXF 76
  bool dimfxlon = false;                 // DXF 290
  bool dimsah = true;                    // DXF 173
  bool dimtih = false;                   // DXF 73
  bool dimtoh = false;                   // DXF 74
  bool dimtix = false;                   // DXF 174
  bool dimsoxd = false;                  // DXF 175
  bool dimtxtdirection = false;          // DXF 294 and 295
  bool dimalt = false;                   // DXF 170
  bool dimtol = false;                   // DXF 71
  bool dimlim = false;                   // DXF 72
  bool dimtofl = false;                  // DXF 172
  bool dimupt = false;                   // DXF 288
  bool annotative = false;               // extended data of "AcadAnnotative"

  // The dimension style "Standard": every field at its default.
  static DimStyle standard();

  friend bool operator==(const DimStyle&, const DimStyle&) = default;
};

}  // namespace korvidan
