// Every record reader ends where its record ends. Each object, entity and table record of every
// drawing of the corpus is framed and read as the builder reads it (the table pass's readers for
// table records and control objects, the control objects of the other tables with their entry
// lists, then convert_record for the rest, which knows the block records by then); its reader must
// leave the data stream on the last bit of the record's data part, the string data of an R2007+
// record read to its end and the handle stream within the last byte of the record. A record that
// the conversion keeps whole (an unknown record, kept to be decoded later) ends there too. A reader
// that stops short has left fields unread, and read those before them from bits that may not be
// theirs; one that runs on has read fields the record does not hold. The records that may stop
// early are the rows of kEarlyEnds, each with its reason, which the row checks by reading on: the
// rest of the record must be exactly what the reason names.
//
// ORVANE_PRINT_RECORD_ENDS=1 prints every record that does not end where its record ends, with the
// bits its reader left in each stream, and whether a row excuses it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/classes_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/handle_lists.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/tables.h"
#include "korvidan/support/code_pages.h"
#include "korvidan/support/keyed_hash.h"
#include "testing/corpus.h"

namespace korvidan {
namespace record_ends_corpus_test {

namespace tc = type_code;

// What the checks of the rows and of the control objects look up: the kind of each record of the
// drawing by its handle, as the catalogue gives it, and the viewports that a viewport entity header
// names (the table pass reads the headers before the other records).
struct Links {
  KeyedHashMap<Handle, InternalTypeCode> kinds;
  KeyedHashSet<Handle> headed_viewports;

  // Whether the handle names a record of the kind.
  bool names(Handle handle, InternalTypeCode code) const {
    const auto found = kinds.find(handle);
    return found != kinds.end() && found->second == code;
  }
};

// The handle of an R13 or R14 viewport's entity header, which holds its view: 0 for a viewport that
// no header names. True when the record holds exactly that.
bool viewport_entity_header_link(ObjectRecordReader& record, const Links& links) {
  const Handle header = read_handle_ref(record);
  if (header == 0) return !links.headed_viewports.contains(record.own_handle);
  return links.names(header, tc::kVpEntHdr);
}

// Records whose reader may leave bits of their record unread, and why: those of the fixed types
// `codes` in drawings up to `up_to`, where `rest`, reading on from where the reader stopped, finds
// exactly what the reason names.
struct EarlyEnd {
  std::vector<InternalTypeCode> codes{};
  DwgVersion up_to = DwgVersion::AC1032;
  const char* reason = "";
  bool (*rest)(ObjectRecordReader& record, const Links& links) = nullptr;
};

// clang-format off
const std::vector<EarlyEnd> kEarlyEnds = {
    {.codes = {tc::kViewport}, .up_to = DwgVersion::AC1014,
     .reason = "an R13 or R14 viewport: its last handle names its viewport entity header, which holds its "
               "view and names the viewport in turn (the header keeps that link), or is 0 where no header "
               "names the viewport",
     .rest = viewport_entity_header_link},
};
// clang-format on

bool is_older_than_r13(const std::string& name) {
  return name.starts_with("r9_") || name.starts_with("r11_") || name.starts_with("r2.10_");
}

// The objects section of a drawing, ready to frame records, with the build context of its classes.
struct DrawingRecords {
  std::optional<ObjectReader> reader;
  DwgBuildContext context;
};

std::optional<DrawingRecords> open_drawing(const std::vector<unsigned char>& bytes) {
  DwgReadInput input;
  input.data = bytes;
  Result<DwgContainerState> state = read_dwg_file_header(input);
  if (!state) return std::nullopt;
  const DwgVersion version = from_code<DwgVersion>(state->version_code).value_or(DwgVersion::Unknown);
  const TextEncoding encoding = encoding_for_code_page_number(state->code_page);
  Result<std::vector<uint8_t>> class_bytes = read_sections_parallel(input, "AcDb:Classes", *state);
  Result<std::vector<uint8_t>> handles = read_sections_parallel(input, "AcDb:Handles", *state);
  Result<std::vector<uint8_t>> objects = read_sections_parallel(input, "AcDb:AcDbObjects", *state);
  if (!class_bytes || !handles || !objects) return std::nullopt;
  Result<ClassList> classes = read_classes(*class_bytes, version, state->maintenance_version, encoding);
  if (!classes) return std::nullopt;
  ObjectMap map = read_object_map(*handles);
  map.subtract_from_offsets(state->objects_base);
  Result<ObjectReader> reader = ObjectReader::create(std::move(*objects), version, std::move(map), encoding);
  if (!reader) return std::nullopt;
  Document document = Document::with_version(version);
  document.classes = std::move(*classes);
  DrawingRecords out;
  out.context = make_build_context(document);
  out.reader.emplace(std::move(*reader));
  return out;
}

// Whether every handle of the list names a record of the kind, or none.
bool all_name(const std::vector<Handle>& handles, InternalTypeCode code, const Links& links) {
  return std::all_of(handles.begin(), handles.end(),
                     [&](Handle handle) { return handle == 0 || links.names(handle, code); });
}

// The entries of a table's control object: a count (BL) and the handle of each entry, which names a
// record of the table (`entry`), or none. The table pass reads them of the block records and the
// viewport entity headers only, since it reads every record of the other tables by itself.
bool control_entries(ObjectRecordReader& record, InternalTypeCode entry, const Links& links) {
  const uint32_t count = object_reader::read_count(record);
  const std::vector<Handle> entries = object_reader::read_handle_list(record, count, true);
  return entries.size() == count && all_name(entries, entry, links);
}

// Reads a table record or control object after its common data with the table pass's reader for
// its code, and the control objects of the other tables with their entry lists; false when a
// handle that the reader checks names a record of another kind.
bool read_table_record(ObjectRecordReader& record, InternalTypeCode code, const ObjectReader& reader,
                       Links& links, DwgBuildContext& context) {
  const DwgFormatClass format_class = reader.format_class;
  switch (code) {
    case tc::kBlockControl: {
      const object_reader::BlockControlData control = object_reader::read_table_control(record);
      return all_name(control.entries, tc::kBlockHeader, links) &&
             links.names(control.model_space, tc::kBlockHeader) &&
             links.names(control.paper_space, tc::kBlockHeader);
    }
    case tc::kBlockHeader: {
      object_reader::BlockHeaderData block = object_reader::read_block_header(record, format_class);
      context.block_names.insert_or_assign(record.own_handle, Name(block.name));
      return true;
    }
    case tc::kLayer:
      static_cast<void>(object_reader::read_layer(record, format_class, reader.version));
      return true;
    case tc::kStyle:
      static_cast<void>(object_reader::read_text_style(record, format_class));
      return true;
    case tc::kLtype:
      static_cast<void>(object_reader::read_linetype(record, format_class));
      return true;
    case tc::kView:
      static_cast<void>(object_reader::read_view(record, format_class));
      return true;
    case tc::kUcs:
      static_cast<void>(object_reader::read_ucs(record, format_class));
      return true;
    case tc::kVport:
      static_cast<void>(object_reader::read_vport(record, format_class));
      return true;
    case tc::kAppId:
      static_cast<void>(object_reader::read_appid(record, format_class));
      return true;
    case tc::kDimStyle:
      static_cast<void>(object_reader::read_dimstyle(record, format_class));
      return true;
    case tc::kVpEntHdrControl: {
      const object_reader::VpEntHdrControlData control = object_reader::read_vp_ent_hdr_control(record);
      return all_name(control.entries, tc::kVpEntHdr, links);
    }
    case tc::kVpEntHdr: {
      const object_reader::VpEntHdrData header = object_reader::read_vp_ent_hdr(record);
      links.headed_viewports.insert(header.handles.begin(), header.handles.end());
      return true;
    }
    case tc::kLayerControl:
    case tc::kStyleControl:
    case tc::kViewControl:
    case tc::kUcsControl:
    case tc::kVportControl:
    case tc::kAppIdControl:
      return control_entries(record, static_cast<InternalTypeCode>(code + 1), links);
    case tc::kLtypeControl:
      // Then the ByBlock and ByLayer linetypes, which the control names apart from its entries.
      return control_entries(record, tc::kLtype, links) && links.names(read_handle_ref(record), tc::kLtype) &&
             links.names(read_handle_ref(record), tc::kLtype);
    case tc::kDimStyleControl: {
      // From R2000 on, a byte count and that many more dimension styles that the control names.
      if (!control_entries(record, tc::kDimStyle, links)) return false;
      if (format_class < DwgFormatClass::R2000) return true;
      const uint8_t more = record.data.read_raw_char();
      for (uint8_t i = 0; i < more; ++i) {
        if (!links.names(read_handle_ref(record), tc::kDimStyle)) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

// Where one record's reader left its streams.
struct RecordEnd {
  Handle handle = 0;
  InternalTypeCode code = 0;
  std::string class_name;      // upper case; empty for a record of a fixed type
  bool failed = false;         // the reader ended in a failure
  bool misnamed = false;       // a handle the reading checks names a record of another kind
  bool kept_whole = false;     // the conversion kept the record's bytes whole (an unknown record)
  int64_t data_bits_left = 0;  // before the end of the data part; negative: read past it
  int64_t text_bits_left = 0;  // R2007+: before the end of the string data
  int64_t handle_bits_left = 0;
};

// The bits between each stream's position and its end.
void measure(const ObjectRecordReader& record, RecordEnd& end) {
  end.data_bits_left = record.data_end - static_cast<int64_t>(record.data.bit_position());
  if (record.text && record.text->string_pos() >= 0)
    end.text_bits_left = record.text->string_end() - record.text->string_pos();
  if (record.handles) {
    end.handle_bits_left = static_cast<int64_t>(record.handles->size_in_bits()) -
                           static_cast<int64_t>(record.handles->bit_position());
  }
}

// Whether the conversion kept the record's bytes whole: an object or entity of a class that no
// reader decodes, which holds the record to be decoded later.
bool kept_whole(const RecordChunkOutput& out, Handle handle) {
  if (const auto found = out.objects.find(handle); found != out.objects.end()) {
    const UnknownObject* unknown = found->second.get_if<UnknownObject>();
    return unknown != nullptr && unknown->dwg_record.has_value();
  }
  return std::any_of(out.entities.begin(), out.entities.end(), [&](const SharedEntity& entity) {
    const UnknownEntity* unknown = entity->get_if<kind_index(EntityKind::UnknownEntity)>();
    return unknown != nullptr && unknown->common.handle == handle && unknown->raw_data.has_value();
  });
}

// The data stream on the last bit of the data part, the string data read to its end, and the handle
// stream within the padding of the record's last byte; or the record kept whole.
bool ends_at_end(const RecordEnd& end) {
  if (end.failed || end.misnamed) return false;
  if (end.kept_whole) return true;
  return end.data_bits_left == 0 && end.text_bits_left == 0 && end.handle_bits_left >= 0 &&
         end.handle_bits_left < 8;
}

// The row of the record's kind and version, if any.
const EarlyEnd* row_of(const RecordEnd& end, DwgVersion version) {
  if (!end.class_name.empty()) return nullptr;
  for (const EarlyEnd& row : kEarlyEnds) {
    if (version <= row.up_to && std::find(row.codes.begin(), row.codes.end(), end.code) != row.codes.end())
      return &row;
  }
  return nullptr;
}

struct ReadRecord {
  RecordEnd end;
  const EarlyEnd* row = nullptr;  // the row that excuses the record's early end
};

// Frames and reads every record of the drawing as the builder does: the table records and control
// objects first, in the handle order of the map, which gives the block records' names to the
// conversion of the other records (a record of an entity class that no block record owns is an
// object), then the other records in that order. A record whose reader stops early is read on as
// the row of its kind says.
std::vector<ReadRecord> read_records(DrawingRecords& drawing) {
  const ObjectReader& reader = *drawing.reader;
  std::vector<RecordCatalogEntry> catalog;
  Links links;
  for (const auto& located : reader.handle_map) {
    const RecordCatalogEntry entry = read_catalog_entry(reader, drawing.context.class_codes, located);
    if (!entry.catalogued()) continue;
    catalog.push_back(entry);
    links.kinds.emplace(entry.handle, entry.internal_type);
  }
  std::vector<ReadRecord> out;
  out.reserve(catalog.size());
  for (const bool tables : {true, false}) {
    for (const RecordCatalogEntry& entry : catalog) {
      if (tc::is_table_code(entry.internal_type) != tables) continue;
      auto framed = open_object_record(reader, entry.offset);
      if (!framed) continue;
      ObjectRecordReader& record = framed->second;
      ReadRecord read;
      RecordEnd& end = read.end;
      end.handle = entry.handle;
      end.code = entry.internal_type;
      if (entry.raw_type >= tc::kFirstClassNumber) {
        if (const auto name = drawing.context.class_upper_names.find(entry.raw_type);
            name != drawing.context.class_upper_names.end())
          end.class_name = name->second.str();
      }
      try {
        if (tables) {
          static_cast<void>(read_object_common_data(reader, record, entry.internal_type));
          end.misnamed = !read_table_record(record, entry.internal_type, reader, links, drawing.context);
        } else {
          RecordChunkOutput converted;
          converted.version = reader.version;
          convert_record(reader, entry.handle, static_cast<uint16_t>(entry.raw_type), entry.internal_type,
                         std::move(record), converted, drawing.context, drawing.context.entity_class_numbers,
                         false);
          end.kept_whole = kept_whole(converted, entry.handle);
        }
      } catch (...) {
        end.failed = true;
      }
      measure(record, end);
      if (!ends_at_end(end) && !end.failed && !end.misnamed) {
        read.row = row_of(end, reader.version);
        if (read.row != nullptr) {
          // The row's reason holds when the rest of the record is exactly what it names.
          RecordEnd rest = end;
          rest.misnamed = !read.row->rest(record, links);
          measure(record, rest);
          if (!ends_at_end(rest)) read.row = nullptr;
        }
      }
      out.push_back(std::move(read));
    }
  }
  return out;
}

std::string kind_label(const RecordEnd& end) {
  return end.class_name.empty() ? "type " + std::to_string(end.code) : end.class_name;
}

TEST(RecordEndsCorpus, EveryReaderEndsWhereItsRecordEnds) {
  const auto files = orvane::testing::corpus_files("dwg", ".dwg");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  const bool print = std::getenv("ORVANE_PRINT_RECORD_ENDS") != nullptr;
  std::set<const EarlyEnd*> used;
  uint64_t records = 0;
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    if (is_older_than_r13(name)) continue;
    SCOPED_TRACE(name);
    const auto bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes.has_value());
    std::optional<DrawingRecords> drawing = open_drawing(*bytes);
    ASSERT_TRUE(drawing.has_value()) << "the drawing's sections do not open";
    for (const auto& [end, row] : read_records(*drawing)) {
      ++records;
      if (ends_at_end(end)) continue;
      if (print) {
        std::printf("[ ends ] %s %llX %s: data %lld, text %lld, handles %lld%s%s%s\n", name.c_str(),
                    static_cast<unsigned long long>(end.handle), kind_label(end).c_str(),
                    static_cast<long long>(end.data_bits_left), static_cast<long long>(end.text_bits_left),
                    static_cast<long long>(end.handle_bits_left), end.failed ? ", failed" : "",
                    end.misnamed ? ", names a record of another kind" : "", row != nullptr ? " (row)" : "");
      }
      if (row != nullptr) {
        used.insert(row);
        continue;
      }
      ADD_FAILURE() << "record " << std::hex << std::uppercase << end.handle << std::dec << " ("
                    << kind_label(end) << ") does not end where its record ends: " << end.data_bits_left
                    << " bits of its data part, " << end.text_bits_left << " of its string data and "
                    << end.handle_bits_left << " of its handle stream left"
                    << (end.failed ? "; its reader failed" : "")
                    << (end.misnamed ? "; a handle it holds names a record of another kind" : "");
    }
  }
  EXPECT_GT(records, 0u);
  for (std::size_t i = 0; i < kEarlyEnds.size(); ++i) {
    EXPECT_TRUE(used.contains(&kEarlyEnds[i]))
        << "no record of the corpus needs row " << i << ": " << kEarlyEnds[i].reason;
  }
}

}  // namespace record_ends_corpus_test
}  // namespace korvidan
