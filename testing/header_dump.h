#pragma once

// Every header variable of a document (HeaderVariables) as the fields of testing/model_dump.h, one
// field per variable named as the record names it ("ltscale", "clayer_handle"), a point as one field
// per coordinate ("extmin.x"), so that testing/record_compare.h compares the header read from a DWG
// with the one read from the DXF of the same drawing as it compares records.

#include "korvidan/document/header_variables.h"
#include "testing/model_dump.h"

namespace orvane::testing {

// The fields of the header in the order of the record, under the kind "HeaderVariables". Reals and
// coordinates carry their number; handles are written in hexadecimal, colours by kind and value.
RecordFields header_fields(const korvidan::HeaderVariables& header);

}  // namespace orvane::testing
