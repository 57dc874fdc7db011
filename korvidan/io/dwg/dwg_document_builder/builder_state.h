#pragma once

// The working state of one build_document call, shared by its phases (catalogue, table pass, record
// pass, post pass and ownership, handle seed and dictionary recovery, annotative styles, extended
// data, ACIS order, repair). Used only inside dwg_document_builder.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/build_document.h"
#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/tables.h"
#include "korvidan/support/saturating.h"

namespace korvidan {

// One decoded symbol-table record, kept from the table pass's reading loop to its conversion.
using TableRecord = std::variant<object_reader::LayerData, object_reader::BlockHeaderData,
                                 object_reader::TextStyleData, object_reader::LineTypeData, object_reader::ViewData,
                                 object_reader::UcsData, object_reader::VPortData, object_reader::AppIdData,
                                 object_reader::DimStyleData, object_reader::VpEntHdrData>;

struct BuildState {
  BuildState(DwgBuildInput& build_input, Document& target, RecordConverter converter)
      : input(build_input), document(target), convert(converter) {}

  DwgBuildInput& input;
  Document& document;
  RecordConverter convert;

  DwgBuildContext context;
  std::vector<RecordCatalogEntry> catalog;

  uint64_t catalog_failures = 0;
  uint32_t table_failures = 0;
  uint32_t record_failures = 0;
  uint64_t converted = 0;
  Diagnostics diagnostics;

  // Table pass.
  std::vector<TableRecord> table_records;
  KeyedHashMap<Handle, std::vector<Handle>> owned_entities;  // block record -> its listed entities

  // Record pass, consumed by the post pass.
  std::vector<PendingPolyline> pending_polylines;
  KeyedHashMap<Handle, std::vector<VertexRecord>> vertices_by_owner;
  KeyedHashMap<Handle, Handle> seqend_by_owner;
  KeyedHashMap<Handle, std::vector<AttributeRecord>> attributes_by_owner;
  KeyedHashMap<Handle, OwnedRecordLinks> attribute_links;

  void report(uint16_t value) const;
  // A skipped record, or one kept with data missing: a level-3 note and a diagnostic located in the
  // objects section.
  void report_skipped(const char* code, const std::string& message, Handle handle, std::optional<uint64_t> offset,
                      std::optional<InternalTypeCode> type);
  // The read's one report of its cut, when the read's allowance ran out in the build and the read
  // has not said it was cut yet: an "allowance-cut" note and diagnostic, `what` was cut followed by
  // the allowance and the file's size, located at the record it ran out in.
  void report_allowance_cut(const std::string& what, Handle handle, std::optional<uint64_t> offset,
                            std::optional<InternalTypeCode> type);
  // The same for a record the allowance ran out in, which was read with its lists cut (`read`) or
  // not read at all, and how many more records are not read.
  void report_records_cut(const RecordDiagnostic& at, bool read, uint64_t more_not_read);
};

// Hands out new handles as Document::allocate_handle does: the lowest handle from the larger of
// the next-handle counter and $HANDSEED on that no entity, object, table entry, block record (with
// its BLOCK and ENDBLK handles) or table holds; both counters then stand one past it, and the largest
// handle is never handed out. With the seed at the very top, the free handles below it from the
// next-handle counter on are handed out, and only that counter moves. The table side is gathered once, so a phase that hands out many
// handles stays linear; it must not add table records while the allocator lives.
class HandleAllocator {
 public:
  explicit HandleAllocator(Document& document);
  std::optional<Handle> next();

 private:
  Document& document_;
  std::vector<Handle> table_side_;  // sorted
  std::size_t cursor_ = 0;
};

// h + 1, staying at the largest handle.
Handle one_past_handle(Handle h);

// The objects of one kind in ascending handle order, so that walks whose result depends on order do
// not depend on the hash order of the object map.
template <class Record>
std::vector<std::pair<Handle, Record*>> objects_by_handle(Document& document) {
  std::vector<std::pair<Handle, Record*>> found;
  for (auto& [handle, object] : document.objects) {
    if (Record* record = object.template get_if<Record>()) found.emplace_back(handle, record);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return found;
}

void build_catalog(BuildState& state);
void run_table_pass(BuildState& state);
void run_record_pass(BuildState& state);
void run_post_pass(BuildState& state);
void run_ownership(BuildState& state);
// Once the block records list their entities: a layout that lists no viewports takes those of its
// block record, as a DXF read of the drawing gives them.
void settle_dwg_layouts(Document& document);
void run_handle_seed_and_recovery(BuildState& state);
void push_build_summary(BuildState& state);
void run_annotative(BuildState& state);
void run_extended_data(BuildState& state);
void run_acis_order(BuildState& state);
void run_repair(BuildState& state);

}  // namespace korvidan
