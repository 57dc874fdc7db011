/*
 * Puts a record written by a test into a small objects section and opens it through the library's
 * own object reader, so that entity readers start after the common data as they do in a file. Bare
 * records skip that framing.
 */
#include "testing/entity_record.h"

#include <memory>
#include <utility>
#include <vector>

namespace orvane::testing {

// The data bits end where the text stream's part begins or, without one, at the handles.
int64_t FramedEntity::data_end() const {
  return record.has_text_stream ? record.data_end : record.handle_start;
}

FramedEntity open_entity(const RecordWriter& writer, uint16_t type) {
  ObjectsSectionWriter section;
  constexpr uint64_t kHandle = 0x100;  // the handle write_entity_common uses by default
  section.add(kHandle, writer.finish(type));
  korvidan::ObjectMap map(section.offsets().begin(), section.offsets().end());
  korvidan::Result<korvidan::ObjectReader> reader = korvidan::ObjectReader::create(
      section.bytes(), writer.version(), std::move(map), korvidan::TextEncoding());
  // From here on the record is opened from out.reader, because the local Result has been moved
  // from.
  FramedEntity out{std::move(*reader), {}, {}};
  auto framed = korvidan::open_object_record(out.reader, 0);
  out.record = std::move(framed->second);
  out.common = korvidan::read_entity_common_data(out.reader, out.record, static_cast<int16_t>(type));
  return out;
}

// Only the data reader and the version are set, so this suits readers that need no handles or
// separate text stream. The bytes are copied, and the writer may go away.
korvidan::ObjectRecordReader bare_record(const BitWriter& data, korvidan::DwgVersion version) {
  korvidan::ObjectRecordReader record;
  record.data = korvidan::BitReader(std::make_shared<const std::vector<uint8_t>>(data.bytes()), version,
                                    korvidan::TextEncoding());
  record.version = version;
  return record;
}

int64_t position(const FramedEntity& framed) {
  return static_cast<int64_t>(framed.record.data.bit_position());
}

BitWriter embedded_line(double from, uint64_t padding) {
  // Embedded lines keep the R13 layout of their points in every version.
  BitWriter line;
  line.write_3bd(from, from, from);
  line.write_3bd(4, 5, 6);
  line.write_bit(true);  // no thickness
  line.write_bit(true);  // default extrusion
  for (uint64_t i = 0; i < padding; ++i) line.write_bit(false);
  return line;
}

}  // namespace orvane::testing
