#pragma once

// Code page names and numbers of drawings mapped to text encodings: DWG files name their code
// page by a number in the file header, DXF files by the text of $DWGCODEPAGE.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "korvidan/support/text_encoding.h"

namespace korvidan {

// The names of the DWG code page numbers 1..44, indexed by number - 1.
inline constexpr std::array<std::string_view, 44> DWG_CODE_PAGE_NAMES{
    "ASCII",     "ISO8859-1", "ISO8859-2", "ISO8859-3", "ISO8859-4", "ISO8859-5", "ISO8859-6", "ISO8859-7",
    "ISO8859-8", "ISO8859-9", "DOS437",    "DOS850",    "DOS852",    "DOS855",    "DOS857",    "DOS860",
    "DOS861",    "DOS863",    "DOS864",    "DOS865",    "DOS869",    "ANSI_932",  "MAC-ROMAN", "BIG5",
    "KOREAN",    "JOHAB",     "DOS866",    "ANSI_1250", "ANSI_1251", "ANSI_1252", "GB2312",    "ANSI_1253",
    "ANSI_1254", "ANSI_1255", "ANSI_1256", "ANSI_1257", "ANSI_874",  "ANSI_932",  "GB2312",    "KOREAN",
    "BIG5",      "JOHAB",     "UTF-8",     "ANSI_1258",
};

// The name of a DWG code page number: its table entry, or "ANSI_1252" for 0 and above 44.
std::string_view dwg_code_page_name(uint16_t number);

// The encoding a code page name stands for, compared after ASCII lower-casing, whole names only.
// None for the names of texts without a code page ("utf8", "utf-8", "ascii", "unicode"); every
// other name, known or not, gives an encoding (windows-1252 when unknown or empty).
std::optional<TextEncoding> encoding_for_code_page_name(std::string_view name);

// The encoding of a DWG code page number: that of its name; for the names that give none, UTF-8
// for "UTF-8" (43) and windows-1252 for "ASCII" (1).
TextEncoding encoding_for_code_page_number(uint16_t number);

}  // namespace korvidan
