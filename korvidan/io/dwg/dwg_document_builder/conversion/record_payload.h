#pragma once

// Reading what a record conversion keeps undecoded: the record's whole data buffer, the rest of its
// data part with its handle references, and the bits left in its streams, which bound every count
// read from the record.

#include <cstdint>
#include <optional>
#include <vector>

#include "korvidan/entities/raw_payload.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan {

// The bits of the data stream between its position and the end of the data part (the string data
// or the handle stream, whichever comes first); 0 when the position is past it.
uint64_t data_bits_left(const ObjectRecordReader& record);

// The bits of the handle stream after its position (of the data stream for a record without one).
uint64_t handle_bits_left(ObjectRecordReader& record);

// A count read from the record, held to 0..cap and to what the data part can still hold when each
// item takes at least `min_bits_per_item` bits (items past the end would all read as zero).
uint32_t bounded_data_count(const ObjectRecordReader& record, int64_t count, uint32_t cap,
                            uint32_t min_bits_per_item);

// A copy of the record's whole data buffer.
std::vector<uint8_t> copy_record_bytes(const ObjectRecordReader& record);

// The record's whole data buffer with the code page of its texts and the drawing's version byte.
DwgRecordBytes dwg_record_bytes(const ObjectRecordReader& record);

// The undecoded rest of the data part and the handle references that follow it
// (read_raw_object_payload), in the form the model keeps.
DwgRawPayload read_dwg_raw_payload(ObjectRecordReader& record, Handle handle);

// The reference kind kept with a handle: 1 soft owner, 2 hard owner, 3 soft pointer, 4 hard
// pointer (codes 2 to 5), 0 for any other code.
uint8_t reference_kind(uint8_t code);

}  // namespace korvidan
