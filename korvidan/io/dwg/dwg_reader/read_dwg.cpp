/*
 * Reads a whole drawing into a document and a summary of how the read went. After the file header
 * come classes, header variables, the handle map, the objects built from that map, the data store,
 * the preview and the summary texts. Each step may fail on its own: it leaves a diagnostic and the
 * later steps go on with what there is, while a failed file header ends the read or, in fail-safe
 * mode, gives an empty document. One allowance is shared by the steps, and once it is cut the
 * remaining decoding steps are passed over. The retry functions run the read again in fail-safe
 * mode when the normal one fails or loses its objects.
 */
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_set>

#include "korvidan/document/roundtrip_passes.h"
#include "korvidan/io/dwg/dwg_document_builder/build_document.h"
#include "korvidan/io/dwg/dwg_reader/container_checks.h"
#include "korvidan/io/dwg/dwg_reader/data_store.h"
#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_reader/summary_info_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/classes_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/header_reader.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/io/dwg/preview.h"
#include "korvidan/support/code_pages.h"
#include "korvidan/support/saturating.h"
#include "korvidan/support/siphash.h"
#include "korvidan/support/work_pool.h"

namespace korvidan {

namespace {

// The bytes needed at the preview address before the picture's size is known: the sentinel check
// reads the size out of them.
constexpr uint64_t kPreviewHead = 20;
// What a preview block takes beyond the size it states: the 20 bytes of its head and 16 more after
// the picture data.
constexpr uint64_t kPreviewFrame = 36;

// Progress runs from 0 to 1000 over a whole read. Both the pointer to the callback and the
// callback itself may be empty, so both are tested.
void report(const DwgReadInput& input, uint16_t value) {
  if (input.progress && *input.progress) (*input.progress)(value);
}

// Block and BlockEnd entities delimit a block's contents, so they are left out of the count, as
// are null slots.
uint64_t count_entities(const Document& document) {
  return static_cast<uint64_t>(
      std::count_if(document.entities.begin(), document.entities.end(), [](const SharedEntity& e) {
        return e && e->kind() != EntityKind::Block && e->kind() != EntityKind::BlockEnd;
      }));
}

// Looks the entity up by kind index and not by type, since Solid3D is the type behind three kinds:
// Solid3D, Region and Body. The result points into the entity, so it must not outlive it; null
// means the kind carries no ACIS data.
const AcisData* acis_of(const Entity& entity) {
  if (const Surface* s = entity.get_if<kind_index(EntityKind::Surface)>()) return &s->acis;
  if (const Solid3D* s = entity.get_if<kind_index(EntityKind::Solid3D)>()) return &s->acis;
  if (const Solid3D* s = entity.get_if<kind_index(EntityKind::Region)>()) return &s->acis;
  if (const Solid3D* s = entity.get_if<kind_index(EntityKind::Body)>()) return &s->acis;
  return nullptr;
}

// (handle, SAB length, SipHash-1-3 of the length as 8 little-endian bytes and the SAB bytes) per
// modeler entity with SAB data, sorted by handle.
std::vector<SabFingerprint> sab_fingerprints(const Document& document) {
  std::vector<SabFingerprint> list;
  for (const SharedEntity& e : document.entities) {
    if (!e) continue;
    const AcisData* acis = acis_of(*e);
    if (acis == nullptr || acis->sab_bytes.empty()) continue;
    const uint64_t length = acis->sab_bytes.size();
    std::array<uint8_t, 8> prefix{};
    // Shifting makes the byte order the same on every platform: a length of 300 (0x012C) gives 2C
    // 01 and six zero bytes.
    for (std::size_t i = 0; i < prefix.size(); ++i) prefix[i] = static_cast<uint8_t>(length >> (8 * i));
    SipHasher13 hasher(0, 0);
    hasher.update(prefix);
    hasher.update(acis->sab_bytes);
    list.push_back({e->common().handle, length, hasher.finish()});
  }
  // Every field takes part, so equal handles (a damaged file) still sort the same way every time.
  std::sort(list.begin(), list.end(), [](const SabFingerprint& a, const SabFingerprint& b) {
    return std::tie(a.handle, a.sab_length, a.fingerprint) < std::tie(b.handle, b.sab_length, b.fingerprint);
  });
  return list;
}

// Takes what a step keeps beside the sections from the read's allowance (the copies it makes of
// their bytes or of the file's): false, the read cut there and said so once (for `section`, when
// the bytes come from one), when the allowance cannot take it.
bool take_kept(DwgReadInput& input, uint64_t bytes, std::optional<std::string_view> section, uint8_t stage,
               std::string_view what) {
  ReadAllowance& allowance = read_allowance(input);
  if (allowance.take(bytes)) return true;
  // Several steps can run into the spent allowance, but the claim succeeds for one of them, so the
  // cut is reported a single time.
  if (allowance.claim_cut_report()) {
    push_section_diagnostic(input.notes, input.diagnostics, "allowance-cut", stage, section,
                            std::string(what) + " (" + decimal(bytes) + " bytes) is not kept" +
                                allowance_cut_reason(allowance.limit(), input.data.size()));
  }
  return false;
}

// What the texts of the summary hold.
uint64_t summary_bytes(const SummaryInfo& info) {
  // Counts capacity and not size, because the allowance is about storage held. The string objects
  // inside each property are covered by sizeof; the loops below add just the heap storage of their
  // texts.
  uint64_t bytes = info.custom_properties.capacity() * sizeof(SummaryProperty);
  for (const std::string* text : {&info.title, &info.subject, &info.author, &info.keywords, &info.comments,
                                  &info.last_saved_by, &info.revision_number, &info.hyperlink_base}) {
    bytes += text_heap_bytes(*text);
  }
  for (const SummaryProperty& property : info.custom_properties)
    bytes += text_heap_bytes(property.name) + text_heap_bytes(property.value);
  return bytes;
}

// An auxiliary section: absent is normal (files before R2013 have no data store), but one the file
// names and that cannot be extracted is damage like any other.
std::optional<std::vector<uint8_t>> read_auxiliary_section(DwgReadInput& input,
                                                           const DwgContainerState& state,
                                                           std::string_view name, std::string_view code,
                                                           std::string_view what) {
  // Both outcomes without bytes return nullopt, so a caller simply skips its step; the diagnostic
  // is pushed here, and only when the container lists the section.
  Result<std::vector<uint8_t>> bytes = read_sections_parallel(input, name, state);
  if (bytes) return std::move(*bytes);
  if (has_section(state, name)) {
    push_section_diagnostic(
        input.notes, input.diagnostics, code, section_stage(name), name,
        "Failed to extract " + std::string(what) + " section: " + bytes.error().to_string());
  }
  return std::nullopt;
}

// Gives modeler entities the SAB data that is stored apart from them, so it has to run after the
// objects are built. Records that belong to wanted handles are tried first; only if there are none
// is the section scanned for bare blobs.
void read_data_store(DwgReadInput& input, const DwgContainerState& state, Document& document) {
  std::optional<std::vector<uint8_t>> section = read_auxiliary_section(
      input, state, "AcDb:AcDsPrototype_1b", "data-store-extract-failed", "data store");
  if (!section) return;
  // Only entities that are modelers and are flagged as having binary data are looked for, which
  // limits the records copied out of the section.
  KeyedHashSet<Handle> wanted;
  for (const SharedEntity& e : document.entities) {
    if (e && is_modeler(e->kind()) && e->common().has_binary_data) wanted.insert(e->common().handle);
  }
  // The blobs given to the entities are copies of the section's bytes, no more than it holds.
  const auto take_blobs = [&](uint64_t bytes) {
    return take_kept(input, bytes, "AcDb:AcDsPrototype_1b", section_stage("AcDb:AcDsPrototype_1b"),
                     "The SAB data of the data store");
  };
  uint64_t attached = 0;
  std::vector<DataStoreRecord> records = read_acds_prototype(*section, wanted);
  if (!records.empty()) {
    uint64_t bytes = 0;
    // Capacity is charged, as the vectors are moved into the attach step with all the storage they
    // hold.
    for (const DataStoreRecord& record : records) bytes += record.sab_bytes.capacity();
    if (!take_blobs(bytes)) return;
    attached = attach_acds_records(document, std::move(records));
  } else {
    // The fallback scan is not given the wanted handles; which entity gets which blob is left to
    // attach_acds_sab_blobs. When it finds nothing either, attached stays 0 and the function ends
    // below without a note.
    std::vector<std::vector<uint8_t>> blobs = scan_acis_blobs(*section);
    uint64_t bytes = 0;
    for (const std::vector<uint8_t>& blob : blobs) bytes += blob.capacity();
    if (!blobs.empty() && !take_blobs(bytes)) return;
    if (!blobs.empty()) attached = attach_acds_sab_blobs(document, std::move(blobs));
  }
  // With nothing attached, neither the fingerprints nor the section's bytes are kept, so the two
  // are set together or not at all.
  if (attached == 0) return;
  // Must follow the attach step, as the fingerprints are taken from the SAB bytes the entities now
  // hold.
  document.sab_fingerprints = sab_fingerprints(document);
  // Last use of the section: its buffer is moved, not copied, into shared read-only storage.
  document.data_store_bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*section));
  push_reader_note(input.notes, kNoteInfo,
                   "AcDs: attached " + decimal(attached) + " SAB blob(s) to modeler entities");
}

// Reads the picture in two stages, first the head for its size, then the whole block. Whichever
// way it ends once there is an address, input.position is left at the end of what was passed over,
// or at the end of the file when the block does not fit.
void read_preview_block(DwgReadInput& input, const DwgContainerState& state, Document& document) {
  // The address is signed; zero or a negative value means there is no preview, and the position is
  // then left alone.
  if (state.preview_address <= 0) return;
  const auto address = static_cast<uint64_t>(state.preview_address);
  const uint64_t length = input.data.size();
  // The first test has to come first: with an address beyond the end, the unsigned subtraction
  // would wrap to a huge value. In a file of 1000 bytes, address 985 leaves 15 bytes, fewer than
  // the 20 of the head, and is turned down.
  if (address > length || length - address < kPreviewHead) {
    input.position = length;
    return;
  }
  input.position = address;
  const std::optional<uint32_t> size = check_image_sentinel(input.data.subspan(address, kPreviewHead));
  input.position = address + kPreviewHead;
  if (!size || *size == 0) return;
  // The sum is done in 64 bits, so even the largest 32-bit size cannot wrap. A size of 4000 gives
  // a block of 4036 bytes, counted from the address and not from after the head.
  const uint64_t block = *size + kPreviewFrame;
  if (block > length - address) {
    input.position = length;
    return;
  }
  // Moved on before the allowance is asked, so the position is the same whether or not the picture
  // is kept.
  input.position = address + block;
  // The picture is a copy of the file's bytes, which the read holds to its allowance as it holds
  // the copies the records make.
  if (!take_kept(input, block, std::nullopt, 0, "The preview picture")) return;
  if (std::optional<PreviewImage> image = read_preview(input.data.subspan(address, block), address)) {
    document.preview = std::move(*image);
  }
}

// Fills document.header only when both extraction and decoding succeed. After a failure the header
// keeps the values it was created with and the read goes on.
void read_header_step(DwgReadInput& input, const DwgContainerState& state, DwgVersion version,
                      TextEncoding encoding, Document& document) {
  Result<std::vector<uint8_t>> bytes = read_sections_parallel(input, "AcDb:Header", state);
  if (!bytes) {
    push_section_diagnostic(input.notes, input.diagnostics, "header-extract-failed", 2, "AcDb:Header",
                            "Failed to extract header section: " + bytes.error().to_string());
    return;
  }
  // The outcome of this check does not decide whether the section is decoded.
  check_framed_section_crc(input, "AcDb:Header", *bytes, version, state.maintenance_version);
  Result<HeaderVariables> header =
      read_header_variables(*bytes, version, state.maintenance_version, encoding);
  if (!header) {
    push_section_diagnostic(input.notes, input.diagnostics, "header-decode-failed", 2, "AcDb:Header",
                            "Failed to read header: " + header.error().to_string());
    return;
  }
  document.header = std::move(*header);
}

// The handle map, each entry taken from the read's allowance. A map the allowance cuts says so once,
// as the read's cut.
ObjectMap read_handles_step(DwgReadInput& input, const DwgContainerState& state, DwgReadCounters& counters) {
  Result<std::vector<uint8_t>> bytes = read_sections_parallel(input, "AcDb:Handles", state);
  if (!bytes) {
    push_section_diagnostic(input.notes, input.diagnostics, "handles-extract-failed", 3, "AcDb:Handles",
                            "Failed to extract handles section: " + bytes.error().to_string());
    return {};
  }
  // Only the handles and the objects sections are counted, so the total lies between 0 and 2.
  ++counters.sections_extracted;
  ReadAllowance& allowance = read_allowance(input);
  if (allowance.cut()) return {};  // the section itself was cut, and said so
  // The block CRCs are checked on another thread of the pool while the map is read.
  HandleBlockCrcs crcs;
  std::optional<ObjectMapCut> cut;
  ObjectMap map;
  // The two jobs share just the section bytes, which neither changes. Job 0 writes crcs, job 1
  // writes map and cut, so they need no lock; the results are used only after both have ended.
  current_work_pool().for_each_index(2, [&](std::size_t job) {
    if (job == 0) {
      crcs = check_handle_block_crcs(*bytes);
      return;
    }
    // The ledger lives inside the job, so it is gone before allowance.cut() is asked below.
    AllowanceLedger ledger(&allowance);
    map = read_object_map(*bytes, &cut, &ledger);
  });
  // Pushed here and not in job 0, so that the notes are touched by one thread and their order does
  // not depend on timing.
  note_handle_block_crcs(input, crcs);
  // A map can stop early because the allowance ran out or because the data is damaged. Only the
  // second counts as damage, so the first returns here without the messages below, even if the map
  // is empty.
  if (cut && allowance.cut()) {
    if (allowance.claim_cut_report()) {
      push_section_diagnostic(input.notes, input.diagnostics, "allowance-cut", 3, "AcDb:Handles",
                              "Object map keeps " + decimal(static_cast<uint64_t>(map.size())) +
                                  " entries, ending at offset " + hex_form(cut->offset) +
                                  " of the handles section" +
                                  allowance_cut_reason(allowance.limit(), input.data.size()));
    }
    return map;
  }
  // Entries left unread are records the drawing loses: say where the map stopped.
  if (cut) {
    push_section_diagnostic(input.notes, input.diagnostics, "handles-map-cut", 3, "AcDb:Handles",
                            "Object map ends at offset " + hex_form(cut->offset) +
                                " of the handles section (" + cut->reason + "); " +
                                decimal(cut->bytes_not_read) + " bytes not read, " +
                                decimal(static_cast<uint64_t>(map.size())) + " entries kept");
  }
  // Every drawing has records (its tables, its model space), so a map without entries means the
  // section is damaged, not that there is nothing to read.
  if (map.empty()) {
    // May follow a handles-map-cut diagnostic when the map stopped before its first entry. This
    // code is one that lost_objects_warning looks for; handles-map-cut is not, so a map that is
    // merely shortened does not start a second read.
    push_section_diagnostic(
        input.notes, input.diagnostics, "handles-decode-failed", 3, "AcDb:Handles",
        "Failed to read handles: " + Error::parse("Handles section holds no object map entries").to_string());
  }
  return map;
}

// The object reader over the section and the map, and the build of the document from it.
void build_objects(DwgReadInput& input, std::vector<uint8_t> objects, ObjectMap map, DwgVersion version,
                   TextEncoding encoding, Document& document, DwgReadCounters& counters) {
  // Consumes both the section and the map, so the caller can use neither afterwards, even when the
  // reader cannot be created.
  Result<ObjectReader> reader = ObjectReader::create(std::move(objects), version, std::move(map), encoding);
  if (!reader) {
    push_section_diagnostic(input.notes, input.diagnostics, "objects-init-failed", 4, "AcDb:AcDbObjects",
                            "Failed to init object reader: " + reader.error().to_string());
    return;
  }
  DwgBuildInput build_input;
  build_input.reader = std::move(*reader);
  build_input.fail_safe = input.fail_safe;
  if (input.progress) set_progress_callback(build_input, input.progress);
  build_input.phase_timer = input.phase_timer;
  // The build gets the read's own allowance, so that what it decodes counts against the same limit
  // as the sections.
  build_input.allowance = input.allowance;
  build_input.file_size = input.data.size();
  DwgBuildResult built = build_document(std::move(build_input), document);
  // Notes and diagnostics of the build are added behind those of the earlier steps, which keeps
  // them in reading order.
  merge_reader_notes(input.notes, std::move(built.notes));
  for (Diagnostic& d : built.diagnostics.entries) input.diagnostics.push(std::move(d));
  counters.records_built = built.converted;
  counters.records_skipped = built.skipped;
  // Set nowhere else, so in the summary it means that the build was reached and ran to its end.
  counters.objects_decoded = true;
}

// Has to run after the summary is assigned from build_read_summary, which replaces every field and
// would reset these three.
void record_allowance(DwgReadInput& input, DwgReadSummary& summary) {
  const ReadAllowance& allowance = read_allowance(input);
  summary.allowance_limit = allowance.limit();
  summary.allowance_charged = allowance.charged();
  summary.allowance_cut = allowance.cut();
}

// Turns a failed file header into a successful result with an empty document. Its handle count and
// record count stay 0 and objects_decoded stays false, so is_usable_fail_safe_read does not accept
// it as a recovery.
Result<DwgReadResult> fail_safe_header_result(DwgReadInput& input, const Error& error) {
  push_section_diagnostic(
      input.notes, input.diagnostics, "file-header-read-failed", 0, std::nullopt,
      "Failsafe: file header read failed, returning partial document: " + error.to_string());
  DwgReadResult result{Document(), DwgReadSummary{}};
  // Merged before the summary is built, because the summary counts the warnings found in the
  // document's notes.
  merge_reader_notes(result.document.notes, std::move(input.notes));
  DwgReadCounters counters;
  counters.fail_safe = true;
  result.summary = build_read_summary(result.document, counters, std::move(input.diagnostics));
  record_allowance(input, result.summary);
  return result;
}

}  // namespace

// Gives the first diagnostic that explains why no objects were decoded. Null means they were
// decoded, or that they are absent for another reason, such as a spent allowance. The pointer
// leads into the summary's own list and is valid only as long as that list is.
const Diagnostic* lost_objects_warning(const DwgReadSummary& summary) {
  if (summary.objects_decoded) return nullptr;
  const auto found =
      std::find_if(summary.diagnostics.begin(), summary.diagnostics.end(), [](const Diagnostic& d) {
        return d.code == "handles-extract-failed" || d.code == "handles-decode-failed" ||
               d.code == "objects-extract-failed" || d.code == "objects-init-failed";
      });
  return found == summary.diagnostics.end() ? nullptr : &*found;
}

DwgReadSummary build_read_summary(const Document& document, const DwgReadCounters& counters,
                                  Diagnostics diagnostics) {
  DwgReadSummary s;
  s.version_text = std::string(display_text(document.version));
  s.diagnostics = std::move(diagnostics);
  s.sections_extracted = counters.sections_extracted;
  s.handle_count = counters.handle_count;
  s.records_built = counters.records_built;
  s.records_skipped = counters.records_skipped;
  s.entity_count = count_entities(document);
  s.object_count = document.objects.size();
  s.table_record_count = document.layers.size() + document.line_types.size() + document.text_styles.size() +
                         document.block_records.size() + document.dim_styles.size() +
                         document.app_ids.size() + document.views.size() + document.vports.size() +
                         document.ucss.size() + document.vport_entity_headers.size();
  // Starts from the warnings that were left out of the entries, so the count covers them too: 5
  // omitted and 3 kept warnings give 8. The addition stops at the largest value instead of
  // wrapping to a small one.
  uint64_t failures = document.notes.omitted_warnings;
  for (const ReaderNote& note : document.notes.entries) {
    if (note.kind == kNoteWarning) failures = saturating_add(failures, 1);
  }
  s.failure_note_count = failures;
  s.fail_safe = counters.fail_safe;
  s.header_read = counters.header_read;
  s.objects_decoded = counters.objects_decoded;
  s.maintenance_version = document.maintenance_version;
  return s;
}

Result<DwgReadResult> read_dwg(DwgReadInput input) {
  PhaseClock clock(input.phase_timer.get());
  // Names the same list the helpers reach through input.diagnostics, so entries from both sides
  // stay in one order until the list is moved into the summary at the end.
  Diagnostics& diagnostics = input.diagnostics;
  report(input, 0);

  Result<DwgContainerState> container = read_dwg_file_header(input);
  if (!container) {
    // The only failure that read_dwg returns as an error; every later one becomes a diagnostic.
    if (!input.fail_safe) return std::unexpected(container.error());
    return fail_safe_header_result(input, container.error());
  }
  const DwgContainerState& state = *container;
  clock.lap("file-header");

  // A version code without a match does not stop the read: it goes on as Unknown.
  const DwgVersion version = from_code<DwgVersion>(state.version_code).value_or(DwgVersion::Unknown);
  report(input, 20);
  DwgReadResult result{Document::with_version(version), DwgReadSummary{}};
  Document& document = result.document;
  document.source_version = version;
  document.maintenance_version = state.maintenance_version;
  const TextEncoding encoding = encoding_for_code_page_number(state.code_page);

  // Once the read's allowance is spent the read is cut: the steps that decode more are not taken,
  // and what they would have read is not reported missing.
  ReadAllowance& allowance = read_allowance(input);

  // Classes.
  if (Result<std::vector<uint8_t>> bytes = read_sections_parallel(input, "AcDb:Classes", state); !bytes) {
    push_section_diagnostic(input.notes, diagnostics, "classes-extract-failed", 1, "AcDb:Classes",
                            "Failed to extract classes section: " + bytes.error().to_string());
  } else {
    check_framed_section_crc(input, "AcDb:Classes", *bytes, version, state.maintenance_version);
    std::optional<std::string> cut;
    if (Result<ClassList> classes = read_classes(*bytes, version, state.maintenance_version, encoding, &cut);
        !classes) {
      push_section_diagnostic(input.notes, diagnostics, "classes-decode-failed", 1, "AcDb:Classes",
                              "Failed to read classes: " + classes.error().to_string());
    } else {
      document.classes = std::move(*classes);
      // A list that was cut is still kept, with the classes read before the cut; the diagnostic
      // tells that some are absent.
      if (cut) push_section_diagnostic(input.notes, diagnostics, "classes-list-cut", 1, "AcDb:Classes", *cut);
    }
  }
  report(input, 30);
  clock.lap("classes");

  // Header variables; the code page name comes from the file header whatever the section gave.
  if (!allowance.cut()) read_header_step(input, state, version, encoding, document);
  // Must come after the header step, which replaces the whole header and would wipe the name out.
  document.header.dwgcodepage = std::string(dwg_code_page_name(state.code_page));
  report(input, 40);
  clock.lap("header");

  // Handle map, with offsets made relative to the objects section.
  DwgReadCounters counters;
  // Set because the file header was read, which is certain at this point; a failure of the
  // AcDb:Header section does not clear it. It stays false in the result made for a failed file
  // header.
  counters.header_read = true;
  counters.fail_safe = input.fail_safe;
  ObjectMap map;
  if (!allowance.cut()) map = read_handles_step(input, state, counters);
  // Offsets may count from a base other than the start of the extracted section: with a base of
  // 1000, an entry at 1450 becomes 450. A base of 0 means they fit as they are.
  if (state.objects_base != 0) map.subtract_from_offsets(state.objects_base);
  // Taken now, as the map is moved away into the build below.
  counters.handle_count = map.size();
  report(input, 50);
  clock.lap("handles");

  // An empty map has already been reported by the handles step or follows from a spent allowance,
  // so the objects are passed over without another message.
  if (!map.empty() && !allowance.cut()) {
    Result<std::vector<uint8_t>> bytes = read_sections_parallel(input, "AcDb:AcDbObjects", state);
    if (!bytes) {
      push_section_diagnostic(input.notes, diagnostics, "objects-extract-failed", 4, "AcDb:AcDbObjects",
                              "Failed to extract objects section: " + bytes.error().to_string());
    } else {
      ++counters.sections_extracted;
      clock.lap("objects-section");
      build_objects(input, std::move(*bytes), std::move(map), version, encoding, document, counters);
      clock.restart();  // the build reported its own steps
    }
  }
  // The span from 50 to 930 is left to the build, which was handed the same callback.
  report(input, 930);

  if (!allowance.cut()) read_data_store(input, state, document);
  report(input, 970);
  clock.lap("data-store");
  if (!allowance.cut()) read_preview_block(input, state, document);
  document.source_path = input.source_path;

  // A spent allowance gives nullopt without calling the reader, so the section is not reported as
  // failed.
  if (std::optional<std::vector<uint8_t>> bytes =
          allowance.cut() ? std::nullopt
                          : read_auxiliary_section(input, state, "AcDb:SummaryInfo",
                                                   "summary-info-extract-failed", "summary info")) {
    const Result<DwgFormatClass> format_class = from_version(version);
    // From R2007 on, drawings store their texts as 16-bit characters; older ones use the drawing's
    // code page. A version without a format class is read as the older form.
    const bool wide = format_class && *format_class >= DwgFormatClass::R2007;
    SummaryInfo summary = read_summary_info(*bytes, wide, encoding);
    // Charged after reading, since the storage of the texts is known only then. If it is refused,
    // both the summary and lastsavedby keep their former values.
    if (take_kept(input, summary_bytes(summary), "AcDb:SummaryInfo", section_stage("AcDb:SummaryInfo"),
                  "The summary")) {
      document.summary_info = std::move(summary);
      // The header section holds no $LASTSAVEDBY: the drawing keeps it among its properties.
      document.header.lastsavedby = document.summary_info.last_saved_by;
    }
  }
  clock.lap("preview-and-summary");

  const Result<DwgFormatClass> format_class = from_version(version);
  // Needs the built objects and extended data, so it comes after the steps that fill the document,
  // and is done for R2000 and older formats only.
  if (format_class && *format_class <= DwgFormatClass::R2000) {
    apply_roundtrip_xrecords(document);
    apply_mtext_roundtrip_xdata(document);
  }
  // Has to come before build_read_summary, which counts the warnings in document.notes.
  merge_reader_notes(document.notes, std::move(input.notes));
  clock.lap("round-trip");
  report(input, 1000);
  // Moves the diagnostics out, so no step that still pushes any may follow.
  result.summary = build_read_summary(document, counters, std::move(diagnostics));
  record_allowance(input, result.summary);
  return result;
}

// All three are needed: a build can run to its end and still produce no records, and such a
// document is no better than a failed read.
bool is_usable_fail_safe_read(const DwgReadSummary& summary) {
  return summary.objects_decoded && summary.handle_count > 0 && summary.records_built > 0;
}

// The factory is called once for each read, up to three times, because read_dwg uses its input up.
// Each call has to give a fresh input over the same file.
Result<DwgReadResult> read_dwg_with_fail_safe_retry(
    const std::function<DwgReadInput(bool fail_safe)>& make_input) {
  return read_dwg_with_fail_safe_retry_by([&](bool fail_safe) { return read_dwg(make_input(fail_safe)); });
}

// A normal read that kept its objects is returned at once. Otherwise the fail-safe read is
// returned if it is usable; if not, a failed first read gives an error naming both outcomes, and
// one that only lost its objects is repeated and returned.
Result<DwgReadResult> read_dwg_with_fail_safe_retry_by(
    const std::function<Result<DwgReadResult>(bool fail_safe)>& read) {
  // Of the normal read only its error or its warning stays while the fail-safe read runs: a damaged
  // file would otherwise hold the storage of two reads at once.
  std::optional<Error> failure;
  std::optional<std::string> lost_warning;
  {
    Result<DwgReadResult> first = read(false);
    if (!first) {
      failure = std::move(first.error());
    } else if (const Diagnostic* lost = lost_objects_warning(first->summary)) {
      // The message is copied because the pointer leads into the first result, which is destroyed
      // at the end of this block.
      lost_warning = lost->message;
    } else {
      return first;
    }
  }
  {
    Result<DwgReadResult> second = read(true);
    if (second && is_usable_fail_safe_read(second->summary)) {
      // Exactly one of the two is set when this is reached, so failure can be dereferenced
      // whenever there is no lost warning.
      second->summary.recovered_from = lost_warning ? *lost_warning : failure->to_string();
      return second;
    }
    // Without a failure the first read did give a document, and control falls through to repeat
    // it.
    if (failure) {
      if (!second) {
        return std::unexpected(Error::parse("initial read failed: " + failure->to_string() +
                                            "; recovery: " + second.error().to_string()));
      }
      return std::unexpected(Error::parse("initial read failed: " + failure->to_string() +
                                          "; recovery found no usable source drawing records"));
    }
  }
  // The normal read that lost its objects stands after all: it is read again, now that the
  // fail-safe read is given back too. Reads are deterministic, so this is the same result.
  return read(false);
}

}  // namespace korvidan
