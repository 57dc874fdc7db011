// The DWG and DXF reads of one drawing agree, field by field. Every drawing of the corpus that has a
// DWG and a DXF file is read twice (testing/twin_corpus.h: the DXF of some was saved apart, that of the
// R13 and R14 examples by a later release in the drawing's own format); each entity, object and
// symbol-table record (layer, linetype, text style, block record, dimension style, application id,
// view, viewport, UCS) of one read is paired with the same record in the other and the full field
// lists of the two (testing/model_dump.h) are compared: numbers (the dates of the drawing's properties
// among them) at the digits a DXF writes, the DXF's number being what a DXF reader reads back from 16
// significant digits (or 16 decimals) within a unit of their last digit of the DWG's, an angle that a
// DXF writes in degrees at the digits of its degrees alone, names of records without case, handles
// through the pairs, everything else exactly. Records pair by kind and
// handle first; the saving program numbers many records apart in the two files (extension
// dictionaries and their records, round-trip data, schema records), and those pair by place (the
// record that two paired records name in the same field, the extension dictionary of two paired
// records as the document finds it, the entry of one name in two paired dictionaries) and by content
// (every field but the handles of records not yet paired), round after round. The objects that the DWG read
// holds in forms of its own (the associative framework, class-based objects, index objects, solid histories,
// annotation context data, and a dictionary's print configuration, which the DWG read keeps as its record's
// bytes) are compared in the DXF read's form (testing/twin_forms.h); the BLOCK and ENDBLK that
// the DXF read keeps in its block records are compared as what those records keep of them; a table
// of 2010 on of the DXF read takes its cells' contents from its TABLECONTENT object and their geometry
// from its TABLEGEOMETRY object, as the DWG read keeps both in the table. A field may differ, and a
// record may be held by one read only, only where kTwinExemptions says why (that table is the whole
// list of what the project accepts as a difference between the two formats); a row whose reason
// states a condition tests it, on the two records, the reads they lie in, or the groups that the DXF
// file writes for them.
//
// The test prints its figures in one line: the drawings, the pairs of records compared and those that
// differ, the rows of kTwinExemptions and the differences they excused (fields of pairs, and records
// that one read holds alone). ORVANE_PRINT_TWIN_FIGURES=1 prints, per drawing and in all, the records both
// reads hold (and how many of them were numbered apart), those that only one read holds (by kind) and how
// many differences each row excused; ORVANE_TWIN_RECORD=<drawing>:<handle> (example_2000:8F, either read's
// handle) prints the fields of that record in both reads; ORVANE_PRINT_TWIN_CASES=1 prints each difference
// with the number of the row that excused it, each record held alone with its row, and the fields of each
// record held alone that no row covers.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/acis/sab_reader.h"
#include "korvidan/acis/sat_reader.h"
#include "korvidan/acis/sat_writer.h"
#include "korvidan/document/document.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/hex_values.h"
#include "testing/corpus.h"
#include "testing/model_dump.h"
#include "testing/record_compare.h"
#include "testing/twin_corpus.h"
#include "testing/twin_forms.h"

namespace korvidan {
namespace twin_reads_corpus_test {

using orvane::testing::described;
using orvane::testing::DumpField;
using orvane::testing::field_of;
using orvane::testing::kResavedDxf;
using orvane::testing::read_dwg_file;
using orvane::testing::read_dxf_file;
using orvane::testing::record_differences;
using orvane::testing::RecordDifference;
using orvane::testing::RecordFields;
using orvane::testing::same_number_as_written;
using orvane::testing::twin_drawings;

// One row of a table of differences: the fields it covers (paths of testing/model_dump.h with the
// list positions left out, "vertices[].location"; a row covers the fields below them too; "*name"
// stands for that field wherever it lies, "*" for every field), the kinds it applies to (none: every
// kind), why the two reads differ there, and how far it reaches, each limit left out where the reason
// holds everywhere: the drawings, the records (by their handle in either read), the records of those
// kinds that it is about (`where`, tested on the record of either read), the versions of the DWG
// file, for a field of flags the bits in which alone the two values may differ, the values of which
// one read holds one there ("none": it holds no such value; "(absent)": it has no such field), the read
// that holds it where the reason names one (`values_in`), and a test of the condition its reason states
// on the two values or records (`when`). The field
// "(record)" stands for a record that only one read holds (`alone_in` that read, or either).
using RecordTest = bool (*)(const RecordFields& record);

enum class HeldBy : uint8_t { either, dwg, dxf };

// The records of one read by kind and handle; records without a handle cannot be matched and are
// left out.
using RecordKey = std::pair<std::string, Handle>;

enum class RecordSort { entity, object, table_record };

// The place under which a record's references hold its extension dictionary, whatever member (if any)
// names it.
constexpr std::string_view kExtensionDictionary = "(extension dictionary)";

struct TwinRecord {
  RecordFields fields;
  RecordSort sort = RecordSort::object;
  Handle handle = 0;
  // The handles it names, other than 0 and its own: the path of each field and the handle.
  std::vector<std::pair<std::string, Handle>> references;
};

// The records of one read, and the record that holds each handle.
struct ReadRecords {
  std::map<RecordKey, TwinRecord> records;
  std::map<Handle, RecordKey> by_handle;
};

// What a row is asked to cover: a difference in a field of a pair of records, a field that the
// pairing by content may leave out, or a record that one read holds alone ("(record)").
struct TwinCase {
  std::string_view drawing;
  DwgVersion version = DwgVersion::Unknown;
  std::string_view kind;
  Handle dwg_handle = 0;  // 0 where the DWG read does not hold the record
  Handle dxf_handle = 0;
  std::string_view field;
  const RecordFields* dwg = nullptr;
  const RecordFields* dxf = nullptr;
  const RecordDifference* values = nullptr;  // the two values, for a difference
  // The handles of the records that each read holds alone, once the records are paired.
  const std::set<Handle>* dwg_alone = nullptr;
  const std::set<Handle>* dxf_alone = nullptr;
  // The two documents, the groups that the DXF file writes for each record, the records of the two
  // reads, and the DWG handle of each pair of records with its DXF handle.
  const Document* dwg_document = nullptr;
  const Document* dxf_document = nullptr;
  const orvane::testing::DxfRecordGroups* dxf_groups = nullptr;
  const ReadRecords* dwg_read = nullptr;
  const ReadRecords* dxf_read = nullptr;
  const std::map<uint64_t, uint64_t>* pairs = nullptr;
  // How many owners up from the record the case was asked about (a record that goes with its owner).
  int depth = 0;
};

// A row whose reason states a condition on the case (the two values, or the records they lie in)
// tests it here (`when`).
using CaseTest = bool (*)(const TwinCase& c);

struct TwinRow {
  std::vector<std::string_view> fields;
  std::vector<std::string_view> kinds = {};
  std::string_view reason;
  std::vector<std::string_view> drawings = {};
  std::vector<Handle> handles = {};
  RecordTest where = nullptr;
  DwgVersion since = DwgVersion::Unknown;
  DwgVersion up_to = DwgVersion::AC1032;
  uint64_t bits = 0;
  std::vector<std::string_view> values = {};
  HeldBy values_in = HeldBy::either;
  HeldBy alone_in = HeldBy::either;
  CaseTest when = nullptr;
  // Whether the pairing by content leaves the field out though the row has a condition: a field that
  // the two formats hold apart in every record of the kind (its difference must still pass `when`).
  bool leave_out_of_pairing = false;
};

// The value of a field of the record ("" when it has no such field).
std::string_view value_of(const RecordFields& record, std::string_view path) {
  for (const DumpField& f : record.fields) {
    if (f.path == path) return f.value;
  }
  return {};
}

// The number of a field of the record, when it holds one.
std::optional<double> number_at(const RecordFields& record, std::string_view path) {
  for (const DumpField& f : record.fields) {
    if (f.path == path) return f.number;
  }
  return std::nullopt;
}

// The two numbers of the difference, as the two records hold them.
std::optional<std::pair<double, double>> numbers_of(const TwinCase& c) {
  if (c.dwg == nullptr || c.dxf == nullptr || c.values == nullptr) return std::nullopt;
  const std::optional<double> dwg = number_at(*c.dwg, c.values->path);
  const std::optional<double> dxf = number_at(*c.dxf, c.values->path);
  if (!dwg || !dxf) return std::nullopt;
  return std::pair{*dwg, *dxf};
}

// A handle as the dump writes it (a decimal integer); 0 for anything else.
Handle handle_value(std::string_view text) {
  Handle handle = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), handle);
  return ec == std::errc() && end == text.data() + text.size() ? handle : 0;
}

// Whether the DXF file writes none of the codes in the groups of the record of that handle (which it
// must hold).
bool dxf_writes_none_of(const TwinCase& c, Handle handle, std::initializer_list<int32_t> codes) {
  const orvane::testing::DxfRecordGroups::Groups* groups =
      c.dxf_groups != nullptr && handle != 0 ? c.dxf_groups->of(handle) : nullptr;
  if (groups == nullptr) return false;
  return std::none_of(groups->begin(), groups->end(), [&](const auto& group) {
    return std::find(codes.begin(), codes.end(), group.first) != codes.end();
  });
}

// A quoted text of the dump without its quotes.
std::string_view unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// The names of a dictionary's entries.
std::vector<std::string_view> entry_names(const RecordFields& record) {
  std::vector<std::string_view> names;
  for (const DumpField& f : record.fields) {
    if (f.path.starts_with("entries[") && f.path.ends_with("].name")) names.push_back(unquoted(f.value));
  }
  return names;
}

template <std::size_t N>
bool one_of(std::string_view text, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), text) != std::end(names);
}

// A dictionary whose entries (one at least) all pass the test.
template <class Test>
bool dictionary_of(const RecordFields& record, const Test& test) {
  if (record.kind != "Dictionary") return false;
  const std::vector<std::string_view> names = entry_names(record);
  return !names.empty() && std::all_of(names.begin(), names.end(), test);
}

// Two texts alike but for the case of their letters, as a drawing compares the names of its records.
bool same_text_without_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// A number written out as a text: the address at which the saving program held a record.
bool is_address(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A record of the drawing's data storage: a schema, which a dictionary lists under its address, that
// dictionary, and the dictionary of the storage's records and schemas.
bool data_storage_record(const RecordFields& record) {
  if (record.kind == "XRecord") return is_address(unquoted(value_of(record, "name")));
  return dictionary_of(record, is_address) || dictionary_of(record, [](std::string_view name) {
           return same_text_without_case(name, "AcDsRecords") || same_text_without_case(name, "AcDsSchemas");
         });
}

// The names under which the saving program keeps, in records of their own, what one file's format
// cannot hold in the record it belongs to: round-trip records of a later release's data in an older
// file or of one format's data in the other, the list of records to rebuild from them, the header's
// and a material map's values of a later release.
constexpr std::string_view kRoundTripNames[] = {
    "ACAD_XREC_ROUNDTRIP", "ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP",
    "ACDB_RECOMPOSE_DATA", "ACDBHEADERROUNDTRIPXREC",
    "COLORDICT",           "MATERIALDICT",
    "DIFFUSETILE",         "BUMPTILE",
    "SPECULARTILE",        "REFLECTIONTILE",
    "OPACITYTILE",         "REFRACTIONTILE"};

// A record of the round trip: an extension record under one of those names, a dictionary of them,
// or a table style's cell style map (the map of the round trip of 2008 table styles).
bool round_trip_record(const RecordFields& record) {
  if (record.kind == "XRecord") return one_of(unquoted(value_of(record, "name")), kRoundTripNames);
  if (record.kind == "IndexObject")
    return value_of(record, "record.value") == "alternative 6" ||
           value_of(record, "dxf.data") == "alternative 2";
  return dictionary_of(record, [](std::string_view name) { return one_of(name, kRoundTripNames); });
}

// A layout's thumbnail picture and the extension dictionary that holds it.
bool layout_thumbnail(const RecordFields& record) {
  constexpr std::string_view kThumbnail = "ADSK_XREC_LAYOUTTHUMBNAIL";
  if (record.kind == "XRecord") return unquoted(value_of(record, "name")) == kThumbnail;
  return dictionary_of(record, [&](std::string_view name) { return name == kThumbnail; });
}

// A dictionary without entries.
bool empty_dictionary(const RecordFields& record) {
  return record.kind == "Dictionary" && entry_names(record).empty();
}

// An empty dictionary of the DWG read that is the extension dictionary of the record that owns it, or
// the record list of the data storage (the dictionary that owns it lists it as "AcDsRecords").
bool empty_extension_dictionary_or_record_list(const TwinCase& c) {
  if (c.dwg == nullptr || c.dwg_document == nullptr || !empty_dictionary(*c.dwg)) return false;
  const Handle owner = handle_value(value_of(*c.dwg, "owner"));
  if (owner == 0) return false;
  if (c.dwg_document->extension_dictionary(owner) == c.dwg_handle) return true;
  const Object* storage = c.dwg_document->object(owner);
  const Dictionary* entries = storage != nullptr ? storage->get_if<Dictionary>() : nullptr;
  return entries != nullptr &&
         std::any_of(entries->entries.begin(), entries->entries.end(), [&](const DictionaryEntry& entry) {
           return same_text_without_case(entry.name, "AcDsRecords") && entry.handle == c.dwg_handle;
         });
}

// What the DWG of a drawing saved by a later release keeps of that release: the sun of a viewport, which
// its round-trip record names, and the history of a body (its sweep, evaluation graph and history).
bool viewport_sun(const RecordFields& record) {
  return record.kind == "ExtendedObject" && !value_of(record, "render.kind<19>.julian_day").empty();
}
bool body_history(const RecordFields& record) {
  constexpr std::string_view kHistory[] = {"\"ACSH_SWEEP_CLASS\"", "\"ACAD_EVALUATION_GRAPH\"",
                                           "\"ACSH_HISTORY_CLASS\""};
  return record.kind == "DynamicBlockObject" && one_of(value_of(record, "dxf_name"), kHistory);
}

// The drawing's properties (DWGPROPS).
bool drawing_properties(const RecordFields& record) {
  return unquoted(value_of(record, "name")) == "DWGPROPS";
}

// The group code of the extension record's entry that holds the field (for "entries[20].value<1>" the
// code of entries[20]); "" when the field lies in no entry.
std::string_view entry_code(const RecordFields& record, std::string_view path) {
  if (!path.starts_with("entries[")) return {};
  return value_of(record, std::string(path.substr(0, path.find(']') + 1)) + ".code");
}

// The time spent in the drawing or the date of its last save, among the drawing's properties.
bool time_spent_or_last_save(const TwinCase& c) {
  if (c.dwg == nullptr || c.values == nullptr || !drawing_properties(*c.dwg)) return false;
  const std::string_view code = entry_code(*c.dwg, c.values->path);
  return code == "40" || code == "42";
}

// The date the drawing was created (41), among the drawing's properties, held five and a half hours
// earlier by the DXF than by the DWG (to the second, as the header's creation dates agree).
bool created_five_and_a_half_hours_earlier_in_dxf(const TwinCase& c) {
  if (c.dwg == nullptr || c.values == nullptr || !drawing_properties(*c.dwg)) return false;
  if (entry_code(*c.dwg, c.values->path) != "41") return false;
  const auto numbers = numbers_of(c);
  return numbers && std::fabs((numbers->first - numbers->second) * 24 - 5.5) <= 1.0 / 3600;
}

// The record of the program that saved the file before (ACAD_CIP_PREVIOUS_PRODUCT_INFO).
bool previous_product(const RecordFields& record) {
  return unquoted(value_of(record, "name")) == "ACAD_CIP_PREVIOUS_PRODUCT_INFO";
}

// The viewport the drawing is shown in ("*Active").
bool active_viewport(const RecordFields& record) {
  return unquoted(value_of(record, "name")) == "*Active";
}

// A record of an anonymous block ("*Model_Space", "*D4") or a record that names one.
bool anonymous_block(const RecordFields& record) {
  return value_of(record, "name").starts_with("\"*") || value_of(record, "block_name").starts_with("\"*");
}

// The two built-in visual styles whose settings the saving program writes apart.
bool realistic_or_shaded_with_edges(const RecordFields& record) {
  const std::string_view name = unquoted(value_of(record, "description"));
  return name == "Realistic" || name == "Shaded with edges";
}

// A table style whose every cell style has its fill off.
bool fills_off(const RecordFields& record) {
  bool any = false;
  for (const DumpField& f : record.fields) {
    if (!f.path.starts_with("cell_styles[") || !f.path.ends_with("].fill_enabled")) continue;
    if (f.value != "false") return false;
    any = true;
  }
  return any;
}

// A text or attribute aligned at its insertion point (no alignment of its own), whose alignment point
// neither file uses.
bool aligned_at_insertion(const RecordFields& record) {
  for (const DumpField& f : record.fields) {
    if ((f.path.ends_with("horizontal_alignment") || f.path.ends_with("vertical_alignment")) &&
        f.value != "0")
      return false;
  }
  return true;
}

// Whether the difference is between these two values (DWG, DXF), or the DXF read holds this one.
bool holds(const TwinCase& c, std::string_view dwg, std::string_view dxf) {
  return c.values != nullptr && c.values->dwg == dwg && c.values->dxf == dxf;
}
bool holds_dxf(const TwinCase& c, std::string_view dxf) {
  return c.values != nullptr && c.values->dxf == dxf;
}

// The elevation of the alignment point of a text or attribute aligned at its insertion point: its DWG
// record stores one elevation for both points, so that its alignment point lies at the elevation of
// its insertion point, while its DXF record writes no alignment point (11, 21, 31) and the DXF read
// holds 0.
bool alignment_at_insertion_elevation(const TwinCase& c) {
  constexpr std::string_view kAlignment = "alignment_point.z";
  if (c.dwg == nullptr || c.dxf == nullptr || !holds_dxf(c, "0") || !c.values->path.ends_with(kAlignment))
    return false;
  const std::string& path = c.values->path;
  const std::string prefix = path.substr(0, path.size() - kAlignment.size());  // "attributes[0]." or ""
  const std::optional<double> alignment = number_at(*c.dwg, path);
  const std::optional<double> insertion = number_at(*c.dwg, prefix + "insertion_point.z");
  if (!alignment || !insertion || *alignment != *insertion) return false;
  const Handle handle =
      prefix.empty() ? c.dxf_handle : handle_value(value_of(*c.dxf, prefix + "common.handle"));
  return dxf_writes_none_of(c, handle, {11, 21, 31});
}

// A material map's projection that the DXF leaves out, so that the DXF read holds the default 2 where
// the DWG holds 1: the DXF record writes no projection of that map (73 the diffuse map's, 78 the
// specular, 172 the reflection, 176 the opacity, 270 the bump and 274 the refraction map's).
bool projection_left_out_of_dxf(const TwinCase& c) {
  struct Map {
    std::string_view name;
    int32_t code;
  };
  constexpr Map kMaps[] = {{"diffuse_map", 73},  {"specular_map", 78}, {"reflection_map", 172},
                           {"opacity_map", 176}, {"bump_map", 270},    {"refraction_map", 274}};
  if (!holds(c, "1", "2")) return false;
  for (const Map& map : kMaps) {
    if (c.values->path == "definition." + std::string(map.name) + ".projection")
      return dxf_writes_none_of(c, c.dxf_handle, {map.code});
  }
  return false;
}

// A colour's kind that the DXF read holds as its default, ByBlock.
bool dxf_holds_by_block(const TwinCase& c) {
  return c.field.ends_with(".kind") && holds_dxf(c, "2");
}

// A proxy object whose DXF writes its data as groups (70 1) and whose DXF read holds no data.
bool proxy_groups_dropped(const TwinCase& c) {
  return c.dxf != nullptr && value_of(*c.dxf, "dxf_data_flag") == "true" &&
         value_of(*c.dxf, "data.bit_count") == "0";
}

// A geometry dependency whose ASM-based subentity the DXF names and the DWG read does not.
bool asm_subentity_named_in_dxf_alone(const TwinCase& c) {
  constexpr std::string_view kName = "record.data<3>.subent_text";
  return c.dwg != nullptr && c.dxf != nullptr && value_of(*c.dwg, kName) == "\"\"" &&
         value_of(*c.dxf, kName) == "\"AcDbAssocAsmBasedEntityPersSubentId\"";
}

// A field of the first cell of the table's eighth row.
bool eighth_row_first_cell(const TwinCase& c) {
  return c.values != nullptr && c.values->path.starts_with("rows[7].cells[0].");
}

// The bytes of a dumped byte list ("[88 2 0 0 ]").
std::vector<int> dumped_bytes(std::string_view text) {
  std::vector<int> out;
  int value = -1;
  for (const char ch : text) {
    if (ch >= '0' && ch <= '9') {
      value = (value < 0 ? 0 : value * 10) + (ch - '0');
    } else if (value >= 0) {
      out.push_back(value);
      value = -1;
    }
  }
  return out;
}

// The bytes of proxy graphics that lie in the padding after a text, each marked true; none when the
// bytes are not proxy graphics of whole entries. The graphics are their size and their number of
// entries (two 32-bit integers), then the entries, each its size (its header included) and its type
// (two 32-bit integers) and its data. The data of a text with a style (type 11, of 8-bit characters;
// type 38, of 16-bit characters) are its position, normal and direction (nine doubles), its text, its
// length and a raw flag (two 32-bit integers), the style's height, width factor, oblique angle and
// tracking (four doubles), then for 8-bit text five 32-bit flags and the font and big font names, for
// 16-bit text nine 32-bit flags and values and the typeface, font and big font names, and nothing
// after them; each text ends with a NUL character and is padded to a four-byte boundary with bytes
// that mean nothing.
std::optional<std::vector<bool>> text_padding(const std::vector<int>& bytes) {
  const auto int32_at = [&bytes](std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
  };
  if (bytes.size() < 8 || int32_at(0) != bytes.size()) return std::nullopt;
  std::vector<bool> padding(bytes.size(), false);
  // Marks the padding of the text that starts at `at` and returns where the next field starts; none
  // when the text does not end, with its padding, by `end`.
  const auto text = [&](std::size_t at, std::size_t end, std::size_t width) -> std::optional<std::size_t> {
    for (; at + width <= end; at += width) {
      if (std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + width), [](int b) { return b != 0; }))
        continue;
      const std::size_t padded = (at + width + 3) / 4 * 4;
      if (padded > end) return std::nullopt;
      for (std::size_t i = at + width; i < padded; ++i) padding[i] = true;
      return padded;
    }
    return std::nullopt;
  };
  const uint32_t entries = int32_at(4);
  std::size_t at = 8;
  for (uint32_t i = 0; i < entries; ++i) {
    if (at + 8 > bytes.size()) return std::nullopt;
    const uint32_t size = int32_at(at);
    const uint32_t type = int32_at(at + 4);
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at) return std::nullopt;
    const std::size_t end = at + size;
    if (type == 11 || type == 38) {
      const bool wide = type == 38;
      const std::size_t width = wide ? 2 : 1;
      std::optional<std::size_t> next = text(at + 8 + 9 * 8, end, width);
      if (next) next = text(*next + 2 * 4 + 4 * 8 + (wide ? 9 : 5) * 4, end, width);
      for (int names = wide ? 2 : 1; next && names > 0; --names) next = text(*next, end, width);
      if (next != end) return std::nullopt;
    }
    at = end;
  }
  if (at != bytes.size()) return std::nullopt;
  return padding;
}

// Two proxy graphics that differ only in the padding after their texts (text_padding).
bool differs_in_text_padding_only(const TwinCase& c) {
  if (c.values == nullptr) return false;
  const std::vector<int> a = dumped_bytes(c.values->dwg);
  const std::vector<int> b = dumped_bytes(c.values->dxf);
  if (a.size() != b.size()) return false;
  const std::optional<std::vector<bool>> padding_a = text_padding(a);
  const std::optional<std::vector<bool>> padding_b = text_padding(b);
  if (!padding_a || !padding_b) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !((*padding_a)[i] && (*padding_b)[i])) return false;
  }
  return true;
}

// A field of the DWG record's own that the DXF read holds at its default: false or 0.
bool dxf_holds_default(const TwinCase& c) {
  return holds_dxf(c, "false") || holds_dxf(c, "0");
}

// A text as the dump writes it, without its quotes and with its escapes (\x0a for a line feed, \" for
// a quote) read back.
std::string dumped_text(std::string_view value) {
  const std::string_view text = unquoted(value);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
    } else if (unsigned code = 0; text[i + 1] == 'x' && i + 3 < text.size() &&
                                  std::from_chars(text.data() + i + 2, text.data() + i + 4, code, 16).ptr ==
                                      text.data() + i + 4) {
      out += static_cast<char>(code);
      i += 3;
    } else {
      out += text[++i];
    }
  }
  return out;
}

// The ACIS model of a modeler record (its SAT text or its SAB bytes) written as SAT text without the
// date of its save, line by line, each line cut into its tokens; none when it does not read.
std::optional<std::vector<std::vector<std::string>>> model_lines(const RecordFields& record) {
  std::optional<AcisModel> model;
  if (value_of(record, "acis.is_binary") == "true") {
    std::vector<uint8_t> bytes;
    for (const int byte : dumped_bytes(value_of(record, "acis.sab_bytes")))
      bytes.push_back(static_cast<uint8_t>(byte));
    if (auto read = parse_sab(bytes)) model = std::move(read->model);
  } else if (auto read = parse_sat(dumped_text(value_of(record, "acis.sat_text")))) {
    model = std::move(*read);
  }
  if (!model || model->records.empty()) return std::nullopt;
  model->date.clear();
  std::vector<std::vector<std::string>> lines(1);
  for (const char c : write_sat(*model)) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c == ' ') {
      lines.back().emplace_back();
    } else {
      if (lines.back().empty()) lines.back().emplace_back();
      lines.back().back() += c;
    }
  }
  return lines;
}

// Two tokens of a model alike: the same text, or the same number, which a model read from SAB and one
// read from SAT text write in forms of their own (1.1102230246251565e-015,
// 0.0000000000000011102230246251565).
bool same_token(const std::string& a, const std::string& b) {
  if (a == b) return true;
  double x = 0;
  double y = 0;
  const auto number = [](const std::string& text, double& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
  };
  return number(a, x) && number(b, y) && x == y;
}

// Whether the token lies where a curve's line marks a finite end of its range: before the end's
// parameter, a number.
bool at_range_mark(const std::vector<std::string>& line, std::size_t k) {
  double end = 0;
  const auto number = [&end](const std::string& text) {
    const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), end);
    return ec == std::errc() && at == text.data() + text.size();
  };
  return line[0].ends_with("-curve") && k + 1 < line.size() && number(line[k + 1]);
}

// The mark of a finite end of a curve's range (at_range_mark), which SAB holds as a logical that its
// reader names "F" and SAT text as the logical "F" that a model writes "FALSE".
bool finite_range_mark(const std::vector<std::string>& a, const std::vector<std::string>& b, std::size_t k) {
  const bool f_and_false = (a[k] == "F" && b[k] == "FALSE") || (a[k] == "FALSE" && b[k] == "F");
  return f_and_false && at_range_mark(a, k) && at_range_mark(b, k);
}

// Whether the two records hold one ACIS model, but for the date of its save and the tokens that
// `may_differ(dwg_line, dxf_line, index)` lets differ.
template <class MayDiffer>
bool one_model_but(const TwinCase& c, const MayDiffer& may_differ) {
  if (c.dwg == nullptr || c.dxf == nullptr) return false;
  const auto a = model_lines(*c.dwg);
  const auto b = model_lines(*c.dxf);
  if (!a || !b || a->size() != b->size()) return false;
  for (std::size_t i = 0; i < a->size(); ++i) {
    const std::vector<std::string>& x = (*a)[i];
    const std::vector<std::string>& y = (*b)[i];
    if (x.size() != y.size()) return false;
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (!same_token(x[k], y[k]) && !finite_range_mark(x, y, k) && !may_differ(x, y, k)) return false;
    }
  }
  return true;
}

bool one_model_but_its_date(const TwinCase& c) {
  return one_model_but(c, [](const auto&, const auto&, std::size_t) { return false; });
}

// The number that a vertex record of a later modeler holds after its edge ("vertex $-1 -1 $-1 $70 2 $71").
bool vertex_number(const std::vector<std::string>& line, std::size_t k) {
  return k == 5 && line.size() == 8 && line[0] == "vertex";
}
bool one_model_but_vertex_numbers(const TwinCase& c) {
  return one_model_but(c, [](const std::vector<std::string>& line, const auto&, std::size_t k) {
    return vertex_number(line, k);
  });
}

// One model that the two files write in forms of their own: a logical as a word in one and as a
// number in the other (0 for the first word of each pair: forward, single, out, I, forward_v; 1 for the
// second: reversed, double, in, F, reverse_v; the mark of a finite end of a curve's range, which a model
// read from SAT text writes "FALSE", as 1), a record's name in another case, and the direction of a
// straight curve (its fifth to seventh tokens) to twelve decimals; and the number after the edge of a
// vertex record (one_model_but_vertex_numbers).
bool one_model_in_two_forms(const TwinCase& c) {
  constexpr std::pair<std::string_view, std::string_view> kLogicals[] = {
      {"forward", "reversed"}, {"single", "double"}, {"out", "in"}, {"I", "F"}, {"forward_v", "reverse_v"}};
  const auto as_number = [&](const std::string& word, const std::string& number) {
    return std::any_of(std::begin(kLogicals), std::end(kLogicals), [&](const auto& logical) {
      return (word == logical.first && number == "0") || (word == logical.second && number == "1");
    });
  };
  return one_model_but(c, [&](const std::vector<std::string>& x, const std::vector<std::string>& y,
                              std::size_t k) {
    const auto finite_mark = [&](const std::vector<std::string>& a, const std::vector<std::string>& b) {
      return a[k] == "FALSE" && b[k] == "1" && at_range_mark(a, k) && at_range_mark(b, k);
    };
    const auto direction = [&] {
      double p = 0;
      double q = 0;
      const auto parsed = [](const std::string& text, double& value) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size();
      };
      return x[0] == "straight-curve" && k >= 5 && k <= 7 && parsed(x[k], p) && parsed(y[k], q) &&
             std::fabs(p - q) <= 1e-12;
    };
    return as_number(x[k], y[k]) || as_number(y[k], x[k]) || (k == 0 && same_text_without_case(x[k], y[k])) ||
           finite_mark(x, y) || finite_mark(y, x) || direction() || vertex_number(x, k);
  });
}

// The space as a DWG record states it when it names its owner (0), and as the DXF read derives it:
// from the owner for an entity of the document (1 or 2), none for one that a record holds.
bool derived_entity_mode(const TwinCase& c) {
  if (c.values == nullptr || c.values->dwg != "0") return false;
  if (c.values->path == "common.entity_mode") return c.values->dxf == "1" || c.values->dxf == "2";
  return c.values->dxf == "none";
}

// A spline whose DWG record holds fit points and no control points.
bool fit_points_alone(const TwinCase& c) {
  if (c.dwg == nullptr) return false;
  const std::string_view fit = value_of(*c.dwg, "fit_points");
  return value_of(*c.dwg, "control_points") == "0 items" && fit.ends_with(" items") && fit != "0 items";
}

// The points of a record's clip boundary, in order.
std::vector<std::pair<double, double>> clip_points(const RecordFields& record) {
  std::vector<std::pair<double, double>> out;
  for (const DumpField& f : record.fields) {
    if (!f.path.starts_with("clip_boundary[") || !f.number) continue;
    const std::size_t close = f.path.find(']');
    std::size_t index = 0;
    std::from_chars(f.path.data() + 14, f.path.data() + close, index);
    if (out.size() <= index) out.resize(index + 1);
    (f.path.ends_with(".y") ? out[index].second : out[index].first) = *f.number;
  }
  return out;
}

// The DXF record's clip boundary is the DWG record's with its first point again at the end.
bool first_point_again(const TwinCase& c) {
  if (c.dwg == nullptr || c.dxf == nullptr) return false;
  const std::vector<std::pair<double, double>> dwg = clip_points(*c.dwg);
  const std::vector<std::pair<double, double>> dxf = clip_points(*c.dxf);
  const auto same_point = [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
    return same_number_as_written(a.first, b.first) && same_number_as_written(a.second, b.second);
  };
  if (dwg.empty() || dxf.size() != dwg.size() + 1 || !same_point(dxf.back(), dxf.front())) return false;
  return std::equal(dwg.begin(), dwg.end(), dxf.begin(), same_point);
}

// A dictionary entry that one read lists alone names a record that that read holds alone.
bool names_a_record_held_alone(const TwinCase& c) {
  if (c.values == nullptr) return false;
  const bool in_dwg = c.values->dxf == "(absent)";
  const RecordFields* record = in_dwg ? c.dwg : c.dxf;
  const std::set<Handle>* alone = in_dwg ? c.dwg_alone : c.dxf_alone;
  if (record == nullptr || alone == nullptr) return false;
  const std::string_view path = c.values->path;
  const std::string_view text =
      value_of(*record, std::string(path.substr(0, path.find(']') + 1)) + ".handle");
  Handle handle = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), handle);
  return ec == std::errc() && end == text.data() + text.size() && alone->contains(handle);
}

// The same view of the *Active viewport in a window of another shape: the same width and lower edge
// (a taller window), or the same height and left edge (a narrower one).
bool same_view_another_window(const TwinCase& c) {
  if (c.dwg == nullptr || c.dxf == nullptr) return false;
  struct View {
    double height, width, left, bottom;
  };
  const auto view_of = [](const RecordFields& r) {
    const auto number = [&r](std::string_view path) {
      for (const DumpField& f : r.fields) {
        if (f.path == path && f.number) return *f.number;
      }
      return 0.0;
    };
    const double height = number("view_height");
    const double width = height * number("aspect_ratio");
    return View{height, width, number("view_center.x") - width / 2, number("view_center.y") - height / 2};
  };
  const View a = view_of(*c.dwg);
  const View b = view_of(*c.dxf);
  // Worked out from numbers that the files hold to 1e-15 of their size, a width or an edge lies as
  // close as a few of those shares of the view's size.
  const double size =
      std::max({a.height, a.width, b.height, b.width, std::fabs(a.left), std::fabs(a.bottom)});
  const auto same = [size](double x, double y) { return std::fabs(x - y) <= 4e-15 * size; };
  return (same(a.width, b.width) && same(a.bottom, b.bottom)) ||
         (same(a.height, b.height) && same(a.left, b.left));
}

// The DXF holds the DWG's number rounded to six decimals.
bool dxf_holds_six_decimals(const TwinCase& c) {
  const auto numbers = numbers_of(c);
  return numbers && same_number_as_written(std::round(numbers->first * 1e6) / 1e6, numbers->second);
}

// Two points of a coordinate that are one point worked out apart: within 1e-14 of its size, a few units
// of the 16th digit.
bool same_point_worked_out_apart(const TwinCase& c) {
  const auto numbers = numbers_of(c);
  return numbers && std::fabs(numbers->first - numbers->second) <=
                        1e-14 * std::max(std::fabs(numbers->first), std::fabs(numbers->second));
}

// A number that the DXF writes a little off (the row asks once the number rule has failed): its digits
// lie more than one unit of their 16th digit from the DWG's number, and at most 1.6 units.
bool written_up_to_1_6_units_off(const TwinCase& c) {
  const auto numbers = numbers_of(c);
  return numbers && orvane::testing::written_within_units(numbers->first, numbers->second, 1.6);
}

// The names of a dictionary's hard-owned entries.
std::vector<std::string_view> hard_owned_names(const RecordFields& record) {
  std::vector<std::string_view> names;
  for (const DumpField& f : record.fields) {
    if (f.path.starts_with("hard_owned_names[")) names.push_back(unquoted(f.value));
  }
  return names;
}

// Two dictionaries whose hard-owned names differ by names of entries that one of them lists alone.
bool hard_owned_names_differ_by_entries_held_alone(const TwinCase& c) {
  if (c.dwg == nullptr || c.dxf == nullptr) return false;
  const std::vector<std::string_view> entries[] = {entry_names(*c.dwg), entry_names(*c.dxf)};
  const std::vector<std::string_view> hard[] = {hard_owned_names(*c.dwg), hard_owned_names(*c.dxf)};
  const auto contains = [](const std::vector<std::string_view>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view other) { return same_text_without_case(other, name); });
  };
  bool differ = false;
  for (int side = 0; side < 2; ++side) {
    for (const std::string_view name : hard[side]) {
      if (contains(hard[1 - side], name)) continue;
      differ = true;
      if (!contains(entries[side], name) || contains(entries[1 - side], name)) return false;
    }
  }
  return differ;
}

// A dictionary of round-trip records (ACAD_XREC_ROUNDTRIP, ACAD_MTEXT_RT) that both reads list alike,
// whose entries the DXF read owns hard, all of them, and the DWG read none.
bool round_trip_entries_hard_in_dxf_alone(const TwinCase& c) {
  constexpr std::string_view kRoundTrip[] = {"ACAD_XREC_ROUNDTRIP", "ACAD_MTEXT_RT"};
  if (c.dwg == nullptr || c.dxf == nullptr) return false;
  std::vector<std::string_view> dwg = entry_names(*c.dwg);
  std::vector<std::string_view> dxf = entry_names(*c.dxf);
  std::vector<std::string_view> hard = hard_owned_names(*c.dxf);
  std::sort(dwg.begin(), dwg.end());
  std::sort(dxf.begin(), dxf.end());
  std::sort(hard.begin(), hard.end());
  return !dwg.empty() && dwg == dxf && hard == dxf && hard_owned_names(*c.dwg).empty() &&
         std::all_of(dwg.begin(), dwg.end(), [&](std::string_view name) { return one_of(name, kRoundTrip); });
}

// The numbers of the three groups that the DXF file writes for the point of `code` (11: 11, 21, 31) in
// the record of the handle; none where one is missing or does not read.
std::optional<std::array<double, 3>> written_point(const TwinCase& c, Handle handle, int32_t code) {
  const orvane::testing::DxfRecordGroups::Groups* groups =
      c.dxf_groups != nullptr && handle != 0 ? c.dxf_groups->of(handle) : nullptr;
  if (groups == nullptr) return std::nullopt;
  std::array<std::optional<double>, 3> point;
  for (const auto& [group, value] : *groups) {
    for (int axis = 0; axis < 3; ++axis) {
      if (group != code + 10 * axis || point[axis]) continue;
      const std::size_t first = value.find_first_not_of(' ');
      if (first == std::string::npos) return std::nullopt;
      double number = 0;
      const auto [end, ec] = std::from_chars(value.data() + first, value.data() + value.size(), number);
      if (ec != std::errc()) return std::nullopt;
      point[axis] = number;
    }
  }
  if (!point[0] || !point[1] || !point[2]) return std::nullopt;
  return std::array<double, 3>{*point[0], *point[1], *point[2]};
}

// Two numbers within a few bits of each other: the last bits of a quotient or an arc tangent worked
// out from numbers apart by as much.
bool within_bits(double a, double b) {
  return std::fabs(a - b) <=
         4 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(a), std::fabs(b));
}

// The drawings whose DXF writes the 16th digit of some numbers more than a unit off, up to 1.6 units.
const std::vector<std::string_view> kSixteenthDigitOff = {"example_2000", "example_2004", "example_2007",
                                                          "example_2010", "example_2013", "example_2018"};

// How many units of their last digit the numbers that the DXF of the drawing writes lie off the DWG's.
double units_off(const TwinCase& c) {
  return std::find(kSixteenthDigitOff.begin(), kSixteenthDigitOff.end(), c.drawing) !=
                 kSixteenthDigitOff.end()
             ? 1.6
             : 1.0;
}

// The direction of a ray or a construction line, which its DWG record holds off unit length in its
// last bits: the DXF writes it divided by its length (11, 21, 31; to its digits), and the DXF read
// divides what it reads by its length again.
bool direction_written_as_unit_vector(const TwinCase& c) {
  if (c.dwg == nullptr || c.dxf == nullptr) return false;
  const std::optional<std::array<double, 3>> written = written_point(c, c.dxf_handle, 11);
  if (!written) return false;
  constexpr std::string_view kAxes[] = {"direction.x", "direction.y", "direction.z"};
  std::array<double, 3> dwg{};
  std::array<double, 3> dxf{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const std::optional<double> a = number_at(*c.dwg, kAxes[axis]);
    const std::optional<double> b = number_at(*c.dxf, kAxes[axis]);
    if (!a || !b) return false;
    dwg[axis] = *a;
    dxf[axis] = *b;
  }
  const auto length = [](const std::array<double, 3>& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  };
  const double written_length = length(*written);
  const auto written_divided_by = [&](double dwg_length) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      if (!orvane::testing::written_within_units(dwg[axis] / dwg_length, (*written)[axis], units_off(c)) ||
          !within_bits(dxf[axis], (*written)[axis] / written_length))
        return false;
    }
    return true;
  };
  // The length the writer divided by, off 1 in its last bits: the square root here may miss it by its
  // last bit, as one worked out in extended precision and rounded twice does (the sum of squares
  // 1 - 2^-53 has the root 0.9999999999999999, rounded twice 1.0).
  const double dwg_length = length(dwg);
  for (const double divisor :
       {dwg_length, std::nextafter(dwg_length, 0.0), std::nextafter(dwg_length, 2.0)}) {
    if (divisor != 1.0 && within_bits(divisor, 1.0) && written_divided_by(divisor)) return true;
  }
  return false;
}

// The rotation of a multiline text whose DXF writes its X direction (11, 21): each read works it out
// as the angle of the direction (atan2), the DWG read from the direction its record holds, the DXF
// read from the digits written, which lie within 1.6 units of their last digit of the DWG's direction.
bool rotation_of_written_direction(const TwinCase& c) {
  if (c.dwg == nullptr || c.dxf == nullptr) return false;
  const std::optional<std::array<double, 3>> written = written_point(c, c.dxf_handle, 11);
  const std::optional<double> x = number_at(*c.dwg, "x_axis_direction.x");
  const std::optional<double> y = number_at(*c.dwg, "x_axis_direction.y");
  const std::optional<double> dwg = number_at(*c.dwg, "rotation");
  const std::optional<double> dxf = number_at(*c.dxf, "rotation");
  return written && x && y && dwg && dxf && orvane::testing::written_within_units(*x, (*written)[0], 1.6) &&
         orvane::testing::written_within_units(*y, (*written)[1], 1.6) &&
         within_bits(*dwg, std::atan2(*y, *x)) && within_bits(*dxf, std::atan2((*written)[1], (*written)[0]));
}

// --- Records of one read, their owners and what the DXF file writes for them ---

// The record of the read under the handle, or null.
const TwinRecord* record_in(const ReadRecords* read, Handle handle) {
  if (read == nullptr || handle == 0) return nullptr;
  const auto found = read->by_handle.find(handle);
  return found == read->by_handle.end() ? nullptr : &read->records.at(found->second);
}

// The record's own handle, and the handle of the record that owns it (an entity's or an object's).
Handle own_handle(const RecordFields& record) {
  const Handle entity = handle_value(value_of(record, "common.handle"));
  return entity != 0 ? entity : handle_value(value_of(record, "handle"));
}
Handle owner_of(const RecordFields& record) {
  const Handle entity = handle_value(value_of(record, "common.owner"));
  return entity != 0 ? entity : handle_value(value_of(record, "owner"));
}

// The name under which a dictionary lists the handle ("" when it does not), and the handle it lists
// under the name (0 when none).
std::string_view listed_name(const RecordFields& dictionary, Handle handle) {
  for (const DumpField& f : dictionary.fields) {
    if (f.path.starts_with("entries[") && f.path.ends_with("].handle") && handle_value(f.value) == handle)
      return unquoted(value_of(dictionary, f.path.substr(0, f.path.size() - 7) + ".name"));
  }
  return {};
}
Handle listed_handle(const RecordFields& dictionary, std::string_view name) {
  for (const DumpField& f : dictionary.fields) {
    if (f.path.starts_with("entries[") && f.path.ends_with("].name") && unquoted(f.value) == name)
      return handle_value(value_of(dictionary, f.path.substr(0, f.path.size() - 5) + ".handle"));
  }
  return 0;
}

// Owner chains are short; the bound keeps a chain that runs in a circle from running on.
constexpr int kOwnerDepth = 16;

// Whether a round-trip record owns the record, directly or through the records it owns: a record that
// round_trip_record() names, or a record that its dictionary lists under a round-trip name.
bool owned_by_round_trip(const ReadRecords* read, const RecordFields& record) {
  const RecordFields* at = &record;
  for (int depth = 0; depth < kOwnerDepth; ++depth) {
    const TwinRecord* up = record_in(read, owner_of(*at));
    if (up == nullptr) return false;
    if (round_trip_record(up->fields) || (up->fields.kind == "Dictionary" &&
                                          one_of(listed_name(up->fields, own_handle(*at)), kRoundTripNames)))
      return true;
    at = &up->fields;
  }
  return false;
}

// The record that the case is about and its side: the DWG read's record where it holds one.
struct Side {
  const RecordFields* record;
  const ReadRecords* read;
  const std::set<Handle>* alone;
  Handle handle;
  bool dwg;
};
Side side_of(const TwinCase& c) {
  if (c.dwg != nullptr) return {c.dwg, c.dwg_read, c.dwg_alone, c.dwg_handle, true};
  return {c.dxf, c.dxf_read, c.dxf_alone, c.dxf_handle, false};
}

// A record held alone that a round-trip record owns (owned_by_round_trip).
bool held_alone_in_round_trip(const TwinCase& c) {
  const Side side = side_of(c);
  return side.record != nullptr && owned_by_round_trip(side.read, *side.record);
}

// A field of two records of which a round-trip record owns one.
bool either_in_round_trip(const TwinCase& c) {
  return (c.dwg != nullptr && owned_by_round_trip(c.dwg_read, *c.dwg)) ||
         (c.dxf != nullptr && owned_by_round_trip(c.dxf_read, *c.dxf));
}

// The type of the record that the DXF file writes under the handle (its 0 group: "INSERT"), or "".
std::string_view dxf_type(const TwinCase& c, Handle handle) {
  const orvane::testing::DxfRecordGroups::Groups* groups =
      c.dxf_groups != nullptr && handle != 0 ? c.dxf_groups->of(handle) : nullptr;
  return groups != nullptr && !groups->empty() && groups->front().first == 0 ? groups->front().second
                                                                             : std::string_view();
}

// Whether the DXF file writes the record of the handle as a proxy.
bool written_as_proxy(const TwinCase& c, Handle handle) {
  const std::string_view type = dxf_type(c, handle);
  return type == "ACAD_PROXY_OBJECT" || type == "ACAD_PROXY_ENTITY";
}

// Whether the DXF file writes the group in the record of the handle.
bool dxf_writes(const TwinCase& c, Handle handle, int32_t code, std::string_view value) {
  const orvane::testing::DxfRecordGroups::Groups* groups =
      c.dxf_groups != nullptr && handle != 0 ? c.dxf_groups->of(handle) : nullptr;
  const auto trimmed = [](std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  };
  return groups != nullptr && std::any_of(groups->begin(), groups->end(), [&](const auto& group) {
           return group.first == code && trimmed(group.second) == value;
         });
}

// The twin in the other read of the record held alone: the record that the other read holds under
// the same handle, else the one that the twin of its dictionary lists under the same name. 0 for none.
Handle twin_of_record_held_alone(const TwinCase& c) {
  const Side side = side_of(c);
  const ReadRecords* other = side.dwg ? c.dxf_read : c.dwg_read;
  if (side.record == nullptr || c.pairs == nullptr) return 0;
  if (record_in(other, side.handle) != nullptr) return side.handle;
  const Handle dictionary = owner_of(*side.record);
  const TwinRecord* listing = record_in(side.read, dictionary);
  if (listing == nullptr || listing->fields.kind != "Dictionary") return 0;
  Handle twin_dictionary = 0;
  if (side.dwg) {
    const auto found = c.pairs->find(dictionary);
    twin_dictionary = found == c.pairs->end() ? 0 : found->second;
  } else {
    for (const auto& [dwg, dxf] : *c.pairs) {
      if (dxf == dictionary) twin_dictionary = dwg;
    }
  }
  const TwinRecord* twin_listing = record_in(other, twin_dictionary);
  if (twin_listing == nullptr) return 0;
  return listed_handle(twin_listing->fields, listed_name(listing->fields, side.handle));
}

// The DXF name of the class of the proxy that the DXF file writes under the handle (its 91 group, a
// number of the file's class list), or "".
std::string_view proxy_class(const TwinCase& c, Handle handle) {
  if (!written_as_proxy(c, handle)) return {};
  for (const auto& [code, value] : *c.dxf_groups->of(handle)) {
    if (code != 91) continue;
    const std::string_view text = std::string_view(value).substr(value.find_first_not_of(' '));
    int64_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    return ec == std::errc() ? c.dxf_groups->class_name(number) : std::string_view();
  }
  return {};
}

// A record held alone that the DXF writes as a proxy while the DWG read holds it as a record of its
// own kind, under one handle or listed under one name by two paired dictionaries: the handles of the
// proxy and of the DWG read's record, when the case is one.
std::optional<std::pair<Handle, const TwinRecord*>> proxy_and_dwg_record(const TwinCase& c) {
  const Side side = side_of(c);
  const Handle twin = twin_of_record_held_alone(c);
  if (twin == 0) return std::nullopt;
  const Handle proxy = side.dwg ? twin : side.handle;
  const TwinRecord* record = record_in(c.dwg_read, side.dwg ? side.handle : twin);
  if (!written_as_proxy(c, proxy) || record == nullptr || record->fields.kind == "ProxyObject" ||
      record->fields.kind == "ProxyEntity")
    return std::nullopt;
  return std::pair{proxy, record};
}

// An object or entity of a class of which the DXF file writes no record of its own (no record of the
// type that the class names), which the DXF writes as a proxy (of that class, or of a class that
// wraps it) and the DWG read holds as a record of its kind (proxy_and_dwg_record).
bool proxy_in_dxf_record_in_dwg(const TwinCase& c) {
  const auto found = proxy_and_dwg_record(c);
  if (!found) return false;
  const std::string_view type = proxy_class(c, found->first);
  return !type.empty() && !c.dxf_groups->writes_type(type);
}

// An extended record that the DXF writes as a proxy of the class XRECORD, while it writes other
// extended records as XRECORD records, and that the DWG read holds as an extended record.
bool extended_record_as_proxy_in_dxf(const TwinCase& c) {
  const auto found = proxy_and_dwg_record(c);
  return found && found->second->fields.kind == "XRecord" && proxy_class(c, found->first) == "XRECORD" &&
         c.dxf_groups->writes_type("XRECORD");
}

// A dictionary entry that names, in the two reads, a record held alone in each: the DWG read's record
// of its kind and the DXF's proxy.
bool entry_names_proxy_in_dxf(const TwinCase& c) {
  if (c.values == nullptr || !c.values->path.ends_with("].handle") || c.dwg_alone == nullptr ||
      c.dxf_alone == nullptr)
    return false;
  const Handle dwg = handle_value(c.values->dwg);
  const Handle dxf = handle_value(c.values->dxf);
  const TwinRecord* record = record_in(c.dwg_read, dwg);
  return c.dwg_alone->contains(dwg) && c.dxf_alone->contains(dxf) && written_as_proxy(c, dxf) &&
         record != nullptr && record->fields.kind != "ProxyObject";
}

// An arc dimension (dimension type 8).
bool arc_dimension(const RecordFields& record) {
  return record.kind == "Dimension" && value_of(record, "dimension_type") == "8";
}

// A table or an arc dimension that the DWG read holds and the DXF writes as an INSERT under the same
// handle.
bool dwg_entity_written_as_insert(const TwinCase& c, Handle handle) {
  const TwinRecord* record = record_in(c.dwg_read, handle);
  return record != nullptr && (record->fields.kind == "Table" || arc_dimension(record->fields)) &&
         dxf_type(c, handle) == "INSERT";
}

// The dimension that an associativity record (DIMASSOC) of the DWG read names; 0 for another record.
Handle associated_dimension(const RecordFields& record) {
  if (record.kind != "AssociativeObject" || value_of(record, "record.object_name") != "\"DIMASSOC\"")
    return 0;
  for (const DumpField& f : record.fields) {
    if (f.path.ends_with(".dimension_handle")) return handle_value(f.value);
  }
  return 0;
}

// The record held alone is one that the DWG read holds as a table or an arc dimension and the DXF
// writes as an INSERT (dwg_entity_written_as_insert), the block that such an INSERT names, which only
// the DXF holds, or the associativity record of such a dimension, under whose handle the DXF writes
// nothing.
bool written_as_insert_in_dxf(const TwinCase& c) {
  const Side side = side_of(c);
  if (side.record == nullptr) return false;
  if (dwg_entity_written_as_insert(c, side.handle)) return true;
  if (side.dwg) {
    const Handle dimension = associated_dimension(*side.record);
    return dimension != 0 && dwg_entity_written_as_insert(c, dimension) && dxf_type(c, side.handle).empty();
  }
  if (side.record->kind != "BlockRecord" || c.dxf_read == nullptr) return false;
  const std::string_view name = value_of(*side.record, "name");
  return std::any_of(c.dxf_read->records.begin(), c.dxf_read->records.end(), [&](const auto& entry) {
    return entry.first.first == "Insert" && value_of(entry.second.fields, "block_name") == name &&
           dwg_entity_written_as_insert(c, entry.first.second);
  });
}

// The DXF record type of the kinds of the DWG read that the DXF of the R13 and R14 examples writes no
// record of, neither as itself nor as a proxy of its class.
constexpr std::pair<std::string_view, std::string_view> kKindsLeftOut[] = {
    {"Layout", "LAYOUT"},
    {"Light", "LIGHT"},
    {"TableStyle", "TABLESTYLE"},
    {"DictionaryWithDefault", "ACDBDICTIONARYWDFLT"},
    {"PlaceHolder", "ACDBPLACEHOLDER"}};

// Whether the DXF file writes no record of the kind: it knows the kind's DXF type (kKindsLeftOut), and
// writes no record of that type and no proxy of a class of that name.
bool dxf_writes_none_of_kind(const TwinCase& c, std::string_view kind) {
  const auto* found = std::find_if(std::begin(kKindsLeftOut), std::end(kKindsLeftOut),
                                   [&](const auto& entry) { return entry.first == kind; });
  if (c.dxf_groups == nullptr || c.dxf_read == nullptr || found == std::end(kKindsLeftOut) ||
      c.dxf_groups->writes_type(found->second))
    return false;
  for (const auto& [key, record] : c.dxf_read->records) {
    if ((key.first == "ProxyObject" || key.first == "ExtendedEntity") &&
        proxy_class(c, key.second) == found->second)
      return false;
  }
  return true;
}

// A record of a kind that the DXF file writes no record of (dxf_writes_none_of_kind), a dictionary
// whose entries all name such records, or the block record of a layout that the DWG read holds alone.
// The DXF writes no record under its handle.
bool kind_the_dxf_writes_none_of(const TwinCase& c) {
  if (c.dwg == nullptr || c.dxf_read == nullptr || c.dwg_read == nullptr ||
      !dxf_type(c, c.dwg_handle).empty())
    return false;
  if (dxf_writes_none_of_kind(c, c.kind)) return true;
  if (c.kind == "Dictionary") {
    bool any = false;
    for (const DumpField& f : c.dwg->fields) {
      if (!f.path.starts_with("entries[") || !f.path.ends_with("].handle")) continue;
      const TwinRecord* entry = record_in(c.dwg_read, handle_value(f.value));
      if (entry == nullptr || !dxf_writes_none_of_kind(c, entry->fields.kind)) return false;
      any = true;
    }
    return any;
  }
  if (c.kind != "BlockRecord" || !dxf_writes_none_of_kind(c, "Layout") || c.dwg_alone == nullptr)
    return false;
  return std::any_of(c.dwg_read->records.begin(), c.dwg_read->records.end(), [&](const auto& entry) {
    return entry.first.first == "Layout" && c.dwg_alone->contains(entry.first.second) &&
           handle_value(value_of(entry.second.fields, "block_record_handle")) == c.dwg_handle;
  });
}

// The extension dictionary of a record that both reads hold, which the DXF read's record has none of
// and under whose handle the DXF writes nothing.
bool extension_dictionary_left_out_of_dxf(const TwinCase& c) {
  if (c.dwg == nullptr || c.dwg_document == nullptr || c.dxf_document == nullptr || c.pairs == nullptr ||
      !dxf_type(c, c.dwg_handle).empty())
    return false;
  const Handle owner = owner_of(*c.dwg);
  const auto twin = c.pairs->find(owner);
  return twin != c.pairs->end() && c.dwg_document->extension_dictionary(owner) == c.dwg_handle &&
         !c.dxf_document->extension_dictionary(twin->second).has_value();
}

bool excused_alone(const TwinCase& c);

// A block record's link to its layout (an extended record "ACAD_LAYOUTSELFREF" of the block record's
// extension dictionary) in a drawing whose DXF writes no layout, under whose handle the DXF writes
// nothing.
bool layout_link_left_out_of_dxf(const TwinCase& c) {
  if (c.dwg == nullptr || c.dwg_document == nullptr || c.dxf_read == nullptr ||
      unquoted(value_of(*c.dwg, "name")) != "ACAD_LAYOUTSELFREF" || !dxf_type(c, c.dwg_handle).empty())
    return false;
  const Handle dictionary = owner_of(*c.dwg);
  const TwinRecord* listing = record_in(c.dwg_read, dictionary);
  const TwinRecord* block = listing != nullptr ? record_in(c.dwg_read, owner_of(listing->fields)) : nullptr;
  return block != nullptr && block->fields.kind == "BlockRecord" &&
         c.dwg_document->extension_dictionary(block->handle) == dictionary &&
         dxf_writes_none_of_kind(c, "Layout");
}

// A record held alone whose owner its read holds alone too, under a row of its own.
bool owned_by_record_held_alone(const TwinCase& c) {
  const Side side = side_of(c);
  if (side.record == nullptr || side.alone == nullptr || c.depth >= kOwnerDepth) return false;
  const Handle owner = owner_of(*side.record);
  const TwinRecord* up = record_in(side.read, owner);
  if (up == nullptr || !side.alone->contains(owner)) return false;
  TwinCase owner_case = c;
  owner_case.kind = up->fields.kind;
  owner_case.dwg_handle = side.dwg ? owner : 0;
  owner_case.dxf_handle = side.dwg ? 0 : owner;
  owner_case.dwg = side.dwg ? &up->fields : nullptr;
  owner_case.dxf = side.dwg ? nullptr : &up->fields;
  owner_case.depth = c.depth + 1;
  return excused_alone(owner_case);
}

// The entities of a block record that the two reads list alike, but for those that one read holds alone.
bool entities_differ_by_records_held_alone(const TwinCase& c) {
  if (c.dwg == nullptr || c.dxf == nullptr || c.pairs == nullptr || c.dwg_alone == nullptr ||
      c.dxf_alone == nullptr)
    return false;
  const auto listed = [](const RecordFields& record, const std::set<Handle>& alone) {
    std::vector<Handle> out;
    for (const DumpField& f : record.fields) {
      if (!f.path.starts_with("entity_handles[")) continue;
      if (const Handle handle = handle_value(f.value); !alone.contains(handle)) out.push_back(handle);
    }
    return out;
  };
  std::vector<Handle> dwg = listed(*c.dwg, *c.dwg_alone);
  const std::vector<Handle> dxf = listed(*c.dxf, *c.dxf_alone);
  for (Handle& handle : dwg) {
    if (const auto twin = c.pairs->find(handle); twin != c.pairs->end()) handle = twin->second;
  }
  return dwg == dxf;
}

// An anonymous block that the two reads name apart: the two names are of the block records of one pair.
bool names_one_block_numbered_apart(const TwinCase& c) {
  if (c.values == nullptr || c.dwg_document == nullptr || c.dxf_document == nullptr || c.pairs == nullptr)
    return false;
  const auto block = [](const Document& document, std::string_view name) -> Handle {
    for (const BlockRecord& record : document.block_records) {
      if (record.name == name) return record.handle;
    }
    return 0;
  };
  const Handle dwg = block(*c.dwg_document, unquoted(c.values->dwg));
  const auto twin = c.pairs->find(dwg);
  return unquoted(c.values->dwg).starts_with('*') && twin != c.pairs->end() &&
         twin->second == block(*c.dxf_document, unquoted(c.values->dxf));
}

// The blocks of extended data of a record: each application's name and the dumped values of its block.
std::vector<std::pair<std::string, std::vector<std::string>>> extended_data_blocks(
    const RecordFields& record) {
  constexpr std::string_view kBlocks = "common.extended_data[";
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const DumpField& f : record.fields) {
    if (!f.path.starts_with(kBlocks)) continue;
    std::size_t index = 0;
    const std::size_t close = f.path.find(']', kBlocks.size());
    std::from_chars(f.path.data() + kBlocks.size(), f.path.data() + close, index);
    if (out.size() <= index) out.resize(index + 1);
    const std::string_view rest = std::string_view(f.path).substr(close + 1);
    if (rest == ".application_name") {
      out[index].first = f.value;
    } else if (rest.starts_with(".values[")) {
      // Each value is an alternative and what it holds: "<0>" "RTLwPs"; the list's length is left out.
      std::size_t value = 0;
      std::from_chars(rest.data() + 8, rest.data() + rest.find(']'), value);
      if (out[index].second.size() <= value) out[index].second.resize(value + 1);
      out[index].second[value] += std::string(rest.substr(rest.find(']') + 1)) + "=" + f.value + ";";
    }
  }
  return out;
}

// The ACAD blocks of extended data in which a release keeps data of its own for the round trip, by the
// text that opens them (an entity of a lightweight polyline, a material, a multiline text's
// properties up to "MTEXTEND").
bool round_trip_extended_data(const std::pair<std::string, std::vector<std::string>>& block) {
  constexpr std::string_view kOpenings[] = {"RTLwPs", "RTMaterial", "MTEXTBEGIN"};
  return block.first == "\"ACAD\"" && !block.second.empty() &&
         std::any_of(std::begin(kOpenings), std::end(kOpenings), [&](std::string_view opening) {
           return block.second.front() == "=alternative 0;<0>=\"" + std::string(opening) + "\";";
         });
}

// The DXF's extended data is the DWG's without its round-trip blocks (round_trip_extended_data).
bool round_trip_extended_data_left_out_of_dxf(const TwinCase& c) {
  if (c.dwg == nullptr || c.dxf == nullptr) return false;
  auto dwg = extended_data_blocks(*c.dwg);
  const auto size = dwg.size();
  std::erase_if(dwg, round_trip_extended_data);
  return dwg.size() < size && dwg == extended_data_blocks(*c.dxf);
}

// The DXF's extended data is the DWG's and a block of the application.
bool dxf_adds_extended_data_of(const TwinCase& c, std::string_view application) {
  if (c.dwg == nullptr || c.dxf == nullptr) return false;
  auto dxf = extended_data_blocks(*c.dxf);
  const auto size = dxf.size();
  std::erase_if(dxf, [&](const auto& block) { return unquoted(block.first) == application; });
  return dxf.size() + 1 == size && dxf == extended_data_blocks(*c.dwg);
}

// The dimension style overrides (the ACAD block that opens with "DSTYLE") of the DXF are those of the
// DWG and overrides of DIMAZIN (79) and DIMADEC (179); a block of those alone stands where the DWG has
// none.
bool dxf_adds_overrides_of_later_variables(const TwinCase& c) {
  if (c.dwg == nullptr || c.dxf == nullptr) return false;
  const auto dwg = extended_data_blocks(*c.dwg);
  auto dxf = extended_data_blocks(*c.dxf);
  bool added = false;
  for (std::size_t i = 0; i < dxf.size(); ++i) {
    std::vector<std::string>& values = dxf[i].second;
    if (dxf[i].first == "\"ACAD\"" && !values.empty() && values.front() == "=alternative 0;<0>=\"DSTYLE\";") {
      for (std::size_t k = 2; k + 1 < values.size();) {
        if (values[k] == "=alternative 12;<12>=79;" || values[k] == "=alternative 12;<12>=179;") {
          values.erase(values.begin() + static_cast<std::ptrdiff_t>(k),
                       values.begin() + static_cast<std::ptrdiff_t>(k + 2));
          added = true;
        } else {
          k += 2;
        }
      }
    }
  }
  std::erase_if(dxf, [](const auto& block) {
    return block.first == "\"ACAD\"" && block.second.size() == 3 &&
           block.second.front() == "=alternative 0;<0>=\"DSTYLE\";";
  });
  return added && dwg == dxf;
}

// A material's advanced value that the DXF read holds at its default (false or 0) because the DXF writes
// the ADVMATERIAL record of the material's extension dictionary as a proxy object.
bool advanced_values_in_a_proxy_in_dxf(const TwinCase& c) {
  if (c.dxf == nullptr || !(holds_dxf(c, "false") || holds_dxf(c, "0"))) return false;
  const TwinRecord* dictionary = record_in(c.dxf_read, handle_value(value_of(*c.dxf, "xdictionary")));
  return dictionary != nullptr && written_as_proxy(c, listed_handle(dictionary->fields, "ADVMATERIAL"));
}

// Proxy graphics of a frame that the DXF draws after a filled polygon of the same points: the DXF's
// entries are the DWG's, and before them a colour (14, 22), the fill set (20) and a polygon (7) of the
// frame's points but its last, which closes it.
bool frame_after_filled_polygon(const TwinCase& c) {
  if (c.values == nullptr) return false;
  const std::vector<int> a = dumped_bytes(c.values->dwg);
  const std::vector<int> b = dumped_bytes(c.values->dxf);
  struct Entry {
    uint32_t type;
    std::vector<int> data;
  };
  const auto entries = [](const std::vector<int>& bytes) -> std::optional<std::vector<Entry>> {
    const auto int32_at = [&bytes](std::size_t at) {
      uint32_t value = 0;
      for (std::size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
      return value;
    };
    if (bytes.size() < 8 || int32_at(0) != bytes.size()) return std::nullopt;
    std::vector<Entry> out;
    std::size_t at = 8;
    for (uint32_t i = int32_at(4); i > 0; --i) {
      if (at + 8 > bytes.size()) return std::nullopt;
      const uint32_t size = int32_at(at);
      if (size < 8 || size > bytes.size() - at) return std::nullopt;
      out.push_back(
          {int32_at(at + 4), std::vector<int>(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                              bytes.begin() + static_cast<std::ptrdiff_t>(at + size))});
      at += size;
    }
    if (at != bytes.size()) return std::nullopt;
    return out;
  };
  const auto dwg = entries(a);
  const auto dxf = entries(b);
  if (!dwg || !dxf || dwg->size() != 1 || (*dwg)[0].type != 6) return false;
  const std::vector<int>& frame = (*dwg)[0].data;  // a count (32 bits) and its points (three doubles)
  if (frame.size() < 4 + 24) return false;
  std::vector<int> polygon = frame;
  polygon.resize(frame.size() - 24);
  uint32_t points = 0;
  for (std::size_t i = 0; i < 4; ++i) points |= static_cast<uint32_t>(frame[i]) << (8 * i);
  --points;
  for (std::size_t i = 0; i < 4; ++i) polygon[i] = static_cast<int>((points >> (8 * i)) & 0xFF);
  bool polygon_seen = false;
  for (std::size_t i = 0; i + 1 < dxf->size(); ++i) {
    const Entry& entry = (*dxf)[i];
    if (entry.type == 7 && entry.data == polygon) {
      polygon_seen = true;
    } else if (entry.type != 14 && entry.type != 22 && entry.type != 20) {
      return false;
    }
  }
  return polygon_seen && dxf->back().type == 6 && dxf->back().data == frame;
}

// What the project accepts as a difference between the two formats.
// clang-format off
const std::vector<TwinRow> kTwinExemptions = {
    // Fields that only one format stores.
    {{"common.raw_extended_data"}, {},
     "only a DWG record keeps its extended data as raw blocks; both reads hold the decoded values"},
    {.fields = {"common.graphics_data"},
     .reason = "proxy graphics that the saving program writes afresh for each file: the same picture, but "
               "for the bytes after the NUL that ends a text of a text entry (its text, font or big font "
               "name), up to the next four-byte boundary, which it leaves as they lay",
     .when = differs_in_text_padding_only},
    {.fields = {"*common.entity_mode"},
     .reason = "the space as a DWG record states it (0 when it names its owner) and as the DXF read "
               "derives it from the owner (1 paper space, 2 model space), which it does for the document's "
               "own entities only (none for the vertices, faces and attributes a record holds)",
     .when = derived_entity_mode},
    {.fields = {"common.entity_mode"}, .kinds = {"Block", "BlockEnd"},
     .reason = "the space of a BLOCK or ENDBLK as its DWG record states it, which the DXF read does not "
               "keep in the block record",
     .when = [](const TwinCase& c) { return holds_dxf(c, "none"); }},
    {{"common.linetype_handle"}, {}, "a DWG record names its linetype by handle; both reads hold the name"},
    {{"dimension_style_handle"}, {"Tolerance"},
     "a DWG record names its dimension style by handle; both reads hold the name"},
    {{"flags"}, {"Dimension"}, "the flags byte of a DWG dimension record, which DXF does not store"},
    {{"origin"}, {"Leader"},
     "the origin a DWG leader record stores (its first vertex); DXF has no group for it"},
    {{"horizontal_width", "vertical_height"}, {"MText"},
     "a DWG record always stores the extents of its text; the DXF files leave out 42 and 43, which are "
     "optional"},
    {{"x_axis_direction"}, {"MText"},
     "the X direction a DWG record stores; the DXF read turns 11/21 (which 24 of these DXF records hold) "
     "into the rotation, which both reads hold, and keeps no direction"},
    {{"viewport_id"}, {"Viewport"}, "only a DXF record stores a viewport's id (69)"},
    {{"insert_count_bytes"}, {"BlockRecord"},
     "the byte a DWG block record stores per referring INSERT before its handles; DXF lists the handles "
     "alone ({BLKREFS 331)"},
    {.fields = {"referenced"}, .kinds = {"VPort", "View", "Ucs"},
     .reason = "the referenced flag (DXF 70 bit 64): a DWG record before R2007 stores it set, one from R2007 "
               "on does not store it (read as set), and the DXF files leave the bit clear",
     .when = [](const TwinCase& c) { return holds(c, "true", "false"); }, .leave_out_of_pairing = true},
    {.fields = {"flags"}, .kinds = {"DimStyle"},
     .reason = "the referenced bit (64) of a dimension style's flags, which a DWG record stores set (one "
               "from R2007 on, read as set) and the DXF files leave clear",
     .bits = 64,
     .when = [](const TwinCase& c) {
       int64_t dwg = 0;
       int64_t dxf = 0;
       return c.values != nullptr && std::from_chars(c.values->dwg.data(), c.values->dwg.data() + c.values->dwg.size(), dwg).ec == std::errc() &&
              std::from_chars(c.values->dxf.data(), c.values->dxf.data() + c.values->dxf.size(), dxf).ec == std::errc() &&
              (dwg & 64) != 0 && (dxf & 64) == 0;
     }},
    {.fields = {"viewport_handle"}, .kinds = {"Layout"},
     .reason = "the model layout's last active viewport, which the DWG of these drawings leaves 0 and their "
               "DXF names (the \"*Active\" viewport record); paper layouts agree",
     .drawings = {"2000_PolyLine2D", "2018_Constraints", "2018_Leader", "sample_2000"},
     .values = {"0"}, .values_in = HeldBy::dwg},
    {.fields = {"reference_point"}, .kinds = {"Solid3D", "Region", "Body"},
     .reason = "the point that the DWG read gives a modeler record of R13 to R2010, which stores none, "
               "from its ACIS data (the centre of its points); DXF has no such point, and the DXF read "
               "holds 0",
     .up_to = DwgVersion::AC1024, .when = [](const TwinCase& c) { return holds_dxf(c, "0"); }},
    {.fields = {"reference_point"}, .kinds = {"Solid3D", "Region", "Body"},
     .reason = "the point that a DWG modeler record of 2013 on stores, the centre of its model's points as "
               "the saving program works it out; DXF has no such point, and the DXF read works the centre "
               "out itself, which lies within the last digits of the working out (1e-14 of its size)",
     .since = DwgVersion::AC1027, .when = same_point_worked_out_apart},
    {.fields = {"common.has_binary_data"}, .kinds = {"Solid3D", "Region", "Body", "Surface"},
     .reason = "a DWG record's flag that its ACIS data lies in the data store", .since = DwgVersion::AC1027},
    {.fields = {"acis.wireframe_present", "acis.point_present", "acis.isoline_count", "acis.end_flag"},
     .kinds = {"Solid3D", "Region", "Body", "Surface"},
     .reason = "the wireframe, point and isoline data that a DWG modeler record stores after its model; "
               "DXF has no groups for them, and the DXF read holds none",
     .when = dxf_holds_default},
    {.fields = {"acis.sat_text", "acis.sab_bytes", "acis.format_version", "acis.is_binary"},
     .kinds = {"Solid3D", "Region", "Body", "Surface"},
     .reason = "one ACIS model in two forms: a DWG record of 2004 to 2010 holds SAB where its DXF writes SAT "
               "text, and the model's header holds the date of its save, which each file holds its own (an "
               "R2000 DXF writes none); written as SAT text without that date, the two models are one",
     .when = one_model_but_its_date},
    {.fields = {"acis.sab_bytes"}, .kinds = {"Solid3D"},
     .reason = "the model of these solids, which the two files hold alike but for the date of its save and "
               "the number that some vertex records hold after their edge (2 in the DWG, 0 or 1 in the "
               "DXF, saved apart); open: what that number counts",
     .drawings = {"example_2018"}, .handles = {0x2E1, 0x37D}, .when = one_model_but_vertex_numbers},
    {.fields = {"lead_value"}, .kinds = {"VisualStyle"},
     .reason = "a DXF visual style of 2013 on writes 3 in group 177, the number of the layout whose typed "
               "property list follows; its DWG record keeps 2",
     .since = DwgVersion::AC1027, .when = [](const TwinCase& c) { return holds(c, "2", "3"); }},
    {.fields = {"spare_values"}, .kinds = {"TableStyle"},
     .reason = "the leading byte, two numbers and handle that only a DWG table style of 2010 on stores",
     .since = DwgVersion::AC1024},
    {.fields = {"rows[].cells[].contents[].value.value_93"}, .kinds = {"Table"},
     .reason = "group 93 of a DXF value block as read, which the DXF read keeps beside the value flags it "
               "sets; a DWG value has no such field",
     .since = DwgVersion::AC1021},
    {.fields = {"value_flags"}, .kinds = {"Table"},
     .reason = "a table's value flags (DXF 90), which a DWG table of 2010 on does not store (its older "
               "records do)",
     .since = DwgVersion::AC1024},
    {.fields = {"shade_plot_dpi"}, .kinds = {"Layout"},
     .reason = "the shade-plot resolution of an R2000 layout, which neither file holds: the DWG read keeps "
               "0, the DXF read its default 300",
     .up_to = DwgVersion::AC1015, .when = [](const TwinCase& c) { return holds(c, "0", "300"); }},
    {.fields = {"*projection"}, .kinds = {"Material"},
     .reason = "a material map's projection, which the DXF files leave out whatever it is, so that the DXF "
               "read has the default 2, and which the DWG of the 2018 drawings holds as 1",
     .since = DwgVersion::AC1032, .when = projection_left_out_of_dxf},
    {.fields = {"rows[].cells[].override_flags"}, .kinds = {"Table"},
     .reason = "bit 18 (0x40000) of a cell's override flags, which a DWG table before 2007 holds and its DXF "
               "cannot: that writes the flags in the 16-bit group 177",
     .up_to = DwgVersion::AC1018, .bits = 0x40000,
     .when = [](const TwinCase& c) { return holds(c, "262144", "0"); }},
    {.fields = {"rows[].cells[].override_flags"}, .kinds = {"Table"},
     .reason = "bit 18 (0x40000) of a cell's override flags, which the DXF of a table of 2010 on writes in "
               "group 91 and its DWG record does not hold: it stores no flags (its formats lie in the table "
               "content)",
     .since = DwgVersion::AC1024, .bits = 0x40000,
     .when = [](const TwinCase& c) { return holds(c, "0", "262144"); }},
    {.fields = {"rows[].cells[].table_content"}, .kinds = {"Table"},
     .reason = "the override record of a cell of a table before 2010, which only a DWG table stores in the "
               "entity; the DXF has the cell's groups",
     .up_to = DwgVersion::AC1021, .values = {"none"}, .values_in = HeldBy::dxf},
    {.fields = {"rows[].cells[].table_content.custom_data[].value.value_93",
                "rows[].cells[].contents[].value.value_93"},
     .kinds = {"TableContent", "Table"},
     .reason = "group 93 of a value block of a DXF table content as read, which the DXF read keeps beside "
               "the value flags it sets; a DWG value has no such field",
     .since = DwgVersion::AC1021},
    {.fields = {"rows[].cells[].table_content.custom_data[].value.flags",
                "rows[].cells[].contents[].value.flags"},
     .kinds = {"TableContent", "Table"},
     .reason = "a value's flags, which the DWG of this drawing holds 0 where its DXF writes 2, 5 or 6 (group "
               "93); the DWGs of 2007 to 2013 hold the flags their DXF twins write",
     .drawings = {"example_2018"}, .values = {"0"}, .values_in = HeldBy::dwg},
    {.fields = {"rows[].cells[].contents[].value.value_text"}, .kinds = {"TableContent", "Table"},
     .reason = "a value's text as formatted (302), which the DXF of this drawing holds and its DWG holds "
               "empty",
     .drawings = {"example_2018"}, .values = {"\"\""}, .values_in = HeldBy::dwg},
    // A table of 2010 on: its DXF keeps the table content and the geometry of its cells in objects
    // apart, which the table of the DXF read takes its content and geometry from (rows[].cells[].shown_text
    // compares what each cell shows of the older value block its DXF also writes).
    {.fields = {"rows[].cells[].table_content.geometry_flags", "rows[].cells[].table_content.width_with_gap",
                "rows[].cells[].table_content.height_with_gap", "rows[].cells[].table_content.geometry",
                "rows[].cells[].table_content.geometries", "rows[].cells[].contents[].geometry"},
     .kinds = {"Table"},
     .reason = "the geometry of 165 of the 180 cells of this table (all but its first row and the first cell "
               "of the six rows after it), which its DWG record does not hold: each has a geometry value of "
               "0, but for the first cell of the eighth row, whose one geometry has no flags, sizes or "
               "top-left offset; the TABLEGEOMETRY of both files holds the geometry of every cell, as the "
               "DWG records of the drawing's older saves do in their cells",
     .drawings = {"example_2018"}, .handles = {0x4F2},
     .when = [](const TwinCase& c) { return c.values != nullptr && c.values->dwg == "0"; }},
    {.fields = {"rows[].cells[].table_content.custom_data"}, .kinds = {"Table"},
     .reason = "the custom data of each cell (its round-trip checksum), which the table records of these "
               "drawings do not store (each cell's count is 0, and the record reads to its last bit), while "
               "their TABLECONTENT, which both reads hold alike, does",
     .drawings = {"example_2010", "example_2013"},
     .when = [](const TwinCase& c) { return holds(c, "0 items", "1 items"); }},
    {.fields = {"rows[].cells[].contents[].value.flags", "rows[].cells[].contents[].value.data_type",
                "rows[].cells[].contents[].value.value_kind", "rows[].cells[].contents[].data_type",
                "rows[].cells[].contents[].alignment"},
     .kinds = {"Table"},
     .reason = "the content of one cell (row 8, column 1) of this table: the DWG read holds flags 7, data "
               "types 0 and alignment 0, where the TABLECONTENT of both files holds 5, 512 and 1; open: "
               "which field of the table record the DWG read takes them from",
     .drawings = {"example_2010", "example_2013"}, .handles = {0x4F2}, .when = eighth_row_first_cell},
    {.fields = {"rows[].cells[].contents"}, .kinds = {"Table"},
     .reason = "the empty cells of this table, which the DWG read holds with one empty content each, while "
               "the TABLECONTENT of both files holds none; open: whether the table record stores them",
     .drawings = {"example_2018"}, .handles = {0x4F2},
     .when = [](const TwinCase& c) { return holds(c, "1 items", "0 items"); }},
    // One curve, one block, one name in two forms.
    {.fields = {"control_points", "knots", "planar", "knot_tolerance", "control_point_tolerance"},
     .kinds = {"Spline"},
     .reason = "a fit spline: its DWG record keeps the fit points alone, its DXF record the control points "
               "and knots too, with their tolerances (the planar flag is a bit of that form)",
     .when = fit_points_alone},
    {.fields = {"spline_flags"}, .kinds = {"Spline"},
     .reason = "the flags word a DWG spline record stores from 2013 on", .since = DwgVersion::AC1027},
    {.fields = {"clip_boundary"}, .kinds = {"RasterImage", "Wipeout"},
     .reason = "a polygonal clip boundary: the DXF record repeats its first point at its end, the DWG record "
               "does not",
     .when = first_point_again},
    {.fields = {"name"}, .kinds = {"BlockRecord", "Block"},
     .reason = "an anonymous block (\"*Paper_Space\", \"*D\", \"*U\"...), its record and its BLOCK: its DWG "
               "record stores the name without the number its DXF name carries, and the DWG read numbers the "
               "repeats from 0 in file order",
     .where = anonymous_block},
    {.fields = {"block_name"}, .kinds = {"Dimension", "Table"},
     .reason = "an anonymous block: its DWG block record is named \"*D\" or \"*T\" without the number its "
               "DXF name carries",
     .where = anonymous_block},
    {{"name", "shape_number", "style_handle"}, {"Shape"},
     "a shape: a DWG record names it by number and shape file, DXF by name"},
    {{"cell_styles[].text_style_handle"}, {"TableStyle"},
     "a DWG table style names a row's text style by handle; both reads hold the name"},
    {.fields = {"*alignment_point.z"}, .kinds = {"AttributeDefinition", "Insert"},
     .reason = "the alignment point of an attribute aligned at its insertion point: the DWG record stores "
               "one elevation for both points, so that its alignment point lies at the elevation, while its "
               "DXF record writes no 11/21/31 and the DXF read has 0",
     .where = aligned_at_insertion, .when = alignment_at_insertion_elevation},
    // Records of a drawing that the saving program keeps in one file only or numbers apart.
    {.fields = {"name"}, .kinds = {"XRecord"},
     .reason = "a schema record of the drawing's data storage: the saving program names it by the address at "
               "which it held the record, another at each save",
     .where = data_storage_record},
    {.fields = {"entries"}, .kinds = {"Dictionary"},
     .reason = "the dictionary of the data storage's schema records, which lists them by address (above)",
     .where = data_storage_record},
    {.fields = {"*xdictionary", "render.xdictionary_handle"},
     .reason = "an extension dictionary that one file keeps and the other does not: it holds round-trip "
               "records, a layout's thumbnail or nothing (the records of the rows below)",
     .values = {"none"}},
    {.fields = {"entries"}, .kinds = {"Dictionary"},
     .reason = "an entry without a name or a record (handle 0), which a DWG dictionary keeps and its DXF "
               "leaves out",
     .values = {"\"\"", "0"}, .values_in = HeldBy::dwg},
    {.fields = {"entries"}, .kinds = {"Dictionary"},
     .reason = "an entry that one file's dictionary lists and the other's does not: the record it names is "
               "one that only that file holds (the rows below)",
     .values = {"(absent)"}, .when = names_a_record_held_alone},
    {.fields = {"hard_owned_names"}, .kinds = {"Dictionary"},
     .reason = "the names of the entries a dictionary owns hard, which differ by entries that one file's "
               "dictionary lists alone (the row above)",
     .when = hard_owned_names_differ_by_entries_held_alone},
    {.fields = {"hard_owned_names"}, .kinds = {"Dictionary"},
     .reason = "the entry of a dictionary of round-trip records (ACAD_XREC_ROUNDTRIP, ACAD_MTEXT_RT), which "
               "the DXF of the R13 example, saved apart, writes hard-owned (360) while its DWG does not mark "
               "it so: the DWG dictionary has no extended data \"TREAT_AS_HARD\" and names the entry by no "
               "hard-owner reference",
     .drawings = {"example_r13"}, .since = DwgVersion::AC1012, .up_to = DwgVersion::AC1012,
     .when = round_trip_entries_hard_in_dxf_alone},
    {.fields = {"entries", "references"}, .kinds = {"XRecord"},
     .reason = "a round-trip record: each file keeps what its own format cannot hold elsewhere, so that the "
               "two hold other values (the DWG of an R2000 drawing names a viewport's sun, which its DXF "
               "leaves out)",
     .where = round_trip_record},
    {.fields = {"entries[].value<1>"}, .kinds = {"XRecord"},
     .reason = "the time spent in the drawing (40) and the date of its last save (42), which the drawing's "
               "properties hold and which grow between the two saves of one drawing",
     .when = time_spent_or_last_save},
    {.fields = {"entries[].value<1>"}, .kinds = {"XRecord"},
     .reason = "the date the drawing was created (41), among its properties: its DXF, saved apart, holds "
               "it in universal time, five and a half hours before the local time its DWG holds",
     .drawings = {"2000_PolyLine3D"}, .when = created_five_and_a_half_hours_earlier_in_dxf},
    {.fields = {"entries[].value<0>"}, .kinds = {"XRecord"},
     .reason = "the name and release of the program that saved each file: the DXF was saved apart",
     .drawings = kResavedDxf, .where = previous_product},
    {.fields = {"(record)"}, .kinds = {"XRecord", "Dictionary", "IndexObject"},
     .reason = "a round-trip record (or its dictionary): the saving program keeps in each file what that "
               "file's format cannot hold elsewhere, each file its own set",
     .where = round_trip_record},
    {.fields = {"(record)"}, .kinds = {"XRecord", "Dictionary"},
     .reason = "the thumbnail picture of a layout, which the DWG keeps and its DXF leaves out",
     .where = layout_thumbnail, .alone_in = HeldBy::dwg},
    {.fields = {"(record)"}, .kinds = {"XRecord", "Dictionary"},
     .reason = "the drawing's data storage (its schema records and their dictionaries), which its DWG keeps "
               "and its DXF, saved apart, leaves out",
     .drawings = {"example_2000", "example_r13", "example_r14"}, .where = data_storage_record,
     .alone_in = HeldBy::dwg},
    {.fields = {"(record)"}, .kinds = {"XRecord"},
     .reason = "a schema of the drawing's data storage (\"AcDb3DSolid_ASM_Data\") that its DXF, saved apart, "
               "holds beside the five its DWG holds too",
     .drawings = {"2000_PolyLine3D"}, .handles = {0x2A6}, .where = data_storage_record,
     .alone_in = HeldBy::dxf},
    {.fields = {"(record)"}, .kinds = {"Dictionary"},
     .reason = "an empty dictionary (the extension dictionary of the record that owns it, or the record list "
               "of the data storage) that the DWG keeps and its DXF leaves out",
     .alone_in = HeldBy::dwg, .when = empty_extension_dictionary_or_record_list},
    {.fields = {"(record)"}, .kinds = {"ExtendedObject"},
     .reason = "the sun that the round-trip record of a viewport names in the DWG of an R13 to R2004 drawing "
               "saved by a later release, which the DXF of that version leaves out",
     .where = viewport_sun, .up_to = DwgVersion::AC1018, .alone_in = HeldBy::dwg,
     .when = [](const TwinCase& c) { return dxf_type(c, c.dwg_handle).empty(); }},
    {.fields = {"(record)"}, .kinds = {"DynamicBlockObject"},
     .reason = "the history of a body (its sweep, evaluation graph and history) that the DWG of an R2000 or "
               "R2004 drawing saved by a later release keeps, which the DXF of that version leaves out",
     .where = body_history, .since = DwgVersion::AC1015, .up_to = DwgVersion::AC1018, .alone_in = HeldBy::dwg,
     .when = [](const TwinCase& c) { return dxf_type(c, c.dwg_handle).empty(); }},
    {.fields = {"(record)"}, .kinds = {"AppId"},
     .reason = "application ids that the DWG of this drawing registers and nothing uses (no record names "
               "them, and its DXF holds no extended data of theirs), which its DXF leaves out "
               "(\"ACAD_MLEADERVER\", \"ACAD_OBJECT_CHANGE_GUID\", \"AcAecLayerStandard\")",
     .drawings = {"example_2018"}, .handles = {0x8E8, 0x8F1, 0x9A9}, .alone_in = HeldBy::dwg},
    {.fields = {"(record)"},
     .kinds = {"AppId", "Dictionary", "DictionaryVar", "ExtendedObject", "IndexObject", "MLeaderStyle",
               "Material", "Scale", "TableStyle", "VisualStyle", "XRecord"},
     .reason = "an R2000 DXF written by a later release: it holds what that release puts in a new drawing "
               "(scales, visual styles, materials, a multileader and a table style, their dictionaries, "
               "variables and round-trip records), which the R2000 DWG does not",
     .drawings = {"sample_2000"}, .alone_in = HeldBy::dxf},
    // Records that the DWG read holds in forms of their own, compared in the DXF read's form
    // (testing/twin_forms.h): what a DWG form holds that the DXF form has no member for, and what the two
    // forms of a record hold apart.
    {{"dwg.version"}, {"AssociativeObject"},
     "the version of the file, which the DWG form of a record of the associative framework keeps in each "
     "record; the DXF read keeps it for the document alone"},
    {{"record.value<41>.settings_size", "record.value<41>.settings"}, {"ExtendedObject"},
     "the named settings of another application's document options (CSACDOCUMENTOPTIONS) and their size, "
     "which its DWG record stores and its DXF object, which has no groups of its own, does not"},
    {.fields = {"record.data<3>.subent_text", "dwg.record.value<2>.int_a"}, .kinds = {"AssociativeObject"},
     .reason = "the class of a geometry dependency's ASM-based subentity, which a DWG record of 2013 on "
               "stores as a bit and a number (5) where an older record and the DXF hold its name (1 "
               "\"AcDbAssocAsmBasedEntityPersSubentId\"): the DWG read holds the number and no name",
     .since = DwgVersion::AC1027, .when = asm_subentity_named_in_dxf_alone},
    {{"*expr.dwg_only_number"}, {"DynamicBlockObject"},
     "the first number of an evaluation expression, which its DWG record stores and DXF has no group for"},
    {.fields = {"*expr.value_code"}, .kinds = {"DynamicBlockObject"},
     .reason = "an expression without a value: its DWG record stores the value type -9999 and no value, its "
               "DXF writes neither, and the DXF read holds 0",
     .when = [](const TwinCase& c) { return holds(c, "-9999", "0"); }},
    {.fields = {"render.kind<33>", "render.kind<34>.colors"}, .kinds = {"ExtendedObject"},
     .reason = "the colours of a section or detail view style, which an R2000 DXF does not write (62): the "
               "DXF read holds its default, ByBlock",
     .up_to = DwgVersion::AC1015, .when = dxf_holds_by_block},
    {.fields = {"text_bits"}, .kinds = {"ProxyObject"},
     .reason = "the bits of a DWG proxy record's own text stream, which DXF does not have",
     .when = [](const TwinCase& c) {
       return c.dxf != nullptr && value_of(*c.dxf, "text_bits.bit_count") == "0";
     }},
    {.fields = {"text"}, .kinds = {"ProxyObject"},
     .reason = "the text a DWG proxy record of R2004 on holds before its format (\"cn:\" and the class "
               "name); DXF has none",
     .since = DwgVersion::AC1018, .when = [](const TwinCase& c) { return holds_dxf(c, "\"\""); }},
    {{"dxf_normal"}, {"Material"}, "the DXF form of a material's normal map, which only the DXF read fills"},
    {.fields = {"dwg.first_number", "dwg.rest"}, .kinds = {"UnknownObject"},
     .reason = "the first number of a print configuration that a dictionary owns (LAYOUTPRINTCONFIG) and the "
               "bits of its record after its two numbers (a count and that many bytes), which its DWG record "
               "holds and its DXF does not write (it writes the second number alone, 93)",
     .values = {"(absent)"}, .values_in = HeldBy::dxf},
    {{"pairs"}, {"SortEntitiesTable"}, "the DXF groups of the record, which only the DXF read keeps"},
    {.fields = {"data"}, .kinds = {"ProxyObject"},
     .reason = "a proxy object whose DXF writes its data as the object's own groups (70 1), where its DWG "
               "record holds bits: the DXF reader does not turn those groups into bits and says so in a "
               "note, and the DXF read holds no data",
     .when = proxy_groups_dropped},
    // A fault whose cause is not settled.
    {.fields = {"record.data<13>.flag_296"}, .kinds = {"DynamicBlockObject"},
     .reason = "the last option flag of the sweep of these drawings' solid history: its DWG record reads 0 "
               "where the DXF writes 296 = 1, while the record otherwise reads to its last bit; which bit "
               "holds it is not settled",
     .drawings = {"example_2007", "example_2010", "example_2013", "example_2018"}, .handles = {0x2E2}},
    {{"plot_setting_groups"}, {"Layout"},
     "the DXF groups of the plot settings, which only the DXF read keeps"},
    {{"groups"}, {"TableStyle"}, "the DXF groups of the record, which only the DXF read keeps"},
    // A format gap of one version.
    {.fields = {"text_height", "text_width"}, .kinds = {"Leader"},
     .reason = "the text box of a leader, which a DWG record stores up to R2007 only: the DWG read of a "
               "later record keeps the defaults where the DXF writes 40 and 41",
     .since = DwgVersion::AC1024},
    // Numbers that a DXF read works out from the digits written, or whose digits a DXF writes more than a
    // unit off.
    {.fields = {"direction"}, .kinds = {"Ray"},
     .reason = "the direction of a ray or a construction line, which its DWG record holds off unit length in "
               "its last bits (0.9999999999999999): its DXF writes it divided by its length (11, 21, 31, to "
               "their digits, which the DXF of the examples of 2000 to 2018 writes up to 1.6 units off, see "
               "below) and the DXF read divides what it reads by its length again",
     .when = direction_written_as_unit_vector},
    {.fields = {"rotation"}, .kinds = {"MText"},
     .reason = "the rotation of a multiline text whose DXF writes its X direction (11, 21): each read works "
               "it out as the angle of that direction (atan2), the DXF read from the digits written, which "
               "the DXF of these drawings writes up to 1.6 units of their 16th digit off (the row below); "
               "the two lie within the last bits of the working out",
     .drawings = kSixteenthDigitOff, .when = rotation_of_written_direction},
    {.fields = {"*"},
     .reason = "a number whose 16th digit the DXF of these drawings writes more than one unit, and at most "
               "1.6 units, off the number its DWG holds (9471.2325206174 written 9471.232520617398): the "
               "program that saved them errs so in the last digit it writes",
     .drawings = kSixteenthDigitOff, .when = written_up_to_1_6_units_off},
    // Values that the saving program writes apart in the two files of a drawing, or records of drawings
    // whose two files were saved apart.
    {.fields = {"normal.z"}, .kinds = {"Ellipse"},
     .reason = "the normal of this ellipse, whose z its R14 DWG holds one bit short of 1 "
               "(0.9999999999999999) and its DXF, saved apart, writes as 1.0",
     .drawings = {"example_r14"}, .handles = {0x170},
     .when = [](const TwinCase& c) {
       const auto numbers = numbers_of(c);
       return numbers && numbers->first == std::nextafter(1.0, 0.0) && numbers->second == 1.0;
     }},
    {.fields = {"common.layer", "common.extended_data"}, .kinds = {"Leader"},
     .reason = "its layer \"0 @ 1\" and the annotative data that go with it are of its DXF file only: saved "
               "apart",
     .drawings = {"2018_Leader"}, .handles = {0x72E}},
    {.fields = {"(record)"}, .kinds = {"Layer", "Dictionary", "XRecord", "AppId"},
     .reason = "the layer \"0 @ 1\", its extension dictionary and record (ASDK_XREC_ANNO_SCALE_INFO) and its "
               "application id are of its DXF file only: saved apart",
     .drawings = {"2018_Leader"}, .handles = {0x9EC, 0x9ED, 0x9EE, 0x9EF}, .alone_in = HeldBy::dxf},
    {.fields = {"*"}, .kinds = {"Helix"},
     .reason = "its DXF was written by a later release (its release numbers) with another fit of the same "
               "helix",
     .drawings = {"2007_Helix"}, .handles = {0x1BF}},
    {.fields = {"text"}, .kinds = {"Dimension"},
     .reason = "its user text is a space in the DWG and empty in the DXF: saved apart",
     .drawings = {"2000_entities-2d", "2000_entities-3d"}, .handles = {0x45}},
    {.fields = {"cell_styles[].fill_color"}, .kinds = {"TableStyle"},
     .reason = "the fill colour of a table style whose fills are off, which the saving program writes apart "
               "in the two files (7 in one, ByEntity in the other)",
     .where = fills_off},
    {.fields = {"summary_values"}, .kinds = {"VisualStyle"},
     .reason = "two settings of built-in visual styles that the saving program wrote apart in the two files "
               "of many drawings: the second summary value of \"Realistic\" (2 in the DWG, 3 in the DXF) and "
               "the sixth of \"Shaded with edges\" (10 and 2); from R2010 on the same values stand in the "
               "compared properties",
     .where = realistic_or_shaded_with_edges},
    {.fields = {"properties"}, .kinds = {"VisualStyle"},
     .reason = "the second property of \"Realistic\" is 2 in the DWG and 3 in the DXF: saved apart",
     .drawings = {"example_2018"}, .handles = {0x28B}},
    {.fields = {"view_height", "aspect_ratio", "view_center"}, .kinds = {"VPort"},
     .reason = "the *Active viewport's view, which the saving program takes from its window at each save: "
               "the DXF of these drawings shows the same view from a window of another shape (the same width "
               "and lower edge, or the same height and left edge), its centre worked out again to its last "
               "digits",
     .drawings = {"2007_Arc", "2007_ConstructionLine", "2007_Donut", "2007_Ellipse", "2007_Helix",
                  "2007_Line", "2007_Polygon", "2007_Polyline", "2007_RAY", "2007_Text", "2007_circle",
                  "example_2000", "example_2018", "sample_2000"},
     .where = active_viewport, .when = same_view_another_window},
    {.fields = {"xref_path"}, .kinds = {"BlockRecord", "Block"},
     .reason = "its DXF writes each block's own name in the BLOCK's group 1, the path of an external "
               "reference; the DWG holds none",
     .drawings = {"2000_PolyLine2D"}},
    {.fields = {"insert_handles"}, .kinds = {"BlockRecord"},
     .reason = "the two INSERTs of its block are listed in the other order in its DXF",
     .drawings = {"example_2018"}, .handles = {0x17D}},
    {.fields = {"*"},
     .reason = "a number that the DXF of this drawing writes with six decimals (25.4 for the 25.3999996185 "
               "its DWG holds): the DWG's number so rounded",
     .drawings = {"2000_PolyLine2D"}, .when = dxf_holds_six_decimals},
    {.fields = {"spare_settings"}, .kinds = {"MLeaderStyle"},
     .reason = "its DWG sets the annotative flag and clears the property override, its R2000 DXF the other "
               "way round (296 0, 295 1)",
     .drawings = {"2000_PolyLine2D"}, .handles = {0x13B}},
    // Records that go with others, wherever a row explains those.
    {.fields = {"(record)"},
     .reason = "a record that a round-trip record owns, directly or through the records it owns (a record "
               "that a dictionary lists under a round-trip name counts as one): the saving program keeps in "
               "each file the round-trip data that its format needs, each file its own",
     .when = held_alone_in_round_trip},
    {.fields = {"entries", "references"}, .kinds = {"XRecord"},
     .reason = "an extended record that a round-trip record owns (the row above): each file keeps its own "
               "values",
     .when = either_in_round_trip},
    {.fields = {"(record)"},
     .reason = "a record that a record held alone by the same read owns (an extension dictionary and what "
               "it holds, the entities, BLOCK and ENDBLK of a block): it goes with its owner, whose row says "
               "why",
     .when = owned_by_record_held_alone},
    {.fields = {"entity_handles"}, .kinds = {"BlockRecord"},
     .reason = "the entities of a block, which differ by those that one read holds alone (the rows of those "
               "records say why)",
     .when = entities_differ_by_records_held_alone},
    {.fields = {"block_name"}, .kinds = {"Insert"},
     .reason = "an anonymous block that the two files number apart: the two names are those of one block "
               "(its two block records are a pair)",
     .when = names_one_block_numbered_apart},
    {.fields = {"common.extended_data"},
     .reason = "ACAD extended data in which a DWG saved in an older format keeps a later release's data for "
               "the round trip (an entity of a lightweight polyline \"RTLwPs\", a material \"RTMaterial\", "
               "the properties of a multiline text from \"MTEXTBEGIN\" to \"MTEXTEND\"); its DXF holds none",
     .when = round_trip_extended_data_left_out_of_dxf},
    // The R13 and R14 examples: a later release saved both their files in those formats ($ACADVER AC1012
    // and AC1014), the DWG keeping that release's data as records of their classes and as round-trip
    // records, the DXF, saved apart, in forms of its own.
    {.fields = {"(record)"},
     .reason = "an object or entity of a class that the R13 or R14 DXF, saved apart, writes no record of its "
               "own for (the class's DXF name is the type of none of its records): the DWG holds it as its "
               "class's record, the DXF as a proxy (ACAD_PROXY_OBJECT, ACAD_PROXY_ENTITY) of that class or "
               "of a class that wraps it, under the same handle or under the same name in the twin of its "
               "dictionary",
     .drawings = {"example_r13", "example_r14"}, .when = proxy_in_dxf_record_in_dwg},
    {.fields = {"(record)"}, .kinds = {"XRecord", "ProxyObject"},
     .reason = "an extended record (ADSK_XREC_LAYER_RECONCILED, ADVMATERIAL) that the R13 or R14 DXF, saved "
               "apart, writes as a proxy object of the class XRECORD, while it writes its other extended "
               "records as XRECORD records: the DWG holds it as an extended record, the DXF read as a proxy",
     .drawings = {"example_r13", "example_r14"}, .when = extended_record_as_proxy_in_dxf},
    {.fields = {"entries"}, .kinds = {"Dictionary"},
     .reason = "an entry that names such a record (the two rows above) in its two forms, numbered apart: the "
               "DWG's record of its kind and the DXF's proxy",
     .drawings = {"example_r13", "example_r14"}, .when = entry_names_proxy_in_dxf},
    {.fields = {"(record)"},
     .reason = "a table or an arc dimension, which the R13 or R14 DXF, saved apart, writes as an INSERT under "
               "the same handle, the block that such an INSERT names where the DXF makes one for it, and the "
               "associativity record (DIMASSOC) of such a dimension, which the DXF leaves out",
     .drawings = {"example_r13", "example_r14"}, .when = written_as_insert_in_dxf},
    {.fields = {"owner"}, .kinds = {"Dictionary"},
     .reason = "the extension dictionary of a table that the R13 or R14 DXF, saved apart, writes as an "
               "INSERT (the row above): the DXF gives the dictionary another owner",
     .drawings = {"example_r13", "example_r14"},
     .when = [](const TwinCase& c) {
       const Handle owner = c.values != nullptr ? handle_value(c.values->dwg) : 0;
       const TwinRecord* table = record_in(c.dwg_read, owner);
       return table != nullptr && table->fields.kind == "Table" && dwg_entity_written_as_insert(c, owner);
     }},
    {.fields = {"(record)"},
     .kinds = {"Layout", "Light", "TableStyle", "DictionaryWithDefault", "PlaceHolder", "Dictionary", "BlockRecord"},
     .reason = "records of kinds that the R13 or R14 DXF, saved apart, writes none of, neither as their own "
               "records nor as proxies (layouts and the paper space block of one, a light, a table style, the "
               "dictionary of plot style names and its place holder), and a dictionary of such records: the "
               "DXF writes no record under their handles",
     .drawings = {"example_r13", "example_r14"}, .alone_in = HeldBy::dwg, .when = kind_the_dxf_writes_none_of},
    {.fields = {"(record)"}, .kinds = {"Dictionary"},
     .reason = "the extension dictionary of a record that both files hold, which the R13 or R14 DXF, saved "
               "apart, leaves out with what it holds (a later release's records: a block record's link to its "
               "layout)",
     .drawings = {"example_r13", "example_r14"}, .alone_in = HeldBy::dwg,
     .when = extension_dictionary_left_out_of_dxf},
    {.fields = {"common.extended_data"}, .kinds = {"Dimension"},
     .reason = "the dimension style overrides of a dimension (the ACAD extended data that opens with "
               "\"DSTYLE\"), to which the R13 or R14 DXF, saved apart, adds overrides of DIMAZIN (79) and "
               "DIMADEC (179), variables that R13 and R14 do not have",
     .drawings = {"example_r13", "example_r14"}, .when = dxf_adds_overrides_of_later_variables},
    {.fields = {"common.extended_data"}, .kinds = {"Solid3D"},
     .reason = "the change mark (ACAD_OBJECT_CHANGE_GUID) that the R13 or R14 DXF, saved apart, gives a solid "
               "and the DWG does not",
     .drawings = {"example_r13", "example_r14"},
     .when = [](const TwinCase& c) { return dxf_adds_extended_data_of(c, "ACAD_OBJECT_CHANGE_GUID"); }},
    {.fields = {"acis.sat_text"}, .kinds = {"Solid3D", "Region", "Body"},
     .reason = "the model of a solid, which the R13 or R14 DXF, saved apart, writes with its logicals as numbers "
               "(0 and 1) where the DWG writes them as words (forward, double, out, I, F), its records' names "
               "in lower case and the directions of its straight curves to twelve decimals; one model, but "
               "for the number that some vertex records hold after their edge (as in the 2018 example "
               "above)",
     .drawings = {"example_r13", "example_r14"}, .when = one_model_in_two_forms},
    {.fields = {"(record)"}, .kinds = {"XRecord"},
     .reason = "a block record's link to its layout (ACAD_LAYOUTSELFREF in the block record's extension "
               "dictionary), which the R13 or R14 DWG keeps for the round trip of its layouts and the R13 or "
               "R14 DXF, saved apart, which writes no layouts, leaves out",
     .drawings = {"example_r13", "example_r14"}, .alone_in = HeldBy::dwg,
     .when = layout_link_left_out_of_dxf},
    {.fields = {"common.graphics_data"}, .kinds = {"Wipeout"},
     .reason = "the proxy graphics of a wipeout, which the two files, saved apart, draw in two ways: the DWG "
               "its frame, the DXF the same frame after a filled polygon of its points (and their colours)",
     .drawings = {"example_r13", "example_r14"}, .when = frame_after_filled_polygon},
    {.fields = {"two_sided", "value_270", "value_271", "value_272", "value_273", "has_advanced_values"},
     .kinds = {"Material"},
     .reason = "a material's advanced values, which the DWG read takes from the ADVMATERIAL record of its "
               "extension dictionary, while the R13 or R14 DXF, saved apart, writes that record as a proxy "
               "object: the DXF read holds the defaults",
     .drawings = {"example_r13", "example_r14"}, .when = advanced_values_in_a_proxy_in_dxf},
    {.fields = {"anonymous"}, .kinds = {"BlockRecord"},
     .reason = "the model space block record, which the R13 or R14 DXF, saved apart, names \"*U\" (the name of "
               "an anonymous block) and gives its name \"*MODEL_SPACE\" in extended data: the DXF read takes "
               "it for anonymous",
     .drawings = {"example_r13", "example_r14"},
     .when = [](const TwinCase& c) {
       return holds(c, "false", "true") && dxf_writes(c, c.dxf_handle, 2, "*U");
     }},
    {.fields = {"name"}, .kinds = {"AppId"},
     .reason = "an application id whose name the R13 or R14 DXF, saved apart, writes cut short",
     .drawings = {"example_r13", "example_r14"},
     .when = [](const TwinCase& c) {
       if (c.values == nullptr) return false;
       const std::string_view dwg = unquoted(c.values->dwg);
       const std::string_view dxf = unquoted(c.values->dxf);
       return dxf.size() < dwg.size() && dwg.starts_with(dxf);
     }},
    {.fields = {"text_height", "dimension_gap"}, .kinds = {"Tolerance"},
     .reason = "the text height and gap that an R13 or R14 DWG tolerance stores and DXF has no group for: "
               "the DXF read holds the defaults 0.18 and 0.09",
     .up_to = DwgVersion::AC1014,
     .when = [](const TwinCase& c) {
       return c.values != nullptr && holds_dxf(c, c.values->path == "text_height" ? "0.18" : "0.09");
     }},
};
// clang-format on

// The text each cell of a table shows (the texts of its contents' values, in order, quoted as the
// dump quotes a text), added as the field rows[].cells[].shown_text: the two formats keep the cells
// of a table of 2010 on in two forms, and this is what both must agree on.
void add_shown_texts(const Table& table, RecordFields& fields) {
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (std::size_t c = 0; c < table.rows[r].cells.size(); ++c) {
      std::string shown = "\"";
      for (const TableCellContent& content : table.rows[r].cells[c].contents) {
        for (const char ch : content.value.text) {
          if (ch == '"' || ch == '\\') shown += '\\';
          shown += ch;
        }
      }
      shown += '"';
      fields.fields.push_back(
          DumpField{"rows[" + std::to_string(r) + "].cells[" + std::to_string(c) + "].shown_text",
                    std::move(shown),
                    {},
                    false});
    }
  }
}

// A name as a list position of a path: upper-cased (the drawing's names do not differ by case alone),
// and the characters that would end the position or split the path replaced.
std::string position_name(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 'a' + 'A');
    } else if (c == '[' || c == ']' || c == '.' || c == '<') {
      out += '_';
    } else {
      out += c;
    }
  }
  return out;
}

// A dictionary maps names to records, and the two files list its entries in orders of their own: the
// entries become positions named by their names ("entries[ACAD_GROUP].handle", which the table names
// as "entries[].handle"), so that the comparison and the pairing take them by name, each entry that
// one read holds alone a difference of its own (the list's length is left out), and the names of the
// hard-owned entries are sorted.
void key_entries_by_name(RecordFields& fields) {
  std::erase_if(fields.fields, [](const DumpField& f) { return f.path == "entries"; });
  std::map<std::string, std::size_t> seen;
  std::map<std::string, std::string> renamed;  // "entries[3]" -> "entries[ACAD_GROUP]"
  for (const DumpField& f : fields.fields) {
    if (!f.path.starts_with("entries[") || !f.path.ends_with("].name")) continue;
    std::string name = position_name(f.value.size() >= 2 ? f.value.substr(1, f.value.size() - 2) : f.value);
    if (const std::size_t repeat = seen[name]++; repeat > 0) name += "#" + std::to_string(repeat + 1);
    renamed.emplace(f.path.substr(0, f.path.size() - 5), "entries[" + name + "]");
  }
  std::vector<std::string> hard_owned;
  for (DumpField& f : fields.fields) {
    if (f.path.starts_with("hard_owned_names[")) hard_owned.push_back(f.value);
    if (!f.path.starts_with("entries[")) continue;
    const std::size_t close = f.path.find(']');
    const auto found = renamed.find(f.path.substr(0, close + 1));
    if (found != renamed.end()) f.path = found->second + f.path.substr(close + 1);
  }
  std::sort(hard_owned.begin(), hard_owned.end());
  std::size_t next = 0;
  for (DumpField& f : fields.fields) {
    if (f.path.starts_with("hard_owned_names[")) f.value = hard_owned[next++];
  }
}

std::optional<Handle> handle_in(const DumpField& field) {
  Handle value = 0;
  if (!field.handle) return std::nullopt;
  const auto [end, ec] = std::from_chars(field.value.data(), field.value.data() + field.value.size(), value);
  if (ec != std::errc() || end != field.value.data() + field.value.size()) return std::nullopt;
  return value;
}

TwinRecord twin_record(RecordFields fields, RecordSort sort, Handle handle) {
  TwinRecord record{std::move(fields), sort, handle, {}};
  for (const DumpField& f : record.fields.fields) {
    const std::optional<Handle> value = handle_in(f);
    if (value && *value != 0 && *value != handle) record.references.emplace_back(f.path, *value);
  }
  return record;
}

// The object that the round-trip record of a table's extension dictionary names under the code: a
// table of 2010 on, whose DXF keeps its table content (360) and its geometry (361) in objects apart.
const Object* round_trip_object(const Document& document, const Table& table, int32_t code) {
  const auto object = [&document](std::optional<Handle> handle) -> const Object* {
    if (!handle) return nullptr;
    const auto found = document.objects.find(*handle);
    return found == document.objects.end() ? nullptr : &found->second;
  };
  const Object* dictionary = object(table.common.xdictionary());
  const Dictionary* entries = dictionary ? dictionary->get_if<Dictionary>() : nullptr;
  if (entries == nullptr) return nullptr;
  for (const DictionaryEntry& entry : entries->entries) {
    if (entry.name != "ACAD_XREC_ROUNDTRIP") continue;
    const Object* round_trip = object(entry.handle);
    const XRecord* record = round_trip ? round_trip->get_if<XRecord>() : nullptr;
    if (record == nullptr) return nullptr;
    for (const XRecordEntry& item : record->entries) {
      const Handle* handle = std::get_if<Handle>(&item.value);
      if (item.code == code && handle != nullptr) return object(*handle);
    }
  }
  return nullptr;
}

// The table content of a table of 2010 on (TABLECONTENT).
const TableContent* table_content_of(const Document& document, const Table& table) {
  const Object* content = round_trip_object(document, table, 360);
  return content ? content->get_if<TableContent>() : nullptr;
}

// The geometry of the cells of a table of 2010 on (TABLEGEOMETRY).
const dxf_objects::TableGeometry* table_geometry_of(const Document& document, const Table& table) {
  const Object* object = round_trip_object(document, table, 361);
  const IndexObject* index = object ? object->get_if<IndexObject>() : nullptr;
  return index && index->dxf ? index->dxf->get_if<dxf_objects::TableGeometry>() : nullptr;
}

// The table content with the geometry of its cells, as a DWG table keeps both in its cells: the cells
// of the geometry lie row by row, each with its flags (93), its width and height with their gaps (40,
// 41), its handle (330) and the geometry of each content (10 to 31, 43 to 46 and 95), which the cell
// keeps, the first as its own geometry, and each content of the cell with its own.
TableContent with_geometry(TableContent content, const dxf_objects::TableGeometry& geometry) {
  if (geometry.column_count < 1) return content;
  const auto columns = static_cast<std::size_t>(geometry.column_count);
  for (std::size_t r = 0; r < content.rows.size(); ++r) {
    std::vector<TableCell>& cells = content.rows[r].cells;
    for (std::size_t c = 0; c < cells.size() && c < columns; ++c) {
      const std::size_t at = r * columns + c;
      if (at >= geometry.cells.size()) return content;
      const dxf_objects::TableGeometryCell& from = geometry.cells[at];
      TableContentCellData& to = cells[c].table_content_data();
      to.geometry_flags = static_cast<uint32_t>(from.value_93);
      to.width_with_gap = from.value_40;
      to.height_with_gap = from.value_41;
      to.geometry_handle = from.handle == 0 ? std::nullopt : std::optional<Handle>(from.handle);
      to.geometry_count = static_cast<uint32_t>(from.contents.size());
      to.geometries.clear();
      for (const dxf_objects::TableGeometryContent& g : from.contents) {
        to.geometries.push_back(CellGeometry{.top_left_offset = g.first,
                                             .center_offset = g.second,
                                             .content_width = g.reals[0],
                                             .content_height = g.reals[1],
                                             .width = g.reals[2],
                                             .height = g.reals[3],
                                             .flags = static_cast<uint32_t>(g.count)});
      }
      if (!to.geometries.empty()) to.geometry.emplace(to.geometries.front());
      for (std::size_t i = 0; i < cells[c].contents.size() && i < to.geometries.size(); ++i)
        cells[c].contents[i].geometry = to.geometries[i];
    }
  }
  return content;
}

// The parts of a table's fields that a table of 2010 on keeps in its table content: each row's style
// id, and each cell's contents and table-content part.
bool table_content_part(std::string_view path) {
  if (!path.starts_with("rows[")) return false;
  std::string_view rest = path.substr(path.find(']') + 1);
  if (rest == ".style_id") return true;
  if (!rest.starts_with(".cells[")) return false;
  rest = rest.substr(rest.find(']') + 1);
  return rest == ".contents" || rest.starts_with(".contents[") || rest == ".table_content" ||
         rest.starts_with(".table_content.");
}

// A table of 2010 on of the DXF read, whose table content is kept apart, takes those parts from it, as
// the DWG read keeps them in the table: its cells compare by their contents and formats, not by the older
// value block that its DXF also writes in each cell (which the text each cell shows still compares).
void take_table_content(RecordFields& table, const TableContent& content) {
  std::erase_if(table.fields, [](const DumpField& f) { return table_content_part(f.path); });
  for (DumpField& f : orvane::testing::object_fields(Object(content)).fields) {
    if (table_content_part(f.path)) table.fields.push_back(std::move(f));
  }
}

// The BLOCK and ENDBLK of each block record of a DXF read, as entities of their own.
template <class Add>
void add_block_entities(const Document& document, const Add& add, const ReadRecords& out) {
  for (const BlockRecord& block : document.block_records) {
    if (block.block_entity_handle != 0 && !out.by_handle.contains(block.block_entity_handle)) {
      Block begin(block.name, block.base_point);
      begin.common.handle = block.block_entity_handle;
      begin.common.owner = block.handle;
      begin.description = block.description;
      begin.xref_path = block.xref_path;
      add(orvane::testing::entity_fields(Entity(std::move(begin))), RecordSort::entity,
          block.block_entity_handle);
    }
    if (block.end_block_handle != 0 && !out.by_handle.contains(block.end_block_handle)) {
      BlockEnd end;
      end.common.handle = block.end_block_handle;
      end.common.owner = block.handle;
      add(orvane::testing::entity_fields(Entity(std::move(end))), RecordSort::entity, block.end_block_handle);
    }
  }
}

ReadRecords records_of(const Document& document, bool dxf_read, DwgVersion version) {
  ReadRecords out;
  const auto add = [&out](RecordFields fields, RecordSort sort, Handle handle) {
    RecordKey key{fields.kind, handle};
    out.by_handle.emplace(handle, key);
    out.records.insert_or_assign(std::move(key), twin_record(std::move(fields), sort, handle));
  };
  for (const SharedEntity& entity : document.entities) {
    if (!entity || entity->common().handle == 0) continue;
    RecordFields fields = orvane::testing::entity_fields(*entity);
    if (const Table* table = entity->get_if<Table>()) {
      add_shown_texts(*table, fields);
      if (dxf_read && version >= DwgVersion::AC1024) {
        if (const TableContent* content = table_content_of(document, *table)) {
          const dxf_objects::TableGeometry* geometry = table_geometry_of(document, *table);
          take_table_content(fields, geometry ? with_geometry(*content, *geometry) : *content);
        }
      }
    }
    add(std::move(fields), RecordSort::entity, entity->common().handle);
  }
  for (const auto& [handle, object] : document.objects) {
    if (handle == 0) continue;
    RecordFields fields = orvane::testing::twin_object_fields(object, &document);
    if (fields.kind == "Dictionary") key_entries_by_name(fields);
    add(std::move(fields), RecordSort::object, handle);
  }
  for (orvane::testing::TableRecordFields& record : orvane::testing::table_record_fields(document)) {
    if (record.handle == 0) continue;
    add(std::move(record.fields), RecordSort::table_record, record.handle);
  }
  // The DXF read keeps a block's BLOCK and ENDBLK in its block record rather than as entities: it holds
  // them as what the block record keeps of them (their handles, the block's name, description, path and
  // base point, its record as their owner), so that they pair with the DWG read's entities and compare
  // by those fields.
  if (dxf_read) add_block_entities(document, add, out);
  // Every record's extension dictionary as the document finds it (the one the record names, or else a
  // dictionary that the record owns), whatever kind of record it is and whether or not its dump has a
  // member for it (a table style has none): the pairing follows it from two paired records to their
  // two dictionaries, which the saving program may number apart.
  std::vector<Handle> handles;
  handles.reserve(out.records.size());
  for (const auto& [key, record] : out.records) handles.push_back(key.second);
  const KeyedHashMap<Handle, Handle> dictionaries = document.extension_dictionaries(handles);
  for (auto& [key, record] : out.records) {
    const auto found = dictionaries.find(key.second);
    if (found != dictionaries.end() && found->second != 0 && found->second != key.second)
      record.references.emplace_back(std::string(kExtensionDictionary), found->second);
  }
  return out;
}

// The records of the two reads that are one record of the drawing: those of one kind under one
// handle, then those that the saving program numbered apart in the two files, paired by content.
struct Pairing {
  std::vector<std::pair<RecordKey, RecordKey>> pairs;  // DWG, DXF
  std::size_t same_handle = 0;                         // the first pairs, of one handle
  // DWG handle -> DXF handle, of every pair, and of the handles that name no record of their read
  // and that two paired records name at one place.
  std::map<uint64_t, uint64_t> handles;
  std::set<Handle> dxf_handles;  // the DXF handles of `handles`
  std::set<RecordKey> dwg_paired;
  std::set<RecordKey> dxf_paired;

  void add(const RecordKey& dwg, const RecordKey& dxf) {
    pairs.emplace_back(dwg, dxf);
    add_handles(dwg.second, dxf.second);
    dwg_paired.insert(dwg);
    dxf_paired.insert(dxf);
  }

  void add_handles(Handle dwg, Handle dxf) {
    if (handles.emplace(dwg, dxf).second) dxf_handles.insert(dxf);
  }
};

// Pairs the records that the fields of two paired records name at one place (an extension
// dictionary, an owner, the entry of one name in a dictionary), when neither is paired yet and both
// are of one kind, and so on from each new pair; two handles that name no record of their read
// become a pair of handles.
void follow_references(const ReadRecords& dwg, const ReadRecords& dxf, Pairing& pairing, std::size_t from) {
  for (std::size_t i = from; i < pairing.pairs.size(); ++i) {
    const auto [dwg_key, dxf_key] = pairing.pairs[i];
    const TwinRecord& a = dwg.records.at(dwg_key);
    const TwinRecord& b = dxf.records.at(dxf_key);
    if (a.references.empty() || b.references.empty()) continue;
    std::map<std::string_view, Handle> theirs;
    for (const auto& [path, handle] : b.references) theirs.emplace(path, handle);
    for (const auto& [path, handle] : a.references) {
      const auto other = theirs.find(path);
      if (other == theirs.end()) continue;
      const auto mine = dwg.by_handle.find(handle);
      const auto twin = dxf.by_handle.find(other->second);
      if (mine == dwg.by_handle.end() && twin == dxf.by_handle.end()) {
        if (!pairing.dxf_handles.contains(other->second)) pairing.add_handles(handle, other->second);
        continue;
      }
      if (mine == dwg.by_handle.end() || twin == dxf.by_handle.end()) continue;
      if (mine->second.first != twin->second.first || pairing.dwg_paired.contains(mine->second) ||
          pairing.dxf_paired.contains(twin->second))
        continue;
      pairing.add(mine->second, twin->second);
    }
  }
}

// The content of a record that the pairing compares: every field but those `left_out` names, its
// handles as what they name (its own as "self", a paired record or handle as the DXF handle of the
// pair, anything else as "?"), and a name that is an address (a schema record of the data storage,
// which the saving program names by the address it held it at) as "address". `settled` tells whether
// it names no record that is not paired yet: then later pairs do not change it.
template <class LeftOut>
std::string content_of(const TwinRecord& record, bool dwg_side, const Pairing& pairing,
                       const LeftOut& left_out, bool& settled) {
  std::string out = record.fields.kind;
  out += '\n';
  settled = true;
  for (const DumpField& f : record.fields.fields) {
    if (left_out(record, f.path)) continue;
    out += f.path;
    out += '=';
    if (const std::optional<Handle> handle = handle_in(f)) {
      if (*handle == record.handle) {
        out += "self";
      } else if (*handle == 0) {
        out += '0';
      } else if (dwg_side ? pairing.handles.contains(*handle) : pairing.dxf_handles.contains(*handle)) {
        out += std::to_string(dwg_side ? pairing.handles.at(*handle) : *handle);
      } else {
        out += '?';
        settled = false;
      }
    } else if (f.path == "name" && is_address(unquoted(f.value))) {
      out += "address";
    } else {
      out += f.value;
    }
    out += '\n';
  }
  return out;
}

struct Unpaired {
  std::vector<RecordKey> dwg;
  std::vector<RecordKey> dxf;
};

// The contents of records that later pairs do not change, kept from one round of the pairing to the
// next.
using SettledContents = std::map<const TwinRecord*, std::string>;

// Pairs the records not yet paired whose content agrees, kind by kind; records of like content pair
// in handle order. Returns whether it made a pair.
template <class LeftOut>
bool pair_by_content(const ReadRecords& dwg, const ReadRecords& dxf, Pairing& pairing,
                     const LeftOut& left_out, SettledContents& settled_contents) {
  std::map<std::string, Unpaired> by_content;
  const auto content = [&](const TwinRecord& record, bool dwg_side) -> std::string {
    if (const auto known = settled_contents.find(&record); known != settled_contents.end())
      return known->second;
    bool settled = false;
    std::string out = content_of(record, dwg_side, pairing, left_out, settled);
    if (settled) settled_contents.emplace(&record, out);
    return out;
  };
  for (const auto& [key, record] : dwg.records) {
    if (!pairing.dwg_paired.contains(key)) by_content[content(record, true)].dwg.push_back(key);
  }
  for (const auto& [key, record] : dxf.records) {
    if (!pairing.dxf_paired.contains(key)) by_content[content(record, false)].dxf.push_back(key);
  }
  bool paired = false;
  for (const auto& [content, records] : by_content) {
    for (std::size_t i = 0; i < std::min(records.dwg.size(), records.dxf.size()); ++i) {
      pairing.add(records.dwg[i], records.dxf[i]);
      paired = true;
    }
  }
  return paired;
}

bool field_covers(std::string_view want, std::string_view field) {
  if (want == "*") return field != "(record)";
  const auto boundary = [](char c) { return c == '.' || c == '[' || c == '<'; };
  if (want.starts_with('*')) {
    // The field wherever it lies: at the start or after a boundary, with what lies below it.
    want.remove_prefix(1);
    for (std::size_t at = field.find(want); at != std::string_view::npos; at = field.find(want, at + 1)) {
      const std::size_t end = at + want.size();
      if ((at == 0 || field[at - 1] == '.') && (end == field.size() || boundary(field[end]))) return true;
    }
    return false;
  }
  if (want == field) return true;
  return field.size() > want.size() && field.starts_with(want) && boundary(field[want.size()]);
}

// Whether the two values differ in the row's bits alone.
bool only_bits_differ(uint64_t bits, const RecordDifference& values) {
  int64_t a = 0;
  int64_t b = 0;
  const auto parsed = [](const std::string& text, int64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
  };
  return parsed(values.dwg, a) && parsed(values.dxf, b) && ((static_cast<uint64_t>(a ^ b) & ~bits) == 0);
}

template <class T, class U>
bool listed(const std::vector<T>& list, const U& item) {
  return list.empty() || std::find(list.begin(), list.end(), item) != list.end();
}

bool covers(const TwinRow& row, const TwinCase& c, bool test_when = true) {
  if (!listed(row.drawings, c.drawing) || !listed(row.kinds, c.kind)) return false;
  if (!row.handles.empty() && !listed(row.handles, c.dwg_handle) && !listed(row.handles, c.dxf_handle))
    return false;
  if (c.version < row.since || c.version > row.up_to) return false;
  if (std::none_of(row.fields.begin(), row.fields.end(),
                   [&](std::string_view want) { return field_covers(want, c.field); }))
    return false;
  if (c.field == "(record)" && row.alone_in != HeldBy::either &&
      (row.alone_in == HeldBy::dwg) != (c.dwg != nullptr))
    return false;
  if (row.where != nullptr &&
      !((c.dwg != nullptr && row.where(*c.dwg)) || (c.dxf != nullptr && row.where(*c.dxf))))
    return false;
  if (row.bits != 0 && (c.values == nullptr || !only_bits_differ(row.bits, *c.values))) return false;
  if (test_when && row.when != nullptr && !row.when(c)) return false;
  if (row.values.empty()) return true;
  if (c.values == nullptr) return false;
  const bool in_dwg = listed(row.values, c.values->dwg);
  const bool in_dxf = listed(row.values, c.values->dxf);
  switch (row.values_in) {
    case HeldBy::dwg:
      return in_dwg;
    case HeldBy::dxf:
      return in_dxf;
    case HeldBy::either:
      break;
  }
  return in_dwg || in_dxf;
}

// The row of the table that covers the case, or none.
const TwinRow* row_for(const std::vector<TwinRow>& table, const TwinCase& c) {
  for (const TwinRow& row : table) {
    if (covers(row, c)) return &row;
  }
  return nullptr;
}

bool excused_alone(const TwinCase& c) {
  return row_for(kTwinExemptions, c) != nullptr;
}

// Whether the field holds the name of a record, which the drawing compares without case: a record's
// own name, the layer, linetype, style, block or application it names, or the value of a dictionary
// variable (a style's or a scale's name, or a number).
bool is_name(std::string_view kind, std::string_view field) {
  constexpr std::string_view kNames[] = {"name",
                                         "layer",
                                         "linetype",
                                         "style_name",
                                         "layer_name",
                                         "block_name",
                                         "text_style_name",
                                         "dimblk_name",
                                         "dimtxsty_name",
                                         "dimension_style_name",
                                         "application_name"};
  if (kind == "DictionaryVar" && field == "value") return true;
  const std::size_t dot = field.find_last_of('.');
  return one_of(dot == std::string_view::npos ? field : field.substr(dot + 1), kNames);
}

// A value for a message: a long one cut short.
std::string shown(const std::string& value) {
  constexpr std::size_t kShown = 160;
  if (value.size() <= kShown) return value;
  return value.substr(0, kShown) + "... (" + std::to_string(value.size()) + " characters)";
}

// " (the DXF read holds it as ...)", when the other read holds the handle.
std::string held_as(const ReadRecords& other, Handle handle, const char* side) {
  const auto found = other.by_handle.find(handle);
  if (found == other.by_handle.end()) return {};
  return std::string(" (the ") + side + " read holds it as " + found->second.first + ")";
}

struct Figures {
  // Entities, objects and table records that both reads hold, and those pairs with at least one
  // difference, excused or not.
  std::size_t entities = 0;
  std::size_t objects = 0;
  std::size_t table_records = 0;
  std::size_t differing_entities = 0;
  std::size_t differing_objects = 0;
  std::size_t differing_table_records = 0;
  // Of the records both reads hold, those the saving program numbered apart (paired by content).
  std::size_t numbered_apart = 0;
  std::map<std::string, std::size_t> dwg_only;
  std::map<std::string, std::size_t> dxf_only;

  void add(const Figures& other) {
    entities += other.entities;
    objects += other.objects;
    table_records += other.table_records;
    differing_entities += other.differing_entities;
    differing_objects += other.differing_objects;
    differing_table_records += other.differing_table_records;
    numbered_apart += other.numbered_apart;
    for (const auto& [kind, count] : other.dwg_only) dwg_only[kind] += count;
    for (const auto& [kind, count] : other.dxf_only) dxf_only[kind] += count;
  }
};

void print_figures(const char* title, const Figures& figures) {
  std::printf(
      "[ twins  ] %-26s both: %zu entities (%zu differ), %zu objects (%zu differ), %zu table records "
      "(%zu differ); numbered apart: %zu\n",
      title, figures.entities, figures.differing_entities, figures.objects, figures.differing_objects,
      figures.table_records, figures.differing_table_records, figures.numbered_apart);
  for (const auto& [side, counts] :
       {std::pair{"DWG only", &figures.dwg_only}, std::pair{"DXF only", &figures.dxf_only}}) {
    if (counts->empty()) continue;
    std::string line;
    for (const auto& [kind, count] : *counts) line += " " + kind + ":" + std::to_string(count);
    std::printf("[ twins  ] %-26s %s%s\n", "", side, line.c_str());
  }
}

// The figure that counts records of that sort held by both reads, or those among them that differ.
std::size_t& counted(Figures& figures, RecordSort sort, bool differing) {
  switch (sort) {
    case RecordSort::entity:
      return differing ? figures.differing_entities : figures.entities;
    case RecordSort::object:
      return differing ? figures.differing_objects : figures.objects;
    case RecordSort::table_record:
      break;
  }
  return differing ? figures.differing_table_records : figures.table_records;
}

// How many differences each row excused.
using RowUse = std::map<const TwinRow*, std::size_t>;

void print_rows(const char* title, const std::vector<TwinRow>& table, const RowUse& use) {
  std::printf("[ twins  ] %s\n", title);
  for (const TwinRow& row : table) {
    const auto found = use.find(&row);
    std::string kinds;
    for (const std::string_view kind : row.kinds)
      kinds += std::string(kinds.empty() ? "" : ",") + std::string(kind);
    std::string drawings;
    for (const std::string_view drawing : row.drawings)
      drawings += std::string(drawings.empty() ? " in " : ",") + std::string(drawing);
    std::string fields;
    for (const std::string_view field : row.fields)
      fields += std::string(fields.empty() ? "" : ",") + std::string(field);
    std::printf("[ twins  ] %6zu  %s (%s)%s\n", found == use.end() ? std::size_t{0} : found->second,
                fields.c_str(), kinds.empty() ? "every kind" : kinds.c_str(), drawings.c_str());
  }
}

void print_record(const char* side, const TwinRecord& record) {
  for (const DumpField& f : record.fields.fields)
    std::printf("%s %s = %s\n", side, f.path.c_str(), f.value.c_str());
}

TEST(TwinReadsCorpus, DwgAndDxfReadsOfOneDrawingAgreeFieldByField) {
  const auto twins = twin_drawings();
  if (twins.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  const bool print = std::getenv("ORVANE_PRINT_TWIN_FIGURES") != nullptr;
  const char* const wanted = std::getenv("ORVANE_TWIN_RECORD");
  const bool print_cases = std::getenv("ORVANE_PRINT_TWIN_CASES") != nullptr;
  Figures total;
  RowUse use;
  std::size_t excused_fields = 0;  // of the differences the rows excused, those in fields of pairs
  std::size_t unexplained = 0;
  for (const auto& [dwg_path, dxf_path] : twins) {
    const std::string drawing = dwg_path.stem().string();
    SCOPED_TRACE(drawing);
    std::optional<Document> dwg = read_dwg_file(dwg_path);
    std::optional<Document> dxf = read_dxf_file(dxf_path);
    ASSERT_TRUE(dwg && dxf) << "one of the twins does not read";
    const orvane::testing::DxfRecordGroups dxf_groups(dxf_path);
    const DwgVersion version = dwg->version;
    const ReadRecords dwg_records = records_of(*dwg, false, version);
    const ReadRecords dxf_records = records_of(*dxf, true, version);
    Figures figures;

    Pairing pairing;
    for (const auto& [key, record] : dwg_records.records) {
      if (dxf_records.records.contains(key)) pairing.add(key, key);
    }
    pairing.same_handle = pairing.pairs.size();
    // What the pairing by content leaves out: the fields in which a row lets every record of the kind
    // differ (rows about some records or some values are left aside).
    std::map<std::string, std::map<std::string, bool, std::less<>>, std::less<>> left_out_paths;  // by kind
    std::map<std::pair<std::string, std::string>, bool> left_out_fields;
    const auto left_out = [&](const TwinRecord& record, const std::string& path) {
      std::map<std::string, bool, std::less<>>& paths = left_out_paths[record.fields.kind];
      if (const auto known = paths.find(path); known != paths.end()) return known->second;
      const auto [field, added] = left_out_fields.try_emplace({record.fields.kind, field_of(path)}, false);
      if (added) {
        const TwinCase c{drawing, version, record.fields.kind, 0, 0, field->first.second, &record.fields,
                         nullptr, nullptr};
        field->second = std::any_of(kTwinExemptions.begin(), kTwinExemptions.end(), [&](const TwinRow& row) {
          return row.handles.empty() && row.where == nullptr && row.bits == 0 && row.values.empty() &&
                 (row.when == nullptr || row.leave_out_of_pairing) && covers(row, c, false);
        });
      }
      paths.emplace(path, field->second);
      return field->second;
    };
    SettledContents settled_contents;
    for (std::size_t from = 0;;) {
      follow_references(dwg_records, dxf_records, pairing, from);
      from = pairing.pairs.size();
      if (!pair_by_content(dwg_records, dxf_records, pairing, left_out, settled_contents)) break;
    }

    // The handles of the DWG read that stand for other handles of the DXF read.
    std::map<uint64_t, uint64_t> numbered_apart;
    std::set<uint64_t> numbered_apart_in_dxf;
    for (const auto& [dwg_handle, dxf_handle] : pairing.handles) {
      if (dwg_handle == dxf_handle) continue;
      numbered_apart.emplace(dwg_handle, dxf_handle);
      numbered_apart_in_dxf.insert(dxf_handle);
    }
    // The handles of the records that each read holds alone.
    std::set<Handle> dwg_alone;
    std::set<Handle> dxf_alone;
    for (const auto& [key, record] : dwg_records.records) {
      if (!pairing.dwg_paired.contains(key)) dwg_alone.insert(key.second);
    }
    for (const auto& [key, record] : dxf_records.records) {
      if (!pairing.dxf_paired.contains(key)) dxf_alone.insert(key.second);
    }
    for (std::size_t i = 0; i < pairing.pairs.size(); ++i) {
      const auto& [dwg_key, dxf_key] = pairing.pairs[i];
      const TwinRecord& record = dwg_records.records.at(dwg_key);
      const TwinRecord& twin = dxf_records.records.at(dxf_key);
      ++counted(figures, record.sort, false);
      if (i >= pairing.same_handle) ++figures.numbered_apart;
      if (wanted != nullptr && (drawing + ":" + format_handle_hex(dwg_key.second) == wanted ||
                                drawing + ":" + format_handle_hex(dxf_key.second) == wanted)) {
        print_record("DWG", record);
        print_record("DXF", twin);
      }
      const std::string& kind = dwg_key.first;
      orvane::testing::CompareRules rules;
      rules.handle_pairs = &numbered_apart;
      rules.numbered_apart = &numbered_apart_in_dxf;
      rules.is_name = [&kind](std::string_view field) { return is_name(kind, field); };
      const Handle dxf_handle = dxf_key.second;
      rules.in_degrees = [&](std::string_view field) {
        // A multiline text's rotation is its 50 (degrees) unless its DXF record writes an X direction
        // (11, 21), whose angle the DXF read takes instead, or lies in a plane other than the world's,
        // where the DXF read works out the angle at which its direction is seen from above.
        if (kind == "MText" && field == "rotation") {
          const orvane::testing::DxfRecordGroups::Groups* groups = dxf_groups.of(dxf_handle);
          return groups != nullptr && number_at(twin.fields, "normal.x") == 0.0 &&
                 number_at(twin.fields, "normal.y") == 0.0 && number_at(twin.fields, "normal.z") == 1.0 &&
                 std::none_of(groups->begin(), groups->end(),
                              [](const auto& group) { return group.first == 11 || group.first == 21; });
        }
        return orvane::testing::written_in_degrees(kind, field);
      };
      const std::vector<RecordDifference> found = record_differences(record.fields, twin.fields, rules);
      if (!found.empty()) ++counted(figures, record.sort, true);
      for (const RecordDifference& d : found) {
        const std::string field = field_of(d.path);
        const TwinCase c{drawing,        version,      kind,         dwg_key.second, dxf_key.second,  field,
                         &record.fields, &twin.fields, &d,           &dwg_alone,     &dxf_alone,      &*dwg,
                         &*dxf,          &dxf_groups,  &dwg_records, &dxf_records,   &pairing.handles};
        if (const TwinRow* row = row_for(kTwinExemptions, c)) {
          ++use[row];
          ++excused_fields;
          if (print_cases)
            std::printf(
                "EXCUSED %zu %s %s %s %s | %s | %s\n", static_cast<std::size_t>(row - kTwinExemptions.data()),
                drawing.c_str(), kind.c_str(), format_handle_hex(dwg_key.second).c_str(), d.path.c_str(),
                shown(described(d.dwg, d.dwg_number)).c_str(), shown(described(d.dxf, d.dxf_number)).c_str());
          continue;
        }
        ++unexplained;
        ADD_FAILURE() << drawing << ": " << kind << " " << format_handle_hex(dwg_key.second)
                      << (dxf_key.second == dwg_key.second
                              ? std::string()
                              : " (DXF " + format_handle_hex(dxf_key.second) + ")")
                      << " field " << d.path << ": DWG " << shown(described(d.dwg, d.dwg_number)) << ", DXF "
                      << shown(described(d.dxf, d.dxf_number));
      }
    }
    // A record that one read holds alone needs a row.
    const auto held_alone = [&](const ReadRecords& read, const std::set<RecordKey>& paired, bool dwg_side,
                                const ReadRecords& other) {
      const char* side = dwg_side ? "DWG" : "DXF";
      for (const auto& [key, record] : read.records) {
        if (paired.contains(key)) continue;
        ++(dwg_side ? figures.dwg_only : figures.dxf_only)[key.first];
        const TwinCase c{drawing,
                         version,
                         key.first,
                         dwg_side ? key.second : 0,
                         dwg_side ? 0 : key.second,
                         "(record)",
                         dwg_side ? &record.fields : nullptr,
                         dwg_side ? nullptr : &record.fields,
                         nullptr,
                         &dwg_alone,
                         &dxf_alone,
                         &*dwg,
                         &*dxf,
                         &dxf_groups,
                         &dwg_records,
                         &dxf_records,
                         &pairing.handles};
        if (const TwinRow* row = row_for(kTwinExemptions, c)) {
          ++use[row];
          if (print_cases)
            std::printf("ALONE %zu %s %s %s %s\n", static_cast<std::size_t>(row - kTwinExemptions.data()),
                        drawing.c_str(), side, key.first.c_str(), format_handle_hex(key.second).c_str());
          continue;
        }
        if (print_cases) {
          std::printf("=== %s %s only: %s %s\n", drawing.c_str(), side, key.first.c_str(),
                      format_handle_hex(key.second).c_str());
          print_record(side, record);
        }
        ++unexplained;
        ADD_FAILURE() << drawing << ": " << key.first << " " << format_handle_hex(key.second)
                      << " is held by the " << side << " read only"
                      << held_as(other, key.second, dwg_side ? "DXF" : "DWG");
      }
    };
    held_alone(dwg_records, pairing.dwg_paired, true, dxf_records);
    held_alone(dxf_records, pairing.dxf_paired, false, dwg_records);
    total.add(figures);
    if (print) print_figures(drawing.c_str(), figures);
  }
  if (print) {
    print_figures("all twins", total);
    print_rows("differences between the formats, by row:", kTwinExemptions, use);
  }
  // The whole run in one line: the pairs of records compared and those that differ, the rows of the
  // table, and the differences they excused (fields of pairs, and records that one read holds alone).
  std::size_t excused = 0;
  for (const auto& [row, count] : use) excused += count;
  std::printf(
      "[ twins  ] %zu drawings: %zu pairs compared, %zu differ; %zu rows excused %zu differences (%zu of "
      "them records held alone)\n",
      twins.size(), total.entities + total.objects + total.table_records,
      total.differing_entities + total.differing_objects + total.differing_table_records,
      kTwinExemptions.size(), excused, excused - excused_fields);
  EXPECT_EQ(unexplained, 0u) << "differences that no row of kTwinExemptions names";
}

// The rows whose conditions used to pass more than their reasons name: proxy graphics that differ
// in a number rather than in a text's padding, a creation date other than five and a half hours apart,
// and "F" and "FALSE" anywhere but at a curve's range mark.
TEST(TwinReadsCorpus, RowsExcuseOnlyWhatTheirReasonsName) {
  // Proxy graphics of one text with a style (type 11): its position, normal and direction (1, 0, 0),
  // the text "AB" and one byte of padding, its length and raw flag, the style's four doubles and five
  // flags, the font name "F" with two bytes of padding and an empty big font name with three.
  std::vector<int> text_entry = {0, 0, 0, 0, 11, 0, 0, 0};
  for (const double value : {1.0, 2.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0}) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) text_entry.push_back(static_cast<int>((bits >> (8 * i)) & 0xFF));
  }
  const std::size_t direction_x = text_entry.size() - 24;  // the first byte of the direction's 1.0
  const std::size_t text_padding_at = text_entry.size() + 3;
  for (const int byte : {int{'A'}, int{'B'}, 0, 0x3F, 2, 0, 0, 0, 1, 0, 0, 0}) text_entry.push_back(byte);
  text_entry.insert(text_entry.end(), 4 * 8 + 5 * 4, 0);
  for (const int byte : {int{'F'}, 0, 0, 0, 0, 0, 0, 0}) text_entry.push_back(byte);
  text_entry[0] = static_cast<int>(text_entry.size());
  std::vector<int> graphics = {static_cast<int>(text_entry.size() + 8), 0, 0, 0, 1, 0, 0, 0};
  graphics.insert(graphics.end(), text_entry.begin(), text_entry.end());
  const std::size_t entry_at = 8;
  const auto dumped = [](const std::vector<int>& bytes) {
    std::string out = "[";
    for (const int byte : bytes) out += std::to_string(byte) + " ";
    return out + "]";
  };
  const auto excused_by = [](const TwinCase& c) -> std::string_view {
    const TwinRow* row = row_for(kTwinExemptions, c);
    return row == nullptr ? std::string_view() : row->fields.front();
  };
  struct GraphicsCase {
    std::vector<std::pair<std::size_t, int>> changes;  // (where, the byte's new value)
    bool excused;
    const char* why;
  } graphics_cases[] = {
      {{{entry_at + text_padding_at, 0x40}}, true, "a byte of the padding after the text"},
      {{{entry_at + direction_x + 6, 0x00}, {entry_at + direction_x + 7, 0x40}},
       false,
       "the direction's 1.0 made 2.0, bytes that follow zeros in their four-byte word"},
      {{{entry_at + 4, 12}}, false, "the type of the entry"},
  };
  const RecordFields record{"Table", {}};
  for (const GraphicsCase& g : graphics_cases) {
    SCOPED_TRACE(g.why);
    std::vector<int> changed = graphics;
    for (const auto& [at, value] : g.changes) changed[at] = value;
    const RecordDifference values{"common.graphics_data", dumped(graphics), dumped(changed)};
    const TwinCase c{"example_2018", DwgVersion::AC1032,     "Table", 0x4F2,
                     0x4F2,          "common.graphics_data", &record, &record,
                     &values};
    EXPECT_EQ(excused_by(c) == "common.graphics_data", g.excused);
  }

  // The date the drawing was created (41) among its properties, held by the DXF 5.5 hours or 5 hours
  // earlier.
  for (const double hours : {5.5, 5.0}) {
    SCOPED_TRACE(hours);
    const auto properties = [](double date) {
      return RecordFields{"XRecord",
                          {{"name", "\"DWGPROPS\"", std::nullopt, false},
                           {"entries[19].code", "41", std::nullopt, false},
                           {"entries[19].value<1>", "date", date, false}}};
    };
    const RecordFields dwg = properties(2456795.3855613428);
    const RecordFields dxf = properties(2456795.3855613428 - hours / 24);
    const RecordDifference values{"entries[19].value<1>", "a", "b"};
    const TwinCase c{"2000_PolyLine3D",
                     DwgVersion::AC1015,
                     "XRecord",
                     0x21A,
                     0x21A,
                     "entries[].value<1>",
                     &dwg,
                     &dxf,
                     &values};
    EXPECT_EQ(row_for(kTwinExemptions, c) != nullptr, hours == 5.5);
  }

  // "F" and "FALSE" alike at a curve's range mark only.
  const std::vector<std::string> curve = {
      "straight-curve", "$-1", "0", "0", "0", "1", "0", "0", "F", "0", "F", "7", "#"};
  std::vector<std::string> curve_false = curve;
  curve_false[8] = curve_false[10] = "FALSE";
  EXPECT_TRUE(finite_range_mark(curve, curve_false, 8));
  EXPECT_TRUE(finite_range_mark(curve, curve_false, 10));
  std::vector<std::string> face = {"face", "$4", "F", "#"};
  std::vector<std::string> face_false = {"face", "$4", "FALSE", "#"};
  EXPECT_FALSE(finite_range_mark(face, face_false, 2)) << "not a curve";
  const std::vector<std::string> end_open = {"straight-curve", "$-1", "F", "#"};
  const std::vector<std::string> end_open_false = {"straight-curve", "$-1", "FALSE", "#"};
  EXPECT_FALSE(finite_range_mark(end_open, end_open_false, 2)) << "no end parameter follows";
}

// The rows whose reasons name a direction, a version or a drawing excuse the two values that way only:
// the referenced bit of a dimension style set in the DWG alone, bit 18 of a cell's override flags in the
// DWG before 2007 and in the DXF from 2010, a layout's viewport that the DWG leaves 0, and a number
// written more than a unit off in the drawings whose DXF does so.
TEST(TwinReadsCorpus, RowsExcuseTheirValuesInTheDirectionTheyName) {
  struct Case {
    std::string_view drawing;
    DwgVersion version;
    std::string_view kind;
    std::string_view path;
    std::string dwg;
    std::string dxf;
    bool excused;
    const char* why;
  } cases[] = {
      {"sample_2018", DwgVersion::AC1032, "DimStyle", "flags", "64", "0", true, "bit 64 in the DWG alone"},
      {"sample_2018", DwgVersion::AC1032, "DimStyle", "flags", "0", "64", false, "bit 64 in the DXF alone"},
      {"example_2000", DwgVersion::AC1015, "Table", "rows[0].cells[0].override_flags", "262144", "0", true,
       "bit 18 that a DXF before 2007 cannot write"},
      {"example_2000", DwgVersion::AC1015, "Table", "rows[0].cells[0].override_flags", "0", "262144", false,
       "bit 18 in the DXF alone before 2007"},
      {"example_2010", DwgVersion::AC1024, "Table", "rows[0].cells[0].override_flags", "0", "262144", true,
       "bit 18 that a DWG table of 2010 does not store"},
      {"example_2010", DwgVersion::AC1024, "Table", "rows[0].cells[0].override_flags", "262144", "0", false,
       "bit 18 in the DWG alone from 2010"},
      {"example_2007", DwgVersion::AC1021, "Table", "rows[0].cells[0].override_flags", "262144", "0", false,
       "bit 18 in a table of 2007, which both files hold"},
      {"sample_2000", DwgVersion::AC1015, "Layout", "viewport_handle", "0", "147", true,
       "the model layout's viewport that the DWG leaves 0"},
      {"sample_2000", DwgVersion::AC1015, "Layout", "viewport_handle", "147", "0", false,
       "a viewport that the DXF leaves 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RecordFields record{std::string(c.kind), {}};
    const RecordDifference values{std::string(c.path), c.dwg, c.dxf};
    TwinCase twin;
    twin.drawing = c.drawing;
    twin.version = c.version;
    twin.kind = c.kind;
    twin.dwg_handle = twin.dxf_handle = 0x4F2;
    const std::string field = field_of(c.path);
    twin.field = field;
    twin.dwg = twin.dxf = &record;
    twin.values = &values;
    EXPECT_EQ(row_for(kTwinExemptions, twin) != nullptr, c.excused);
  }

  // A number that a DXF writes 1.13 units of its 16th digit off: excused where the DXF of the drawing
  // writes so (up to 1.6 units), not elsewhere, and not 2.5 units off.
  struct Number {
    std::string_view drawing;
    double dxf;
    bool excused;
  } numbers[] = {{"example_2004", 9471.232520617398, true},
                 {"2000_entities-2d", 9471.232520617398, false},
                 {"example_2004", 9471.232520617402, false}};
  for (const Number& n : numbers) {
    SCOPED_TRACE(n.drawing);
    const RecordFields dwg{"Solid", {{"third_corner.x", "a", 9471.2325206174, false}}};
    const RecordFields dxf{"Solid", {{"third_corner.x", "b", n.dxf, false}}};
    const RecordDifference values{"third_corner.x", "a", "b"};
    TwinCase twin;
    twin.drawing = n.drawing;
    twin.version = DwgVersion::AC1018;
    twin.kind = "Solid";
    twin.dwg_handle = twin.dxf_handle = 0x4EF;
    twin.field = "third_corner.x";
    twin.dwg = &dwg;
    twin.dxf = &dxf;
    twin.values = &values;
    EXPECT_EQ(row_for(kTwinExemptions, twin) != nullptr, n.excused);
  }
}

}  // namespace twin_reads_corpus_test
}  // namespace korvidan
