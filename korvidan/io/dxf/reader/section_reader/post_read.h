#pragma once

// The passes of other components that a DXF read relies on: linking the document's references
// after the last section, repairing drawings of AC1015 and older from their round-trip data, and
// placing ACIS data that ACDSDATA attaches to a solid.

#include <optional>

#include "korvidan/acis/acis_data.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

class Document;

// Links owner, reactor, dictionary and block-record handles, then the object entries.
void link_document_references(Document& document);

// Restores the values that old versions keep in "ACAD_XREC_ROUNDTRIP" extension records, then the
// MTEXT values kept in extended data, in this order.
void apply_old_version_repairs(Document& document);

// The reference point of a solid's ACIS data: the centre of the extents of its points, else the
// translation of its first transform; none when the data gives neither.
std::optional<Vector3> acis_reference_point(const AcisData& data);

}  // namespace korvidan
