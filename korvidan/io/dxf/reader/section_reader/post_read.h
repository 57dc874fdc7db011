#pragma once

// The repair of drawings of AC1015 and older from their round-trip data, which the DXF read runs
// after linking the document's references.

namespace korvidan {

class Document;

// Restores the values that old versions keep in "ACAD_XREC_ROUNDTRIP" extension records, then the
// MTEXT values kept in extended data, in this order.
void apply_old_version_repairs(Document& document);

}  // namespace korvidan
