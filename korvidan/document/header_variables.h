#pragma once

// The drawing's header variables: one field per variable, named after the variable in lower case
// without the dollar sign ($LTSCALE is `ltscale`), plus the handles a DWG header points to. The
// default member values are those of a new drawing; readers overwrite what the file holds.

#include <cstdint>
#include <numbers>
#include <string>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {

// A default-constructed record holds the defaults of a new drawing.
struct HeaderVariables {
  // Texts (owned; empty unless given)
  std::string projectname;
  std::string cannoscale = "1:1";
  std::string dimpost;
  std::string dimapost;
  std::string dimblk;
  std::string dimblk1;
  std::string dimblk2;
  std::string dimldrblk;
  std::string ucsbase;
  std::string ucsname;
  std::string pucsname;
  std::string fingerprintguid;
  std::string versionguid;
  std::string menu;
  std::string dwgcodepage = "ANSI_1252";
  std::string lastsavedby;
  std::string hyperlinkbase;
  std::string stylesheet;
  std::string cmlstyle = "Standard";
  std::string celtype = "ByLayer";
  std::string clayer = "0";
  std::string textstyle = "Standard";
  std::string dimstyle = "Standard";
  std::string ctablestyle = "Standard";
  std::string cmleaderstyle = "Standard";

  Handle handseed = 1;  // $HANDSEED: the next handle to hand out
  uint64_t requiredversions = 0;

  // Reals: lengths in drawing units, angles in radians
  double ltscale = 1.0;
  double textsize = 2.5;
  double tracewid = 0.05;
  double sketchinc = 0.1;
  double thickness = 0.0;
  double pdsize = 0.0;
  double plinewid = 0.0;
  double celtscale = 1.0;
  double viewtwist = 0.0;
  double filletrad = 0.0;
  double chamfera = 0.0;
  double chamferb = 0.0;
  double chamferc = 0.0;
  double chamferd = 0.0;
  double angbase = 0.0;
  double elevation = 0.0;
  double pelevation = 0.0;
  double facetres = 0.5;
  double cmlscale = 1.0;
  double userr1 = 0.0;
  double userr2 = 0.0;
  double userr3 = 0.0;
  double userr4 = 0.0;
  double userr5 = 0.0;
  double psvpscale = 0.0;
  double cannoscalevalue = 1.0;
  double shadowplanelocation = 0.0;
  double loftang1 = std::numbers::pi / 2.0;
  double loftang2 = std::numbers::pi / 2.0;
  double loftmag1 = 0.0;
  double loftmag2 = 0.0;
  double latitude = 37.795;
  double longitude = -122.394;
  double northdirection = 0.0;
  double stepspersec = 2.0;
  double stepsize = 6.0;
  double lenslength = 50.0;
  double cameraheight = 0.0;
  double dimscale = 1.0;
  double dimasz = 0.18;
  double dimexo = 0.0625;
  double dimdli = 0.38;
  double dimexe = 0.18;
  double dimrnd = 0.0;
  double dimdle = 0.0;
  double dimtp = 0.0;
  double dimtm = 0.0;
  double dimtxt = 0.18;
  double dimcen = 0.09;
  double dimtsz = 0.0;
  double dimaltf = 25.4;
  double dimlfac = 1.0;
  double dimtvp = 0.0;
  double dimtfac = 1.0;
  double dimgap = 0.09;
  double dimaltrnd = 0.0;

  // Dates: day number plus the time of day as the fraction
  double tdcreate = 0.0;
  double tdupdate = 0.0;
  double tdindwg = 0.0;
  double tdusrtimer = 0.0;

  // Points; the default extents are an empty box
  Vector3 insbase{0.0, 0.0, 0.0};
  Vector3 extmin{1e20, 1e20, 1e20};
  Vector3 extmax{-1e20, -1e20, -1e20};
  Vector3 pinsbase{0.0, 0.0, 0.0};
  Vector3 pextmin{1e20, 1e20, 1e20};
  Vector3 pextmax{-1e20, -1e20, -1e20};
  Vector3 ucsorg{0.0, 0.0, 0.0};
  Vector3 ucsxdir{1.0, 0.0, 0.0};
  Vector3 ucsydir{0.0, 1.0, 0.0};
  Vector3 pucsorg{0.0, 0.0, 0.0};
  Vector3 pucsxdir{1.0, 0.0, 0.0};
  Vector3 pucsydir{0.0, 1.0, 0.0};
  Vector2 limmin{0.0, 0.0};
  Vector2 limmax{0.0, 0.0};
  Vector2 plimmin{0.0, 0.0};
  Vector2 plimmax{0.0, 0.0};

  // Signed 16-bit values (line weights: -1 ByLayer, -2 ByBlock, -3 Default)
  int16_t dragmode = 2;
  int16_t lunits = 2;
  int16_t luprec = 4;
  int16_t aunits = 0;
  int16_t auprec = 0;
  int16_t insunits = 0;
  int16_t attmode = 1;
  int16_t pdmode = 0;
  int16_t useri1 = 0;
  int16_t useri2 = 0;
  int16_t useri3 = 0;
  int16_t useri4 = 0;
  int16_t useri5 = 0;
  int16_t coords = 2;
  int16_t pickstyle = 1;
  int16_t splinetype = 6;
  int16_t splinesegs = 8;
  int16_t surfu = 6;
  int16_t surfv = 6;
  int16_t surftype = 6;
  int16_t surftab1 = 6;
  int16_t surftab2 = 6;
  int16_t shadedge = 3;
  int16_t shadedif = 70;
  int16_t maxactvp = 64;
  int16_t isolines = 4;
  int16_t cmljust = 0;
  int16_t textqlty = 50;
  int16_t sortents = 127;
  int16_t indexctl = 0;
  int16_t hidetext = 1;
  int16_t xclipframe = 2;
  int16_t halogap = 0;
  int16_t obscolor = 257;
  int16_t obsltype = 0;
  int16_t intersectiondisplay = 0;
  int16_t intersectioncolor = 257;
  int16_t dimassoc = 2;
  int16_t angdir = 0;
  int16_t loftparam = 7;
  int16_t loftnormals = 1;
  int16_t celweight = -1;
  int16_t cepsntype = 0;
  int16_t endcaps = 0;
  int16_t joinstyle = 0;
  int16_t dimtad = 0;
  int16_t dimzin = 0;
  int16_t dimazin = 0;
  int16_t dimaltd = 2;
  int16_t dimadec = 0;
  int16_t dimdec = 4;
  int16_t dimtdec = 4;
  int16_t dimaltu = 2;
  int16_t dimalttd = 4;
  int16_t dimaunit = 0;
  int16_t dimfrac = 0;
  int16_t dimlunit = 2;
  int16_t dimtmove = 0;
  int16_t dimjust = 0;
  int16_t dimtolj = 1;
  int16_t dimtzin = 0;
  int16_t dimaltz = 0;
  int16_t dimalttz = 0;
  int16_t dimatfit = 3;
  int16_t ucsorthoview = 0;
  int16_t pucsorthoview = 0;
  int16_t dimlwd = -2;
  int16_t dimlwe = -2;
  int16_t measurement = 0;
  int16_t proxygraphics = 1;
  int16_t treedepth = 3020;

  // Flags
  bool dimaso = true;
  bool dimsho = true;
  bool orthomode = false;
  bool fillmode = true;
  bool qtextmode = false;
  bool mirrtext = false;
  bool regenmode = true;
  bool limcheck = false;
  bool plimcheck = false;
  bool plinegen = false;
  bool psltscale = true;
  bool tilemode = true;
  bool usrtimer = true;
  bool worldview = true;
  bool visretain = true;
  bool dispsilh = false;
  bool splframe = false;
  bool delobj = true;
  bool blipmode = false;
  bool attreq = true;
  bool attdia = true;
  bool cameradisplay = false;
  bool lwdisplay = false;
  bool xedit = true;
  bool extnames = true;
  bool pstylemode = true;
  bool olestartup = false;
  bool dimtol = false;
  bool dimlim = false;
  bool dimtih = true;
  bool dimtoh = true;
  bool dimse1 = false;
  bool dimse2 = false;
  bool dimalt = false;
  bool dimtofl = false;
  bool dimsah = false;
  bool dimtix = false;
  bool dimsoxd = false;
  bool dimsd1 = false;
  bool dimsd2 = false;
  bool dimupt = false;

  // Handles
  Handle ucsorthoref = 0;       // UCS that the orthographic model-space UCS refers to (DWG R2000 and later)
  Handle pucsorthoref = 0;      // UCS that the orthographic paper-space UCS refers to (DWG R2000 and later)
  Handle clayer_handle = 0;     // handle of the current layer
  Handle textstyle_handle = 0;  // handle of the current text style
  Handle celtype_handle = 0;    // handle of the current linetype
  Handle dimstyle_handle = 0;   // handle of the current dimension style
  Handle cmlstyle_handle = 0;   // handle of the current multiline style
  Handle cmaterial_handle = 0;  // handle of the current material (DWG R2007 and later)
  Handle dimtxsty_handle = 0;   // handle of the dimension text style
  Handle dimltype_handle = 0;   // handle of the dimension line linetype (DWG R2007 and later)
  Handle dimltex1_handle = 0;   // handle of the first extension line linetype (DWG R2007 and later)
  Handle dimltex2_handle = 0;   // handle of the second extension line linetype (DWG R2007 and later)
  Handle block_control_handle = 0;     // block table control object
  Handle layer_control_handle = 0;     // layer table control object
  Handle style_control_handle = 0;     // text style table control object
  Handle linetype_control_handle = 0;  // linetype table control object
  Handle view_control_handle = 0;      // view table control object
  Handle ucs_control_handle = 0;       // UCS table control object
  Handle vport_control_handle = 0;     // viewport table control object
  Handle appid_control_handle = 0;     // application id table control object
  Handle dimstyle_control_handle = 0;  // dimension style table control object
  Handle viewport_entity_header_control_handle =
      0;                                       // viewport entity header control object (DWG R13 to R2000)
  Handle viewport_entity_header_handle = 0;    // current viewport entity header (DWG R13 to R2000)
  Handle named_objects_dictionary_handle = 0;  // root dictionary of named objects
  Handle group_dictionary_handle = 0;          // group dictionary
  Handle mlinestyle_dictionary_handle = 0;     // multiline style dictionary
  Handle layout_dictionary_handle = 0;         // layout dictionary (DWG R2000 and later)
  Handle plotsettings_dictionary_handle = 0;   // plot settings dictionary (DWG R2000 and later)
  Handle plotstyle_dictionary_handle = 0;      // plot style name dictionary (DWG R2000 and later)
  Handle material_dictionary_handle = 0;       // material dictionary (DWG R2004 and later)
  Handle color_dictionary_handle = 0;          // colour dictionary (DWG R2004 and later)
  Handle visualstyle_dictionary_handle = 0;    // visual style dictionary (DWG R2007 and later)
  Handle model_space_block_handle = 0;         // block record "*Model_Space"
  Handle paper_space_block_handle = 0;         // block record "*Paper_Space"
  Handle bylayer_linetype_handle = 0;          // linetype "ByLayer"
  Handle byblock_linetype_handle = 0;          // linetype "ByBlock"
  Handle continuous_linetype_handle = 0;       // linetype "Continuous"

  // Colours (DXF gives colour index numbers, DWG full colours)
  EntityColor cecolor = EntityColor::by_layer();
  EntityColor dimclrd = EntityColor::by_block();
  EntityColor dimclre = EntityColor::by_block();
  EntityColor dimclrt = EntityColor::by_block();

  char32_t dimdsep = U'.';  // decimal separator of dimensions (the low 8 bits of the file's number)
  int32_t osmode = 0;
  int32_t timezone = -8000;

  friend bool operator==(const HeaderVariables&, const HeaderVariables&) = default;
};

}  // namespace korvidan
