#pragma once

// The arms of the entity path that convert one internal type code each.

#include "korvidan/io/dwg/dwg_document_builder/conversion/conversion.h"

namespace korvidan {

// Converts the record when its code has an arm the library can serve, and says whether it did;
// `common` is taken only then.
bool convert_entity_arm(RecordConversion& conversion, EntityCommonData& data, EntityCommon& common);

// The UNKNOWN entity that keeps a record no arm converts: its class's DXF name (or "DWG_TYPE_" and
// the code), the common part, the code and the record's whole data buffer.
Entity make_unknown_entity(RecordConversion& conversion, EntityCommon common);

}  // namespace korvidan
