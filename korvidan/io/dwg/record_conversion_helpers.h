#pragma once

// Routines the DWG record conversion shares: readers of three class records that the conversion
// decodes itself (the section symbol, a record kept as raw payload, the section view style).

#include <cstdint>
#include <optional>
#include <vector>

#include "korvidan/support/binary_chunks.h"
#include "korvidan/entities/drawing_views.h"
#include "korvidan/support/error.h"

namespace korvidan {

struct ObjectRecordReader;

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

// What is kept of a section view style, its values named by their place in the record.
struct SectionViewStyleData {
  double r8 = 0.0;  // always finite
  double r13 = 0.0;
  double r15 = 0.0;
  double r21 = 0.0;  // 0.0 in place of a value that is not finite
  double r33 = 0.0;
  double r35 = 0.0;
  Handle h10 = 0;
  Handle h11 = 0;
  uint32_t l32 = 0;
  uint32_t l34 = 0;
  bool flag_2 = false;  // bits of the flags long L6
  bool flag_8 = false;
  bool flag_32 = false;
  bool no_handles = false;  // H10 and H11 are both 0
};

// A section symbol (class AcDbSectionSymbol) as a SECTIONLINE record with the default common data;
// none for a vertex count below 0 or above 1,000,000, which sends the caller to its fallback. The
// vertex list stops where the data ends.
std::optional<SectionLine> read_section_symbol(ObjectRecordReader& record);

// The bits from the data stream's position to the end of the data part (the string data of R2007+
// records stays out), never more than the record holds whatever its bounds say, and the handle
// references of the handle stream up to a null one or the stream's last byte.
RawObjectPayload read_raw_object_payload(ObjectRecordReader& record, Handle own_handle);

// None when one of R8, R13 and R15 is not finite. `ac1032` adds the text and long of R2018 files.
std::optional<SectionViewStyleData> read_section_view_style(ObjectRecordReader& record, bool ac1032);

}  // namespace korvidan
