/*
 * Turns a header record into a flat list of named text fields, driven by a single macro list of
 * member names. The list is expanded twice: once as a sum of ones, which a compile-time check
 * compares with the number of members the aggregate really has, and once as a call of an
 * overloaded add for each name. The type of the member picks the overload, which formats the value
 * and hands it to one private function that appends the field. The order of the list is therefore
 * the order of the fields.
 */
#include "testing/header_dump.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/support/hex_values.h"

namespace orvane::testing {
namespace header_dump {

using korvidan::EntityColor;
using korvidan::EntityColorKind;
using korvidan::HeaderVariables;
using korvidan::Vector2;
using korvidan::Vector3;

// Every member of HeaderVariables, in declaration order. A member added to the record and not here
// fails the count check below.
// clang-format off
#define ORVANE_HEADER_VARIABLES(X) \
    X(projectname) X(cannoscale) X(dimpost) X(dimapost) X(dimblk) X(dimblk1) X(dimblk2) X(dimldrblk) \
    X(ucsbase) X(ucsname) X(pucsname) X(fingerprintguid) X(versionguid) X(menu) X(dwgcodepage) \
    X(lastsavedby) X(hyperlinkbase) X(stylesheet) X(cmlstyle) X(celtype) X(clayer) X(textstyle) X(dimstyle) \
    X(ctablestyle) X(cmleaderstyle) X(handseed) X(requiredversions) X(ltscale) X(textsize) X(tracewid) \
    X(sketchinc) X(thickness) X(pdsize) X(plinewid) X(celtscale) X(viewtwist) X(filletrad) X(chamfera) \
    X(chamferb) X(chamferc) X(chamferd) X(angbase) X(elevation) X(pelevation) X(facetres) X(cmlscale) \
    X(userr1) X(userr2) X(userr3) X(userr4) X(userr5) X(psvpscale) X(cannoscalevalue) X(shadowplanelocation) \
    X(loftang1) X(loftang2) X(loftmag1) X(loftmag2) X(latitude) X(longitude) X(northdirection) \
    X(stepspersec) X(stepsize) X(lenslength) X(cameraheight) X(dimscale) X(dimasz) X(dimexo) X(dimdli) \
    X(dimexe) X(dimrnd) X(dimdle) X(dimtp) X(dimtm) X(dimtxt) X(dimcen) X(dimtsz) X(dimaltf) X(dimlfac) \
    X(dimtvp) X(dimtfac) X(dimgap) X(dimaltrnd) X(tdcreate) X(tdupdate) X(tdindwg) X(tdusrtimer) X(insbase) \
    X(extmin) X(extmax) X(pinsbase) X(pextmin) X(pextmax) X(ucsorg) X(ucsxdir) X(ucsydir) X(pucsorg) \
    X(pucsxdir) X(pucsydir) X(limmin) X(limmax) X(plimmin) X(plimmax) X(dragmode) X(lunits) X(luprec) \
    X(aunits) X(auprec) X(insunits) X(attmode) X(pdmode) X(useri1) X(useri2) X(useri3) X(useri4) X(useri5) \
    X(coords) X(pickstyle) X(splinetype) X(splinesegs) X(surfu) X(surfv) X(surftype) X(surftab1) X(surftab2) \
    X(shadedge) X(shadedif) X(maxactvp) X(isolines) X(cmljust) X(textqlty) X(sortents) X(indexctl) \
    X(hidetext) X(xclipframe) X(halogap) X(obscolor) X(obsltype) X(intersectiondisplay) X(intersectioncolor) \
    X(dimassoc) X(angdir) X(loftparam) X(loftnormals) X(celweight) X(cepsntype) X(endcaps) X(joinstyle) \
    X(dimtad) X(dimzin) X(dimazin) X(dimaltd) X(dimadec) X(dimdec) X(dimtdec) X(dimaltu) X(dimalttd) \
    X(dimaunit) X(dimfrac) X(dimlunit) X(dimtmove) X(dimjust) X(dimtolj) X(dimtzin) X(dimaltz) X(dimalttz) \
    X(dimatfit) X(ucsorthoview) X(pucsorthoview) X(dimlwd) X(dimlwe) X(measurement) X(proxygraphics) \
    X(treedepth) X(dimaso) X(dimsho) X(orthomode) X(fillmode) X(qtextmode) X(mirrtext) X(regenmode) \
    X(limcheck) X(plimcheck) X(plinegen) X(psltscale) X(tilemode) X(usrtimer) X(worldview) X(visretain) \
    X(dispsilh) X(splframe) X(delobj) X(blipmode) X(attreq) X(attdia) X(cameradisplay) X(lwdisplay) X(xedit) \
    X(extnames) X(pstylemode) X(olestartup) X(dimtol) X(dimlim) X(dimtih) X(dimtoh) X(dimse1) X(dimse2) \
    X(dimalt) X(dimtofl) X(dimsah) X(dimtix) X(dimsoxd) X(dimsd1) X(dimsd2) X(dimupt) X(ucsorthoref) \
    X(pucsorthoref) X(clayer_handle) X(textstyle_handle) X(celtype_handle) X(dimstyle_handle) \
    X(cmlstyle_handle) X(cmaterial_handle) X(dimtxsty_handle) X(dimltype_handle) X(dimltex1_handle) \
    X(dimltex2_handle) X(block_control_handle) X(layer_control_handle) X(style_control_handle) \
    X(linetype_control_handle) X(view_control_handle) X(ucs_control_handle) X(vport_control_handle) \
    X(appid_control_handle) X(dimstyle_control_handle) X(viewport_entity_header_control_handle) \
    X(viewport_entity_header_handle) X(named_objects_dictionary_handle) X(group_dictionary_handle) \
    X(mlinestyle_dictionary_handle) X(layout_dictionary_handle) X(plotsettings_dictionary_handle) \
    X(plotstyle_dictionary_handle) X(material_dictionary_handle) X(color_dictionary_handle) \
    X(visualstyle_dictionary_handle) X(model_space_block_handle) X(paper_space_block_handle) \
    X(bylayer_linetype_handle) X(byblock_linetype_handle) X(continuous_linetype_handle) X(cecolor) \
    X(dimclrd) X(dimclre) X(dimclrt) X(dimdsep) X(osmode) X(timezone)
// clang-format on

// Converts to any member type, so that T{HeaderMember, ...} with N of them is well-formed exactly
// when the aggregate T has at least N members. Only ever named in unevaluated checks.
struct HeaderMember {
  template <class T>
  operator T() const;  // NOLINT(google-explicit-constructor): declared only, never called
};

// The comma expression throws the index away, so the pack yields one HeaderMember for each index:
// with indices 0, 1, 2 it tests T{m, m, m}. The conversion can fill a member that is itself an
// aggregate, such as a point, whole, so a point counts as one member and not as its coordinates.
template <class T, std::size_t... I>
constexpr bool takes_members(std::index_sequence<I...>) {
  // Because T is a template parameter, too many initialisers make this expression false rather
  // than stopping the build.
  return requires {
    T{(static_cast<void>(I), HeaderMember{})...};
  };
}

// Finds the count by trying one initialiser more at each step. For a record of three members, 1, 2
// and 3 initialisers are accepted, 4 are refused, and N is 3 at that point. The recursion goes one
// template level deeper for each member, so the compiler's depth limit bounds the size of the
// record.
template <class T, std::size_t N = 0>
constexpr std::size_t member_count() {
  // This has to be if constexpr: with a plain if the next level would be instantiated even after
  // the refusal, and the recursion would not end.
  if constexpr (!takes_members<T>(std::make_index_sequence<N + 1>{})) {
    return N;
  } else {
    return member_count<T, N + 1>();
  }
}

// Ignores the name, so that the list expands to 0 +1 +1 and so on.
#define ORVANE_COUNT_ONE(name) +1
// Compares counts alone. A listed name that is no member is caught where header_fields expands the
// list into member accesses.
static_assert(member_count<HeaderVariables>() == 0 ORVANE_HEADER_VARIABLES(ORVANE_COUNT_ONE),
              "a member of HeaderVariables is missing from the header dump");
#undef ORVANE_COUNT_ONE

// Gives twelve significant digits, so that reals differing in their last bits read the same: 0.1 +
// 0.2 gives "0.3", and 1.0 gives "1".
std::string number_text(double value) {
  // NaN is the one value unequal to itself; its sign and payload do not reach the text.
  if (value != value) return "nan";
  // Negative zero compares equal to zero, so this assignment drops its sign, which to_chars would
  // write as "-0".
  if (value == 0.0) value = 0.0;  // -0 and 0
  std::array<char, 64> buffer{};
  // Twelve digits with sign, point and exponent take about 20 characters, well within the buffer,
  // so the error code is not looked at.
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 12);
  return std::string(buffer.data(), end);
}

// A text as the model dump quotes it: in double quotes, with '"' and '\' escaped.
std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// Reads just the parts that the kind gives a meaning to, so a leftover index or r, g, b under
// another kind makes no difference between two headers.
std::string color_text(const EntityColor& color) {
  switch (color.kind) {
    case EntityColorKind::ByLayer:
      return "ByLayer";
    case EntityColorKind::ByBlock:
      return "ByBlock";
    case EntityColorKind::ByEntity:
      return "ByEntity";
    case EntityColorKind::Index:
      return "index " + std::to_string(color.index);
    case EntityColorKind::Rgb:
      return "rgb " + std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b);
  }
  // Reached by a value outside the cases above; having no default lets the compiler warn about an
  // enumerator without a case.
  return "kind " + std::to_string(static_cast<int>(color.kind));
}

// Collects the fields of one header. A member of a new type needs an overload of its own here, or
// it may convert to an unintended one or be ambiguous.
class HeaderDumper {
 public:
  std::vector<DumpField> fields;

  // The value has to arrive as a string object: a char pointer would convert to bool in preference
  // to std::string and be written as "true".
  void add(std::string_view name, const std::string& value) { put(name, quoted_text(value)); }
  // Passes the unrounded number along beside its rounded text.
  void add(std::string_view name, double value) { put(name, number_text(value), value); }
  // The point gets no field of its own; its coordinates go through the double overload and so
  // carry their numbers.
  void add(std::string_view name, const Vector3& value) {
    add(std::string(name) + ".x", value.x);
    add(std::string(name) + ".y", value.y);
    add(std::string(name) + ".z", value.z);
  }
  void add(std::string_view name, const Vector2& value) {
    add(std::string(name) + ".x", value.x);
    add(std::string(name) + ".y", value.y);
  }
  void add(std::string_view name, bool value) { put(name, value ? "true" : "false"); }
  void add(std::string_view name, int16_t value) { put(name, std::to_string(value)); }
  void add(std::string_view name, int32_t value) { put(name, std::to_string(value)); }
  // Handles, the handle seed and the required-versions bits.
  void add(std::string_view name, uint64_t value) { put(name, korvidan::format_handle_hex(value)); }
  void add(std::string_view name, const EntityColor& value) { put(name, color_text(value)); }
  // The decimal separator: its code, and the character itself when it is printable ASCII.
  void add(std::string_view name, char32_t value) {
    // Code 46 gives "46 '.'", while code 0 gives just "0".
    std::string text = std::to_string(static_cast<uint32_t>(value));
    // The range ends at 0x7E, so the cast to char loses nothing.
    if (value >= 0x20 && value < 0x7F) text += std::string(" '") + static_cast<char>(value) + "'";
    put(name, std::move(text));
  }

 private:
  // Copies the name, since the one built for a coordinate is a temporary that dies with the call.
  // The number stays empty except for doubles. The last member, which the model dump sets for
  // handles, is false for every header variable.
  void put(std::string_view name, std::string value, std::optional<double> number = std::nullopt) {
    fields.push_back(DumpField{std::string(name), std::move(value), number, false});
  }
};

}  // namespace header_dump

RecordFields header_fields(const korvidan::HeaderVariables& header) {
  header_dump::HeaderDumper dumper;
// Makes both the text and the access from one token: ltscale becomes add("ltscale",
// header.ltscale), so a field's name cannot drift from the member it shows.
#define ORVANE_DUMP_ONE(name) dumper.add(#name, header.name);
  ORVANE_HEADER_VARIABLES(ORVANE_DUMP_ONE)
#undef ORVANE_DUMP_ONE
  return RecordFields{"HeaderVariables", std::move(dumper.fields)};
}

#undef ORVANE_HEADER_VARIABLES

}  // namespace orvane::testing
