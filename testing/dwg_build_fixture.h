#pragma once

// Fixtures of the DWG document builder: the bodies of symbol-table records and small objects as the
// record readers expect them, an objects section assembled from records, and a stand-in for the
// conversion of single records that turns a few record types into entities and objects (or fails
// on a chosen handle), so that the builder's phases can be tested apart from the real conversion.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/build_document.h"
#include "testing/record_writer.h"

namespace orvane::testing {

// The shared flags after a table record's name: before R2007 B referenced, BS xref index, B xref
// dependent; from R2007 the BS alone (256 marks an xref-dependent record).
void write_table_entry_flags(RecordWriter& w, bool xref_dependent = false);

void write_appid(RecordWriter& w, std::string_view name);

struct LayerSpec {
  std::string name;
  uint16_t flags = 0x10;  // R2000+: plot on
  int16_t color = 7;
  uint64_t linetype = 0;
};
void write_layer(RecordWriter& w, const LayerSpec& spec);

void write_text_style(RecordWriter& w, std::string_view name);

struct DashSpec {
  double length = 0.0;
  uint16_t shape_code = 0;
  double x_offset = 0.0;
  double y_offset = 0.0;
  double scale = 1.0;
  double rotation = 0.0;
  uint16_t shape_flags = 0;
};
void write_linetype(RecordWriter& w, std::string_view name, const std::vector<DashSpec>& dashes = {},
                    uint8_t alignment = 'A');

struct BlockHeaderSpec {
  std::string name;
  uint64_t block_entity = 0;
  uint64_t end_block_entity = 0;
  std::vector<uint64_t> owned;  // R2004+
  uint64_t layout = 0;
};
void write_block_header(RecordWriter& w, const BlockHeaderSpec& spec);

void write_block_control(RecordWriter& w, const std::vector<uint64_t>& entries, uint64_t model_space,
                         uint64_t paper_space);

// A VPORT of that name with every other field zero (snap and grid values included).
void write_vport(RecordWriter& w, std::string_view name);

void write_dictionary(RecordWriter& w, const std::vector<std::pair<std::string, uint64_t>>& entries);
void write_dictionary_var(RecordWriter& w, std::string_view value);

// One record written after write_object_common and framed again, positioned after its common data,
// with the object reader it lies in; texts before R2007 decode with `encoding`, the drawing's.
struct FramedRecord {
  korvidan::ObjectReader reader;
  korvidan::ObjectRecordReader record;
};
FramedRecord frame_after_common(const RecordWriter& w, uint16_t type,
                                korvidan::TextEncoding encoding = korvidan::TextEncoding());

// An objects section built record by record for one version.
class SectionFixture {
 public:
  explicit SectionFixture(korvidan::DwgVersion version) : version_(version) {}

  korvidan::DwgVersion version() const { return version_; }
  // A symbol-table record or object: its common object data (own handle `handle`), then `body`.
  void add_object(uint64_t handle, uint16_t type, const std::function<void(RecordWriter&)>& body,
                  ObjectCommonSpec common = {});
  // An entity record with the given common data.
  void add_entity(uint64_t map_handle, uint16_t type, const EntityCommonSpec& common);
  // A record given as stored.
  void add_raw(uint64_t handle, const std::vector<uint8_t>& record) { section_.add(handle, record); }
  // A handle whose offset points elsewhere.
  void map(uint64_t handle, int64_t offset) { section_.map(handle, offset); }
  std::size_t size() const { return section_.bytes().size(); }

  korvidan::ObjectReader reader() const;
  korvidan::DwgBuildInput input() const;

 private:
  korvidan::DwgVersion version_;
  ObjectsSectionWriter section_;
};

// The stand-in conversion. Entities: LINE (19), BLOCK (4), ENDBLK (5), INSERT (7), ATTRIB (2),
// POLYLINE_2D (15), VERTEX_2D (10), SEQEND (6) and 3DSOLID (38) from their common data only.
// Objects: DICTIONARY (42), DICTIONARYVAR (121), SCALE (126), GROUP (72) through the object readers,
// LAYOUT (82) with its block record as the first handle after the common data, and any other object
// code as a placeholder. It throws the library's internal failure after adding its output when the
// record's handle is `failing_handle()`.
void convert_for_tests(const korvidan::ObjectReader& reader, korvidan::Handle handle, uint16_t raw_type,
                       korvidan::InternalTypeCode code, korvidan::ObjectRecordReader&& record,
                       korvidan::RecordChunkOutput& out, const korvidan::DwgBuildContext& context,
                       const korvidan::KeyedHashSet<uint16_t>& entity_classes, bool international_lighting);
void set_failing_handle(korvidan::Handle handle);

// A build of the section into a new document of its version, with `convert` on a pool of `threads`
// workers; `prepare` may change the document first (its header, its default records).
struct BuiltDocument {
  korvidan::Document document;
  korvidan::DwgBuildResult result;
};
BuiltDocument build_for_tests(const SectionFixture& section,
                              const std::function<void(korvidan::Document&)>& prepare = nullptr,
                              korvidan::RecordConverter convert = &convert_for_tests,
                              std::size_t threads = 1);
// The international-lighting flag the last conversion received.
bool last_international_lighting();

}  // namespace orvane::testing
