#pragma once

// Annotation context data: the records of the ...OBJECTCONTEXTDATA classes (and the two hatch
// context-data classes) that hold one annotation scale's version of an annotative object.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/objects/object_records.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan {

// The b - a BD values that follow in the data stream (none when b is not above a). The list stops
// at the end of the data part: values past it would all read as zero.
std::vector<double> read_bitdouble_list(ObjectRecordReader& record, int32_t a, int32_t b);

// The context-data reader of an upper-cased class name, or none when no reader knows the name.
std::optional<ContextDataKind> context_data_kind(std::string_view upper_name);

// Reads a context-data record of `kind` after its common data: the header (version, default flag),
// then the kind's fields and the annotation scale. Counts are held to 10000 (BS) or 100000 (BL) and
// to what the rest of the data part can hold. Multileader context data is not read here.
DecodedContextData read_context_data(ObjectRecordReader& record, ContextDataKind kind,
                                     std::string_view upper_name, DwgVersion version);

}  // namespace korvidan
