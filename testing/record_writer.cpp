/*
 * Builds the pieces of a DWG file bit by bit, in the layout of a chosen version. A RecordWriter
 * gathers data, texts and handles in streams of their own while the common part and then the
 * caller's fields are written, and joins them at the end, when their lengths are known. Finished
 * records go into an ObjectsSectionWriter, whose offsets handles_section() turns into the handle
 * map. The header variables take a separate path: a table drives header_section(), and
 * framed_section() wraps the result. Fields carry no tags, so the order of the write calls is the
 * format.
 */
#include "testing/record_writer.h"

#include <array>

#include "testing/dwg_container_writer.h"

namespace orvane::testing {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;

namespace {

// A version for which from_version() has no class is laid out as R2000.
DwgFormatClass class_of(DwgVersion version) {
  return korvidan::from_version(version).value_or(DwgFormatClass::R2000);
}

}  // namespace

// Copies a stream by its bits, not its bytes, so that the next stream starts right at the last bit
// of this one. `in` must not be `out` itself, whose bytes change while they are read.
void append_bits(BitWriter& out, const BitWriter& in) {
  const uint64_t bits = in.bit_count();
  const std::vector<uint8_t>& bytes = in.bytes();
  for (uint64_t i = 0; i < bits / 8; ++i) out.write_raw_char(bytes[i]);
  const unsigned rest = static_cast<unsigned>(bits % 8);
  // The bits left over lie at the high end of the last byte: of 13 bits, the first byte goes whole
  // and the second is shifted right by 3 to give its upper 5.
  if (rest != 0) out.write_bits(bytes[bits / 8] >> (8 - rest), rest);
}

// One segment is there from the start, so body() can subtract 1 from their number without wrapping
// below 0.
RecordWriter::RecordWriter(DwgVersion version) : version_(version), format_class_(class_of(version)) {
  segments_.emplace_back();
}

// Before AC1021 a text lies among the data, at the place where the caller writes it. From AC1021
// on it goes to the string stream, where only its order among the other texts counts. An empty
// text sets has_strings_ too, since it still takes up an entry there.
void RecordWriter::text(std::string_view value) {
  if (version_ < DwgVersion::AC1021) {
    data().write_variable_text(value, version_);
    return;
  }
  strings_.write_variable_text(value, version_);
  has_strings_ = true;
}

// Gives the record's bytes from the type to the handles, and the bit at which the handles start.
// The type is encoded in a writer of its own first, because its length varies and the sizes
// written ahead of the data count it.
std::pair<std::vector<uint8_t>, uint64_t> RecordWriter::body(uint16_t type) const {
  BitWriter type_bits;
  type_bits.write_object_type(type, format_class_);
  uint64_t data_bits = 0;
  for (const BitWriter& s : segments_) data_bits += s.bit_count();
  // A 32-bit size stands between each two segments. Only the R13R14 branch writes it, so the other
  // classes must keep to one segment, or handle_start would come out 32 bits too far for each
  // further one.
  data_bits += 32 * (segments_.size() - 1);

  BitWriter out;
  append_bits(out, type_bits);
  uint64_t handle_start = 0;
  switch (format_class_) {
    case DwgFormatClass::R13R14:
      for (std::size_t i = 0; i < segments_.size(); ++i) {
        // The size lies where data_size_field() split the data and counts everything ahead of the
        // handles, itself included: 10 type bits and segments of 100 and 200 bits give 10 + 100 +
        // 32 + 200 = 342, the same as handle_start below.
        if (i > 0) out.write_raw_long(static_cast<int32_t>(type_bits.bit_count() + data_bits));
        append_bits(out, segments_[i]);
      }
      handle_start = out.bit_count();
      break;
    case DwgFormatClass::R2000:
    case DwgFormatClass::R2004:
      // Here the size follows the type directly and counts itself as well: 10 type bits and 300
      // bits of data put the handles at bit 342.
      handle_start = type_bits.bit_count() + 32 + data_bits;
      out.write_raw_long(static_cast<int32_t>(handle_start));
      for (const BitWriter& s : segments_) append_bits(out, s);
      break;
    // R2007 and later: the string stream goes between the data and the handles. Its size and flag
    // come after the texts, as a reader starts from the handles and works backwards: flag, size,
    // then the texts.
    default: {
      BitWriter strings;
      if (has_strings_) {
        append_bits(strings, strings_);
        const uint64_t size = strings_.bit_count();
        // A size of 15 bits fits one short. A longer one is split: the short nearest the flag
        // holds the low 15 bits with its top bit set as a mark, and the short before it the rest.
        // 0x12345 bits are written as 0x0002, then 0xA345.
        if (size < 0x8000) {
          strings.write_raw_short(static_cast<int16_t>(size));
        } else {
          strings.write_raw_short(static_cast<int16_t>(size >> 15));
          strings.write_raw_short(static_cast<int16_t>((size & 0x7FFF) | 0x8000));
        }
      }
      // Written without texts too: the strings are then this one 0 bit, which handle_start counts.
      strings.write_bit(has_strings_);
      if (format_class_ == DwgFormatClass::R2007) {
        handle_start = type_bits.bit_count() + 32 + data_bits + strings.bit_count();
        out.write_raw_long(static_cast<int32_t>(handle_start));
      } else {
        // No size is written into the body here, so the 32 bits are left out; finish() puts the
        // length of the handles ahead of the body instead.
        handle_start = type_bits.bit_count() + data_bits + strings.bit_count();
      }
      for (const BitWriter& s : segments_) append_bits(out, s);
      append_bits(out, strings);
      break;
    }
  }
  // No padding goes in between: the first handle begins at bit handle_start, in the middle of a
  // byte if need be.
  append_bits(out, handles_);
  return {out.bytes(), handle_start};
}

// Puts the size in front of the body and two zero bytes behind it. The size counts the body alone,
// neither those two bytes nor the handle length that R2010Plus adds.
std::vector<uint8_t> RecordWriter::finish(uint16_t type) const {
  const auto [bytes, handle_start] = body(type);
  std::vector<uint8_t> record;
  append_modular_short(record, bytes.size());
  // Taken from the whole bytes, so the unused bits of the last byte count as handle bits: a body
  // of 45 bytes with its handles from bit 342 on gives 360 - 342 = 18.
  if (format_class_ == DwgFormatClass::R2010Plus)
    append_modular_char(record, 8 * bytes.size() - handle_start);
  record.insert(record.end(), bytes.begin(), bytes.end());
  record.push_back(0);
  record.push_back(0);
  return record;
}

namespace {

// Writes the start that entities and objects share. These handles go into the data, not the handle
// stream, so they do not disturb the order of the handles there.
void write_header_and_eed(RecordWriter& record, uint64_t handle, const std::vector<ExtendedDataSpec>& eed) {
  BitWriter& d = record.data();
  d.write_handle_reference(0, handle);
  for (const ExtendedDataSpec& block : eed) {
    // The size counts the block's bytes without the application handle that follows. A block must
    // not be empty: its size of 0 would read as the end of the list.
    d.write_bit_short(static_cast<int16_t>(block.bytes.size()));
    d.write_handle_reference(5, block.application);
    for (const uint8_t b : block.bytes) d.write_raw_char(b);
  }
  // A size of 0 ends the list, and is the whole list when there are no blocks.
  d.write_bit_short(0);
}

// A `count` of 0 or more is written in place of the real number of reactors, while the handles
// still follow the list: two reactors with a count of 5 give a record that announces 5 and holds
// 2. A negative count means the list's own size.
void write_reactors_and_dictionary(RecordWriter& record, const std::vector<uint64_t>& reactors, int32_t count,
                                   const std::optional<uint64_t>& xdictionary) {
  record.data().write_bit_long(count >= 0 ? count : static_cast<int32_t>(reactors.size()));
  for (const uint64_t r : reactors) record.handle(4, r);
  // Up to R2000 the dictionary's handle has a fixed place, so a record without one writes a null
  // handle. Later classes say so with a bit, 1 for none, and leave the handle out. The comparison
  // relies on the classes being declared in order of their age.
  if (record.format_class() <= DwgFormatClass::R2000) {
    record.handle(3, xdictionary.value_or(0));
  } else {
    record.data().write_bit(!xdictionary.has_value());
    if (xdictionary) record.handle(3, *xdictionary);
  }
}

}  // namespace

// Writes what stands before an entity's own fields, so it has to run first on a new record. Data
// and handles are read in step: each handle below must be added at the same place in the sequence
// as the flag that announces it.
void write_entity_common(RecordWriter& record, const EntityCommonSpec& spec) {
  const DwgFormatClass fc = record.format_class();
  write_header_and_eed(record, spec.handle, spec.extended_data);
  // A pointer rather than a reference, since it has to move to another segment further down for
  // R13R14.
  BitWriter* d = &record.data();
  d->write_bit(spec.graphics.has_value());
  if (spec.graphics) {
    // The override changes only the size that is written; the graphics bytes follow whole. As 0
    // stands for no override, a size of 0 cannot be forced on graphics that have bytes.
    const uint64_t size =
        spec.graphics_size_override != 0 ? spec.graphics_size_override : spec.graphics->size();
    if (fc < DwgFormatClass::R2010Plus) {
      d->write_raw_long(static_cast<int32_t>(size));
    } else {
      d->write_bit_long_long(size);
    }
    for (const uint8_t b : *spec.graphics) d->write_raw_char(b);
  }
  if (fc == DwgFormatClass::R13R14) {
    // Closes the segment; body() writes the size at this place. The pointer must be fetched again,
    // or the fields below would land ahead of the size.
    record.data_size_field();
    d = &record.data();
  }
  d->write_bits(spec.entity_mode, 2);
  // Only mode 0 names its owner. In the other modes the first handle is already that of a reactor
  // or of the dictionary.
  if (spec.entity_mode == 0) record.handle(4, spec.owner);
  write_reactors_and_dictionary(record, spec.reactors, spec.reactor_count_override, spec.xdictionary);
  if (record.version() >= DwgVersion::AC1027) d->write_bit(spec.has_binary_data);
  // R13R14 puts the layer and the linetype ahead of the links and the colour; later classes put
  // them after the linetype scale. The handle stream differs accordingly: layer, then links here,
  // but links, then layer in R2000.
  if (fc == DwgFormatClass::R13R14) {
    record.handle(5, spec.layer);
    // One bit is all this class has for the linetype, so flags of 0, 1 and 2 are written alike, as
    // 1.
    d->write_bit(spec.linetype_flags != 3);
    if (spec.linetype_flags == 3) record.handle(5, spec.linetype);
  }
  if (fc <= DwgFormatClass::R2000) {
    // The bit is set when there are no links, and then neither handle is written.
    d->write_bit(!spec.links.has_value());
    if (spec.links) {
      record.handle(4, spec.links->first);
      record.handle(4, spec.links->second);
    }
  }
  if (fc == DwgFormatClass::R13R14) {
    d->write_bit_short(spec.color_number);
  } else if (record.version() < DwgVersion::AC1018) {
    d->write_bit_short(spec.color_number);
  } else {
    // From AC1018 on the colour has an encoding of its own in place of the bit short.
    d->write_entity_color(static_cast<uint16_t>(spec.color_number), 0, 0);
  }
  d->write_bit_double(spec.linetype_scale);
  if (fc >= DwgFormatClass::R2000) {
    record.handle(5, spec.layer);
    // Two bits in place of the single one of R13R14, so each flag value is kept; 3 still means
    // that the linetype's handle follows.
    d->write_bits(spec.linetype_flags, 2);
    if (spec.linetype_flags == 3) record.handle(5, spec.linetype);
  }
  // The spec has no members for these fields, but their bits must be there, or the fields after
  // them would be read from the wrong place. They add 2 bits in R2000 and R2004, 2 + 8 + 2 = 12 in
  // R2007 and 15 in R2010Plus.
  if (fc >= DwgFormatClass::R2007) {
    d->write_bits(0, 2);
    d->write_raw_char(0);
  }
  if (fc >= DwgFormatClass::R2000) d->write_bits(0, 2);
  if (fc >= DwgFormatClass::R2010Plus) d->write_bits(0, 3);
  d->write_bit_short(static_cast<int16_t>(spec.invisible));
  if (fc >= DwgFormatClass::R2000) d->write_raw_char(spec.line_weight);
}

// The counterpart for records that are not entities. The owner's handle is written in each case,
// with no mode to leave it out, and the reactor count is that of the list. For R13R14 the size
// field comes straight after the extended data, earlier than in an entity with its graphics.
void write_object_common(RecordWriter& record, const ObjectCommonSpec& spec) {
  write_header_and_eed(record, spec.handle, spec.extended_data);
  if (record.format_class() == DwgFormatClass::R13R14) record.data_size_field();
  record.handle(4, spec.owner);
  write_reactors_and_dictionary(record, spec.reactors, -1, spec.xdictionary);
  if (record.version() >= DwgVersion::AC1027) record.data().write_bit(false);
}

// The offset counts from the start of this section; handles_section() adds the place of the
// section itself. A handle added twice keeps both records in the bytes, but the offsets then lead
// to the later one.
int64_t ObjectsSectionWriter::add(uint64_t handle, const std::vector<uint8_t>& record) {
  const auto offset = static_cast<int64_t>(bytes_.size());
  bytes_.insert(bytes_.end(), record.begin(), record.end());
  offsets_[handle] = offset;
  return offset;
}

// Writes the map from handles to places in the file, as blocks of differences from one entry to
// the next. `base` is added to each offset.
std::vector<uint8_t> handles_section(const std::map<uint64_t, int64_t>& offsets, int64_t base) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> block;
  uint64_t last_handle = 0;
  int64_t last_offset = 0;
  const auto flush = [&] {
    // The size counts its own two bytes but not the checksum: 100 bytes of entries give 102.
    const std::size_t size = block.size() + 2;
    out.push_back(static_cast<uint8_t>(size >> 8));
    out.push_back(static_cast<uint8_t>(size));
    out.insert(out.end(), block.begin(), block.end());
    // Taken before the checksum is appended, so the last block.size() + 2 bytes of `out` are this
    // block's size and entries. Blocks before it are left out.
    const uint16_t crc = crc16(0xC0C1, std::span<const uint8_t>(out).last(block.size() + 2));
    out.push_back(static_cast<uint8_t>(crc >> 8));  // big-endian, like the block size
    out.push_back(static_cast<uint8_t>(crc));
    block.clear();
    // Each block is read by itself, so its first entry is a difference from 0.
    last_handle = 0;
    last_offset = 0;
  };
  for (const auto& [handle, offset] : offsets) {
    // Checked before an entry goes in, so a block may pass 2000 bytes by one entry.
    if (block.size() > 2000) flush();
    // The map gives its handles in ascending order, so this difference is not negative; offsets
    // can go back and need the signed form. With a base of 100, handle 16 at offset 0 and handle
    // 18 at offset 50 are written as 16, 100 and 2, 50.
    append_modular_char(block, handle - last_handle);
    append_signed_modular_char(block, offset + base - last_offset);
    last_handle = handle;
    last_offset = offset + base;
  }
  // Without this test an empty map would write two closing blocks instead of one.
  if (!block.empty()) flush();
  flush();  // the closing empty block
  return out;
}

// Wraps data as opening sentinel, size, data, checksum and closing sentinel. `classes` picks the
// pair of sentinels.
std::vector<uint8_t> framed_section(bool classes, std::span<const uint8_t> data, bool high_size_word) {
  static constexpr std::array<uint8_t, 16> kHeader = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                                      0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
  static constexpr std::array<uint8_t, 16> kClasses = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                                       0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
  const std::array<uint8_t, 16>& sentinel = classes ? kClasses : kHeader;
  std::vector<uint8_t> out(sentinel.begin(), sentinel.end());
  const auto size = static_cast<uint32_t>(data.size());
  // Lowest byte first. The size is that of the data alone.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
  // Four more bytes for the upper half of the size. They lie ahead of the data and are part of the
  // checksum, but the size does not count them.
  if (high_size_word) out.insert(out.end(), 4, 0);
  out.insert(out.end(), data.begin(), data.end());
  // Skips the 16 bytes of the sentinel and covers the size and the data.
  const uint16_t crc = crc16(0xC0C1, std::span<const uint8_t>(out).subspan(16));
  // Low byte first here, the other way round from the blocks of handles_section().
  out.push_back(static_cast<uint8_t>(crc));
  out.push_back(static_cast<uint8_t>(crc >> 8));
  // The closing sentinel is the opening one with each bit inverted: 0xCF at the start becomes 0x30
  // at the end.
  for (const uint8_t b : sentinel) out.push_back(static_cast<uint8_t>(~b));
  return out;
}

namespace {

// Versions a row of the header is written for, one bit per version from AC1012 (bit 0) to AC1032.
constexpr uint8_t kAll = 0xFF;
// Bits 0 and 1, AC1012 and AC1014. The next mask adds bit 2, AC1015, and the ones named Plus run
// from their first version up to bit 7.
constexpr uint8_t kR13R14 = 0x03;
constexpr uint8_t kR13R2000 = 0x07;
constexpr uint8_t kR14Plus = 0xFE;
constexpr uint8_t kR2000Plus = 0xFC;
constexpr uint8_t kR2004Plus = 0xF8;
constexpr uint8_t kR2007Plus = 0xF0;
constexpr uint8_t kR2010Plus = 0xE0;
constexpr uint8_t kR2013Plus = 0xC0;

// One row of the header variables as the format stores them: the versions that hold it, its kind
// (B bit, S bit short, C raw char, L bit long, X bit long long, D bit double, 2 two raw doubles,
// 3 three bit doubles, T text, M colour, H handle, h a handle in the data stream, P the plot-style
// handle that only CEPSNTYPE 3 brings), how many there are and the variable it sets, if any.
struct HeaderRow {
  uint8_t versions;
  char kind;
  // How often the field is repeated. A repeated row writes the same value each time.
  uint8_t count;
  // The key by which header_section() looks up the value in the caller's numbers or texts.
  const char* name;
};

// The rows stand in the order of the file, and nothing in the file marks where a field begins: a
// row moved, dropped or given a wrong mask shifts everything after it. Variables that changed
// place or kind have two rows with masks that do not overlap. DIMALTD is a raw char for kR13R14
// and, further down, a bit short for kR2000Plus, so a version writes just one of them.
constexpr HeaderRow kHeaderRows[] = {
    {kR2013Plus, 'X', 1, "REQUIREDVERSIONS"},
    {kAll, 'D', 4, ""},
    {kAll, 'T', 4, ""},
    {kAll, 'L', 2, ""},
    {kR13R14, 'S', 1, ""},
    {kR13R2000, 'H', 1, ""},
    {kAll, 'B', 1, "DIMASO"},
    {kAll, 'B', 1, "DIMSHO"},
    {kR13R14, 'B', 1, "DIMSAV"},
    {kAll, 'B', 1, "PLINEGEN"},
    {kAll, 'B', 1, "ORTHOMODE"},
    {kAll, 'B', 1, "REGENMODE"},
    {kAll, 'B', 1, "FILLMODE"},
    {kAll, 'B', 1, "QTEXTMODE"},
    {kAll, 'B', 1, "PSLTSCALE"},
    {kAll, 'B', 1, "LIMCHECK"},
    {kR13R14, 'B', 1, "BLIPMODE"},
    {kR2004Plus, 'B', 1, ""},
    {kAll, 'B', 1, "USRTIMER"},
    {kAll, 'B', 1, "SKPOLY"},
    {kAll, 'B', 1, "ANGDIR"},
    {kAll, 'B', 1, "SPLFRAME"},
    {kR13R14, 'B', 1, "ATTREQ"},
    {kR13R14, 'B', 1, "ATTDIA"},
    {kAll, 'B', 1, "MIRRTEXT"},
    {kAll, 'B', 1, "WORLDVIEW"},
    {kR13R14, 'B', 1, "WIREFRAME"},
    {kAll, 'B', 1, "TILEMODE"},
    {kAll, 'B', 1, "PLIMCHECK"},
    {kAll, 'B', 1, "VISRETAIN"},
    {kR13R14, 'B', 1, "DELOBJ"},
    {kAll, 'B', 1, "DISPSILH"},
    {kAll, 'B', 1, "PELLIPSE"},
    {kAll, 'S', 1, "PROXYGRAPHICS"},
    {kR13R14, 'S', 1, "DRAGMODE"},
    {kAll, 'S', 1, "TREEDEPTH"},
    {kAll, 'S', 1, "LUNITS"},
    {kAll, 'S', 1, "LUPREC"},
    {kAll, 'S', 1, "AUNITS"},
    {kAll, 'S', 1, "AUPREC"},
    {kR13R14, 'S', 1, "OSMODE"},
    {kAll, 'S', 1, "ATTMODE"},
    {kR13R14, 'S', 1, "COORDS"},
    {kAll, 'S', 1, "PDMODE"},
    {kR13R14, 'S', 1, "PICKSTYLE"},
    {kR2004Plus, 'L', 3, ""},
    {kAll, 'S', 5, ""},
    {kAll, 'S', 1, "SPLINESEGS"},
    {kAll, 'S', 1, "SURFU"},
    {kAll, 'S', 1, "SURFV"},
    {kAll, 'S', 1, "SURFTYPE"},
    {kAll, 'S', 1, "SURFTAB1"},
    {kAll, 'S', 1, "SURFTAB2"},
    {kAll, 'S', 1, "SPLINETYPE"},
    {kAll, 'S', 1, "SHADEDGE"},
    {kAll, 'S', 1, "SHADEDIF"},
    {kAll, 'S', 1, "UNITMODE"},
    {kAll, 'S', 1, "MAXACTVP"},
    {kAll, 'S', 1, "ISOLINES"},
    {kAll, 'S', 1, "CMLJUST"},
    {kAll, 'S', 1, "TEXTQLTY"},
    {kAll, 'D', 1, "LTSCALE"},
    {kAll, 'D', 1, "TEXTSIZE"},
    {kAll, 'D', 1, "TRACEWID"},
    {kAll, 'D', 1, "SKETCHINC"},
    {kAll, 'D', 1, "FILLETRAD"},
    {kAll, 'D', 1, "THICKNESS"},
    {kAll, 'D', 1, "ANGBASE"},
    {kAll, 'D', 1, "PDSIZE"},
    {kAll, 'D', 1, "PLINEWID"},
    {kAll, 'D', 5, ""},
    {kAll, 'D', 1, "CHAMFERA"},
    {kAll, 'D', 1, "CHAMFERB"},
    {kAll, 'D', 1, "CHAMFERC"},
    {kAll, 'D', 1, "CHAMFERD"},
    {kAll, 'D', 1, "FACETRES"},
    {kAll, 'D', 1, "CMLSCALE"},
    {kAll, 'D', 1, "CELTSCALE"},
    {kAll, 'T', 1, "MENUNAME"},
    {kAll, 'L', 2, ""},
    {kAll, 'L', 2, ""},
    {kR2004Plus, 'L', 3, ""},
    {kAll, 'L', 2, ""},
    {kAll, 'L', 2, ""},
    {kAll, 'M', 1, "CECOLOR"},
    {kAll, 'h', 1, "HANDSEED"},
    {kAll, 'H', 1, "CLAYER"},
    {kAll, 'H', 1, "TEXTSTYLE"},
    {kAll, 'H', 1, "CELTYPE"},
    {kR2007Plus, 'H', 1, "CMATERIAL"},
    {kAll, 'H', 1, "DIMSTYLE"},
    {kAll, 'H', 1, "CMLSTYLE"},
    {kR2000Plus, 'D', 1, "PSVPSCALE"},
    {kAll, '3', 1, "PINSBASE"},
    {kAll, '3', 1, "PEXTMIN"},
    {kAll, '3', 1, "PEXTMAX"},
    {kAll, '2', 1, "PLIMMIN"},
    {kAll, '2', 1, "PLIMMAX"},
    {kAll, 'D', 1, "PELEVATION"},
    {kAll, '3', 1, "PUCSORG"},
    {kAll, '3', 1, "PUCSXDIR"},
    {kAll, '3', 1, "PUCSYDIR"},
    {kAll, 'H', 1, "PUCSNAME"},
    {kR2000Plus, 'H', 1, "PUCSORTHOREF"},
    {kR2000Plus, 'S', 1, "PUCSORTHOVIEW"},
    {kR2000Plus, 'H', 1, "PUCSBASE"},
    {kR2000Plus, '3', 6, ""},
    {kAll, '3', 1, "INSBASE"},
    {kAll, '3', 1, "EXTMIN"},
    {kAll, '3', 1, "EXTMAX"},
    {kAll, '2', 1, "LIMMIN"},
    {kAll, '2', 1, "LIMMAX"},
    {kAll, 'D', 1, "ELEVATION"},
    {kAll, '3', 1, "UCSORG"},
    {kAll, '3', 1, "UCSXDIR"},
    {kAll, '3', 1, "UCSYDIR"},
    {kAll, 'H', 1, "UCSNAME"},
    {kR2000Plus, 'H', 1, "UCSORTHOREF"},
    {kR2000Plus, 'S', 1, "UCSORTHOVIEW"},
    {kR2000Plus, 'H', 1, "UCSBASE"},
    {kR2000Plus, '3', 6, ""},
    {kR2000Plus, 'T', 1, "DIMPOST"},
    {kR2000Plus, 'T', 1, "DIMAPOST"},
    {kR13R14, 'B', 1, "DIMTOL"},
    {kR13R14, 'B', 1, "DIMLIM"},
    {kR13R14, 'B', 1, "DIMTIH"},
    {kR13R14, 'B', 1, "DIMTOH"},
    {kR13R14, 'B', 1, "DIMSE1"},
    {kR13R14, 'B', 1, "DIMSE2"},
    {kR13R14, 'B', 1, "DIMALT"},
    {kR13R14, 'B', 1, "DIMTOFL"},
    {kR13R14, 'B', 1, "DIMSAH"},
    {kR13R14, 'B', 1, "DIMTIX"},
    {kR13R14, 'B', 1, "DIMSOXD"},
    {kR13R14, 'C', 1, "DIMALTD"},
    {kR13R14, 'C', 1, "DIMZIN"},
    {kR13R14, 'B', 1, "DIMSD1"},
    {kR13R14, 'B', 1, "DIMSD2"},
    {kR13R14, 'C', 1, "DIMTOLJ"},
    {kR13R14, 'C', 1, "DIMJUST"},
    {kR13R14, 'C', 1, "DIMFIT"},
    {kR13R14, 'B', 1, "DIMUPT"},
    {kR13R14, 'C', 1, "DIMTZIN"},
    {kR13R14, 'C', 1, "DIMALTZ"},
    {kR13R14, 'C', 1, "DIMALTTZ"},
    {kR13R14, 'C', 1, "DIMTAD"},
    {kR13R14, 'S', 1, "DIMUNIT"},
    {kR13R14, 'S', 1, "DIMAUNIT"},
    {kR13R14, 'S', 1, "DIMDEC"},
    {kR13R14, 'S', 1, "DIMTDEC"},
    {kR13R14, 'S', 1, "DIMALTU"},
    {kR13R14, 'S', 1, "DIMALTTD"},
    {kR13R14, 'H', 1, "DIMTXSTY"},
    {kAll, 'D', 1, "DIMSCALE"},
    {kAll, 'D', 1, "DIMASZ"},
    {kAll, 'D', 1, "DIMEXO"},
    {kAll, 'D', 1, "DIMDLI"},
    {kAll, 'D', 1, "DIMEXE"},
    {kAll, 'D', 1, "DIMRND"},
    {kAll, 'D', 1, "DIMDLE"},
    {kAll, 'D', 1, "DIMTP"},
    {kAll, 'D', 1, "DIMTM"},
    {kR2007Plus, 'D', 1, "DIMFXL"},
    {kR2007Plus, 'D', 1, "DIMJOGANG"},
    {kR2007Plus, 'S', 1, "DIMTFILL"},
    {kR2007Plus, 'M', 1, "DIMTFILLCLR"},
    {kR2000Plus, 'B', 1, "DIMTOL"},
    {kR2000Plus, 'B', 1, "DIMLIM"},
    {kR2000Plus, 'B', 1, "DIMTIH"},
    {kR2000Plus, 'B', 1, "DIMTOH"},
    {kR2000Plus, 'B', 1, "DIMSE1"},
    {kR2000Plus, 'B', 1, "DIMSE2"},
    {kR2000Plus, 'S', 1, "DIMTAD"},
    {kR2000Plus, 'S', 1, "DIMZIN"},
    {kR2000Plus, 'S', 1, "DIMAZIN"},
    {kR2007Plus, 'S', 1, "DIMARCSYM"},
    {kAll, 'D', 1, "DIMTXT"},
    {kAll, 'D', 1, "DIMCEN"},
    {kAll, 'D', 1, "DIMTSZ"},
    {kAll, 'D', 1, "DIMALTF"},
    {kAll, 'D', 1, "DIMLFAC"},
    {kAll, 'D', 1, "DIMTVP"},
    {kAll, 'D', 1, "DIMTFAC"},
    {kAll, 'D', 1, "DIMGAP"},
    {kR13R14, 'T', 1, "DIMPOST"},
    {kR13R14, 'T', 1, "DIMAPOST"},
    {kR13R14, 'T', 1, "DIMBLK"},
    {kR13R14, 'T', 1, "DIMBLK1"},
    {kR13R14, 'T', 1, "DIMBLK2"},
    {kR2000Plus, 'D', 1, "DIMALTRND"},
    {kR2000Plus, 'B', 1, "DIMALT"},
    {kR2000Plus, 'S', 1, "DIMALTD"},
    {kR2000Plus, 'B', 1, "DIMTOFL"},
    {kR2000Plus, 'B', 1, "DIMSAH"},
    {kR2000Plus, 'B', 1, "DIMTIX"},
    {kR2000Plus, 'B', 1, "DIMSOXD"},
    {kAll, 'M', 1, "DIMCLRD"},
    {kAll, 'M', 1, "DIMCLRE"},
    {kAll, 'M', 1, "DIMCLRT"},
    {kR2000Plus, 'S', 1, "DIMADEC"},
    {kR2000Plus, 'S', 1, "DIMDEC"},
    {kR2000Plus, 'S', 1, "DIMTDEC"},
    {kR2000Plus, 'S', 1, "DIMALTU"},
    {kR2000Plus, 'S', 1, "DIMALTTD"},
    {kR2000Plus, 'S', 1, "DIMAUNIT"},
    {kR2000Plus, 'S', 1, "DIMFRAC"},
    {kR2000Plus, 'S', 1, "DIMLUNIT"},
    {kR2000Plus, 'S', 1, "DIMDSEP"},
    {kR2000Plus, 'S', 1, "DIMTMOVE"},
    {kR2000Plus, 'S', 1, "DIMJUST"},
    {kR2000Plus, 'B', 1, "DIMSD1"},
    {kR2000Plus, 'B', 1, "DIMSD2"},
    {kR2000Plus, 'S', 1, "DIMTOLJ"},
    {kR2000Plus, 'S', 1, "DIMTZIN"},
    {kR2000Plus, 'S', 1, "DIMALTZ"},
    {kR2000Plus, 'S', 1, "DIMALTTZ"},
    {kR2000Plus, 'B', 1, "DIMUPT"},
    {kR2000Plus, 'S', 1, "DIMATFIT"},
    {kR2007Plus, 'B', 1, "DIMFXLON"},
    {kR2010Plus, 'B', 1, "DIMTXTDIRECTION"},
    {kR2010Plus, 'D', 1, "DIMALTMZF"},
    {kR2010Plus, 'T', 1, "DIMALTMZS"},
    {kR2010Plus, 'D', 1, "DIMMZF"},
    {kR2010Plus, 'T', 1, "DIMMZS"},
    {kR2000Plus, 'H', 1, "DIMTXSTY"},
    {kR2000Plus, 'H', 4, ""},
    {kR2007Plus, 'H', 1, "DIMLTYPE"},
    {kR2007Plus, 'H', 1, "DIMLTEX1"},
    {kR2007Plus, 'H', 1, "DIMLTEX2"},
    {kR2000Plus, 'S', 1, "DIMLWD"},
    {kR2000Plus, 'S', 1, "DIMLWE"},
    {kAll, 'H', 1, "BLOCK_CONTROL"},
    {kAll, 'H', 1, "LAYER_CONTROL"},
    {kAll, 'H', 1, "STYLE_CONTROL"},
    {kAll, 'H', 1, "LTYPE_CONTROL"},
    {kAll, 'H', 1, "VIEW_CONTROL"},
    {kAll, 'H', 1, "UCS_CONTROL"},
    {kAll, 'H', 1, "VPORT_CONTROL"},
    {kAll, 'H', 1, "APPID_CONTROL"},
    {kAll, 'H', 1, "DIMSTYLE_CONTROL"},
    {kR13R2000, 'H', 1, "VPORT_ENTITY_HEADER_CONTROL"},
    {kAll, 'H', 1, "ACAD_GROUP"},
    {kAll, 'H', 1, "ACAD_MLINESTYLE"},
    {kAll, 'H', 1, "NAMED_OBJECTS"},
    {kR2000Plus, 'S', 1, "TSTACKALIGN"},
    {kR2000Plus, 'S', 1, "TSTACKSIZE"},
    {kR2000Plus, 'T', 1, "HYPERLINKBASE"},
    {kR2000Plus, 'T', 1, "STYLESHEET"},
    {kR2000Plus, 'H', 1, "ACAD_LAYOUT"},
    {kR2000Plus, 'H', 1, "ACAD_PLOTSETTINGS"},
    {kR2000Plus, 'H', 1, "ACAD_PLOTSTYLENAME"},
    {kR2004Plus, 'H', 1, "ACAD_MATERIAL"},
    {kR2004Plus, 'H', 1, "ACAD_COLOR"},
    {kR2007Plus, 'H', 1, "ACAD_VISUALSTYLE"},
    {kR2013Plus, 'H', 1, ""},
    {kR2000Plus, 'L', 1, "FLAGS"},
    {kR2000Plus, 'S', 1, "INSUNITS"},
    {kR2000Plus, 'S', 1, "CEPSNTYPE"},
    {kR2000Plus, 'P', 1, "CPSNID"},
    {kR2000Plus, 'T', 1, "FINGERPRINTGUID"},
    {kR2000Plus, 'T', 1, "VERSIONGUID"},
    {kR2004Plus, 'C', 1, "SORTENTS"},
    {kR2004Plus, 'C', 1, "INDEXCTL"},
    {kR2004Plus, 'C', 1, "HIDETEXT"},
    {kR2004Plus, 'C', 1, "XCLIPFRAME"},
    {kR2004Plus, 'C', 1, "DIMASSOC"},
    {kR2004Plus, 'C', 1, "HALOGAP"},
    {kR2004Plus, 'S', 1, "OBSCOLOR"},
    {kR2004Plus, 'S', 1, "INTERSECTIONCOLOR"},
    {kR2004Plus, 'C', 1, "OBSLTYPE"},
    {kR2004Plus, 'C', 1, "INTERSECTIONDISPLAY"},
    {kR2004Plus, 'T', 1, "PROJECTNAME"},
    {kAll, 'H', 1, "PAPER_SPACE_BLOCK"},
    {kAll, 'H', 1, "MODEL_SPACE_BLOCK"},
    {kAll, 'H', 1, "BYLAYER_LTYPE"},
    {kAll, 'H', 1, "BYBLOCK_LTYPE"},
    {kAll, 'H', 1, "CONTINUOUS_LTYPE"},
    {kR2007Plus, 'B', 1, "CAMERADISPLAY"},
    {kR2007Plus, 'L', 2, ""},
    {kR2007Plus, 'D', 1, ""},
    {kR2007Plus, 'D', 1, "STEPSPERSEC"},
    {kR2007Plus, 'D', 1, "STEPSIZE"},
    {kR2007Plus, 'D', 1, "3DDWFPREC"},
    {kR2007Plus, 'D', 1, "LENSLENGTH"},
    {kR2007Plus, 'D', 1, "CAMERAHEIGHT"},
    {kR2007Plus, 'C', 1, "SOLIDHIST"},
    {kR2007Plus, 'C', 1, "SHOWHIST"},
    {kR2007Plus, 'D', 1, "PSOLWIDTH"},
    {kR2007Plus, 'D', 1, "PSOLHEIGHT"},
    {kR2007Plus, 'D', 1, "LOFTANG1"},
    {kR2007Plus, 'D', 1, "LOFTANG2"},
    {kR2007Plus, 'D', 1, "LOFTMAG1"},
    {kR2007Plus, 'D', 1, "LOFTMAG2"},
    {kR2007Plus, 'S', 1, "LOFTPARAM"},
    {kR2007Plus, 'C', 1, "LOFTNORMALS"},
    {kR2007Plus, 'D', 1, "LATITUDE"},
    {kR2007Plus, 'D', 1, "LONGITUDE"},
    {kR2007Plus, 'D', 1, "NORTHDIRECTION"},
    {kR2007Plus, 'L', 1, "TIMEZONE"},
    {kR2007Plus, 'C', 1, "LIGHTGLYPHDISPLAY"},
    {kR2007Plus, 'C', 1, "TILEMODELIGHTSYNCH"},
    {kR2007Plus, 'C', 1, "DWFFRAME"},
    {kR2007Plus, 'C', 1, "DGNFRAME"},
    {kR2007Plus, 'B', 1, ""},
    {kR2007Plus, 'M', 1, "INTERFERECOLOR"},
    {kR2007Plus, 'H', 3, ""},
    {kR2007Plus, 'C', 1, "CSHADOW"},
    {kR2007Plus, 'D', 1, "SHADOWPLANELOCATION"},
    {kR14Plus, 'S', 4, ""},
    {kR2004Plus, 'L', 2, ""},
    {kR2004Plus, 'B', 1, ""},
};

}  // namespace

// Walks the table once and writes the rows of this version, with 0 or an empty text where the
// caller gives no value. `end_bit_residue` sets the remainder by 8 of the bit where the handles
// start; it has no effect before AC1021, where there is no separate handle stream.
std::vector<uint8_t> header_section(korvidan::DwgVersion version, const HeaderSectionValues& values,
                                    std::optional<unsigned> end_bit_residue) {
  using korvidan::DwgVersion;
  const bool r2007 = version >= DwgVersion::AC1021;
  // Relies on AC1012 having the value 1 and the versions following one by one. AC1018, as 4, gives
  // bit 3, which is set in kR2004Plus (0xF8) and clear in kR13R2000 (0x07).
  const auto bit = static_cast<unsigned>(version) - 1;
  // The lookup goes from the rows to the values, so a name that no row has is passed over without
  // notice.
  const auto number = [&](const char* name) {
    const auto found = values.numbers.find(name);
    return found == values.numbers.end() ? int64_t{0} : found->second;
  };
  BitWriter data;
  BitWriter strings;
  BitWriter handles;
  // Before AC1021 both references are the data stream itself, so texts and handles fall in line
  // between the other fields; from then on the same loop fills three separate streams.
  BitWriter& texts = r2007 ? strings : data;
  BitWriter& handle_stream = r2007 ? handles : data;
  for (const HeaderRow& row : kHeaderRows) {
    if ((row.versions & (1u << bit)) == 0) continue;
    const int64_t v = number(row.name);
    for (uint8_t i = 0; i < row.count; ++i) {
      switch (row.kind) {
        case 'B':
          data.write_bit(v != 0);
          break;
        case 'S':
          data.write_bit_short(static_cast<int16_t>(v));
          break;
        case 'C':
          data.write_raw_char(static_cast<uint8_t>(v));
          break;
        case 'L':
          data.write_bit_long(static_cast<int32_t>(v));
          break;
        case 'X':
          data.write_bit_long_long(static_cast<uint64_t>(v));
          break;
        case 'D':
          data.write_bit_double(static_cast<double>(v));
          break;
        // Points are written as zeros, whatever number the caller gives under their name.
        case '2':
          data.write_2rd(0, 0);
          break;
        case '3':
          data.write_3bd(0, 0, 0);
          break;
        case 'M':
          data.write_cmc_color(static_cast<int16_t>(v), version);
          break;
        case 'T': {
          const auto text = values.texts.find(row.name);
          texts.write_variable_text(text == values.texts.end() ? "" : text->second, version);
          break;
        }
        case 'H':
          handle_stream.write_handle_reference(5, static_cast<uint64_t>(v));
          break;
        // Unlike 'H', this handle stays among the data in the later versions too.
        case 'h':
          data.write_handle_reference(0, static_cast<uint64_t>(v));
          break;
        case 'P':
          // Looked up by name, so it does not matter where the row of CEPSNTYPE stands. For any
          // other value the field is left out altogether, not written as 0.
          if (number("CEPSNTYPE") == 3) handle_stream.write_handle_reference(5, static_cast<uint64_t>(v));
          break;
        default:
          break;
      }
    }
  }
  const bool high_size_word = version == DwgVersion::AC1032;
  if (!r2007) return framed_section(false, data.bytes(), high_size_word);
  // RL (the end bit of the data and string data), the data, the string data, their size and the
  // has-strings flag; the handles from the end bit on. Unused bits after the data place the end bit
  // where `end_bit_residue` asks.
  uint64_t end = 32 + data.bit_count() + strings.bit_count() + 16 + 1;
  // With the end at bit 1001 and a residue of 3, (8 + 3 - 1) % 8 = 2 bits move it to 1003, which
  // leaves 3. The 8 keeps the unsigned difference from wrapping when the residue is the smaller of
  // the two.
  const uint64_t pad = end_bit_residue ? (8 + *end_bit_residue - end % 8) % 8 : 0;
  end += pad;
  BitWriter all;
  all.write_raw_long(static_cast<int32_t>(end));
  append_bits(all, data);
  // The filler goes between the streams because the data is read forwards from its start and the
  // strings backwards from the end bit, so neither reader meets it.
  for (uint64_t i = 0; i < pad; ++i) all.write_bit(false);
  append_bits(all, strings);
  // One short holds the size here, without the split that RecordWriter::body() makes, so the
  // header's texts together must stay below 0x8000 bits.
  all.write_raw_short(static_cast<int16_t>(strings.bit_count()));
  // Set without a test, as the table has text rows for each version.
  all.write_bit(true);
  append_bits(all, handles);
  return framed_section(false, all.bytes(), high_size_word);
}

// The writer comes back with the common part done; the caller adds the entity's own fields and
// then calls finish() with the type.
RecordWriter entity_writer(korvidan::DwgVersion version, const EntityCommonSpec& common) {
  RecordWriter writer(version);
  write_entity_common(writer, common);
  return writer;
}

// The same for an object of which only the handle matters; the rest of the common part keeps the
// defaults of ObjectCommonSpec.
RecordWriter object_writer(korvidan::DwgVersion version, uint64_t own_handle) {
  RecordWriter writer(version);
  ObjectCommonSpec common;
  common.handle = own_handle;
  write_object_common(writer, common);
  return writer;
}

std::string version_name(korvidan::DwgVersion version) {
  return std::string(korvidan::display_text(version));
}

}  // namespace orvane::testing
