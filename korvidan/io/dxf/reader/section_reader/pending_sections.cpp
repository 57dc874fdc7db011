// The hand-off points of the DXF read to readers and passes that are not part of the library yet.
// Until they are, the ENTITIES and OBJECTS sections are passed over to their ENDSEC, block
// definitions are not kept, and drawings of AC1015 and older are not repaired from their
// round-trip data. Each function here is replaced by the real reader or pass; the driver's calls
// stay as they are.
#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/mtext.h"
#include "korvidan/io/dxf/reader/section_reader/post_read.h"

namespace korvidan {

Result<void> read_objects_section(SectionContext& context, Document& /*document*/) {
  return skip_section(context.reader);
}

Result<MText> read_mtext(DxfCodeReader& reader) {
  // Until the MTEXT reader exists the record's groups are passed over and a default text stands in.
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return MText{};
    if ((*next)->code == 0) {
      reader.push_back(**next);
      return MText{};
    }
  }
}

void apply_old_version_repairs(Document& /*document*/) {}

}  // namespace korvidan
