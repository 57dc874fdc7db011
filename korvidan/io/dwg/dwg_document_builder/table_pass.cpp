// The table pass: the symbol-table records and their control objects, read one after another in
// catalogue order, become the document's layers, linetypes, text styles, dimension styles, block
// records, views, UCSs, viewports, application ids and viewport entity headers, and the name maps
// that record conversion reads.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "korvidan/io/dwg/dwg_document_builder/builder_state.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/note_text.h"

namespace korvidan {

namespace {

// The 256 colours of the colour numbers, as 0xRRGGBB; true colours of dimension styles are matched
// against them.
constexpr std::array<uint32_t, 256> kAciPalette = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF,
    0x808080, 0xC0C0C0, 0xFF0000, 0xFF7F7F, 0xA50000, 0xA55252, 0x7F0000, 0x7F3F3F,
    0x4C0000, 0x4C2626, 0x260000, 0x261313, 0xFF3F00, 0xFF9F7F, 0xA52900, 0xA56752,
    0x7F1F00, 0x7F4F3F, 0x4C1300, 0x4C2F26, 0x260900, 0x261713, 0xFF7F00, 0xFFBF7F,
    0xA55200, 0xA57C52, 0x7F3F00, 0x7F5F3F, 0x4C2600, 0x4C3926, 0x261300, 0x261C13,
    0xFFBF00, 0xFFDF7F, 0xA57C00, 0xA59152, 0x7F5F00, 0x7F6F3F, 0x4C3900, 0x4C4226,
    0x261C00, 0x262113, 0xFFFF00, 0xFFFF7F, 0xA5A500, 0xA5A552, 0x7F7F00, 0x7F7F3F,
    0x4C4C00, 0x4C4C26, 0x262600, 0x262613, 0xBFFF00, 0xDFFF7F, 0x7CA500, 0x91A552,
    0x5F7F00, 0x6F7F3F, 0x394C00, 0x424C26, 0x1C2600, 0x212613, 0x7FFF00, 0xBFFF7F,
    0x52A500, 0x7CA552, 0x3F7F00, 0x5F7F3F, 0x264C00, 0x394C26, 0x132600, 0x1C2613,
    0x3FFF00, 0x9FFF7F, 0x29A500, 0x67A552, 0x1F7F00, 0x4F7F3F, 0x134C00, 0x2F4C26,
    0x092600, 0x172613, 0x00FF00, 0x7FFF7F, 0x00A500, 0x52A552, 0x007F00, 0x3F7F3F,
    0x004C00, 0x264C26, 0x002600, 0x132613, 0x00FF3F, 0x7FFF9F, 0x00A529, 0x52A567,
    0x007F1F, 0x3F7F4F, 0x004C13, 0x264C2F, 0x002609, 0x132617, 0x00FF7F, 0x7FFFBF,
    0x00A552, 0x52A57C, 0x007F3F, 0x3F7F5F, 0x004C26, 0x264C39, 0x002613, 0x13261C,
    0x00FFBF, 0x7FFFDF, 0x00A57C, 0x52A591, 0x007F5F, 0x3F7F6F, 0x004C39, 0x264C42,
    0x00261C, 0x132621, 0x00FFFF, 0x7FFFFF, 0x00A5A5, 0x52A5A5, 0x007F7F, 0x3F7F7F,
    0x004C4C, 0x264C4C, 0x002626, 0x132626, 0x00BFFF, 0x7FDFFF, 0x007CA5, 0x5291A5,
    0x005F7F, 0x3F6F7F, 0x00394C, 0x26424C, 0x001C26, 0x132126, 0x007FFF, 0x7FBFFF,
    0x0052A5, 0x527CA5, 0x003F7F, 0x3F5F7F, 0x00264C, 0x26394C, 0x001326, 0x131C26,
    0x003FFF, 0x7F9FFF, 0x0029A5, 0x5267A5, 0x001F7F, 0x3F4F7F, 0x00134C, 0x262F4C,
    0x000926, 0x131726, 0x0000FF, 0x7F7FFF, 0x0000A5, 0x5252A5, 0x00007F, 0x3F3F7F,
    0x00004C, 0x26264C, 0x000026, 0x131326, 0x3F00FF, 0x9F7FFF, 0x2900A5, 0x6752A5,
    0x1F007F, 0x4F3F7F, 0x13004C, 0x2F264C, 0x090026, 0x171326, 0x7F00FF, 0xBF7FFF,
    0x5200A5, 0x7C52A5, 0x3F007F, 0x5F3F7F, 0x26004C, 0x39264C, 0x130026, 0x1C1326,
    0xBF00FF, 0xDF7FFF, 0x7C00A5, 0x9152A5, 0x5F007F, 0x6F3F7F, 0x39004C, 0x42264C,
    0x1C0026, 0x211326, 0xFF00FF, 0xFF7FFF, 0xA500A5, 0xA552A5, 0x7F007F, 0x7F3F7F,
    0x4C004C, 0x4C264C, 0x260026, 0x261326, 0xFF00BF, 0xFF7FDF, 0xA5007C, 0xA55291,
    0x7F005F, 0x7F3F6F, 0x4C0039, 0x4C2642, 0x26001C, 0x261321, 0xFF007F, 0xFF7FBF,
    0xA50052, 0xA5527C, 0x7F003F, 0x7F3F5F, 0x4C0026, 0x4C2639, 0x260013, 0x26131C,
    0xFF003F, 0xFF7F9F, 0xA50029, 0xA55267, 0x7F001F, 0x7F3F4F, 0x4C0013, 0x4C262F,
    0x260009, 0x261317, 0x333333, 0x5B5B5B, 0x848484, 0xADADAD, 0xD6D6D6, 0xFFFFFF,
};

// The nearest colour number (1 to 255) of a true colour; the first of equal distances wins.
int16_t nearest_aci(uint8_t r, uint8_t g, uint8_t b) {
  // Black itself is out of reach, since entry 0 is not searched and the result 0 means ByBlock in
  // dimension_color. A true colour 0, 0, 0 gets 18: 0x260000 lies at distance 38 * 38 = 1444, and
  // the later 0x002600 and 0x000026 only equal that.
  int16_t best = 1;
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (int16_t i = 1; i < 256; ++i) {
    const uint32_t rgb = kAciPalette[static_cast<std::size_t>(i)];
    // The left side is widened to a signed 64-bit value first. With a plain uint8_t the
    // subtraction from the unsigned rgb part would be done in unsigned arithmetic, and a negative
    // difference would wrap to a huge number. The largest sum possible here is 3 * 255 * 255 =
    // 195075.
    const int64_t dr = static_cast<int64_t>(r) - ((rgb >> 16) & 0xFF);
    const int64_t dg = static_cast<int64_t>(g) - ((rgb >> 8) & 0xFF);
    const int64_t db = static_cast<int64_t>(b) - (rgb & 0xFF);
    const int64_t distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
      // An exact match cannot be beaten, so the search stops there. Pure red ends at entry 1 and
      // never reaches entry 10, which holds the same value.
      if (distance == 0) break;
    }
  }
  return best;
}

// A dimension colour as a colour number, and the true colour itself when it is one.
int16_t dimension_color(const EntityColor& color, std::optional<EntityColor>& full) {
  // The numbers 0, 256 and 257 lie outside the 1 to 255 that nearest_aci returns, so a matched
  // true colour cannot be mistaken for ByBlock, ByLayer or ByEntity.
  switch (color.kind) {
    case EntityColorKind::ByLayer:
      return 256;
    case EntityColorKind::ByEntity:
      return 257;
    case EntityColorKind::ByBlock:
      return 0;
    case EntityColorKind::Index:
      return color.index;
    case EntityColorKind::Rgb:
      // `full` is written in this case alone; for the other kinds it keeps what the caller passed
      // in. The number is an approximation, so a reader that wants the exact colour has to look at
      // `full` first.
      full = color;
      return nearest_aci(color.r, color.g, color.b);
  }
  return 0;
}

// Packs the three flags into the bits that DXF group 70 uses for table entries. An entry that is
// xref-dependent and referenced gives 16 + 64 = 80.
int16_t entry_flag_word(const object_reader::TableEntryFlags& flags) {
  return static_cast<int16_t>((flags.xref_dependent ? 16 : 0) | (flags.xref_index_marker ? 32 : 0) |
                              (flags.referenced ? 64 : 0));
}

// Modes 0 to 6 pass through; an absent mode or one of 7 and above becomes 0, so a damaged byte
// never reaches a view or viewport as a mode.
uint8_t kept_render_mode(std::optional<uint8_t> mode) { return mode && *mode < 7 ? *mode : 0; }

Vector3 on_plane(Vector2 v) { return {v.x, v.y, 0.0}; }

// Stores the control object's own handle in the header variable and the table.
void store_control_handle(Document& doc, InternalTypeCode t, Handle h) {
  HeaderVariables& hv = doc.header;
  // read_records calls this for each table record whose common data could be read, so ordinary
  // records arrive here too and fall through to the default. The chained assignments keep the
  // header variable and the table in step. If a file holds two control objects of one type, the
  // later one in catalogue order wins.
  switch (t) {
    case type_code::kBlockControl:
      hv.block_control_handle = doc.block_records.handle = h;
      break;
    case type_code::kLayerControl:
      hv.layer_control_handle = doc.layers.handle = h;
      break;
    case type_code::kStyleControl:
      hv.style_control_handle = doc.text_styles.handle = h;
      break;
    case type_code::kLtypeControl:
      hv.linetype_control_handle = doc.line_types.handle = h;
      break;
    case type_code::kViewControl:
      hv.view_control_handle = doc.views.handle = h;
      break;
    case type_code::kUcsControl:
      hv.ucs_control_handle = doc.ucss.handle = h;
      break;
    case type_code::kVportControl:
      hv.vport_control_handle = doc.vports.handle = h;
      break;
    case type_code::kAppIdControl:
      hv.appid_control_handle = doc.app_ids.handle = h;
      break;
    case type_code::kDimStyleControl:
      hv.dimstyle_control_handle = doc.dim_styles.handle = h;
      break;
    case type_code::kVpEntHdrControl:
      hv.viewport_entity_header_control_handle = doc.vport_entity_headers.handle = h;
      break;
    default:
      break;
  }
}

// Works in four steps that run_table_pass calls in order. read_records decodes the file's records
// into s_.table_records and fills the name maps of s_.context; resolve_duplicate_block_names edits
// those decoded records in place; convert_records turns them into document entries;
// record_owned_entities notes which block owns which entity. Conversion waits until reading is
// over because records refer to one another by handle, and a layer may come before the linetype it
// names.
class TablePass {
 public:
  // The pass only holds references, so the state must outlive it. The document's name pool is
  // dereferenced here and so must already exist.
  explicit TablePass(BuildState& state) : s_(state), doc_(state.document), names_(*state.document.names) {}

  // Goes through the catalogue once and handles each table record on its own: charge the
  // allowance, frame the record, read its common data, store what hangs on its handle, then decode
  // the body. A record that fails is counted and reported and the loop goes on; only a spent
  // allowance ends it early.
  void read_records() {
    const DwgFormatClass format_class = s_.input.reader.format_class;
    // Every record kept and every element of its lists take their bytes from the read's allowance;
    // where it runs out the record being read keeps what it has, and no record after it is read,
    // here or in the record pass.
    AllowanceLedger ledger(s_.input.allowance.get());
    // Only the reading is given up. The later steps still run on an empty record list, so the
    // document's tables are cleared all the same.
    if (s_.input.allowance && s_.input.allowance->cut()) return;  // cut before the build, and said so
    // Counted before the loop so that a cut can say how many records are left unread.
    const std::size_t tables = static_cast<std::size_t>(
        std::count_if(s_.catalog.begin(), s_.catalog.end(),
                      [](const RecordCatalogEntry& e) { return type_code::is_table_code(e.internal_type); }));
    std::size_t tables_seen = 0;
    // Adds the records that are not table records, which are left to the record pass, to the table
    // records not yet reached. With 100 catalogue entries of which 12 are tables, a cut at the
    // fifth table gives 88 + 7 = 95; the record at hand is not among them. `read` says whether
    // decoding of that record had begun.
    const auto cut_at = [&](const RecordCatalogEntry& entry, bool read) {
      const uint64_t more = s_.catalog.size() - tables + (tables - tables_seen);
      s_.report_records_cut(
          {{}, "allowance-cut", entry.handle, static_cast<uint64_t>(entry.offset), entry.internal_type}, read,
          more);
    };
    for (const RecordCatalogEntry& entry : s_.catalog) {
      const InternalTypeCode t = entry.internal_type;
      if (!type_code::is_table_code(t)) continue;
      // Raised before the first possible cut of this round, because cut_at takes the current
      // record as already seen. Records that fail to read are counted too.
      ++tables_seen;
      // The fixed cost is charged before the record is opened, so a refusal means that nothing of
      // it was read, hence the false passed on.
      if (!ledger.charge(kRecordKeptBytes)) {
        cut_at(entry, false);
        return;
      }
      const auto offset = static_cast<uint64_t>(entry.offset);
      auto framed = open_object_record(s_.input.reader, entry.offset);
      if (!framed) {
        // table_failures feeds the count of skipped records in push_build_summary, so each path
        // that drops a record has to raise it.
        ++s_.table_failures;
        s_.report_skipped("record-read-failed",
                          "Could not read table record at handle " + hex_form(entry.handle) + ": " +
                              framed.error().to_string(),
                          entry.handle, offset, t);
        continue;
      }
      ObjectRecordReader& record = framed->second;
      // Attached before any data is read, so that the decoding that follows can charge the same
      // ledger as the record's fixed cost.
      record.use_ledger(&ledger);
      ObjectCommonData common;
      try {
        common = read_object_common_data(s_.input.reader, record, t);
      } catch (...) {
        ++s_.table_failures;
        s_.report_skipped("record-decode-panicked",
                          "Skipped corrupt table record at handle " + hex_form(entry.handle) +
                              " (panic in common data)" + failure_cause_suffix(std::current_exception()),
                          entry.handle, offset, t);
        // The failure may come together with a spent allowance. Going on would then only fail at
        // the next record, so the cut is reported here and the pass ends.
        if (ledger.cut()) {
          cut_at(entry, true);
          return;
        }
        continue;
      }
      // The handle comes from the record's own header, not from the catalogue. It keys the maps
      // and tables from here on, while the reports name the catalogue's handle.
      const Handle own = common.header.handle;
      // The control handle, extended data, extension dictionary and reactors are stored before the
      // body is decoded, so they remain even if read_one throws. These indexes can therefore hold
      // a handle for which there is no table record.
      store_control_handle(doc_, t, own);
      if (!common.header.extended_data.empty())
        doc_.raw_extended_data_index.insert_or_assign(own, std::move(common.header.extended_data));
      // A later record with the same handle replaces what an earlier one left here, as it does in
      // the other indexes and in the name maps.
      if (common.xdictionary) doc_.record_xdictionaries.insert_or_assign(own, *common.xdictionary);
      if (!common.reactors.empty()) doc_.reactor_index.insert_or_assign(own, common.reactors);
      try {
        // The cases of read_one call the reader first and store afterwards, so a body that throws
        // while being read leaves neither a name nor an entry in table_records.
        read_one(record, t, own, format_class);
      } catch (...) {
        ++s_.table_failures;
        s_.report_skipped("record-decode-failed",
                          "Skipped corrupt table record at handle " + hex_form(entry.handle) +
                              ", type_code=" + decimal(static_cast<int64_t>(t)) +
                              failure_cause_suffix(std::current_exception()),
                          entry.handle, offset, t);
        if (ledger.cut()) {
          cut_at(entry, true);
          return;
        }
        continue;
      }
      // A table record read past its end is kept and says so.
      if (std::optional<std::string> note = record_overrun_note(entry.handle, t, record)) {
        // Although reported through report_skipped, the record is already in table_records and
        // stays there; table_failures is not raised on this path. The check for data past the
        // record's own part is made only when there was no overrun, so a record gets at most one
        // of the two notes.
        s_.report_skipped("stream-ended-early", *note, entry.handle, offset, t);
      } else if (std::optional<std::string> past = record_data_part_note(entry.handle, t, record)) {
        push_reader_note(s_.input.notes, kNoteInfo, std::move(*past));
      }
      // Reached after a successful read whose lists may have been cut short. The record stays with
      // what it has, and the pass stops before the next one.
      if (ledger.cut()) {
        cut_at(entry, true);
        return;
      }
    }
  }

  void resolve_duplicate_block_names();
  void convert_records();
  void record_owned_entities();

 private:
  void read_one(ObjectRecordReader& record, InternalTypeCode t, Handle own, DwgFormatClass format_class);
  // Names go through the document's pool, so the name maps hold pool names rather than strings of
  // their own.
  Name pooled(const std::string& name) { return names_.intern(name); }

  void convert(const object_reader::LayerData& data, std::optional<Handle> transparency_app);
  void convert(const object_reader::BlockHeaderData& data);
  void convert(const object_reader::TextStyleData& data);
  void convert(const object_reader::LineTypeData& data);
  void convert(const object_reader::DimStyleData& data);
  void convert(const object_reader::ViewData& data);
  void convert(const object_reader::UcsData& data);
  void convert(const object_reader::VPortData& data);
  void convert(const object_reader::AppIdData& data);
  void convert(const object_reader::VpEntHdrData& data);

  BuildState& s_;
  Document& doc_;
  // doc_ and names_ refer to parts of s_. Giving the document another pool during the pass would
  // leave names_ pointing at the old one.
  NamePool& names_;
};

// Decodes one record body by its type. Most cases follow one pattern: read, set the handle, enter
// the name in a map of the context where later steps look names up by handle, and append the data
// to table_records. Only named kinds that other records refer to by name get a map. Control
// objects append nothing.
void TablePass::read_one(ObjectRecordReader& record, InternalTypeCode t, Handle own, DwgFormatClass format_class) {
  DwgBuildContext& ctx = s_.context;
  switch (t) {
    case type_code::kBlockControl: {
      const object_reader::BlockControlData control = object_reader::read_table_control(record);
      // Zero means that the control object names no such block, and the header keeps its value.
      // The handles matter before conversion: resolve_duplicate_block_names uses them to decide
      // which of several space blocks keeps its name.
      if (control.model_space != 0) doc_.header.model_space_block_handle = control.model_space;
      if (control.paper_space != 0) doc_.header.paper_space_block_handle = control.paper_space;
      return;
    }
    case type_code::kBlockHeader: {
      object_reader::BlockHeaderData data = object_reader::read_block_header(record, format_class);
      // The handle is set here since the body reader is given no handle to fill in. Conversion,
      // ownership and the choice of the keeper among duplicate blocks rely on it.
      data.handle = own;
      // The name must be pooled before the next statement, which moves the data away.
      ctx.block_names.insert_or_assign(own, pooled(data.name));
      s_.table_records.emplace_back(std::move(data));
      return;
    }
    case type_code::kLayer: {
      object_reader::LayerData data =
          object_reader::read_layer(record, format_class, s_.input.reader.version);
      data.handle = own;
      ctx.layer_names.insert_or_assign(own, pooled(data.name));
      s_.table_records.emplace_back(std::move(data));
      return;
    }
    case type_code::kStyle: {
      object_reader::TextStyleData data = object_reader::read_text_style(record, format_class);
      data.handle = own;
      ctx.text_style_names.insert_or_assign(own, pooled(data.name));
      s_.table_records.emplace_back(std::move(data));
      return;
    }
    case type_code::kLtype: {
      object_reader::LineTypeData data = object_reader::read_linetype(record, format_class);
      data.handle = own;
      Name name = pooled(data.name);
      ctx.linetype_names.insert_or_assign(own, name);
      // The list holds the linetypes in catalogue order without the two logical ones, whose names
      // are matched in any letter case. The map above still holds them, so a layer that refers to
      // ByLayer by handle finds its name.
      if (!ascii_iequal(data.name, "ByBlock") && !ascii_iequal(data.name, "ByLayer"))
        ctx.linetype_name_list.push_back(std::move(name));
      s_.table_records.emplace_back(std::move(data));
      return;
    }
    case type_code::kView: {
      object_reader::ViewData data = object_reader::read_view(record, format_class);
      data.handle = own;
      ctx.view_names.insert_or_assign(own, pooled(data.name));
      s_.table_records.emplace_back(std::move(data));
      return;
    }
    case type_code::kUcs: {
      object_reader::UcsData data = object_reader::read_ucs(record, format_class);
      data.handle = own;
      s_.table_records.emplace_back(std::move(data));
      return;
    }
    case type_code::kVport: {
      object_reader::VPortData data = object_reader::read_vport(record, format_class);
      data.handle = own;
      s_.table_records.emplace_back(std::move(data));
      return;
    }
    case type_code::kAppId: {
      object_reader::AppIdData data = object_reader::read_appid(record, format_class);
      data.handle = own;
      // Remembered by handle for later phases. If several records carry the name, the last one
      // read stays.
      if (ascii_iequal(data.name, "ACAD")) ctx.acad_application = own;
      s_.table_records.emplace_back(std::move(data));
      return;
    }
    case type_code::kDimStyle: {
      object_reader::DimStyleData data = object_reader::read_dimstyle(record, format_class);
      data.handle = own;
      ctx.dim_style_names.insert_or_assign(own, pooled(data.name));
      s_.table_records.emplace_back(std::move(data));
      return;
    }
    case type_code::kVpEntHdrControl:
      // The entry list is put straight into the document and replaces any list read before; this
      // control object has no record in table_records.
      doc_.vport_entity_header_handles = object_reader::read_vp_ent_hdr_control(record).entries;
      return;
    case type_code::kVpEntHdr: {
      object_reader::VpEntHdrData data = object_reader::read_vp_ent_hdr(record);
      data.handle = own;
      s_.table_records.emplace_back(std::move(data));
      return;
    }
    default:
      return;  // the other control objects and the unused codes carry nothing more
  }
}

// Block names are keys of the block-record table, which compares them in upper case: records whose
// names share a key would replace one another there, so every one but the keeper is renamed to its
// name and the first counter whose key no block record holds.
void TablePass::resolve_duplicate_block_names() {
  // Members are pointers into s_.table_records, so nothing may be added to or removed from that
  // vector while the groups are in use. group_order keeps the order in which the keys first
  // appeared, so the renaming follows the file and not the order of a hash map.
  KeyedHashMap<std::string, std::vector<object_reader::BlockHeaderData*>> groups;
  std::vector<std::string> group_order;
  KeyedHashSet<std::string> held;
  for (TableRecord& record : s_.table_records) {
    if (auto* block = std::get_if<object_reader::BlockHeaderData>(&record)) {
      std::string key = table_key(block->name);
      // The keys of the whole file are gathered before the first rename. Otherwise a new name
      // could take one that a record further on already bears.
      held.insert(key);
      auto [it, fresh] = groups.try_emplace(key);
      if (fresh) group_order.push_back(key);
      it->second.push_back(block);
    }
  }
  for (const BlockRecord& existing : doc_.block_records) held.insert(table_key(existing.name));
  for (const std::string& key : group_order) {
    std::vector<object_reader::BlockHeaderData*>& members = groups[key];
    if (members.size() < 2) continue;
    // The first record of a group keeps its name unless the group is a model or paper space and
    // another member holds the handle the header names. In that case that member stays, because
    // the header and the layouts find the space through this handle.
    object_reader::BlockHeaderData* keeper = members.front();
    Handle wanted = 0;
    if (ascii_iequal(members.front()->name, "*Model_Space")) wanted = doc_.header.model_space_block_handle;
    if (ascii_iequal(members.front()->name, "*Paper_Space")) wanted = doc_.header.paper_space_block_handle;
    // When no member holds the wanted handle the first one remains the keeper, and convert then
    // points the header at it.
    if (wanted != 0) {
      for (object_reader::BlockHeaderData* member : members) {
        if (member->handle == wanted) {
          keeper = member;
          break;
        }
      }
    }
    // One counter serves the whole group, and the number is added to the member's own spelling.
    // Records named Door, DOOR and door become Door, DOOR0 and door1; if another block is already
    // called Door1, the last one becomes door2 instead.
    uint64_t counter = 0;
    for (object_reader::BlockHeaderData* member : members) {
      if (member == keeper) continue;
      std::string name;
      std::string new_key;
      do {
        name = member->name + decimal(counter++);
        new_key = table_key(name);
      } while (held.contains(new_key));
      // Reserved at once, so that a later group cannot produce the same name.
      held.insert(std::move(new_key));
      member->name = std::move(name);
      // read_one entered the old name in this map. Without the update, record conversion would
      // resolve the handle to the keeper's name and so to the wrong block.
      s_.context.block_names.insert_or_assign(member->handle, pooled(member->name));
    }
  }
}

void TablePass::convert_records() {
  // The tables hold the file's records: those of a new document give way, and the repair phase adds
  // back the ones a drawing needs where the file lacks them (Document::add_required_records).
  doc_.layers.clear();
  // Clearing has to come after resolve_duplicate_block_names, which still looks at the block
  // records present. Views and UCSs are not cleared, so an entry of theirs stays unless a record
  // of the same name replaces it.
  doc_.line_types.clear();
  doc_.text_styles.clear();
  doc_.block_records.clear();
  doc_.dim_styles.clear();
  doc_.app_ids.clear();
  doc_.vports.clear();
  // Found in a sweep of its own because the application id may come after the layers in the
  // catalogue. The layers' extended data names its application by handle, not by name.
  std::optional<Handle> transparency_app;
  for (const TableRecord& record : s_.table_records) {
    if (const auto* app = std::get_if<object_reader::AppIdData>(&record);
        app && ascii_iequal(app->name, "AcCmTransparency")) {
      transparency_app = app->handle;
      break;
    }
  }
  // In the tables where a record replaces an earlier one of its name by removal and a new add, only
  // the last record of each name stays, at the place of that last record: those are converted, the
  // others skipped, which gives the same table without moving entries once per duplicate.
  KeyedHashMap<std::string, std::size_t> last_of_name;
  // Gives the key under which later records replace earlier ones, or nothing for the kinds whose
  // convert does not begin by removing an entry of that name. A kind that changes its way of
  // adding must change here as well, or its duplicates are wrongly dropped or kept.
  const auto replacing_key = [](const TableRecord& record) -> std::optional<std::string> {
    const std::size_t kind = record.index();
    if (std::holds_alternative<object_reader::TextStyleData>(record) ||
        std::holds_alternative<object_reader::VPortData>(record) ||
        std::holds_alternative<object_reader::VpEntHdrData>(record))
      return std::nullopt;
    // The variant index keeps the kinds apart, so a layer and a linetype of one name do not
    // displace each other. The colon ends the number: kind 1 with the name 2X gives 1:2X, kind 12
    // with the name X gives 12:X.
    std::string key = std::to_string(kind);
    key += ':';
    key += table_key(std::visit([](const auto& data) -> const std::string& { return data.name; }, record));
    return key;
  };
  // Each hit overwrites the one before, so the map ends with the last position. If a layer name
  // stands at positions 3 and 9, the map holds 9 and the second loop skips 3.
  for (std::size_t i = 0; i < s_.table_records.size(); ++i) {
    if (std::optional<std::string> key = replacing_key(s_.table_records[i]))
      last_of_name.insert_or_assign(std::move(*key), i);
  }
  for (std::size_t i = 0; i < s_.table_records.size(); ++i) {
    const TableRecord& record = s_.table_records[i];
    // The lookup with at() cannot fail, since the first loop entered a key for the same records
    // with the same function.
    if (const std::optional<std::string> key = replacing_key(record); key && last_of_name.at(*key) != i)
      continue;
    std::visit(
        [&](const auto& data) {
          // The choice is made at compile time because the layer overload alone takes a second
          // argument; an ordinary if would have to compile both calls for each kind.
          if constexpr (std::is_same_v<std::decay_t<decltype(data)>, object_reader::LayerData>)
            convert(data, transparency_app);
          else
            convert(data);
        },
        record);
  }
}

void TablePass::convert(const object_reader::LayerData& data, std::optional<Handle> transparency_app) {
  Layer layer;
  layer.name = data.name;
  const auto linetype = s_.context.linetype_names.find(data.linetype);
  // A handle of zero or one that names no linetype read falls back to Continuous, so a layer
  // always has a linetype name.
  layer.linetype = linetype != s_.context.linetype_names.end() ? linetype->second.str() : "Continuous";
  layer.color = data.color;
  layer.line_weight = object_reader::layer_line_weight_of_code(data.line_weight);
  layer.frozen = data.frozen;
  layer.off = data.off;
  layer.frozen_in_new_viewports = data.frozen_in_new_viewports;
  layer.locked = data.locked;
  layer.plot = data.plot;
  layer.xref_dependent = data.xref_dependent;
  layer.handle = data.handle;
  layer.material_handle = data.material.value_or(0);
  layer.plot_style_handle = data.plot_style.value_or(0);
  layer.xref_block_handle = data.xref_block;
  if (transparency_app) {
    const auto blocks = doc_.raw_extended_data_index.find(data.handle);
    if (blocks != doc_.raw_extended_data_index.end()) {
      for (const ExtendedDataBlock& block : blocks->second) {
        // Blocks of other applications are passed over, and only the first block of the
        // transparency application is looked at, whether or not its content fits.
        if (block.application_handle != *transparency_app) continue;
        // A 32-bit integer item (code 71) whose top byte marks an explicit transparency.
        const std::vector<uint8_t>& b = block.bytes;
        // Byte 0 is the item code and bytes 1 to 4 are the integer, lowest byte first, so the size
        // check covers b[4]. The mask accepts a top byte of 2 or 3. The low byte is an opacity and
        // is turned round: the bytes 71, 127, 0, 0, 2 give 255 - 127 = 128. Anything else leaves
        // the layer's default.
        if (b.size() > 4 && b[0] == 71 && (b[4] & 0xFE) == 2) layer.transparency = static_cast<uint8_t>(255 - b[1]);
        break;
      }
    }
  }
  doc_.layers.remove(layer.name);
  (void)doc_.layers.add(std::move(layer));
}

void TablePass::convert(const object_reader::BlockHeaderData& data) {
  BlockRecord block;
  block.name = data.name;
  block.handle = data.handle;
  block.block_entity_handle = data.block_entity;
  block.end_block_handle = data.end_block_entity;
  block.layout_handle = data.layout.value_or(0);
  block.base_point = data.base_point;
  block.anonymous = data.anonymous;
  block.has_attributes = data.has_attributes;
  block.is_xref = data.is_xref;
  block.is_xref_overlay = data.xref_overlaid;
  block.insert_units = static_cast<uint16_t>(data.insert_units.value_or(0));
  // Files that do not store the setting get true, so their blocks can still be exploded.
  block.explodable = data.explodable.value_or(true);
  // The stored value counts only from AC1021 on; for older versions, and where the value is
  // absent, the block is not marked scalable.
  block.scalable = s_.input.reader.version >= DwgVersion::AC1021 && data.block_scaling.value_or(0) != 0;
  block.xref_path = data.xref_path;
  block.description = data.description.value_or(std::string());
  block.insert_count_bytes = data.insert_count_bytes;
  block.preview = data.preview;
  block.insert_handles = data.insert_handles;
  // Overrides what the block control object gave. Duplicates have been renamed by now, so at most
  // one record matches, and the header ends with a handle that is in the table; recreate_space in
  // the repair phase then has nothing to make for that space.
  if (ascii_iequal(block.name, "*Model_Space")) doc_.header.model_space_block_handle = block.handle;
  if (ascii_iequal(block.name, "*Paper_Space")) doc_.header.paper_space_block_handle = block.handle;
  doc_.block_records.remove(block.name);
  (void)doc_.block_records.add(std::move(block));
}

// Text styles are not reduced to the last of each name beforehand, so each record read arrives
// here. Those without a name cannot be told apart by it and take a different way into the table
// from the named ones.
void TablePass::convert(const object_reader::TextStyleData& data) {
  TextStyle style;
  style.name = data.name;
  style.font_file = data.font_file;
  style.big_font_file = data.big_font_file;
  style.handle = data.handle;
  style.fixed_height = data.fixed_height;
  style.width_factor = data.width_factor;
  style.oblique_angle = data.oblique_angle;
  style.last_height = data.last_height;
  // Bits of the text generation flags, as in DXF group 71: 2 mirrors the text left to right, 4
  // turns it upside down, and 6 does both.
  style.backward = (data.generation & 2) != 0;
  style.upside_down = (data.generation & 4) != 0;
  style.vertical = data.vertical;
  style.shape_file = data.shape_file;
  style.xref_dependent = data.xref_dependent && data.xref_block != 0;
  if (style.name.empty())
    doc_.text_styles.add_unique(std::move(style));
  else
    (void)doc_.text_styles.insert(std::move(style));
}

void TablePass::convert(const object_reader::LineTypeData& data) {
  LineType linetype;
  linetype.name = data.name;
  linetype.description = data.description;
  linetype.handle = data.handle;
  linetype.pattern_length = data.pattern_length;
  linetype.xref_dependent = data.xref_dependent;
  linetype.elements.reserve(data.dashes.size());
  for (std::size_t i = 0; i < data.dashes.size(); ++i) {
    const object_reader::LineTypeDashData& dash = data.dashes[i];
    // The list of shape files can be shorter than the list of dashes; a dash beyond its end gets
    // the null handle rather than a read past the end.
    const Handle shape_handle = i < data.shape_files.size() ? data.shape_files[i] : 0;
    LineTypeElement element;
    element.length = dash.length;
    // A dash that names no shape and no text is plain, whatever scale, offsets and rotation it
    // stores (some files write a scale of 0 there); its DXF writes 74 0.
    const bool simple = dash.shape_flags == 0 && shape_handle == 0 && dash.complex_shape_code == 0;
    if (!simple) {
      LineTypeComplex complex;
      // Bit 2 marks embedded text; without it the element is a shape given by its number. Flags of
      // 3 mean text with an absolute rotation, flags of 4 a shape whose rotation follows the line.
      // A dash with no flags but with a style handle is also taken as a shape.
      if (dash.shape_flags != 0 && (dash.shape_flags & 2) != 0)
        complex.embedded = dash.text;
      else
        complex.embedded = LineTypeShape{dash.complex_shape_code};
      complex.style_handle = shape_handle;
      complex.scale = dash.scale;
      complex.rotation = dash.rotation;
      complex.x_offset = dash.x_offset;
      complex.y_offset = dash.y_offset;
      complex.absolute_rotation = (dash.shape_flags & 1) != 0;
      element.complex = std::move(complex);
    }
    linetype.elements.push_back(std::move(element));
  }
  doc_.line_types.remove(linetype.name);
  (void)doc_.line_types.add(std::move(linetype));
}

void TablePass::convert(const object_reader::DimStyleData& data) {
  DimStyle style;
  style.name = data.name;
  style.handle = data.handle;
  // The style keeps its flags as one word, unlike views, UCSs and viewports, which spread the same
  // three flags over separate fields.
  style.flags = entry_flag_word(data.flags);
  style.dimpost = data.dimpost;
  style.dimapost = data.dimapost;
  style.dimscale = data.dimscale;
  style.dimasz = data.dimasz;
  style.dimexo = data.dimexo;
  style.dimdli = data.dimdli;
  style.dimexe = data.dimexe;
  style.dimrnd = data.dimrnd;
  style.dimdle = data.dimdle;
  style.dimtp = data.dimtp;
  style.dimtm = data.dimtm;
  style.dimfxl = data.dimfxl;
  style.dimjogang = data.dimjogang;
  style.dimtfill = data.dimtfill;
  style.dimtol = data.dimtol;
  style.dimlim = data.dimlim;
  style.dimtih = data.dimtih;
  style.dimtoh = data.dimtoh;
  style.dimse1 = data.dimse1;
  style.dimse2 = data.dimse2;
  style.dimtad = data.dimtad;
  style.dimzin = data.dimzin;
  style.dimazin = data.dimazin;
  style.dimarcsym = data.dimarcsym;
  style.dimtxt = data.dimtxt;
  style.dimcen = data.dimcen;
  style.dimtsz = data.dimtsz;
  style.dimaltf = data.dimaltf;
  style.dimlfac = data.dimlfac;
  style.dimtvp = data.dimtvp;
  style.dimtfac = data.dimtfac;
  style.dimgap = data.dimgap;
  style.dimaltrnd = data.dimaltrnd;
  style.dimalt = data.dimalt;
  style.dimaltd = data.dimaltd;
  style.dimtofl = data.dimtofl;
  style.dimsah = data.dimsah;
  style.dimtix = data.dimtix;
  style.dimsoxd = data.dimsoxd;
  // The four slots of full_colors belong, in order, to the dimension line, extension line, text
  // and text fill colours. A slot stays empty unless the colour is a true colour: red as RGB gives
  // number 1 and fills the slot, red as index 1 gives the number alone.
  style.dimclrd = dimension_color(data.dimclrd, style.full_colors[0]);
  style.dimclre = dimension_color(data.dimclre, style.full_colors[1]);
  style.dimclrt = dimension_color(data.dimclrt, style.full_colors[2]);
  style.dimtfillclr = dimension_color(data.dimtfillclr, style.full_colors[3]);
  style.dimadec = data.dimadec;
  style.dimdec = data.dimdec;
  style.dimtdec = data.dimtdec;
  style.dimaltu = data.dimaltu;
  style.dimalttd = data.dimalttd;
  style.dimaunit = data.dimaunit;
  style.dimfrac = data.dimfrac;
  style.dimlunit = data.dimlunit;
  style.dimdsep = data.dimdsep;
  style.dimtmove = data.dimtmove;
  style.dimjust = data.dimjust;
  style.dimsd1 = data.dimsd1;
  style.dimsd2 = data.dimsd2;
  style.dimtolj = data.dimtolj;
  style.dimtzin = data.dimtzin;
  style.dimaltz = data.dimaltz;
  style.dimalttz = data.dimalttz;
  style.dimupt = data.dimupt;
  style.dimatfit = data.dimatfit;
  style.dimfit = data.dimfit;
  style.dimunit = data.dimunit;
  style.dimfxlon = data.dimfxlon;
  style.dimtxtdirection = data.dimtxtdirection;
  style.dimlwd = data.dimlwd;
  style.dimlwe = data.dimlwe;
  style.dimblk_name = data.dimblk_name;
  style.dimblk1_name = data.dimblk1_name;
  style.dimblk2_name = data.dimblk2_name;
  style.dimtxsty_handle = data.dimtxsty;
  // Resolved by handle from the map that read_records filled. A null or unknown handle gives the
  // name Standard, while dimtxsty_handle above keeps the value read, so the two can disagree in a
  // damaged file.
  const auto text_style = s_.context.text_style_names.find(data.dimtxsty);
  style.dimtxsty_name = data.dimtxsty != 0 && text_style != s_.context.text_style_names.end()
                            ? text_style->second.str()
                            : std::string("Standard");
  // An absent arrow block handle becomes 0, the null handle.
  style.dimldrblk_handle = data.dimldrblk.value_or(0);
  style.dimblk_handle = data.dimblk.value_or(0);
  style.dimblk1_handle = data.dimblk1.value_or(0);
  style.dimblk2_handle = data.dimblk2.value_or(0);
  style.dimltype_handle = data.dimltype;
  style.dimltex1_handle = data.dimltex1;
  style.dimltex2_handle = data.dimltex2;
  doc_.dim_styles.remove(style.name);
  (void)doc_.dim_styles.add(std::move(style));
}

void TablePass::convert(const object_reader::ViewData& data) {
  View view;
  view.name = data.name;
  view.handle = data.handle;
  // The record stores the centre in two dimensions and the view in three, so the third is set to
  // 0.
  view.view_center = on_plane(data.view_center);
  view.view_height = data.view_height;
  view.view_width = data.view_width;
  view.view_direction = data.view_direction;
  view.view_target = data.view_target;
  view.lens_length = data.lens_length;
  view.front_clip = data.front_clip;
  view.back_clip = data.back_clip;
  view.twist_angle = data.twist_angle;
  view.perspective = data.view_mode[0];
  view.front_clip_on = data.view_mode[1];
  view.back_clip_on = data.view_mode[2];
  // The record's fourth mode bit says that the front clip lies at the eye: the DXF bit 16 is its
  // opposite.
  view.front_clip_not_at_eye = !data.view_mode[3];
  view.render_mode = kept_render_mode(data.render_mode);
  view.default_lighting = data.use_default_lights;
  view.default_lighting_type = data.default_lighting_type;
  view.brightness = data.brightness;
  view.contrast = data.contrast;
  view.ambient_color = data.ambient_color;
  view.paper_space = data.paper_space;
  view.associated_ucs = data.associated_ucs;
  view.ucs_origin = data.ucs_origin;
  view.ucs_x_axis = data.ucs_x_axis;
  view.ucs_y_axis = data.ucs_y_axis;
  view.elevation = data.ucs_elevation;
  view.ucs_ortho_type = data.ucs_ortho_view_type;
  view.camera_plottable = data.camera_plottable;
  view.xref_block_handle = data.xref_block;
  view.background_handle = data.background;
  view.visual_style_handle = data.visual_style;
  view.sun_handle = data.sun;
  view.base_ucs_handle = data.base_ucs;
  view.named_ucs_handle = data.named_ucs;
  view.live_section_handle = data.live_section;
  view.referenced = data.flags.referenced;
  // The marker called an index in the record is the flag that DXF writes as 32, which
  // entry_flag_word packs for dimension styles.
  view.xref_resolved = data.flags.xref_index_marker;
  view.xref_dependent = data.flags.xref_dependent;
  doc_.views.remove(view.name);
  (void)doc_.views.add(std::move(view));
}

void TablePass::convert(const object_reader::UcsData& data) {
  Ucs ucs;
  ucs.name = data.name;
  ucs.handle = data.handle;
  ucs.origin = data.origin;
  ucs.x_axis = data.x_direction;
  ucs.y_axis = data.y_direction;
  // Elevation and the orthographic types are optional in the record; where they are absent, 0 is
  // stored and can no longer be told from a stored 0.
  ucs.elevation = data.elevation.value_or(0.0);
  ucs.ortho_view_type = data.ortho_view_type.value_or(0);
  ucs.ortho_type = data.ortho_type.value_or(0);
  ucs.xref_block_handle = data.xref_block;
  // The named UCS goes into the first spare handle and the base UCS into the second. Code that
  // writes them back has to keep that order.
  ucs.spare_handle1 = data.named_ucs;
  ucs.spare_handle2 = data.base_ucs;
  ucs.referenced = data.flags.referenced;
  ucs.xref_resolved = data.flags.xref_index_marker;
  ucs.xref_dependent = data.flags.xref_dependent;
  doc_.ucss.remove(ucs.name);
  (void)doc_.ucss.add(std::move(ucs));
}

void TablePass::convert(const object_reader::VPortData& data) {
  VPort vport;
  vport.name = data.name;
  vport.handle = data.handle;
  vport.view_height = data.view_height;
  // The record's field is divided by the height, so it acts as a view width: 16 over a height of
  // 10 gives 1.6. A height within 1e-10 of zero gives 1.0 instead of an infinite or meaningless
  // ratio.
  vport.aspect_ratio = std::fabs(data.view_height) <= 1e-10 ? 1.0 : data.aspect_ratio / data.view_height;
  vport.view_center = data.view_center;
  vport.view_target = data.view_target;
  vport.view_direction = data.view_direction;
  vport.view_twist = data.view_twist;
  vport.lens_length = data.lens_length;
  vport.front_clip = data.front_clip;
  vport.back_clip = data.back_clip;
  vport.perspective = data.view_mode[0];
  vport.front_clip_on = data.view_mode[1];
  vport.back_clip_on = data.view_mode[2];
  vport.front_clip_not_at_eye = !data.view_mode[3];  // the record's bit: front clip at the eye
  vport.render_mode = kept_render_mode(data.render_mode);
  vport.default_lighting = data.use_default_lights;
  vport.default_lighting_type = data.default_lighting_type;
  vport.brightness = data.brightness;
  vport.contrast = data.contrast;
  vport.ambient_color = data.ambient_color;
  vport.lower_left = data.lower_left;
  vport.upper_right = data.upper_right;
  vport.ucs_follow = data.ucs_follow;
  vport.circle_zoom = data.circle_zoom;
  vport.fast_zoom = data.fast_zoom;
  vport.ucs_icon_on = data.ucs_icon[0];
  vport.ucs_icon_at_origin = data.ucs_icon[1];
  vport.grid_on = data.grid_on;
  vport.grid_spacing = data.grid_spacing;
  vport.snap_on = data.snap_on;
  vport.snap_style = data.snap_style;
  vport.snap_isopair = data.snap_isopair;
  vport.snap_rotation = data.snap_rotation;
  vport.snap_base = data.snap_base;
  vport.snap_spacing = data.snap_spacing;
  vport.spare_flag = data.reserved_flag;
  vport.ucs_per_viewport = data.ucs_per_viewport;
  vport.ucs_origin = data.ucs_origin;
  vport.ucs_x_axis = data.ucs_x_axis;
  vport.ucs_y_axis = data.ucs_y_axis;
  vport.elevation = data.ucs_elevation;
  vport.ucs_ortho_type = data.ucs_ortho_type;
  // Four independent bits of one value: 5, for example, lets the grid run beyond the limits and
  // allows subdivision, and leaves the other two off.
  vport.grid_beyond_limits = (data.grid_flags & 1) != 0;
  vport.grid_adaptive = (data.grid_flags & 2) != 0;
  vport.grid_subdivision = (data.grid_flags & 4) != 0;
  vport.grid_follow_dynamic_ucs = (data.grid_flags & 8) != 0;
  vport.grid_major = data.grid_major;
  vport.background_handle = data.background;
  vport.visual_style_handle = data.visual_style;
  vport.sun_handle = data.sun;
  vport.named_ucs_handle = data.named_ucs;
  vport.base_ucs_handle = data.base_ucs;
  vport.referenced = data.flags.referenced;
  vport.xref_resolved = data.flags.xref_index_marker;
  vport.xref_dependent = data.flags.xref_dependent;
  // Viewports of one tiled arrangement share a name such as *Active, so an earlier one of the same
  // name must not be removed here as it is for layers.
  doc_.vports.add_unique(std::move(vport));
}

void TablePass::convert(const object_reader::AppIdData& data) {
  AppId app;
  app.name = data.name;
  // The annotative and extended-data phases match raw blocks to their application by this handle,
  // so it has to be the one the file stores.
  app.handle = data.handle;
  doc_.app_ids.remove(app.name);
  (void)doc_.app_ids.add(std::move(app));
}

void TablePass::convert(const object_reader::VpEntHdrData& data) {
  VPortEntityHeader header;
  header.name = data.name;
  header.handle = data.handle;
  header.related_handles = data.handles;
  // The position of each byte carries its meaning, so the order of the four must not change.
  header.flag_bytes = {static_cast<uint8_t>(data.referenced), static_cast<uint8_t>(data.xref_index_marker),
                       static_cast<uint8_t>(data.xref_dependent), static_cast<uint8_t>(data.on)};
  doc_.vport_entity_headers.add_unique(std::move(header));
}

// Fills two views of one relation: block to entities in owned_entities, which the repair phase
// passes to assign_block_ownership, and entity to block in owner_links. Both use handles, so the
// renaming of duplicate blocks does not affect them.
void TablePass::record_owned_entities() {
  for (const TableRecord& record : s_.table_records) {
    const auto* block = std::get_if<object_reader::BlockHeaderData>(&record);
    // A block whose list was not read gets no entry at all, which differs from an entry with an
    // empty list, meaning that the block is known to own nothing.
    if (block == nullptr || !block->owned_count_read) continue;
    s_.owned_entities.insert_or_assign(block->handle, block->owned_entities);
    // If two blocks list the same entity, the later record becomes its owner here, while both
    // lists still name it.
    for (const Handle entity : block->owned_entities) s_.context.owner_links.insert_or_assign(entity, block->handle);
  }
}

}  // namespace

// The order of the steps is fixed: the renaming needs the records and the header's space handles,
// the conversion needs unique block names and complete name maps.
void run_table_pass(BuildState& state) {
  TablePass pass(state);
  pass.read_records();
  pass.resolve_duplicate_block_names();
  pass.convert_records();
  pass.record_owned_entities();
  // The objects of a new document give way to the file's.
  state.document.objects.clear();
  // Counts the decoded records, including those dropped for a later one of the same name; control
  // objects and failed records are not among them.
  state.converted = saturating_add(state.converted, state.table_records.size());
}

}  // namespace korvidan
