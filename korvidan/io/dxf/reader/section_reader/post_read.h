#pragma once

// The passes of other components that a DXF read relies on: linking the document's references
// after the last section, and repairing drawings of AC1015 and older from their round-trip data.

namespace korvidan {

class Document;

// Links owner, reactor, dictionary and block-record handles, then the object entries.
void link_document_references(Document& document);

// Restores the values that old versions keep in "ACAD_XREC_ROUNDTRIP" extension records, then the
// MTEXT values kept in extended data, in this order.
void apply_old_version_repairs(Document& document);

}  // namespace korvidan
