#pragma once

// The "AcDb:Classes" section: the classes of the drawing's record types numbered 500 and above.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "korvidan/document/classes.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

// The class list in file order, indexed by upper-cased DXF name (a repeated name points at its last
// record; every record is kept). Errors, which leave nothing behind: "Unsupported CAD version:
// Unknown", "Classes section too short" (33 bytes or fewer), "Classes section start sentinel
// mismatch", and "Classes section data truncated" when the size is negative or the data, CRC and
// end sentinel do not fit. Damage inside the data ends the list early; CRC and end sentinel are not
// compared. A class number that comes a second time, or one above the section's maximum (R2004+),
// ends the list before that record (so it never holds more records than there are class numbers);
// `cut`, when given, then says so.
[[nodiscard]] Result<ClassList> read_classes(std::span<const uint8_t> section, DwgVersion version,
                                             uint8_t maintenance_version, TextEncoding encoding,
                                             std::optional<std::string>* cut = nullptr);

}  // namespace korvidan
