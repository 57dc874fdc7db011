// The hand-off points of the DXF read to readers and passes that are not part of the library yet.
// Until they are, the ENTITIES section is passed over to its ENDSEC, block
// definitions are not kept, and drawings of AC1015 and older are not repaired from their
// round-trip data. Each function here is replaced by the real reader or pass; the driver's calls
// stay as they are.
#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/post_read.h"

namespace korvidan {

Result<void> read_entities_section(SectionContext& context, Document& /*document*/) {
  return skip_section(context.reader);
}

Result<bool> read_block_entities(DxfCodeReader& /*reader*/, Document& /*document*/) {
  // The BLOCKS reader drops the definition's pairs up to the next BLOCK or ENDSEC.
  return false;
}

void apply_old_version_repairs(Document& /*document*/) {}

}  // namespace korvidan
