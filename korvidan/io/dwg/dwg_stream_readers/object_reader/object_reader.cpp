/*
 * Finds object records in the objects section and sets up the bit streams that read them. An
 * offset, usually taken from the handle map, leads through read_prefix to either peek_record_type,
 * which decodes just the type for the catalog, or open_object_record, which places the data, text
 * and handle streams. The record's methods then keep account of how reading ended: end_at_cut
 * freezes the state at the first cut, list_past_end notes lists that ran out, and overrun_streams
 * and bits_past_data_part report from both the frozen and the live state.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

#include <algorithm>
#include <memory>
#include <string>

#include "korvidan/io/dwg/dwg_stream_readers/modular_chars.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"
#include "korvidan/io/dwg/note_text.h"

namespace korvidan {

namespace {

// At most this many bytes of a record are looked at to peek its type.
constexpr uint64_t kPeekBytes = 32;

Error offset_out_of_range(int64_t offset, uint64_t length) {
  return Error::parse("Object offset " + decimal(offset) + " out of range (data len " + decimal(length) +
                      ")");
}

Error record_past_data(int64_t offset, uint64_t size, uint64_t length) {
  return Error::parse("Object record extends past data: offset=" + decimal(offset) +
                      ", size=" + decimal(size) + ", data_len=" + decimal(length));
}

// The size prefix of a record: the MS byte count and, R2010+, the MC handle-stream size in bits.
struct RecordPrefix {
  // Counts bytes from `body` on; the prefix itself is not included.
  uint64_t size = 0;
  // Stays 0 for formats before R2010, which have no such field.
  uint64_t handle_stream_bits = 0;
  uint64_t body = 0;  // offset of the record's first byte
};

// Checks the offset and the prefix only. Whether the body fits in the data is left to the callers,
// because peeking accepts a record that is cut short and opening does not.
Result<RecordPrefix> read_prefix(const ObjectReader& reader, int64_t offset) {
  const uint64_t length = reader.objects.size();
  // The sign is tested first, since a negative offset cast to unsigned would no longer be
  // recognizable as one.
  if (offset < 0 || static_cast<uint64_t>(offset) >= length)
    return std::unexpected(offset_out_of_range(offset, length));
  const auto start = static_cast<uint64_t>(offset);
  const ModularRead ms = read_modular_short(reader.objects, start);
  if (ms.damaged) return std::unexpected(record_past_data(offset, ms.value, length));
  RecordPrefix prefix;
  prefix.size = ms.value;
  // With offset 100, a two-byte size and, from R2010, a one-byte handle size, the body starts at
  // 103.
  prefix.body = start + ms.length;
  if (reader.format_class == DwgFormatClass::R2010Plus) {
    const ModularRead mc = read_modular_char(reader.objects, prefix.body);
    if (mc.damaged) return std::unexpected(record_past_data(offset, prefix.size, length));
    prefix.handle_stream_bits = mc.value;
    prefix.body += mc.length;
  }
  return prefix;
}

// Reads bytes of a slice most significant bit first from any bit position; bits past the slice
// read as 0.
struct SliceBitCursor {
  std::span<const uint8_t> bytes;
  uint64_t bit = 0;

  // Joins two neighbouring bytes and shifts the wanted eight bits down. With bytes 0x40 0x80 and
  // bit 2 the joined value is 0x4080, shifted right by 6 it is 0x102, and the mask leaves 0x02.
  // The position advances past the end as well.
  uint8_t read_byte() {
    const uint64_t index = bit >> 3;
    const unsigned shift = static_cast<unsigned>(bit & 7);
    const unsigned hi = index < bytes.size() ? bytes[static_cast<std::size_t>(index)] : 0;
    const unsigned lo = index + 1 < bytes.size() ? bytes[static_cast<std::size_t>(index + 1)] : 0;
    bit += 8;
    return static_cast<uint8_t>(((hi << 8 | lo) >> (8 - shift)) & 0xFF);
  }
};

// Keeps a start position taken from the file inside the record: in a record of 800 bits, 5000
// becomes 800, where nothing is left to read.
int64_t clamp_bit(int64_t position, uint64_t size_in_bits) {
  return std::clamp<int64_t>(position, 0, static_cast<int64_t>(size_in_bits));
}

}  // namespace

// Takes over the bytes and the map. The format class is derived from the version here, so the two
// agree; a version without a class is the one failure.
Result<ObjectReader> ObjectReader::create(std::vector<uint8_t> objects, DwgVersion version,
                                          ObjectMap handle_map, TextEncoding encoding) {
  const Result<DwgFormatClass> format_class = from_version(version);
  if (!format_class) return std::unexpected(Error::unsupported_version("Unknown"));
  ObjectReader reader;
  reader.objects = std::move(objects);
  reader.handle_map = std::move(handle_map);
  reader.encoding = encoding;
  reader.format_class = *format_class;
  reader.version = version;
  return reader;
}

// Copies the bytes into a shared buffer, so the record does not depend on the caller's span. Only
// the data stream exists at first; attach_section_streams adds the text and handle streams over
// the same buffer.
ObjectRecordReader ObjectRecordReader::for_section(std::span<const uint8_t> bytes, DwgVersion version,
                                                   TextEncoding encoding) {
  ObjectRecordReader record;
  record.source = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  record.data = BitReader(record.source, version, encoding);
  record.fallback_encoding = encoding;
  record.has_text_stream = true;
  record.version = version;
  return record;
}

// `end_bit` is where the handles start, and the strings are looked for from the bit before it.
// Without an owned buffer, as in records from open_object_record, this does nothing.
void ObjectRecordReader::attach_section_streams(int64_t end_bit) {
  if (!source) return;
  text.emplace(source, version, fallback_encoding);
  data_end = text->locate_string_stream(end_bit - 1);
  handles.emplace(source, version, fallback_encoding);
  handles->seek_bit(static_cast<uint64_t>(std::max<int64_t>(0, end_bit)));
}

// Moves every stream to its end so that later reads find nothing more. The overruns and the data
// position must be saved before the seeks destroy them, and a second call keeps the first
// snapshot.
void ObjectRecordReader::end_at_cut() {
  if (!cut_at) {
    cut_at =
        CutPoint{data.overrun(), text && text->overrun(), handles && handles->overrun(), data.bit_position()};
  }
  data.seek_bit(data.size_in_bits());
  if (text) {
    text->seek_bit(text->size_in_bits());
    // Texts of R2007+ records are read at the string position: none is left after it.
    if (text->string_pos() >= 0) text->set_string_pos(static_cast<int64_t>(text->size_in_bits()));
  }
  if (handles) handles->seek_bit(handles->size_in_bits());
}

// Charges the shortfall to the stream that was really read: without a text or handle stream, those
// values come from the data stream. Text and handle flags on a record that has neither thus end up
// as the data flag alone. After a cut the streams stand at their ends on purpose, so nothing is
// noted.
void ObjectRecordReader::list_past_end(uint8_t streams) {
  if (cut_at) return;
  if ((streams & kRecordTextStream) != 0) {
    if (!text) {
      streams |= kRecordDataStream;
    } else if (text->string_pos() < 0) {
      // The text stream exists but has no string position, so the text flag is dropped and not
      // passed to another stream.
      streams &= static_cast<uint8_t>(~kRecordTextStream);
    }
  }
  if ((streams & kRecordHandleStream) != 0 && !handles) {
    streams = static_cast<uint8_t>((streams & ~kRecordHandleStream) | kRecordDataStream);
  }
  if (!text) streams &= static_cast<uint8_t>(~kRecordTextStream);
  lists_past_end |= streams;
}

// The snapshot wins over the live streams once there is a cut, since the seeks to the end say
// nothing about how the record was read. Noted lists count in both cases.
std::vector<std::string_view> ObjectRecordReader::overrun_streams() const {
  const CutPoint now{data.overrun(), text && text->overrun(), handles && handles->overrun(), 0};
  const CutPoint& read = cut_at ? *cut_at : now;
  std::vector<std::string_view> streams;
  if (read.data_overrun || (lists_past_end & kRecordDataStream) != 0) streams.emplace_back("data");
  if (read.text_overrun || (lists_past_end & kRecordTextStream) != 0) streams.emplace_back("text");
  if (read.handle_overrun || (lists_past_end & kRecordHandleStream) != 0) streams.emplace_back("handle");
  return streams;
}

// With data_end 800, a position of 812 gives 12 and one of 790 gives 0. A data_end of 0 or less
// means no end is known, and the result is 0.
uint64_t ObjectRecordReader::bits_past_data_part() const {
  if (data_end <= 0) return 0;
  const auto end = static_cast<uint64_t>(data_end);
  const uint64_t position = cut_at ? cut_at->data_position : data.bit_position();
  return position > end ? position - end : 0;
}

Result<int16_t> peek_record_type(const ObjectReader& reader, int64_t offset) {
  const Result<RecordPrefix> prefix = read_prefix(reader, offset);
  if (!prefix) return std::unexpected(prefix.error());
  const uint64_t length = reader.objects.size();
  // Guarantees at least one byte in the slice, which the read of slice[0] below needs.
  if (prefix->size == 0 || prefix->body >= length) {
    return std::unexpected(Error::parse("Object record at " + decimal(offset) + " has no type prefix"));
  }
  // A record that claims 500 bytes with 20 left in the section is peeked through those 20.
  const uint64_t take = std::min({kPeekBytes, prefix->size, length - prefix->body});
  const std::span<const uint8_t> slice =
      std::span<const uint8_t>(reader.objects).subspan(static_cast<std::size_t>(prefix->body), take);
  // The top two bits select how the type is coded, and its bytes follow unaligned from bit 2.
  const unsigned code = slice[0] >> 6;
  SliceBitCursor cursor{slice, 2};
  if (reader.version < DwgVersion::AC1024) {
    switch (code) {
      case 0: {
        // The low byte comes first: 0xF4 then 0x01 gives 500.
        const unsigned lo = cursor.read_byte();
        const unsigned hi = cursor.read_byte();
        return static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
      }
      case 1:
        return static_cast<int16_t>(cursor.read_byte());
      case 2:
        return static_cast<int16_t>(0);
      default:
        return static_cast<int16_t>(256);
    }
  }
  // From AC1024 the codes mean something else: 0 is a plain byte, 1 a byte plus 0x1F0, so 0x05
  // gives 501, and both 2 and 3 are two bytes, low one first.
  const unsigned first = cursor.read_byte();
  if (code == 0) return static_cast<int16_t>(first);
  if (code == 1) return static_cast<int16_t>(first + 0x1F0);
  const unsigned high = cursor.read_byte();
  return static_cast<int16_t>(static_cast<uint16_t>(first | high << 8));
}

// A handle that is not in the map still yields an entry, with the failure as its reason.
RecordCatalogEntry read_catalog_entry(const ObjectReader& reader, const ClassTypeMap& class_map,
                                      Handle handle) {
  const auto found = reader.handle_map.find(handle);
  if (found == reader.handle_map.end()) {
    RecordCatalogEntry entry;
    entry.handle = handle;
    entry.failure = CatalogFailure::NoOffset;
    return entry;
  }
  return read_catalog_entry(reader, class_map, *found);
}

// Failures are recorded in the entry and not returned as errors, so one bad record need not stop a
// listing. The handle and offset are filled in first and survive each failure.
RecordCatalogEntry read_catalog_entry(const ObjectReader& reader, const ClassTypeMap& class_map,
                                      const ObjectMap::value_type& located) {
  RecordCatalogEntry entry;
  entry.handle = located.first;
  entry.offset = located.second;
  if (entry.offset < 0) {
    entry.failure = CatalogFailure::NegativeOffset;
    return entry;
  }
  const Result<int16_t> type = peek_record_type(reader, entry.offset);
  if (!type) {
    entry.failure = CatalogFailure::UnreadableType;
    return entry;
  }
  entry.raw_type = *type;
  entry.internal_type = *type;
  // Only class numbers are translated. Without a mapping internal_type stays equal to raw_type.
  if (*type >= type_code::kFirstClassNumber && !class_map.empty()) {
    const auto mapped = class_map.find(*type);
    if (mapped != class_map.end()) entry.internal_type = mapped->second;
  }
  return entry;
}

// Up to R2004 strings lie in the data stream and just a handle stream is added; later formats get
// a text stream too.
Result<std::pair<int16_t, ObjectRecordReader>> open_object_record(const ObjectReader& reader,
                                                                  int64_t offset) {
  const Result<RecordPrefix> prefix = read_prefix(reader, offset);
  if (!prefix) return std::unexpected(prefix.error());
  const uint64_t length = reader.objects.size();
  // The first test keeps the subtraction in the second from wrapping below zero.
  if (prefix->body > length || prefix->size > length - prefix->body) {
    return std::unexpected(record_past_data(offset, prefix->size, length));
  }
  // The streams read the record where it lies in the section: framing copies nothing.
  const std::span<const uint8_t> bytes = std::span<const uint8_t>(reader.objects).subspan(
      static_cast<std::size_t>(prefix->body), static_cast<std::size_t>(prefix->size));
  const uint64_t size_in_bits = 8 * prefix->size;
  // Each stream borrows the bytes of reader.objects, so the returned record may be used only while
  // that vector exists unchanged.
  const auto stream = [&] { return BitReader::borrowing(bytes, reader.version, reader.encoding); };

  ObjectRecordReader record;
  record.version = reader.version;
  record.fallback_encoding = TextEncoding(EncodingKind::Windows1252);
  record.data = stream();
  const DwgFormatClass format_class = reader.format_class;

  if (format_class <= DwgFormatClass::R2004) {
    int64_t start = 0;
    if (format_class != DwgFormatClass::R13R14) {
      // A separate stream reads ahead to the handle position so that the record's own data stream
      // is not moved. R13 and R14 skip this and keep a start of 0.
      BitReader probe = stream();
      (void)probe.read_object_type();
      start = clamp_bit(static_cast<uint32_t>(probe.read_raw_long()), size_in_bits);
    }
    record.handles.emplace(stream());
    record.handles->seek_bit(static_cast<uint64_t>(start));
    record.handle_start = start;
    record.data_end = start;
    // Leaves the data stream directly behind the type, with the long that gives the handle
    // position still unread in R2000 and R2004 records.
    const auto type = static_cast<int16_t>(record.data.read_object_type());
    return std::pair{type, std::move(record)};
  }

  BitReader probe = stream();
  const auto type = static_cast<int16_t>(probe.read_object_type());
  int64_t start = 0;
  // A record of 100 bytes has 800 bits; with 120 handle bits the handles start at 680. A claim of
  // 800 or more gives 0 instead of wrapping.
  if (format_class == DwgFormatClass::R2010Plus) {
    // The handle stream takes the last MC bits of the record.
    start = prefix->handle_stream_bits >= size_in_bits
                ? 0
                : static_cast<int64_t>(size_in_bits - prefix->handle_stream_bits);
    record.handle_stream_bits = prefix->handle_stream_bits;
  } else {
    start = clamp_bit(static_cast<uint32_t>(probe.read_raw_long()), size_in_bits);
  }
  // Continues where the probe stopped: behind the type from R2010, and behind the position long as
  // well in R2007.
  record.data.seek_bit(probe.bit_position());
  record.handles.emplace(stream());
  record.handles->seek_bit(static_cast<uint64_t>(start));
  record.text.emplace(stream());
  // The strings end just before the handles, so the search starts from the bit before them. The
  // result is the limit that bits_past_data_part measures against.
  record.data_end = record.text->locate_string_stream(start - 1);
  record.handle_start = start;
  record.has_text_stream = true;
  return std::pair{type, std::move(record)};
}

}  // namespace korvidan
