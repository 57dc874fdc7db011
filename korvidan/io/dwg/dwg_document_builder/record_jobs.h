#pragma once

// The work the builder hands to the pool: the record job (frame and convert one chunk of records),
// the ownership job (settle an entity's owning block record) and the extended-data job (decode one
// raw block of an entity). A damaged record never costs the others.

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"

namespace korvidan {

// One record of the record pass.
struct PendingRecord {
  Handle handle = 0;
  uint64_t offset = 0;
  uint16_t raw_type = 0;
  InternalTypeCode internal_type = 0;
};

// Converts one framed record into the output; may end in an unexpected failure. convert_record is
// the conversion; tests hand in doubles.
using RecordConverter = void (*)(const ObjectReader&, Handle, uint16_t, InternalTypeCode,
                                 ObjectRecordReader&&, RecordChunkOutput&, const DwgBuildContext&,
                                 const KeyedHashSet<uint16_t>&, bool);

// What keeping one record costs the read's allowance beside its lists: about what a record costs
// the document (an entity record of the arena with its place in the entity list and the handle
// index, or an object in the object map), so that a section of many tiny records is held to the
// allowance as one of few large ones is.
inline constexpr uint64_t kRecordKeptBytes = 256;

// Shared read-only by every chunk of a pass.
struct RecordJobContext {
  const ObjectReader* reader = nullptr;
  const DwgBuildContext* build = nullptr;
  bool international_lighting = false;
  RecordConverter convert = nullptr;  // convert_record unless a caller substitutes one
  // The read's allowance, which every record kept and every element of its lists is charged to
  // (kRecordKeptBytes, ObjectRecordReader::keep_list_element); none: no bound.
  ReadAllowance* allowance = nullptr;
};

// Frames and converts each record of the chunk in order, charging the chunk's ledger on the
// allowance. Where a charge fails the chunk stops: the record being read is kept with the lists it
// has (or, when the allowance cannot take the record itself, not read), the later records are not
// read, and the output says where (allowance_cut). A record that cannot be framed gives
// "record-read-failed" ("Could not read record at handle {:#X}, type_code={}: {}"); a conversion
// that ends in an exception gives "record-decode-panicked" ("Skipped corrupt record at handle
// {:#X}, type_code={} (panic recovered)", then ": " and the failure's own text when it has one)
// and leaves nothing in the output. Either way the job goes on with the next record. A record
// whose conversion read past the record's end is kept and listed among the damaged records
// ("stream-ended-early", record_overrun_note); one whose fields ran past its data part gets an
// information note (record_data_part_note).
RecordChunkOutput read_records_parallel(const RecordJobContext& context,
                                        std::span<const PendingRecord> chunk);

// ": " and what a caught failure says about itself (its what()), or the empty text when it is no
// standard exception: the cause that a note of a skipped record ends with.
std::string failure_cause_suffix(const std::exception_ptr& failure);

// The note of a record that was read past its end, naming the streams that ran out and the bit at
// which the record ends; none when every read stayed within the record.
std::optional<std::string> record_overrun_note(Handle handle, int16_t type, const ObjectRecordReader& record);

// The information note of a record whose data stream ran on past the end of its data part into the
// bytes of its strings or handles (damage, or a layout that does not fit the record); none when it
// stayed within the part.
std::optional<std::string> record_data_part_note(Handle handle, int16_t type,
                                                 const ObjectRecordReader& record);

struct OwnerContext {
  const KeyedHashMap<Handle, Handle>* overrides = nullptr;  // entity handle -> owner
  bool paper_space_to_paper_block = false;
  Handle paper_space_block = 0;
  Handle model_space_block = 0;
  const KeyedHashSet<Handle>* block_records = nullptr;
  bool model_space_fallback = false;
};

// Settles the owner of one entity (BLOCK, ENDBLK and ATTRIB are left alone): the override, else its
// own owner; 0 goes to paper or model space; an owner that is no block record falls back to model
// space when asked. The entity is made exclusive before its owner changes. (owner, handle) when
// the owner is a known block record.
std::optional<std::pair<Handle, Handle>> resolve_entity_owner(const OwnerContext& context,
                                                              SharedEntity& entity);

struct ExtendedDataContext {
  const KeyedHashMap<Handle, std::string>* app_names = nullptr;  // APPID handle -> name
  std::span<const ExtendedDataEntry> present;                    // the entity's entries so far
  bool r2007_plus = false;
  const KeyedHashMap<Handle, std::string>* layer_names = nullptr;  // layer handle -> name
  // Where each value takes its bytes from (kExtendedDataValueBytes and the bytes of its text or
  // data): the read's allowance. None: no bound.
  AllowanceLedger* ledger = nullptr;
};

// What a decoded value costs the read beside the bytes of its text or data: a value of a few bytes
// of its block (a layer reference of nine) may hold a text of any length.
inline constexpr uint64_t kExtendedDataValueBytes = sizeof(ExtendedDataValue);

// The typed values of one raw block under its application's name. A block that does not parse to
// its end keeps the values before the item that does not fit in the rest of the block or whose code
// is unknown, and `damage` says which item that is ("unknown item code 99 at byte 12 of 20"). A
// block whose values the read's allowance cannot take keeps the values before, and says `cut`.
struct DecodedExtendedData {
  ExtendedDataEntry entry;
  std::optional<std::string> damage;
  bool cut = false;
};

// None when the application is unknown or already has an entry.
std::optional<DecodedExtendedData> decode_extended_data_job(const ExtendedDataContext& context,
                                                            const ExtendedDataBlock& block);

}  // namespace korvidan
