#include "korvidan/io/dxf/reader/dxf_reader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/document/header_references.h"
#include "korvidan/document/roundtrip_passes.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/header_variables_table.h"
#include "korvidan/io/dxf/reader/section_reader/objects.h"
#include "korvidan/support/code_pages.h"
#include "korvidan/support/saturating.h"

namespace korvidan {

namespace {

// The entity list and handle index are sized once from the caller's hint; the hint comes from the
// file size, and this bound keeps a wrong hint from reserving more than any real drawing needs.
constexpr uint64_t kMaxReservedEntities = uint64_t{1} << 22;
// The hint is an estimate, low for drawings of many small entities (the file size / 300 gives
// 123,000 for one of 200,000). Room reserved and not filled costs address space, not memory: its
// pages are touched only as entities fill them. Growing past the reserve copies the lists and
// touches twice their memory. So the lists get room for twice the hint.
constexpr uint64_t kReserveOverHint = 2;

// The handles of the records of a read, for its whole length: the code reader hands it the handle
// of every record of the sections whose records hold handles, and the document hands none of them
// out while the read's run is open.
class ReadHandles final : public RecordHandleSink {
 public:
  void hold(Handle handle) override { ledger_.hold(handle); }
  const Document::HeldHandles& held() const { return ledger_; }

 private:
  Document::HandleLedger ledger_;
};

class ReadDriver {
 public:
  // One handle run lives for the whole read: the table handles are gathered and the block records
  // indexed once, whatever number of sections the file has. It holds every handle read.
  ReadDriver(DxfReadRequest& request, DxfReadOutcome& outcome)
      : reader_(request.reader),
        outcome_(outcome),
        tolerant_(request.tolerate_truncation),
        layouts_model_(outcome.document.header.model_space_block_handle),
        layouts_paper_(outcome.document.header.paper_space_block_handle),
        run_(outcome.document, &read_handles_.held()) {}

  // Once the whole drawing is read, inside the read's run: the passes over all tables and objects
  // run once, and the handles are repaired.
  void finish() {
    if (tables_entered_) {
      name_dimension_text_styles(outcome_.document);
      ++outcome_.document.work.table_passes;
    }
    settle_layouts();
    // Also after a tolerant early end: what was read is linked and repaired like a whole file.
    outcome_.document.resolve_references();
  }

  // The records the HEADER sections named that the document keeps by handle alone.
  const HeaderRecordNames& header_names() const { return header_names_; }

  Result<void> run() {
    for (;;) {
      Result<std::optional<CodePair>> next = reader_.next_pair();
      if (!next) {
        if (!can_record_early_end()) return std::unexpected(std::move(next.error()));
        record("Error reading drawing stream: " + next.error().to_string(), "stream-read-failed",
               DiagnosticCategory::Data);
        return {};
      }
      if (!*next) {
        if (!can_record_early_end())
          return std::unexpected(Error::parse("drawing stream ended before the EOF marker"));
        record("Drawing stream ended before the EOF marker", "stream-ended-early", DiagnosticCategory::Data);
        return {};
      }
      const CodePair& pair = **next;
      if (pair.code != 0) continue;
      if (pair.value == "EOF") {
        outcome_.end_marker_seen = true;
        return {};
      }
      if (pair.value != "SECTION") continue;

      Result<std::optional<CodePair>> name = reader_.next_pair();
      if (!name) {
        if (!can_record_early_end()) return std::unexpected(std::move(name.error()));
        record("Error reading section name: " + name.error().to_string(), "section-name-read-failed",
               DiagnosticCategory::Section);
        return {};
      }
      if (!*name) {
        if (!can_record_early_end()) {
          return std::unexpected(Error::parse("drawing stream ended before the section name"));
        }
        record("Drawing stream ended before the section name", "section-name-missing",
               DiagnosticCategory::Section);
        return {};
      }
      if ((*name)->code != 2) continue;  // both pairs are dropped
      // The name is copied: notes of the section name it after later reads.
      Result<void> section = read_section(std::string((*name)->value));
      if (!section) return section;
    }
  }

 private:
  // The passes over all objects run, the layouts follow the spaces to the block records that hold
  // them now and, when their OBJECTS sections ended well, take the viewports of their block records.
  void settle_layouts() {
    Document& document = outcome_.document;
    if (!objects_read_.any) {
      // A new document's layouts.
      follow_space_handles(document, layouts_model_, layouts_paper_);
      return;
    }
    settle_objects(document);
    // Each section's layouts were read against the spaces of their moment.
    const std::span<const Handle> layouts(objects_read_.layouts);
    for (std::size_t i = 0; i < layout_runs_.size(); ++i) {
      const LayoutRun& run = layout_runs_[i];
      const std::size_t end = i + 1 < layout_runs_.size() ? layout_runs_[i + 1].first : layouts.size();
      follow_space_handles(document, layouts.subspan(run.first, end - run.first), run.model, run.paper);
    }
    if (layouts_take_viewports_) document.assign_layout_viewports();
  }

  // Tolerant reading records an early end only once something was read; otherwise there is no
  // drawing to keep and the read fails as a strict one would.
  bool can_record_early_end() const { return tolerant_ && outcome_.records_read > 0; }

  void record(std::string message, std::string code, DiagnosticCategory severity) {
    outcome_.diagnostics.push(diagnostic_at_stream_offset(reader_, std::move(code), severity, message));
    push_reader_note(outcome_.document.notes, kNoteWarning, std::move(message));
  }

  Result<void> read_section(std::string_view name) {
    Document& document = outcome_.document;
    SectionContext context{reader_};
    context.tables_read = &tables_read_;
    context.objects_read = &objects_read_;
    // The records of these sections hold handles, which the read must never hand out again.
    const bool holds_handles =
        name == "TABLES" || name == "BLOCKS" || name == "ENTITIES" || name == "OBJECTS";
    if (holds_handles) reader_.hold_handles(&read_handles_);
    Result<void> result;
    bool counted = true;
    if (name == "HEADER") {
      counted = false;
      result = read_header_section(reader_, document, &header_names_);
    } else if (name == "CLASSES") {
      counted = false;
      result = read_classes_section(reader_, document);
    } else if (name == "TABLES") {
      tables_entered_ = true;
      result = read_tables_section(context, document);
    } else if (name == "BLOCKS") {
      result = read_blocks_section(context, document);
    } else if (name == "ENTITIES") {
      result = read_entities_section(context, document);
    } else if (name == "OBJECTS") {
      // The section's layouts are read against the spaces of this moment.
      const bool first = !objects_read_.any;
      const Handle model = document.header.model_space_block_handle;
      const Handle paper = document.header.paper_space_block_handle;
      if (layout_runs_.empty() || layout_runs_.back().model != model || layout_runs_.back().paper != paper)
        layout_runs_.push_back(LayoutRun{objects_read_.layouts.size(), model, paper});
      result = read_objects_section(context, document);
      layouts_take_viewports_ = result.has_value() && (first || layouts_take_viewports_);
    } else if (name == "ACDSDATA") {
      result = read_acds_section(reader_, document);
    } else {
      counted = false;
      if (name == "THUMBNAILIMAGE") {
        push_reader_note(document.notes, kNoteUnsupported, "THUMBNAILIMAGE section skipped");
      }
      result = skip_section(reader_, document.notes, name);
    }
    reader_.hold_handles(nullptr);
    if (counted) {
      outcome_.sections_read = saturating_add(outcome_.sections_read, 1);
      outcome_.any_section_read = true;
    }
    outcome_.records_read = saturating_add(outcome_.records_read, context.records);
    if (result) return {};
    if (!tolerant_) return result;
    record("Error reading " + std::string(name) + " section: " + result.error().to_string(),
           "section-read-failed", DiagnosticCategory::Section);
    outcome_.failed_sections = saturating_add(outcome_.failed_sections, 1);
    // The failed section's remaining pairs are passed over, their handles still held; a failure of
    // that skip shows again on the next read of the loop.
    if (holds_handles) reader_.hold_handles(&read_handles_);
    (void)skip_section(reader_, outcome_.document.notes, name);
    reader_.hold_handles(nullptr);
    return {};
  }

  DxfCodeReader& reader_;
  DxfReadOutcome& outcome_;
  bool tolerant_;
  // The spaces' block records of a new document, for its default layouts.
  Handle layouts_model_;
  Handle layouts_paper_;
  // The layouts of one OBJECTS section: from `first` on in ObjectsRead::layouts, read while the
  // spaces had the block records `model` and `paper`.
  struct LayoutRun {
    std::size_t first;
    Handle model;
    Handle paper;
  };
  std::vector<LayoutRun> layout_runs_;
  // Whether every OBJECTS section ended well.
  bool layouts_take_viewports_ = false;
  // The symbol tables that the TABLES sections read so far filled (SectionContext::tables_read).
  uint16_t tables_read_ = 0;
  // What the OBJECTS sections read so far share (SectionContext::objects_read).
  ObjectsRead objects_read_;
  // The records the HEADER sections named that the document keeps by handle alone.
  HeaderRecordNames header_names_;
  // A TABLES section was entered: the passes over whole tables run once the read ends.
  bool tables_entered_ = false;
  ReadHandles read_handles_;
  Document::HandleRun run_;
};

}  // namespace

Diagnostic diagnostic_at_stream_offset(const DxfCodeReader& reader, std::string code,
                                       DiagnosticCategory severity, std::string message) {
  Diagnostic diagnostic = make_diagnostic(std::move(code), severity, std::move(message));
  ReaderLocation location = reader.location();
  diagnostic.offset = location.byte_offset;
  diagnostic.line = location.line;
  diagnostic.handle = location.handle;
  diagnostic.record_type = std::move(location.record_type);
  diagnostic.offset_kind = "file-byte";
  return diagnostic;
}

Result<DxfReadOutcome> read_dxf(DxfReadRequest request) {
  if (request.encoding_override) {
    if (const std::optional<TextEncoding> encoding =
            encoding_for_code_page_name(*request.encoding_override)) {
      request.reader.set_encoding(*encoding);
    }
  }
  DxfReadOutcome outcome;
  outcome.tolerate_truncation = request.tolerate_truncation;
  const auto reserved = static_cast<std::size_t>(
      std::min(request.capacity_hint, kMaxReservedEntities / kReserveOverHint) * kReserveOverHint);
  outcome.document.entities.reserve(reserved);
  outcome.document.entity_index.reserve(reserved);
  request.reader.use_names(outcome.document.names);
  request.reader.count_work(&outcome.document.work);

  HeaderRecordNames header_names;
  {
    ReadDriver driver(request, outcome);
    Result<void> read = driver.run();
    if (!read) return std::unexpected(std::move(read.error()));
    driver.finish();
    header_names = driver.header_names();
  }
  request.reader.count_work(nullptr);

  Document& document = outcome.document;
  // The header names its current records; their handles follow from the records read.
  find_header_records(document);
  find_header_dimension_records(document, header_names);
  // Old versions keep gradients and text backgrounds in round-trip data; move them back.
  if (document.version <= DwgVersion::AC1015) {
    apply_roundtrip_xrecords(document);
    apply_mtext_roundtrip_xdata(document);
  }
  outcome.version_text = std::string(version_code_text(outcome.document.version));
  return outcome;
}

}  // namespace korvidan
