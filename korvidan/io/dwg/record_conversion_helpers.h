#pragma once

// Routines of the DWG record conversion: the MTEXT entity and the common dimension data built from
// the readers' records, and readers of three class records that the conversion decodes itself
// (the section symbol, a record kept as raw payload, the section view style).

#include <cstdint>
#include <optional>
#include <vector>

#include "korvidan/document/dwg_build_indexes.h"
#include "korvidan/entities/dimension.h"
#include "korvidan/entities/drawing_views.h"
#include "korvidan/entities/texts.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/texts.h"
#include "korvidan/support/binary_chunks.h"
#include "korvidan/support/error.h"

namespace korvidan {

struct ObjectRecordReader;
struct DwgBuildContext;

// A handle of a raw payload with its reference kind: 1 soft owner, 2 hard owner, 3 soft pointer,
// 4 hard pointer, 0 any other code.
struct RawHandleReference {
  Handle handle = 0;
  uint8_t kind = 0;

  friend bool operator==(const RawHandleReference&, const RawHandleReference&) = default;
};

// The undecoded rest of a record's data part and its handle references.
struct RawObjectPayload {
  BinaryChunks data;  // the bit count given
  std::vector<RawHandleReference> handles;
};

// The MTEXT entity of a decoded MTEXT record (also the multi-line text of attributes) with the
// given common data: an attachment point outside 1..9 becomes 1, a drawing direction other than 3
// or 5 becomes 1, a line-spacing style other than 2 becomes 1; a rectangle height of exactly 0 is
// left out; the rotation is the angle of the x-axis direction; the text style is named from its
// handle ("Standard" when the table pass gave it no name).
MText convert_mtext_record(object_reader::MTextData data, EntityCommon common,
                           const DwgBuildContext& context);

// Copies the common dimension block into any dimension kind's record: the text midpoint takes the
// elevation as its z, point 12 the z 0.0, an attachment point outside 1..9 becomes 5; the dimension
// style and the block are named from their handles ("Standard", and "*U" with the handle in decimal,
// when the table pass gave them no name).
void fill_dimension_common(DimensionBase& dimension, const object_reader::DimensionCommonData& data,
                           const DwgBuildContext& context);

// A section symbol (class AcDbSectionSymbol) as a SECTIONLINE record with the default common data;
// none for a vertex count below 0, which sends the caller to its fallback. The vertex list is read
// as every counted list is (read_list): it stops where the data ends or where the read is cut.
std::optional<SectionLine> read_section_symbol(ObjectRecordReader& record);

// The bits from the data stream's position to the end of the data part (the string data of R2007+
// records stays out), never more than the record holds whatever its bounds say, and the handle
// references of the handle stream up to a null one or the stream's last byte.
RawObjectPayload read_raw_object_payload(ObjectRecordReader& record, Handle own_handle);

// None when one of R8, R13 and R15 is not finite. `ac1032` adds the text and long of R2018 files.
std::optional<SectionViewStyleData> read_section_view_style(ObjectRecordReader& record, bool ac1032);

}  // namespace korvidan
