#pragma once

// The "AcDb:Header" section: the drawing's header variables, read in the fixed order of the format
// into a HeaderVariables record that starts from its defaults.

#include <cstdint>
#include <span>

#include "korvidan/document/header_variables.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

struct ObjectRecordReader;

// The stream the variables are read from: a record reader over the section whose data stream holds
// everything before R2007, and whose text and handle streams are placed from R2007.
using SectionStream = ObjectRecordReader;

// The header variables of the section. Errors: "Header section too short" (35 bytes or fewer),
// "Header section start sentinel mismatch", "Header section data truncated" (a negative size, or
// data that runs past the section) and "Unsupported CAD version: Unknown". Inside the data nothing
// fails: a stream that ends early gives zeros, empty texts and null handles. CRC and end sentinel
// are not read.
[[nodiscard]] Result<HeaderVariables> read_header_variables(std::span<const uint8_t> section,
                                                            DwgVersion version, uint8_t maintenance_version,
                                                            TextEncoding encoding);

// Reads the variables of the version in the format's order from a section stream (a record reader
// whose streams are placed: for R2007+ texts come from its text stream and handles, except
// HANDSEED, from its handle stream) into `header`.
void read_header_variable_values(SectionStream& stream, DwgVersion version, HeaderVariables& header);

}  // namespace korvidan
