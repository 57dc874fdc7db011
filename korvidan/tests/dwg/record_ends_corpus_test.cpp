// Every record reader ends where its record ends. Each object, entity and table record of every
// drawing of the corpus is framed and read as the builder reads it (the table pass's readers for
// table records and control objects, convert_record for the rest); its reader must leave the data
// stream on the last bit of the record's data part and the handle stream within the last byte of
// the record. A reader that stops short has left fields unread, and read those before them from
// bits that may not be theirs; one that runs on has read fields the record does not hold. The
// records that may stop early are the rows of kEarlyEnds, each with its reason.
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
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/classes_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/tables.h"
#include "korvidan/support/code_pages.h"
#include "testing/corpus.h"

namespace korvidan {
namespace record_ends_corpus_test {

namespace tc = type_code;

// Records whose reader may leave bits of their record unread, and why: those of the fixed types
// `codes` and those of the classes `class_names` (upper case), in drawings up to `up_to`.
struct EarlyEnd {
  std::vector<InternalTypeCode> codes{};
  std::vector<std::string_view> class_names{};
  DwgVersion up_to = DwgVersion::AC1032;
  const char* reason = "";
};

// clang-format off
const std::vector<EarlyEnd> kEarlyEnds = {
    {.codes = {tc::kLayerControl, tc::kStyleControl, tc::kLtypeControl, tc::kViewControl, tc::kUcsControl,
               tc::kVportControl, tc::kAppIdControl, tc::kDimStyleControl},
     .reason = "the control object of a table other than the block records and the viewport entity headers: "
               "the table pass keeps its handle and reads no entry list, since it reads every record of the "
               "table by itself"},
    {.codes = {tc::kInsert},
     .reason = "an INSERT with attributes: its attribute count (from R2004 on) and the handles of its "
               "attributes and SEQEND, which name the records that name the INSERT as their owner; the post "
               "pass gives it its attributes from those records"},
    {.codes = {tc::kViewport}, .up_to = DwgVersion::AC1014,
     .reason = "an R13 or R14 viewport: its last handle names its viewport entity header, which holds its "
               "view and names the viewport in turn (the header keeps that link)"},
    {.class_names = {"CSACDOCUMENTOPTIONS"},
     .reason = "another application's document options, kept as a marker: the record's content is that "
               "application's own, and the DXF twin writes none of it"},
    {.class_names = {"LAYOUTPRINTCONFIG"},
     .reason = "another application's layout print settings: the two numbers that open the record are kept, "
               "the rest is that application's own, and the DXF twin writes a single 0 (93) for it"},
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

// Reads a table record or control object after its common data with the table pass's reader for
// its code; the control objects of the other tables have none.
void read_table_record(ObjectRecordReader& record, InternalTypeCode code, const ObjectReader& reader) {
  const DwgFormatClass format_class = reader.format_class;
  switch (code) {
    case tc::kBlockControl:
      static_cast<void>(object_reader::read_table_control(record));
      return;
    case tc::kBlockHeader:
      static_cast<void>(object_reader::read_block_header(record, format_class));
      return;
    case tc::kLayer:
      static_cast<void>(object_reader::read_layer(record, format_class, reader.version));
      return;
    case tc::kStyle:
      static_cast<void>(object_reader::read_text_style(record, format_class));
      return;
    case tc::kLtype:
      static_cast<void>(object_reader::read_linetype(record, format_class));
      return;
    case tc::kView:
      static_cast<void>(object_reader::read_view(record, format_class));
      return;
    case tc::kUcs:
      static_cast<void>(object_reader::read_ucs(record, format_class));
      return;
    case tc::kVport:
      static_cast<void>(object_reader::read_vport(record, format_class));
      return;
    case tc::kAppId:
      static_cast<void>(object_reader::read_appid(record, format_class));
      return;
    case tc::kDimStyle:
      static_cast<void>(object_reader::read_dimstyle(record, format_class));
      return;
    case tc::kVpEntHdrControl:
      static_cast<void>(object_reader::read_vp_ent_hdr_control(record));
      return;
    case tc::kVpEntHdr:
      static_cast<void>(object_reader::read_vp_ent_hdr(record));
      return;
    default:
      return;
  }
}

// Where one record's reader left its streams.
struct RecordEnd {
  Handle handle = 0;
  InternalTypeCode code = 0;
  std::string class_name;      // upper case; empty for a record of a fixed type
  bool failed = false;         // the reader ended in a failure
  int64_t data_bits_left = 0;  // before the end of the data part; negative: read past it
  int64_t handle_bits_left = 0;
};

// Frames and reads every record of the drawing, in the handle order of its map.
std::vector<RecordEnd> record_ends(const DrawingRecords& drawing) {
  const ObjectReader& reader = *drawing.reader;
  std::vector<RecordEnd> ends;
  ends.reserve(reader.handle_map.size());
  for (const auto& located : reader.handle_map) {
    const RecordCatalogEntry entry = read_catalog_entry(reader, drawing.context.class_codes, located);
    if (!entry.catalogued()) continue;
    auto framed = open_object_record(reader, entry.offset);
    if (!framed) continue;
    ObjectRecordReader& record = framed->second;
    RecordEnd end;
    end.handle = entry.handle;
    end.code = entry.internal_type;
    if (entry.raw_type >= tc::kFirstClassNumber) {
      if (const auto name = drawing.context.class_upper_names.find(entry.raw_type);
          name != drawing.context.class_upper_names.end())
        end.class_name = name->second.str();
    }
    try {
      if (tc::is_table_code(entry.internal_type)) {
        static_cast<void>(read_object_common_data(reader, record, entry.internal_type));
        read_table_record(record, entry.internal_type, reader);
      } else {
        RecordChunkOutput out;
        out.version = reader.version;
        convert_record(reader, entry.handle, static_cast<uint16_t>(entry.raw_type), entry.internal_type,
                       std::move(record), out, drawing.context, drawing.context.entity_class_numbers, false);
      }
    } catch (...) {
      end.failed = true;
    }
    end.data_bits_left = record.data_end - static_cast<int64_t>(record.data.bit_position());
    if (record.handles) {
      end.handle_bits_left = static_cast<int64_t>(record.handles->size_in_bits()) -
                             static_cast<int64_t>(record.handles->bit_position());
    }
    ends.push_back(std::move(end));
  }
  return ends;
}

// The data stream on the last bit of the data part, the handle stream within the padding of the
// record's last byte.
bool ends_at_end(const RecordEnd& end) {
  return !end.failed && end.data_bits_left == 0 && end.handle_bits_left >= 0 && end.handle_bits_left < 8;
}

// The row that lets a record stop early; none for a record that failed or read past its end.
const EarlyEnd* row_for(const RecordEnd& end, DwgVersion version) {
  if (end.failed || end.data_bits_left < 0 || end.handle_bits_left < 0) return nullptr;
  for (const EarlyEnd& row : kEarlyEnds) {
    if (version > row.up_to) continue;
    const bool by_code =
        end.class_name.empty() && std::find(row.codes.begin(), row.codes.end(), end.code) != row.codes.end();
    const bool by_class = !end.class_name.empty() && std::find(row.class_names.begin(), row.class_names.end(),
                                                               end.class_name) != row.class_names.end();
    if (by_code || by_class) return &row;
  }
  return nullptr;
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
    const std::optional<DrawingRecords> drawing = open_drawing(*bytes);
    ASSERT_TRUE(drawing.has_value()) << "the drawing's sections do not open";
    for (const RecordEnd& end : record_ends(*drawing)) {
      ++records;
      if (ends_at_end(end)) continue;
      const EarlyEnd* row = row_for(end, drawing->reader->version);
      if (print) {
        std::printf("[ ends ] %s %llX %s: data %lld, handles %lld%s%s\n", name.c_str(),
                    static_cast<unsigned long long>(end.handle), kind_label(end).c_str(),
                    static_cast<long long>(end.data_bits_left), static_cast<long long>(end.handle_bits_left),
                    end.failed ? ", failed" : "", row != nullptr ? " (row)" : "");
      }
      if (row != nullptr) {
        used.insert(row);
        continue;
      }
      ADD_FAILURE() << "record " << std::hex << std::uppercase << end.handle << std::dec << " ("
                    << kind_label(end) << ") does not end where its record ends: " << end.data_bits_left
                    << " bits of its data part and " << end.handle_bits_left << " of its handle stream left"
                    << (end.failed ? "; its reader failed" : "");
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
