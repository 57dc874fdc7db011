#pragma once

// Writes records of the objects section for fixtures, with their streams laid out as each format
// class lays them (R13/R14, R2000/R2004, R2007, R2010+), the common entity and object data, and
// the objects and handles sections that index them.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "testing/bit_writer.h"

namespace orvane::testing {

class RecordWriter {
 public:
  explicit RecordWriter(korvidan::DwgVersion version);

  korvidan::DwgVersion version() const { return version_; }
  korvidan::DwgFormatClass format_class() const { return format_class_; }

  // The data stream after the type (and, R2000/R2004, after the size RL that finish() writes).
  BitWriter& data() { return segments_.back(); }
  // A handle reference into the handle stream.
  void handle(uint8_t code, uint64_t value) { handles_.write_handle_reference(code, value); }
  // A text: into the string stream from R2007, in line in the data stream before.
  void text(std::string_view value);
  // R13/R14: the RL of the data part's size in bits goes here; finish() fills it in.
  void data_size_field() { segments_.emplace_back(); }

  // The record as stored: the MS size (and from R2010 the MC handle-stream size), the record's
  // bytes and two CRC bytes (not checked by readers).
  std::vector<uint8_t> finish(uint16_t type) const;
  // The record's bytes alone, and the bit at which its handle stream starts.
  std::pair<std::vector<uint8_t>, uint64_t> body(uint16_t type) const;

 private:
  korvidan::DwgVersion version_;
  korvidan::DwgFormatClass format_class_;
  std::vector<BitWriter> segments_;
  BitWriter handles_;
  BitWriter strings_;
  bool has_strings_ = false;
};

// Appends the bits of `in` to `out`.
void append_bits(BitWriter& out, const BitWriter& in);

struct ExtendedDataSpec {
  uint64_t application = 0;
  std::vector<uint8_t> bytes;
};

// The common entity data, written in the version's order. Defaults: model space, no reactors, no
// dictionary, layer 0x10, linetype by layer, colour by layer, linetype scale 1.
struct EntityCommonSpec {
  uint64_t handle = 0x100;
  std::vector<ExtendedDataSpec> extended_data;
  std::optional<std::vector<uint8_t>> graphics;
  uint64_t graphics_size_override = 0;  // when not 0, the size written instead of the bytes' count
  uint8_t entity_mode = 2;
  uint64_t owner = 0;
  int32_t reactor_count_override = -1;  // when 0 or more, the count written instead of the list's size
  std::vector<uint64_t> reactors;
  std::optional<uint64_t> xdictionary;  // R2004+: none writes the dictionary-missing bit
  bool has_binary_data = false;         // R2013+
  uint64_t layer = 0x10;
  // R13 to R2000: the previous and the next entity; none writes the no-links bit instead.
  std::optional<std::pair<uint64_t, uint64_t>> links;
  uint8_t linetype_flags = 0;
  uint64_t linetype = 0;
  int16_t color_number = 256;
  double linetype_scale = 1.0;
  uint16_t invisible = 0;
  uint8_t line_weight = 29;
};
void write_entity_common(RecordWriter& record, const EntityCommonSpec& spec);

struct ObjectCommonSpec {
  uint64_t handle = 0x200;
  std::vector<ExtendedDataSpec> extended_data;
  uint64_t owner = 0;
  std::vector<uint64_t> reactors;
  std::optional<uint64_t> xdictionary;
};
void write_object_common(RecordWriter& record, const ObjectCommonSpec& spec);

// A writer that holds the common data of an entity record (the defaults above unless `common` says
// otherwise) or of an object record with the own handle `own_handle`; a reader test writes the
// record's own fields next.
RecordWriter entity_writer(korvidan::DwgVersion version, const EntityCommonSpec& common = {});
RecordWriter object_writer(korvidan::DwgVersion version, uint64_t own_handle = 0x400);

// The version's display text, for naming a case in a test's trace.
std::string version_name(korvidan::DwgVersion version);

// An objects section: records placed one after another from `start` (leading bytes are zeros).
class ObjectsSectionWriter {
 public:
  explicit ObjectsSectionWriter(uint64_t start = 0) : bytes_(start, 0) {}
  // Appends the record and maps the handle to its offset.
  int64_t add(uint64_t handle, const std::vector<uint8_t>& record);
  // Maps a handle to an offset without a record there.
  void map(uint64_t handle, int64_t offset) { offsets_[handle] = offset; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const std::map<uint64_t, int64_t>& offsets() const { return offsets_; }

 private:
  std::vector<uint8_t> bytes_;
  std::map<uint64_t, int64_t> offsets_;
};

// The "AcDb:Handles" section of a handle map: blocks of (handle, offset) deltas, each offset plus
// `base` (the file offset of the objects section for R13-R2000 files).
std::vector<uint8_t> handles_section(const std::map<uint64_t, int64_t>& offsets, int64_t base = 0);

// The framed header and classes sections: start sentinel, size, optional high size word, the data,
// then a CRC and the end sentinel.
std::vector<uint8_t> framed_section(bool classes, std::span<const uint8_t> data, bool high_size_word);

// The values an "AcDb:Header" section is written with, by the DXF name of the variable without "$"
// ("FLAGS" for the R2000+ word of line-weight and switch bits, "CPSNID" for the handle that only
// CEPSNTYPE 3 brings, "PAPER_SPACE_BLOCK" and "MODEL_SPACE_BLOCK" for the block records' handles,
// "LAYER_CONTROL" and the like for the table control objects, "NAMED_OBJECTS", "ACAD_LAYOUT" and the
// like for the dictionaries). Every variable not named is written as 0, an empty text or a null
// handle; handles are hard pointers, HANDSEED goes into the data stream.
struct HeaderSectionValues {
  std::map<std::string, int64_t, std::less<>> numbers;
  std::map<std::string, std::string, std::less<>> texts;
};

// The framed "AcDb:Header" section of a drawing of `version` (maintenance release 0) holding the
// values, in the order and with the streams of the version's header. From R2007 on the handles
// begin at the end bit that the section's first word gives; `end_bit_residue` (0 to 7) pads the data
// stream so that this bit is that remainder modulo 8, and none writes no padding.
std::vector<uint8_t> header_section(korvidan::DwgVersion version, const HeaderSectionValues& values,
                                    std::optional<unsigned> end_bit_residue = std::nullopt);

}  // namespace orvane::testing
