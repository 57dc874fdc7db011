#include "korvidan/support/code_pages.h"

#include <array>

namespace korvidan {

namespace {

struct NamedEncoding {
  std::string_view name;  // lower case
  EncodingKind kind;
};

constexpr std::array<NamedEncoding, 59> kNames{{
    {"big5", EncodingKind::Big5},
    {"ansi_950", EncodingKind::Big5},
    {"gb2312", EncodingKind::Gbk},
    {"ansi_936", EncodingKind::Gbk},
    {"korean", EncodingKind::EucKr},
    // Johab places its Hangul syllables by their letters, nowhere near where EUC-KR has them.
    {"johab", EncodingKind::Johab},
    {"ansi_949", EncodingKind::EucKr},
    {"ansi_932", EncodingKind::ShiftJis},
    {"ansi_874", EncodingKind::Windows874},
    {"ansi_1250", EncodingKind::Windows1250},
    {"ansi_1251", EncodingKind::Windows1251},
    {"ansi_1252", EncodingKind::Windows1252},
    {"iso8859-1", EncodingKind::Windows1252},
    {"iso_8859-1", EncodingKind::Windows1252},
    {"ansi_1253", EncodingKind::Windows1253},
    {"ansi_1254", EncodingKind::Windows1254},
    {"iso8859-9", EncodingKind::Windows1254},
    {"iso_8859-9", EncodingKind::Windows1254},
    {"ansi_1255", EncodingKind::Windows1255},
    {"ansi_1256", EncodingKind::Windows1256},
    {"ansi_1257", EncodingKind::Windows1257},
    {"ansi_1258", EncodingKind::Windows1258},
    {"iso8859-2", EncodingKind::Iso8859_2},
    {"iso8859-3", EncodingKind::Iso8859_3},
    {"iso8859-4", EncodingKind::Iso8859_4},
    {"iso8859-5", EncodingKind::Iso8859_5},
    {"iso8859-6", EncodingKind::Iso8859_6},
    {"iso8859-7", EncodingKind::Iso8859_7},
    {"iso8859-8", EncodingKind::Iso8859_8},
    {"iso8859-10", EncodingKind::Iso8859_10},
    {"iso8859-13", EncodingKind::Iso8859_13},
    {"iso8859-14", EncodingKind::Iso8859_14},
    {"iso8859-15", EncodingKind::Iso8859_15},
    {"iso_8859-2", EncodingKind::Iso8859_2},
    {"iso_8859-3", EncodingKind::Iso8859_3},
    {"iso_8859-4", EncodingKind::Iso8859_4},
    {"iso_8859-5", EncodingKind::Iso8859_5},
    {"iso_8859-6", EncodingKind::Iso8859_6},
    {"iso_8859-7", EncodingKind::Iso8859_7},
    {"iso_8859-8", EncodingKind::Iso8859_8},
    {"iso_8859-10", EncodingKind::Iso8859_10},
    {"iso_8859-13", EncodingKind::Iso8859_13},
    {"iso_8859-14", EncodingKind::Iso8859_14},
    {"iso_8859-15", EncodingKind::Iso8859_15},
    // The DOS (OEM) code pages, each decoded by its own table.
    {"dos437", EncodingKind::Ibm437},
    {"dos850", EncodingKind::Ibm850},
    {"dos852", EncodingKind::Ibm852},
    {"dos855", EncodingKind::Ibm855},
    {"dos857", EncodingKind::Ibm857},
    {"dos860", EncodingKind::Ibm860},
    {"dos861", EncodingKind::Ibm861},
    {"dos863", EncodingKind::Ibm863},
    {"dos864", EncodingKind::Ibm864},
    {"dos865", EncodingKind::Ibm865},
    {"dos866", EncodingKind::Ibm866},
    {"dos869", EncodingKind::Ibm869},
    {"koi8-r", EncodingKind::Koi8R},
    {"koi8-u", EncodingKind::Koi8U},
    {"mac-roman", EncodingKind::MacRoman},
}};

constexpr std::array<std::string_view, 4> kNamesWithoutCodePage{"utf8", "utf-8", "ascii", "unicode"};

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whole-name comparison after lower-casing ASCII letters of `name`; no allocation.
bool equals_lowered(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (ascii_lower(name[i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view dwg_code_page_name(uint16_t number) {
  if (number == 0 || number > DWG_CODE_PAGE_NAMES.size()) return "ANSI_1252";
  return DWG_CODE_PAGE_NAMES[number - 1];
}

std::optional<TextEncoding> encoding_for_code_page_name(std::string_view name) {
  for (const std::string_view none : kNamesWithoutCodePage) {
    if (equals_lowered(name, none)) return std::nullopt;
  }
  for (const NamedEncoding& entry : kNames) {
    if (equals_lowered(name, entry.name)) return TextEncoding(entry.kind);
  }
  return TextEncoding(EncodingKind::Windows1252);
}

TextEncoding encoding_for_code_page_number(uint16_t number) {
  // Number 0 wraps to the last index and, like every number above 44, means "ANSI_1252".
  const std::string_view name = dwg_code_page_name(number);
  const std::optional<TextEncoding> encoding = encoding_for_code_page_name(name);
  if (encoding) return *encoding;
  // A drawing saved under the code page "UTF-8" holds UTF-8 bytes; "ASCII" is read as
  // windows-1252, which keeps its ASCII and gives the other bytes the characters Windows would.
  return TextEncoding(name == "UTF-8" ? EncodingKind::Utf8 : EncodingKind::Windows1252);
}

}  // namespace korvidan
