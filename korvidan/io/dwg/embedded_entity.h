#pragma once

// Entities that other records carry as bare DWG-encoded bit strings (surface profiles and paths,
// solid-history data, the DWG geometry of DXF proxy data): a type code and a bit string become a
// free-standing entity record of one of nine curve kinds, or an undecoded one that keeps its bits.

#include <cstdint>
#include <optional>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "korvidan/entities/embedded_entity.h"

namespace korvidan {

struct ObjectRecordReader;
namespace object_reader {
struct SplineData;
}

// The spline of a SPLINE record as read (its common data left empty): the record converter and
// the embedded curves both take it from here.
Spline spline_from_record(object_reader::SplineData data);

// Decodes `bit_count` bits of `bytes` as the DWG record of `type_code` (ARC 17, CIRCLE 18, LINE 19,
// POINT 27, ELLIPSE 35, SPLINE 36, RAY 40, XLINE 41, LWPOLYLINE 77), over a record reader with no
// text or handle stream: texts and handles are read in line. Bytes beyond ceil(bit_count / 8) are
// cut; missing ones read as zeros. A LINE is always read as six BD, a LWPOLYLINE's points as raw
// pairs, a RAY's direction is normalised when it has a length. Any other type code gives an
// undecoded entity with the (cut) bytes and the bit count; a type code or bit count of 0 gives
// none. Never fails.
std::optional<EmbeddedEntity> decode_embedded_entity(uint16_t type_code, uint64_t bit_count,
                                                     std::vector<uint8_t> bytes, DwgFormatClass format_class,
                                                     DwgVersion version);

// Takes `byte_count` bytes from the record's data stream at its bit position and decodes them with
// a bit count of 8 x byte_count. The stream moves on by those bytes; only the bytes it still holds
// are copied (the rest would read as zeros), so a damaged count never allocates more than the
// record. The entity's lists are the record's: they keep what the read's allowance still holds,
// charged to the record's ledger (ObjectRecordReader::keep_list_element).
std::optional<EmbeddedEntity> read_embedded_entity(ObjectRecordReader& record, uint16_t type_code,
                                                   uint64_t byte_count, DwgFormatClass format_class,
                                                   DwgVersion version);

// Takes `bit_count` bits from the record's data stream, the first into the most significant bit
// of the first byte, and decodes them with that bit count. As above, only the bits the stream
// still holds are copied, and the entity's lists are the record's; the stream then stands at its
// end.
std::optional<EmbeddedEntity> read_embedded_entity_bits(ObjectRecordReader& record, uint16_t type_code,
                                                        uint64_t bit_count, DwgFormatClass format_class,
                                                        DwgVersion version);

}  // namespace korvidan
