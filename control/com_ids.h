/*
 * Turns the textual GUIDs shared with the IDL into GUID constants without any work at run time.
 * The macros at the bottom make a string literal of each value, ParseGuid checks its shape and
 * assembles the fields, and the constexpr variables force that to happen in the compiler.
 */
#pragma once

// The control's GUIDs as constants, parsed at compile time from the values in guids.h that the
// type library's IDL uses too.

#include <guiddef.h>

#include "control/guids.h"

namespace orvane::control {

// Takes both letter cases and gives -1 for other characters: 'b' and 'B' are both 11.
constexpr int HexDigitValue(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"; a malformed text stops the compilation.
template <size_t N>
constexpr GUID ParseGuid(const char (&text)[N]) {
  // The array length includes the terminating null, hence 37 for 36 characters.
  static_assert(N == 37, "a GUID is written as 36 characters");
  // The indexes of the 32 digits in the text; 8, 13, 18 and 23 are left out because the separators
  // stand there.
  constexpr int kDigitPositions[32] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 14, 15, 16, 17,
                                       19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
  unsigned char nibbles[32] = {};
  for (int i = 0; i < 32; ++i) {
    const int v = HexDigitValue(text[kDigitPositions[i]]);
    // Reaching a throw is not allowed in a constant expression, so a bad digit becomes a compile
    // error where a constant is initialised.
    if (v < 0) throw "not a hexadecimal digit";
    nibbles[i] = static_cast<unsigned char>(v);
  }
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') throw "misplaced separator";
  GUID guid{};
  // The first three fields are read as numbers, highest digit first; Data4 below takes its bytes
  // in text order, two digits each.
  for (int i = 0; i < 8; ++i) guid.Data1 = guid.Data1 << 4 | nibbles[i];
  for (int i = 8; i < 12; ++i) guid.Data2 = static_cast<unsigned short>(guid.Data2 << 4 | nibbles[i]);
  for (int i = 12; i < 16; ++i) guid.Data3 = static_cast<unsigned short>(guid.Data3 << 4 | nibbles[i]);
  for (int i = 0; i < 8; ++i)
    guid.Data4[i] = static_cast<unsigned char>(nibbles[16 + 2 * i] << 4 | nibbles[17 + 2 * i]);
  return guid;
}

// Two levels are needed because # does not expand its operand: with one, the text would be the
// macro's own name, such as the 24 characters of ORVANE_LIBID_OrvaneTqLib, and fail the length
// check.
#define ORVANE_GUID_TEXT_(x) #x
#define ORVANE_GUID_TEXT(x) ORVANE_GUID_TEXT_(x)

// inline gives the program one object per constant however many sources include the header.
inline constexpr GUID kLibIdOrvaneTqLib = ParseGuid(ORVANE_GUID_TEXT(ORVANE_LIBID_OrvaneTqLib));
inline constexpr GUID kClsidOrvaneTq = ParseGuid(ORVANE_GUID_TEXT(ORVANE_CLSID_OrvaneTq));
inline constexpr GUID kIidIOrvaneTq = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_IOrvaneTq));
inline constexpr GUID kIidIOrvaneTqEvents = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_IOrvaneTqEvents));
inline constexpr GUID kIidLegacyIOrvane = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_LegacyIOrvane));
inline constexpr GUID kIidLegacyIAutoObjAccess = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_LegacyIAutoObjAccess));
inline constexpr GUID kIidLegacyImage = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_LegacyImage));
inline constexpr GUID kIidLegacyPoint = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_LegacyPoint));
inline constexpr GUID kIidLegacyRect = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_LegacyRect));
inline constexpr GUID kIidLegacyToolBox = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_LegacyToolBox));
inline constexpr GUID kIidLegacyCenter = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_LegacyCenter));
inline constexpr GUID kIidLegacyFRect = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_LegacyFRect));
inline constexpr GUID kIidLegacyItems = ParseGuid(ORVANE_GUID_TEXT(ORVANE_IID_LegacyItems));

// The enumerations of the type library, in the library's order (a test walks it).
inline constexpr GUID kEnumerationGuids[] = {
    ParseGuid(ORVANE_GUID_TEXT(ORVANE_TYPE_TxActiveFormBorderStyle)),
    ParseGuid(ORVANE_GUID_TEXT(ORVANE_TYPE_TxPrintScale)),
    ParseGuid(ORVANE_GUID_TEXT(ORVANE_TYPE_TxToolButton)),
    ParseGuid(ORVANE_GUID_TEXT(ORVANE_TYPE_TxDXFDrawMode)),
    ParseGuid(ORVANE_GUID_TEXT(ORVANE_TYPE_TxPaperOrientation)),
    ParseGuid(ORVANE_GUID_TEXT(ORVANE_TYPE_TxColorDepth)),
    ParseGuid(ORVANE_GUID_TEXT(ORVANE_TYPE_TxAlign)),
    ParseGuid(ORVANE_GUID_TEXT(ORVANE_TYPE_TxShiftState)),
    ParseGuid(ORVANE_GUID_TEXT(ORVANE_TYPE_TxProgressStage)),
    ParseGuid(ORVANE_GUID_TEXT(ORVANE_TYPE_TxMouseButton)),
};

}  // namespace orvane::control
