#pragma once

// Framed entity records for the tests of the entity readers: a record written with RecordWriter
// (common data first, then the entity's own fields) is placed in an objects section, framed, and
// left positioned after its common data, where an entity reader starts.

#include <cstdint>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "testing/record_writer.h"

namespace orvane::testing {

struct FramedEntity {
  korvidan::ObjectReader reader;
  korvidan::ObjectRecordReader record;
  korvidan::EntityCommonData common;

  // The bit at which the record's data part ends: the string data (or the has-strings flag) from
  // R2007, the handle stream before. A reader that consumed exactly its fields stands there.
  int64_t data_end() const;
};

// Frames the record written into `writer` with the type code `type` and reads its common data.
FramedEntity open_entity(const RecordWriter& writer, uint16_t type);

// Where the reader of a framed entity stands in its data stream, in bits.
int64_t position(const FramedEntity& framed);

// A record reader with a data stream alone over the bits of `data` (no text or handle stream, as
// for an entity embedded in another record): texts and handles come from the data stream, and
// every read past the written bits gives zeros.
korvidan::ObjectRecordReader bare_record(const BitWriter& data, korvidan::DwgVersion version);

// The bits of an embedded LINE of R2004 from (`from`, `from`, `from`) to (4, 5, 6), followed by
// `padding` zero bits.
BitWriter embedded_line(double from, uint64_t padding);

}  // namespace orvane::testing
