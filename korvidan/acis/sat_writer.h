#pragma once
// The SAT text writer with its number format, the text form of every token kind, and the clean-up
// that the readers apply to SAT text before they store it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "korvidan/acis/acis_model.h"

namespace korvidan {

// The model as SAT text: header, product and units lines, one line per record, then
// "End-of-ACIS-data\n". A model older than version 7 is written in the old layout, without the
// pointer and the edge parameters that reading it inserted. Never fails.
std::string write_sat(const AcisModel& model);

// A number as SAT writes it: "0" for either zero; whole numbers below 1e15 in magnitude as
// integers; below 0.001 or from 1e15 on the shortest scientific form with a signed exponent of at
// least three digits (1e-006); otherwise the shortest decimal form ("NaN" for NaN).
std::string format_sat_number(double value);

// Appends the text of one token as a version 7 model writes it: the record writer uses it for
// every kind it does not format itself (SAB values included).
void fmt_sat_value(const AcisToken& token, std::string& out);

// The text bytes of a SAB text value (tags 7, 13, 14 with a 1-byte length, 8 with 2 bytes, 9 and
// 18 with 4 bytes) after its length prefix; none for any other tag or a value shorter than its
// prefix.
std::optional<std::span<const uint8_t>> sab_text_payload(uint8_t tag, std::span<const uint8_t> bytes);

// The lines of a text up to, not including, the first line that begins with "End-of-ACIS-data" or
// "End-of-ASM-data"; every kept line ends with "\n" ("\r\n" becomes "\n"). What the reader reads by
// counts is kept as written, with the line breaks and markers it holds, so that each text keeps its
// count: the texts of the product line, whatever the version (sat_layout), and the counted strings
// of the records of version 7 and later.
std::string normalize_sat_text(std::string_view text);

}  // namespace korvidan
