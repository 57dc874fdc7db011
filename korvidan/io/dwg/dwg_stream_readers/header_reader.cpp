/*
 * Decodes the drawing's header variables by walking one table, kRows, from top to bottom. Each row
 * says which versions store a value, how it is encoded and which HeaderVariables member receives
 * it. read_header_variables checks the section's frame and sets up the streams, then
 * read_header_variable_values passes each row that fits the version to read_row. The values carry
 * no tags or lengths, so the order of the table is the format itself: a missing, extra or
 * misplaced row shifts what the later rows read. Some rows also depend on earlier ones, as the
 * plot style handle does on cepsntype.
 */
#include "korvidan/io/dwg/dwg_stream_readers/header_reader.h"

#include <algorithm>
#include <array>
#include <memory>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/tables.h"
#include "korvidan/io/dwg/dwg_stream_readers/section_frame.h"

namespace korvidan {

namespace {

using HV = HeaderVariables;

// Compared byte for byte with the first 16 bytes of the section, before any size is taken from it.
constexpr std::array<uint8_t, 16> kHeaderStartSentinel = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                                          0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};

// Versions a row is read for, one bit per DwgVersion from AC1012 (bit 0) to AC1032 (bit 7).
constexpr uint8_t kAll = 0xFF;
// Bits 0 and 1, AC1012 and AC1014. This mask and kR2000Plus share no bit and together make 0xFF,
// so a variable with one row under each, such as dimzin, is read exactly once in every version.
constexpr uint8_t kR13R14 = 0x03;
// Bits 0 to 2, so AC1015 is the last version included. The two viewport entity header handles use
// it; from AC1018 on they take no place in the stream.
constexpr uint8_t kR13R2000 = 0x07;
// Leaves out AC1012 alone. It serves the run of four dropped BS values near the end of the table.
constexpr uint8_t kR14Plus = 0xFE;
// Bits 2 to 7, AC1015 and later. The switch word and the plot style handle fall under this mask,
// so the earlier versions never reach apply_flags.
constexpr uint8_t kR2000Plus = 0xFC;
constexpr uint8_t kR2004Plus = 0xF8;
// Bits 4 to 7. AC1021, the lowest of them, is also where read_header_variables switches to
// separate text and handle streams, so the rows under this mask are read with those streams
// attached.
constexpr uint8_t kR2007Plus = 0xF0;
constexpr uint8_t kR2010Plus = 0xE0;
// Bits 6 and 7, AC1027 and AC1032. The first row of the table uses this mask, so in these versions
// the data opens with a BLL value and in the others with the four dropped BD values.
constexpr uint8_t kR2013Plus = 0xC0;

// How a row is read.
enum class Kind : uint8_t {
  // A single bit, stored in a bool or, where the row names an int16_t member, as 1 or 0.
  B,
  // A prefix code makes the width vary: a BS of 0 takes 2 bits, one of 1000 takes 18. The length
  // of an unwanted value is therefore known only by decoding it, which is why dropped rows are
  // still read.
  BS,
  RC,
  BL,
  BLL,
  BD,
  Rd2,         // 2RD point
  Bd3,         // 3BD point
  Date,        // two BL: day and milliseconds
  T,           // text (the text stream from R2007)
  Cmc,         // colour
  H,           // handle (the handle stream from R2007)
  HandleSeed,  // handle from the data stream in every version
  // Its table row is built with drop(), yet the word is not lost: apply_flags spreads it over
  // eight members by name, which one target could not express.
  Flags,       // the R2000+ BL of line-weight and switch bits
  PlotStyle,   // a handle present only when CEPSNTYPE is 3
};

// One row of the format's variable list: the versions that hold it, how it is read, how many times,
// and where the value goes (no target: read and dropped).
struct Row {
  // One bit per version, tested by row_applies. A row whose bit is clear consumes nothing from any
  // stream.
  uint8_t versions = kAll;
  Kind kind = Kind::B;
  // Above 1 only in rows made by drop(), for runs of unwanted values of one kind; row() leaves it
  // at 1, so a target is written once per row.
  uint8_t count = 1;
  // From here on each field is a possible target, told apart by member type. At most one is set in
  // a row; read_row tests for null before it writes, and a row with all of them null only moves
  // the stream on.
  bool HV::*flag = nullptr;
  int16_t HV::*int16 = nullptr;
  int32_t HV::*int32 = nullptr;
  uint64_t HV::*word = nullptr;
  double HV::*real = nullptr;
  Vector3 HV::*point3 = nullptr;
  Vector2 HV::*point2 = nullptr;
  std::string HV::*text = nullptr;
  EntityColor HV::*color = nullptr;
  char32_t HV::*character = nullptr;
};

// Builds a row without a target. The row() overloads start from it and then set their one target,
// so defaults for new fields of Row need to be right here only.
constexpr Row drop(uint8_t v, Kind k, uint8_t count = 1) {
  Row r;
  r.versions = v;
  r.kind = k;
  r.count = count;
  return r;
}
// The overloads differ in the member's type, so naming a member in the table picks its slot. The
// kind is not checked against that type: a BD row naming an int16_t member would compile, consume
// the value and store nothing, because read_row looks only at `real` for BD.
constexpr Row row(uint8_t v, Kind k, bool HV::*m) {
  Row r = drop(v, k);
  r.flag = m;
  return r;
}
// This slot is honoured for B, BS and RC, so a variable stored as a raw byte in old versions and
// as a BS in newer ones can keep one int16_t member for both rows.
constexpr Row row(uint8_t v, Kind k, int16_t HV::*m) {
  Row r = drop(v, k);
  r.int16 = m;
  return r;
}
// Honoured for BL, and for BS where the member is wider than the stored number.
constexpr Row row(uint8_t v, Kind k, int32_t HV::*m) {
  Row r = drop(v, k);
  r.int32 = m;
  return r;
}
// Serves BLL values and handles alike: H and HandleSeed rows store the resolved handle value as a
// plain 64-bit number.
constexpr Row row(uint8_t v, Kind k, uint64_t HV::*m) {
  Row r = drop(v, k);
  r.word = m;
  return r;
}
// Honoured for BD and for Date, whose two integers are joined into one double.
constexpr Row row(uint8_t v, Kind k, double HV::*m) {
  Row r = drop(v, k);
  r.real = m;
  return r;
}
constexpr Row row(uint8_t v, Kind k, Vector3 HV::*m) {
  Row r = drop(v, k);
  r.point3 = m;
  return r;
}
constexpr Row row(uint8_t v, Kind k, Vector2 HV::*m) {
  Row r = drop(v, k);
  r.point2 = m;
  return r;
}
constexpr Row row(uint8_t v, Kind k, std::string HV::*m) {
  Row r = drop(v, k);
  r.text = m;
  return r;
}
constexpr Row row(uint8_t v, Kind k, EntityColor HV::*m) {
  Row r = drop(v, k);
  r.color = m;
  return r;
}
// Honoured for BS only; read_row keeps just the low byte of the number.
constexpr Row row(uint8_t v, Kind k, char32_t HV::*m) {
  Row r = drop(v, k);
  r.character = m;
  return r;
}

using K = Kind;

// The variables in the order the format stores them. Rows of R13-R14 and of R2000+ that name the
// same dimension variable are the two forms of it; a drawing reads one of them.
constexpr Row kRows[] = {
    row(kR2013Plus, K::BLL, &HV::requiredversions),
    drop(kAll, K::BD, 4),
    drop(kAll, K::T, 4),
    drop(kAll, K::BL, 2),
    drop(kR13R14, K::BS),
    row(kR13R2000, K::H, &HV::viewport_entity_header_handle),
    row(kAll, K::B, &HV::dimaso),
    row(kAll, K::B, &HV::dimsho),
    drop(kR13R14, K::B),  // DIMSAV
    row(kAll, K::B, &HV::plinegen),
    row(kAll, K::B, &HV::orthomode),
    row(kAll, K::B, &HV::regenmode),
    row(kAll, K::B, &HV::fillmode),
    row(kAll, K::B, &HV::qtextmode),
    row(kAll, K::B, &HV::psltscale),
    row(kAll, K::B, &HV::limcheck),
    row(kR13R14, K::B, &HV::blipmode),
    drop(kR2004Plus, K::B),
    row(kAll, K::B, &HV::usrtimer),
    drop(kAll, K::B),  // SKPOLY
    row(kAll, K::B, &HV::angdir),
    row(kAll, K::B, &HV::splframe),
    row(kR13R14, K::B, &HV::attreq),
    row(kR13R14, K::B, &HV::attdia),
    row(kAll, K::B, &HV::mirrtext),
    row(kAll, K::B, &HV::worldview),
    drop(kR13R14, K::B),  // WIREFRAME
    row(kAll, K::B, &HV::tilemode),
    row(kAll, K::B, &HV::plimcheck),
    row(kAll, K::B, &HV::visretain),
    row(kR13R14, K::B, &HV::delobj),
    row(kAll, K::B, &HV::dispsilh),
    drop(kAll, K::B),  // PELLIPSE
    row(kAll, K::BS, &HV::proxygraphics),
    row(kR13R14, K::BS, &HV::dragmode),
    row(kAll, K::BS, &HV::treedepth),
    row(kAll, K::BS, &HV::lunits),
    row(kAll, K::BS, &HV::luprec),
    row(kAll, K::BS, &HV::aunits),
    row(kAll, K::BS, &HV::auprec),
    row(kR13R14, K::BS, &HV::osmode),
    row(kAll, K::BS, &HV::attmode),
    row(kR13R14, K::BS, &HV::coords),
    row(kAll, K::BS, &HV::pdmode),
    row(kR13R14, K::BS, &HV::pickstyle),
    drop(kR2004Plus, K::BL, 3),
    row(kAll, K::BS, &HV::useri1),
    row(kAll, K::BS, &HV::useri2),
    row(kAll, K::BS, &HV::useri3),
    row(kAll, K::BS, &HV::useri4),
    row(kAll, K::BS, &HV::useri5),
    row(kAll, K::BS, &HV::splinesegs),
    row(kAll, K::BS, &HV::surfu),
    row(kAll, K::BS, &HV::surfv),
    row(kAll, K::BS, &HV::surftype),
    row(kAll, K::BS, &HV::surftab1),
    row(kAll, K::BS, &HV::surftab2),
    row(kAll, K::BS, &HV::splinetype),
    row(kAll, K::BS, &HV::shadedge),
    row(kAll, K::BS, &HV::shadedif),
    drop(kAll, K::BS),  // UNITMODE
    row(kAll, K::BS, &HV::maxactvp),
    row(kAll, K::BS, &HV::isolines),
    row(kAll, K::BS, &HV::cmljust),
    row(kAll, K::BS, &HV::textqlty),
    row(kAll, K::BD, &HV::ltscale),
    row(kAll, K::BD, &HV::textsize),
    row(kAll, K::BD, &HV::tracewid),
    row(kAll, K::BD, &HV::sketchinc),
    row(kAll, K::BD, &HV::filletrad),
    row(kAll, K::BD, &HV::thickness),
    row(kAll, K::BD, &HV::angbase),
    row(kAll, K::BD, &HV::pdsize),
    row(kAll, K::BD, &HV::plinewid),
    row(kAll, K::BD, &HV::userr1),
    row(kAll, K::BD, &HV::userr2),
    row(kAll, K::BD, &HV::userr3),
    row(kAll, K::BD, &HV::userr4),
    row(kAll, K::BD, &HV::userr5),
    row(kAll, K::BD, &HV::chamfera),
    row(kAll, K::BD, &HV::chamferb),
    row(kAll, K::BD, &HV::chamferc),
    row(kAll, K::BD, &HV::chamferd),
    row(kAll, K::BD, &HV::facetres),
    row(kAll, K::BD, &HV::cmlscale),
    row(kAll, K::BD, &HV::celtscale),
    row(kAll, K::T, &HV::menu),
    row(kAll, K::Date, &HV::tdcreate),
    row(kAll, K::Date, &HV::tdupdate),
    drop(kR2004Plus, K::BL, 3),
    row(kAll, K::Date, &HV::tdindwg),
    row(kAll, K::Date, &HV::tdusrtimer),
    row(kAll, K::Cmc, &HV::cecolor),
    row(kAll, K::HandleSeed, &HV::handseed),
    row(kAll, K::H, &HV::clayer_handle),
    row(kAll, K::H, &HV::textstyle_handle),
    row(kAll, K::H, &HV::celtype_handle),
    row(kR2007Plus, K::H, &HV::cmaterial_handle),
    row(kAll, K::H, &HV::dimstyle_handle),
    row(kAll, K::H, &HV::cmlstyle_handle),
    row(kR2000Plus, K::BD, &HV::psvpscale),
    row(kAll, K::Bd3, &HV::pinsbase),
    row(kAll, K::Bd3, &HV::pextmin),
    row(kAll, K::Bd3, &HV::pextmax),
    row(kAll, K::Rd2, &HV::plimmin),
    row(kAll, K::Rd2, &HV::plimmax),
    row(kAll, K::BD, &HV::pelevation),
    row(kAll, K::Bd3, &HV::pucsorg),
    row(kAll, K::Bd3, &HV::pucsxdir),
    row(kAll, K::Bd3, &HV::pucsydir),
    drop(kAll, K::H),  // PUCSNAME
    row(kR2000Plus, K::H, &HV::pucsorthoref),
    row(kR2000Plus, K::BS, &HV::pucsorthoview),
    drop(kR2000Plus, K::H),       // PUCSBASE
    drop(kR2000Plus, K::Bd3, 6),  // PUCSORGTOP .. PUCSORGBACK
    row(kAll, K::Bd3, &HV::insbase),
    row(kAll, K::Bd3, &HV::extmin),
    row(kAll, K::Bd3, &HV::extmax),
    row(kAll, K::Rd2, &HV::limmin),
    row(kAll, K::Rd2, &HV::limmax),
    row(kAll, K::BD, &HV::elevation),
    row(kAll, K::Bd3, &HV::ucsorg),
    row(kAll, K::Bd3, &HV::ucsxdir),
    row(kAll, K::Bd3, &HV::ucsydir),
    drop(kAll, K::H),  // UCSNAME
    row(kR2000Plus, K::H, &HV::ucsorthoref),
    row(kR2000Plus, K::BS, &HV::ucsorthoview),
    drop(kR2000Plus, K::H),       // UCSBASE
    drop(kR2000Plus, K::Bd3, 6),  // UCSORGTOP .. UCSORGBACK
    row(kR2000Plus, K::T, &HV::dimpost),
    row(kR2000Plus, K::T, &HV::dimapost),
    row(kR13R14, K::B, &HV::dimtol),
    row(kR13R14, K::B, &HV::dimlim),
    row(kR13R14, K::B, &HV::dimtih),
    row(kR13R14, K::B, &HV::dimtoh),
    row(kR13R14, K::B, &HV::dimse1),
    row(kR13R14, K::B, &HV::dimse2),
    row(kR13R14, K::B, &HV::dimalt),
    row(kR13R14, K::B, &HV::dimtofl),
    row(kR13R14, K::B, &HV::dimsah),
    row(kR13R14, K::B, &HV::dimtix),
    row(kR13R14, K::B, &HV::dimsoxd),
    row(kR13R14, K::RC, &HV::dimaltd),
    row(kR13R14, K::RC, &HV::dimzin),
    row(kR13R14, K::B, &HV::dimsd1),
    row(kR13R14, K::B, &HV::dimsd2),
    row(kR13R14, K::RC, &HV::dimtolj),
    row(kR13R14, K::RC, &HV::dimjust),
    row(kR13R14, K::RC, &HV::dimatfit),  // DIMFIT
    row(kR13R14, K::B, &HV::dimupt),
    row(kR13R14, K::RC, &HV::dimtzin),
    row(kR13R14, K::RC, &HV::dimaltz),
    row(kR13R14, K::RC, &HV::dimalttz),
    row(kR13R14, K::RC, &HV::dimtad),
    drop(kR13R14, K::BS),  // DIMUNIT
    row(kR13R14, K::BS, &HV::dimaunit),
    row(kR13R14, K::BS, &HV::dimdec),
    row(kR13R14, K::BS, &HV::dimtdec),
    row(kR13R14, K::BS, &HV::dimaltu),
    row(kR13R14, K::BS, &HV::dimalttd),
    row(kR13R14, K::H, &HV::dimtxsty_handle),
    row(kAll, K::BD, &HV::dimscale),
    row(kAll, K::BD, &HV::dimasz),
    row(kAll, K::BD, &HV::dimexo),
    row(kAll, K::BD, &HV::dimdli),
    row(kAll, K::BD, &HV::dimexe),
    row(kAll, K::BD, &HV::dimrnd),
    row(kAll, K::BD, &HV::dimdle),
    row(kAll, K::BD, &HV::dimtp),
    row(kAll, K::BD, &HV::dimtm),
    drop(kR2007Plus, K::BD),   // DIMFXL
    drop(kR2007Plus, K::BD),   // DIMJOGANG
    drop(kR2007Plus, K::BS),   // DIMTFILL
    drop(kR2007Plus, K::Cmc),  // DIMTFILLCLR
    row(kR2000Plus, K::B, &HV::dimtol),
    row(kR2000Plus, K::B, &HV::dimlim),
    row(kR2000Plus, K::B, &HV::dimtih),
    row(kR2000Plus, K::B, &HV::dimtoh),
    row(kR2000Plus, K::B, &HV::dimse1),
    row(kR2000Plus, K::B, &HV::dimse2),
    row(kR2000Plus, K::BS, &HV::dimtad),
    row(kR2000Plus, K::BS, &HV::dimzin),
    row(kR2000Plus, K::BS, &HV::dimazin),
    drop(kR2007Plus, K::BS),  // DIMARCSYM
    row(kAll, K::BD, &HV::dimtxt),
    row(kAll, K::BD, &HV::dimcen),
    row(kAll, K::BD, &HV::dimtsz),
    row(kAll, K::BD, &HV::dimaltf),
    row(kAll, K::BD, &HV::dimlfac),
    row(kAll, K::BD, &HV::dimtvp),
    row(kAll, K::BD, &HV::dimtfac),
    row(kAll, K::BD, &HV::dimgap),
    row(kR13R14, K::T, &HV::dimpost),
    row(kR13R14, K::T, &HV::dimapost),
    row(kR13R14, K::T, &HV::dimblk),
    row(kR13R14, K::T, &HV::dimblk1),
    row(kR13R14, K::T, &HV::dimblk2),
    row(kR2000Plus, K::BD, &HV::dimaltrnd),
    row(kR2000Plus, K::B, &HV::dimalt),
    row(kR2000Plus, K::BS, &HV::dimaltd),
    row(kR2000Plus, K::B, &HV::dimtofl),
    row(kR2000Plus, K::B, &HV::dimsah),
    row(kR2000Plus, K::B, &HV::dimtix),
    row(kR2000Plus, K::B, &HV::dimsoxd),
    row(kAll, K::Cmc, &HV::dimclrd),
    row(kAll, K::Cmc, &HV::dimclre),
    row(kAll, K::Cmc, &HV::dimclrt),
    row(kR2000Plus, K::BS, &HV::dimadec),
    row(kR2000Plus, K::BS, &HV::dimdec),
    row(kR2000Plus, K::BS, &HV::dimtdec),
    row(kR2000Plus, K::BS, &HV::dimaltu),
    row(kR2000Plus, K::BS, &HV::dimalttd),
    row(kR2000Plus, K::BS, &HV::dimaunit),
    row(kR2000Plus, K::BS, &HV::dimfrac),
    row(kR2000Plus, K::BS, &HV::dimlunit),
    row(kR2000Plus, K::BS, &HV::dimdsep),
    row(kR2000Plus, K::BS, &HV::dimtmove),
    row(kR2000Plus, K::BS, &HV::dimjust),
    row(kR2000Plus, K::B, &HV::dimsd1),
    row(kR2000Plus, K::B, &HV::dimsd2),
    row(kR2000Plus, K::BS, &HV::dimtolj),
    row(kR2000Plus, K::BS, &HV::dimtzin),
    row(kR2000Plus, K::BS, &HV::dimaltz),
    row(kR2000Plus, K::BS, &HV::dimalttz),
    row(kR2000Plus, K::B, &HV::dimupt),
    row(kR2000Plus, K::BS, &HV::dimatfit),
    drop(kR2007Plus, K::B),   // DIMFXLON
    drop(kR2010Plus, K::B),   // DIMTXTDIRECTION
    drop(kR2010Plus, K::BD),  // DIMALTMZF
    drop(kR2010Plus, K::T),   // DIMALTMZS
    drop(kR2010Plus, K::BD),  // DIMMZF
    drop(kR2010Plus, K::T),   // DIMMZS
    row(kR2000Plus, K::H, &HV::dimtxsty_handle),
    drop(kR2000Plus, K::H, 4),  // DIMLDRBLK, DIMBLK, DIMBLK1, DIMBLK2
    row(kR2007Plus, K::H, &HV::dimltype_handle),
    row(kR2007Plus, K::H, &HV::dimltex1_handle),
    row(kR2007Plus, K::H, &HV::dimltex2_handle),
    row(kR2000Plus, K::BS, &HV::dimlwd),
    row(kR2000Plus, K::BS, &HV::dimlwe),
    row(kAll, K::H, &HV::block_control_handle),
    row(kAll, K::H, &HV::layer_control_handle),
    row(kAll, K::H, &HV::style_control_handle),
    row(kAll, K::H, &HV::linetype_control_handle),
    row(kAll, K::H, &HV::view_control_handle),
    row(kAll, K::H, &HV::ucs_control_handle),
    row(kAll, K::H, &HV::vport_control_handle),
    row(kAll, K::H, &HV::appid_control_handle),
    row(kAll, K::H, &HV::dimstyle_control_handle),
    row(kR13R2000, K::H, &HV::viewport_entity_header_control_handle),
    row(kAll, K::H, &HV::group_dictionary_handle),
    row(kAll, K::H, &HV::mlinestyle_dictionary_handle),
    row(kAll, K::H, &HV::named_objects_dictionary_handle),
    drop(kR2000Plus, K::BS),  // TSTACKALIGN
    drop(kR2000Plus, K::BS),  // TSTACKSIZE
    row(kR2000Plus, K::T, &HV::hyperlinkbase),
    row(kR2000Plus, K::T, &HV::stylesheet),
    row(kR2000Plus, K::H, &HV::layout_dictionary_handle),
    row(kR2000Plus, K::H, &HV::plotsettings_dictionary_handle),
    row(kR2000Plus, K::H, &HV::plotstyle_dictionary_handle),
    row(kR2004Plus, K::H, &HV::material_dictionary_handle),
    row(kR2004Plus, K::H, &HV::color_dictionary_handle),
    row(kR2007Plus, K::H, &HV::visualstyle_dictionary_handle),
    drop(kR2013Plus, K::H),
    drop(kR2000Plus, K::Flags),
    row(kR2000Plus, K::BS, &HV::insunits),
    row(kR2000Plus, K::BS, &HV::cepsntype),
    drop(kR2000Plus, K::PlotStyle),  // CPSNID
    row(kR2000Plus, K::T, &HV::fingerprintguid),
    row(kR2000Plus, K::T, &HV::versionguid),
    row(kR2004Plus, K::RC, &HV::sortents),
    row(kR2004Plus, K::RC, &HV::indexctl),
    row(kR2004Plus, K::RC, &HV::hidetext),
    row(kR2004Plus, K::RC, &HV::xclipframe),
    row(kR2004Plus, K::RC, &HV::dimassoc),
    row(kR2004Plus, K::RC, &HV::halogap),
    row(kR2004Plus, K::BS, &HV::obscolor),
    row(kR2004Plus, K::BS, &HV::intersectioncolor),
    row(kR2004Plus, K::RC, &HV::obsltype),
    row(kR2004Plus, K::RC, &HV::intersectiondisplay),
    row(kR2004Plus, K::T, &HV::projectname),
    row(kAll, K::H, &HV::paper_space_block_handle),
    row(kAll, K::H, &HV::model_space_block_handle),
    row(kAll, K::H, &HV::bylayer_linetype_handle),
    row(kAll, K::H, &HV::byblock_linetype_handle),
    row(kAll, K::H, &HV::continuous_linetype_handle),
    row(kR2007Plus, K::B, &HV::cameradisplay),
    drop(kR2007Plus, K::BL, 2),
    drop(kR2007Plus, K::BD),
    row(kR2007Plus, K::BD, &HV::stepspersec),
    row(kR2007Plus, K::BD, &HV::stepsize),
    drop(kR2007Plus, K::BD),  // 3DDWFPREC
    row(kR2007Plus, K::BD, &HV::lenslength),
    row(kR2007Plus, K::BD, &HV::cameraheight),
    drop(kR2007Plus, K::RC),  // SOLIDHIST
    drop(kR2007Plus, K::RC),  // SHOWHIST
    drop(kR2007Plus, K::BD),  // PSOLWIDTH
    drop(kR2007Plus, K::BD),  // PSOLHEIGHT
    row(kR2007Plus, K::BD, &HV::loftang1),
    row(kR2007Plus, K::BD, &HV::loftang2),
    row(kR2007Plus, K::BD, &HV::loftmag1),
    row(kR2007Plus, K::BD, &HV::loftmag2),
    row(kR2007Plus, K::BS, &HV::loftparam),
    row(kR2007Plus, K::RC, &HV::loftnormals),
    row(kR2007Plus, K::BD, &HV::latitude),
    row(kR2007Plus, K::BD, &HV::longitude),
    row(kR2007Plus, K::BD, &HV::northdirection),
    row(kR2007Plus, K::BL, &HV::timezone),
    drop(kR2007Plus, K::RC),  // LIGHTGLYPHDISPLAY
    drop(kR2007Plus, K::RC),  // TILEMODELIGHTSYNCH
    drop(kR2007Plus, K::RC),  // DWFFRAME
    drop(kR2007Plus, K::RC),  // DGNFRAME
    drop(kR2007Plus, K::B),
    drop(kR2007Plus, K::Cmc),   // INTERFERECOLOR
    drop(kR2007Plus, K::H, 3),  // INTERFEREOBJVS, INTERFEREVPVS, DRAGVS
    drop(kR2007Plus, K::RC),    // CSHADOW
    row(kR2007Plus, K::BD, &HV::shadowplanelocation),
    drop(kR14Plus, K::BS, 4),
    drop(kR2004Plus, K::BL, 2),
    drop(kR2004Plus, K::B),
};

// The enumerators for AC1012 to AC1032 count from 1 to 8, so version v owns bit v - 1. AC1015 is 3
// and tests 0x04: set in kR2000Plus (0xFC), clear in kR13R14 (0x03).
bool row_applies(const Row& row, DwgVersion version) {
  const auto v = static_cast<unsigned>(version);
  // The range test has to come first: for a version of 0, v - 1 wraps to a huge unsigned number,
  // and shifting by it is undefined.
  return v >= 1 && v <= 8 && (row.versions & (1u << (v - 1))) != 0;
}

// Julian day plus the fraction of a day, both read as signed 32-bit numbers.
double read_date(BitReader& data) {
  // Day and milliseconds are read in separate statements because the stream holds the day first,
  // and C++ does not fix the order in which the operands of one expression are evaluated.
  const int32_t day = data.read_bit_long();
  const int32_t ms = data.read_bit_long();
  // A day has 86400000 milliseconds, so day 2451545 with 43200000 ms gives 2451545.5. The
  // conversion to double comes before the division, which would otherwise drop the fraction.
  return static_cast<double>(day) + static_cast<double>(ms) / 86400000.0;
}

// The R2000+ switch word: CELWEIGHT in bits 0-4, ENDCAPS 5-6, JOINSTYLE 7-8, then one bit each.
// CELWEIGHT is the 5-bit code of the entities' line weights, kept as they keep it: hundredths of a
// millimetre, -1 by layer, -2 by block, -3 default.
void apply_flags(uint32_t flags, HeaderVariables& h) {
  // For a word of 0x2B0 the low five bits are 0x10, so code 16 goes to the conversion; the same
  // word gives endcaps 1, joinstyle 1 and, with bit 0x200 set, lwdisplay false.
  h.celweight = object_reader::layer_line_weight(flags & 0x1F);
  h.endcaps = static_cast<int16_t>((flags >> 5) & 3);
  h.joinstyle = static_cast<int16_t>((flags >> 7) & 3);
  // This bit and the next are stored inverted: a set bit means off. A word of 0 therefore turns
  // lwdisplay and xedit on and leaves the other switches off.
  h.lwdisplay = (flags & 0x200) == 0;
  h.xedit = (flags & 0x400) == 0;
  h.extnames = (flags & 0x800) != 0;
  // Bit 0x1000, between extnames and this one, is not kept, and neither is anything above 0x4000.
  h.pstylemode = (flags & 0x2000) != 0;
  h.olestartup = (flags & 0x4000) != 0;
}

// Reads one value of one row. Each case decodes first and looks at the target afterwards, so a
// dropped value moves the stream exactly as a kept one does. T and H go through `stream`, which
// can serve them from their own streams; the other kinds read from stream.data directly.
void read_row(const Row& r, ObjectRecordReader& stream, HeaderVariables& h) {
  BitReader& data = stream.data;
  switch (r.kind) {
    case Kind::B: {
      const bool b = data.read_bit();
      if (r.flag) h.*r.flag = b;
      if (r.int16) h.*r.int16 = b ? 1 : 0;  // ANGDIR
      return;
    }
    case Kind::BS: {
      const int16_t v = data.read_bit_short();
      if (r.int16) h.*r.int16 = v;
      // The widening keeps the sign: a stored 0x8001 arrives as -32767, not 32769.
      if (r.int32) h.*r.int32 = v;  // OSMODE, sign-extended
      // Only the low byte counts as the character: 0x002E gives U+002E, and a number with bits set
      // in its upper byte gives the same character.
      if (r.character) h.*r.character = static_cast<char32_t>(static_cast<uint16_t>(v) & 0xFF);
      return;
    }
    case Kind::RC: {
      const uint8_t v = data.read_raw_char();
      // The byte is unsigned, so 0xFF is stored as 255 and never as a negative number.
      if (r.int16) h.*r.int16 = v;
      return;
    }
    case Kind::BL: {
      const int32_t v = data.read_bit_long();
      if (r.int32) h.*r.int32 = v;
      return;
    }
    case Kind::BLL: {
      const uint64_t v = data.read_bit_long_long();
      if (r.word) h.*r.word = v;
      return;
    }
    case Kind::BD: {
      const double v = data.read_bit_double();
      if (r.real) h.*r.real = v;
      return;
    }
    case Kind::Rd2: {
      const Vector2 v = data.read_2rd();
      if (r.point2) h.*r.point2 = v;
      return;
    }
    case Kind::Bd3: {
      const Vector3 v = data.read_3bd_point();
      if (r.point3) h.*r.point3 = v;
      return;
    }
    case Kind::Date: {
      const double v = read_date(data);
      if (r.real) h.*r.real = v;
      return;
    }
    case Kind::T: {
      std::string v = stream.read_text();
      if (r.text) h.*r.text = std::move(v);
      return;
    }
    case Kind::Cmc: {
      const EntityColor v = data.read_cmc_color();
      if (r.color) h.*r.color = v;
      return;
    }
    case Kind::H: {
      // Only the resolved value is kept. The reference code, which tells owner from pointer, is
      // dropped.
      const Handle v = stream.read_handle().value;
      if (r.word) h.*r.word = v;
      return;
    }
    case Kind::HandleSeed: {
      // Taken from the data stream even where handles have a stream of their own. Reading it with
      // read_handle() there would use up the handle meant for clayer_handle, the next H row, and
      // shift the handles after it. The base of 0 is what a relative code would be resolved
      // against.
      const Handle v = data.read_handle_reference(0).value;
      if (r.word) h.*r.word = v;
      return;
    }
    case Kind::Flags:
      apply_flags(static_cast<uint32_t>(data.read_bit_long()), h);
      return;
    case Kind::PlotStyle:
      // Whether the handle exists depends on a value already decoded, so the cepsntype row must
      // stay ahead of this one. Reading a handle that is absent, or passing over one that is
      // present, would misplace the handles that follow, such as paper_space_block_handle.
      if (h.cepsntype == 3) (void)stream.read_handle();
      return;
  }
}

}  // namespace

// Expects `stream` at the first variable, with its text and handle streams already chosen. It
// reports no failure: reads past the end give zeros, and stream.data.overrun() tells whether that
// happened in the data stream.
void read_header_variable_values(ObjectRecordReader& stream, DwgVersion version, HeaderVariables& header) {
  for (const Row& r : kRows) {
    if (!row_applies(r, version)) continue;
    // Repeats the read for runs such as the six UCS origins, which one row with a count of 6 steps
    // over.
    for (uint8_t i = 0; i < r.count; ++i) read_row(r, stream, header);
  }
}

// Fails only on the frame: too few bytes, a wrong sentinel, data that section_data rejects, or an
// unknown version. Once these checks pass it returns a header, even if the variables themselves
// run out early.
Result<HeaderVariables> read_header_variables(std::span<const uint8_t> section, DwgVersion version,
                                              uint8_t maintenance_version, TextEncoding encoding) {
  // At least 36 bytes are needed. The test also protects the sentinel comparison below, which
  // reads 16 bytes from the section without a bound of its own.
  if (section.size() <= 35) return std::unexpected(Error::parse("Header section too short"));
  if (!std::equal(kHeaderStartSentinel.begin(), kHeaderStartSentinel.end(), section.begin())) {
    return std::unexpected(Error::invalid_sentinel("Header section start sentinel mismatch"));
  }
  // The trailer argument is 0 here, where the classes reader passes the 18 bytes of its CRC and
  // end sentinel.
  const Result<std::span<const uint8_t>> data =
      section_data(section, version, maintenance_version, 0, "Header section");
  if (!data) return std::unexpected(data.error());
  // Tested after the frame, so a section that is both damaged and of an unknown version is
  // reported as damaged. It must still precede the reading, since no row applies to an unknown
  // version and the result would be a header with nothing read into it.
  if (!from_version(version)) return std::unexpected(Error::unsupported_version("Unknown"));

  ObjectRecordReader stream = ObjectRecordReader::for_section(*data, version, encoding);
  if (version >= DwgVersion::AC1021) {
    // The first 32 bits of the data are this size, not a variable, so it has to be taken before
    // the first row. Going through uint32_t keeps a value with the top bit set positive:
    // 0x80000000 becomes 2147483648 in the 64-bit argument below, not a negative position.
    const auto end_bit = static_cast<uint32_t>(stream.data.read_raw_long());
    // Must come before the rows are read: the table reaches its first texts after just a few
    // values, and they are to come from the text stream.
    stream.attach_section_streams(static_cast<int64_t>(end_bit));
  } else {
    // Texts and handles are read in line from the one stream.
    stream.source.reset();
    stream.has_text_stream = false;
  }
  // A variable without a row for this version keeps the value HeaderVariables starts with, so a
  // caller cannot tell from the header alone whether it was stored in the drawing.
  HeaderVariables header;
  read_header_variable_values(stream, version, header);
  return header;
}

}  // namespace korvidan
