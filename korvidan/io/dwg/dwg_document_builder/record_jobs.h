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

// What keeping one record costs the read's allowance beside what its lists, texts and runs of bytes
// hold: what an entity record takes in the document (the record shared from the arena with its
// count and the arena's pointer, its place in the entity list, its entry in the handle index), which
// an object in the object map does not exceed. It is taken before the record is read, so that a
// section of many tiny records is held to the allowance as one of few large ones is; what the
// converted record holds beyond it is taken once it is converted (kept_beyond_record).
inline constexpr uint64_t kRecordKeptBytes = sizeof(Entity) + 4 * sizeof(void*) + sizeof(SharedEntity) +
                                             sizeof(HandleIndex::Entry) + 2 * sizeof(uint32_t);

// What the records that one conversion put in `output` hold as the document keeps them, beyond the
// kRecordKeptBytes each was charged before it was read: a record kept in a box of its own (the large
// kinds of entities and objects), an entity's box of rarely filled common data, an entity kept for
// a later record (a polyline waiting for its vertices, an attribute for its INSERT, a vertex).
uint64_t kept_beyond_record(const RecordChunkOutput& output);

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
// allowance: the record, what it keeps (AllowanceLedger::keep_element) and what its converted
// record holds beyond kRecordKeptBytes. Where a charge fails the chunk stops: the record being read
// is kept with the lists it has (or, when the allowance cannot take the record itself, not read),
// the later records are not read, and the output says where (allowance_cut). A record that cannot
// be framed gives "record-read-failed" ("Could not read record at handle {:#X}, type_code={}: {}"); a
// conversion that ends in an exception gives "record-decode-panicked" ("Skipped corrupt record at handle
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
  // Where the entry and its values take their bytes from (the list of values, reserved for the
  // values the block's items give, and the text or data of each): the read's allowance. None: no
  // bound.
  AllowanceLedger* ledger = nullptr;
};

// What a decoded value takes in the list of values, beside the text or data it holds: a value of a
// few bytes of its block (a layer reference of nine) may hold a text of any length.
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

// The bytes that an item of a raw extended-data block takes after its code byte, `at` being where
// they start: none when the code is unknown or the item does not fit in the rest of the block.
std::optional<std::size_t> extended_data_item_size(std::span<const uint8_t> bytes, std::size_t at,
                                                   uint8_t code, bool r2007_plus);

// None when the application is unknown or already has an entry.
std::optional<DecodedExtendedData> decode_extended_data_job(const ExtendedDataContext& context,
                                                            const ExtendedDataBlock& block);

}  // namespace korvidan
