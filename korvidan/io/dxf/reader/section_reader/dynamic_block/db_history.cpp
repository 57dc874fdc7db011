// The solid-history objects: the history object, the primitives, the simple operations and the
// nodes that carry geometry (brep, loft, revolve, sweep, extrusion).
#include <algorithm>
#include <string>

#include "korvidan/io/dwg/embedded_entity.h"
#include "korvidan/io/dxf/reader/section_reader/decimal_parsers.h"
#include "korvidan/io/dxf/reader/section_reader/dynamic_block/db_readers.h"
#include "korvidan/io/dxf/reader/section_reader/sat_text.h"

namespace korvidan::dxf_dynblock {

namespace {

// Turns the collected pairs of one solid-history object into its typed data. read_solid_history
// switches on the kind, and most kinds begin with read_sh_node_start, which fills the shared node
// and the numbers 90 and 91 under the kind's own marker before the caller adds the remaining
// fields. The brep and history kinds fill their start by hand, and sweep and extrusion go to a
// common reader elsewhere. Loft and revolve also decode embedded entities from hexadecimal 310
// texts, which is why they need the version. The pairs are only read, so field order matters
// solely where values are matched by position.
template <class Data>
Data read_sh_node_start(const SubclassPairs& pairs, std::string_view marker) {
  Data data;
  data.node = read_sh_history_node(pairs);
  data.number_90 = pairs_i32(pairs, marker, 90);
  data.number_91 = pairs_i32(pairs, marker, 91);
  return data;
}

// Collects the repeated values of one code in file order. A text that does not parse is left out
// rather than replaced, so the result can be shorter than the number of pairs: with three texts of
// which the second fails, the third value lands at index 1.
std::vector<double> sh_parsed_reals(const SubclassPairs& pairs, std::string_view marker, int32_t code) {
  std::vector<double> reals;
  for (const std::string_view text : pairs_values(pairs, marker, code)) {
    if (const std::optional<double> value = parse_pair_f64(text)) reals.push_back(*value);
  }
  return reals;
}

// The geometry sits under its own marker, not under that of the brep node. The version number in
// code 70 only decides the flag for sat_text_of_groups: 1 sets it, and every other value leaves it
// unset.
AcisData read_brep_modeler(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbModelerGeometry";
  AcisData modeler;
  modeler.sat_text =
      sat_text_of_groups(pairs, kMarker, static_cast<int16_t>(pairs_i32(pairs, kMarker, 70)) == 1);
  // Set for every brep, since no pair is consulted for it.
  modeler.end_flag = true;
  return modeler;
}

// Codes 93 and 94 give the type and bit size of each cross section, 96 and 97 the same for each
// guide.
ShLoftData read_sh_loft(const SubclassPairs& pairs, DwgVersion version) {
  constexpr std::string_view kMarker = "AcDbShLoft";
  ShLoftData data = read_sh_node_start<ShLoftData>(pairs, kMarker);
  // The cross sections and then the guides lie one after another in one byte stream.
  EmbeddedRecordCursor cursor;
  cursor.bytes = hex_chunks_to_bytes(pairs_values(pairs, kMarker, 310));
  cursor.format_class = embedded_format_class(version);
  cursor.version = version;
  // The lambda captures the cursor by reference, so both calls below work on one cursor over the
  // same bytes.
  const auto decode_list = [&](int32_t type_code, int32_t bits_code, std::vector<EmbeddedEntity>& out) {
    const std::vector<std::string_view> types = pairs_values(pairs, kMarker, type_code);
    const std::vector<std::string_view> sizes = pairs_values(pairs, kMarker, bits_code);
    // The type list decides how many records are decoded. With three types and two sizes the third
    // record is decoded with 0 bits, while sizes beyond the last type are ignored.
    for (std::size_t i = 0; i < types.size(); ++i) {
      const uint64_t bits = i < sizes.size() ? parse_u64_decimal(sizes[i]).value_or(0) : 0;
      std::optional<EmbeddedEntity> entity =
          decode_embedded_record_bits(cursor, parse_i32_decimal(types[i]).value_or(0), bits);
      // A record that yields no entity adds nothing, so positions in the output need not match
      // positions in the type list.
      if (entity) out.push_back(std::move(*entity));
    }
  };
  // The cross sections must be decoded before the guides, because their bytes come first; swapping
  // the calls would apply the guide sizes to cross-section bytes.
  decode_list(93, 94, data.cross_sections);
  decode_list(96, 97, data.guides);
  return data;
}

ShRevolveData read_sh_revolve(const SubclassPairs& pairs, DwgVersion version) {
  constexpr std::string_view kMarker = "AcDbShRevolve";
  ShRevolveData data = read_sh_node_start<ShRevolveData>(pairs, kMarker);
  // Code 90 repeats under this marker and its meaning depends on the position: index 1 is the
  // entity type and index 2 the bit size of the profile. Index 0 is not used here, as
  // read_sh_node_start has already read code 90. A missing entry counts as 0.
  const std::vector<std::string_view> texts90 = pairs_values(pairs, kMarker, 90);
  const int32_t type_code = texts90.size() > 1 ? parse_i32_decimal(texts90[1]).value_or(0) : 0;
  const uint64_t bits = texts90.size() > 2 ? parse_u64_decimal(texts90[2]).value_or(0) : 0;
  // The decoder keeps only ceil(bits / 8) bytes of what it is given.
  data.profile = decode_embedded_entity(static_cast<uint16_t>(type_code), bits,
                                        hex_chunks_to_bytes(pairs_values(pairs, kMarker, 310)),
                                        embedded_format_class(version), version);
  data.axis_point = pairs_point3(pairs, kMarker, 10);
  // Codes 11 and 21 are kept as two separate reals, unlike code 10, which is read as a point.
  data.real_11 = pairs_f64(pairs, kMarker, 11);
  data.real_21 = pairs_f64(pairs, kMarker, 21);
  data.real_40 = pairs_f64(pairs, kMarker, 40);
  data.real_41 = pairs_f64(pairs, kMarker, 41);
  data.real_43 = pairs_f64(pairs, kMarker, 43);
  data.real_44 = pairs_f64(pairs, kMarker, 44);
  data.real_45 = pairs_f64(pairs, kMarker, 45);
  data.real_46 = pairs_f64(pairs, kMarker, 46);
  data.flag_290 = pairs_i32(pairs, kMarker, 290) != 0;
  data.flag_291 = pairs_i32(pairs, kMarker, 291) != 0;
  return data;
}

}  // namespace

// Kinds that share a data struct, such as box and wedge or cylinder and cone, differ only in the
// marker, so the returned data alone does not tell them apart; the record's kind does. A kind
// without a case gives std::monostate.
DynamicBlockData read_solid_history(const SubclassPairs& pairs, DynamicBlockKind kind, DwgVersion version) {
  switch (kind) {
    case DynamicBlockKind::ShBox:
    case DynamicBlockKind::ShWedge: {
      const std::string_view marker = kind == DynamicBlockKind::ShBox ? "AcDbShBox" : "AcDbShWedge";
      ShBoxData data = read_sh_node_start<ShBoxData>(pairs, marker);
      data.real_40 = pairs_f64(pairs, marker, 40);
      data.real_41 = pairs_f64(pairs, marker, 41);
      data.real_42 = pairs_f64(pairs, marker, 42);
      return data;
    }
    case DynamicBlockKind::ShSphere: {
      ShSphereData data = read_sh_node_start<ShSphereData>(pairs, "AcDbShSphere");
      data.real_40 = pairs_f64(pairs, "AcDbShSphere", 40);
      return data;
    }
    case DynamicBlockKind::ShCylinder:
    case DynamicBlockKind::ShCone: {
      const std::string_view marker = kind == DynamicBlockKind::ShCylinder ? "AcDbShCylinder" : "AcDbShCone";
      ShCylinderData data = read_sh_node_start<ShCylinderData>(pairs, marker);
      data.real_40 = pairs_f64(pairs, marker, 40);
      data.real_41 = pairs_f64(pairs, marker, 41);
      data.real_42 = pairs_f64(pairs, marker, 42);
      data.real_43 = pairs_f64(pairs, marker, 43);
      return data;
    }
    case DynamicBlockKind::ShPyramid: {
      constexpr std::string_view kMarker = "AcDbShPyramid";
      ShPyramidData data = read_sh_node_start<ShPyramidData>(pairs, kMarker);
      data.real_40 = pairs_f64(pairs, kMarker, 40);
      data.number_92 = pairs_i32(pairs, kMarker, 92);
      data.real_41 = pairs_f64(pairs, kMarker, 41);
      data.real_42 = pairs_f64(pairs, kMarker, 42);
      return data;
    }
    case DynamicBlockKind::ShTorus: {
      ShTorusData data = read_sh_node_start<ShTorusData>(pairs, "AcDbShTorus");
      data.real_40 = pairs_f64(pairs, "AcDbShTorus", 40);
      data.real_41 = pairs_f64(pairs, "AcDbShTorus", 41);
      return data;
    }
    case DynamicBlockKind::ShBoolean: {
      constexpr std::string_view kMarker = "AcDbShBoolean";
      ShBooleanData data = read_sh_node_start<ShBooleanData>(pairs, kMarker);
      const auto operation = static_cast<int16_t>(pairs_i32(pairs, kMarker, 280));
      // Clamping comes before the narrowing so that values out of range stop at the ends: 300
      // becomes 255, where a bare cast to uint8_t would give 44, and -3 becomes 0.
      data.operation = static_cast<uint8_t>(std::clamp<int16_t>(operation, 0, 255));
      data.number_92 = pairs_i32(pairs, kMarker, 92);
      data.number_93 = pairs_i32(pairs, kMarker, 93);
      return data;
    }
    case DynamicBlockKind::ShFillet: {
      constexpr std::string_view kMarker = "AcDbShFillet";
      ShFilletData data = read_sh_node_start<ShFilletData>(pairs, kMarker);
      data.number_92 = pairs_i32(pairs, kMarker, 92);
      // The edges are all the values of the repeated code 94; number_92 is stored beside them and
      // does not limit or check their count.
      data.edges = collect_i32_values(pairs_values(pairs, kMarker, 94));
      // The three lists are collected independently and each skips its own unparsable texts, so
      // their lengths may differ.
      data.reals_41 = sh_parsed_reals(pairs, kMarker, 41);
      data.reals_42 = sh_parsed_reals(pairs, kMarker, 42);
      data.reals_43 = sh_parsed_reals(pairs, kMarker, 43);
      return data;
    }
    case DynamicBlockKind::ShChamfer: {
      constexpr std::string_view kMarker = "AcDbShChamfer";
      ShChamferData data = read_sh_node_start<ShChamferData>(pairs, kMarker);
      data.number_92 = pairs_i32(pairs, kMarker, 92);
      data.real_41 = pairs_f64(pairs, kMarker, 41);
      data.real_42 = pairs_f64(pairs, kMarker, 42);
      data.edges = collect_i32_values(pairs_values(pairs, kMarker, 94));
      data.number_95 = pairs_i32(pairs, kMarker, 95);
      return data;
    }
    case DynamicBlockKind::ShHistory: {
      constexpr std::string_view kMarker = "AcDbShHistory";
      // The history object is no node: it has no shared node data, hence no read_sh_node_start
      // here.
      ShHistoryData data;
      data.number_90 = pairs_i32(pairs, kMarker, 90);
      data.number_91 = pairs_i32(pairs, kMarker, 91);
      data.handle_360 = pairs_handle(pairs, kMarker, 360);
      data.number_92 = pairs_i32(pairs, kMarker, 92);
      data.flag_280 = pairs_i32(pairs, kMarker, 280) != 0;
      data.flag_281 = pairs_i32(pairs, kMarker, 281) != 0;
      return data;
    }
    case DynamicBlockKind::ShBrep: {
      ShBrepData data;
      // A brep draws on two places, the geometry under AcDbModelerGeometry and the numbers under
      // AcDbShBrep.
      data.modeler = read_brep_modeler(pairs);
      data.node = read_sh_history_node(pairs);
      data.number_90 = pairs_i32(pairs, "AcDbShBrep", 90);
      data.number_91 = pairs_i32(pairs, "AcDbShBrep", 91);
      return data;
    }
    case DynamicBlockKind::ShLoft:
      return read_sh_loft(pairs, version);
    case DynamicBlockKind::ShRevolve:
      return read_sh_revolve(pairs, version);
    case DynamicBlockKind::ShSweep:
    case DynamicBlockKind::ShExtrusion:
      // The sweep reader is not told the kind, so only the record's kind separates a sweep from an
      // extrusion.
      return read_sh_sweep_base(pairs, version);
    default:
      return std::monostate{};
  }
}

}  // namespace korvidan::dxf_dynblock
