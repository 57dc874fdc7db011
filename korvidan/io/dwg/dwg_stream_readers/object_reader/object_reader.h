#pragma once

// The records of the objects section: framing a record at its offset (size prefix, data, text and
// handle streams), the cheap type peek and catalogue entry the builder uses before it converts
// anything, and the section reader that R2007+ header sections are read through.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/bit_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"
#include "korvidan/io/dwg/read_input.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

// What an element a record reader keeps costs the read, in copies of its bytes: the reader's record
// holds it and the document keeps it again (a hatch's boundary edges are copied into the entity), or
// the document takes over a list that holds room beyond its elements (AllowanceLedger::keep_element).
inline constexpr uint64_t kListElementCopies = kKeptElementCopies;

// The object reader of one read: the decompressed objects section, the handle map into it, the
// drawing's code page and version. Created once and then only read, by every record job at once.
struct ObjectReader {
  std::vector<uint8_t> objects;
  ObjectMap handle_map;
  TextEncoding encoding;
  DwgFormatClass format_class = DwgFormatClass::R2000;
  DwgVersion version = DwgVersion::AC1015;

  // Takes the bytes and the map. An unknown version fails with "Unsupported CAD version: Unknown".
  [[nodiscard]] static Result<ObjectReader> create(std::vector<uint8_t> objects, DwgVersion version,
                                                   ObjectMap handle_map, TextEncoding encoding);
};

// The streams of a record, as a list names those it reads its entries from.
inline constexpr uint8_t kRecordDataStream = 1;
inline constexpr uint8_t kRecordTextStream = 2;
inline constexpr uint8_t kRecordHandleStream = 4;

// One framed record, or an R2007+ section read the same way. Every stream reads the same bytes (a
// record's own in the objects section, a section reader's shared copy), with bit positions counted
// from the first byte after the size prefix; no stream is bounded by `data_end` or `handle_start`.
struct ObjectRecordReader {
  SharedBytes source;  // section readers of R2007+ only, until their streams are attached
  BitReader data;
  std::optional<BitReader> text;     // R2007+ string stream
  std::optional<BitReader> handles;  // the handle stream, when the record has one
  TextEncoding fallback_encoding;    // windows-1252 for object records, the drawing's for sections
  uint64_t handle_stream_bits = 0;   // R2010+: the MC of the prefix
  Handle own_handle = 0;             // set by read_handle_and_eed; the base of relative references
  int64_t handle_start = 0;          // bit position of the handle stream, within the record
  int64_t data_end = 0;              // where the data part ends (string data or handles)
  bool has_text_stream = false;
  DwgVersion version = DwgVersion::AC1015;
  // Where the elements the record's lists keep take their bytes from: the ledger of the job that
  // reads the record, on the read's allowance (read_input.h). None: no bound (a record read apart
  // from a read).
  AllowanceLedger* ledger = nullptr;

  // What the streams had read when the allowance cut one of the record's lists (end_at_cut).
  struct CutPoint {
    bool data_overrun = false;
    bool text_overrun = false;
    bool handle_overrun = false;
    uint64_t data_position = 0;
  };
  std::optional<CutPoint> cut_at;
  // The streams (kRecordDataStream, ...) of which a list claimed more entries than they hold.
  uint8_t lists_past_end = 0;

  // Sets the ledger of the record's lists and of its streams, whose texts and runs of bytes take
  // their bytes from it too (BitReader::set_ledger).
  void use_ledger(AllowanceLedger* record_ledger) {
    ledger = record_ledger;
    data.set_ledger(record_ledger);
    if (text) text->set_ledger(record_ledger);
    if (handles) handles->set_ledger(record_ledger);
  }

  // Takes what an element of `bytes` that a list keeps costs the read (kListElementCopies times
  // its bytes, AllowanceLedger::keep_element): false, taking nothing, once the read's allowance
  // cannot take them. A failed take ends the record's read there (end_at_cut): the read is cut,
  // nothing read after the cut would be kept, so every list and every field after it reads nothing.
  bool keep_list_element(uint64_t bytes) {
    if (ledger == nullptr) return true;
    if (!cut_at && ledger->keep_element(bytes)) return true;
    end_at_cut();
    return false;
  }

  // Whether an element was dropped for want of allowance (by this record, or by one read before it
  // on the same ledger).
  bool lists_cut() const { return ledger != nullptr && ledger->cut(); }
  // What the lists may still keep, in bytes of their elements.
  uint64_t list_bytes_available() const {
    return ledger == nullptr ? UINT64_MAX : ledger->available() / kListElementCopies;
  }
  // Adds an element made of `args` to `list` when the read's allowance can take its size
  // (keep_list_element); false, the list unchanged and the record's read ended, when it cannot.
  template <class T, class... Args>
  bool keep_in(std::vector<T>& list, Args&&... args) {
    if (!keep_list_element(sizeof(T))) return false;
    list.emplace_back(std::forward<Args>(args)...);
    return true;
  }
  // Ends the record's read where it stands: the streams are taken to their ends, so that every
  // list stops at once and every later field reads as zero, an empty text or a null handle. The
  // reads past the ends that follow are not the record's damage: what the record says of its
  // streams (overrun_streams, bits_past_data_part) is what they had read until then.
  void end_at_cut();
  // Says that a list read from `streams` (kRecordDataStream, ...) stopped where they ended before
  // its count was reached: the record claims entries it does not hold, which is reported as a read
  // past the end of those streams (overrun_streams), as the fields after such a list are when it
  // does not end the record. A text stream without string data is left out (every text of such a
  // record is empty), and nothing is said after a cut, which stops every list.
  void list_past_end(uint8_t streams);

  // A reader over a copy of a whole R2007+ section: the data stream from bit 0, no text or handle
  // stream until attach_section_streams.
  static ObjectRecordReader for_section(std::span<const uint8_t> bytes, DwgVersion version,
                                        TextEncoding encoding);
  // Places the text stream (located from end_bit - 1) and the handle stream (at bit end_bit itself,
  // as in an object record, whether or not that bit starts a byte) of a section reader; does nothing
  // for a record.
  void attach_section_streams(int64_t end_bit);

  // The stream handles come from: the handle stream, or the data stream of a record without one.
  BitReader& handle_stream() { return handles ? *handles : data; }
  // The stream texts come from: the text stream, or the data stream of a record without one.
  BitReader& text_stream() { return text ? *text : data; }
  // A handle reference relative to the record's own handle.
  HandleReference read_handle() { return handle_stream().read_handle_reference(own_handle); }
  // A text, charged to the ledger as it is kept (BitReader::read_variable_text): one the allowance
  // cannot take ends the record's read, as a list element would.
  std::string read_text() {
    std::string value = text_stream().read_variable_text();
    if (ledger != nullptr && ledger->cut() && !cut_at) end_at_cut();
    return value;
  }

  // The streams that were read past the end of the record's bytes, or of which a list claimed
  // more entries than they hold (list_past_end), in the order data, text, handle ("data", "text",
  // "handle"); empty when every read stayed within the record. The values read past the end were
  // zeros that the record does not hold. After a cut (end_at_cut), what the streams had read until
  // the cut.
  std::vector<std::string_view> overrun_streams() const;
  // How many bits the data stream stands past the end of the record's data part (`data_end`), where
  // the string data or the handles begin: 0 while it stands within the part, or while no end is
  // known. Fields read there were taken from bytes that are not theirs.
  // After a cut, where the data stream stood at the cut.
  uint64_t bits_past_data_part() const;
};

// Class number -> internal type code, as the builder maps the drawing's classes.
using ClassTypeMap = KeyedHashMap<int16_t, int16_t>;

// The type code of the record at `offset`, read in place from at most 32 bytes. Errors: "Object
// offset {} out of range (data len {})", "Object record at {} has no type prefix" and a size
// prefix that runs past the data.
[[nodiscard]] Result<int16_t> peek_record_type(const ObjectReader& reader, int64_t offset);

enum class CatalogFailure : uint8_t {
  None,
  NoOffset,        // the handle is not in the map
  NegativeOffset,  // the map gives an offset below 0 (kept)
  UnreadableType,  // peek_record_type failed (the offset is kept, the error dropped)
};

struct RecordCatalogEntry {
  Handle handle = 0;
  int64_t offset = 0;
  int16_t raw_type = 0;
  int16_t internal_type = 0;
  CatalogFailure failure = CatalogFailure::None;

  bool catalogued() const { return failure == CatalogFailure::None; }
};

// The catalogue entry of one handle: its offset, raw type and internal type (the class map's code
// for raw types of 500 or more that it holds, else the raw type), or why there is none.
RecordCatalogEntry read_catalog_entry(const ObjectReader& reader, const ClassTypeMap& class_map,
                                      Handle handle);
// The same for an entry of the map, which the builder walks in order.
RecordCatalogEntry read_catalog_entry(const ObjectReader& reader, const ClassTypeMap& class_map,
                                      const ObjectMap::value_type& located);

// Frames the record at `offset`: its type code and its reader, the streams placed as the version
// lays them out, without a ledger (the caller gives it the one it reads with). A handle-stream start that
// lies outside the record is clamped into it. The streams borrow the record's bytes from `reader.objects`,
// which must stay as it is (it may be moved) while the record is read; hence no temporary reader. Errors:
// "Object offset {} out of range (data len
// {})" and "Object record extends past data: offset={}, size={}, data_len={}" (parse errors).
[[nodiscard]] Result<std::pair<int16_t, ObjectRecordReader>> open_object_record(const ObjectReader& reader,
                                                                                int64_t offset);
Result<std::pair<int16_t, ObjectRecordReader>> open_object_record(const ObjectReader&& reader,
                                                                  int64_t offset) = delete;

// Reserves room for a list that a record claims: `bound` elements (the claim, held to what the
// bits left can back), but never more than 64 KiB of them. A list whose read stops early keeps
// what was reserved, and an element of a few bits can take a hundred bytes of memory, so a claim
// alone could make a small record hold many times its size; a longer list grows as its elements
// arrive.
inline constexpr std::size_t kClaimedListReserveBytes = std::size_t{64} << 10;
template <class T>
void reserve_claimed(std::vector<T>& list, std::size_t bound) {
  list.reserve(std::min(bound, std::max<std::size_t>(kClaimedListReserveBytes / sizeof(T), 1)));
}

}  // namespace korvidan
